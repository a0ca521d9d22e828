// vu3d inspect: decodes a file that convert or pack wrote and prints its
// structure; a file that breaks its layout ends with the reason and exit 1.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "export/StreamDecoder.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {

// What convert and pack write.
constexpr TFormatKinds Decodable{TFormatKind::ObjectStream, TFormatKind::PackedScene};

int RunDecode(const std::string& path) {
  const TFormatEntry* entry = FormatTable::FindFile(path, Decodable);
  if (!entry) {
    std::cerr << "Unknown file kind \"" << FileSystem::LowerExt(path)
              << "\": inspect reads " << FormatTable::ExtensionList(Decodable, " and ") << " files\n";
    return 2;
  }
  std::string error;
  if (entry->Format == TFormat::PackedScene) {
    if (DecodePackedFile(path, std::cout, error)) return 0;
    std::cerr << error << '\n';
    return 1;
  }
  FileSystem::TInputFile input;
  std::string why;
  if (!input.Open(path, &why)) {
    std::cerr << WithReason("Cannot read " + path, why) << '\n';
    return 1;
  }
  std::cout << "File: " << path << " (" << input.Size() << " bytes)\n";
  if (StreamDecoder::DecodeFile(path, entry->Extension, std::cout, error)) return 0;
  std::cout.flush();
  std::cerr << "Malformed " << path << ": " << error << '\n';
  return 1;
}

Action Setup(CLI::App& app) {
  auto path = std::make_shared<std::string>();
  const std::string decodable = FormatTable::ExtensionList(Decodable);
  CLI::App* command = app.add_subcommand("inspect", "Decode a " + decodable + " file and print its structure");
  command->add_option("FILE", *path, "File to decode")->required();
  return [path] { return RunDecode(*path); };
}

const Registrar registrar(70, "inspect", Setup);

}  // namespace
}  // namespace cli
