/*
 * Marks the entries that corners refer to, closes the gaps in each array while turning the marks
 * into new indexes, then rewrites the corners through those maps.
 */
#include "process/UnusedEntries.h"

#include <vector>

namespace {
constexpr int32_t Unused = -1;

// Keeps the used entries in their order; `renumber` maps old to new.
int64_t Compact(std::vector<T3DVector>& array, std::vector<int32_t>& renumber) {
  int32_t kept = 0;
  for (size_t i = 0; i < array.size(); ++i) {
    if (renumber[i] == Unused) continue;
    // `kept` never passes `i`, so moving down overwrites only entries already handled. Marks {0,
    // -1, 0} become the map {0, -1, 1}, with one entry dropped.
    array[kept] = array[i];
    renumber[i] = kept++;
  }
  const int64_t dropped = static_cast<int64_t>(array.size()) - kept;
  array.resize(kept);
  return dropped;
}
}  // namespace

std::string TDroppedEntries::ReportLine() const {
  return std::to_string(Positions) + " unused vertices, " + std::to_string(TexCoords) + " texture coordinates and " +
         std::to_string(Normals) + " normals dropped";
}

TDroppedEntries DropUnusedEntries(TMesh& mesh) {
  std::vector<int32_t> position(mesh.Positions.size(), Unused), tex(mesh.TexCoords.size(), Unused),
      normal(mesh.Normals.size(), Unused);
  for (const TMeshCorner& c : mesh.Corners) {
    // Zero only means used until Compact puts the new index there. Position has no NoIndex test,
    // so every corner must hold a valid one.
    position[c.Position] = 0;
    if (c.TexCoord != TMeshCorner::NoIndex) tex[c.TexCoord] = 0;
    if (c.Normal != TMeshCorner::NoIndex) normal[c.Normal] = 0;
  }
  TDroppedEntries dropped{Compact(mesh.Positions, position), Compact(mesh.TexCoords, tex),
                          Compact(mesh.Normals, normal)};
  for (TMeshCorner& c : mesh.Corners) {
    c.Position = position[c.Position];
    if (c.TexCoord != TMeshCorner::NoIndex) c.TexCoord = tex[c.TexCoord];
    if (c.Normal != TMeshCorner::NoIndex) c.Normal = normal[c.Normal];
  }
  return dropped;
}
