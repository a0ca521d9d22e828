// Scenes as Assimp hands them over, built from the input bytes: a node tree
// with transforms, meshes of any face sizes (indexes out of range too),
// normals, texture coordinates and colours, materials naming embedded or
// external textures. Debian's Assimp is not instrumented, so what is fuzzed
// is our conversion of its scene into a mesh; whatever it gives must also
// pass the checks of the pipe to the parent.
#include <fuzzer/FuzzedDataProvider.h>

#include <assimp/material.h>
#include <assimp/scene.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "import/AssimpReader.h"
#include "import/MeshPipe.h"

namespace {

// x, y and z are drawn in that order. Each is finite, between the lowest and the highest float, so
// NaN and infinity never come from here.
aiVector3D Vector(FuzzedDataProvider& in) {
  const float x = in.ConsumeFloatingPoint<float>(), y = in.ConsumeFloatingPoint<float>();
  return {x, y, in.ConsumeFloatingPoint<float>()};
}

// The arrays are allocated with new[] because the mesh frees them in its destructor. Normals,
// texture coordinates and colours stay null unless their bool is drawn.
aiMesh* Mesh(FuzzedDataProvider& in, unsigned materials) {
  auto* mesh = new aiMesh();
  mesh->mNumVertices = in.ConsumeIntegralInRange<unsigned>(0, 16);
  mesh->mVertices = new aiVector3D[mesh->mNumVertices];
  for (unsigned v = 0; v < mesh->mNumVertices; ++v) mesh->mVertices[v] = Vector(in);
  if (in.ConsumeBool()) {
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) mesh->mNormals[v] = Vector(in);
  }
  if (in.ConsumeBool()) {
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    // One to three components are declared, yet each entry gets three values, so a reader may meet
    // numbers in components the mesh does not announce.
    mesh->mNumUVComponents[0] = in.ConsumeIntegralInRange<unsigned>(1, 3);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) mesh->mTextureCoords[0][v] = Vector(in);
  }
  // Colours take no input beyond the bool: each keeps the zeros of its default constructor.
  if (in.ConsumeBool()) mesh->mColors[0] = new aiColor4D[mesh->mNumVertices];
  mesh->mNumFaces = in.ConsumeIntegralInRange<unsigned>(0, 16);
  mesh->mFaces = new aiFace[mesh->mNumFaces];
  for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
    aiFace& face = mesh->mFaces[f];
    // Sizes 0 to 5 cover an empty face, a point, a line, a triangle and larger polygons. Indexes
    // go up to mNumVertices + 1: with 4 vertices, 0 to 3 are valid while 4 and 5 are not.
    face.mNumIndices = in.ConsumeIntegralInRange<unsigned>(0, 5);
    face.mIndices = new unsigned[face.mNumIndices];
    for (unsigned c = 0; c < face.mNumIndices; ++c)
      face.mIndices[c] = in.ConsumeIntegralInRange<unsigned>(0, mesh->mNumVertices + 1);
  }
  // The upper bound is inclusive, so an index equal to the number of materials names none; with 0
  // materials that is the sole outcome.
  mesh->mMaterialIndex = in.ConsumeIntegralInRange<unsigned>(0, materials);
  return mesh;
}

// Each property may be absent. AddProperty copies the value, so the locals can go out of scope.
aiMaterial* Material(FuzzedDataProvider& in) {
  auto* material = new aiMaterial();
  if (in.ConsumeBool()) {
    const aiString name(in.ConsumeRandomLengthString(12));
    material->AddProperty(&name, AI_MATKEY_NAME);
  }
  if (in.ConsumeBool()) {
    const aiColor4D colour(in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(),
                           in.ConsumeFloatingPoint<float>(), 1);
    if (in.ConsumeBool())
      material->AddProperty(&colour, 1, AI_MATKEY_BASE_COLOR);
    else
      material->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
  }
  if (in.ConsumeBool()) {
    // In Assimp's convention "*0" names embedded texture 0; other text may match a texture's
    // mFilename or name a file.
    const aiString texture(in.ConsumeRandomLengthString(12));
    if (in.ConsumeBool())
      material->AddProperty(&texture, AI_MATKEY_TEXTURE(aiTextureType_BASE_COLOR, 0));
    else
      material->AddProperty(&texture, AI_MATKEY_TEXTURE_DIFFUSE(0));
  }
  return material;
}

