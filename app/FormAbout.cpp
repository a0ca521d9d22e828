/*
 * Sizes the window from its content: the label is fixed to the picture's dimensions, and the
 * layout's size constraint then stops the user resizing it.
 */
#include "FormAbout.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "FormLayout.h"

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About");
  setModal(true);
  Image = new QLabel(this);
  Image->setPixmap(QPixmap(":/About.png"));
  Image->setFixedSize(PictureWidth, PictureHeight);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Image);
  BTok = FormLayout::AddCloseButton(*this, *layout, "OK");
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
