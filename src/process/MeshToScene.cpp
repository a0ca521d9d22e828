/*
 * Carries a model both ways between a growing mesh and a scene of limited size. MoveMeshToScene
 * checks the mesh, then fills the scene with entries, materials, elements and groups, in that
 * order; SceneToMesh rebuilds a mesh from the parts of the scene in use. The first direction takes
 * the materials out of the mesh, while the second copies them and leaves the scene as it was. Both
 * add elements in their existing order, so the element numbers held by the groups stay valid
 * without translation.
 */
#include "process/MeshToScene.h"

#include <algorithm>
#include <utility>

#include "platform/Exception.h"

namespace {
// One row of the capacity check. A row that is not reducible, here the material count, gets a
// message without the advice to reduce.
struct TLimit {
  const char* message;
  int64_t count;
  int64_t limit;
  bool reducible;
};

int64_t Size(const auto& array) { return static_cast<int64_t>(array.size()); }

int64_t MostCorners(const TMesh& mesh) {
  int64_t most = 0;
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) most = std::max<int64_t>(most, mesh.CornerCounts[e]);
  return most;
}

std::string Excess(const TLimit& limit) {
  std::string text = std::string(limit.message) + ": the model has " + std::to_string(limit.count) +
                     ", the scene holds " + std::to_string(limit.limit);
  return limit.reducible ? text + "; reduce the model to fit" : text;
}
}  // namespace

// The order of the rows decides which excess is reported when there are several. A count equal to
// its limit still fits.
std::string SceneCapacityExcess(const TMesh& mesh) {
  const TLimit limits[] = {
      {"Number of Vertices out of limits", Size(mesh.Positions), MaxVertices, true},
      {"Number of Vertices Normal Average out of limits", Size(mesh.Normals), MaxVertices, true},
      {"Number of Vertices Texture out of limits", Size(mesh.TexCoords), MaxVertices, true},
      {"Number of Vertices Parameter Space out of limits", Size(mesh.ParamVertices), MaxVertices, true},
      {"Number of Elements out of limits", mesh.ElementCount(), MaxElements, true},
      {"Number of Materials out of limits", Size(mesh.Materials), MaxMaterials, false},
      {"Number of Vertex per Element out of limits", MostCorners(mesh), MaxElementVertices, true},
  };
  for (const TLimit& limit : limits)
    if (limit.count > limit.limit) return Excess(limit);
  return {};
}

