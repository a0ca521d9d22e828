// Scenes the stream cannot hold as they are, exported: the fit's lines in
// the report, and the object read back from the file it wrote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>

#include "ExportTestSupport.h"
#include "export/ResizeBitmapBilinear.h"
#include "export/ZO3VStreamDB.h"
#include "platform/FileSystem.h"

namespace {

using namespace exporttest;
using testing::HasSubstr;
using testsupport::TempDir;

// The object of a .q3d file, as far as the tests look at it.
struct ObjectRead {
  // Indexes are 16-bit, so no pool a face points into can usefully hold more than 65536 entries.
  // The pool of normals is skipped on reading, so `normals` cannot be looked up; `normal` is the
  // vector stored with the face itself.
  struct Face {
    uint16_t vertices[3], normals[3], texCoords[3];
    T3DVector normal;
  };
  std::vector<T3DVector> vertices, texCoords;
  std::vector<Face> faces;
};

// Walks the file's bytes front to back, most significant byte first. It keeps a reference, so the
// bytes must outlive it. Reads go through at(), so a file that ends too early throws and fails the
// test instead of reading past the end.
class Reader {
public:
  explicit Reader(const Bytes& bytes) : b_(bytes) {}
  uint16_t Word() {
    // The high byte is taken in a statement of its own: with both at_++ in one expression the
    // order of the two reads would not be fixed. The bytes 01 02 give 1 << 8 | 2 = 258.
    const int high = b_.at(at_++);
    return static_cast<uint16_t>(high << 8 | b_.at(at_++));
  }
  double Double() {
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | b_.at(at_++);
    return std::bit_cast<double>(bits);
  }
  // Braced initialisers are evaluated left to right, so x, y and z are taken in file order;
  // function arguments would not promise that. Without z only 16 bytes are consumed.
  T3DVector Point(bool withZ) { return {Double(), Double(), withZ ? Double() : 0, 0}; }
  void Skip(size_t n) { at_ += n; }
  void SkipName() {
    while (b_.at(at_++) != 0) {
    }
  }

private:
  const Bytes& b_;
  size_t at_ = 0;
};

// The sections follow each other without offsets or tags, so each must be consumed to its exact
// size before the next can be found. Each count is a word read once, in the loop's initialiser.
ObjectRead ReadQ3D(const Bytes& bytes) {
  Reader r(bytes);
  ObjectRead object;
  r.SkipName();
  r.Skip(4 + 2 + 2);
  for (int i = r.Word(); i > 0; --i) object.vertices.push_back(r.Point(true));
  // Entries of this pool are 24 bytes, three doubles each. The count is read before Skip moves on,
  // so the position is already behind the count.
  r.Skip(24 * r.Word());
  for (int i = r.Word(); i > 0; --i) object.texCoords.push_back(r.Point(false));
  for (int i = r.Word(); i > 0; --i) {
    ObjectRead::Face face;
    // The list holds pointers to the face's own arrays, so the nine words land in it in file
    // order: three vertex indexes, three normal indexes, three texture coordinate indexes.
    for (uint16_t* slots : {face.vertices, face.normals, face.texCoords})
      for (int k = 0; k < 3; ++k) slots[k] = r.Word();
    // The tests do not use this word, but it has to be consumed, or the normal's doubles would
    // start two bytes early.
    r.Word();
    face.normal = r.Point(true);
    object.faces.push_back(face);
  }
  return object;
}

// Twice the signed area of a triangle seen from +z.
double Cross2D(const T3DVector& a, const T3DVector& b, const T3DVector& c) {
  // Positive when a, b, c run anticlockwise: (0,0), (1,0), (0,1) gives 1 * 1 - 0 * 0 = 1.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Half the length of the edges' cross product, so it works in any plane but carries no sign; which
// way a triangle faces has to be checked through its normal.
double Area(const T3DVector& a, const T3DVector& b, const T3DVector& c) {
  T3DVector ab, ac, n;
  MakeVector(ab, b.x - a.x, b.y - a.y, b.z - a.z);
  MakeVector(ac, c.x - a.x, c.y - a.y, c.z - a.z);
  CrossProduct(ab, ac, n);
  return VectorLength(n) / 2;
}

class StreamFitExport : public testing::Test {
protected:
  // SOURCE_DATE_EPOCH is the common way to pin the time written into generated files. One test
  // below compares two exports byte for byte, so both must run under the same value.
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  // Settings come by value because the file name is overwritten here. The report is cleared so
  // that Line() counts from this export's first line, and a second export in one test writes to
  // the same name as the first.
  bool Export(const T3DScene& scene, TQVConvInfo settings = Target("", false, false, true)) {
    settings.FileName = dir.File("object");
    report.Lines.clear();
    return exporter.ConvertScene(scene, settings, report);
  }
  Bytes File() {
    Bytes bytes;
    FileSystem::ReadFile(dir.File("object.q3d"), bytes);
    return bytes;
  }
  const std::string& Line(size_t i) { return report.Lines.at(i); }

  TempDir dir;
  TQV3DStreamDB exporter;
  VectorReport report;
};

TEST_F(StreamFitExport, AQuadCubeExportsAsTwelveTriangles) {
  T3DScene scene;
  // The bits of i are the coordinates: i = 5 is binary 101, which gives x = 1, y = 0, z = 1. The
  // quads below list their corners anticlockwise as seen from outside the cube.
  for (int i = 0; i < 8; ++i) scene.AddVertex({double(i & 1), double(i >> 1 & 1), double(i >> 2), 0});
  for (const auto& quad : {std::initializer_list<int32_t>{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3},
                           {0, 4, 6, 2}, {1, 3, 7, 5}})
    AddElement(scene, ekFace, quad);
  ASSERT_TRUE(Export(scene)) << testing::PrintToString(report.Lines);
  EXPECT_EQ(Line(2), "6 polygons split into 12 triangles");
  const ObjectRead object = ReadQ3D(File());
  EXPECT_EQ(object.vertices.size(), 8u);
  ASSERT_EQ(object.faces.size(), 12u);
  // Two triangles per quad, in its order, facing as it does and covering it.
  for (size_t f = 0; f < 12; ++f) {
    const ObjectRead::Face& face = object.faces[f];
    // Triangles 2n and 2n + 1 must come from quad n, so triangle 7 is held against element 3.
    const T3DVector& quadNormal = scene.Elements[f / 2]->Normal;
    EXPECT_NEAR(DotProduct(face.normal, quadNormal), 1, 1e-12) << f;
    // Each half of a unit quad has area 0.5. Together with the matching normal this rules out a
    // degenerate split such as one sliver and one oversized triangle.
    EXPECT_NEAR(Area(object.vertices[face.vertices[0]], object.vertices[face.vertices[1]],
                     object.vertices[face.vertices[2]]),
                0.5, 1e-12);
  }
  EXPECT_EQ(scene.ElementCount, 6) << "the scene keeps its polygons";
}

// A unit quad whose texture repeats 4 x 4 times, from -2 to 2: every
// point of the quad lies in exactly one exported triangle, whose
// coordinates there are the quad's within their tile.
TEST_F(StreamFitExport, ATiledQuadIsCutIntoTilesCoveredOnce) {
  T3DScene scene;
  AddTexturedMaterial(scene, "tiles", 4, 4);
  for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
    scene.AddVertex({double(x), double(y), 0, 0});
    scene.AddTexCoord({-2.0 + 4 * x, -2.0 + 4 * y, 0, 0});
  }
  scene.AddElement(ekFace);
  scene.CurrentElement->HasTexCoords = true;
  // Vertices and texture coordinates were added in step, so corner v uses the same number in both
  // pools.
  for (int v = 0; v < 4; ++v) scene.CurrentElement->AddVertexIndex(v, v, 0);
  scene.CurrentElement->MaterialIndex = 1;
  scene.CurrentElement->ComputeNormal();
  ASSERT_TRUE(Export(scene)) << testing::PrintToString(report.Lines);
  EXPECT_EQ(Line(2), "1 polygons split into 2 triangles");
  EXPECT_THAT(Line(3), testing::StartsWith("texture coordinates brought into 0..1: 0 faces moved by whole tiles, "
                                           "2 faces cut at tile borders into "));
  EXPECT_THAT(report.Lines, testing::Not(testing::Contains(HasSubstr("Vt > 1"))));

  const ObjectRead object = ReadQ3D(File());
  for (const ObjectRead::Face& face : object.faces)
    for (const uint16_t t : face.texCoords) {
      const T3DVector& uv = object.texCoords.at(t);
      // Both ends are allowed: the far border of a tile must stay 1, since wrapping it to 0 would
      // stretch the texture backwards over the triangle.
      EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << uv.x << " " << uv.y;
    }
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 9; ++j) {
      // The offsets 0.43 and 0.61 keep the 81 samples off the tile borders at quarters and off the
      // diagonals. A point on a shared edge would have a weight of 0 in both triangles and be
      // counted twice.
      const T3DVector p{(i + 0.43) / 9, (j + 0.61) / 9, 0, 0};
      int covering = 0;
      for (const ObjectRead::Face& face : object.faces) {
        const T3DVector* v[3];
        const T3DVector* t[3];
        for (int k = 0; k < 3; ++k) v[k] = &object.vertices[face.vertices[k]], t[k] = &object.texCoords[face.texCoords[k]];
        const double whole = Cross2D(*v[0], *v[1], *v[2]);
        // Barycentric weights: each is the share of the area facing that corner, and they add up
        // to 1. Dividing by the signed whole makes them positive inside whichever way the triangle
        // winds.
        const double w0 = Cross2D(p, *v[1], *v[2]) / whole, w1 = Cross2D(*v[0], p, *v[2]) / whole, w2 = 1 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        ++covering;
        const double u = w0 * t[0]->x + w1 * t[1]->x + w2 * t[2]->x;
        const double v2 = w0 * t[0]->y + w1 * t[1]->y + w2 * t[2]->y;
        // The quad's own coordinate is 4 * p.x - 2, and a shift by whole tiles leaves the fraction
        // alone. For i = 3, p.x is about 0.381, the original coordinate -0.476, and both sides
        // give 0.524.
        EXPECT_NEAR(u, 4 * p.x - std::floor(4 * p.x), 1e-9);
        EXPECT_NEAR(v2, 4 * p.y - std::floor(4 * p.y), 1e-9);
      }
      EXPECT_EQ(covering, 1) << p.x << " " << p.y;
    }
}

