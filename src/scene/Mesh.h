#pragma once
// The unbounded model every reader fills. It has no capacity: one step
// (process/MeshToScene) moves it into the fixed-capacity T3DScene and is
// the only place where capacity errors arise.
//
// One flat array per attribute; elements are one array of kinds, corner
// counts and materials, their corners one array of index triplets in
// element order; groups hold lists of element indexes, so no element owns
// an object or an allocation of its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scene/MathTools.h"
#include "scene/Structure3D.h"

// One corner of an element: 0-based indexes into the attribute arrays,
// NoIndex where the corner has no such attribute.
struct TMeshCorner {
  static constexpr int32_t NoIndex = -1;
  int32_t Position = 0;
  int32_t TexCoord = NoIndex;
  int32_t Normal = NoIndex;
  bool operator==(const TMeshCorner&) const = default;
};

struct TMeshGroup {
  std::string Name;
  std::vector<int32_t> Elements;
  std::vector<TMeshGroup> Children;
};

// Elements in the mesh's shape, as a step that rebuilds them appends them.
struct TMeshElementList {
  std::vector<uint8_t> Kinds;
  std::vector<int32_t> CornerCounts;
  std::vector<int32_t> ElementMaterials;
  std::vector<TMeshCorner> Corners;

  void Add(uint8_t kind, int32_t material, const TMeshCorner* corners, int32_t count) {
    Kinds.push_back(kind);
    CornerCounts.push_back(count);
    ElementMaterials.push_back(material);
    Corners.insert(Corners.end(), corners, corners + count);
  }
};

class TMesh {
public:
  TMesh();
  TMesh(TMesh&&) noexcept = default;
  TMesh& operator=(TMesh&&) noexcept = default;

  std::vector<T3DVector> Positions;
  std::vector<T3DVector> TexCoords;
  std::vector<T3DVector> Normals;
  std::vector<T3DVector> ParamVertices;

  // Per element: ekFace or ekLine, its number of corners, its material.
  std::vector<uint8_t> Kinds;
  std::vector<int32_t> CornerCounts;
  std::vector<int32_t> ElementMaterials;
  // Every element's corners one after the other, in element order.
  std::vector<TMeshCorner> Corners;

  // Material 0 is "default", as in the scene; a material's texture bitmaps
  // live in its maps exactly as they will in the scene.
  std::vector<std::unique_ptr<TMaterial>> Materials;
  // The top of the group tree; its own name and elements are unused.
  TMeshGroup Groups;

  int32_t ElementCount() const { return static_cast<int32_t>(Kinds.size()); }
  // Where element e's corners start in Corners; built by IndexCorners.
  const std::vector<int64_t>& CornerStarts() const { return cornerStarts_; }
  // (Re)builds CornerStarts after elements were added or changed.
  void IndexCorners();

  // Appends one element; its corners must follow in Corners.
  void AddElement(uint8_t kind, int32_t cornerCount, int32_t material) {
    Kinds.push_back(kind);
    CornerCounts.push_back(cornerCount);
    ElementMaterials.push_back(material);
  }
  // The index of the material named `name`, appended when there is none.
  int32_t MaterialIndex(const std::string& name);

  // Why the mesh cannot be read safely (corner counts that do not add up to
  // the corners, an index outside its array, an unknown kind), empty when
  // it can. Every step on a mesh expects it to be empty.
  std::string IndexError() const;

  // Replaces every element e, in order, by the elements `rewrite(e, list)`
  // appends (none, itself, or its pieces); each group then holds the
  // elements that replaced its own. Corner starts are valid during and after.
  void RewriteElements(const std::function<void(int32_t e, TMeshElementList& list)>& rewrite);
  // Replaces the elements by `list`, and each group's element lists by
  // what `regroup` makes of them.
  void SetElements(TMeshElementList&& list,
                   const std::function<std::vector<int32_t>(const std::vector<int32_t>&)>& regroup);

private:
  std::vector<int64_t> cornerStarts_;
};