namespace {
// Starting from zero keeps the origin inside the box: vertices with x from 5 to 8 give MinX 0 and
// MaxX 8.
void ZeroBox(T3DScene& scene) { scene.MinZ = scene.MaxZ = scene.MinX = scene.MaxX = scene.MinY = scene.MaxY = 0; }

void AddEntries(const TMesh& mesh, T3DScene& scene) {
  for (const T3DVector& v : mesh.Positions) {
    scene.AddVertex(v);
    scene.ExtendBoundingBox(v);
  }
  for (const T3DVector& v : mesh.Normals) scene.AddNormal(v);
  for (const T3DVector& v : mesh.TexCoords) scene.AddTexCoord(v);
  for (const T3DVector& v : mesh.ParamVertices) scene.AddParamVertex(v);
}

// The mesh must hold at least one material, since the first is moved without a test. It goes into
// slot 0, which the scene already has, so AddMaterial is called from the second on.
void MoveMaterials(TMesh& mesh, T3DScene& scene) {
  scene.Materials[0] = std::move(mesh.Materials[0]);
  for (size_t m = 1; m < mesh.Materials.size(); ++m) {
    scene.AddMaterial(mesh.Materials[m]->Name);
    // The mesh's own object, maps included, replaces the one that AddMaterial made from the name.
    scene.Materials[m] = std::move(mesh.Materials[m]);
  }
  // The moves left null pointers in the list, so none may stay behind for a later reader.
  mesh.Materials.clear();
  // The material objects were replaced above, so the current one is set again from slot 0.
  scene.CurrentMaterial = scene.Materials[0].get();
}

// An element carries a list only when every corner has an entry for it, as
// an OBJ element's form is the same at every corner.
void AddElements(const TMesh& mesh, T3DScene& scene) {
  // Corners of all elements lie end to end: with counts 3 and 4 the second element owns corners 3
  // to 6. The pointer therefore must advance by exactly each element's count.
  const TMeshCorner* corner = mesh.Corners.data();
  for (int32_t e = 0; e < mesh.ElementCount(); ++e) {
    const TMeshCorner* end = corner + mesh.CornerCounts[e];
    scene.AddElement(mesh.Kinds[e]);
    TElement& element = *scene.CurrentElement;
    element.MaterialIndex = mesh.ElementMaterials[e];
    // all_of is true for an empty range, so without the first test an element with no corners
    // would claim to have texture coordinates.
    element.HasTexCoords = corner != end && std::all_of(corner, end, [](const TMeshCorner& c) {
                             return c.TexCoord != TMeshCorner::NoIndex;
                           });
    element.HasNormals = corner != end && std::all_of(corner, end, [](const TMeshCorner& c) {
                           return c.Normal != TMeshCorner::NoIndex;
                         });
    // Leaves corner at the start of the next element. Where a flag above is false, some corners
    // may still pass a real index.
    for (; corner != end; ++corner) element.AddVertexIndex(corner->Position, corner->TexCoord, corner->Normal);
    // Comes after the loop because the normal depends on the element's corners.
    if (element.Kind == ekFace) element.ComputeNormal();
  }
}

// Top-level groups have depth 1, so a depth of MaxGroupDepth still passes. The same
// main.GroupCount is handed on at every level, which makes the count one for the whole tree.
void AddGroup(const TMeshGroup& group, TBaseGroup& parent, int32_t depth, TMainGroup& main) {
  if (depth > MaxGroupDepth) throw ELoaderError("Number of Groups out of limits");
  TGroup& added = *parent.FindOrAddGroup(group.Name, main.GroupCount);
  for (const int32_t e : group.Elements) added.AddElementIndex(e);
  for (const TMeshGroup& child : group.Children) AddGroup(child, added, depth + 1, main);
}

void MarkGrouped(const TMeshGroup& group, std::vector<bool>& grouped) {
  for (const int32_t e : group.Elements) grouped[e] = true;
  for (const TMeshGroup& child : group.Children) MarkGrouped(child, grouped);
}

// Elements in no group stay in "default", as those read before an OBJ
// file's first group statement do; when there are none, the first group
// takes the place of "default", as the first group statement does.
void AddGroups(const TMesh& mesh, T3DScene& scene) {
  TMainGroup& main = scene.MainGroup;
  main.Clear();
  std::vector<bool> grouped(mesh.ElementCount(), false);
  MarkGrouped(mesh.Groups, grouped);
  // With no ungrouped element the search reaches the end and the rename happens; this also holds
  // for a mesh with groups but no elements. The later AddGroup call for the first child then looks
  // for a name that is already there.
  if (!mesh.Groups.Children.empty() && std::find(grouped.begin(), grouped.end(), false) == grouped.end())
    main.RenameGroup(*main.CurrentGroup, mesh.Groups.Children.front().Name);
  for (int32_t e = 0; e < mesh.ElementCount(); ++e)
    if (!grouped[e]) main.CurrentGroup->AddElementIndex(e);
  for (const TMeshGroup& child : mesh.Groups.Children) AddGroup(child, main, 1, main);
}
}  // namespace

void MoveMeshToScene(TMesh& mesh, T3DScene& scene) {
  std::string error = mesh.IndexError();
  // Capacities are looked at only when the indexes are in order, so an index error is the one
  // reported if both apply.
  if (error.empty()) error = SceneCapacityExcess(mesh);
  if (!error.empty()) throw ELoaderError(error);
  ZeroBox(scene);
  scene.Clear();
  AddEntries(mesh, scene);
  MoveMaterials(mesh, scene);
  AddElements(mesh, scene);
  AddGroups(mesh, scene);
}

