// Any byte sequence as a .p3d file, with textures beside it: the reader
// loads a scene or fails cleanly and leaves the scene empty, and what it
// loads is saved again and loads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "packed/OptimizedParser.h"
#include "scene/Structure3D.h"

namespace {

bool SameCounts(const T3DScene& a, const T3DScene& b) {
  return a.VertexCount == b.VertexCount && a.NormalCount == b.NormalCount && a.TexCoordCount == b.TexCoordCount &&
         a.ElementCount == b.ElementCount && a.MaterialCount == b.MaterialCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchDir() + "input.p3d";
  static const std::string saved = fuzz::ScratchDir() + "saved.p3d";
  static const bool ready = (fuzz::WriteTextures(), true);
  static T3DScene scene, again;
  (void)ready;

  TOptimizedParser parser;
  fuzz::WriteFile(input, data, size);
  if (!parser.LoadFromFile(input, scene)) {
    if (scene.VertexCount != 0 || scene.ElementCount != 0 || scene.MaterialCount != 1) std::abort();
    return 0;
  }
  if (scene.VertexCount == 0) return 0;
  if (!parser.SaveToFile(saved, scene) || !parser.LoadFromFile(saved, again) || !SameCounts(scene, again))
    std::abort();
  return 0;
}
