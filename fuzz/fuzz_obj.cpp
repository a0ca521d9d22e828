// Any byte sequence as an OBJ file: a scene or a message, never a crash.
// The reader stops at a NUL; what follows it stands as "lib.mtl" beside the
// file, with textures, so an input that names that library runs the MTL
// parser and the texture loading too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "import/WaveFrontParser.h"
#include "scene/Structure3D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchDir() + "model.obj";
  static const bool ready = (fuzz::WriteTextures(), true);
  static T3DScene scene;
  static TObjParser parser;
  (void)ready;

  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t library = nul ? static_cast<size_t>(nul + 1 - data) : size;
  fuzz::WriteFile(input, data, size);
  fuzz::WriteFile(fuzz::ScratchDir() + "lib.mtl", data + library, size - library);
  const bool ok = parser.ParseFile(input, scene);
  parser.ReleaseText();
  if (ok == !parser.ErrorMessage.empty() || !scene.RenderEnabled) std::abort();
  if (!ok && (scene.VertexCount != 0 || scene.ElementCount != 0 || scene.MaterialCount != 1)) std::abort();
  // Every index a parse leaves must be inside its array.
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.MaterialIndex < 0 || element.MaterialIndex >= scene.MaterialCount) std::abort();
    for (int32_t i = 0; i < element.VertexCount; ++i)
      if (element.VertexIndexes[i] < 0 || element.VertexIndexes[i] >= scene.VertexCount) std::abort();
  }
  scene.HasTexCoordsBelowZero();
  scene.HasTexCoordsAboveOne();
  return 0;
}
