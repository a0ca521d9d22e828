// Any byte sequence as an OBJ file: a scene or a message, never a crash.
// The reader stops at a NUL; what follows it stands as "lib.mtl" beside the
// file, with textures, so an input that names that library runs the MTL
// parser and the texture loading too. A scene that loads is drawn, as the
// load flow does, so that what the parser lets through meets its first
// consumer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "import/WaveFrontParser.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"

namespace {

bool InUse(const TElement& element, TCornerList list, int32_t count) {
  for (int32_t i = 0; i < element.VertexCount; ++i)
    if (element.Index(list, i) < 0 || element.Index(list, i) >= count) return false;
  return true;
}

// Every index a parse leaves must address an entry in use, and a map holds
// a picture exactly when it says it is loaded.
void CheckLoaded(const T3DScene& scene) {
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.MaterialIndex < 0 || element.MaterialIndex >= scene.MaterialCount) std::abort();
    if (!InUse(element, TCornerList::Vertex, scene.VertexCount)) std::abort();
    if (element.HasTexCoords && !InUse(element, TCornerList::TexCoord, scene.TexCoordCount)) std::abort();
    if (element.HasNormals && !InUse(element, TCornerList::Normal, scene.NormalCount)) std::abort();
  }
  for (int32_t m = 0; m < scene.MaterialCount; ++m) {
    const TMmapK& map = scene.Materials[m]->MapKd;
    if (map.Loaded != (map.Bitmap != nullptr)) std::abort();
    if (map.Loaded && (map.Bitmap->Width() != map.Width || map.Bitmap->Height() != map.Height)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchDir() + "model.obj";
  static const bool ready = (fuzz::WriteTextures(), true);
  static T3DScene scene;
  static TRenderer renderer;
  static TObjParser parser;
  static TViewer viewer = [] {
    renderer.SetViewport(32, 24);
    return TViewer(renderer, scene);
  }();
  (void)ready;

  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t library = nul ? static_cast<size_t>(nul + 1 - data) : size;
  fuzz::WriteFile(input, data, size);
  fuzz::WriteFile(fuzz::ScratchDir() + "lib.mtl", data + library, size - library);
  // The import options, from the size so that a finding replays as found.
  parser.VertexOrder = size & 1 ? 1 : 2;
  parser.ReverseU = (size & 2) != 0;
  const bool ok = parser.ParseFile(input, scene);
  parser.ReleaseText();
  if (ok == !parser.ErrorMessage.empty()) std::abort();
  if (!ok) {
    if (scene.VertexCount != 0 || scene.ElementCount != 0 || scene.MaterialCount != 1) std::abort();
    return 0;
  }
  CheckLoaded(scene);
  scene.HasTexCoordsBelowZero();
  scene.HasTexCoordsAboveOne();
  viewer.ViewLoadedScene();
  return 0;
}