namespace {
// The scene's arrays can be longer than their used part; count must not exceed the array's size.
std::vector<T3DVector> InUse(const std::vector<T3DVector>& array, int32_t count) {
  return {array.begin(), array.begin() + count};
}

// Copies field by field, so a field added to TMmapK must be added here too, or the copy silently
// keeps its default.
TMmapK CopyMap(const TMmapK& map) {
  TMmapK copy;
  copy.Bitmap = map.Bitmap;
  copy.Loaded = map.Loaded;
  copy.Width = map.Width;
  copy.Height = map.Height;
  copy.BlendU = map.BlendU;
  copy.BlendV = map.BlendV;
  copy.ColorCorrection = map.ColorCorrection;
  copy.Clamp = map.Clamp;
  copy.HasBumpMultiplier = map.HasBumpMultiplier;
  copy.BumpMultiplier = map.BumpMultiplier;
  copy.Base = map.Base;
  copy.Gain = map.Gain;
  copy.TextureResolution = map.TextureResolution;
  copy.ImfChan = map.ImfChan;
  copy.Offset = map.Offset;
  copy.Scale = map.Scale;
  copy.Turbulence = map.Turbulence;
  copy.FileName = map.FileName;
  copy.SourcePath = map.SourcePath;
  copy.Embedded = map.Embedded;
  return copy;
}

std::unique_ptr<TMaterial> CopyMaterial(const TMaterial& material) {
  auto copy = std::make_unique<TMaterial>();
  copy->Name = material.Name;
  copy->Illum = material.Illum;
  copy->Ns = material.Ns;
  copy->Ni = material.Ni;
  copy->D = material.D;
  copy->Halo = material.Halo;
  copy->Sharpness = material.Sharpness;
  copy->Ka = material.Ka;
  copy->Kd = material.Kd;
  copy->Ks = material.Ks;
  copy->Tf = material.Tf;
  // The list of member pointers names each map to copy; a new map in TMaterial needs an entry
  // here.
  for (auto map : {&TMaterial::MapKa, &TMaterial::MapKd, &TMaterial::MapKs, &TMaterial::MapD, &TMaterial::MapNs})
    (*copy).*map = CopyMap(material.*map);
  return copy;
}

// Writes NoIndex for a list the element does not carry, from which AddElements would derive the
// same flags again. The corners pushed must match the count given to AddElement.
void CopyElement(const TElement& element, TMesh& mesh) {
  mesh.AddElement(element.Kind, element.VertexCount, element.MaterialIndex);
  for (int32_t i = 0; i < element.VertexCount; ++i)
    mesh.Corners.push_back({element.VertexIndex(i),
                            element.HasTexCoords ? element.TexCoordIndex(i) : TMeshCorner::NoIndex,
                            element.HasNormals ? element.NormalIndex(i) : TMeshCorner::NoIndex});
}

TMeshGroup CopyGroup(const TGroup& group) {
  TMeshGroup copy{group.Name, group.ElementIndexes, {}};
  for (const auto& child : group.Items) copy.Children.push_back(CopyGroup(*child));
  return copy;
}
}  // namespace

TMesh SceneToMesh(const T3DScene& scene) {
  TMesh mesh;
  mesh.Positions = InUse(scene.Vertices, scene.VertexCount);
  mesh.TexCoords = InUse(scene.TexCoords, scene.TexCoordCount);
  mesh.Normals = InUse(scene.Normals, scene.NormalCount);
  mesh.ParamVertices = InUse(scene.ParamVertices, scene.ParamVertexCount);
  // Elements keep their material numbers, so the list must hold the scene's materials alone,
  // counted from 0.
  mesh.Materials.clear();
  for (int32_t m = 0; m < scene.MaterialCount; ++m) mesh.Materials.push_back(CopyMaterial(*scene.Materials[m]));
  for (int32_t e = 0; e < scene.ElementCount; ++e) CopyElement(*scene.Elements[e], mesh);
  // The scene's top-level groups become children of the mesh's root group, the level from which
  // AddGroups reads them back.
  for (const auto& group : scene.MainGroup.Items) mesh.Groups.Children.push_back(CopyGroup(*group));
  // CopyElement appends to Corners directly, so this follows once every element is in.
  mesh.IndexCorners();
  return mesh;
}
