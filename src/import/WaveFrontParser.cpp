#include "import/WaveFrontParser.h"

#include <array>
#include <utility>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"

namespace {
const char* const FaceError = "Face Definition Error at line: ";

// The box grows from the origin as vertices are added.
void ZeroBox(T3DScene& scene) { scene.MinZ = scene.MaxZ = scene.MinX = scene.MaxX = scene.MinY = scene.MaxY = 0; }
}  // namespace

TObjParser::TObjParser() : TTokenizer(ObjSyntax) { elementMarks_.reserve(MaxElements); }

bool TObjParser::ParseFile(const std::string& fileName, T3DScene& scene) {
  Scene = &scene;
  bool ok = false;
  try {
    scene.RenderEnabled = false;
    ZeroBox(scene);
    LoadText(fileName);
    ErrorMessage.clear();
    scene.Clear();
    elementMarks_.clear();
    selectedMaterial_ = "default";
    SetCurrentMaterial(selectedMaterial_);
    NextToken();
    while (TokenType != tkEndOfFile) ParseStatement();
    Finish();
    ok = true;
  } catch (const std::exception& e) {
    ErrorMessage = e.what();
  } catch (...) {
    ErrorMessage = "Unknown error while reading the file";
  }
  if (!ok) {
    try {
      scene.Clear();
    } catch (...) {
    }
  }
  MaterialParser.ReleaseText();
  scene.RenderEnabled = true;
  return ok;
}

void TObjParser::ParseStatement() {
  switch (TokenType) {
    case ObjKeyword::V: return ReadVertex();
    case ObjKeyword::VT: return ReadTexCoord();
    case ObjKeyword::VN: return ReadNormal();
    case ObjKeyword::VP: return ReadParamVertex();
    case ObjKeyword::MTLLIB: return MaterialLibrary();
    case ObjKeyword::USEMTL: return UseMaterial();
    case ObjKeyword::G: return Group();
    case ObjKeyword::F: return Element(ekFace);
    case ObjKeyword::L: return Element(ekLine);
    default: NextToken();  // o, s, p, curves, stray tokens: not part of the scene
  }
}

// ---- number statements ----

namespace {
// A statement's numbers with the ones it leaves out taken from `defaults`,
// handed to `add`.
template <int Most, class TAdd>
class TDefaultedNumbers final : public TNumberSink {
public:
  TDefaultedNumbers(const std::array<double, Most>& defaults, TAdd add) : defaults_(defaults), add_(add) {}
  void Take(const double* values, int32_t count) override {
    std::array<double, Most> k;
    for (int i = 0; i < Most; ++i) k[i] = i < count ? values[i] : defaults_[i];
    add_(k);
  }

private:
  std::array<double, Most> defaults_;
  TAdd add_;
};
}  // namespace

// A run of statements of one keyword is read in one pass of the tokenizer;
// the last one of the run, or one that is wrong, comes back here.
template <int Most, class TAdd>
void TObjParser::ReadNumbers(const std::array<double, Most>& defaults, int least, const char* message, TAdd add) {
  TDefaultedNumbers<Most, TAdd> sink(defaults, add);
  double k[Most];
  const int count = NumberStatements(k, least, Most, sink);
  if (count < least || (count == Most && TokenType == tkNumber)) Fail(message, ReadPosition());
  sink.Take(k, count);
}

void TObjParser::ReadVertex() {
  ReadNumbers<4>({0, 0, 0, 1.0}, 3, "Vertex Definition Error at line: ", [this](const auto& k) {
    const T3DVector v{k[0], k[1], k[2], k[3]};
    Scene->AddVertex(v);
    Scene->ExtendBoundingBox(v);
  });
}

void TObjParser::ReadNormal() {
  ReadNumbers<3>({0, 0, 0}, 3, "Vertex Normal Definition Error at line: ",
                 [this](const auto& k) { Scene->AddNormal({k[0], k[1], k[2], 0}); });
}

// The third number is the weight, kept in w. The flips of the import
// options apply as each entry is added.
void TObjParser::ReadTexCoord() {
  ReadNumbers<3>({0, 0, 0}, 1, "Vertex Texture Definition Error at line: ", [this](const auto& k) {
    Scene->AddTexCoord({ReverseU ? 1 - k[0] : k[0], ReverseV ? 1 - k[1] : k[1], 0, k[2]});
  });
}

void TObjParser::ReadParamVertex() {
  ReadNumbers<3>({0, 0, 1.0}, 1, "Vertex Parameter Space Definition Error at line: ",
                 [this](const auto& k) { Scene->AddParamVertex({k[0], k[1], 0, k[2]}); });
}

// ---- materials and groups ----

void TObjParser::MaterialLibrary() {
  NextToken();
  if (TokenType != tkName) Fail("Mtllib Definition Error at line: ", ReadPosition());
  const std::string written(TokenText());
  // The library is always looked for beside the OBJ file.
  const std::string path = FileDir + written.substr(written.find_last_of("\\:") + 1);
  if (!FileSystem::FileExists(path))
    throw EParserError("Material file \"" + written + "\" not found at line: " + std::to_string(LineNumber()));
  MaterialParser.ModelDir = FileDir;
  if (!MaterialParser.ParseFile(path, *Scene)) throw EParserError(MaterialParser.ErrorMessage);
  MaterialParser.ReleaseText();
  // The library cleared the scene, and with it every element and vertex read so far.
  elementMarks_.clear();
  ZeroBox(*Scene);
  SetCurrentMaterial(selectedMaterial_);
}