// The scene at its vertex capacity: strips of 14 cells, each one polygon
// of 30 corners, on 70801 shared corners, the rest of the vertices unused.
void FillCapacityModel(T3DScene& scene, bool allUsed) {
  // Width is 50 * 14 + 1 = 701 corners a row, and 100 strips need 101 rows of them: 101 * 701 =
  // 70801.
  constexpr int Columns = 50, Rows = 100, Cells = 14, Width = Columns * Cells + 1;
  for (int i = 0; i < MaxVertices; ++i) scene.AddVertex({double(i % Width), double(i / Width), 0, 0});
  const int rows = allUsed ? Rows : 1;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < Columns; ++column) {
      scene.AddElement(ekFace);
      // Along one edge to the right, then back along the next row, so the outline closes without
      // crossing itself. The first polygon is 0 to 14, then 715 down to 701.
      for (int x = 0; x <= Cells; ++x) scene.CurrentElement->AddVertexIndex(row * Width + column * Cells + x, 0, 0);
      for (int x = Cells; x >= 0; --x)
        scene.CurrentElement->AddVertexIndex((row + 1) * Width + column * Cells + x, 0, 0);
      scene.CurrentElement->ComputeNormal();
    }
}

struct CapacityCase {
  const char* name;
  bool allUsed;
  bool reduce;
  std::vector<std::string> lines;  // after "Starting 3D conversion..."; a line ending in "*" is a prefix
};

