// vu3d inspect: decodes a file that convert or pack wrote and prints its
// structure; a file that breaks its layout ends with the reason and exit 1.
#include <algorithm>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "export/StreamDecoder.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"

namespace cli {
namespace {

int RunDecode(const std::string& path) {
  std::string extension = FileSystem::FileExt(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  std::string error;
  if (extension == ".p3d") {
    if (DecodePackedFile(path, std::cout, error)) return 0;
    std::cerr << error << '\n';
    return 1;
  }
  if (extension != ".pdb" && extension != ".bin" && extension != ".q3d") {
    std::cerr << "Unknown file kind \"" << extension << "\": inspect reads .pdb, .bin, .q3d and .p3d files\n";
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::string why;
  if (!FileSystem::ReadFile(path, bytes, &why)) {
    std::cerr << WithReason("Cannot read " + path, why) << '\n';
    return 1;
  }
  std::cout << "File: " << path << " (" << bytes.size() << " bytes)\n";
  if (StreamDecoder::Decode(extension, std::move(bytes), std::cout, error)) return 0;
  std::cout.flush();
  std::cerr << "Malformed " << path << ": " << error << '\n';
  return 1;
}

Action Setup(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("inspect", "Decode a .pdb, .bin, .q3d or .p3d file and print its structure");
  command->add_option("FILE", *path, "File to decode")->required();
  return [path] { return RunDecode(*path); };
}

const Registrar registrar(70, Setup);

}  // namespace
}  // namespace cli