void TObjParser::UseMaterial() {
  NextToken();
  if (TokenType != tkName) Fail("Invalid Material Name, Error at line: ", ReadPosition());
  selectedMaterial_ = TokenText();
  SetCurrentMaterial(selectedMaterial_);
}

void TObjParser::SetCurrentMaterial(const std::string& name) {
  for (int32_t i = 0; i < Scene->MaterialCount; ++i) {
    if (Scene->Materials[i]->Name == name) {
      CurrentMaterialName = name;
      CurrentMaterialIndex = i;
      return;
    }
  }
  CurrentMaterialName = "default";
  CurrentMaterialIndex = 0;
}

void TObjParser::Group() {
  NextToken();
  for (bool first = true; TokenType == tkName; first = false) {
    Scene->MainGroup.SelectGroup(first, std::string(TokenText()));
    NextToken();
  }
}

// ---- faces and lines ----

void TObjParser::Element(uint8_t kind) {
  const int32_t mark = ReadPosition();
  Scene->AddElement(kind);
  elementMarks_.push_back(mark);
  TElement& element = *Scene->CurrentElement;
  NextToken();
  int32_t v, t = -1, n = -1;
  // The first vertex fixes the form of all the others.
  const TVertexForm form = FirstElementVertex(v, t, n, mark);
  element.HasTexCoords = form.texCoord;
  element.HasNormals = form.normal;
  element.AddVertexIndex(v, t, n);
  while (TokenType == tkNumber) {
    ReadElementVertex(form, v, t, n, mark);
    element.AddVertexIndex(v, t, n);
  }
  element.MaterialIndex = CurrentMaterialIndex;
}

// v, v/vt, v//vn or v/vt/vn, its parts joined by slashes. In the forms v and
// v/vt nothing marks the end of the first vertex, so a second vertex index
// must follow it.
TObjParser::TVertexForm TObjParser::FirstElementVertex(int32_t& v, int32_t& t, int32_t& n, int32_t mark) {
  if (TokenType != tkNumber) Fail(FaceError, mark);
  double parts[3];
  const int32_t count = ReadJoinedNumbers(parts, 3, '/');
  v = FileIndex(parts[0], Scene->VertexCount);
  if (count >= 2) t = FileIndex(parts[1], Scene->TexCoordCount);
  if (count == 3) {
    n = FileIndex(parts[2], Scene->NormalCount);
    return {true, true};
  }
  // A slash that came where the texture index belongs: v//vn.
  if (count == 1 && TokenType == '/') {
    NextToken();
    n = ExpectIndex(Scene->NormalCount, mark);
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
  v = FileIndex(parts[0], Scene->VertexCount);
  if (form.texCoord) t = FileIndex(parts[1], Scene->TexCoordCount);
  if (form.texCoord && form.normal) n = FileIndex(parts[2], Scene->NormalCount);
  if (form.normal && !form.texCoord) {
    ExpectSlash(mark);
    ExpectSlash(mark);
    n = ExpectIndex(Scene->NormalCount, mark);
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
  for (const void* part : {static_cast<const void*>(&element), static_cast<const void*>(element.NormalIndexes),
                           static_cast<const void*>(element.TexCoordIndexes),
                           static_cast<const void*>(&element.VertexCount)})
    __builtin_prefetch(part);
}

void FetchNormalVertices(const TElement& element, const T3DScene& scene) {
  for (int32_t i = 0; i < 3 && i < element.VertexCount; ++i)
    if (const int32_t v = element.VertexIndexes[i]; v >= 0 && v < scene.VertexCount)
      __builtin_prefetch(scene.Vertices.data() + v);
}
}  // namespace

// Each element is checked, turned round for a clockwise file and given its
// normal in one visit.
void TObjParser::Finish() {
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
  if (VertexOrder == 1) ReverseNormals();
}

// Indexes may point forward in the file, so they can only be checked once
// every entry is known; after this nothing reads outside the arrays.
void TObjParser::CheckIndexes(const TElement& element, int32_t mark) const {
  const auto inRange = [](const int32_t* indexes, int32_t used, int32_t count) {
    for (int32_t i = 0; i < used; ++i)
      if (indexes[i] < 0 || indexes[i] >= count) return false;
    return true;
  };
  const bool ok =
      inRange(element.VertexIndexes, element.VertexCount, Scene->VertexCount) &&
      (!element.HasTexCoords || inRange(element.TexCoordIndexes, element.VertexCount, Scene->TexCoordCount)) &&
      (!element.HasNormals || inRange(element.NormalIndexes, element.VertexCount, Scene->NormalCount));
  if (!ok) Fail(FaceError, mark);
}

// Clockwise files: the first vertex stays, the others run backwards, and
// the vertex normals turn round with the faces.
void TObjParser::ReverseWinding(TElement& element) {
  const int32_t n = element.VertexCount;
  for (int32_t i = 1; i <= (n - 1) / 2; ++i) {
    std::swap(element.VertexIndexes[i], element.VertexIndexes[n - i]);
    std::swap(element.NormalIndexes[i], element.NormalIndexes[n - i]);
    std::swap(element.TexCoordIndexes[i], element.TexCoordIndexes[n - i]);
  }
}

void TObjParser::ReverseNormals() {
  for (int32_t i = 0; i < Scene->NormalCount; ++i) {
    T3DVector& normal = Scene->Normals[i];
    normal.x = -normal.x;
    normal.y = -normal.y;
    normal.z = -normal.z;
  }
}

void TObjParser::Fail(const char* message, int32_t mark) const {
  throw EParserError(message + std::to_string(LineAt(mark)));
}
