#include "Session.h"

#include <algorithm>

#include "platform/FileSystem.h"

namespace cli {
namespace {

// Message texts break their lines the Windows way (CR LF, sometimes LF CR);
// a terminal wants LF alone.
std::string TerminalText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out += c;
      continue;
    }
    out += '\n';
    // The other half of a CR LF or LF CR pair.
    if (i + 1 < text.size() && text[i + 1] == (c == '\r' ? '\n' : '\r')) ++i;
  }
  return out;
}

bool IsProblem(TLineKind kind) { return kind == TLineKind::Warning || kind == TLineKind::Error; }

}  // namespace

void Session::PrintedReport::Print(TLineKind kind, const std::string& text, bool problemsOnly) {
  if (IsProblem(kind))
    err_ << text << '\n';
  else if (!problemsOnly)
    out_ << text << '\n';
}

void Session::PrintedReport::Add(TLineKind kind, const std::string& line) {
  VectorReport::Add(kind, line);
  if (printing_ == Printing::JsonSummary) return;
  if (IsProblem(kind)) {
    if (boxedProblems_.contains(line)) return;
    reportedProblems_.insert(line);
  }
  Print(kind, line, printing_ == Printing::Problems);
}

void Session::PrintedReport::Clear() {
  VectorReport::Clear();
  reportedProblems_.clear();
  boxedProblems_.clear();
}

void Session::PrintedReport::PrintMessage(const TMessage& message) {
  const std::string text = TerminalText(message.Text);
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (IsProblem(message.Kind)) {
      if (reportedProblems_.contains(line)) continue;
      boxedProblems_.insert(line);
    }
    Print(message.Kind, line, printing_ != Printing::Everything);
  }
}

// The command line reads and writes no configuration.
// The reader of the formats Assimp takes is this very program, in its
// hidden reader mode, whatever name it was installed or copied under.
Session::Session(Printing printing, std::ostream& out, std::ostream& err)
    : report_(printing, out, err), bench_(report_, Dialogs(), "") {
  if (const std::string self = FileSystem::ExecutablePath(); !self.empty()) bench_.ReaderProgram = self;
}

TDialogs Session::Dialogs() {
  TDialogs dialogs;
  dialogs.OutputNaming = TOutputName::AsGiven;
  dialogs.MessageBox = [this](const TMessage& message) { return MessageBox(message); };
  dialogs.FileDialog = [this](const TFileDialog&) { return std::optional<TFileChoice>({{answers.nextFile}, 1}); };
  dialogs.ImportOptions = [this](TImportOptions& options) {
    options = ToImportOptions(answers.import);
    return true;
  };
  dialogs.ExportOptions = [this](const TExportDialogSetup&, TQVConvInfo& settings) {
    settings = answers.exportSettings;
    return true;
  };
  dialogs.PackFiles = [this](const TPackDialogSetup&, TPackFields& fields) {
    fields = answers.packFields;
    return true;
  };
  dialogs.JavaOptions = [this](std::string& renderClassName) {
    renderClassName = answers.javaClassName;
    return true;
  };
  return dialogs;
}

TModalResult Session::MessageBox(const TMessage& message) {
  report_.PrintMessage(message);
  return message.Buttons == TMessageButtons::YesNo ? TModalResult::Yes : TModalResult::Ok;
}

Session& Session::ForTheCommand(Printing printing) {
  // Held, never freed, by a pointer the leak checker can still reach; as
  // nothing reads it, only volatile keeps the compiler from dropping it.
  [[maybe_unused]] static Session* volatile session = nullptr;
  Session* const made = new Session(printing);
  session = made;
  return *made;
}

bool Session::Load(const std::string& path) { return bench_.Open(path); }

}  // namespace cli
