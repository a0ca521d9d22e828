#include "import/AssimpReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <new>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include "import/TextureLoader.h"
#include "import/Tokenizer.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "platform/TextFile.h"

namespace AssimpReader {

namespace {

// A scene that breaks its own rules; only scenes built by hand do.
class EAssimpScene : public Exception {
public:
  using Exception::Exception;
};

// Uncompressed embedded texels: blue, green, red, alpha, top row first.
bool DecodeTexels(const aiTexture& texture, TBitmap24& bitmap) {
  const unsigned width = texture.mWidth, height = texture.mHeight;
  if (!texture.pcData || width < 1 || width > ImageFile::MaxImageSide || height > ImageFile::MaxImageSide)
    return false;
  bitmap.SetSize(static_cast<int>(width), static_cast<int>(height));
  const aiTexel* texel = texture.pcData;
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x, ++texel)
      bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), MakeColor(texel->r, texel->g, texel->b));
  return true;
}

bool DecodeEmbedded(const aiTexture& texture, TBitmap24& bitmap) {
  if (texture.mHeight != 0) return DecodeTexels(texture, bitmap);
  return texture.pcData && ImageFile::Decode(reinterpret_cast<const uint8_t*>(texture.pcData), texture.mWidth, bitmap);
}

// "*N" names the scene's N-th texture; other names may match an embedded
// texture's file name.
const aiTexture* EmbeddedTexture(const aiScene& scene, const std::string& name) {
  if (name.empty() || name.front() != '*') return scene.GetEmbeddedTexture(name.c_str());
  unsigned index = 0;
  const char* end = name.data() + name.size();
  const auto [last, status] = std::from_chars(name.data() + 1, end, index);
  if (status != std::errc() || last != end || index >= scene.mNumTextures || !scene.mTextures) return nullptr;
  return scene.mTextures[index];
}

// Colour components as the MTL parser keeps them, from a channel in 0..1.
void SetColour(TMColor& k, const aiColor4D& c) {
  const auto channel = [](float v) { return std::isfinite(v) ? std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0; };
  const double r = channel(c.r), g = channel(c.g), b = channel(c.b);
  k.Kind = ckRGB;
  k.Factor = 1.0;
  k.RGB = {r, g, b, 0};
  k.Rf = r;
  k.Gf = g;
  k.Bf = b;
  k.R = Truncate(255 * r);
  k.G = Truncate(255 * g);
  k.B = Truncate(255 * b);
}

class TSceneConverter {
public:
  TSceneConverter(const aiScene& scene, const std::string& folder, const TImportOptions& options, TMeshRead& read)
      : scene_(scene), folder_(folder), options_(options), read_(read), materials_(scene.mNumMaterials, NoMaterial) {}

  void Run() {
    const aiNode* root = scene_.mRootNode;
    if (!root) throw EAssimpScene("the file holds no node tree");
    const aiMatrix4x4 transform = root->mTransformation;
    if (root->mNumMeshes > 0) AddMeshes(*root, transform, NewGroup(*root, read_.Mesh.Groups));
    AddChildren(*root, transform, read_.Mesh.Groups, 1);
    if (read_.Mesh.ElementCount() == 0) throw EAssimpScene("the file holds no faces or lines");
    read_.Mesh.IndexCorners();
    AddWarnings();
  }

private:
  static constexpr int32_t NoMaterial = -1;

  // Nodes with nothing to draw below them (cameras, lights, bones) get no group.
  static bool HoldsMeshes(const aiNode& node, int depth) {
    if (depth > MaxGroupDepth) throw EAssimpScene("the node tree is deeper than " + std::to_string(MaxGroupDepth));
    if (node.mNumMeshes > 0) return true;
    for (unsigned i = 0; i < node.mNumChildren; ++i)
      if (node.mChildren[i] && HoldsMeshes(*node.mChildren[i], depth + 1)) return true;
    return false;
  }

  static TMeshGroup& NewGroup(const aiNode& node, TMeshGroup& parent) {
    TMeshGroup& group = parent.Children.emplace_back();
    group.Name = node.mName.length > 0 ? std::string(node.mName.C_Str()) : "default";
    return group;
  }

