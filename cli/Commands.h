#pragma once
// Each subcommand lives in its own file and registers itself here, so that
// adding a command touches nothing else.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "platform/Report.h"

class T3DScene;

namespace cli {

// Exit status of a subcommand: 0 success, 1 failed command, 2 bad usage.
using Action = std::function<int()>;

struct Registrar {
  // `setup` adds one subcommand to the application and returns what it runs.
  Registrar(int order, std::function<Action(CLI::App&)> setup);
};

// The import options every loading command accepts.
struct ImportOptions {
  bool clockwise = false;
  bool noReverseV = false;
  bool reverseU = false;
};
void AddImportOptions(CLI::App& command, ImportOptions& options);

// Loads an .obj (with its library and textures) or a .p3d into the scene.
// False with a message when it cannot be loaded.
bool LoadModel(const std::string& path, const ImportOptions& options, T3DScene& scene,
               Report& report, std::string& error);
bool LoadObjModel(const std::string& path, const ImportOptions& options, T3DScene& scene,
                  Report& report, std::string& error);
bool LoadPackedModel(const std::string& path, T3DScene& scene, Report& report, std::string& error);

// Writers and decoders that `convert` and `inspect` reach by file extension;
// each is defined beside the command file of its format.
bool WritePackedFile(T3DScene& scene, const std::string& out, Report& report, std::string& message);
bool WriteJavaFile(T3DScene& scene, const std::string& out, const std::string& className, Report& report,
                   std::string& message);
// Prints the structure of a .p3d; false with a reason when it is malformed.
bool InspectPackedFile(const std::string& path, std::ostream& out, std::string& error);

// Whether --quiet was given: the report lines are then not printed.
bool Quiet();
void PrintReport(const std::vector<std::string>& lines);

}  // namespace cli
