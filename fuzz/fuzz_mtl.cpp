// Any byte sequence as a material library, with textures beside it:
// materials or a message naming a line, never a crash. Every map holds a
// picture of the size it records exactly when it says it is loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "import/MtlParser.h"
#include "scene/Structure3D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzz::ScratchDir() + "lib.mtl";
  static const bool ready = (fuzz::WriteTextures(), true);
  static T3DScene scene;
  static TMtlParser parser;
  (void)ready;

  fuzz::WriteFile(input, data, size);
  const bool ok = parser.ParseFile(input, scene);
  parser.ReleaseText();
  if (ok == !parser.ErrorMessage.empty()) std::abort();
  if (scene.MaterialCount < 1 || scene.MaterialCount > MaxMaterials || !scene.CurrentMaterial) std::abort();
  for (int32_t i = 0; i < scene.MaterialCount; ++i) {
    const TMaterial& material = *scene.Materials[i];
    for (const TMmapK* map : {&material.MapKa, &material.MapKd, &material.MapKs, &material.MapNs, &material.MapD}) {
      if (map->Loaded != (map->Bitmap != nullptr)) std::abort();
      if (map->Loaded && (map->Bitmap->Empty() || map->Bitmap->Width() != map->Width ||
                          map->Bitmap->Height() != map->Height))
        std::abort();
    }
  }
  return 0;
}
