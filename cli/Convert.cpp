// vu3d convert: a model as a Palm database, a binary file or a single
// object (.pdb, .bin, .q3d), as a packed scene (.p3d) or as Java source.
#include <algorithm>
#include <iostream>
#include <memory>

#include "Batch.h"
#include "auxexport/JavaExport.h"
#include "platform/FileSystem.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {

struct ConvertOptions {
  std::vector<std::string> files;
  std::string out;
  std::string outDir;
  unsigned threads = 0;
  std::string format;
  std::string className;
  ImportOptions import;
  TQVConvInfo settings = InitialConvInfo();
};

// Each format this mask lets through needs a row in Targets, because RunConvert relies on finding
// one.
constexpr TFormatKinds Outputs{TFormatKind::ObjectStream, TFormatKind::PackedScene, TFormatKind::JavaSource};

// "pdb", "bin", ... from --format (with or without its dot) or from OUT; a
// batch writes Palm databases unless told otherwise.
std::string OutputFormat(const ConvertOptions& options) {
  const std::string given = options.outDir.empty() ? FileSystem::FileExt(options.out) : "pdb";
  // An explicit --format wins over the extension, and `.PDB` and `pdb` end up alike: the dot goes
  // first, then the case.
  std::string format = options.format.empty() ? given : options.format;
  if (format.starts_with('.')) format.erase(0, 1);
  return FileSystem::LowerCase(format);
}

// The workbench command that writes each format.
struct Target {
  TFormat format;
  // A plain function pointer is enough, since the lambdas in the table capture nothing and get the
  // bench as an argument.
  bool (*command)(TWorkbench&);
};

const Target Targets[] = {
    {TFormat::PalmDatabase, [](TWorkbench& bench) { return bench.ExportStream(TStreamTarget::PalmDatabase); }},
    {TFormat::StreamFile, [](TWorkbench& bench) { return bench.ExportStream(TStreamTarget::Binary); }},
    {TFormat::SingleObject, [](TWorkbench& bench) { return bench.ExportStream(TStreamTarget::Q3D); }},
    {TFormat::PackedScene, [](TWorkbench& bench) { return bench.SavePacked(); }},
    {TFormat::JavaSource, [](TWorkbench& bench) { return bench.ExportJava(); }}};

// "pdb, bin, q3d, p3d, java", as --format takes them.
std::string FormatWords() {
  std::vector<std::string> words = FormatTable::NamedExtensions(Outputs);
  for (std::string& word : words) word.erase(0, 1);
  return FormatTable::Enumeration(words, ", ");
}

// What the export options dialog and the save dialogs answer.
void AnswerDialogs(const ConvertOptions& options, DialogAnswers& answers) {
  // The whole settings are copied first; the assignments below replace single fields and would be
  // lost if the copy came after them.
  answers.exportSettings = options.settings;
  answers.exportSettings.FileName = options.out;
  // With no --db-name the name comes from this output, so each output of a batch gets one derived
  // from its own file.
  answers.exportSettings.DBName = DatabaseName(options.settings.DBName, options.out);
  // One --no-reduce keeps the model as the user made it, at load and at export.
  answers.exportSettings.Reduce = !options.import.noReduce;
  answers.javaClassName = options.className;
  answers.nextFile = options.out;
}

// One input into one output, on the session given.
int ConvertOne(Session& session, const Target& target, const ConvertOptions& options, const std::string& input) {
  // The import answers must be set before Load; the export answers wait until a model is there.
  session.answers.import = options.import;
  if (!session.Load(input)) return 1;
  AnswerDialogs(options, session.answers);
  return ExitStatus(target.command(session.Bench()));
}

// Why the inputs and the output options do not go together; empty when
// they do.
std::string UsageProblem(const ConvertOptions& options) {
  // The first two checks leave exactly one of `out` and `outDir` set, which OutputFormat and
  // RunConvert rely on to tell a batch from a single conversion.
  if (!options.outDir.empty() && !options.out.empty()) return "-o and --out-dir exclude each other";
  if (options.outDir.empty() && options.out.empty()) return "-o OUT or --out-dir DIR is required";
  if (options.outDir.empty() && options.files.size() > 1) return "several inputs need --out-dir DIR";
  // A single input may carry these names even with --out-dir; with several, one name would be
  // repeated in every output.
  if (options.files.size() > 1 && (!options.settings.ObjectName.empty() || !options.settings.DBName.empty()))
    return "--name and --db-name name one output: give one input";
  return "";
}

