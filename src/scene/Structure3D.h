#pragma once
// The one scene: coordinate arrays of bounded capacity, elements (faces and
// polylines), materials, the group tree and the bounding box. It is plain
// data; the renderer, the optimizer and the exporters take it as an argument.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Bitmap24.h"
#include "platform/Exception.h"
#include "scene/MathTools.h"

class T3DScene;

constexpr int MaxVertices = 100000;
constexpr int MaxElements = 5000;
constexpr int MaxMaterials = 100;
constexpr int MaxElementVertices = 300;
constexpr int MaxGroupElements = 5000;
// Groups in the whole tree, "default" included, and groups on one path
// from the top. Each name of a group statement may add one more, nested in
// the one before, so without bounds one long statement would build a tree
// too large to hold or too deep to walk.
constexpr int MaxGroups = 5000;
constexpr int MaxGroupDepth = 100;

constexpr uint8_t ekLine = 2;
constexpr uint8_t ekFace = 3;

// The normal of a face whose first three corners are p0, p1, p2.
T3DVector FaceNormal(const T3DVector& p0, const T3DVector& p1, const T3DVector& p2);

// The three index lists of an element's corners.
enum class TCornerList : uint8_t { Vertex, Normal, TexCoord };

class TElement {
public:
  virtual ~TElement() = default;

  // Raises ELoaderError past MaxElementVertices. The flags must be set first:
  // a list whose flag is off keeps its zeros.
  void AddVertexIndex(int32_t v, int32_t t, int32_t n);
  // Normal of the first three vertices; fewer than three leave it as it is.
  void ComputeNormal();

  // What a corner's list holds; 0 for a corner the element has no entry for,
  // as a fresh element reads everywhere.
  int32_t Index(TCornerList list, int32_t corner) const {
    return corner >= 0 && corner < held_ ? Pool(list)[first_ + corner] : 0;
  }
  int32_t VertexIndex(int32_t corner) const { return Index(TCornerList::Vertex, corner); }
  int32_t NormalIndex(int32_t corner) const { return Index(TCornerList::Normal, corner); }
  int32_t TexCoordIndex(int32_t corner) const { return Index(TCornerList::TexCoord, corner); }
  // Corners before it that had no entries get zeros. Raises ELoaderError
  // past MaxElementVertices.
  void SetIndex(TCornerList list, int32_t corner, int32_t index) { Slot(list, corner) = index; }
  void SetVertexIndex(int32_t corner, int32_t index) { SetIndex(TCornerList::Vertex, corner, index); }
  void SetNormalIndex(int32_t corner, int32_t index) { SetIndex(TCornerList::Normal, corner, index); }
  void SetTexCoordIndex(int32_t corner, int32_t index) { SetIndex(TCornerList::TexCoord, corner, index); }
  // The entries of the first VertexCount corners (none for a count below
  // zero), to rewrite in place. Adding corners to any element of the scene
  // may move them.
  std::span<int32_t> Indexes(TCornerList list);

  T3DScene* Scene = nullptr;
  uint8_t Kind = 0;
  T3DVector Normal;
  bool HasTexCoords = false;
  bool HasNormals = false;
  int32_t MaterialIndex = 0;
  int32_t VertexCount = 0;

private:
  friend class T3DScene;

  const std::vector<int32_t>& Pool(TCornerList list) const;
  int32_t& Slot(TCornerList list, int32_t corner);
  void Hold(int32_t corners);
  // Back to the state of a new element, its corners given up.
  void Recycle();

  // The element's corners are entries first_ to first_ + held_ of the
  // scene's lists.
  int32_t first_ = 0;
  int32_t held_ = 0;
};

class TGroup;

class TBaseGroup {
public:
  virtual ~TBaseGroup() = default;
  // First child named exactly Name, created and appended when there is
  // none; `groupCount` counts the groups created and raises ELoaderError
  // past MaxGroups.
  TGroup* FindOrAddGroup(const std::string& name, int32_t& groupCount);
  void RenameGroup(TGroup& child, const std::string& name);
  void ClearGroups();

  std::vector<std::unique_ptr<TGroup>> Items;

private:
  void IndexFirstNamed(const std::string& name);

