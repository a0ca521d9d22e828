#pragma once
// Answers the windows' questions in the user's place and records what they
// showed, so a test can drive whole commands without a display.
#include <QDialog>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "UserPrompts.h"

namespace guitest {

class TestPrompts : public UserPrompts {
public:
  // A dialog is answered by the next handler queued for it, which may fill
  // its controls and says whether to press OK; with none queued it is
  // cancelled.
  std::deque<std::function<bool(QDialog&)>> Dialogs;
  std::deque<std::optional<TFileChoice>> Files;
  std::deque<TModalResult> Answers;

  std::vector<std::string> DialogTitles;
  std::vector<TMessage> Messages;
  std::vector<TFileDialog> FileDialogs;

  bool Exec(QDialog& dialog) override {
    DialogTitles.push_back(dialog.windowTitle().toStdString());
    if (Dialogs.empty()) return false;
    auto answer = Dialogs.front();
    Dialogs.pop_front();
    // The real dialog shows itself first, and its show handler fills it.
    dialog.show();
    if (answer(dialog))
      dialog.accept();
    else
      dialog.reject();
    return dialog.result() == QDialog::Accepted;
  }
  TModalResult Message(QWidget*, const TMessage& message) override {
    Messages.push_back(message);
    if (Answers.empty()) return message.Buttons == TMessageButtons::YesNo ? TModalResult::No : TModalResult::Ok;
    TModalResult answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  std::optional<TFileChoice> FileDialog(QWidget*, const TFileDialog& dialog) override {
    FileDialogs.push_back(dialog);
    if (Files.empty()) return std::nullopt;
    auto choice = Files.front();
    Files.pop_front();
    return choice;
  }
  std::optional<QColor> Color(QWidget*, const QColor&) override { return ChosenColor; }
  std::optional<QColor> ChosenColor;
};

inline bool PressOk(QDialog&) { return true; }

}  // namespace guitest