  void AddChildren(const aiNode& node, const aiMatrix4x4& transform, TMeshGroup& group, int depth) {
    for (unsigned i = 0; i < node.mNumChildren; ++i) {
      const aiNode* child = node.mChildren ? node.mChildren[i] : nullptr;
      if (!child || !HoldsMeshes(*child, depth)) continue;
      const aiMatrix4x4 childTransform = transform * child->mTransformation;
      TMeshGroup& childGroup = NewGroup(*child, group);
      AddMeshes(*child, childTransform, childGroup);
      AddChildren(*child, childTransform, childGroup, depth + 1);
    }
  }

  void AddMeshes(const aiNode& node, const aiMatrix4x4& transform, TMeshGroup& group) {
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
      const unsigned index = node.mMeshes[i];
      if (index >= scene_.mNumMeshes || !scene_.mMeshes[index]) throw EAssimpScene("a node names a missing mesh");
      AddMesh(*scene_.mMeshes[index], transform, group);
    }
  }

  void AddMesh(const aiMesh& mesh, const aiMatrix4x4& transform, TMeshGroup& group) {
    if (mesh.mNumVertices > 0 && !mesh.mVertices) throw EAssimpScene("a mesh has no positions");
    TMesh& m = read_.Mesh;
    if (m.Positions.size() + mesh.mNumVertices > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw EAssimpScene("more vertices than a model can hold");
    const auto base = static_cast<int32_t>(m.Positions.size());
    const int32_t normalBase = mesh.HasNormals() ? static_cast<int32_t>(m.Normals.size()) : TMeshCorner::NoIndex;
    const int32_t texBase = mesh.HasTextureCoords(0) ? static_cast<int32_t>(m.TexCoords.size()) : TMeshCorner::NoIndex;
    AddVertices(mesh, transform);
    if (mesh.HasVertexColors(0)) ++colouredMeshes_;
    const int32_t material = Material(mesh.mMaterialIndex);
    // A mirroring transform turns the faces round; they are turned back.
    const bool reverse = (options_.VertexOrder == 1) != (transform.Determinant() < 0);
    bool lineOpen = false;
    for (unsigned f = 0; f < mesh.mNumFaces && mesh.mFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices > 0 && !face.mIndices) throw EAssimpScene("a face has no indexes");
      for (unsigned c = 0; c < face.mNumIndices; ++c)
        if (face.mIndices[c] >= mesh.mNumVertices) throw EAssimpScene("a face names a missing vertex");
      const auto corner = [&](unsigned c) {
        const auto v = static_cast<int32_t>(face.mIndices[c]);
        return TMeshCorner{base + v, texBase == TMeshCorner::NoIndex ? texBase : texBase + v,
                           normalBase == TMeshCorner::NoIndex ? normalBase : normalBase + v};
      };
      if (face.mNumIndices == 1) ++droppedPoints_;
      if (face.mNumIndices == 2) lineOpen = AddSegment(corner(0), corner(1), material, lineOpen, group);
      if (face.mNumIndices < 3) continue;
      lineOpen = false;
      group.Elements.push_back(m.ElementCount());
      m.AddElement(ekFace, static_cast<int32_t>(face.mNumIndices), material);
      // Turned round, the first corner stays and the others run backwards.
      m.Corners.push_back(corner(0));
      for (unsigned c = 1; c < face.mNumIndices; ++c) m.Corners.push_back(corner(reverse ? face.mNumIndices - c : c));
    }
  }

  // Segments that go on where the last one ended grow one polyline.
  bool AddSegment(const TMeshCorner& from, const TMeshCorner& to, int32_t material, bool lineOpen, TMeshGroup& group) {
    TMesh& m = read_.Mesh;
    if (lineOpen && m.Corners.back().Position == from.Position) {
      ++m.CornerCounts.back();
    } else {
      group.Elements.push_back(m.ElementCount());
      m.AddElement(ekLine, 2, material);
      m.Corners.push_back(from);
    }
    m.Corners.push_back(to);
    return true;
  }

  void AddVertices(const aiMesh& mesh, const aiMatrix4x4& transform) {
    TMesh& m = read_.Mesh;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D p = transform * mesh.mVertices[v];
      m.Positions.push_back({p.x, p.y, p.z, 0});
    }
    if (mesh.HasNormals()) AddNormals(mesh, transform);
    if (!mesh.HasTextureCoords(0)) return;
    const bool hasW = mesh.mNumUVComponents[0] >= 3;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D& t = mesh.mTextureCoords[0][v];
      const double u = t.x, w = hasW ? t.z : 0;
      m.TexCoords.push_back({options_.ReverseU ? 1 - u : u, options_.ReverseV ? 1 - t.y : t.y, 0, w});
    }
  }

  // Normals follow the inverse transpose; a clockwise file's turn round with
  // its faces, as in the OBJ parser.
  void AddNormals(const aiMesh& mesh, const aiMatrix4x4& transform) {
    aiMatrix3x3 normalMatrix(transform);
    const float det = normalMatrix.Determinant();
    if (det != 0 && std::isfinite(det)) normalMatrix.Inverse().Transpose();
    const double sign = options_.VertexOrder == 1 ? -1 : 1;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      aiVector3D n = normalMatrix * mesh.mNormals[v];
      const float length = n.Length();
      if (length > 0 && std::isfinite(length)) n /= length;
      read_.Mesh.Normals.push_back({sign * n.x, sign * n.y, sign * n.z, 0});
    }
  }

  int32_t Material(unsigned index) {
    if (index >= scene_.mNumMaterials || !scene_.mMaterials || !scene_.mMaterials[index]) return 0;
    if (materials_[index] == NoMaterial) materials_[index] = AddMaterial(*scene_.mMaterials[index], index);
    return materials_[index];
  }

  int32_t AddMaterial(const aiMaterial& source, unsigned index) {
    TMesh& m = read_.Mesh;
    aiString name;
    std::string own = source.Get(AI_MATKEY_NAME, name) == AI_SUCCESS ? std::string(name.C_Str()) : std::string();
    if (own.empty()) own = "material";
    // Names stay apart, so that two materials of one name keep their colours.
    const auto taken = [&](const std::string& n) {
      return std::any_of(m.Materials.begin(), m.Materials.end(), [&](const auto& mat) { return mat->Name == n; });
    };
    if (taken(own)) own.append(1, '_').append(std::to_string(index));
    const int32_t at = m.MaterialIndex(own);
    TMaterial& material = *m.Materials[at];
    aiColor4D colour;
    if (source.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS ||
        source.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS)
      SetColour(material.Kd, colour);
    aiString texture;
    if (source.GetTexture(aiTextureType_BASE_COLOR, 0, &texture) == AI_SUCCESS ||
        source.GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
      LoadMap(std::string(texture.C_Str()), material);
    return at;
  }

  void LoadMap(const std::string& name, TMaterial& material) {
    TMmapK& map = material.MapKd;
    map.FileName = name;
    if (const aiTexture* embedded = EmbeddedTexture(scene_, name)) {
      LoadEmbedded(*embedded, material);
    } else if (!textures_.LoadMap(map, {folder_})) {
      read_.Warnings.push_back("texture \"" + name + "\" of material \"" + material.Name +
                               "\" not loaded: " + textures_.Reason(name));
    } else if (const std::string taken = textures_.TakenFrom(name); !taken.empty()) {
      read_.Warnings.push_back("texture \"" + name + "\" of material \"" + material.Name +
                               "\" not found where named: taken from " + taken);
    }
  }

  void LoadEmbedded(const aiTexture& embedded, TMaterial& material) {
    TMmapK& map = material.MapKd;
    auto bitmap = std::make_shared<TBitmap24>();
    map.Loaded = DecodeEmbedded(embedded, *bitmap);
    map.Embedded = map.Loaded;
    if (map.Loaded) {
      map.Width = bitmap->Width();
      map.Height = bitmap->Height();
      map.Bitmap = std::move(bitmap);
      return;
    }
    map.Bitmap.reset();
    read_.Warnings.push_back("embedded texture \"" + map.FileName + "\" of material \"" + material.Name +
                             "\" not loaded: it cannot be decoded");
  }

  void AddWarnings() {
    if (droppedPoints_ > 0)
      read_.Warnings.push_back(std::to_string(droppedPoints_) + " points dropped: only faces and lines are kept");
    if (colouredMeshes_ > 0)
      read_.Warnings.push_back("vertex colours ignored in " + std::to_string(colouredMeshes_) + " meshes");
  }

  const aiScene& scene_;
  const std::string& folder_;
  const TImportOptions& options_;
  TMeshRead& read_;
  // External pictures by the rules of the OBJ path, each file decoded once.
  TTextureLoader textures_;
  // The mesh's material of each scene material, made when a mesh first uses it.
  std::vector<int32_t> materials_;
  int64_t droppedPoints_ = 0;
  int64_t colouredMeshes_ = 0;
};

}  // namespace

