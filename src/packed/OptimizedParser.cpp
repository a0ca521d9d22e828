#include "packed/OptimizedParser.h"

#include <strings.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "import/Tokenizer.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace {

constexpr int32_t FileVersion = 1;
const char* const Magic = "PK3D";
const char* const NoTexture = "notexture";

void WriteInt32(ByteStream& stream, int32_t value) { stream.WriteLE32(static_cast<uint32_t>(value)); }
int32_t ReadInt32(ByteStream& stream) { return static_cast<int32_t>(stream.ReadLE32()); }

// The largest file a scene can fill: every material with the longest texture
// name a loaded texture can have (a path the system can open), every
// coordinate array full, every element a face of the most vertices. The
// lines of a full scene are smaller than its faces.
constexpr uint64_t MaxTextureName = PATH_MAX - 1;
constexpr uint64_t MaxFileSize = 4 + 4 + 4 + (MaxMaterials - 1) * (3 * 8 + MaxTextureName + 1) +
                                 4 + MaxVertices * 24 + 4 + MaxVertices * 24 + 4 + MaxVertices * 16 +
                                 4 + 4 + uint64_t{MaxElements} * (4 + 3 * 4 * MaxElementVertices + 2 + 4 + 24);

bool SameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

int32_t CountElements(const T3DScene& scene, uint8_t kind) {
  int32_t count = 0;
  for (int32_t e = 0; e < scene.ElementCount; ++e)
    if (scene.Elements[e]->Kind == kind) ++count;
  return count;
}

void WriteIndexes(ByteStream& stream, const TElement& element, TCornerList list) {
  for (int32_t i = 0; i < element.VertexCount; ++i) WriteInt32(stream, element.Index(list, i));
}

// The colour channels are the truncation of 255 × the value read,
// saturated as the material library reader does, so that every scene it
// built loads back. A value that is no number at all refuses the file.
int32_t TruncateChannel(double value) {
  if (std::isnan(value)) throw EOptimizedParser("Colour value is not a number");
  return Truncate(255 * value);
}

// An element holds at most MaxElementVertices vertices.
int32_t ReadElementSize(ByteStream& stream) {
  const int32_t n = ReadInt32(stream);
  if (n < 0 || n > MaxElementVertices)
    throw EOptimizedParser("Element of " + std::to_string(n) + " vertices");
  return n;
}

// Indexes the scene follows must address an entry in use (limit = the
// count); those of a list whose flag is off are kept too, and some scene
// checks read them, so they must at least lie within the capacity (limit =
// MaxVertices). One past the entries there reads as the zero vector.
void ReadIndexes(ByteStream& stream, std::span<int32_t> slots, int32_t limit) {
  for (int32_t& slot : slots) {
    const int32_t index = ReadInt32(stream);
    if (index < 0 || index >= limit) throw EOptimizedParser("Index " + std::to_string(index) + " out of range");
    slot = index;
  }
}

// Stored as MaterialIndex − 1, so −1 stands for material 0.
int32_t ReadMaterialIndex(ByteStream& stream, const T3DScene& scene) {
  const int64_t index = int64_t{ReadInt32(stream)} + 1;
  if (index < 0 || index >= scene.MaterialCount)
    throw EOptimizedParser("Material " + std::to_string(index) + " out of range");
  return static_cast<int32_t>(index);
}

T3DVector ReadPoint(ByteStream& stream) {
  T3DVector v;
  v.x = stream.ReadLEDouble();
  v.y = stream.ReadLEDouble();
  v.z = stream.ReadLEDouble();
  return v;
}

void WritePoint(ByteStream& stream, const T3DVector& v) {
  stream.WriteLEDouble(v.x);
  stream.WriteLEDouble(v.y);
  stream.WriteLEDouble(v.z);
}

namespace fs = std::filesystem;

// A picture of the model that no file holds, written beside the .p3d.
struct TEmbeddedPicture {
  std::string Path;
  const TBitmap24* Bitmap;
};

