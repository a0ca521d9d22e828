// vu3d pack: several single-object files in one Palm database or one
// binary file, behind a stream header that counts them.
#include <iostream>
#include <memory>

#include "Session.h"
#include "platform/FileSystem.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {

struct PackOptions {
  std::vector<std::string> files;
  TPackFields fields;
};

// The output's extension picks the target, and an unknown one ends with status 2 before a session
// exists. Past that point the status is 0 or 1, as PackObjects succeeds or fails.
int RunPack(const PackOptions& options) {
  const TFormatEntry* target = FormatTable::FindFile(options.fields.FileName, {TFormatKind::PackOutput});
  if (!target) {
    std::cerr << "Unknown pack format \"" << FileSystem::LowerExt(options.fields.FileName)
              << "\": the output must end in " << FormatTable::ExtensionList({TFormatKind::PackOutput}) << '\n';
    return 2;
  }
  Session session;
  session.answers.packFields = options.fields;
  // DatabaseName gets both the --db-name value and the output name to settle the database's name.
  // The answers must be complete before PackObjects, as the session's pack dialog answers with a
  // copy of them.
  session.answers.packFields.DBName = DatabaseName(options.fields.DBName, options.fields.FileName);
  TWorkbench& bench = session.Bench();
  bench.PackList().AddFiles(options.files);
  // The lookup was limited to pack outputs, so whatever isn't a Palm database is packed as binary.
  const bool done = bench.PackObjects(target->Format == TFormat::PalmDatabase ? TPackTarget::PalmDatabase
                                                                              : TPackTarget::Binary);
  return ExitStatus(done);
}

Action Setup(CLI::App& app) {
  auto options = std::make_shared<PackOptions>();
  // A reference into the shared options, not a copy: CLI11 fills the fields through it, and
  // RunPack must see the result.
  TPackFields& fields = options->fields;
  const std::string objects = FormatTable::Entry(TFormatKind::ObjectStream, TFormat::SingleObject).Extension;
  const std::string packs = FormatTable::ExtensionList({TFormatKind::PackOutput});
  CLI::App* command = app.add_subcommand("pack", "Pack " + objects + " objects into one " + packs + " file");
  command->add_option("FILES", options->files, "Single-object files, in pack order")->required();
  command->add_option("-o,--output", fields.FileName, "Pack to write: " + packs)->required();
  AddDatabaseName(*command, fields.DBName);
  // The default shown in the help is the value TPackFields starts with, so it is changed there,
  // not here.
  command->add_option("--type", fields.Type, "Palm database type, 4 characters")->capture_default_str();
  command->add_option("--creator", fields.Creator, "Palm database creator, 4 characters")->capture_default_str();
  command->add_flag("--backup", fields.SetBackup, "Set the backup bit of the Palm database");
  command->add_flag("--bundle", fields.SetBundle, "Set the bundle bit of the Palm database");
  return [options] { return RunPack(*options); };
}

const Registrar registrar(40, "pack", Setup);

}  // namespace
}  // namespace cli
