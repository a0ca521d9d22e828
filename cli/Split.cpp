// vu3d split: cut a file into parts of 64000 bytes beside it.
#include <memory>

#include "Session.h"

namespace cli {
namespace {

int RunSplit(const std::string& file) {
  Session session;
  session.answers.nextFile = file;
  return ExitStatus(session.Bench().SplitFile());
}

Action Setup(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("split", "Cut a file into parts of 64000 bytes beside it");
  command->add_option("FILE", *file, "File to cut")->required();
  return [file] { return RunSplit(*file); };
}

const Registrar registrar(60, "split", Setup);

}  // namespace
}  // namespace cli
