#pragma once
// One command run on the workbench, the same command flows the window runs:
// the report is printed line by line as it grows, message boxes are printed
// (errors and warnings on standard error, the rest on standard output), and
// every dialog answers at once with what the command's options say.
#include <string>
#include <vector>

#include "Commands.h"
#include "shell/Workbench.h"

namespace cli {

// What the dialogs answer; the command fills it from its options.
struct DialogAnswers {
  ImportOptions import;
  // FileName and DBName are -o and --db-name as given.
  TQVConvInfo exportSettings = InitialConvInfo();
  TPackFields packFields;
  std::string javaClassName;
  // The name the next file dialog chooses.
  std::string nextFile;
};

class Session {
public:
  // A quiet session prints neither report lines nor information messages;
  // errors and warnings always.
  explicit Session(bool quiet = Quiet());
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads a model (an OBJ with its library and textures) or a packed scene
  // into Scene(); on failure the flow has told why.
  bool Load(const std::string& path);

  TWorkbench& Bench() { return bench_; }
  T3DScene& Scene() { return bench_.Scene(); }
  // The lines since the report was last cleared (a load or an optimization
  // starts a new report).
  const std::vector<std::string>& ReportLines() const { return report_.Lines; }

  DialogAnswers answers;

private:
  class PrintedReport : public Report {
  public:
    explicit PrintedReport(bool print) : print_(print) {}
    void Add(const std::string& line) override;
    void Clear() override { Lines.clear(); }
    std::vector<std::string> Lines;

  private:
    bool print_;
  };

  TDialogs Dialogs();
  TModalResult MessageBox(const TMessage& message) const;

  bool quiet_;
  PrintedReport report_;
  TWorkbench bench_;
};

// The exit status of a command flow's answer.
inline int ExitStatus(bool done) { return done ? 0 : 1; }

}  // namespace cli
