#pragma once
// Small models in the formats Assimp reads, written by the tests: a textured
// quad as .gltf with its .bin and PNG, as .glb with the PNG inside, and the
// same quad as an OBJ file for comparison.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/ImageFile.h"

namespace assimpmodels {

// Two triangles; texture coordinates as an OBJ file writes them (origin
// bottom-left), none symmetric, so that any flip shows.
constexpr float Positions[4][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
constexpr float ObjTexCoords[4][2] = {{0.1f, 0.2f}, {0.9f, 0.25f}, {0.8f, 0.7f}, {0.15f, 0.95f}};
constexpr uint16_t Indexes[6] = {0, 1, 2, 0, 2, 3};

inline TBitmap24 Texture() {
  TBitmap24 picture(2, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) picture.SetPixel(x, y, MakeColor(40 + 100 * x, 30 + 70 * y, 200 - 50 * y));
  return picture;
}

template <class T>
void Append(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

// Positions, then glTF texture coordinates (origin top-left), then indexes.
inline std::vector<uint8_t> Buffer() {
  std::vector<uint8_t> bytes;
  Append(bytes, Positions);
  for (const auto& t : ObjTexCoords) {
    Append(bytes, t[0]);
    Append(bytes, 1 - t[1]);
  }
  Append(bytes, Indexes);
  return bytes;
}

// `buffer` and `image` are the JSON of the one buffer and the one image;
// `extraView` a fourth buffer view.
inline std::string Json(const std::string& buffer, const std::string& image, const std::string& extraView = "") {
  return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
"nodes":[{"name":"quad","mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
"materials":[{"name":"paint","pbrMetallicRoughness":{"baseColorFactor":[0.8,0.4,0.2,1],"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],"images":[)" +
         image + R"(],"buffers":[)" + buffer + R"(],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
{"buffer":0,"byteOffset":80,"byteLength":12})" +
         extraView + R"(],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[0,0,0],"max":[2,1,0]},
{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
{"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// quad.gltf naming quad.bin and `textureName`; with `withBuffer` false the
// .bin is left out.
inline std::string WriteGltf(const testsupport::TempDir& dir, bool withBuffer = true,
                             const std::string& textureName = "tex.png") {
  const std::vector<uint8_t> buffer = Buffer();
  const std::string bufferJson = R"({"uri":"quad.bin","byteLength":)" + std::to_string(buffer.size()) + "}";
  testsupport::WriteText(dir.File("quad.gltf"), Json(bufferJson, R"({"uri":")" + textureName + R"("})"));
  if (withBuffer) testsupport::WriteBytes(dir.File("quad.bin"), buffer);
  testsupport::WriteBytes(dir.File("tex.png"), ImageFile::EncodePNG(Texture()));
  return dir.File("quad.gltf");
}

inline void Pad(std::vector<uint8_t>& bytes, uint8_t with) {
  while (bytes.size() % 4 != 0) bytes.push_back(with);
}

inline std::vector<uint8_t> Glb() {
  std::vector<uint8_t> binary = Buffer();
  const size_t imageAt = binary.size();
  const std::vector<uint8_t> png = ImageFile::EncodePNG(Texture());
  binary.insert(binary.end(), png.begin(), png.end());
  Pad(binary, 0);
  const std::string json = Json(R"({"byteLength":)" + std::to_string(binary.size()) + "}",
                                R"({"bufferView":3,"mimeType":"image/png"})",
                                R"(,{"buffer":0,"byteOffset":)" + std::to_string(imageAt) + R"(,"byteLength":)" +
                                    std::to_string(png.size()) + "}");
  std::vector<uint8_t> jsonChunk(json.begin(), json.end());
  Pad(jsonChunk, ' ');
  std::vector<uint8_t> glb;
  const uint32_t total = static_cast<uint32_t>(12 + 8 + jsonChunk.size() + 8 + binary.size());
  glb.insert(glb.end(), {'g', 'l', 'T', 'F'});
  Append(glb, uint32_t{2});
  Append(glb, total);
  for (const auto* chunk : {&jsonChunk, &binary}) {
    Append(glb, static_cast<uint32_t>(chunk->size()));
    glb.insert(glb.end(), chunk == &jsonChunk ? std::initializer_list<uint8_t>{'J', 'S', 'O', 'N'}
                                              : std::initializer_list<uint8_t>{'B', 'I', 'N', 0});
    glb.insert(glb.end(), chunk->begin(), chunk->end());
  }
  return glb;
}

inline std::string WriteGlb(const testsupport::TempDir& dir) {
  testsupport::WriteBytes(dir.File("quad.glb"), Glb());
  return dir.File("quad.glb");
}

// The same quad for the OBJ parser.
inline std::string ObjText() {
  std::string text;
  for (const auto& p : Positions)
    text += "v " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + "\n";
  for (const auto& t : ObjTexCoords) text += "vt " + std::to_string(t[0]) + " " + std::to_string(t[1]) + "\n";
  return text + "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
}

}  // namespace assimpmodels
