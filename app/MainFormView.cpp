// The view controls of the main window: the drawing zone, the view buttons,
// the light panel, the projection scale and the colours. The viewer does the
// work; the widgets show what it keeps.
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include "DrawingZone.h"
#include "MainForm.h"
#include "UserPrompts.h"
#include "render/Renderer.h"
#include "render/Viewer.h"

namespace {

// Translates between the view widgets and the viewer, which holds the real state. Mouse, button,
// slider and colour handlers pass the user's input to the viewer, and ShowViewControls copies the
// result back into the widgets. That way back must not set off the handlers again, which decides
// the signals used and the blocking around the sliders. The drawing zone reads the renderer's
// frame buffer in place, so a finished picture needs only a repaint.
unsigned HeldButtons(Qt::MouseButtons buttons) {
  return (buttons & Qt::LeftButton ? mbLeft : 0u) | (buttons & Qt::RightButton ? mbRight : 0u) |
         (buttons & Qt::MiddleButton ? mbMiddle : 0u);
}

QColor ToQColor(TColor color) { return QColor(ColorR(color), ColorG(color), ColorB(color)); }

TColor ToTColor(const QColor& color) { return MakeColor(color.red(), color.green(), color.blue()); }

// Changes one role in a copy of the sample's palette; the other colours stay as they were.
void PaintSample(QWidget& sample, const QColor& color) {
  QPalette palette = sample.palette();
  palette.setColor(QPalette::Window, color);
  sample.setPalette(palette);
}

}  // namespace

void TMainForm::ConnectDrawingZone() {
  // The zone gets a pointer to the buffer, which belongs to the renderer; FormClose takes it back
  // before the workbench is destroyed.
  DrawingZone->SetFrame(&Workbench->Renderer().FrameBuffer);
  // The finished picture is shown at the next paint; a burst of pictures
  // between two paints costs one paint.
  DrawingZone->OnResize = [this](int width, int height) {
    // The callback ignores the picture it is handed, because the zone already points to the same
    // frame buffer, and only asks for a repaint.
    Viewer().ResizeView([this](const TBitmap24&) { DrawingZone->update(); }, width, height);
  };
  DrawingZone->OnMouseDown = [this](Qt::MouseButtons buttons, QPoint at) {
    // The size of the zone goes along with each mouse position, so the viewer can relate the two
    // without knowing the widget.
    Viewer().BeginViewMove(HeldButtons(buttons), at.x(), at.y(), DrawingZone->width(), DrawingZone->height());
  };
  DrawingZone->OnMouseMove = [this](Qt::MouseButtons buttons, QPoint at) {
    Viewer().MoveView(HeldButtons(buttons), at.x(), at.y(), DrawingZone->width(), DrawingZone->height());
  };
  DrawingZone->OnMouseUp = [this](Qt::MouseButtons, QPoint) { Viewer().EndViewMove(); };
  DrawingZone->OnWheel = [this](double notches) { Viewer().Zoom(notches); };
}

// The clicked and activated signals come from the user alone, so setting those widgets from code
// stays silent. valueChanged and currentIndexChanged also fire when code changes the value.
void TMainForm::ConnectViewControls() {
  connect(BTcmdFreeze, &QToolButton::clicked, this, &TMainForm::BTcmdFreezeClick);
  connect(BTcmdRotate, &QToolButton::clicked, this, &TMainForm::BTcmdRotateClick);
  connect(BTcmdDepth, &QToolButton::clicked, this, &TMainForm::BTcmdDepthClick);
  connect(BTLockCamAndLight, &QToolButton::clicked, this, &TMainForm::BTLockCamAndLightClick);
  connect(RBCamera, &QRadioButton::clicked, this, &TMainForm::RBCameraClick);
  connect(RBlight, &QRadioButton::clicked, this, &TMainForm::RBlightClick);
  connect(CBPixelPerUnit, &QComboBox::activated, this, &TMainForm::CBPixelPerUnitChange);
  connect(TBAmbiantLight, &QSlider::valueChanged, this, &TMainForm::TBAmbiantLightChange);
  connect(TBDiffuseLight, &QSlider::valueChanged, this, &TMainForm::TBDiffuseLightChange);
  connect(CBDiffuseLightModel, &QComboBox::currentIndexChanged, this, &TMainForm::CBDiffuseLightModelChange);
  connect(BTBackColor, &QPushButton::clicked, this, &TMainForm::BTBackColorClick);
  connect(BTWireColor, &QPushButton::clicked, this, &TMainForm::BTWireColorClick);
}