  // The first child of each name: a file may hold thousands of groups side
  // by side and select them again and again.
  std::unordered_map<std::string, TGroup*> firstNamed_;
};

class TGroup : public TBaseGroup {
public:
  explicit TGroup(std::string name) : Name(std::move(name)) {}
  // Past MaxGroupElements the index is silently not recorded.
  void AddElementIndex(int32_t elementIndex);

  std::string Name;
  // Grows as elements arrive, so a file of many empty groups stays small.
  std::vector<int32_t> ElementIndexes;
  int32_t IndexCount = 0;
};

class TMainGroup : public TBaseGroup {
public:
  TMainGroup();
  void Clear();
  void SelectGroup(bool first, const std::string& name);

  TGroup* CurrentGroup = nullptr;
  int32_t GroupCount = 0;

private:
  // Where CurrentGroup sits: the group that holds it, and how deep.
  TBaseGroup* currentParent_ = this;
  int32_t currentDepth_ = 1;
};

constexpr int32_t ckRGB = 0;
constexpr int32_t ckSpectral = 1;
constexpr int32_t ckXYZ = 2;

struct TMColor {
  int32_t R = 0;
  int32_t G = 0;
  int32_t B = 0;
  double Rf = 0;
  double Gf = 0;
  double Bf = 0;
  T3DVector RGB;
  T3DVector XYZ;
  std::string SpectralFile;
  double Factor = 0;
  int32_t Kind = ckRGB;
};

struct TUVW {
  double u = 0;
  double v = 0;
  double w = 0;
};

struct TMmapK {
  // Exists exactly when Loaded is true. Shared by the maps and copies of
  // scenes that show one picture, so never changed: other pixels are
  // another picture.
  std::shared_ptr<const TBitmap24> Bitmap;
  bool Loaded = false;
  int32_t Width = 0;
  int32_t Height = 0;
  bool BlendU = true;
  bool BlendV = true;
  bool ColorCorrection = false;
  bool Clamp = false;
  bool HasBumpMultiplier = false;
  double BumpMultiplier = 0;
  double Base = 0;
  double Gain = 1.0;
  int32_t TextureResolution = 0;
  char ImfChan = 'l';
  TUVW Offset{0, 0, 0};
  TUVW Scale{1, 1, 1};
  TUVW Turbulence{0, 0, 0};
  std::string FileName;
  // Where the picture came from, so that a copy of the scene saved in
  // another folder still finds it: the file it was decoded from, or
  // Embedded when the model file held it. Neither for a map built in memory.
  std::string SourcePath;
  bool Embedded = false;
};

class TMaterial {
public:
  virtual ~TMaterial() = default;

  std::string Name;
  int32_t Illum = 0;
  double Ns = 100.0;
  double Ni = 1.0;
  double D = 1.0;
  bool Halo = false;
  double Sharpness = 60.0;
  TMColor Ka;
  TMColor Kd;
  TMColor Ks;
  TMColor Tf;
  TMmapK MapKa;
  TMmapK MapKd;
  TMmapK MapKs;
  TMmapK MapD;
  TMmapK MapNs;
};

class T3DScene {
public:
  T3DScene();
  ~T3DScene();
  T3DScene(const T3DScene&) = delete;
  T3DScene& operator=(const T3DScene&) = delete;

