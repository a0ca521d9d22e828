/*
 * Finds the materials that are in use but would leave what they cover black, and names them in one
 * sentence. Both overloads of NoColourWarning first mark the used material indexes, then hand the
 * marks to Warning, which selects by LacksColour and does the wording.
 */
#include "scene/MaterialColour.h"

#include <span>
#include <vector>

namespace {

std::string Warning(std::span<const std::unique_ptr<TMaterial>> materials, const std::vector<bool>& used) {
  std::string names;
  int count = 0;
  for (size_t m = 1; m < materials.size(); ++m) {
    if (!used[m] || !LacksColour(*materials[m])) continue;
    // The comma belongs to the later names, so a and b come out as "a", "b".
    names += (count++ ? ", \"" : "\"") + materials[m]->Name + "\"";
  }
  if (count == 0) return {};
  return (count == 1 ? "Material " + names + " has" : "Materials " + names + " have") +
         " no colour (no Kd) and no texture: drawn black.";
}

}  // namespace

// A Kd statement sets Factor to 1 whatever its form; the channels are
// checked too because a packed scene stores the channels alone.
bool LacksColour(const TMaterial& material) {
  const TMColor& kd = material.Kd;
  return kd.Factor == 0 && kd.R == 0 && kd.G == 0 && kd.B == 0 && !material.MapKd.Loaded;
}

std::string NoColourWarning(const T3DScene& scene) {
  std::vector<bool> used(scene.MaterialCount, false);
  for (int32_t e = 0; e < scene.ElementCount; ++e) used[scene.Elements[e]->MaterialIndex] = true;
  // The scene's array is allocated for MaxMaterials, so only its first MaterialCount slots are
  // passed on.
  return Warning({scene.Materials.data(), static_cast<size_t>(scene.MaterialCount)}, used);
}

std::string NoColourWarning(const TObjectView& object) {
  std::vector<bool> used(object.Materials.size(), false);
  for (const TObjectFace& face : object.Faces) used[face.Material] = true;
  for (const TObjectSegment& segment : object.Segments) used[segment.Material] = true;
  return Warning(object.Materials, used);
}