int RunBatch(const ConvertOptions& options, const Target& target, const TFormatEntry& entry) {
  BatchJob job{options.files, options.outDir, entry.Extension, options.threads, {}};
  // Worker threads call this at the same time on the shared options, so the output name goes into
  // a copy. The captured references stay valid because the batch joins its threads before it
  // returns.
  job.convert = [&](Session& session, const std::string& input, const std::string& output) {
    ConvertOptions one = options;
    one.out = output;
    return ConvertOne(session, target, one, input);
  };
  // This is no recursion: ordinary lookup stops at the overload in the unnamed namespace, but the
  // argument's type, cli::BatchJob, also brings in the one declared in Batch.h, which matches.
  return RunBatch(job);
}

// Usage and format are settled before a model is loaded, so a mistake there answers 2 and writes
// nothing.
int RunConvert(const ConvertOptions& options) {
  if (const std::string problem = UsageProblem(options); !problem.empty()) {
    std::cerr << problem << '\n';
    return 2;
  }
  const std::string format = OutputFormat(options);
  const TFormatEntry* entry = FormatTable::FindExtension(format, Outputs);
  if (!entry) {
    std::cerr << "Unknown output format \"" << format << "\": use " << FormatTable::ExtensionList(Outputs)
              << ", or --format\n";
    return 2;
  }
  const auto target = std::find_if(std::begin(Targets), std::end(Targets),
                                   [&](const Target& t) { return entry->Format == t.format; });
  // The folder, not the number of inputs, selects the batch: one input with --out-dir goes this
  // way too.
  if (!options.outDir.empty()) return RunBatch(options, *target, *entry);
  Session& session = Session::ForTheCommand();
  return ConvertOne(session, *target, options, options.files.front());
}

Action Setup(CLI::App& app) {
  // Held by shared_ptr because the option bindings and the returned action use it after Setup has
  // returned; `settings` refers into the same object.
  auto options = std::make_shared<ConvertOptions>();
  TQVConvInfo& settings = options->settings;
  CLI::App* command = app.add_subcommand("convert", "Write a model as " + FormatTable::ExtensionList(Outputs));
  AddModelFiles(*command, options->files);
  command->add_option("-o,--output", options->out,
                      "File to write, under this name exactly; its extension chooses the format");
  command->add_option("--out-dir", options->outDir,
                      "Folder for several inputs: one output each, named after it (default format: pdb)");
  // PositiveNumber refuses an explicit 0, so 0 in the field means that no count was given.
  command->add_option("-j,--jobs", options->threads, "Inputs converted at once (default: one per core)")
      ->check(CLI::PositiveNumber);
  command->add_option("--format", options->format, "Output format, whatever the extension: " + FormatWords());
  AddImportOptions(*command, options->import);
  command->add_option("--name", settings.ObjectName, "Object name stored in the stream (default: empty)");
  AddDatabaseName(*command, settings.DBName);
  command->add_option("--type", settings.DBType, "Palm database type, 4 characters")->capture_default_str();
  command->add_option("--creator", settings.DBCreator, "Palm database creator, 4 characters")->capture_default_str();
  command->add_flag("--backup", settings.SetBackup, "Set the backup bit of the Palm database");
  command->add_flag("--bundle", settings.SetBundle, "Set the bundle bit of the Palm database");
  command->add_option("--pixel-per-unit", settings.PixelPerUnit, "Pixel per unit written in the stream")
      ->check(CLI::Range(1, 256))
      ->capture_default_str();
  // {false} is CLI11's notation for the value a flag stores: giving --no-pixel-per-unit sets
  // ExportPixelPerUnit to false, and leaving it out keeps the initial value. The two flags below
  // work the same way.
  command->add_flag("--no-pixel-per-unit{false}", settings.ExportPixelPerUnit, "Write a pixel per unit of 1");
  command->add_flag("--no-optimize{false}", settings.SizeOptimization,
                    "Skip the vertex optimizer before a " + FormatTable::ExtensionList({TFormatKind::ObjectStream}) +
                        " export");
  command->add_flag("--no-even-textures{false}", settings.ForceEvenDimensions,
                    "Keep odd texture sizes instead of resizing them to even ones");
  command->add_option("--max-texture", settings.MaxTexture, "Resize textures to at most N pixels a side")
      ->check(CLI::PositiveNumber);
  const std::string java = FormatTable::Entry(TFormatKind::JavaSource, TFormat::JavaSource).Extension;
  // A CLI11 validator answers an empty string to accept the value; other text becomes the error
  // message, so a bad name is refused while parsing, before RunConvert.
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

const Registrar registrar(20, "convert", Setup);

}  // namespace
}  // namespace cli