class CapacityModel : public StreamFitExport, public testing::WithParamInterface<CapacityCase> {};

TEST_P(CapacityModel, ExportsOrIsRefusedWithItsFigures) {
  const CapacityCase& c = GetParam();
  T3DScene scene;
  FillCapacityModel(scene, c.allUsed);
  TQVConvInfo settings = Target("", false, false, true);
  settings.Reduce = c.reduce;
  // Whether the export must fail is read from the case's last expected line, so a case cannot
  // state one thing and expect another.
  const bool refused = c.lines.back().starts_with("Processus aborted: ");
  EXPECT_EQ(Export(scene, settings), !refused);
  for (size_t i = 0; i < c.lines.size(); ++i) {
    const std::string& expected = c.lines[i];
    if (expected.ends_with('*'))
      EXPECT_THAT(Line(2 + i), testing::StartsWith(expected.substr(0, expected.size() - 1)));
    else
      EXPECT_EQ(Line(2 + i), expected);
  }
  if (refused) {
    // A refusal must end the report, with no line after it and no file left behind.
    EXPECT_EQ(report.Lines.size(), 2 + c.lines.size());
    EXPECT_FALSE(FileSystem::FileExists(dir.File("object.q3d")));
    return;
  }
  const ObjectRead object = ReadQ3D(File());
  EXPECT_LE(object.vertices.size(), size_t(QVMaxWord));
  EXPECT_LE(object.faces.size(), size_t(QVMaxWord));
  // Dropping and merging vertices renumbers them, so each index is checked against the pool as
  // written.
  for (const ObjectRead::Face& face : object.faces)
    for (const uint16_t v : face.vertices) EXPECT_LT(v, object.vertices.size());
}

