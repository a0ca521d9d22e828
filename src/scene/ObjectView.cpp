/*
 * Builds the faces and segments that the exports write, from a scene or from a mesh. Vertices,
 * normals, texture coordinates and materials stay in their source and are seen through spans,
 * while faces and segments are copied into the view's own vectors. Each ViewOf passes over the
 * elements once, in order, and sorts them by kind. The scene works out TexCoordsAboveOne in a pass
 * of its own; for a mesh it is gathered along the way.
 */
#include "scene/ObjectView.h"

#include <algorithm>

namespace {
// The count is passed separately because a scene's arrays can be longer than the part in use; it
// must not exceed the array's size.
template <class T>
std::span<const T> InUse(const std::vector<T>& array, int64_t count) {
  return {array.data(), static_cast<size_t>(count)};
}

bool Textured(const TObjectView& view, int32_t material) { return view.Materials[material]->MapKd.Loaded; }

// A coordinate of exactly 1 does not count as above.
bool AboveOne(const T3DVector& t) { return t.x > 1 || t.y > 1; }

TObjectFace SceneFace(const TElement& element) {
  TObjectFace face;
  for (int32_t k = 0; k < 3; ++k) {
    face.Vertices[k] = element.VertexIndex(k);
    face.Normals[k] = element.NormalIndex(k);
    face.TexCoords[k] = element.TexCoordIndex(k);
  }
  face.HasNormals = element.HasNormals;
  face.HasTexCoords = element.HasTexCoords;
  face.Material = element.MaterialIndex;
  face.Normal = element.Normal;
  return face;
}

// A line of n corners gives n - 1 segments, and one with a single corner gives none.
void AddSceneSegments(const TElement& line, std::vector<TObjectSegment>& segments) {
  for (int32_t k = 0; k + 1 < line.VertexCount; ++k)
    segments.push_back({line.MaterialIndex, line.VertexIndex(k), line.VertexIndex(k + 1)});
}

// A list is carried when every corner has an entry for it, as in the scene.
TObjectFace MeshFace(const TMesh& mesh, int32_t material, const TMeshCorner* corners, int32_t count) {
  TObjectFace face;
  face.Material = material;
  // Starting from count > 0 keeps a face without corners from claiming lists. One corner lacking a
  // normal clears HasNormals for the whole face, so the flags must be settled before the slots are
  // filled below.
  face.HasNormals = face.HasTexCoords = count > 0;
  for (int32_t i = 0; i < count; ++i) {
    face.HasNormals = face.HasNormals && corners[i].Normal != TMeshCorner::NoIndex;
    face.HasTexCoords = face.HasTexCoords && corners[i].TexCoord != TMeshCorner::NoIndex;
  }
  for (int32_t i = 0; i < std::min(count, 3); ++i) {
    face.Vertices[i] = corners[i].Position;
    if (face.HasNormals) face.Normals[i] = corners[i].Normal;
    if (face.HasTexCoords) face.TexCoords[i] = corners[i].TexCoord;
  }
  // With fewer than three corners there is no plane to take a normal from, and Normal stays zero.
  if (count >= 3)
    face.Normal = FaceNormal(mesh.Positions[face.Vertices[0]], mesh.Positions[face.Vertices[1]],
                             mesh.Positions[face.Vertices[2]]);
  return face;
}

void AddMeshSegments(int32_t material, const TMeshCorner* corners, int32_t count,
                     std::vector<TObjectSegment>& segments) {
  for (int32_t k = 0; k + 1 < count; ++k) segments.push_back({material, corners[k].Position, corners[k + 1].Position});
}

bool MeshFaceAboveOne(const TMesh& mesh, const TMeshCorner* corners, int32_t count) {
  // Looks at all corners, not just the three a face can hold, and skips NoIndex, which would read
  // before the array.
  return std::any_of(corners, corners + count, [&](const TMeshCorner& c) {
    return c.TexCoord != TMeshCorner::NoIndex && AboveOne(mesh.TexCoords[c.TexCoord]);
  });
}
}  // namespace

TObjectView ViewOf(const T3DScene& scene) {
  TObjectView view{InUse(scene.Vertices, scene.VertexCount), InUse(scene.Normals, scene.NormalCount),
                   InUse(scene.TexCoords, scene.TexCoordCount), InUse(scene.Materials, scene.MaterialCount), {}, {}};
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.Kind == ekFace) view.Faces.push_back(SceneFace(element));
    if (element.Kind == ekLine) AddSceneSegments(element, view.Segments);
  }
  view.TexCoordsAboveOne = scene.HasTexCoordsAboveOne();
  return view;
}

TObjectView ViewOf(const TMesh& mesh) {
  TObjectView view{InUse(mesh.Positions, mesh.Positions.size()), InUse(mesh.Normals, mesh.Normals.size()),
                   InUse(mesh.TexCoords, mesh.TexCoords.size()), InUse(mesh.Materials, mesh.Materials.size()), {}, {}};
  const TMeshCorner* corners = mesh.Corners.data();
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) {
    const int32_t count = mesh.CornerCounts[e], material = mesh.ElementMaterials[e];
    if (mesh.Kinds[e] == ekFace) {
      view.Faces.push_back(MeshFace(mesh, material, corners, count));
      // Once one face has set the flag, the corners of later faces are no longer searched.
      view.TexCoordsAboveOne =
          view.TexCoordsAboveOne || (Textured(view, material) && MeshFaceAboveOne(mesh, corners, count));
    }
    if (mesh.Kinds[e] == ekLine) AddMeshSegments(material, corners, count, view.Segments);
    // The corners of an element begin where the previous one's end, so this step is taken for
    // every kind; the walk does not depend on IndexCorners having been called.
    corners += count;
  }
  return view;
}
