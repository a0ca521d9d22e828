#include "scene/Structure3D.h"

#include <algorithm>
#include <utility>

// ---- TElement ----

TElement::TElement() {
  for (int i = 0; i < MaxElementVertices; ++i) VertexIndexes[i] = NormalIndexes[i] = TexCoordIndexes[i] = 0;
}

void TElement::AddVertexIndex(int32_t v, int32_t t, int32_t n) {
  if (VertexCount >= MaxElementVertices) throw ELoaderError("Number of Vertex per Element out of limits");
  VertexIndexes[VertexCount] = v;
  if (HasNormals) NormalIndexes[VertexCount] = n;
  if (HasTexCoords) TexCoordIndexes[VertexCount] = t;
  ++VertexCount;
}

T3DVector FaceNormal(const T3DVector& p0, const T3DVector& p1, const T3DVector& p2) {
  T3DVector a, b, normal;
  MakeVector(a, p2.x - p1.x, p2.y - p1.y, p2.z - p1.z);
  MakeVector(b, p0.x - p1.x, p0.y - p1.y, p0.z - p1.z);
  CrossProduct(a, b, normal);
  NormalizeVector(normal);
  return normal;
}

void TElement::ComputeNormal() {
  if (VertexCount < 3) return;
  Normal = FaceNormal(Scene->Vertices[VertexIndexes[0]], Scene->Vertices[VertexIndexes[1]],
                      Scene->Vertices[VertexIndexes[2]]);
}

// ---- groups ----

TGroup* TBaseGroup::FindOrAddGroup(const std::string& name, int32_t& groupCount) {
  if (const auto found = firstNamed_.find(name); found != firstNamed_.end()) return found->second;
  if (groupCount >= MaxGroups) throw ELoaderError("Number of Groups out of limits");
  Items.push_back(std::make_unique<TGroup>(name));
  ++groupCount;
  firstNamed_[name] = Items.back().get();
  return Items.back().get();
}

// A rename may make another child the first of the old name or of the new.
void TBaseGroup::RenameGroup(TGroup& child, const std::string& name) {
  const std::string old = std::exchange(child.Name, name);
  IndexFirstNamed(old);
  IndexFirstNamed(name);
}

void TBaseGroup::IndexFirstNamed(const std::string& name) {
  for (const auto& group : Items) {
    if (group->Name == name) {
      firstNamed_[name] = group.get();
      return;
    }
  }
  firstNamed_.erase(name);
}

void TBaseGroup::ClearGroups() {
  Items.clear();
  firstNamed_.clear();
}

void TGroup::AddElementIndex(int32_t elementIndex) {
  if (IndexCount >= MaxGroupElements) return;
  ElementIndexes.push_back(elementIndex);
  ++IndexCount;
}

TMainGroup::TMainGroup() { Clear(); }

void TMainGroup::Clear() {
  ClearGroups();
  GroupCount = 0;
  CurrentGroup = FindOrAddGroup("default", GroupCount);
  currentParent_ = this;
  currentDepth_ = 1;
}

void TMainGroup::SelectGroup(bool first, const std::string& name) {
  if (first && Items.size() == 1 && CurrentGroup->Name == "default") {
    currentParent_->RenameGroup(*CurrentGroup, name);
    return;
  }
  TBaseGroup& parent = first ? static_cast<TBaseGroup&>(*this) : *CurrentGroup;
  const int32_t depth = first ? 1 : currentDepth_ + 1;
  if (depth > MaxGroupDepth) throw ELoaderError("Number of Groups out of limits");
  CurrentGroup = parent.FindOrAddGroup(name, GroupCount);
  currentParent_ = &parent;
  currentDepth_ = depth;
}

// ---- T3DScene ----

