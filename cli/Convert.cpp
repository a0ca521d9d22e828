// vu3d convert: a model as a Palm database, a binary file or a single
// object (.pdb, .bin, .q3d), as a packed scene (.p3d) or as Java source.
#include <algorithm>
#include <iostream>
#include <memory>

#include "ExportOutcome.h"
#include "auxexport/JavaExport.h"
#include "platform/FileSystem.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {

struct ConvertOptions {
  std::string file;
  std::string out;
  std::string format;
  std::string className;
  ImportOptions import;
  TQVConvInfo settings = InitialConvInfo();
  bool noPixelPerUnit = false;
  bool noOptimize = false;
  bool noEvenTextures = false;
};

constexpr TFormatKinds Outputs{TFormatKind::ObjectStream, TFormatKind::PackedScene, TFormatKind::JavaSource};

// "pdb", "bin", ... from --format (with or without its dot) or from OUT.
std::string OutputFormat(const ConvertOptions& options) {
  std::string format = options.format.empty() ? FileSystem::FileExt(options.out) : options.format;
  if (format.starts_with('.')) format.erase(0, 1);
  return FileSystem::LowerCase(format);
}

// The workbench command that writes each format.
struct Target {
  TFormat format;
  bool (*command)(TWorkbench&);
  // The three exports of the scene as objects explain a failure with
  // reasons of their own.
  bool objectExport;
};

const Target Targets[] = {
    {TFormat::PalmDatabase, [](TWorkbench& bench) { return bench.ExportStream(TStreamTarget::PalmDatabase); }, true},
    {TFormat::StreamFile, [](TWorkbench& bench) { return bench.ExportStream(TStreamTarget::Binary); }, true},
    {TFormat::SingleObject, [](TWorkbench& bench) { return bench.ExportStream(TStreamTarget::Q3D); }, true},
    {TFormat::PackedScene, [](TWorkbench& bench) { return bench.SavePacked(); }, false},
    {TFormat::JavaSource, [](TWorkbench& bench) { return bench.ExportJava(); }, false}};

// "pdb, bin, q3d, p3d, java", as --format takes them.
std::string FormatWords() {
  std::vector<std::string> words = FormatTable::NamedExtensions(Outputs);
  for (std::string& word : words) word.erase(0, 1);
  return FormatTable::Enumeration(words, ", ");
}

// What the export options dialog and the save dialogs answer.
void AnswerDialogs(const ConvertOptions& options, DialogAnswers& answers) {
  TQVConvInfo& settings = answers.exportSettings;
  settings = options.settings;
  settings.FileName = options.out;
  settings.ExportPixelPerUnit = !options.noPixelPerUnit;
  settings.ForceEvenDimensions = !options.noEvenTextures;
  settings.SizeOptimization = !options.noOptimize;
  answers.javaClassName = options.className;
  answers.nextFile = options.out;
}

int RunConvert(const ConvertOptions& options) {
  const std::string format = OutputFormat(options);
  const TFormatEntry* entry = FormatTable::FindExtension(format, Outputs);
  if (!entry) {
    std::cerr << "Unknown output format \"" << format << "\": use " << FormatTable::ExtensionList(Outputs)
              << ", or --format\n";
    return 2;
  }
  const auto target = std::find_if(std::begin(Targets), std::end(Targets),
                                   [&](const Target& t) { return entry->Format == t.format; });
  Session session;
  session.answers.import = options.import;
  if (!session.Load(options.file)) return 1;
  AnswerDialogs(options, session.answers);
  const bool done = target->command(session.Bench());
  if (!done && target->objectExport) PrintExportFailure(session);
  return ExitStatus(done);
}

Action Setup(CLI::App& app) {
  auto options = std::make_shared<ConvertOptions>();
  TQVConvInfo& settings = options->settings;
  CLI::App* command = app.add_subcommand("convert", "Write a model as " + FormatTable::ExtensionList(Outputs));
  AddModelFile(*command, options->file);
  command->add_option("-o,--output", options->out, "File to write; its extension chooses the format")->required();
  command->add_option("--format", options->format, "Output format, whatever the extension: " + FormatWords());
  AddImportOptions(*command, options->import);
  command->add_option("--name", settings.ObjectName, "Object name stored in the stream (default: empty)");
  command->add_option("--db-name", settings.DBName, "Palm database name (default: the output file name)");
  command->add_option("--type", settings.DBType, "Palm database type, 4 characters")->capture_default_str();
  command->add_option("--creator", settings.DBCreator, "Palm database creator, 4 characters")->capture_default_str();
  command->add_flag("--backup", settings.SetBackup, "Set the backup bit of the Palm database");
  command->add_flag("--bundle", settings.SetBundle, "Set the bundle bit of the Palm database");
  command->add_option("--pixel-per-unit", settings.PixelPerUnit, "Pixel per unit written in the stream")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  command->add_flag("--no-pixel-per-unit", options->noPixelPerUnit, "Write a pixel per unit of 1");
  command->add_flag("--no-optimize", options->noOptimize,
                    "Skip the vertex optimizer before a " + FormatTable::ExtensionList({TFormatKind::ObjectStream}) +
                        " export");
  command->add_flag("--no-even-textures", options->noEvenTextures,
                    "Keep odd texture sizes instead of resizing them to even ones");
  const std::string java = FormatTable::Entry(TFormatKind::JavaSource, TFormat::JavaSource).Extension;
  const CLI::Validator javaIdentifier(
      [](std::string& name) {
        return IsJavaIdentifier(name) ? std::string()
                                      : "\"" + name + "\" is not a Java identifier (ASCII letters, digits, _ and $, "
                                                       "not a digit first, no reserved word)";
      },
      "IDENTIFIER");
  command
      ->add_option("--class", options->className, "Class whose members the " + java + " fragment sets (default: none)")
      ->check(javaIdentifier);
  return [options] { return RunConvert(*options); };
}

const Registrar registrar(20, Setup);

}  // namespace
}  // namespace cli
