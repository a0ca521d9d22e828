/*
 * Paints the program's icons in code when they are asked for, instead of loading image files. Each
 * picture starts as a transparent canvas, on which shared helpers such as the cube and the arrow
 * head are drawn at fixed coordinates for that canvas size. The public functions pick a picture by
 * name, index or enumerator and wrap it as a pixmap or an icon. Nothing is cached, so each call
 * paints anew, and because pixmaps are used a QGuiApplication must exist first.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace Glyphs {
namespace {

const QColor Ink(40, 40, 48);
const QColor Blue(40, 96, 200);
const QColor Grey(150, 150, 150);

QPixmap Canvas(int width, int height) {
  QPixmap pixmap(width, height);
  // A new pixmap's content is undefined, so it must be cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

void Smooth(QPainter& painter) { painter.setRenderHint(QPainter::Antialiasing); }

// A filled triangle pointing from `base` towards `tip`.
void ArrowHead(QPainter& painter, QPointF tip, QPointF base, double halfWidth, const QColor& color) {
  QPointF along = tip - base;
  // Turning the direction by a right angle gives the line of the base, which is then scaled to the
  // half width. For tip (10, 18), base (10, 11) and half width 5, across goes from (-7, 0) to (-5,
  // 0), and the base corners are (5, 11) and (15, 11). Tip and base must differ, or the length is
  // zero.
  QPointF across(-along.y(), along.x());
  double length = std::hypot(across.x(), across.y());
  across *= halfWidth / length;
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPolygon(QPolygonF({tip, base + across, base - across}));
}

// A small cube seen from above and to the right; `s` is the edge on screen.
void Cube(QPainter& painter, QPointF centre, double s, const QColor& color) {
  double h = s / 2, d = s / 3;
  // The top left corner of the front face, shifted by half the depth so that the whole cube, not
  // its front, is centred. With s = 8 at (7.5, 8.5) it spans about 2.2 to 12.8 across and 3.2 to
  // 13.8 down.
  QPointF a = centre + QPointF(-h - d / 2, -h + d / 2);
  QPolygonF front({a, a + QPointF(s, 0), a + QPointF(s, s), a + QPointF(0, s)});
  QPolygonF top({a, a + QPointF(d, -d), a + QPointF(s + d, -d), a + QPointF(s, 0)});
  QPolygonF side({a + QPointF(s, 0), a + QPointF(s + d, -d), a + QPointF(s + d, s - d), a + QPointF(s, s)});
  painter.setPen(QPen(color.darker(180), 1));
  painter.setBrush(color);
  painter.drawPolygon(front);
  painter.setBrush(color.lighter(140));
  painter.drawPolygon(top);
  painter.setBrush(color.darker(130));
  painter.drawPolygon(side);
}

QPixmap Rotate() {
  QPixmap pixmap = Canvas(26, 26);
  QPainter p(&pixmap);
  Smooth(p);
  Cube(p, QPointF(13, 13.5), 7, QColor(90, 150, 230));
  p.setPen(QPen(Ink, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  QRectF ring(3, 3, 20, 20);
  // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at 110
  // and running 290 degrees ends at 400, which is 40, and leaves a gap of 70 degrees at the upper
  // right.
  p.drawArc(ring, 110 * 16, 290 * 16);
  // The arc ends at 40 degrees; the head continues it clockwise-to-anticlockwise.
  double end = qDegreesToRadians(40.0);
  // The sine is subtracted because y grows downwards. The arc ends near (20.7, 6.6), and the tip
  // and base lie on either side of that point.
  QPointF tip(13 + 10 * std::cos(end) + 1.5, 13 - 10 * std::sin(end) - 3.5);
  QPointF base(13 + 10 * std::cos(end) - 1.5, 13 - 10 * std::sin(end) + 2.0);
  ArrowHead(p, tip, base, 4.0, Ink);
  return pixmap;
}

QPixmap Depth() {
  QPixmap pixmap = Canvas(26, 26);
  QPainter p(&pixmap);
  Smooth(p);
  // A near square and a far square joined at their corners: a tunnel into the screen.
  QRectF nearRect(2.5, 9.5, 14, 14), farRect(15.5, 2.5, 8, 8);
  p.setPen(QPen(Grey, 1));
  p.drawLine(nearRect.topLeft(), farRect.topLeft());
  p.drawLine(nearRect.topRight(), farRect.topRight());
  p.drawLine(nearRect.bottomRight(), farRect.bottomRight());
  p.setPen(QPen(Ink, 1.2));
  // Both fills are translucent, so the joining lines drawn first still show through the squares.
  p.setBrush(QColor(200, 220, 250, 160));
  p.drawRect(farRect);
  p.setBrush(QColor(90, 150, 230, 120));
  p.drawRect(nearRect);
  p.setPen(QPen(Blue.darker(150), 2, Qt::SolidLine, Qt::RoundCap));
  QPointF from(6.5, 19.5), to(19.5, 6.5);
  // Shortened at both ends, so the round caps stay inside the arrow heads. The head at the near
  // end is the larger one, which adds to the impression of depth.
  p.drawLine(from + QPointF(2, -2), to - QPointF(2, -2));
  ArrowHead(p, from, from + QPointF(4.5, -4.5), 3.5, Blue.darker(150));
  ArrowHead(p, to, to - QPointF(3.5, -3.5), 2.5, Blue.darker(150));
  return pixmap;
}

QPixmap Freeze() {
  QPixmap pixmap = Canvas(26, 26);
  QPainter p(&pixmap);
  Smooth(p);
  p.setPen(QPen(QColor(30, 120, 210), 2, Qt::SolidLine, Qt::RoundCap));
  QPointF c(13, 13);
  for (int k = 0; k < 6; ++k) {
    // Six arms, 60 degrees apart, the first pointing straight up: for k = 0 it runs from (13, 13)
    // to (13, 2.5), and its twigs leave (13, 6.5) at 45 degrees to either side.
    double a = qDegreesToRadians(90.0 + 60.0 * k);
    QPointF dir(std::cos(a), -std::sin(a));
    p.drawLine(c, c + 10.5 * dir);
    // Two twigs on each arm, as on a snow crystal.
    for (double side : {-1.0, 1.0}) {
      double b = a + side * qDegreesToRadians(45.0);
      QPointF twig(std::cos(b), -std::sin(b));
      QPointF at = c + 6.5 * dir;
      p.drawLine(at, at + 3.5 * twig);
    }
  }
  return pixmap;
}

// One state of the light-follows-camera button: a bulb over a camera, their
// link closed when the light follows.
void LockState(QPainter& p, double left, bool enabled, bool linked, double shift) {
  QColor bulb = enabled ? QColor(250, 200, 40) : QColor(200, 200, 200);
  QColor body = enabled ? Ink : QColor(170, 170, 170);
  // The disabled colour wins over the linked one.
  QColor link = !enabled ? QColor(190, 190, 190) : linked ? QColor(210, 60, 40) : Grey;
  // The shift moves the picture right and down, which makes the button look pressed.
  QPointF o(left + shift, shift);
  p.setPen(QPen(body, 1));
  p.setBrush(bulb);
  p.drawEllipse(QRectF(o.x() + 5, o.y() + 1, 10, 10));
  p.setBrush(body);
  p.drawRect(QRectF(o.x() + 7.5, o.y() + 10.5, 5, 2));
  p.drawRoundedRect(QRectF(o.x() + 2.5, o.y() + 18.5, 15, 7), 1.5, 1.5);
  p.drawRect(QRectF(o.x() + 5.5, o.y() + 16.5, 4, 2));
  p.setBrush(enabled ? QColor(120, 180, 250) : QColor(220, 220, 220));
  p.drawEllipse(QRectF(o.x() + 8, o.y() + 19.5, 5, 5));
  p.setPen(QPen(link, 1.6));
  p.setBrush(Qt::NoBrush);
  // Linked, the two parts are joined by a closed ring; otherwise by an upper and a lower half arc
  // with a gap between them.
  if (linked) {
    p.drawRoundedRect(QRectF(o.x() + 8, o.y() + 12.5, 4, 5), 2, 2);
  } else {
    p.drawArc(QRectF(o.x() + 8, o.y() + 12, 4, 3), 0, 180 * 16);
    p.drawArc(QRectF(o.x() + 8, o.y() + 15.5, 4, 3), 180 * 16, 180 * 16);
  }
}

QPixmap LockCamLight() {
  QPixmap pixmap = Canvas(80, 26);
  QPainter p(&pixmap);
  Smooth(p);
  // Four states, each 20 pixels wide, in the order that ButtonIcon cuts them: normal, disabled,
  // pressed and switched on. Changing the order here means changing it there.
  LockState(p, 0, true, false, 0);
  LockState(p, 20, false, false, 0);
  LockState(p, 40, true, true, 1);
  LockState(p, 60, true, true, 0);
  return pixmap;
}

QPixmap TreePicture(int index) {
  QPixmap pixmap = Canvas(16, 16);
  QPainter p(&pixmap);
  Smooth(p);
  switch (index) {
    case 0:  // the scene
      Cube(p, QPointF(7.5, 8.5), 8, QColor(70, 130, 220));
      break;
    // The braces are needed because later cases may not jump over the initialisation of a local
    // variable.
    case 1: {  // a group
      p.setPen(QPen(QColor(170, 130, 20), 1));
      p.setBrush(QColor(250, 210, 90));
      QPolygonF folder({{1.5, 3.5}, {6.5, 3.5}, {8, 5.5}, {14.5, 5.5}, {14.5, 13.5}, {1.5, 13.5}});
      p.drawPolygon(folder);
      break;
    }
    case 2:  // an element count: a face
      p.setPen(QPen(QColor(20, 110, 100), 1));
      p.setBrush(QColor(60, 190, 170));
      p.drawPolygon(QPolygonF({{8, 1.5}, {14.5, 14}, {1.5, 14}}));
      break;
    case 3:  // a vertex count: points of a mesh
      p.setPen(QPen(Grey, 1));
      p.drawPolyline(QPolygonF({{3, 12}, {8, 3}, {13, 11}, {3, 12}}));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(200, 50, 50));
      for (QPointF v : {QPointF(3, 12), QPointF(8, 3), QPointF(13, 11)}) p.drawEllipse(v, 2.2, 2.2);
      break;
    case 4:  // the material count: a stack of samples
      for (int k = 0; k < 3; ++k) {
        // Hues 0, 120 and 240 give red, green and blue; each square partly covers the one before
        // it.
        QColor c = QColor::fromHsv(0 + 120 * k, 170, 230);
        p.setPen(QPen(c.darker(160), 1));
        p.setBrush(c);
        p.drawRect(QRectF(1.5 + 3 * k, 1.5 + 3 * k, 8, 8));
      }
      break;
    case 5: {  // a material: a shaded ball
      // The gradient's centre lies up and to the left of the ball's own centre, (8, 8), so the
      // light seems to come from there.
      QRadialGradient shade(QPointF(6, 5.5), 8);
      shade.setColorAt(0, QColor(255, 220, 220));
      shade.setColorAt(1, QColor(170, 30, 30));
      p.setPen(Qt::NoPen);
      p.setBrush(shade);
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      break;
    }
    case 6:  // a texture map: a checker board
      p.setPen(Qt::NoPen);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          p.setBrush((x + y) % 2 ? QColor(60, 60, 60) : QColor(240, 240, 240));
          p.drawRect(QRectF(2 + 3 * x, 2 + 3 * y, 3, 3));
        }
      p.setPen(QPen(Ink, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      break;
    // Also catches an index outside the numbered cases.
    default:  // a colour line: red, green and blue bars
      p.setPen(Qt::NoPen);
      for (int k = 0; k < 3; ++k) {
        p.setBrush(QColor::fromRgb(k == 0 ? 220 : 40, k == 1 ? 180 : 40, k == 2 ? 220 : 40));
        // The heights are 5, 9 and 13 and the tops 9, 5 and 1, so all three bars stand on y = 14.
        p.drawRect(QRectF(2 + 4 * k, 14 - 4 * (k + 1) - 1, 3, 4 * (k + 1) + 1));
      }
      break;
  }
  return pixmap;
}

void Document(QPainter& p) {
  p.setPen(QPen(Ink, 1));
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({{2.5, 1.5}, {10.5, 1.5}, {13.5, 4.5}, {13.5, 17.5}, {2.5, 17.5}}));
  p.setPen(QPen(Grey, 1));
  for (double y : {6.5, 9.5, 12.5}) p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

void Badge(QPainter& p, const QColor& color, bool plus) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawEllipse(QRectF(10, 10, 9, 9));
  p.setPen(QPen(Qt::white, 1.8));
  p.drawLine(QPointF(12, 14.5), QPointF(17, 14.5));
  if (plus) p.drawLine(QPointF(14.5, 12), QPointF(14.5, 17));
}

void VerticalArrow(QPainter& p, double x, bool down, const QColor& color) {
  // The upward arrow is the downward one mirrored about y = 10, the middle of the 20-pixel canvas:
  // 2 and 18 change places, as do 11 and 9.
  double tail = down ? 2 : 18, tip = down ? 18 : 2, head = down ? 11 : 9;
  p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(x, tail), QPointF(x, head));
  ArrowHead(p, QPointF(x, tip), QPointF(x, head), 5, color);
}

QPixmap ToolPixmap(ToolPicture picture) {
  QPixmap pixmap = Canvas(20, 20);
  QPainter p(&pixmap);
  Smooth(p);
  switch (picture) {
    case ToolPicture::AddFiles:
      // The page comes first, so that the badge covers its lower right corner.
      Document(p);
      Badge(p, QColor(40, 160, 60), true);
      break;
    case ToolPicture::RemoveSelected:
      Document(p);
      Badge(p, QColor(200, 50, 40), false);
      break;
    case ToolPicture::InvertOrder:
      VerticalArrow(p, 6, true, Blue);
      VerticalArrow(p, 14, false, QColor(200, 120, 20));
      break;
    case ToolPicture::RemoveAll:
      p.setPen(QPen(QColor(200, 50, 40), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(4, 4), QPointF(16, 16));
      p.drawLine(QPointF(16, 4), QPointF(4, 16));
      break;
    case ToolPicture::MoveDown:
      VerticalArrow(p, 10, true, Blue);
      break;
    case ToolPicture::MoveUp:
      VerticalArrow(p, 10, false, Blue);
      break;
  }
  return pixmap;
}

}  // namespace

QPixmap LoadBitmapResource(const QString& name) {
  if (name == "BTROTATE") return Rotate();
  if (name == "BTDEPTH") return Depth();
  if (name == "BTFREEZE") return Freeze();
  if (name == "BTLOCKCAMLIGHT") return LockCamLight();
  // Names are compared exactly; an unknown one gives a null pixmap.
  return {};
}

QIcon ButtonIcon(const QPixmap& strip, int states) {
  // The strip holds equally wide states side by side: 80 pixels with 4 states give 20 each, so
  // state 2 covers columns 40 to 59. The count must not be 0.
  int width = strip.width() / states;
  auto state = [&](int k) { return strip.copy(k * width, 0, width, strip.height()); };
  QIcon icon;
  icon.addPixmap(state(0), QIcon::Normal, QIcon::Off);
  // With any other count only the first state is used, and Qt derives the remaining looks from it.
  if (states == 4) {
    icon.addPixmap(state(1), QIcon::Disabled, QIcon::Off);
    icon.addPixmap(state(1), QIcon::Disabled, QIcon::On);
    icon.addPixmap(state(2), QIcon::Active, QIcon::On);
    icon.addPixmap(state(3), QIcon::Normal, QIcon::On);
  }
  return icon;
}

QIcon TreeIcon(int index) { return QIcon(TreePicture(index)); }

QIcon ToolIcon(ToolPicture picture) { return QIcon(ToolPixmap(picture)); }

QPixmap AppIconPixmap(int size) {
  QPixmap pixmap = Canvas(size, size);
  QPainter p(&pixmap);
  Smooth(p);
  // Everything below is drawn in a square of 64 units, whatever the size asked for; at 16 pixels
  // the factor is 0.25 and the 60-unit background becomes 15 pixels wide.
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient sky(0, 0, 0, 64);
  sky.setColorAt(0, QColor(40, 70, 140));
  sky.setColorAt(1, QColor(10, 20, 50));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  Cube(p, QPointF(30, 35), 26, QColor(230, 140, 40));
  // The light that the viewer moves around the object.
  p.setPen(Qt::NoPen);
  QRadialGradient glow(QPointF(50, 14), 9);
  glow.setColorAt(0, QColor(255, 250, 200));
  // Fully transparent at the radius of the ellipse drawn with it, so the glow fades out without a
  // visible rim.
  glow.setColorAt(1, QColor(255, 220, 80, 0));
  p.setBrush(glow);
  p.drawEllipse(QPointF(50, 14), 9, 9);
  return pixmap;
}

QIcon AppIcon() {
  QIcon icon;
  // Each size is painted separately, so small icons are not shrunk from a large one.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(AppIconPixmap(size));
  return icon;
}

}  // namespace Glyphs