// The texture names a .p3d stores, read against its own folder, and the
// embedded pictures it needs written for them.
class TTextureNaming {
public:
  TTextureNaming(const T3DScene& scene, const std::string& p3dPath)
      : dir_(FileSystem::FileDir(p3dPath)), stem_(FileSystem::ChangeFileExt(p3dPath, "")) {
    for (int32_t m = 0; m < scene.MaterialCount; ++m)
      for (const TMmapK* map : MapsOf(*scene.Materials[m]))
        if (!map->SourcePath.empty()) inputs_.insert(Canonical(map->SourcePath));
  }

  std::string StoredName(const TMmapK& map) {
    if (!map.Loaded) return NoTexture;
    if (map.Embedded) return EmbeddedName(map);
    if (map.SourcePath.empty()) return map.FileName;
    return FileName(map);
  }

  std::vector<TEmbeddedPicture> Pictures;

private:
  static std::vector<const TMmapK*> MapsOf(const TMaterial& m) { return {&m.MapKa, &m.MapKd, &m.MapKs, &m.MapD, &m.MapNs}; }

  static std::string Canonical(const std::string& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
  }

  // The name as the model wrote it while it still leads to the picture
  // from the .p3d's folder (the bytes of a .p3d saved beside its model),
  // else the way from that folder to the picture.
  std::string FileName(const TMmapK& map) const {
    std::error_code ec;
    const std::string found = ResolveModelFile(map.FileName, {dir_});
    if (!found.empty() && fs::equivalent(found, map.SourcePath, ec)) return map.FileName;
    const fs::path way = fs::relative(map.SourcePath, dir_.empty() ? "." : dir_, ec);
    return ec || way.empty() ? map.SourcePath : way.string();
  }

  // <p3d name>_<n>.png, one per embedded picture, never the name of a
  // picture the scene was read from.
  std::string EmbeddedName(const TMmapK& map) {
    if (const auto known = embedded_.find(map.FileName); known != embedded_.end()) return known->second;
    std::string path;
    do path = stem_ + "_" + std::to_string(++count_) + ".png";
    while (inputs_.count(Canonical(path)) > 0);
    Pictures.push_back({path, map.Bitmap.get()});
    return embedded_[map.FileName] = FileSystem::FileName(path);
  }

  std::string dir_;
  std::string stem_;
  std::set<std::string> inputs_;
  std::map<std::string, std::string> embedded_;
  int32_t count_ = 0;
};

}  // namespace

// ---- writing ----

bool TOptimizedParser::SaveToFile(const std::string& fileName, T3DScene& scene, TOutputName naming) {
  Scene = &scene;
  if (scene.VertexCount <= 0) {
    ErrorMessage = "Nothing to save.";
    FailureReason = ErrorMessage;
    return false;
  }
  WrittenTextures.clear();
  try {
    const std::string path = OutputPath(fileName, ".p3d", naming);
    TTextureNaming names(scene, path);
    std::vector<std::string> textures;
    for (int32_t m = 1; m < scene.MaterialCount; ++m) textures.push_back(names.StoredName(scene.Materials[m]->MapKd));
    ByteStream stream;
    WriteSignature(stream, Magic);
    WriteInt32(stream, FileVersion);
    WriteMaterials(stream, textures);
    WriteCoordinates(stream);
    WriteElements(stream);
    std::string why;
    // The pictures first: a .p3d on disk finds every texture it names.
    for (const TEmbeddedPicture& picture : names.Pictures) {
      if (!ImageFile::WritePNG(picture.Path, *picture.Bitmap, &why)) throw EFileError(why);
      WrittenTextures.push_back(picture.Path);
    }
    if (!FileSystem::WriteFileAtomic(path, stream.Bytes(), &why)) throw EFileError(why);
    return true;
  } catch (const std::exception& e) {
    FailureReason = e.what();
    return false;
  }
}

// Material 0, "default", exists in every scene and is not stored.
void TOptimizedParser::WriteMaterials(ByteStream& stream, const std::vector<std::string>& textures) const {
  WriteInt32(stream, Scene->MaterialCount - 1);
  for (int32_t m = 1; m < Scene->MaterialCount; ++m) {
    const TMaterial& material = *Scene->Materials[m];
    stream.WriteLEDouble(material.Kd.Rf);
    stream.WriteLEDouble(material.Kd.Gf);
    stream.WriteLEDouble(material.Kd.Bf);
    WriteCString(stream, textures[m - 1]);
  }
}