aiTexture* Texture(FuzzedDataProvider& in) {
  auto* texture = new aiTexture();
  texture->mFilename = aiString(in.ConsumeRandomLengthString(12));
  if (in.ConsumeBool()) {
    texture->mWidth = in.ConsumeIntegralInRange<unsigned>(0, 8);
    // Height starts at 1 because Assimp takes a height of 0 as the mark of a compressed texture.
    // Width may be 0, which gives an empty picture.
    texture->mHeight = in.ConsumeIntegralInRange<unsigned>(1, 8);
    texture->pcData = new aiTexel[texture->mWidth * texture->mHeight]();
  } else {
    // Compressed: mWidth bytes of a file format.
    const std::string bytes = in.ConsumeRandomLengthString(256);
    texture->mWidth = static_cast<unsigned>(bytes.size());
    // mHeight keeps its initial 0 here. The extra texel makes room for the bytes left over by the
    // division: 10 bytes need 10 / 4 + 1 = 3 texels, and 0 bytes still get one.
    texture->pcData = new aiTexel[bytes.size() / sizeof(aiTexel) + 1]();
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(texture->pcData));
  }
  return texture;
}

// Nodes are made in order; each one hangs below one made before it.
aiNode* NodeTree(FuzzedDataProvider& in, unsigned meshes) {
  std::vector<aiNode*> nodes{new aiNode(in.ConsumeRandomLengthString(8))};
  const unsigned count = in.ConsumeIntegralInRange<unsigned>(0, 8);
  for (unsigned n = 0; n <= count; ++n) {
    aiNode* node = n == 0 ? nodes[0] : new aiNode(in.ConsumeRandomLengthString(8));
    // The matrix is filled as 16 consecutive floats from a1, so it need not be invertible or
    // affine.
    for (unsigned i = 0; i < 16; ++i) (&node->mTransformation.a1)[i] = in.ConsumeFloatingPoint<float>();
    node->mNumMeshes = in.ConsumeIntegralInRange<unsigned>(0, 3);
    node->mMeshes = new unsigned[node->mNumMeshes];
    // An index equal to `meshes` is one past the last mesh. The same mesh may also be drawn twice,
    // for one node or several.
    for (unsigned i = 0; i < node->mNumMeshes; ++i) node->mMeshes[i] = in.ConsumeIntegralInRange<unsigned>(0, meshes);
    if (n == 0) continue;
    // The node joins the list only after its parent is chosen, so it cannot become its own
    // ancestor. addChildren also sets its parent pointer, and deleting the root frees the whole
    // tree.
    nodes[in.ConsumeIntegralInRange<size_t>(0, nodes.size() - 1)]->addChildren(1, &node);
    nodes.push_back(node);
  }
  return nodes[0];
}

// The count grows with each item made, and a `most` of 0 still gives an array, though an empty
// one.
template <class T, class Make>
void Fill(T**& items, unsigned& count, unsigned most, Make make) {
  count = 0;
  items = new T*[most];
  while (count < most) items[count++] = make();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  aiScene scene;
  // The counts are drawn before anything is built, since meshes need the number of materials and
  // nodes the number of meshes to bound their indexes.
  const unsigned materials = in.ConsumeIntegralInRange<unsigned>(0, 3);
  const unsigned meshes = in.ConsumeIntegralInRange<unsigned>(0, 4);
  const unsigned textures = in.ConsumeIntegralInRange<unsigned>(0, 2);
  Fill(scene.mMaterials, scene.mNumMaterials, materials, [&] { return Material(in); });
  Fill(scene.mMeshes, scene.mNumMeshes, meshes, [&] { return Mesh(in, materials); });
  Fill(scene.mTextures, scene.mNumTextures, textures, [&] { return Texture(in); });
  scene.mRootNode = NodeTree(in, meshes);

  TMeshRead read;
  std::string reason;
  const bool reverseV = in.ConsumeBool(), reverseU = in.ConsumeBool();
  const TImportOptions options{reverseV, reverseU, static_cast<uint8_t>(in.ConsumeBool() ? 1 : 2)};
  if (!AssimpReader::ConvertScene(scene, fuzz::ScratchDir(), options, read, reason)) {
    // Refusing a scene is a valid result, but a refusal without a reason counts as a failure.
    if (reason.empty()) std::abort();
    return 0;
  }
  const std::vector<uint8_t> bytes = MeshPipe::EncodeMesh(read);
  TMeshRead decoded;
  std::string text;
  if (MeshPipe::Decode(bytes.data(), bytes.size(), decoded, text) != MeshPipe::TMessage::Mesh) std::abort();
  return 0;
}