  // Each raises ELoaderError past MaxVertices.
  void AddVertex(const T3DVector& v) { AddEntry(Vertices, VertexCount, v, VerticesFull); }
  void AddNormal(const T3DVector& v) { AddEntry(Normals, NormalCount, v, NormalsFull); }
  void AddTexCoord(const T3DVector& v) { AddEntry(TexCoords, TexCoordCount, v, TexCoordsFull); }
  void AddParamVertex(const T3DVector& v) { AddEntry(ParamVertices, ParamVertexCount, v, ParamVerticesFull); }
  // The same for a run of entries, added at once: those that fit are
  // added, in order, before the error past MaxVertices is raised.
  void AddVertices(std::span<const T3DVector> v) { AddEntries(Vertices, VertexCount, v, VerticesFull); }
  void AddNormals(std::span<const T3DVector> v) { AddEntries(Normals, NormalCount, v, NormalsFull); }
  void AddTexCoords(std::span<const T3DVector> v) { AddEntries(TexCoords, TexCoordCount, v, TexCoordsFull); }
  void AddParamVertices(std::span<const T3DVector> v) {
    AddEntries(ParamVertices, ParamVertexCount, v, ParamVerticesFull);
  }
  void AddElement(uint8_t kind);
  void AddMaterial(const std::string& name);
  // Empties the scene; the arrays keep their memory for the next fill, so a
  // scene read again and again allocates once, and keeps no more than the
  // largest fill wrote.
  void Clear();
  bool HasTexCoordsBelowZero() const;
  bool HasTexCoordsAboveOne() const;
  bool AllFacesTriangular() const;
  // Grows the bounding box to hold every vertex in use. The box is not reset
  // first: importers start from the zero box, so it always holds the origin.
  void ExtendBoundingBox();
  // Grows it to hold `v`, for an importer that widens it as it adds.
  void ExtendBoundingBox(const T3DVector& v) {
    if (v.x < MinX) MinX = v.x;
    if (v.x > MaxX) MaxX = v.x;
    if (v.y < MinY) MinY = v.y;
    if (v.y > MaxY) MaxY = v.y;
    if (v.z < MinZ) MinZ = v.z;
    if (v.z > MaxZ) MaxZ = v.z;
  }

  bool Optimized = false;
  // Each array holds at least its count of entries: those added and, past
  // the count, what the optimizer's removals left behind. An element may
  // name entries past the array; EntryOrZero reads them.
  std::vector<T3DVector> Vertices;
  std::vector<T3DVector> TexCoords;
  std::vector<T3DVector> Normals;
  std::vector<T3DVector> ParamVertices;
  // MaxElements slots; those from ElementCount on may hold elements of an
  // earlier fill, kept for reuse.
  std::vector<std::unique_ptr<TElement>> Elements;
  std::vector<std::unique_ptr<TMaterial>> Materials;  // MaxMaterials slots
  TMainGroup MainGroup;
  int32_t ElementCount = 0;
  int32_t MaterialCount = 0;
  int32_t VertexCount = 0;
  int32_t NormalCount = 0;
  int32_t TexCoordCount = 0;
  int32_t ParamVertexCount = 0;
  TElement* CurrentElement = nullptr;
  TMaterial* CurrentMaterial = nullptr;
  double MinZ = 0, MaxZ = 0, MinY = 0, MaxY = 0, MinX = 0, MaxX = 0;

private:
  friend class TElement;

  static constexpr const char* VerticesFull = "Number of Vertices out of limits";
  static constexpr const char* NormalsFull = "Number of Vertices Normal Average out of limits";
  static constexpr const char* TexCoordsFull = "Number of Vertices Texture out of limits";
  static constexpr const char* ParamVerticesFull = "Number of Vertices Parameter Space out of limits";

  // An importer adds one entry for nearly every line it reads: that one
  // goes straight on the end of the array when it has room.
  static void AddEntries(std::vector<T3DVector>& array, int32_t& count, std::span<const T3DVector> entries,
                         const char* message) {
    if (entries.size() == 1 && count < MaxVertices && static_cast<size_t>(count) == array.size() &&
        array.size() < array.capacity()) [[likely]] {
      array.push_back(entries[0]);
      ++count;
    } else {
      PlaceEntries(array, count, entries, message);
    }
  }
  static void AddEntry(std::vector<T3DVector>& array, int32_t& count, const T3DVector& v, const char* message) {
    AddEntries(array, count, {&v, 1}, message);
  }
  static void PlaceEntries(std::vector<T3DVector>& array, int32_t& count, std::span<const T3DVector> entries,
                           const char* message);

  // The corner lists of every element, one per TCornerList, each element's
  // corners side by side in the order they were added.
  std::vector<int32_t> corners_[3];
};

// The entry at `index`; an index the array does not hold (a face without
// texture coordinates names entry 0 of them) reads as the zero vector.
inline const T3DVector& EntryOrZero(const std::vector<T3DVector>& array, int32_t index) {
  static const T3DVector zero;
  return index >= 0 && static_cast<size_t>(index) < array.size() ? array[index] : zero;
}

inline const std::vector<int32_t>& TElement::Pool(TCornerList list) const {
  return Scene->corners_[static_cast<int>(list)];
}
