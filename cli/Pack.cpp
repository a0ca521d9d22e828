// vu3d pack: several single-object files in one Palm database or one
// binary file, behind a stream header that counts them.
#include <algorithm>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "ExportOutcome.h"
#include "export/ZO3VStreamDB.h"
#include "platform/FileSystem.h"

namespace cli {
namespace {

struct PackOptions {
  std::vector<std::string> files;
  std::string out;
  TQVConvInfo settings;
};

int RunPack(PackOptions options) {
  std::string format = FileSystem::FileExt(options.out);
  std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::tolower(c); });
  if (format != ".pdb" && format != ".bin") {
    std::cerr << "Unknown pack format \"" << format << "\": the output must end in .pdb or .bin\n";
    return 2;
  }
  options.settings.FileName = options.out;
  TQV3DStreamDB exporter;
  VectorReport report;
  if (format == ".pdb") {
    const bool done = exporter.PackToPDB(options.files, options.settings, report);
    return FinishExport(done, exporter, report.Lines, "Palm database successfully created (StreamFileDB).",
                        "Fail to create PDB.");
  }
  const bool done = exporter.PackToBin(options.files, options.settings, report);
  return FinishExport(done, exporter, report.Lines, "Binary file successfully created.",
                      "Fail to create binary file.");
}

Action Setup(CLI::App& app) {
  auto options = std::make_shared<PackOptions>();
  TQVConvInfo& settings = options->settings;
  settings.DBType = "strm";
  settings.DBCreator = "ZZZZ";
  CLI::App* command = app.add_subcommand("pack", "Pack .q3d objects into one .pdb or .bin file");
  command->add_option("FILES", options->files, "Single-object files, in pack order")->required();
  command->add_option("-o,--output", options->out, "Pack to write: .pdb or .bin")->required();
  command->add_option("--db-name", settings.DBName, "Palm database name (default: the output file name)");
  command->add_option("--type", settings.DBType, "Palm database type, 4 characters")->capture_default_str();
  command->add_option("--creator", settings.DBCreator, "Palm database creator, 4 characters")->capture_default_str();
  command->add_flag("--backup", settings.SetBackup, "Set the backup bit of the Palm database");
  command->add_flag("--bundle", settings.SetBundle, "Set the bundle bit of the Palm database");
  return [options] { return RunPack(*options); };
}

const Registrar registrar(40, Setup);

}  // namespace
}  // namespace cli
