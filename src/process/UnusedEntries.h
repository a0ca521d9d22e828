#pragma once
// Positions, texture coordinates and normals that no element uses take a
// slot of a capacity (the scene's, or the stream's 16-bit counts) for
// nothing; dropping them renumbers the rest in their order.
#include <cstdint>
#include <string>

#include "scene/Mesh.h"

struct TDroppedEntries {
  int64_t Positions = 0;
  int64_t TexCoords = 0;
  int64_t Normals = 0;
  bool Any() const { return Positions + TexCoords + Normals > 0; }
  // "12 unused vertices, 3 texture coordinates and 0 normals dropped".
  std::string ReportLine() const;
};

TDroppedEntries DropUnusedEntries(TMesh& mesh);
