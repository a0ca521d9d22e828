// vu3d campath: the first polyline of a model as a binary camera path.
#include <memory>

#include "Session.h"

namespace cli {
namespace {

struct CampathOptions {
  std::string file;
  std::string out;
  bool reversed = false;
  ImportOptions import;
};

int RunCampath(const CampathOptions& options) {
  Session& session = Session::ForTheCommand();
  // The import answers go in before Load and the output name before SaveCameraPath, so that each
  // is there when the step that needs it runs.
  session.answers.import = options.import;
  if (!session.Load(options.file)) return 1;
  session.answers.nextFile = options.out;
  TWorkbench& bench = session.Bench();
  return ExitStatus(bench.SaveCameraPath(options.reversed));
}

Action Setup(CLI::App& app) {
  // The options outlive Setup: CLI11 writes into these fields when it parses, and the action reads
  // them afterwards, so the returned lambda shares ownership.
  auto options = std::make_shared<CampathOptions>();
  CLI::App* command = app.add_subcommand("campath", "Save the first polyline of a model as a binary camera path");
  AddModelFile(*command, options->file);
  command->add_option("-o,--output", options->out, "Camera path to write, under this name exactly")->required();
  command->add_flag("--reversed", options->reversed, "Write the points from the last to the first");
  AddImportOptions(*command, options->import);
  return [options] { return RunCampath(*options); };
}

const Registrar registrar(50, "campath", Setup);

}  // namespace
}  // namespace cli