// A polygon of 30 corners splits into 28 triangles: 50 give 1400, 5000 give 140000. One strip uses
// 2 * 701 = 1402 vertices, leaving 98598 of 100000 unused; all strips use 70801, leaving 29199,
// which is still over 65535.
INSTANTIATE_TEST_SUITE_P(
    StreamFitExport, CapacityModel,
    testing::Values(
        CapacityCase{"UnusedVerticesDropped", false, false,
                     {"50 polygons split into 1400 triangles",
                      "98598 unused vertices, 0 texture coordinates and 0 normals dropped", "Converting 1402 vertices"}},
        CapacityCase{"VerticesInUseReduced", true, true,
                     {"5000 polygons split into 140000 triangles",
                      "29199 unused vertices, 0 texture coordinates and 0 normals dropped",
                      "reduced from 140000 to *"}},
        CapacityCase{"VerticesInUseRefusedWithoutReduction", true, false,
                     {"Processus aborted: Vertices: the object has 70801, the stream holds 65535; reduce the object "
                      "to fit"}}),
    [](const testing::TestParamInfo<CapacityCase>& info) { return info.param.name; });

// A texture over the largest side is written as its resized copy would be,
// and a texture too wide for the converter passes once it is limited.
TEST_F(StreamFitExport, MaxTextureResizesTheBitmapsWritten) {
  T3DScene scene;
  AddVertices(scene, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  TMaterial& material = AddTexturedMaterial(scene, "wide", 5002, 30);
  material.MapKd.FileName = "maps\\wide.bmp";
  AddElement(scene, ekFace, {0, 1, 2}, 1);
  TQVConvInfo settings = Target("", false, false, true);
  // The height follows the width's scale and is cut, not rounded: 30 * 1000 / 5002 is 5.998 and
  // becomes 5. The report names the texture without its folder, here behind a backslash.
  settings.MaxTexture = 1000;
  ASSERT_TRUE(Export(scene, settings)) << testing::PrintToString(report.Lines);
  EXPECT_THAT(report.Lines, testing::Contains("Texture \"wide.bmp\" resized from 5002 x 30 to 1000 x 5 pixels"));
  // Taken before the next export writes to the same file name.
  const Bytes limited = File();

  // A copy is resized to the reported size and exported without a limit. Equal bytes then show
  // that the limit does the same as resizing beforehand.
  auto resized = std::make_shared<TBitmap24>(*material.MapKd.Bitmap);
  ResizeBitmap(*resized, 1000, 5);
  material.MapKd.Bitmap = std::move(resized);
  ASSERT_TRUE(Export(scene));
  EXPECT_EQ(File(), limited);
  EXPECT_THAT(report.Lines, testing::Not(testing::Contains(HasSubstr("resized"))));
}

TEST_F(StreamFitExport, AnObjectOverOneMegabyteNamesItsLargestTexture) {
  T3DScene scene;
  AddVertices(scene, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  AddTexturedMaterial(scene, "small", 16, 16).MapKd.FileName = "small.bmp";
  AddTexturedMaterial(scene, "big", 800, 800).MapKd.FileName = "textures/big.jpg";
  AddElement(scene, ekFace, {0, 1, 2}, 2);
  ASSERT_TRUE(Export(scene));
  // The texture's 1600032 bytes leave 827 for the rest. Its 640000 pixels take 2.5 bytes each plus
  // 32, so at 512 x 512 it would need about 655000 and the warning goes away.
  EXPECT_THAT(report.Lines,
              testing::Contains("Warning: The object takes 1600859 bytes, more than 1 MB; texture \"big.jpg\" takes "
                                "1600032 of them: a maximum texture size (--max-texture) makes it smaller."));
  TQVConvInfo settings = Target("", false, false, true);
  settings.MaxTexture = 512;
  ASSERT_TRUE(Export(scene, settings));
  EXPECT_THAT(report.Lines, testing::Not(testing::Contains(HasSubstr("more than 1 MB"))));
}

}  // namespace
