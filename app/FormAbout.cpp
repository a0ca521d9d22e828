#include "FormAbout.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "FormLayout.h"
#include "Glyphs.h"

namespace {

constexpr int W = TFormAbout::PictureWidth;
constexpr int H = TFormAbout::PictureHeight;

// A floor grid running to the horizon, the space the viewer works in.
void Floor(QPainter& p) {
  const double horizon = 250, vanishX = W / 2.0;
  p.setPen(QPen(QColor(90, 140, 230, 90), 1));
  for (int k = -12; k <= 12; ++k) p.drawLine(QPointF(vanishX, horizon), QPointF(vanishX + k * 70.0, H));
  for (double t = 0.05; t < 1.0; t *= 1.45) {
    double y = horizon + (H - horizon) * t;
    p.drawLine(QPointF(0, y), QPointF(W, y));
  }
}

void Title(QPainter& p) {
  QFont font = p.font();
  font.setPixelSize(34);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 36, W, 44), Qt::AlignHCenter, "VU++ 3D Object Converter");
  font.setPixelSize(15);
  font.setBold(false);
  p.setFont(font);
  p.setPen(QColor(200, 215, 240));
  p.drawText(QRect(0, 88, W, 22), Qt::AlignHCenter, "3D objects for the VU++ engine on Palm OS handhelds");
  p.drawText(QRect(0, 110, W, 22), Qt::AlignHCenter, QString("Version ") + VU3D_VERSION);
}

void Formats(QPainter& p) {
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  p.setPen(QColor(230, 235, 245));
  p.drawText(QRect(0, H - 40, W, 20), Qt::AlignHCenter,
             "OBJ + MTL + BMP / JPEG   \u2192   PDB  \u00b7  BIN  \u00b7  Q3D  \u00b7  P3D  \u00b7  Java");
}

}  // namespace

QPixmap AboutPicture() {
  QPixmap picture(W, H);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient sky(0, 0, 0, H);
  sky.setColorAt(0, QColor(22, 40, 92));
  sky.setColorAt(0.55, QColor(8, 14, 36));
  sky.setColorAt(1, QColor(2, 4, 12));
  p.fillRect(picture.rect(), sky);
  Floor(p);
  Title(p);
  p.drawPixmap(QRect(W / 2 - 110, 150, 220, 220), Glyphs::AppIconPixmap(440));
  Formats(p);
  return picture;
}

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About");
  setModal(true);
  Image = new QLabel(this);
  Image->setPixmap(AboutPicture());
  Image->setFixedSize(PictureWidth, PictureHeight);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Image);
  BTok = FormLayout::AddCloseButton(*this, *layout, "OK");
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
