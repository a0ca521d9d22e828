/*
 * Carries the program's questions to Qt's modal dialogs and turns the answers into plain types. A
 * cancelled file or colour dialog gives an empty optional, so callers need no Qt result codes. The
 * dialog methods are virtual, and ChooseFileName goes through FileDialog, so an override answers
 * for it as well.
 */
#include "UserPrompts.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

QStringList QtNameFilters(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList names;
  // Takes the parts in pairs: "Text|*.txt" becomes "Text (*.txt)", and a last description without
  // a pattern is dropped.
  for (int k = 0; k + 1 < parts.size(); k += 2) {
    QString description = parts[k], shown = "(" + parts[k + 1] + ")";
    names << (description.contains(shown) ? description : description + " " + shown);
  }
  return names;
}

namespace {

}  // namespace

TMessageLook MessageLookOf(TMessageKind kind) {
  switch (kind) {
    case TMessageKind::Error: return {QMessageBox::Critical, "Error"};
    case TMessageKind::Warning: return {QMessageBox::Warning, "Warning"};
    case TMessageKind::Question: return {QMessageBox::Question, "Confirm"};
    // Both kinds share the information look after the switch.
    case TMessageKind::Information:
    case TMessageKind::Report: break;
  }
  return {QMessageBox::Information, "Information"};
}

namespace {

std::vector<std::string> ToStrings(const QStringList& names) {
  std::vector<std::string> result;
  for (const QString& name : names) result.push_back(name.toStdString());
  return result;
}

}  // namespace

bool UserPrompts::Exec(QDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

TModalResult UserPrompts::Message(QWidget* parent, const TMessage& message) {
  const TMessageLook look = MessageLookOf(message.Kind);
  bool yesNo = message.Buttons == TMessageButtons::YesNo;
  QMessageBox box(look.Icon, look.Caption, QString::fromStdString(message.Text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
  int answer = box.exec();
  if (!yesNo) return TModalResult::Ok;
  // Anything but Yes counts as No, including a box closed without a button.
  return answer == QMessageBox::Yes ? TModalResult::Yes : TModalResult::No;
}

std::optional<TFileChoice> UserPrompts::FileDialog(QWidget* parent, const TFileDialog& dialog) {
  QStringList filters = QtNameFilters(dialog.Filter);
  QFileDialog box(parent, QString::fromStdString(dialog.Title));
  box.setNameFilters(filters);
  bool save = dialog.Kind == TFileDialogKind::Save;
  box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  box.setFileMode(save ? QFileDialog::AnyFile
                       : dialog.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.OverwritePrompt);
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
  // The index counts from 1: the second filter gives 2. A filter that is not found gives -1, which
  // is raised to 0 and reported as the first.
  int index = static_cast<int>(std::max<qsizetype>(filters.indexOf(box.selectedNameFilter()), 0));
  return TFileChoice{ToStrings(box.selectedFiles()), index + 1};
}

std::optional<QColor> UserPrompts::Color(QWidget* parent, const QColor& initial) {
  QColor color = QColorDialog::getColor(initial, parent);
  // Qt returns an invalid colour when the user cancels.
  if (!color.isValid()) return std::nullopt;
  return color;
}

void UserPrompts::ChooseFileName(QWidget* parent, const TFileDialog& dialog, QLineEdit& edit) {
  // FileDialog never returns an empty list, so there is a first name; a cancel leaves the text
  // alone.
  if (std::optional<TFileChoice> choice = FileDialog(parent, dialog))
    edit.setText(QString::fromStdString(choice->FileNames.front()));
}
