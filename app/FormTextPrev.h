#pragma once
// Shows one texture map at its own size, scrolled when it is larger than the
// window.
#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class TBitmap24;

class TFormTextPrev : public QDialog {
  Q_OBJECT
public:
  explicit TFormTextPrev(QWidget* parent = nullptr);

  // The picture takes the bitmap's size and content.
  void ShowTexture(const TBitmap24& bitmap);

  QScrollArea* ScrollBox;
  QLabel* ImageTexture;
  QPushButton* BTok;
};
