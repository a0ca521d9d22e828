#pragma once
// Everything the windows ask of the user goes through here: modal dialogs,
// message boxes, file and colour dialogs. The program uses the real ones; a
// test answers in the user's place.
#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

#include "shell/Dialogs.h"

class QDialog;
class QLineEdit;
class QWidget;

// "Palm Database (*.pdb)|*.pdb" as Qt writes it: "Palm Database (*.pdb)".
// A description without its pattern gets it appended in parentheses.
QStringList QtNameFilters(const std::string& filter);

// The icon and caption of a message box of each kind.
struct TMessageLook {
  QMessageBox::Icon Icon;
  const char* Caption;
};
TMessageLook MessageLookOf(TMessageKind kind);

class UserPrompts {
public:
  virtual ~UserPrompts() = default;
  // True when the dialog closed with the OK result.
  virtual bool Exec(QDialog& dialog);
  virtual TModalResult Message(QWidget* parent, const TMessage& message);
  // Nothing when the user cancelled.
  virtual std::optional<TFileChoice> FileDialog(QWidget* parent, const TFileDialog& dialog);
  virtual std::optional<QColor> Color(QWidget* parent, const QColor& initial);

  // The "..." button beside a file name: the chosen path replaces the text.
  void ChooseFileName(QWidget* parent, const TFileDialog& dialog, QLineEdit& edit);

  // One "OK" button, the way every command reports a result.
  void Tell(QWidget* parent, TMessageKind kind, const std::string& text) {
    Message(parent, TMessage{kind, text, TMessageButtons::Ok});
  }
};