void TOptimizedParser::WriteCoordinates(ByteStream& stream) const {
  const T3DScene& scene = *Scene;
  WriteInt32(stream, scene.VertexCount);
  for (int32_t i = 0; i < scene.VertexCount; ++i) WritePoint(stream, scene.Vertices[i]);
  WriteInt32(stream, scene.NormalCount);
  for (int32_t i = 0; i < scene.NormalCount; ++i) WritePoint(stream, scene.Normals[i]);
  WriteInt32(stream, scene.TexCoordCount);
  for (int32_t i = 0; i < scene.TexCoordCount; ++i) {
    stream.WriteLEDouble(scene.TexCoords[i].x);
    stream.WriteLEDouble(scene.TexCoords[i].y);
  }
}

// All faces first, then all lines, each kind in the order of Elements.
void TOptimizedParser::WriteElements(ByteStream& stream) const {
  const T3DScene& scene = *Scene;
  WriteInt32(stream, CountElements(scene, ekFace));
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& face = *scene.Elements[e];
    if (face.Kind != ekFace) continue;
    WriteInt32(stream, face.VertexCount);
    WriteIndexes(stream, face, TCornerList::Vertex);
    stream.WriteU8(face.HasNormals ? 1 : 0);
    WriteIndexes(stream, face, TCornerList::Normal);
    stream.WriteU8(face.HasTexCoords ? 1 : 0);
    WriteIndexes(stream, face, TCornerList::TexCoord);
    WriteInt32(stream, face.MaterialIndex - 1);
    WritePoint(stream, face.Normal);
  }
  WriteInt32(stream, CountElements(scene, ekLine));
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& line = *scene.Elements[e];
    if (line.Kind != ekLine) continue;
    WriteInt32(stream, line.VertexCount);
    WriteIndexes(stream, line, TCornerList::Vertex);
    WriteInt32(stream, line.MaterialIndex - 1);
  }
}

// ---- reading ----

bool TOptimizedParser::LoadFromFile(const std::string& fileName, T3DScene& scene) {
  Scene = &scene;
  try {
    scene.Clear();
    Textures.Clear();
    FileDir = FileSystem::FileDir(fileName);
    const std::string path = FileSystem::ChangeFileExt(fileName, ".p3d");
    scene.MinZ = scene.MaxZ = scene.MinY = scene.MaxY = scene.MinX = scene.MaxX = 0;
    std::vector<uint8_t> bytes;
    uint64_t size = 0;
    std::string why;
    const FileSystem::TBoundedRead read = FileSystem::ReadFileAtMost(path, MaxFileSize, bytes, size, &why);
    if (read == FileSystem::TBoundedRead::Unreadable) throw EFileError(why);
    if (read == FileSystem::TBoundedRead::TooLarge)
      throw EOptimizedParser("The file holds " + std::to_string(size) + " bytes, more than the " +
                             std::to_string(MaxFileSize) + " bytes of the fullest scene");
    ByteStream stream(std::move(bytes));
    if (!SameText(ReadSignature(stream), Magic)) throw EOptimizedParser("Invalid file format");
    ReadInt32(stream);  // every version so far has the same layout
    ReadMaterials(stream);
    ReadCoordinates(stream);
    ReadFaces(stream);
    ReadLines(stream);
    FinishLoad();
    Textures.Finish();
    return true;
  } catch (const std::exception& e) {
    FailureReason = dynamic_cast<const EStreamError*>(&e) ? "The file ends inside a record" : e.what();
    Textures.Finish();
    scene.Clear();
    return false;
  }
}