bool ConvertScene(const aiScene& scene, const std::string& folder, const TImportOptions& options, TMeshRead& read,
                  std::string& reason) {
  try {
    TSceneConverter(scene, folder, options, read).Run();
    return true;
  } catch (const Exception& e) {
    reason = e.Message();
  } catch (const std::bad_alloc&) {
    reason = "not enough memory";
  }
  read = TMeshRead();
  return false;
}

namespace {

// The model's text from memory, as mended here: UTF-16 handed over as the
// UTF-8 that Assimp reads, or numbers without the blanks before them. Every
// other file the model names (buffers, textures, parts) is opened from disk
// as before, beside the model.
class TModelTextIO : public Assimp::DefaultIOSystem {
public:
  TModelTextIO(std::string path, std::string text) : path_(std::move(path)), text_(std::move(text)) {}

  Assimp::IOStream* Open(const char* file, const char* mode) override {
    if (path_ != file && !ComparePaths(path_.c_str(), file)) return DefaultIOSystem::Open(file, mode);
    return new Assimp::MemoryIOStream(reinterpret_cast<const uint8_t*>(text_.data()), text_.size());
  }

private:
  const std::string path_;
  const std::string text_;
};

// Text with a UTF-16 mark and no NUL, as UTF-8; false for any other file.
// Binary formats may start with the two bytes of a mark by chance, but their
// zero bytes then read as NUL characters.
bool Utf16Text(const std::string& path, std::string& text, bool& bigEndian) {
  uint8_t mark[2] = {};
  FileSystem::TInputFile file;
  if (!file.Open(path, nullptr) || !file.Read(mark, sizeof mark, nullptr)) return false;
  const TextFile::TEncoding encoding = TextFile::FindEncoding(mark, sizeof mark);
  bigEndian = encoding == TextFile::TEncoding::Utf16BE;
  std::vector<uint8_t> bytes;
  if ((!bigEndian && encoding != TextFile::TEncoding::Utf16LE) || !FileSystem::ReadFile(path, bytes)) return false;
  text = TextFile::Utf16ToUtf8(bytes.data(), bytes.size(), bigEndian);
  return text.find('\0') == std::string::npos;
}

// Assimp's COLLADA reader takes no blank before the numbers of some
// elements, as exporters write colours ("<color>  0 0 0 1</color>"), and
// refuses the file at its first such number. The intent is plain: the text
// is read once more with the blanks after each tag dropped, which no number
// list, name or path of the format relies on.
bool RefusedForPaddedNumbers(const std::string& error) {
  return error.find("as a real number: does not start with digit") != std::string::npos;
}

bool ReadText(const std::string& path, std::string& text) {
  std::vector<uint8_t> bytes;
  if (!FileSystem::ReadFile(path, bytes)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

std::string WithoutBlanksAfterTags(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '>')
      while (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) ++i;
  }
  return out;
}

// What the converter never reads goes before the scene is checked, so that a
// light without a node or a mesh without faces does not cost the faces of
// the rest.
template <class T>
void DropAll(T**& items, unsigned& count) {
  for (unsigned i = 0; i < count; ++i) delete items[i];
  delete[] items;
  items = nullptr;
  count = 0;
}

constexpr unsigned NoMesh = ~0u;

bool Drawable(const aiMesh* mesh) { return mesh && mesh->mNumVertices > 0 && mesh->mNumFaces > 0; }

// A tree deeper than a model may hold (or a loop) is refused when the scene
// is converted; here it is only not followed.
void RenumberMeshes(aiNode& node, const std::vector<unsigned>& newIndex, int depth) {
  if (depth > MaxGroupDepth) return;
  unsigned kept = 0;
  for (unsigned i = 0; i < node.mNumMeshes && node.mMeshes; ++i)
    if (node.mMeshes[i] < newIndex.size() && newIndex[node.mMeshes[i]] != NoMesh)
      node.mMeshes[kept++] = newIndex[node.mMeshes[i]];
  node.mNumMeshes = kept;
  for (unsigned i = 0; i < node.mNumChildren && node.mChildren; ++i)
    if (node.mChildren[i]) RenumberMeshes(*node.mChildren[i], newIndex, depth + 1);
}

void DropUndrawn(aiScene& scene) {
  DropAll(scene.mLights, scene.mNumLights);
  DropAll(scene.mCameras, scene.mNumCameras);
  DropAll(scene.mAnimations, scene.mNumAnimations);
  if (!scene.mMeshes || std::all_of(scene.mMeshes, scene.mMeshes + scene.mNumMeshes, Drawable)) return;
  std::vector<unsigned> newIndex(scene.mNumMeshes, NoMesh);
  unsigned kept = 0;
  for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
    if (Drawable(scene.mMeshes[i])) {
      newIndex[i] = kept;
      scene.mMeshes[kept++] = scene.mMeshes[i];
    } else {
      delete scene.mMeshes[i];
    }
  }
  scene.mNumMeshes = kept;
  if (scene.mRootNode) RenumberMeshes(*scene.mRootNode, newIndex, 0);
}

