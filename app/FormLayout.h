#pragma once
// Small helpers for the dialogs that are laid out at fixed positions.
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QPushButton>
#include <QRect>
#include <QVBoxLayout>
#include <QString>

namespace FormLayout {

// A dialog with a fixed client area and the dialog border.
void FixedDialog(QDialog& dialog, const QString& caption, int width, int height);

// The fixed-pitch font of the report and list memos. The system's fixed
// font alone may resolve to a proportional face where no monospace face is
// configured, so the request says so itself.
QFont FixedPitchFont();

// A sunken frame drawn behind a group of controls.
QFrame* Bevel(QWidget* parent, const QRect& geometry);

template <typename Widget, typename... Args>
Widget* Place(QWidget* parent, const QRect& geometry, Args&&... args) {
  auto* widget = new Widget(std::forward<Args>(args)..., parent);
  widget->setGeometry(geometry);
  return widget;
}

// "OK" accepts and "Cancel" rejects the dialog.
QPushButton* OkButton(QDialog& dialog, const QString& caption, const QRect& geometry);
QPushButton* CancelButton(QDialog& dialog, const QRect& geometry);

// The one button of a window that only shows something, at the bottom
// right of its layout; it closes the window.
QPushButton* AddCloseButton(QDialog& dialog, QVBoxLayout& layout, const QString& caption);

}  // namespace FormLayout
