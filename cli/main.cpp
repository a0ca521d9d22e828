#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "HelpFormat.h"
#include "export/ZO3VStreamDB.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {
struct Registered {
  int order;
  std::string name;
  std::function<Action(CLI::App&)> setup;
};

std::vector<Registered>& Setups() {
  static std::vector<Registered> setups;
  return setups;
}
bool quiet = false;

bool QuietFlag(const std::string& argument) { return argument == "-q" || argument == "--quiet"; }

// Building a command's options takes longer than many a command runs, so
// only the command that the arguments name is built: the first argument
// after any --quiet, when no other argument is the name of a command (which
// only the whole application reports as it should). Anything else - no
// command, a help or version flag before it, an unknown name - gets every
// command, for the lists and messages of the whole application.
std::vector<Registered*> CommandsToBuild(int argc, char** argv) {
  std::vector<Registered*> all;
  for (Registered& command : Setups()) all.push_back(&command);
  int first = 1;
  while (first < argc && QuietFlag(argv[first])) ++first;
  if (first >= argc) return all;
  Registered* named = nullptr;
  for (Registered* command : all)
    if (command->name == argv[first]) named = command;
  if (!named) return all;
  for (int i = first + 1; i < argc; ++i)
    for (const Registered* command : all)
      if (command->name == argv[i]) return all;
  return {named};
}
}  // namespace

Registrar::Registrar(int order, std::string name, std::function<Action(CLI::App&)> setup) {
  Setups().push_back({order, std::move(name), std::move(setup)});
}

bool Quiet() { return quiet; }

void AddImportOptions(CLI::App& command, ImportOptions& options) {
  command.add_flag("--clockwise", options.clockwise, "Faces are written clockwise (vertex order 1)");
  command.add_flag("--no-reverse-v", options.noReverseV, "Keep texture v as written (no 1 - v flip)");
  command.add_flag("--reverse-u", options.reverseU, "Flip texture u (1 - u)");
  command.add_option("--max-faces", options.maxFaces, "Reduce a model of more faces to N (default: the scene's 5000)")
      ->check(CLI::PositiveNumber);
  command.add_flag("--no-reduce", options.noReduce, "Refuse a model over the scene's or the stream's capacity instead of reducing it");
}

void AddModelFile(CLI::App& command, std::string& file) {
  command.add_option("FILE", file, "Model to load (" + FormatTable::ExtensionList(OpenableKinds) + ")")->required();
}

void AddModelFiles(CLI::App& command, std::vector<std::string>& files) {
  command.add_option("FILE", files, "Models to load (" + FormatTable::ExtensionList(OpenableKinds) + ")")->required();
}

void AddDatabaseName(CLI::App& command, std::string& name) {
  const CLI::Validator valid(
      [](const std::string& text) {
        return TQV3DStreamDB::IsValidDBName(text)
                   ? std::string()
                   : "a database name is 1 to 29 characters, each of code 1 to 126 (ASCII letters, digits, spaces, "
                     "punctuation; no accented letters)";
      },
      "NAME");
  command.add_option("--db-name", name, "Palm database name (default: the output file name)")->check(valid);
}

std::string DatabaseName(const std::string& given, const std::string& output) {
  return given.empty() ? TQV3DStreamDB::DatabaseNameFor(output) : given;
}

TImportOptions ToImportOptions(const ImportOptions& options) {
  TImportOptions import;
  import.VertexOrder = options.clockwise ? 1 : 2;
  import.ReverseV = !options.noReverseV;
  import.ReverseU = options.reverseU;
  import.MaxFaces = options.maxFaces;
  import.Reduce = !options.noReduce;
  return import;
}

}  // namespace cli

int main(int argc, char** argv) {
  CLI::App app{"VU++ 3D Object Converter: prepares Wavefront OBJ models for the VU++ Palm OS 3D engine"};
  app.name("vu3d");
  // Before the commands are added: each takes the formatter over.
  app.formatter(cli::PlainHelp());
  app.set_version_flag("--version", std::string("vu3d ") + VU3D_VERSION);
  const std::string quietHelp = "Print neither report lines nor success messages (warnings and errors still)";
  app.add_flag("-q,--quiet", cli::quiet, quietHelp);
  app.require_subcommand(0, 1);

  auto& setups = cli::Setups();
  std::stable_sort(setups.begin(), setups.end(), [](auto& a, auto& b) { return a.order < b.order; });
  std::map<CLI::App*, cli::Action> actions;
  for (cli::Registered* command : cli::CommandsToBuild(argc, argv)) {
    const size_t before = app.get_subcommands({}).size();
    cli::Action action = command->setup(app);
    auto subcommands = app.get_subcommands({});
    if (subcommands.size() <= before) continue;
    // -q reads the same before the command and after it.
    subcommands.back()->add_flag("-q,--quiet", cli::quiet, quietHelp);
    actions[subcommands.back()] = std::move(action);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  for (auto& [command, action] : actions)
    if (command->parsed()) return action();
  std::cout << app.help();
  return 0;
}
