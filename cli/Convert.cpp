// vu3d convert: a model as a Palm database, a binary file or a single
// object (.pdb, .bin, .q3d), as a packed scene (.p3d) or as Java source.
#include <algorithm>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "ExportOutcome.h"
#include "export/ZO3VStreamDB.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"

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

// "pdb", "bin", ... from --format (with or without its dot) or from OUT.
std::string OutputFormat(const ConvertOptions& options) {
  std::string format = options.format.empty() ? FileSystem::FileExt(options.out) : options.format;
  if (format.starts_with('.')) format.erase(0, 1);
  std::transform(format.begin(), format.end(), format.begin(), [](unsigned char c) { return std::tolower(c); });
  return format;
}

struct StreamFlow {
  const char* format;
  bool TQVConvInfo::*target;
  const char* success;
  const char* failure;
};

const StreamFlow StreamFlows[] = {
    {"pdb", &TQVConvInfo::MakePDB, "Palm database successfully created (StreamFileDB).", "Fail to create PDB."},
    {"bin", &TQVConvInfo::MakeBin, "Binary file successfully created (*.bin).", "Fail to create binary file."},
    {"q3d", &TQVConvInfo::MakeQ3D, "Q3D file successfully created (.q3d).", "Fail to create Q3D file."}};

int ExportStream(const StreamFlow& flow, const ConvertOptions& options, T3DScene& scene) {
  TQVConvInfo settings = options.settings;
  settings.FileName = options.out;
  settings.ExportPixelPerUnit = !options.noPixelPerUnit;
  settings.ForceEvenDimensions = !options.noEvenTextures;
  settings.SizeOptimization = !options.noOptimize;
  settings.*flow.target = true;
  VectorReport report;
  if (settings.SizeOptimization) scene.OptimizeVertices(report);
  TQV3DStreamDB exporter;
  const bool done = exporter.ConvertScene(scene, settings, report);
  return FinishExport(done, exporter, report.Lines, flow.success, flow.failure);
}

// The writers of the other formats keep their own flows.
int ExportOther(const std::string& format, const ConvertOptions& options, T3DScene& scene) {
  VectorReport report;
  std::string message;
  const bool done = format == "p3d" ? WritePackedFile(scene, options.out, report, message)
                                    : WriteJavaFile(scene, options.out, options.className, report, message);
  PrintReport(report.Lines);
  if (!done) {
    std::cerr << message << '\n';
    return 1;
  }
  if (!Quiet()) std::cout << message << '\n';
  return 0;
}

int RunConvert(const ConvertOptions& options) {
  const std::string format = OutputFormat(options);
  const auto stream = std::find_if(std::begin(StreamFlows), std::end(StreamFlows),
                                   [&](const StreamFlow& flow) { return format == flow.format; });
  if (stream == std::end(StreamFlows) && format != "p3d" && format != "java") {
    std::cerr << "Unknown output format \"" << format << "\": use .pdb, .bin, .q3d, .p3d or .java, or --format\n";
    return 2;
  }
  auto scene = std::make_unique<T3DScene>();
  VectorReport report;
  std::string error;
  const bool loaded = LoadModel(options.file, options.import, *scene, report, error);
  PrintReport(report.Lines);
  if (!loaded) {
    std::cerr << error << '\n';
    return 1;
  }
  return stream != std::end(StreamFlows) ? ExportStream(*stream, options, *scene)
                                         : ExportOther(format, options, *scene);
}

Action Setup(CLI::App& app) {
  auto options = std::make_shared<ConvertOptions>();
  TQVConvInfo& settings = options->settings;
  CLI::App* command = app.add_subcommand("convert", "Write a model as .pdb, .bin, .q3d, .p3d or .java");
  command->add_option("FILE", options->file, "Model to load (.obj or .p3d)")->required();
  command->add_option("-o,--output", options->out, "File to write; its extension chooses the format")->required();
  command->add_option("--format", options->format, "Output format, whatever the extension: pdb, bin, q3d, p3d, java");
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
                    "Skip the vertex optimizer before a .pdb, .bin or .q3d export");
  command->add_flag("--no-even-textures", options->noEvenTextures,
                    "Keep odd texture sizes instead of resizing them to even ones");
  command->add_option("--class", options->className, "Class whose members the .java fragment sets (default: none)");
  return [options] { return RunConvert(*options); };
}

const Registrar registrar(20, Setup);

}  // namespace
}  // namespace cli
