// vu3d campath: the first polyline of a model as a binary camera path.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "auxexport/CameraPathGen.h"
#include "scene/Structure3D.h"

namespace cli {
namespace {

struct CampathOptions {
  std::string file;
  std::string out;
  bool reversed = false;
  ImportOptions import;
};

int RunCampath(const CampathOptions& options) {
  auto scene = std::make_unique<T3DScene>();
  VectorReport report;
  std::string error;
  const bool loaded = LoadModel(options.file, options.import, *scene, report, error);
  PrintReport(report.Lines);
  if (!loaded) {
    std::cerr << error << '\n';
    return 1;
  }
  TCamPathGen generator;
  if (!generator.SaveLineAsPath(options.out, options.reversed, *scene)) {
    std::cerr << "Fail to save Camera Path.\n";
    return 1;
  }
  if (!Quiet()) std::cout << "Camera Path successfuly created.\n";
  return 0;
}

Action Setup(CLI::App& app) {
  auto options = std::make_shared<CampathOptions>();
  CLI::App* command = app.add_subcommand("campath", "Save the first polyline of a model as a binary camera path");
  command->add_option("FILE", options->file, "Model to load (.obj or .p3d)")->required();
  command->add_option("-o,--output", options->out, "Camera path to write (its extension becomes .bin)")->required();
  command->add_flag("--reversed", options->reversed, "Write the points from the last to the first");
  AddImportOptions(*command, options->import);
  return [options] { return RunCampath(*options); };
}

const Registrar registrar(50, Setup);

}  // namespace
}  // namespace cli
