// Paints the program's fixed pictures at build time: the application icon
// for the desktop entry, and the About picture, a render of the bundled
// example through the program's own renderer.
//
//   vu3d-gui-pictures ICON.png ABOUT.png MODEL.obj
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "FormAbout.h"
#include "Glyphs.h"
#include "import/WaveFrontParser.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"

namespace {

constexpr int W = TFormAbout::PictureWidth;
constexpr int H = TFormAbout::PictureHeight;

// The model seen from a little above and to the side, lit from the upper left.
bool RenderModel(const char* model, T3DScene& scene, TRenderer& renderer) {
  TObjParser parser;
  if (!parser.ParseFile(model, scene)) {
    std::fprintf(stderr, "%s: %s\n", model, parser.ErrorMessage.c_str());
    return false;
  }
  TViewer viewer(renderer, scene);
  renderer.SetViewport(W, H - 140);
  renderer.SetPixelPerUnit(50);
  viewer.ViewLoadedScene();
  renderer.SetDiffuseModel(dmInterpolated);
  viewer.SetAmbiantLightPosition(3);
  viewer.CamAngleChange(0.55, -0.45);
  viewer.LightAngleChange(-0.9, -0.7);
  return true;
}

// The night sky and its floor grid, where the render leaves the background.
QImage Backdrop() {
  QImage picture(W, H, QImage::Format_RGB32);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, H);
  sky.setColorAt(0, QColor(22, 40, 92));
  sky.setColorAt(0.6, QColor(8, 14, 36));
  sky.setColorAt(1, QColor(2, 4, 12));
  p.fillRect(picture.rect(), sky);
  const double horizon = 300, vanishX = W / 2.0;
  p.setPen(QPen(QColor(90, 140, 230, 80), 1));
  for (int k = -12; k <= 12; ++k) p.drawLine(QPointF(vanishX, horizon), QPointF(vanishX + k * 70.0, H));
  for (double t = 0.05; t < 1.0; t *= 1.45)
    p.drawLine(QPointF(0, horizon + (H - horizon) * t), QPointF(W, horizon + (H - horizon) * t));
  return picture;
}

// Copies the pixels the model covers, as the z-buffer tells.
void PutModel(const TRenderer& renderer, QImage& picture, int top) {
  for (int y = 0; y < renderer.ViewHeight; ++y) {
    const uint8_t* row = renderer.FrameBuffer.ScanLine(y);
    for (int x = 0; x < renderer.ViewWidth; ++x) {
      if (renderer.ZBuffer[static_cast<size_t>(y) * renderer.ViewWidth + x] == TRenderer::ZBufferClear) continue;
      picture.setPixel(x, y + top, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
  }
}

void Caption(QImage& picture) {
  QPainter p(&picture);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font("DejaVu Sans");
  font.setPixelSize(32);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 22, W, 42), Qt::AlignHCenter, "VU++ 3D Object Converter");
  font.setPixelSize(15);
  font.setBold(false);
  p.setFont(font);
  p.setPen(QColor(200, 215, 240));
  p.drawText(QRect(0, 70, W, 22), Qt::AlignHCenter,
             QString("3D objects for the VU++ engine on Palm OS handhelds  \u00b7  version ") + VU3D_VERSION);
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(230, 235, 245));
  p.drawText(QRect(0, H - 34, W, 20), Qt::AlignHCenter,
             "OBJ, glTF, FBX, COLLADA, STL \u2026   \u2192   PDB  \u00b7  BIN  \u00b7  Q3D  \u00b7  P3D  \u00b7  Java");
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: vu3d-gui-pictures ICON.png ABOUT.png MODEL.obj\n");
    return 2;
  }
  if (!Glyphs::AppIconPixmap(256).save(QString::fromLocal8Bit(argv[1]), "PNG")) return 1;
  T3DScene scene;
  TRenderer renderer;
  if (!RenderModel(argv[3], scene, renderer)) return 1;
  QImage about = Backdrop();
  PutModel(renderer, about, 104);
  Caption(about);
  return about.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