T3DScene::T3DScene()
    : Vertices(MaxVertices),
      TexCoords(MaxVertices),
      Normals(MaxVertices),
      ParamVertices(MaxVertices),
      Elements(MaxElements),
      Materials(MaxMaterials) {
  AddMaterial("default");
  Materials[0]->Kd.RGB.x = 0;
  Materials[0]->Kd.RGB.y = 0;
  Materials[0]->Kd.RGB.z = 1;
}

T3DScene::~T3DScene() = default;

void T3DScene::EntriesFull(const char* message) { throw ELoaderError(message); }

namespace {
// Back to the state of a new element. Its users write index entries only
// below VertexCount, so every entry from there on is still 0; a count set
// out of range by hand clears no more than the lists hold.
void Recycle(TElement& element) {
  const int32_t used = std::clamp(element.VertexCount, 0, MaxElementVertices);
  std::fill_n(element.VertexIndexes, used, 0);
  std::fill_n(element.NormalIndexes, used, 0);
  std::fill_n(element.TexCoordIndexes, used, 0);
  element.Kind = 0;
  element.Normal = T3DVector();
  element.HasTexCoords = element.HasNormals = false;
  element.MaterialIndex = 0;
  element.VertexCount = 0;
}
}  // namespace

// Elements that Clear left behind are used again: a new one is 3.6 KB of
// index lists to allocate and fill with zeros.
void T3DScene::AddElement(uint8_t kind) {
  if (ElementCount >= MaxElements) throw ELoaderError("Number of Elements out of limits");
  std::unique_ptr<TElement>& element = Elements[ElementCount];
  if (element)
    Recycle(*element);
  else
    element = std::make_unique<TElement>();
  element->Kind = kind;
  element->Scene = this;
  CurrentElement = element.get();
  MainGroup.CurrentGroup->AddElementIndex(ElementCount);
  ++ElementCount;
}

void T3DScene::AddMaterial(const std::string& name) {
  if (MaterialCount >= MaxMaterials) throw ELoaderError("Number of Materials out of limits");
  Materials[MaterialCount] = std::make_unique<TMaterial>();
  CurrentMaterial = Materials[MaterialCount].get();
  CurrentMaterial->Name = name;
  ++MaterialCount;
}

void T3DScene::Clear() {
  Optimized = false;
  MainGroup.Clear();
  // The elements stay for the next fill (see AddElement).
  ElementCount = 0;
  for (int32_t i = 1; i < MaterialCount; ++i) Materials[i].reset();
  MaterialCount = 1;
  VertexCount = NormalCount = TexCoordCount = ParamVertexCount = 0;
  CurrentElement = nullptr;
  CurrentMaterial = Materials[0].get();
}

namespace {
// Faces whose material has a loaded diffuse map, over their first
// VertexCount texture-coordinate slots (zeros when the face has none).
template <typename Test>
bool AnyTexturedFaceTexCoord(const T3DScene& scene, Test test) {
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.Kind != ekFace) continue;
    if (!scene.Materials[element.MaterialIndex]->MapKd.Loaded) continue;
    for (int32_t i = 0; i < element.VertexCount; ++i)
      if (test(scene.TexCoords[element.TexCoordIndexes[i]])) return true;
  }
  return false;
}
}  // namespace

bool T3DScene::HasTexCoordsBelowZero() const {
  return AnyTexturedFaceTexCoord(*this, [](const T3DVector& t) { return t.x < 0 || t.y < 0; });
}

bool T3DScene::HasTexCoordsAboveOne() const {
  return AnyTexturedFaceTexCoord(*this, [](const T3DVector& t) { return t.x > 1 || t.y > 1; });
}

bool T3DScene::AllFacesTriangular() const {
  for (int32_t e = 0; e < ElementCount; ++e)
    if (Elements[e]->Kind == ekFace && Elements[e]->VertexCount > 3) return false;
  return true;
}

void T3DScene::ExtendBoundingBox() {
  for (int32_t i = 0; i < VertexCount; ++i) ExtendBoundingBox(Vertices[i]);
}
