// Files at the scene's capacities load; one entry more fails with the
// capacity's message. Pictures at the largest side load, larger ones and
// truncated ones are refused before their pixels are allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AllocationProbe.h"
#include "TestSupport.h"
#include "import/WaveFrontParser.h"
#include "packed/OptimizedParser.h"
#include "platform/ByteStream.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::TempDir;

std::string Repeat(const std::string& unit, int count) {
  std::string text;
  text.reserve(unit.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

// A file that fills one capacity exactly with `limit` entries.
struct ObjCapacity {
  const char* name;
  std::string (*file)(int entries);
  int limit;
  const char* message;
  bool inLibrary = false;  // the text is the material library's
};

class ObjCapacities : public testing::TestWithParam<ObjCapacity> {
protected:
  bool Parse(int entries) {
    const ObjCapacity& c = GetParam();
    const std::string text = c.file(entries);
    testsupport::WriteText(dir.File("lib.mtl"), c.inLibrary ? text : "");
    testsupport::WriteText(dir.File("model.obj"), c.inLibrary ? "mtllib lib.mtl\n" : text);
    return parser.ParseFile(dir.File("model.obj"), *scene);
  }

  TempDir dir;
  std::unique_ptr<T3DScene> scene = std::make_unique<T3DScene>();
  TObjParser parser;
};

TEST_P(ObjCapacities, TheLimitLoadsAndOneMoreFailsWithItsMessage) {
  EXPECT_TRUE(Parse(GetParam().limit)) << parser.ErrorMessage;
  EXPECT_FALSE(Parse(GetParam().limit + 1));
  EXPECT_EQ(parser.ErrorMessage, GetParam().message);
  EXPECT_EQ(scene->VertexCount, 0);
}

const std::string Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

INSTANTIATE_TEST_SUITE_P(
    Scene, ObjCapacities,
    testing::Values(
        ObjCapacity{"Vertices", [](int n) { return Repeat("v 0 0 0\n", n); }, MaxVertices,
                    "Number of Vertices out of limits: the model has 100001, the limit is 100000"},
        ObjCapacity{"Normals", [](int n) { return Repeat("vn 0 0 1\n", n); }, MaxVertices,
                    "Number of Vertices Normal Average out of limits: the model has 100001, the limit is 100000"},
        ObjCapacity{"TexCoords", [](int n) { return Repeat("vt 0 0\n", n); }, MaxVertices,
                    "Number of Vertices Texture out of limits: the model has 100001, the limit is 100000"},
        ObjCapacity{"ParamVertices", [](int n) { return Repeat("vp 0\n", n); }, MaxVertices,
                    "Number of Vertices Parameter Space out of limits: the model has 100001, the limit is 100000"},
        ObjCapacity{"Elements", [](int n) { return Triangle + Repeat("f 1 2 3\n", n); }, MaxElements,
                    "Number of Elements out of limits: the model has 5001, the limit is 5000"},
        ObjCapacity{"ElementVertices", [](int n) { return Triangle + "f" + Repeat(" 1", n) + "\n"; },
                    MaxElementVertices,
                    "Number of Vertex per Element out of limits: the model has 301, the limit is 300"},
        // The library's materials and "default".
        ObjCapacity{"Materials", [](int n) { return Repeat("newmtl mat\n", n); }, MaxMaterials - 1,
                    "Number of Materials out of limits: the model has 101, the limit is 100", true},
        // The first name renames "default"; each further one nests a group
        // in the one before.
        ObjCapacity{"GroupDepth", [](int n) { return Triangle + "g" + Repeat(" a", n) + "\nf 1 2 3\n"; },
                    MaxGroupDepth, "Number of Groups out of limits"},
        ObjCapacity{"Groups",
                    [](int n) {
                      std::string text = Triangle;
                      for (int i = 0; i < n; ++i) text += "g g" + std::to_string(i) + "\nf 1 2 3\n";
                      return text;
                    },
                    MaxGroups, "Number of Groups out of limits"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run of vertex statements is read in one pass; the first fault in the
// file is still the one reported.
TEST(VertexRuns, TheFirstFaultInTheFileIsTheOneReported) {
  TempDir dir;
  auto scene = std::make_unique<T3DScene>();
  TObjParser parser;
  testsupport::WriteText(dir.File("over.obj"), Repeat("v 0 0 0\n", MaxVertices + 1) + "v 1 2\n");
  EXPECT_FALSE(parser.ParseFile(dir.File("over.obj"), *scene));
  EXPECT_EQ(parser.ErrorMessage, "Number of Vertices out of limits: the model has 100002, the limit is 100000");
  const int before = MaxVertices - 10;
  testsupport::WriteText(dir.File("broken.obj"),
                         Repeat("v 0 0 0\n", before) + "v 1 2\n" + Repeat("v 0 0 0\n", 20));
  EXPECT_FALSE(parser.ParseFile(dir.File("broken.obj"), *scene));
  EXPECT_EQ(parser.ErrorMessage, "Vertex Definition Error at line: " + std::to_string(before + 2));
}

// A group statement as deep as the limit is one chain of groups, each
// holding the next, and the faces after it go into the last.
TEST(Groups, AStatementAtTheDepthLimitNestsEveryName) {
  TempDir dir;
  testsupport::WriteText(dir.File("deep.obj"), Triangle + "g" + Repeat(" a", MaxGroupDepth) + "\nf 1 2 3\n");
  auto scene = std::make_unique<T3DScene>();
  TObjParser parser;
  ASSERT_TRUE(parser.ParseFile(dir.File("deep.obj"), *scene)) << parser.ErrorMessage;
  int depth = 0;
  const TBaseGroup* group = &scene->MainGroup;
  while (!group->Items.empty()) {
    ASSERT_EQ(group->Items.size(), 1u);
    group = group->Items[0].get();
    ++depth;
  }
  EXPECT_EQ(depth, MaxGroupDepth);
  EXPECT_EQ(group, scene->MainGroup.CurrentGroup);
  EXPECT_EQ(scene->MainGroup.CurrentGroup->ElementIndexes, std::vector<int32_t>{0});
}

// ---- .p3d ----

// A .p3d of `materials` stored materials, the three coordinate blocks and
// `faces` triangles of `faceSize` vertices on vertex 0.
std::vector<uint8_t> PackedFile(int32_t materials, int32_t vertices, int32_t normals, int32_t texCoords,
                                int32_t faces, int32_t faceSize) {
  ByteStream out;
  out.WriteString("PK3D");
  out.WriteLE32(1);
  out.WriteLE32(static_cast<uint32_t>(materials));
  for (int32_t m = 0; m < materials; ++m) {
    for (int i = 0; i < 3; ++i) out.WriteLEDouble(0.5);
    out.WriteString(std::string("notexture") + '\0');
  }
  for (const auto& [count, doubles] : {std::pair{vertices, 3}, {normals, 3}, {texCoords, 2}}) {
    out.WriteLE32(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count * doubles; ++i) out.WriteLEDouble(0);
  }
  out.WriteLE32(static_cast<uint32_t>(faces));
  for (int32_t f = 0; f < faces; ++f) {
    out.WriteLE32(static_cast<uint32_t>(faceSize));
    for (int list = 0; list < 3; ++list) {
      if (list > 0) out.WriteU8(0);  // no normals, no texture coordinates
      for (int32_t i = 0; i < faceSize; ++i) out.WriteLE32(0);
    }
    out.WriteLE32(static_cast<uint32_t>(-1));
    for (int i = 0; i < 3; ++i) out.WriteLEDouble(0);
  }
  out.WriteLE32(0);  // no lines
  return out.Bytes();
}

struct PackedCapacity {
  const char* name;
  // The file with `count` entries of the capacity, the others at one each.
  std::vector<uint8_t> (*file)(int32_t count);
  int32_t limit;
  const char* reason;
};

class PackedCapacities : public testing::TestWithParam<PackedCapacity> {};

TEST_P(PackedCapacities, TheLimitLoadsAndOneMoreIsRefused) {
  const PackedCapacity& c = GetParam();
  TempDir dir;
  auto scene = std::make_unique<T3DScene>();
  TOptimizedParser parser;
  testsupport::WriteBytes(dir.File("at.p3d"), c.file(c.limit));
  EXPECT_TRUE(parser.LoadFromFile(dir.File("at.p3d"), *scene)) << parser.FailureReason;
  testsupport::WriteBytes(dir.File("past.p3d"), c.file(c.limit + 1));
  EXPECT_FALSE(parser.LoadFromFile(dir.File("past.p3d"), *scene));
  EXPECT_EQ(parser.FailureReason, c.reason);
  EXPECT_EQ(scene->VertexCount, 0);
  EXPECT_EQ(scene->MaterialCount, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Scene, PackedCapacities,
    testing::Values(
        PackedCapacity{"Materials", [](int32_t n) { return PackedFile(n, 1, 1, 1, 1, 3); }, MaxMaterials - 1,
                       "Number of Materials out of limits"},
        PackedCapacity{"Vertices", [](int32_t n) { return PackedFile(0, n, 1, 1, 1, 3); }, MaxVertices,
                       "Number of Vertices out of limits"},
        PackedCapacity{"Normals", [](int32_t n) { return PackedFile(0, 1, n, 1, 1, 3); }, MaxVertices,
                       "Number of Vertices Normal Average out of limits"},
        PackedCapacity{"TexCoords", [](int32_t n) { return PackedFile(0, 1, 1, n, 1, 3); }, MaxVertices,
                       "Number of Vertices Texture out of limits"},
        PackedCapacity{"Faces", [](int32_t n) { return PackedFile(0, 1, 1, 1, n, 3); }, MaxElements,
                       "Number of Elements out of limits"},
        PackedCapacity{"FaceVertices", [](int32_t n) { return PackedFile(0, 1, 1, 1, 1, n); }, MaxElementVertices,
                       "Element of 301 vertices"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- pictures ----

// Far below the 768 MiB of a picture of the largest side squared.
constexpr size_t SmallAllocation = 16 << 20;

// The sides of a BMP header, with a few pixel rows where the header promises
// many.
std::vector<uint8_t> BmpClaiming(int width, int height) {
  std::vector<uint8_t> bytes = ImageFile::EncodeBMP(TBitmap24(4, 2));
  const auto put = [&](size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  };
  put(18, width);
  put(22, height);
  return bytes;
}

// A baseline JPEG whose frame header claims the sides; its scan holds the
// data of an 8 × 8 picture only.
std::vector<uint8_t> JpegClaiming(int width, int height) {
  std::vector<uint8_t> bytes = ImageFile::EncodeJPEG(TBitmap24(8, 8));
  for (size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {  // start of frame: length, precision, height, width
      bytes[i + 5] = static_cast<uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<uint8_t>(height);
      bytes[i + 7] = static_cast<uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<uint8_t>(width);
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}

struct PictureFormat {
  const char* name;
  bool (*decode)(const uint8_t*, size_t, TBitmap24&);
  std::vector<uint8_t> (*encode)(const TBitmap24&, int quality);
  std::vector<uint8_t> (*claiming)(int width, int height);
};

class PictureBounds : public testing::TestWithParam<PictureFormat> {
protected:
  bool Decode(const std::vector<uint8_t>& bytes, TBitmap24& picture) const {
    return GetParam().decode(bytes.data(), bytes.size(), picture);
  }
};

TEST_P(PictureBounds, TheLargestSideLoadsAndOneMoreIsRefused) {
  const int side = ImageFile::MaxImageSide;
  TBitmap24 picture;
  ASSERT_TRUE(Decode(GetParam().encode(TBitmap24(side, 1), 90), picture));
  EXPECT_EQ(picture.Width(), side);
  ASSERT_TRUE(Decode(GetParam().encode(TBitmap24(1, side), 90), picture));
  EXPECT_EQ(picture.Height(), side);
  EXPECT_FALSE(Decode(GetParam().encode(TBitmap24(side + 1, 1), 90), picture));
  EXPECT_TRUE(picture.Empty());
  EXPECT_FALSE(Decode(GetParam().encode(TBitmap24(1, side + 1), 90), picture));
  EXPECT_TRUE(picture.Empty());
}

TEST_P(PictureBounds, HugeOrTruncatedPicturesAreRefusedBeforeTheirPixelsAreAllocated) {
  const int side = ImageFile::MaxImageSide;
  for (const auto& [width, height] : {std::pair{side + 1, side + 1}, {side, side}, {65535, 65535}}) {
    const std::vector<uint8_t> whole = GetParam().claiming(width, height);
    // Also cut short, where the data ends without the file's end marker.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 3 / 4));
    for (const auto& bytes : {whole, cut}) {
      TBitmap24 picture;
      LargestAllocation probe;
      EXPECT_FALSE(Decode(bytes, picture)) << width << " x " << height << ", " << bytes.size() << " bytes";
      EXPECT_LT(probe.Bytes(), SmallAllocation) << width << " x " << height << ", " << bytes.size() << " bytes";
      EXPECT_TRUE(picture.Empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, PictureBounds,
    testing::Values(PictureFormat{"BMP", ImageFile::DecodeBMP,
                                  [](const TBitmap24& b, int) { return ImageFile::EncodeBMP(b); }, BmpClaiming},
                    PictureFormat{"JPEG", ImageFile::DecodeJPEG, ImageFile::EncodeJPEG, JpegClaiming}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture that decodes completely still takes its size exactly, however it
// grew on the way.
TEST(PictureBounds, AJpegOfManyRowsDecodesWhole) {
  TBitmap24 source(37, 1000);
  for (int y = 0; y < source.Height(); ++y) source.SetPixel(y % 37, y, MakeColor(255, 255, 255));
  const std::vector<uint8_t> bytes = ImageFile::EncodeJPEG(source, 100);
  TBitmap24 picture;
  ASSERT_TRUE(ImageFile::DecodeJPEG(bytes.data(), bytes.size(), picture));
  ASSERT_EQ(picture.Width(), 37);
  ASSERT_EQ(picture.Height(), 1000);
  EXPECT_GT(ColorG(picture.Pixel(999 % 37, 999)), 128);
  EXPECT_LT(ColorG(picture.Pixel(18, 999)), 128);
}

}  // namespace
