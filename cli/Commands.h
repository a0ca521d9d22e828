#pragma once
// Each subcommand lives in its own file and registers itself here, so that
// adding a command touches nothing else.
#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "import/ImportOptions.h"

namespace cli {

// Exit status of a subcommand: 0 success, 1 failed command, 2 bad usage.
using Action = std::function<int()>;

struct Registrar {
  // `setup` adds the subcommand `name` to the application and returns what
  // it runs.
  Registrar(int order, std::string name, std::function<Action(CLI::App&)> setup);
};

// The import options every loading command accepts.
struct ImportOptions {
  bool clockwise = false;
  bool noReverseV = false;
  bool reverseU = false;
  int64_t maxFaces = 0;
  bool noReduce = false;
};
void AddImportOptions(CLI::App& command, ImportOptions& options);
TImportOptions ToImportOptions(const ImportOptions& options);

// --db-name, refused at once unless it is a valid database name.
void AddDatabaseName(CLI::App& command, std::string& name);
// The given database name, else the one the output's file name gives.
std::string DatabaseName(const std::string& given, const std::string& output);

// The FILE argument of a command that loads a model, or several.
void AddModelFile(CLI::App& command, std::string& file);
void AddModelFiles(CLI::App& command, std::vector<std::string>& files);

// Prints the structure of a .p3d for `inspect`; false with a reason when it
// is malformed.
bool DecodePackedFile(const std::string& path, std::ostream& out, std::string& error);

// Whether --quiet was given: report lines and information messages are
// then not printed.
bool Quiet();

}  // namespace cli