// Reads everything from the viewer and writes nothing to it, so it can be called after any
// command.
void TMainForm::ShowViewControls() {
  const TViewer& viewer = Viewer();
  const TViewControls& controls = viewer.Controls;
  // The viewer has already run the change handlers of what it moved.
  for (QSlider* bar : {TBAmbiantLight, TBDiffuseLight}) bar->blockSignals(true);
  TBAmbiantLight->setValue(controls.TBAmbiantLightPosition);
  TBDiffuseLight->setValue(controls.TBDiffuseLightPosition);
  for (QSlider* bar : {TBAmbiantLight, TBDiffuseLight}) bar->blockSignals(false);
  LBAmbiantLight->setText(QString::fromStdString(controls.LBAmbiantLightCaption));
  LBDiffuseLight->setText(QString::fromStdString(controls.LBDiffuseLightCaption));
  CBPixelPerUnit->setCurrentIndex(controls.CBPixelPerUnitItemIndex);
  // Any mode other than rotate or depth shows as freeze.
  QToolButton* mode = viewer.MouseMode == mmRotate  ? BTcmdRotate
                      : viewer.MouseMode == mmDepth ? BTcmdDepth
                                                    : BTcmdFreeze;
  mode->setChecked(true);
  (viewer.ApplyTo == atLight ? RBlight : RBCamera)->setChecked(true);
  BTLockCamAndLight->setChecked(viewer.LightFollowsCamera);
  RBCamera->setEnabled(viewer.ApplyToEnabled());
  RBlight->setEnabled(viewer.ApplyToEnabled());
}

void TMainForm::ShowColorSamples() {
  PaintSample(*PrevBackColor, ToQColor(Workbench->Renderer().BackColor));
  PaintSample(*PrevWireColor, ToQColor(Workbench->Renderer().WireColor));
}

void TMainForm::BTcmdFreezeClick() { Viewer().SetMouseMode(mmFreeze); }

void TMainForm::BTcmdRotateClick() { Viewer().SetMouseMode(mmRotate); }

void TMainForm::BTcmdDepthClick() { Viewer().SetMouseMode(mmDepth); }

void TMainForm::BTLockCamAndLightClick() {
  Viewer().SetLightFollowsCamera(BTLockCamAndLight->isChecked());
  // The lock can bear on whether the camera and light buttons are enabled, so the viewer is asked
  // again.
  ShowViewControls();
}

void TMainForm::RBCameraClick() { Viewer().SetApplyTo(atCamera); }

void TMainForm::RBlightClick() { Viewer().SetApplyTo(atLight); }

void TMainForm::CBPixelPerUnitChange(int itemIndex) { Viewer().SetPixelPerUnitItem(itemIndex); }

void TMainForm::TBAmbiantLightChange(int position) {
  // The level is set first, because the caption read next is the viewer's text for the new level.
  Viewer().SetAmbientLevel(position);
  LBAmbiantLight->setText(QString::fromStdString(Viewer().Controls.LBAmbiantLightCaption));
}

void TMainForm::TBDiffuseLightChange(int position) {
  Viewer().SetDiffuseLevel(position);
  LBDiffuseLight->setText(QString::fromStdString(Viewer().Controls.LBDiffuseLightCaption));
}

void TMainForm::CBDiffuseLightModelChange(int itemIndex) { Viewer().SetDiffuseModelItem(itemIndex); }

void TMainForm::BTBackColorClick() {
  // Both colour buttons start from the colour chosen last with either of them, not from the one in
  // use. A cancelled dialog changes neither the sample, nor the viewer, nor that memory.
  std::optional<QColor> color = Prompts.Color(this, LastChosenColor);
  if (!color) return;
  LastChosenColor = *color;
  PaintSample(*PrevBackColor, *color);
  Viewer().SetBackColor(ToTColor(*color));
}

void TMainForm::BTWireColorClick() {
  std::optional<QColor> color = Prompts.Color(this, LastChosenColor);
  if (!color) return;
  LastChosenColor = *color;
  PaintSample(*PrevWireColor, *color);
  Viewer().SetWireColor(ToTColor(*color));
}

void TMainForm::MN_CopytoclipboardClick() {
  const TBitmap24& frame = Workbench->Renderer().FrameBuffer;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // An empty frame means that no picture exists yet; the user gets a message instead of an empty
  // image.
  if (frame.Empty() || !clipboard) {
    Prompts.Tell(this, TMessageKind::Error, "Unable to copy to clipboard");
    return;
  }
  // The clipboard keeps its own copy; the frame buffer changes with the next picture.
  clipboard->setImage(
      QImage(frame.Bits(), frame.Width(), frame.Height(), frame.Stride(), QImage::Format_BGR888).copy());
}
