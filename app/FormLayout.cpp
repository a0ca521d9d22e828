/*
 * Builds the pieces the dialogs share. Most widgets get the dialog as parent, which deletes them,
 * and an explicit position; the closing button goes into a layout instead. The buttons are
 * connected to the virtual accept and reject, so a dialog that overrides accept has its own
 * version run by "OK".
 */
#include "FormLayout.h"

#include <QFontDatabase>
#include <QHBoxLayout>

namespace FormLayout {

QFont FixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

void FixedDialog(QDialog& dialog, const QString& caption, int width, int height) {
  dialog.setWindowTitle(caption);
  dialog.setFixedSize(width, height);
  dialog.setModal(true);
}

QFrame* Bevel(QWidget* parent, const QRect& geometry) {
  auto* frame = Place<QFrame>(parent, geometry);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setFrameShadow(QFrame::Sunken);
  // Sends the frame to the bottom of the stacking order, so it does not cover sibling controls
  // created before it.
  frame->lower();
  return frame;
}

QPushButton* OkButton(QDialog& dialog, const QString& caption, const QRect& geometry) {
  auto* button = Place<QPushButton>(&dialog, geometry, caption);
  button->setDefault(true);
  QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
  return button;
}

QPushButton* CancelButton(QDialog& dialog, const QRect& geometry) {
  auto* button = Place<QPushButton>(&dialog, geometry, "Cancel");
  QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
  return button;
}

QPushButton* AddCloseButton(QDialog& dialog, QVBoxLayout& layout, const QString& caption) {
  auto* button = new QPushButton(caption, &dialog);
  button->setDefault(true);
  QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* row = new QHBoxLayout;
  // The stretch takes the spare width and so pushes the button to the right.
  row->addStretch(1);
  row->addWidget(button);
  layout.addLayout(row);
  return button;
}

}  // namespace FormLayout
