// Loading a .p3d for the commands, with the report lines and the message of
// the load command.
#include "Commands.h"
#include "packed/OptimizedParser.h"

namespace cli {

bool LoadPackedModel(const std::string& path, T3DScene& scene, Report& report, std::string& error) {
  report.Add("Parsing file \"" + path + "\"...");
  TOptimizedParser parser;
  if (!parser.LoadFromFile(path, scene)) {
    report.Add("Parsing file error, 3D object not loaded.");
    error = "Unable to load P3D file: " + path;
    return false;
  }
  report.Add("Parsing file complete.");
  return true;
}

}  // namespace cli
