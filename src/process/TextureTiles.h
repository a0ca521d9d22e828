#pragma once
// Texture coordinates into 0..1, as the handheld maps textures within one
// tile only. A textured face whose coordinates lie within one tile is moved
// by whole tiles; one that spans several (a texture repeated across it) is
// cut at the tile borders into triangles that each lie in one tile, so the
// picture still shows the texture repeated. Positions and normals of the
// new corners are interpolated along the cut edges.
#include <cstdint>
#include <string>

#include "scene/Mesh.h"

// Faces with more tiles than this are refused rather than cut: coordinates
// that far apart are no texture anyone repeats.
constexpr int64_t MaxFaceTiles = 4096;

struct TTextureTiles {
  int64_t Shifted = 0;
  int64_t Split = 0;
  int64_t Pieces = 0;
  bool Any() const { return Shifted + Split > 0; }
  // "texture coordinates brought into 0..1: 3 faces moved by whole tiles,
  // 1 face cut at tile borders into 32 triangles".
  std::string ReportLine() const;
};

// Brings every face whose material has a loaded diffuse map and whose
// corners all have texture coordinates into 0..1. The export runs it where
// the scene holds a textured coordinate below 0, so a model whose
// coordinates only exceed 1 exports as it is. Raises EQV3DStreamFileDB for
// a face over MaxFaceTiles tiles or with a coordinate that is not finite.
TTextureTiles BringTexturesIntoTiles(TMesh& mesh);
