#pragma once
// The object as the exports of triangles write it (the object stream, the
// Java source): entries, faces of at most three corners, polyline segments
// and materials, read alike from the scene and from a mesh that an export
// fitted. A fitted mesh may hold more faces than the scene can, so it is
// written from this view and never moved back into a scene.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scene/Mesh.h"
#include "scene/Structure3D.h"

struct TObjectFace {
  // Slots 0 to 2; a slot past the face's corners, or of a list the face
  // does not carry, holds 0.
  int32_t Vertices[3] = {};
  int32_t Normals[3] = {};
  int32_t TexCoords[3] = {};
  bool HasNormals = false;
  bool HasTexCoords = false;
  int32_t Material = 0;
  T3DVector Normal;
};

// Polylines travel as their two-point segments.
struct TObjectSegment {
  int32_t Material = 0;
  int32_t First = 0;
  int32_t Second = 0;
};

struct TObjectView {
  std::span<const T3DVector> Vertices;
  std::span<const T3DVector> Normals;
  std::span<const T3DVector> TexCoords;
  // Material 0 is "default".
  std::span<const std::unique_ptr<TMaterial>> Materials;
  std::vector<TObjectFace> Faces;
  std::vector<TObjectSegment> Segments;
  // A textured face has a texture coordinate above 1.
  bool TexCoordsAboveOne = false;
};

// Faces are written as the scene holds them, so they must have at most
// three corners. The view reads the scene's arrays: it lasts as long as
// the scene is not changed.
TObjectView ViewOf(const T3DScene& scene);
// Face normals are computed as the scene computes them. The view reads the
// mesh's arrays.
TObjectView ViewOf(const TMesh& mesh);
