/*
 * Loads a Wavefront OBJ into a scene, with progress and warnings going to the report. A missing
 * file or a parse error returns false and leaves the message in `error`, while texture coordinates
 * outside 0 to 1 and unloaded textures are only warnings and the load still succeeds. Textures are
 * checked last, against the scene the parse has filled, and need the parser's material library to
 * turn a map's name into a path.
 */
#include "Commands.h"
#include "import/WaveFrontParser.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"

namespace cli {
namespace {

// Why a map that names an image holds none, in words a user can act on.
std::string MissingTextureReason(const std::string& path) {
  const std::string ext = FileSystem::FileExt(path);
  // Tested before existence, so a map named wood.png is told about its type even when the file is
  // missing too.
  if (ext != ".bmp" && ext != ".jpg") return "only .bmp and .jpg files (lower case) are read";
  if (!FileSystem::FileExists(path)) return "no file " + path;
  return path + " is not a readable image";
}

void ReportMissingTextures(const T3DScene& scene, const TMtlParser& library, Report& report) {
  for (int32_t i = 0; i < scene.MaterialCount; ++i) {
    const TMaterial& m = *scene.Materials[i];
    const std::pair<const char*, const TMmapK*> maps[] = {
        {"map_Ka", &m.MapKa}, {"map_Kd", &m.MapKd}, {"map_Ks", &m.MapKs}, {"map_Ns", &m.MapNs}, {"map_d", &m.MapD}};
    for (const auto& [keyword, map] : maps) {
      // A map without a file name asked for no image. An image that fails in two maps gives two
      // warnings, one for each keyword.
      if (map->FileName.empty() || map->Loaded) continue;
      report.Add("WARNING: Texture \"" + map->FileName + "\" (" + keyword + " of material \"" + m.Name +
                 "\") not loaded: " + MissingTextureReason(library.TexturePath(map->FileName)) + ".");
    }
  }
}

}  // namespace

bool LoadObjModel(const std::string& path, const ImportOptions& options, T3DScene& scene, Report& report,
                  std::string& error) {
  if (!FileSystem::FileExists(path)) {
    error = "The file \"" + path + "\" doesn't exist.";
    return false;
  }
  report.Add("Parsing file \"" + path + "\"...");
  TObjParser parser;
  parser.VertexOrder = options.clockwise ? 1 : 2;
  parser.ReverseV = !options.noReverseV;
  parser.ReverseU = options.reverseU;
  if (!parser.ParseFile(path, scene)) {
    error = "Parse Error: " + parser.ErrorMessage;
    return false;
  }
  parser.ReleaseText();
  report.Add("Parsing file complete.");
  if (scene.HasTexCoordsBelowZero()) report.Add("WARNING: Some Vt are < 0.");
  if (scene.HasTexCoordsAboveOne()) report.Add("WARNING: Some Vt are > 1.");
  ReportMissingTextures(scene, parser.MaterialParser, report);
  return true;
}

}  // namespace cli
