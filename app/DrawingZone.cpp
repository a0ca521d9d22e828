#include "DrawingZone.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/Bitmap24.h"

TDrawingZone::TDrawingZone(QWidget* parent) : QWidget(parent) {
  // The frame buffer covers the whole zone, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(false);
  setFocusPolicy(Qt::WheelFocus);
}

void TDrawingZone::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!Frame || Frame->Empty()) {
    painter.fillRect(rect(), palette().dark());
    return;
  }
  // A view of the frame buffer's rows: building it copies no pixel.
  QImage view(Frame->Bits(), Frame->Width(), Frame->Height(), Frame->Stride(), QImage::Format_BGR888);
  painter.drawImage(0, 0, view);
  // Between a resize and the next viewport the buffer may be smaller.
  QRegion uncovered = QRegion(rect()) - QRegion(0, 0, Frame->Width(), Frame->Height());
  for (const QRect& part : uncovered) painter.fillRect(part, palette().dark());
}

void TDrawingZone::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (std::exchange(ResizePending, true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        ResizePending = false;
        if (OnResize) OnResize(width(), height());
      },
      Qt::QueuedConnection);
}

void TDrawingZone::mousePressEvent(QMouseEvent* event) {
  DeliverMove();
  if (OnMouseDown) OnMouseDown(event->buttons(), event->position().toPoint());
}

void TDrawingZone::mouseMoveEvent(QMouseEvent* event) {
  MoveButtons = event->buttons();
  MovePosition = event->position().toPoint();
  if (std::exchange(MovePending, true)) return;
  QMetaObject::invokeMethod(this, &TDrawingZone::DeliverMove, Qt::QueuedConnection);
}

void TDrawingZone::DeliverMove() {
  if (!std::exchange(MovePending, false)) return;
  if (OnMouseMove) OnMouseMove(MoveButtons, MovePosition);
}

void TDrawingZone::mouseReleaseEvent(QMouseEvent* event) {
  DeliverMove();
  if (OnMouseUp) OnMouseUp(event->buttons(), event->position().toPoint());
}

void TDrawingZone::wheelEvent(QWheelEvent* event) {
  // One notch of an ordinary wheel is 120 eighths of a degree.
  constexpr double EighthsPerNotch = 120;
  event->accept();
  if (OnWheel && event->angleDelta().y() != 0) OnWheel(event->angleDelta().y() / EighthsPerNotch);
}