// Every count loop below ends at the latest when the scene's capacity raises
// or the bytes run out, so a hostile count costs neither memory nor time.
void TOptimizedParser::ReadMaterials(ByteStream& stream) {
  const int32_t count = ReadInt32(stream);
  for (int32_t m = 1; m <= count; ++m) {
    Scene->AddMaterial("material_" + std::to_string(m));
    TMaterial& material = *Scene->CurrentMaterial;
    material.Kd.Rf = stream.ReadLEDouble();
    material.Kd.Gf = stream.ReadLEDouble();
    material.Kd.Bf = stream.ReadLEDouble();
    material.Kd.R = TruncateChannel(material.Kd.Rf);
    material.Kd.G = TruncateChannel(material.Kd.Gf);
    material.Kd.B = TruncateChannel(material.Kd.Bf);
    const std::string texture = ReadCString(stream);
    if (!SameText(texture, NoTexture)) AttachTexture(material.MapKd, texture);
  }
}

// The name is resolved against the folder of the .p3d file, not the one the
// scene was first imported from.
void TOptimizedParser::AttachTexture(TMmapK& map, const std::string& texture) {
  map.FileName = texture;
  Textures.StartMap(map, {FileDir});
}

void TOptimizedParser::ReadCoordinates(ByteStream& stream) {
  T3DScene& scene = *Scene;
  for (int32_t i = 0, count = ReadInt32(stream); i < count; ++i) scene.AddVertex(ReadPoint(stream));
  for (int32_t i = 0, count = ReadInt32(stream); i < count; ++i) scene.AddNormal(ReadPoint(stream));
  for (int32_t i = 0, count = ReadInt32(stream); i < count; ++i) {
    T3DVector uv;
    uv.x = stream.ReadLEDouble();
    uv.y = stream.ReadLEDouble();
    scene.AddTexCoord(uv);
  }
}

void TOptimizedParser::ReadFaces(ByteStream& stream) {
  T3DScene& scene = *Scene;
  for (int32_t f = 0, count = ReadInt32(stream); f < count; ++f) {
    const int32_t n = ReadElementSize(stream);
    scene.AddElement(ekFace);
    TElement& face = *scene.CurrentElement;
    face.VertexCount = n;
    ReadIndexes(stream, face.Indexes(TCornerList::Vertex), scene.VertexCount);
    face.HasNormals = stream.ReadU8() != 0;
    ReadIndexes(stream, face.Indexes(TCornerList::Normal), face.HasNormals ? scene.NormalCount : MaxVertices);
    face.HasTexCoords = stream.ReadU8() != 0;
    ReadIndexes(stream, face.Indexes(TCornerList::TexCoord), face.HasTexCoords ? scene.TexCoordCount : MaxVertices);
    face.MaterialIndex = ReadMaterialIndex(stream, scene);
    ReadPoint(stream);  // the stored face normal: FinishLoad recomputes it
  }
}

void TOptimizedParser::ReadLines(ByteStream& stream) {
  T3DScene& scene = *Scene;
  for (int32_t l = 0, count = ReadInt32(stream); l < count; ++l) {
    const int32_t n = ReadElementSize(stream);
    scene.AddElement(ekLine);
    TElement& line = *scene.CurrentElement;
    line.VertexCount = n;
    ReadIndexes(stream, line.Indexes(TCornerList::Vertex), scene.VertexCount);
    line.MaterialIndex = ReadMaterialIndex(stream, scene);
  }
}

// Face normals from the vertices, and the bounding box, which starts at the
// origin and so always contains it.
void TOptimizedParser::FinishLoad() {
  T3DScene& scene = *Scene;
  for (int32_t e = 0; e < scene.ElementCount; ++e)
    if (scene.Elements[e]->Kind == ekFace) scene.Elements[e]->ComputeNormal();
  scene.ExtendBoundingBox();
}

// ---- fields ----

void TOptimizedParser::WriteSignature(ByteStream& stream, const std::string& text) {
  stream.WriteString(text.substr(0, 4));
}

std::string TOptimizedParser::ReadSignature(ByteStream& stream) {
  try {
    return stream.ReadString(4);
  } catch (const EStreamError&) {
    return {};
  }
}

void TOptimizedParser::WriteCString(ByteStream& stream, const std::string& text) {
  stream.WriteString(text);
  stream.WriteU8(0);
}

// The end of the file ends the string too.
std::string TOptimizedParser::ReadCString(ByteStream& stream) {
  std::string text;
  while (stream.Remaining() > 0) {
    const uint8_t c = stream.ReadU8();
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}
