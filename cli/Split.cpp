// vu3d split: cut a file into parts of 64000 bytes beside it.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "auxexport/FileSplitter.h"

namespace cli {
namespace {

int RunSplit(const std::string& file) {
  int32_t parts = 0;
  if (!FileSplitter::SplitFile(file, parts)) {
    std::cerr << "Unable to split the file.\n";
    return 1;
  }
  if (!Quiet()) std::cout << "File successfully cut in " << parts << " parts.\n";
  return 0;
}

Action Setup(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("split", "Cut a file into parts of 64000 bytes beside it");
  command->add_option("FILE", *file, "File to cut")->required();
  return [file] { return RunSplit(*file); };
}

const Registrar registrar(60, Setup);

}  // namespace
}  // namespace cli
