#include "import/WaveFrontParser.h"

#include "import/TextureLoader.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "process/MeshToScene.h"
#include "scene/Mesh.h"
#include "scene/Structure3D.h"

namespace {
const char* const FaceError = "Face Definition Error at line: ";

// The box grows from the origin as vertices are added.
void ZeroBox(T3DScene& scene) { scene.MinZ = scene.MaxZ = scene.MinX = scene.MaxX = scene.MinY = scene.MaxY = 0; }
}  // namespace

namespace {
// The library beside the OBJ file, by the name after its last backslash or colon.
// Where the library was always looked for, beside the model under the name
// after its last backslash or colon; then the ways people write names.
std::string LibraryBesideModel(const std::string& folder, const std::string& written) {
  const std::string path = folder + written.substr(written.find_last_of("\\:") + 1);
  if (FileSystem::FileExists(path)) return path;
  return ResolveModelFile(written, {folder});
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

TObjParser::TObjParser() : TTokenizer(ObjSyntax), ResolveLibrary(LibraryBesideModel) {
  elementMarks_.reserve(MaxElements);
  // The library's pictures decode while the model is read.
  MaterialParser.FinishPictures = false;
}

bool TObjParser::ParseFile(const std::string& fileName, T3DScene& scene) {
  mesh_ = nullptr;
  return Parse(fileName, scene);
}

bool TObjParser::ParseFile(const std::string& fileName, T3DScene& scene, TMesh& mesh) {
  mesh_ = &mesh;
  const bool ok = Parse(fileName, scene);
  if (ok) MoveLibraryIntoMesh();
  mesh_ = nullptr;
  scene.Clear();
  return ok;
}

// Materials and groups were built in the scene as a scene reading builds
// them; the mesh takes them over.
void TObjParser::MoveLibraryIntoMesh() {
  TMesh library = SceneToMesh(*Scene);
  mesh_->Materials = std::move(library.Materials);
  mesh_->Groups = std::move(library.Groups);
  mesh_->IndexCorners();
}

bool TObjParser::Parse(const std::string& fileName, T3DScene& scene) {
  Scene = &scene;
  CapacityExceeded = false;
  bool ok = false;
  try {
    ZeroBox(scene);
    LoadText(fileName);
    ErrorMessage.clear();
    fileName_ = FileSystem::FileName(fileName);
    tolerant_ = false;
    try {
      ReadText();
    } catch (const EParserError& refusal) {
      // Refused for its syntax: the same text once more, by the tolerant
      // rules. Where they fail before that point, the first refusal stands.
      const int32_t refusedAt = ReadPosition();
      tolerant_ = true;
      try {
        ReadText();
      } catch (const std::exception&) {
        if (ReadPosition() < refusedAt) throw refusal;
        throw;
      }
    }
    ok = true;
  } catch (const ELoaderError& e) {
    ErrorMessage = e.what();
    CapacityExceeded = true;
  } catch (const std::exception& e) {
    ErrorMessage = e.what();
  } catch (...) {
    ErrorMessage = "Unknown error while reading the file";
  }
  MaterialParser.Textures.Finish();
  if (!ok) {
    Warnings.clear();
    try {
      scene.Clear();
    } catch (...) {
    }
  }
  MaterialParser.ReleaseText();
  Chunks.Clear();
  return ok;
}

void TObjParser::ReadText() {
  Rewind();
  Warnings.clear();
  ClearModel();
  MaterialParser.Textures.Finish();
  Scene->Clear();
  elementMarks_.clear();
  objects_.clear();
  usedMaterials_.clear();
  found_ = groupSeen_ = libraryRead_ = libraryMissing_ = false;
  mendedFaces_ = colouredVertices_ = countFrom_ = 0;
  selectedMaterial_ = "default";
  SetCurrentMaterial(selectedMaterial_);
  // The tolerant reading reads everything itself, as it always has.
  if (tolerant_)
    Chunks.Clear();
  else
    Chunks.Read(*this, ReverseU, ReverseV);
  NextToken();
  while (TokenType != tkEndOfFile) ParseStatement();
  Finish();
  WarnAboutText(found_, fileName_, "OBJ statement", Warnings);
}

// ---- the model filled ----

// A reading into a mesh is the rare one: the branch costs the scene's
// reading nothing measurable. The box grows by the vertices the scene took,
// those that fit included when a run passes its capacity.
template <int32_t Keyword>
void TObjParser::AddEntries(std::span<const T3DVector> entries) {
  if (mesh_) [[unlikely]] {
    std::vector<T3DVector>& array = Keyword == ObjKeyword::V    ? mesh_->Positions
                                    : Keyword == ObjKeyword::VT ? mesh_->TexCoords
                                    : Keyword == ObjKeyword::VN ? mesh_->Normals
                                                                : mesh_->ParamVertices;
    array.insert(array.end(), entries.begin(), entries.end());
    return;
  }
  if constexpr (Keyword == ObjKeyword::VT) Scene->AddTexCoords(entries);
  if constexpr (Keyword == ObjKeyword::VN) Scene->AddNormals(entries);
  if constexpr (Keyword == ObjKeyword::VP) Scene->AddParamVertices(entries);
  if constexpr (Keyword == ObjKeyword::V) {
    const int32_t from = Scene->VertexCount;
    const auto extend = [&] {
      for (int32_t i = from; i < Scene->VertexCount; ++i) Scene->ExtendBoundingBox(Scene->Vertices[i]);
    };
    try {
      Scene->AddVertices(entries);
    } catch (const ELoaderError&) {
      extend();
      throw;
    }
    extend();
  }
}

int32_t TObjParser::VertexTotal() const {
  return mesh_ ? static_cast<int32_t>(mesh_->Positions.size()) : Scene->VertexCount;
}

int32_t TObjParser::TexCoordTotal() const {
  return mesh_ ? static_cast<int32_t>(mesh_->TexCoords.size()) : Scene->TexCoordCount;
}

int32_t TObjParser::NormalTotal() const {
  return mesh_ ? static_cast<int32_t>(mesh_->Normals.size()) : Scene->NormalCount;
}

int32_t TObjParser::ElementTotal() const { return mesh_ ? mesh_->ElementCount() : Scene->ElementCount; }

// A group of the scene holds no more than the scene's elements; a mesh's
// groups hold them all, so the list grows past that bound here.
void TObjParser::AddToCurrentGroup(int32_t element) {
  TGroup& group = *Scene->MainGroup.CurrentGroup;
  if (mesh_)
    group.ElementIndexes.push_back(element);
  else
    group.AddElementIndex(element);
}

// The entries and elements read so far; the scene's materials stay.
void TObjParser::ClearModel() {
  ZeroBox(*Scene);
  if (mesh_) *mesh_ = TMesh();
}

void TObjParser::ParseStatement() {
  if (TokenType >= ObjKeyword::V) found_ = true;
  switch (TokenType) {
    case ObjKeyword::V: return ReadVertex();
    case ObjKeyword::VT: return ReadTexCoord();
    case ObjKeyword::VN: return ReadNormal();
    case ObjKeyword::VP: return ReadParamVertex();
    case ObjKeyword::MTLLIB: return MaterialLibrary();
    case ObjKeyword::USEMTL: return UseMaterial();
    case ObjKeyword::G: return Group();
    case ObjKeyword::O: return Object();
    case ObjKeyword::F: return Element(ekFace);
    case ObjKeyword::L: return Element(ekLine);
    default: NextToken();  // s, p, curves, stray tokens: not part of the scene
  }
}

// ---- number statements ----

// A run of statements of one keyword is read in one pass of the tokenizer;
// the last one of the run, or one that is wrong, comes back here.
template <int32_t Keyword>
bool TObjParser::ReadNumbers(double* k) {
  if (TakeStretch()) return true;
  constexpr TEntryStatement form = EntryStatement(Keyword);
  const auto add = [this](const double* values, int32_t count) {
    const T3DVector entry = StatementEntry<Keyword>(values, count, ReverseU, ReverseV);
    AddEntries<Keyword>({&entry, 1});
  };
  TNumberSinkOf sink(add);
  try {
    const int32_t count = NumberStatements(k, form.Least, form.Most, sink);
    if (count < form.Least || (count == form.Most && TokenType == tkNumber)) return false;
    add(k, count);
  } catch (const ELoaderError& e) {
    EntriesFull(e, Keyword);
  }
  return true;
}

bool TObjParser::TakeStretch() {
  const TEntryStretch* stretch = Chunks.At(TokenStart());
  if (!stretch || stretch->Refused) return false;
  const T3DVector* entry = stretch->Entries;
  for (const TEntryStretch::TRun& run : stretch->Runs) {
    const auto add = [&](auto keyword) {
      AddEntries<decltype(keyword)::value>({entry, static_cast<size_t>(run.Count)});
      entry += run.Count;
    };
    try {
      WithEntryKeyword(run.Keyword, add);
    } catch (const ELoaderError& e) {
      EntriesFull(e, run.Keyword);
    }
  }
  Seek(stretch->Resume);
  return true;
}

void TObjParser::EntriesFull(const ELoaderError& e, int32_t keyword) const {
  const int64_t count = CountStatements(countFrom_, EntryStatement(keyword).Keyword);
  throw ELoaderError(CapacityReached(e.what(), count, MaxVertices));
}

void TObjParser::ReadVertex() {
  double k[4];
  if (ReadNumbers<ObjKeyword::V>(k)) return;
  const int32_t mark = ReadPosition();
  if (!tolerant_ || !ColouredVertex(k)) Fail("Vertex Definition Error at line: ", mark);
}

// x y z r g b: the position is kept, the colour has no place in the scene.
bool TObjParser::ColouredVertex(const double* k) {
  if (TokenType != tkNumber) return false;
  double colour[3];
  if (TTokenizer::ReadNumbers(colour, 3) != 2 || TokenType == tkNumber) return false;
  const T3DVector vertex{k[0], k[1], k[2], 1.0};
  AddEntries<ObjKeyword::V>({&vertex, 1});
  ++colouredVertices_;
  return true;
}

void TObjParser::ReadNormal() {
  double k[3];
  if (!ReadNumbers<ObjKeyword::VN>(k)) Fail("Vertex Normal Definition Error at line: ", ReadPosition());
}

void TObjParser::ReadTexCoord() {
  double k[3];
  if (!ReadNumbers<ObjKeyword::VT>(k)) Fail("Vertex Texture Definition Error at line: ", ReadPosition());
}

void TObjParser::ReadParamVertex() {
  double k[3];
  if (!ReadNumbers<ObjKeyword::VP>(k)) Fail("Vertex Parameter Space Definition Error at line: ", ReadPosition());
}

// ---- materials and groups ----

void TObjParser::MaterialLibrary() {
  if (tolerant_) return TolerantLibrary();
  NextToken();
  if (TokenType != tkName) Fail("Mtllib Definition Error at line: ", ReadPosition());
  const std::string written(TokenText());
  const std::string path = ResolveLibrary(FileDir, written);
  if (path.empty())
    throw EParserError("Material file " + Quoted(written) + " not found at line: " + std::to_string(LineNumber()));
  ReadLibrary(path, written);
}

// The first name, then the whole rest of the line as one name, then the
// other names in turn: the first that resolves is read.
void TObjParser::TolerantLibrary() {
  const std::string_view line = TakeLine(false);
  std::vector<std::string> names = LineWords(line);
  if (names.size() > 1) names.insert(names.begin() + 1, LineName(line));
  if (names.empty()) names.push_back(LineNameOrToken("Mtllib Definition Error at line: "));
  else NextToken();
  for (const std::string& name : names) {
    if (const std::string path = ResolveLibrary(FileDir, name); !path.empty()) return ReadLibrary(path, name);
  }
  Warn("Material library " + Quoted(LineName(line).empty() ? names.front() : LineName(line)) +
       " not found: the default material is used.");
  libraryMissing_ = true;
}

void TObjParser::ReadLibrary(const std::string& path, const std::string& written) {
  MaterialParser.ModelDir = FileDir;
  const bool ok = MaterialParser.ParseFile(path, *Scene, tolerant_);
  Warnings.insert(Warnings.end(), MaterialParser.Warnings.begin(), MaterialParser.Warnings.end());
  if (!ok) {
    switch (MaterialParser.Failure) {
      case TMtlParser::TFailure::Capacity: throw ELoaderError(MaterialParser.ErrorMessage);
      case TMtlParser::TFailure::Statement:
        throw EMtlParserError(MaterialParser.ErrorMessage + " of " + Quoted(FileSystem::FileName(path)));
      default:
        if (!tolerant_) throw EParserError(MaterialParser.ErrorMessage);
        Warn("Material library " + Quoted(written) + " cannot be read: the default material is used.");
        libraryMissing_ = true;
        return;
    }
  }
  MaterialParser.ReleaseText();
  // The library cleared the scene, and with it every element and vertex read so far.
  elementMarks_.clear();
  objects_.clear();
  ClearModel();
  countFrom_ = ReadPosition();
  libraryRead_ = true;
  SetCurrentMaterial(selectedMaterial_);
}

std::string TObjParser::LineNameOrToken(const char* message) {
  if (std::string name = LineName(TakeLine(false)); !name.empty()) {
    NextToken();
    return name;
  }
  NextToken();
  if (TokenType != tkName) Fail(message, ReadPosition());
  return std::string(TokenText());
}

void TObjParser::UseMaterial() {
  if (tolerant_) {
    // The name is the rest of the line, so one without it names the
    // material without a name that a library may hold (Blender writes it).
    const int32_t line = LineNumber();
    selectedMaterial_ = LineName(TakeLine(false));
    NextToken();
    if (selectedMaterial_.empty() && MaterialNamed("") < 0) {
      Warn("\"usemtl\" at line " + std::to_string(line) + " names no material: its faces get the default material.");
      return SetCurrentMaterial(selectedMaterial_);
    }
  } else {
    const int32_t line = LineNumber();
    NextToken();
    if (TokenType != tkName) Fail("Invalid Material Name, Error at line: ", ReadPosition());
    selectedMaterial_ = TokenText();
    // A library's material without a name is what a "usemtl" without one
    // selects; the word on the next line then starts a statement. Only a
    // library read by the tolerant rules holds such a material.
    if (LineNumber() > line && MaterialNamed("") >= 0) return SetCurrentMaterial(selectedMaterial_ = "");
  }
  if (std::find(usedMaterials_.begin(), usedMaterials_.end(), selectedMaterial_) == usedMaterials_.end())
    usedMaterials_.push_back(selectedMaterial_);
  SetCurrentMaterial(selectedMaterial_);
}

// The first material of that name; -1 when the scene has none.
int32_t TObjParser::MaterialNamed(const std::string& name) const {
  for (int32_t i = 0; i < Scene->MaterialCount; ++i)
    if (Scene->Materials[i]->Name == name) return i;
  return -1;
}

void TObjParser::SetCurrentMaterial(const std::string& name) {
  const int32_t found = MaterialNamed(name);
  CurrentMaterialName = found < 0 ? "default" : name;
  CurrentMaterialIndex = std::max(found, 0);
}

void TObjParser::Group() {
  groupSeen_ = true;
  if (tolerant_) {
    const std::vector<std::string> names = LineWords(TakeLine(false));
    NextToken();
    for (size_t i = 0; i < names.size(); ++i) Scene->MainGroup.SelectGroup(i == 0, names[i]);
    if (!names.empty()) return;
  } else {
    NextToken();
  }
  for (bool first = true; TokenType == tkName; first = false) {
    Scene->MainGroup.SelectGroup(first, std::string(TokenText()));
    NextToken();
  }
}

// Objects stand for groups in files that have none; the name token stays
// current on the exact reading, to be passed over as before.
void TObjParser::Object() {
  std::string name;
  if (tolerant_) {
    name = LineName(TakeLine(false));
    NextToken();
  } else {
    NextToken();
    if (TokenType == tkName) name = TokenText();
  }
  if (!name.empty()) objects_.push_back({ElementTotal(), std::move(name)});
}

// The group tree that "g" statements in the places of the "o" ones would build.
void TObjParser::GroupByObjects() {
  TMainGroup& groups = Scene->MainGroup;
  groups.Clear();
  size_t next = 0;
  const int32_t count = ElementTotal();
  for (int32_t e = 0; e <= count; ++e) {
    for (; next < objects_.size() && objects_[next].firstElement <= e; ++next)
      groups.SelectGroup(true, objects_[next].name);
    if (e < count) AddToCurrentGroup(e);
  }
}

// ---- faces and lines ----

void TObjParser::Element(uint8_t kind) {
  const int32_t mark = ReadPosition();
  if (mesh_) [[unlikely]]
    return MeshElement(kind, mark);
  try {
    Scene->AddElement(kind);
  } catch (const ELoaderError& e) {
    ElementsFull(e);
  }
  elementMarks_.push_back(mark);
  TElement& element = *Scene->CurrentElement;
  NextToken();
  int32_t v, t = -1, n = -1;
  // The first vertex fixes the form of all the others.
  const TVertexForm form = FirstElementVertex(v, t, n, mark);
  element.HasTexCoords = form.texCoord;
  element.HasNormals = form.normal;
  element.AddVertexIndex(v, t, n);
  try {
    while (TokenType == tkNumber) {
      ReadElementVertex(form, v, t, n, mark);
      element.AddVertexIndex(v, t, n);
    }
  } catch (const ELoaderError& e) {
    // The vertex that did not fit has been read; the rest are counted.
    int64_t count = element.VertexCount + 1;
    for (; TokenType == tkNumber; ++count) ReadElementVertex(form, v, t, n, mark);
    throw ELoaderError(CapacityReached(e.what(), count, MaxElementVertices));
  }
  element.MaterialIndex = CurrentMaterialIndex;
}

// An element of any number of corners, in the mesh's shape.
void TObjParser::MeshElement(uint8_t kind, int32_t mark) {
  AddToCurrentGroup(mesh_->ElementCount());
  elementMarks_.push_back(mark);
  NextToken();
  int32_t v, t = -1, n = -1;
  const TVertexForm form = FirstElementVertex(v, t, n, mark);
  // An index that names no entry may come out as NoIndex; it is kept out of
  // range so that the check after the text still sees it.
  const auto named = [](bool present, int32_t index) {
    if (!present) return TMeshCorner::NoIndex;
    return index == TMeshCorner::NoIndex ? std::numeric_limits<int32_t>::min() : index;
  };
  const auto add = [&] { mesh_->Corners.push_back({named(true, v), named(form.texCoord, t), named(form.normal, n)}); };
  int32_t corners = 1;
  add();
  for (; TokenType == tkNumber; ++corners) {
    ReadElementVertex(form, v, t, n, mark);
    add();
  }
  mesh_->AddElement(kind, corners, CurrentMaterialIndex);
}

void TObjParser::ElementsFull(const ELoaderError& e) const {
  const int64_t count = CountStatements(countFrom_, "F") + CountStatements(countFrom_, "L");
  throw ELoaderError(CapacityReached(e.what(), count, MaxElements));
}

// v, v/vt, v//vn or v/vt/vn, its parts joined by slashes. In the forms v and
// v/vt nothing marks the end of the first vertex, so a second vertex index
// must follow it.
TObjParser::TVertexForm TObjParser::FirstElementVertex(int32_t& v, int32_t& t, int32_t& n, int32_t mark) {
  if (TokenType != tkNumber) Fail(FaceError, mark);
  double parts[3];
  const int32_t count = ReadJoinedNumbers(parts, 3, '/');
  v = FileIndex(parts[0], VertexTotal());
  if (count >= 2) t = FileIndex(parts[1], TexCoordTotal());
  if (count == 3) {
    n = FileIndex(parts[2], NormalTotal());
    return {true, true};
  }
  // A slash that came where the texture index belongs: v//vn.
  if (count == 1 && TokenType == '/') {
    NextToken();
    n = ExpectIndex(NormalTotal(), mark);
    return {false, true};
  }
  if (TokenType != tkNumber) Fail(FaceError, mark);
  return {count == 2, false};
}

// A vertex after the first, in the form of the first.
void TObjParser::ReadElementVertex(TVertexForm form, int32_t& v, int32_t& t, int32_t& n, int32_t mark) {
  double parts[3];
  const int32_t wanted = form.texCoord ? (form.normal ? 3 : 2) : 1;
  if (ReadJoinedNumbers(parts, wanted, '/') != wanted) Fail(FaceError, mark);
  v = FileIndex(parts[0], VertexTotal());
  if (form.texCoord) t = FileIndex(parts[1], TexCoordTotal());
  if (form.texCoord && form.normal) n = FileIndex(parts[2], NormalTotal());
  if (form.normal && !form.texCoord) {
    ExpectSlash(mark);
    ExpectSlash(mark);
    n = ExpectIndex(NormalTotal(), mark);
  }
}

// File indexes count from 1; negative ones count back from the last entry
// defined so far. 0 and everything out of range are caught by CheckIndexes.
int32_t TObjParser::FileIndex(double value, int32_t count) {
  const int32_t index = Truncate(value);
  return index < 0 ? count + index : index - 1;
}

int32_t TObjParser::ExpectIndex(int32_t count, int32_t mark) {
  if (TokenType != tkNumber) Fail(FaceError, mark);
  const int32_t index = FileIndex(TokenValue, count);
  NextToken();
  return index;
}

void TObjParser::ExpectSlash(int32_t mark) {
  if (TokenType != '/') Fail(FaceError, mark);
  NextToken();
}

// ---- finishing ----

namespace {
// A face points anywhere in the vertex array, so the elements a few places
// ahead are fetched while one is finished: first the element, then, once
// that has come, the vertices its normal reads.
constexpr int32_t ElementsAhead = 8;
constexpr int32_t VerticesAhead = 4;

void FetchElement(const TElement& element) {
  __builtin_prefetch(&element);
  __builtin_prefetch(&element.VertexCount);
}

void FetchNormalVertices(const TElement& element, const T3DScene& scene) {
  for (int32_t i = 0; i < 3 && i < element.VertexCount; ++i)
    if (const int32_t v = element.VertexIndex(i); v >= 0 && v < scene.VertexCount)
      __builtin_prefetch(scene.Vertices.data() + v);
}
}  // namespace

void TObjParser::Finish() {
  if (mesh_)
    FinishMeshElements();
  else
    FinishElements();
  if (VertexOrder == 1) ReverseNormals();
  if (!groupSeen_ && !objects_.empty()) GroupByObjects();
  if (mendedFaces_ > 0)
    Warn("Faces that name texture coordinates or normals the file does not define are read without them: " +
         std::to_string(mendedFaces_) + " faces.");
  if (colouredVertices_ > 0) Warn("Vertex colours are not read: " + std::to_string(colouredVertices_) + " vertices.");
  WarnUnknownMaterials();
}

// Each element is checked, turned round for a clockwise file and given its
// normal in one visit.
void TObjParser::FinishElements() {
  const int32_t count = Scene->ElementCount;
  for (int32_t e = 0; e < count; ++e) {
    if (e + ElementsAhead < count) FetchElement(*Scene->Elements[e + ElementsAhead]);
    if (e + VerticesAhead < count) FetchNormalVertices(*Scene->Elements[e + VerticesAhead], *Scene);
    TElement& element = *Scene->Elements[e];
    CheckIndexes(element, elementMarks_[e]);
    if (element.Kind != ekFace) continue;
    if (VertexOrder == 1) ReverseWinding(element);
    element.ComputeNormal();
  }
}

// The same checks and turns over the mesh's corners.
void TObjParser::FinishMeshElements() {
  mesh_->IndexCorners();
  for (int32_t e = 0; e < mesh_->ElementCount(); ++e) {
    CheckCorners(e, elementMarks_[e]);
    TMeshCorner* corners = mesh_->Corners.data() + mesh_->CornerStarts()[e];
    if (mesh_->Kinds[e] == ekFace && VertexOrder == 1) std::reverse(corners + 1, corners + mesh_->CornerCounts[e]);
  }
}

// A name of no material of the library; without a library no name is
// expected to be found, and when one failed its warning stands for them all.
void TObjParser::WarnUnknownMaterials() {
  if (!libraryRead_ || libraryMissing_) return;
  for (const std::string& name : usedMaterials_) {
    if (MaterialNamed(name) < 0) Warn("Material " + Quoted(name) + " is not defined: its faces get the default material.");
  }
}

// Indexes may point forward in the file, so they can only be checked once
// every entry is known; after this nothing reads outside the arrays. The
// tolerant reading drops the texture coordinates or normals of a face that
// names ones the file lacks, so that the face is read as one without them.
void TObjParser::CheckIndexes(TElement& element, int32_t mark) {
  const auto inRange = [&element](TCornerList list, int32_t count) {
    return std::ranges::all_of(element.Indexes(list), [count](int32_t index) { return index >= 0 && index < count; });
  };
  const bool texCoords = !element.HasTexCoords || inRange(TCornerList::TexCoord, Scene->TexCoordCount);
  const bool normals = !element.HasNormals || inRange(TCornerList::Normal, Scene->NormalCount);
  const bool vertices = inRange(TCornerList::Vertex, Scene->VertexCount);
  if (vertices && texCoords && normals) return;
  MendIndexes(vertices, texCoords, normals, mark);
  if (!texCoords) {
    element.HasTexCoords = false;
    std::ranges::fill(element.Indexes(TCornerList::TexCoord), 0);
  }
  if (!normals) {
    element.HasNormals = false;
    std::ranges::fill(element.Indexes(TCornerList::Normal), 0);
  }
}

// A corner without an entry of a kind holds NoIndex; a named index out of
// range never does (see MeshElement).
void TObjParser::CheckCorners(int32_t e, int32_t mark) {
  TMeshCorner* begin = mesh_->Corners.data() + mesh_->CornerStarts()[e];
  TMeshCorner* end = begin + mesh_->CornerCounts[e];
  const auto inRange = [&](int32_t TMeshCorner::*index, size_t count) {
    return std::all_of(begin, end, [&](const TMeshCorner& c) {
      return c.*index == TMeshCorner::NoIndex || (c.*index >= 0 && static_cast<size_t>(c.*index) < count);
    });
  };
  const bool texCoords = inRange(&TMeshCorner::TexCoord, mesh_->TexCoords.size());
  const bool normals = inRange(&TMeshCorner::Normal, mesh_->Normals.size());
  const bool vertices = inRange(&TMeshCorner::Position, mesh_->Positions.size()) &&
                        std::none_of(begin, end, [](const TMeshCorner& c) { return c.Position < 0; });
  if (vertices && texCoords && normals) return;
  MendIndexes(vertices, texCoords, normals, mark);
  for (TMeshCorner* c = begin; c != end; ++c) {
    if (!texCoords) c->TexCoord = TMeshCorner::NoIndex;
    if (!normals) c->Normal = TMeshCorner::NoIndex;
  }
}

void TObjParser::MendIndexes(bool vertices, bool texCoords, bool normals, int32_t mark) {
  if (!vertices || !tolerant_) Fail(FaceError, mark);
  if (!texCoords || !normals) ++mendedFaces_;
}

// Clockwise files: the first vertex stays, the others run backwards, and
// the vertex normals turn round with the faces.
void TObjParser::ReverseWinding(TElement& element) {
  if (element.VertexCount < 2) return;
  for (const TCornerList list : {TCornerList::Vertex, TCornerList::Normal, TCornerList::TexCoord}) {
    const std::span<int32_t> indexes = element.Indexes(list);
    std::reverse(indexes.begin() + 1, indexes.end());
  }
}

void TObjParser::ReverseNormals() {
  T3DVector* normals = mesh_ ? mesh_->Normals.data() : Scene->Normals.data();
  for (int32_t i = 0; i < NormalTotal(); ++i) {
    T3DVector& normal = normals[i];
    normal.x = -normal.x;
    normal.y = -normal.y;
    normal.z = -normal.z;
  }
}

void TObjParser::Fail(const char* message, int32_t mark) const {
  throw EParserError(message + std::to_string(LineAt(mark)));
}
