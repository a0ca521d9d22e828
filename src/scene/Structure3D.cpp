#include "scene/Structure3D.h"

#include <algorithm>
#include <utility>

#include "platform/FileSystem.h"

// ---- TElement ----

void TElement::AddVertexIndex(int32_t v, int32_t t, int32_t n) {
  SetVertexIndex(VertexCount, v);
  if (HasNormals) SetNormalIndex(VertexCount, n);
  if (HasTexCoords) SetTexCoordIndex(VertexCount, t);
  ++VertexCount;
}

int32_t& TElement::Slot(TCornerList list, int32_t corner) {
  if (corner < 0 || corner >= MaxElementVertices) throw ELoaderError("Number of Vertex per Element out of limits");
  if (corner >= held_) Hold(corner + 1);
  return Scene->corners_[static_cast<int>(list)][first_ + corner];
}

std::span<int32_t> TElement::Indexes(TCornerList list) {
  const int32_t count = std::clamp(VertexCount, 0, MaxElementVertices);
  if (count > held_) Hold(count);
  return {Scene->corners_[static_cast<int>(list)].data() + first_, static_cast<size_t>(count)};
}

// Corners go to the element added last, whose run ends the lists, so they
// are appended; an element given corners later first moves its run to the
// end, leaving a gap that lasts until the scene is cleared.
void TElement::Hold(int32_t corners) {
  const auto end = static_cast<int32_t>(Scene->corners_[0].size());
  const bool last = first_ + held_ == end;
  const int32_t start = last ? first_ : end;
  for (std::vector<int32_t>& list : Scene->corners_) {
    list.resize(start + corners);
    if (!last) std::copy_n(list.begin() + first_, held_, list.begin() + start);
  }
  first_ = start;
  held_ = corners;
}

void TElement::Recycle() {
  Kind = 0;
  Normal = T3DVector();
  HasTexCoords = HasNormals = false;
  MaterialIndex = 0;
  VertexCount = 0;
  first_ = held_ = 0;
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
  const std::vector<T3DVector>& vertices = Scene->Vertices;
  Normal = FaceNormal(EntryOrZero(vertices, VertexIndex(0)), EntryOrZero(vertices, VertexIndex(1)),
                      EntryOrZero(vertices, VertexIndex(2)));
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

T3DScene::T3DScene() : Elements(MaxElements), Materials(MaxMaterials) {
  AddMaterial("default");
  Materials[0]->Kd.RGB.x = 0;
  Materials[0]->Kd.RGB.y = 0;
  Materials[0]->Kd.RGB.z = 1;
}

T3DScene::~T3DScene() = default;

namespace {
// Runs shorter than this fill pages that are mostly present already.
constexpr size_t PreparedRun = 16 * 1024;
}  // namespace

// An entry written below the array's size replaces one the optimizer's
// removals left behind. A full array takes room for the whole capacity at
// once: that memory is address space only until entries are written to it,
// so a small scene stays small while a large one grows without the copies
// (and the page faults) of step-by-step growth.
void T3DScene::PlaceEntries(std::vector<T3DVector>& array, int32_t& count, std::span<const T3DVector> entries,
                            const char* message) {
  const size_t at = static_cast<size_t>(count);
  const size_t fit = std::min(entries.size(), static_cast<size_t>(std::max(MaxVertices - count, 0)));
  if (array.size() < at) array.resize(at);  // the count was set past the entries
  const size_t over = std::min(array.size() - at, fit);
  std::copy_n(entries.begin(), over, array.begin() + at);
  if (fit > over) {
    if (array.capacity() < at + fit) array.reserve(MaxVertices);
    // A long run fills fresh pages of the reserved room: they come in one call.
    if (const size_t bytes = (fit - over) * sizeof(T3DVector); bytes >= PreparedRun)
      FileSystem::PrepareForWriting(array.data() + array.size(), bytes);
    array.insert(array.end(), entries.begin() + over, entries.begin() + fit);
  }
  count += static_cast<int32_t>(fit);
  if (fit < entries.size()) throw ELoaderError(message);
}

// Elements that Clear left behind are used again, which spares an
// allocation for each.
void T3DScene::AddElement(uint8_t kind) {
  if (ElementCount >= MaxElements) throw ELoaderError("Number of Elements out of limits");
  std::unique_ptr<TElement>& element = Elements[ElementCount];
  if (element)
    element->Recycle();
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
  for (std::vector<T3DVector>* array : {&Vertices, &TexCoords, &Normals, &ParamVertices}) array->clear();
  for (std::vector<int32_t>& list : corners_) list.clear();
  CurrentElement = nullptr;
  CurrentMaterial = Materials[0].get();
}

namespace {
// Faces whose material has a loaded diffuse map, over their first
// VertexCount texture-coordinate slots (zeros when the face has none, which
// read entry 0 or, past the array, the zero vector).
template <typename Test>
bool AnyTexturedFaceTexCoord(const T3DScene& scene, Test test) {
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    if (element.Kind != ekFace) continue;
    if (!scene.Materials[element.MaterialIndex]->MapKd.Loaded) continue;
    for (int32_t i = 0; i < element.VertexCount; ++i)
      if (test(EntryOrZero(scene.TexCoords, element.TexCoordIndex(i)))) return true;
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
