#pragma once
// Small generated models for the fitting steps, and the measures their
// tests compare: areas, extents, texture coordinates.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "scene/Mesh.h"

namespace meshtest {

inline T3DVector P(double x, double y, double z = 0) { return {x, y, z, 0}; }

// Appends a face of corners given as (position, texture, normal) triplets;
// IndexCorners must follow before the corners are looked up.
inline void AddFace(TMesh& mesh, const std::vector<TMeshCorner>& corners, int32_t material = 0, uint8_t kind = ekFace) {
  mesh.AddElement(kind, static_cast<int32_t>(corners.size()), material);
  mesh.Corners.insert(mesh.Corners.end(), corners.begin(), corners.end());
}

// One face through the points, in their order, positions only.
inline TMesh Polygon(const std::vector<T3DVector>& points) {
  TMesh mesh;
  mesh.Positions = points;
  std::vector<TMeshCorner> corners;
  for (int32_t i = 0; i < static_cast<int32_t>(points.size()); ++i) corners.push_back({i});
  AddFace(mesh, corners);
  mesh.IndexCorners();
  return mesh;
}

// A material with a loaded 2 × 2 diffuse map; its index.
inline int32_t AddTexturedMaterial(TMesh& mesh, const std::string& name = "textured") {
  const int32_t m = mesh.MaterialIndex(name);
  TMmapK& map = mesh.Materials[m]->MapKd;
  map.Bitmap = std::make_unique<TBitmap24>(2, 2);
  map.Loaded = true;
  map.Width = map.Height = 2;
  return m;
}

inline T3DVector Minus(const T3DVector& a, const T3DVector& b) { return P(a.x - b.x, a.y - b.y, a.z - b.z); }

// Newell's vector of a polygon: its length is twice the area it covers and
// it points to where the polygon runs counter-clockwise.
inline T3DVector AreaVector(const std::vector<T3DVector>& p) {
  T3DVector n;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    n.x += (p[j].y - p[i].y) * (p[j].z + p[i].z);
    n.y += (p[j].z - p[i].z) * (p[j].x + p[i].x);
    n.z += (p[j].x - p[i].x) * (p[j].y + p[i].y);
  }
  return P(n.x / 2, n.y / 2, n.z / 2);
}

inline std::vector<T3DVector> FacePoints(const TMesh& mesh, int32_t e) {
  std::vector<T3DVector> points;
  const TMeshCorner* c = mesh.Corners.data() + mesh.CornerStarts()[e];
  for (int32_t i = 0; i < mesh.CornerCounts[e]; ++i) points.push_back(mesh.Positions[c[i].Position]);
  return points;
}

inline double FaceArea(const TMesh& mesh, int32_t e) { return VectorLength(AreaVector(FacePoints(mesh, e))); }

inline double TotalArea(const TMesh& mesh) {
  double area = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e)
    if (mesh.Kinds[e] == ekFace) area += FaceArea(mesh, e);
  return area;
}

inline const TMeshCorner& Corner(const TMesh& mesh, int32_t e, int32_t i) {
  return mesh.Corners[mesh.CornerStarts()[e] + i];
}

// The unit cube as six quads turning counter-clockwise seen from outside,
// with one normal per side.
inline TMesh QuadCube() {
  TMesh mesh;
  for (int i = 0; i < 8; ++i) mesh.Positions.push_back(P(i & 1, (i >> 1) & 1, (i >> 2) & 1));
  const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  mesh.Normals = {P(0, 0, -1), P(0, 0, 1), P(0, -1, 0), P(0, 1, 0), P(-1, 0, 0), P(1, 0, 0)};
  for (int32_t s = 0; s < 6; ++s) {
    std::vector<TMeshCorner> corners;
    for (const int v : sides[s]) corners.push_back({v, TMeshCorner::NoIndex, s});
    AddFace(mesh, corners);
  }
  mesh.IndexCorners();
  return mesh;
}

// n × n vertices over [0, size]², quads of material `material` with texture
// coordinates running 0..1 across the grid.
inline TMesh Grid(int n, double size, int32_t material = 0) {
  TMesh mesh;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      mesh.Positions.push_back(P(size * i / (n - 1), size * j / (n - 1)));
      mesh.TexCoords.push_back(P(double(i) / (n - 1), double(j) / (n - 1)));
    }
  mesh.Kinds.reserve(size_t(n - 1) * (n - 1));
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      const int32_t a = j * n + i;
      mesh.AddElement(ekFace, 4, material);
      for (const int32_t v : {a, a + 1, a + n + 1, a + n}) mesh.Corners.push_back({v, v});
    }
  mesh.IndexCorners();
  return mesh;
}

// A unit sphere of triangles, textured with a seam where u wraps from 1 to
// 0: 2 × slices × (stacks − 1) faces.
inline TMesh Sphere(int slices, int stacks, int32_t material) {
  TMesh mesh;
  const double pi = std::numbers::pi;
  for (int j = 0; j <= stacks; ++j)
    for (int i = 0; i <= slices; ++i) {
      const double theta = pi * j / stacks, phi = 2 * pi * (i % slices) / slices;
      mesh.Positions.push_back(P(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)));
      mesh.TexCoords.push_back(P(double(i) / slices, double(j) / stacks));
    }
  const auto at = [&](int i, int j) { return j * (slices + 1) + i; };
  const auto triangle = [&](int32_t a, int32_t b, int32_t c) { AddFace(mesh, {{a, a}, {b, b}, {c, c}}, material); };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      if (j > 0) triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      if (j + 1 < stacks) triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  mesh.IndexCorners();
  return mesh;
}

}  // namespace meshtest
