#pragma once
// What a command asks of the window, as plain data: message boxes and file
// dialogs. The window shows them; tests answer them.
#include <string>
#include <vector>

#include "platform/Report.h"

// A message box has the kinds of the report lines: the window picks its
// icon by kind, the command line its stream. A question asks Yes or No.
using TMessageKind = TLineKind;
enum class TMessageButtons { Ok, YesNo };
enum class TModalResult { Ok, Cancel, Yes, No };

struct TMessage {
  TMessageKind Kind = TMessageKind::Information;
  std::string Text;
  TMessageButtons Buttons = TMessageButtons::Ok;
  bool operator==(const TMessage&) const = default;
};

enum class TFileDialogKind { Open, Save };

struct TFileDialog {
  TFileDialogKind Kind = TFileDialogKind::Open;
  std::string Title;   // empty: the platform's own title
  std::string Filter;  // "Description|*.ext|Description|*.ext"
  bool MultiSelect = false;
  bool OverwritePrompt = false;
  bool operator==(const TFileDialog&) const = default;
};

// What the user chose in a file dialog: one name, or several when the
// dialog allows it; FilterIndex counts the filter's choices from 1.
struct TFileChoice {
  std::vector<std::string> FileNames;
  int FilterIndex = 1;
};