const aiScene* Import(Assimp::Importer& importer, const std::string& path) {
  const aiScene* scene = importer.ReadFile(path, 0);
  if (!scene) return nullptr;
  // The importer made the scene and hands it over for its steps to change.
  DropUndrawn(const_cast<aiScene&>(*scene));
  if (scene->mNumMeshes == 0) return scene;
  // Triangulation is left to the export step, so that polygons of every
  // format are treated alike.
  if (!importer.ApplyPostProcessing(aiProcess_ValidateDataStructure)) return nullptr;
  return importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
}

}  // namespace

bool ReadFile(const std::string& path, const TImportOptions& options, TMeshRead& read, std::string& error) {
  Assimp::Importer importer;
  importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  // Coordinates stay as written, as in an OBJ file: no turn to another up axis.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_IGNORE_UP_DIRECTION, true);
  std::string text;
  bool bigEndian = false;
  const bool utf16 = Utf16Text(path, text, bigEndian);
  if (utf16) importer.SetIOHandler(new TModelTextIO(path, text));
  const aiScene* scene = Import(importer, path);
  std::string reason;
  bool unpadded = false;
  if (!scene) {
    reason = importer.GetErrorString();
    // The first refusal stands when the mended text fails too.
    if (RefusedForPaddedNumbers(reason) && (utf16 || ReadText(path, text)) &&
        text.find("<COLLADA") != std::string::npos) {
      importer.SetIOHandler(new TModelTextIO(path, WithoutBlanksAfterTags(text)));
      scene = Import(importer, path);
      unpadded = scene != nullptr;
    }
  }
  if (scene && ConvertScene(*scene, FileSystem::FileDir(path), options, read, reason)) {
    if (utf16)
      read.Warnings.push_back(std::string("text in UTF-16 ") + (bigEndian ? "big" : "little") +
                              "-endian read as UTF-8");
    if (unpadded) read.Warnings.push_back("blanks before the numbers of COLLADA elements dropped");
    return true;
  }
  error = ReadError(path, reason.empty() ? "the reader gave no reason" : reason);
  return false;
}

}  // namespace AssimpReader
