#pragma once
// One command run on the workbench, the same command flows the window runs:
// report lines and message boxes are printed as they come, by their kind
// (warnings and errors on standard error, the rest on standard output), and
// every dialog answers at once with what the command's options say; every
// output takes the name it is given, exactly.
#include <iostream>
#include <set>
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

// What a session prints. Warnings and errors are always printed, but a
// JSON summary carries the report's warnings inside it.
enum class Printing { Everything, Problems, JsonSummary };

class Session {
public:
  // --quiet prints neither report lines nor information messages. A batch
  // gives each input's session streams of its own.
  explicit Session(Printing printing = Quiet() ? Printing::Problems : Printing::Everything,
                   std::ostream& out = std::cout, std::ostream& err = std::cerr);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The session of the process's one command, which lives until the
  // process ends: the system takes its memory back at exit at once, where
  // its destructors would give a scene at capacity back block by block.
  static Session& ForTheCommand(Printing printing = Quiet() ? Printing::Problems : Printing::Everything);

  // Loads a model (an OBJ with its library and textures) or a packed scene
  // into Scene(); on failure the flow has told why.
  bool Load(const std::string& path);

  TWorkbench& Bench() { return bench_; }
  T3DScene& Scene() { return bench_.Scene(); }
  // The warnings since the report was last cleared (a load or an
  // optimization starts a new report).
  std::vector<std::string> Warnings() const { return report_.LinesOf(TLineKind::Warning); }

  DialogAnswers answers;

private:
  // The window shows a failure in its box and its log pane alike; a
  // terminal has one stream, so each such line is printed once.
  class PrintedReport : public VectorReport {
  public:
    PrintedReport(Printing printing, std::ostream& out, std::ostream& err)
        : printing_(printing), out_(out), err_(err) {}
    using Report::Add;
    void Add(TLineKind kind, const std::string& line) override;
    void Clear() override;
    void PrintMessage(const TMessage& message);

  private:
    // Warnings and errors on err_, the rest on out_ unless only the
    // problems are wanted.
    void Print(TLineKind kind, const std::string& text, bool problemsOnly);

    Printing printing_;
    std::ostream& out_;
    std::ostream& err_;
    std::set<std::string> reportedProblems_;
    std::set<std::string> boxedProblems_;
  };

  TDialogs Dialogs();
  TModalResult MessageBox(const TMessage& message);

  PrintedReport report_;
  TWorkbench bench_;
};

// The exit status of a command flow's answer.
inline int ExitStatus(bool done) { return done ? 0 : 1; }

}  // namespace cli
