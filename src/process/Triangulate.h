#pragma once
// Faces of four or more corners become triangles, as the object stream
// holds triangles only: ear clipping in each polygon's best-fit plane, so
// concave, collinear and slightly non-planar polygons keep the area they
// cover. Each triangle keeps the polygon's corners (position, texture
// coordinate, normal) and its winding.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/Mesh.h"

struct TTriangulation {
  int32_t Polygons = 0;
  int32_t Triangles = 0;
  // "N polygons split into M triangles".
  std::string ReportLine() const;
};

// The triangles of one polygon, as triplets of indexes into `points`, in
// the polygon's winding; always points.size() − 2 of them (none below 3).
std::vector<std::array<int32_t, 3>> EarClip(const std::vector<T3DVector>& points);

// Splits every face of more than `largestKept` corners; lines are kept.
TTriangulation TriangulateFaces(TMesh& mesh, int32_t largestKept = 3);
