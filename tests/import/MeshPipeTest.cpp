/*
 * Checks the byte messages in which a mesh read or an error travels between processes: MeshPipe
 * encodes them and Decode tells which kind arrived. Sample builds one mesh that fills the parts of
 * the message, and most tests encode it, sometimes damage it, and decode the result. Decode must
 * give back an equal mesh or report Malformed with a reason. It has to check both the bytes and
 * whether the indices in them fit together, since the encoder also writes inconsistent meshes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "import/MeshPipe.h"

namespace {

// A mesh using every part of the message: all four arrays, both kinds of
// element, a group tree, a material with a texture, warnings.
TMeshRead Sample() {
  TMeshRead read;
  TMesh& m = read.Mesh;
  m.Positions = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 2, 2, 0}};
  m.TexCoords = {{0.25, 0.5, 0, 0}};
  m.Normals = {{0, 0, 1, 0}};
  m.ParamVertices = {{0.5, 0.5, 1, 0}};
  // The mesh already holds the material default at index 0, so paint is added at index 1.
  const int32_t paint = m.MaterialIndex("paint");
  TMaterial& material = *m.Materials[paint];
  // 200 is not 0.8 × 255 = 204: the channel and the number are set separately, so neither can be
  // worked out from the other.
  material.Kd.R = 200;
  material.Kd.RGB = {0.8, 0.1, 0.2, 0};
  material.MapKd.FileName = "*0";
  auto picture = std::make_shared<TBitmap24>(3, 2);
  // The last pixel of the 3 × 2 picture, with three different channels, so swapped axes or
  // channels would show.
  picture->SetPixel(2, 1, MakeColor(1, 2, 3));
  material.MapKd.Bitmap = std::move(picture);
  material.MapKd.Loaded = true;
  // Must equal the bitmap's own size; a map that says otherwise is refused.
  material.MapKd.Width = 3;
  material.MapKd.Height = 2;
  // Announces three corners, which the next line must supply. Counts and corners are stored apart
  // and have to agree: 3 for the face and 2 for the line make the 5 corners.
  m.AddElement(ekFace, 3, paint);
  // The third corner has neither texture coordinate nor normal, so the NoIndex mark has to survive
  // the trip as well.
  m.Corners.insert(m.Corners.end(), {{0, 0, 0}, {1, 0, 0}, {2, TMeshCorner::NoIndex, TMeshCorner::NoIndex}});
  m.AddElement(ekLine, 2, 0);
  m.Corners.insert(m.Corners.end(), {{2}, {3}});
  m.Groups.Children.push_back({"body", {0}, {{"arm", {1}, {}}}});
  // Comes after the last element, because the corner starts follow from the counts of all elements
  // before.
  m.IndexCorners();
  read.Warnings = {"texture \"x.png\" not loaded"};
  return read;
}

// The kind is checked without ending the test, so the caller still gets what was decoded and can
// examine it.
TMeshRead Decoded(const std::vector<uint8_t>& bytes, MeshPipe::TMessage expected, std::string& text) {
  TMeshRead read;
  EXPECT_EQ(MeshPipe::Decode(bytes.data(), bytes.size(), read, text), expected) << text;
  return read;
}

TEST(MeshPipe, MeshComesBackWhole) {
  const std::vector<uint8_t> bytes = MeshPipe::EncodeMesh(Sample());
  std::string text;
  const TMeshRead read = Decoded(bytes, MeshPipe::TMessage::Mesh, text);
  // Encoding again and comparing bytes covers every encoded field; the checks below look at single
  // values directly.
  EXPECT_EQ(MeshPipe::EncodeMesh(read), bytes);
  const TMesh& m = read.Mesh;
  // The face takes corners 0 to 2, so the line starts at 3.
  EXPECT_EQ(m.CornerStarts(), (std::vector<int64_t>{0, 3}));
  ASSERT_EQ(m.Materials.size(), 2u);
  EXPECT_EQ(m.Materials[0]->Name, "default");
  EXPECT_EQ(m.Materials[1]->MapKd.Bitmap->Pixel(2, 1), MakeColor(1, 2, 3));
  EXPECT_EQ(m.Groups.Children[0].Children[0].Name, "arm");
  EXPECT_EQ(read.Warnings, Sample().Warnings);
}

TEST(MeshPipe, ErrorComesBackAsItsText) {
  std::string text;
  const TMeshRead read = Decoded(MeshPipe::EncodeError("cannot read a.glb: broken"), MeshPipe::TMessage::Error, text);
  EXPECT_EQ(text, "cannot read a.glb: broken");
  EXPECT_EQ(read.Mesh.ElementCount(), 0);
}

// Whatever the child managed to send before it stopped is refused, never
// read past.
TEST(MeshPipe, EveryShortenedMessageIsMalformed) {
  for (const std::vector<uint8_t>& whole : {MeshPipe::EncodeMesh(Sample()), MeshPipe::EncodeError("why")}) {
    // Starts with the empty message, whose data pointer may be null, and ends one byte short of
    // the whole.
    for (size_t size = 0; size < whole.size(); ++size) {
      // A copy of its own size, so that a read past the end leaves the storage and shows under
      // AddressSanitizer.
      const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      std::string text;
      TMeshRead read;
      ASSERT_EQ(MeshPipe::Decode(part.data(), part.size(), read, text), MeshPipe::TMessage::Malformed) << size;
      EXPECT_FALSE(text.empty());
    }
  }
}

// One change that makes Sample inconsistent. The values sit right at the limits: with 4 positions,
// index 4 is the first bad one; with 2 elements or 2 materials, it is 2. The counts 5 and 0 still
// add up to the 5 corners, so only the element without corners is wrong there.
struct TDamage {
  const char* name;
  std::function<void(TMeshRead&)> apply;
};

// Meshes that encode fine but that nothing may index into.
const TDamage Damages[] = {
    {"corner past the positions", [](TMeshRead& r) { r.Mesh.Corners[1].Position = 4; }},
    {"negative position", [](TMeshRead& r) { r.Mesh.Corners[1].Position = -1; }},
    {"texture coordinate past its array", [](TMeshRead& r) { r.Mesh.Corners[0].TexCoord = 1; }},
    {"normal past its array", [](TMeshRead& r) { r.Mesh.Corners[0].Normal = 5; }},
    {"corner counts above the corners", [](TMeshRead& r) { r.Mesh.CornerCounts[1] = 3; }},
    {"element without corners", [](TMeshRead& r) { r.Mesh.CornerCounts = {5, 0}; }},
    {"element of unknown kind", [](TMeshRead& r) { r.Mesh.Kinds[0] = 7; }},
    {"missing material", [](TMeshRead& r) { r.Mesh.ElementMaterials[1] = 2; }},
    {"element arrays of unequal length", [](TMeshRead& r) { r.Mesh.ElementMaterials.push_back(0); }},
    {"group naming a missing element", [](TMeshRead& r) { r.Mesh.Groups.Children[0].Children[0].Elements = {2}; }},
    {"texture of another size than its map says", [](TMeshRead& r) { r.Mesh.Materials[1]->MapKd.Width = 4; }},
    {"no materials", [](TMeshRead& r) { r.Mesh.Materials.clear(); r.Mesh.ElementMaterials = {0, 0}; }},
};

TEST(MeshPipe, InconsistentMeshesAreMalformed) {
  for (const TDamage& damage : Damages) {
    SCOPED_TRACE(damage.name);
    // A fresh sample each time, so that the changes do not add up and each must be refused for
    // itself.
    TMeshRead read = Sample();
    damage.apply(read);
    std::string text;
    const TMeshRead decoded = Decoded(MeshPipe::EncodeMesh(read), MeshPipe::TMessage::Malformed, text);
    EXPECT_EQ(decoded.Mesh.ElementCount(), 0);
  }
}

TEST(MeshPipe, DamagedHeaderCountOrTailIsMalformed) {
  const std::vector<uint8_t> good = MeshPipe::EncodeMesh(Sample());
  // Comes to 13: the magic takes bytes 0 to 7, the version 8 to 11 and the kind byte 12, the
  // offsets used below.
  const size_t firstCount = 8 + 4 + 1;  // magic, version, kind
  const std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> damages = {
      {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"version", [](std::vector<uint8_t>& b) { b[8] ^= 0x40; }},
      {"kind", [](std::vector<uint8_t>& b) { b[12] = 'Q'; }},
      {"byte after the end", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      // A count of positions far beyond the message: refused before any allocation.
      {"absurd count", [&](std::vector<uint8_t>& b) { std::memset(b.data() + firstCount, 0xFF, 7); }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    // Each damage starts from the intact message.
    std::vector<uint8_t> bytes = good;
    damage(bytes);
    std::string text;
    Decoded(bytes, MeshPipe::TMessage::Malformed, text);
  }
}

TEST(MeshPipe, FlagOtherThanZeroOrOneIsMalformed) {
  TMeshRead read;
  read.Mesh.Positions = {{0, 0, 0, 0}};
  read.Mesh.AddElement(ekLine, 1, 0);
  read.Mesh.Corners = {{0}};
  std::vector<uint8_t> bytes = MeshPipe::EncodeMesh(read);
  // The default material's name "default" is followed by its Illum, four
  // numbers, then Halo.
  const std::string name = "default";
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  ASSERT_NE(at, bytes.end());
  // Skips the 7 letters of the name, 4 bytes of Illum and four 8-byte numbers: Halo lies 43 bytes
  // after the start of the name.
  const size_t halo = static_cast<size_t>(at - bytes.begin()) + name.size() + 4 + 4 * 8;
  // Guards the offset: if the layout changes, the test most likely stops here instead of damaging
  // some other field.
  ASSERT_EQ(bytes[halo], 0);
  bytes[halo] = 2;
  std::string text;
  Decoded(bytes, MeshPipe::TMessage::Malformed, text);
  EXPECT_NE(text.find("flag"), std::string::npos) << text;
}

}  // namespace
