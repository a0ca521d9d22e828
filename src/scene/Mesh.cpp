/*
 * Keeps a mesh's element arrays, corner starts and group tree in step with each other. An
 * element's place among the corners is the running sum of the corner counts before it, which
 * IndexCorners stores as a table. IndexError checks counts and indexes, which the other steps use
 * unchecked. RewriteElements gathers the replacements in a separate list, and SetElements then
 * moves them in and renumbers the groups.
 */
#include "scene/Mesh.h"

#include <utility>

TMesh::TMesh() {
  Materials.push_back(std::make_unique<TMaterial>());
  Materials[0]->Name = "default";
  Materials[0]->Kd.RGB.z = 1;
  Groups.Name = "default";
}

// Counts of 3, 4 and 2 give the starts 0, 3 and 7.
void TMesh::IndexCorners() {
  cornerStarts_.resize(CornerCounts.size());
  int64_t start = 0;
  for (size_t e = 0; e < CornerCounts.size(); ++e) {
    cornerStarts_[e] = start;
    start += CornerCounts[e];
  }
}

int32_t TMesh::MaterialIndex(const std::string& name) {
  for (size_t i = 0; i < Materials.size(); ++i)
    if (Materials[i]->Name == name) return static_cast<int32_t>(i);
  // Appending at the end leaves the material indexes already stored in elements valid.
  Materials.push_back(std::make_unique<TMaterial>());
  Materials.back()->Name = name;
  return static_cast<int32_t>(Materials.size() - 1);
}

namespace {
template <class T>
bool Within(int64_t index, const std::vector<T>& array) {
  return index >= 0 && index < static_cast<int64_t>(array.size());
}

bool GroupsWithin(const TMeshGroup& group, int32_t elementCount) {
  for (const int32_t e : group.Elements)
    if (e < 0 || e >= elementCount) return false;
  for (const TMeshGroup& child : group.Children)
    if (!GroupsWithin(child, elementCount)) return false;
  return true;
}
}  // namespace

std::string TMesh::IndexError() const {
  const size_t count = Kinds.size();
  // The loop below reads all three tables by the same e, so their lengths must agree first.
  if (CornerCounts.size() != count || ElementMaterials.size() != count) return "Element tables of different lengths";
  int64_t corners = 0;
  for (size_t e = 0; e < count; ++e) {
    if (Kinds[e] != ekFace && Kinds[e] != ekLine) return "Element of unknown kind";
    // A negative count could be offset by a larger one and leave the total looking right.
    if (CornerCounts[e] < 0) return "Element with a negative corner count";
    if (!Within(ElementMaterials[e], Materials)) return "Element refers to a missing material";
    corners += CornerCounts[e];
  }
  if (corners != static_cast<int64_t>(Corners.size())) return "Corner counts do not match the corners";
  for (const TMeshCorner& c : Corners) {
    if (!Within(c.Position, Positions)) return "Element refers to a missing vertex";
    if (c.TexCoord != TMeshCorner::NoIndex && !Within(c.TexCoord, TexCoords))
      return "Element refers to a missing texture coordinate";
    if (c.Normal != TMeshCorner::NoIndex && !Within(c.Normal, Normals)) return "Element refers to a missing normal";
  }
  if (!GroupsWithin(Groups, ElementCount())) return "Group refers to a missing element";
  return {};
}

namespace {
void RegroupTree(TMeshGroup& group,
                 const std::function<std::vector<int32_t>(const std::vector<int32_t>&)>& regroup) {
  group.Elements = regroup(group.Elements);
  for (TMeshGroup& child : group.Children) RegroupTree(child, regroup);
}
}  // namespace

void TMesh::RewriteElements(const std::function<void(int32_t e, TMeshElementList& list)>& rewrite) {
  // The old elements and their starts stay in place while `rewrite` runs, so it can read them as
  // it appends to the list.
  IndexCorners();
  TMeshElementList list;
  // firstNew[e] .. firstNew[e + 1] are the elements that replace e.
  std::vector<int32_t> firstNew(Kinds.size() + 1, 0);
  // If element 0 is dropped, 1 kept and 2 split in two, firstNew becomes 0, 0, 1, 3, and a group
  // of 1 and 2 then holds 0, 1 and 2.
  for (int32_t e = 0; e < ElementCount(); ++e) {
    firstNew[e] = static_cast<int32_t>(list.Kinds.size());
    rewrite(e, list);
  }
  firstNew.back() = static_cast<int32_t>(list.Kinds.size());
  SetElements(std::move(list), [&](const std::vector<int32_t>& old) {
    std::vector<int32_t> now;
    for (const int32_t e : old)
      for (int32_t n = firstNew[e]; n < firstNew[e + 1]; ++n) now.push_back(n);
    return now;
  });
}

void TMesh::SetElements(TMeshElementList&& list,
                        const std::function<std::vector<int32_t>(const std::vector<int32_t>&)>& regroup) {
  Kinds = std::move(list.Kinds);
  CornerCounts = std::move(list.CornerCounts);
  ElementMaterials = std::move(list.ElementMaterials);
  Corners = std::move(list.Corners);
  IndexCorners();
  // The groups still hold old indexes here; `regroup` turns them into indexes of the new elements.
  RegroupTree(Groups, regroup);
}
