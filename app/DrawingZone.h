#pragma once
// The 3-D view: shows the scene's frame buffer in place, without copying it,
// and hands pointer events and size changes to the main window.
#include <QPoint>
#include <QWidget>
#include <functional>

class TBitmap24;

class TDrawingZone : public QWidget {
  Q_OBJECT
public:
  explicit TDrawingZone(QWidget* parent = nullptr);

  // The picture to show; it must outlive the widget or be unset first.
  void SetFrame(const TBitmap24* frame) { Frame = frame; }

  // The buttons held (the pressed one included) and the pointer position.
  using PointerHandler = std::function<void(Qt::MouseButtons buttons, QPoint position)>;
  PointerHandler OnMouseDown, OnMouseMove, OnMouseUp;
  // Runs from the event loop after the size has changed, once for a burst
  // of changes (a splitter being dragged), so that the handler may let
  // pending events run.
  std::function<void(int width, int height)> OnResize;
  // Notches of the wheel, forward positive; a fine-grained wheel or a
  // touchpad gives fractions of one.
  std::function<void(double notches)> OnWheel;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  // Moves that arrive while a picture is drawn are kept as the last one
  // only, so a slow picture never leaves a queue of stale ones behind it.
  void DeliverMove();

  const TBitmap24* Frame = nullptr;
  bool ResizePending = false;
  bool MovePending = false;
  Qt::MouseButtons MoveButtons;
  QPoint MovePosition;
};
