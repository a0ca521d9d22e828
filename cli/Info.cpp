// vu3d info: what a load put into the scene, as text or as one JSON object.
#include <algorithm>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "Session.h"
#include "platform/NumberFormat.h"
#include "scene/Structure3D.h"
#include "shell/FormatTable.h"

namespace cli {
namespace {

using Json = nlohmann::ordered_json;

struct InfoOptions {
  std::string file;
  bool json = false;
  bool optimized = false;
  ImportOptions import;
};

// The recursion mirrors the scene's group tree. A group without children gets an empty array, so
// PrintGroups needs no test for null. The element count is the group's own IndexCount, with
// nothing added up from the children.
Json DescribeGroup(const TGroup& group) {
  Json children = Json::array();
  for (const auto& child : group.Items) children.push_back(DescribeGroup(*child));
  return {{"name", group.Name}, {"elements", group.IndexCount}, {"groups", children}};
}

// A missing value is JSON null: the texture when no file is named, the size when the image isn't
// loaded. PrintMaterials tests the first and reads the size only under textureLoaded.
Json DescribeMaterial(const TMaterial& m) {
  const TMmapK& map = m.MapKd;
  // nlohmann turns a braced list into an object if every item is a pair that starts with a string,
  // else into an array; so the outer list is an object and the three Kd numbers are an array.
  return {{"name", m.Name},
          {"kd", {m.Kd.R, m.Kd.G, m.Kd.B}},
          {"texture", map.FileName.empty() ? Json() : Json(map.FileName)},
          {"textureLoaded", map.Loaded},
          {"textureSize", map.Loaded ? Json{map.Width, map.Height} : Json()}};
}

// The words of the file dialogs for the reader that took the file; another
// spelling of a format (.txt) goes by the format's own name.
std::string FormatName(const std::string& file) {
  const TFormatEntry* entry = FormatTable::FindFile(file, OpenableKinds);
  // No openable format matches the name, so the file is described as OBJ text.
  if (!entry) return FormatTable::Entry(TFormatKind::ModelInput, TFormat::ObjText).Description;
  return entry->Alias ? FormatTable::Entry(entry->Kind, entry->Format).Description : entry->Description;
}

Json Describe(const std::string& file, const T3DScene& scene, const std::vector<std::string>& warnings) {
  int32_t faces = 0, lines = 0, maxFaceVertices = 0;
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    // Any element that isn't a face counts as a line, and its vertices don't enter the largest
    // face.
    if (element.Kind == ekFace) {
      ++faces;
      maxFaceVertices = std::max(maxFaceVertices, element.VertexCount);
    } else {
      ++lines;
    }
  }
  Json materials = Json::array();
  for (int32_t i = 0; i < scene.MaterialCount; ++i) materials.push_back(DescribeMaterial(*scene.Materials[i]));
  Json groups = Json::array();
  // MainGroup is the root and isn't listed itself; the output starts with its items.
  for (const auto& group : scene.MainGroup.Items) groups.push_back(DescribeGroup(*group));
  // PrintText and its helpers read these same keys, so a key changed here must change there too:
  // operator[] on a const Json has undefined behaviour for a missing key. ordered_json keeps this
  // order in the output.
  return {{"file", file},
          {"vertices", scene.VertexCount},
          {"normals", scene.NormalCount},
          {"texcoords", scene.TexCoordCount},
          {"paramVertices", scene.ParamVertexCount},
          {"faces", faces},
          {"lines", lines},
          {"maxFaceVertices", maxFaceVertices},
          {"bbox", {{"min", {scene.MinX, scene.MinY, scene.MinZ}}, {"max", {scene.MaxX, scene.MaxY, scene.MaxZ}}}},
          {"materials", materials},
          {"groups", groups},
          {"warnings", Json(warnings)},
          {"optimized", scene.Optimized},
          {"format", FormatName(file)}};
}

std::string Point(const Json& p) {
  std::string text = "(";
  for (size_t i = 0; i < p.size(); ++i)
    text += (i ? ", " : "") + NumberFormat::FormatGeneral(p[i].get<double>());
  return text + ")";
}

// Each level adds two spaces: PrintText starts at two, so a group inside a top-level group is
// printed at four.
void PrintGroups(const Json& groups, const std::string& indent) {
  for (const auto& g : groups) {
    const int elements = g["elements"];
    std::cout << indent << g["name"].get<std::string>() << ": " << elements << (elements == 1 ? " element\n" : " elements\n");
    PrintGroups(g["groups"], indent + "  ");
  }
}

void PrintMaterials(const Json& materials) {
  for (const auto& m : materials) {
    const Json& kd = m["kd"];
    std::cout << "  " << m["name"].get<std::string>() << ": Kd " << kd[0] << ' ' << kd[1] << ' ' << kd[2];
    if (m["texture"].is_null())
      std::cout << ", no texture\n";
    else if (m["textureLoaded"])
      std::cout << ", texture \"" << m["texture"].get<std::string>() << "\" loaded, " << m["textureSize"][0] << " x "
                << m["textureSize"][1] << '\n';
    else
      std::cout << ", texture \"" << m["texture"].get<std::string>() << "\" not loaded\n";
  }
}

// The warnings are report lines and have been printed on standard error.
void PrintText(const Json& info) {
  // Strings go through get because a streamed Json string prints with its quotes and escapes; the
  // counts are numbers and stream as they are.
  std::cout << "File: " << info["file"].get<std::string>() << '\n'
            << "Format: " << info["format"].get<std::string>() << '\n'
            << "Vertices: " << info["vertices"] << '\n'
            << "Normals: " << info["normals"] << '\n'
            << "Texture coordinates: " << info["texcoords"] << '\n'
            << "Parameter-space vertices: " << info["paramVertices"] << '\n'
            << "Faces: " << info["faces"] << '\n'
            << "Lines: " << info["lines"] << '\n'
            << "Largest face: " << info["maxFaceVertices"] << " vertices\n"
            << "Bounding box: " << Point(info["bbox"]["min"]) << " to " << Point(info["bbox"]["max"]) << '\n'
            << "Groups:\n";
  PrintGroups(info["groups"], "  ");
  std::cout << "Materials:\n";
  PrintMaterials(info["materials"]);
}

// The load's report has been printed by the time the summary is; --json
// prints the JSON object alone on standard output, the warnings inside it.
int RunInfo(const InfoOptions& options) {
  // --json wins over --quiet, as its test comes first.
  Session& session =
      Session::ForTheCommand(options.json ? Printing::JsonSummary : Quiet() ? Printing::Problems : Printing::Everything);
  // Must precede Load: the session's import dialog answers with a copy of these options.
  session.answers.import = options.import;
  if (!session.Load(options.file)) return 1;
  // The optimizer starts a report of its own.
  const std::vector<std::string> warnings = session.Warnings();
  // Describe runs after this, so the counts are those of the optimized scene, while the warnings
  // copied above are still the load's.
  if (options.optimized) session.Bench().OptimizeVertices();
  const Json info = Describe(options.file, session.Scene(), warnings);
  // Names come from the model and may not be valid UTF-8. By default dump throws on them; the
  // replace handler puts U+FFFD in place of the bad bytes.
  if (options.json)
    std::cout << info.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
  else
    PrintText(info);
  return 0;
}

// CLI11 stores into the fields by reference while it parses, after Setup has returned. The shared
// pointer captured by the returned action keeps them alive until then.
Action Setup(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* command =
      app.add_subcommand("info", "Load a model and print its format, counts, bounding box, groups, materials and warnings");
  AddModelFile(*command, options->file);
  command->add_flag("--json", options->json, "Print one JSON object");
  command->add_flag("--optimized", options->optimized, "Run the vertex optimizer before counting");
  AddImportOptions(*command, options->import);
  return [options] { return RunInfo(*options); };
}

const Registrar registrar(10, "info", Setup);

}  // namespace
}  // namespace cli
