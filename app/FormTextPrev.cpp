/*
 * Copies a 24-bit bitmap into a label inside a scroll area, resizing the label on each call.
 */
#include "FormTextPrev.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include "FormLayout.h"
#include "platform/Bitmap24.h"

TFormTextPrev::TFormTextPrev(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Texture Preview");
  setModal(true);
  resize(420, 420);
  ImageTexture = new QLabel;
  ImageTexture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ScrollBox = new QScrollArea(this);
  ScrollBox->setWidget(ImageTexture);
  ScrollBox->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ScrollBox, 1);
  BTok = FormLayout::AddCloseButton(*this, *layout, "OK");
}

void TFormTextPrev::ShowTexture(const TBitmap24& bitmap) {
  // Only borrows the bitmap's rows; the conversion to a pixmap makes the copy that the label
  // keeps.
  QImage view(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888);
  ImageTexture->setPixmap(QPixmap::fromImage(view));
  // The scroll area leaves its widget's size alone by default, so the label must take the
  // picture's size itself.
  ImageTexture->resize(bitmap.Width(), bitmap.Height());
}
