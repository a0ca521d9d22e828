#pragma once
// "About": the program's picture above an "OK" button.
#include <QDialog>

class QLabel;
class QPushButton;

class TFormAbout : public QDialog {
  Q_OBJECT
public:
  explicit TFormAbout(QWidget* parent = nullptr);

  // The picture is made when the program is built (pictures/MakePictures.cpp).
  static constexpr int PictureWidth = 595;
  static constexpr int PictureHeight = 454;

  QLabel* Image;
  QPushButton* BTok;
};
