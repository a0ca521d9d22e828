/*
 * Drives the 3D stream exporter from scenes built in code and compares its files byte for byte
 * with streams assembled independently in big-endian order. The fixture owns a temporary folder
 * and one exporter; its helpers run a conversion and gather the success flag, the report lines and
 * the written bytes. Later groups feed it parameterised scenes that must be refused or adjusted,
 * read texture entries back from the end of the object, and force failures at the output. Byte
 * offsets in the checks are sums of field sizes, so a change of the stream layout has to be
 * carried through those sums as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ExportTestSupport.h"
#include "export/ResizeBitmapBilinear.h"
#include "export/ZO3VStreamDB.h"
#include "platform/FileSystem.h"

namespace {

using namespace exporttest;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testsupport::TempDir;

const std::string Hyphens(60, '-');

// What one export left behind: its return value, the report lines in order, and the bytes read
// back from the path the exporter chose.
struct Conversion {
  bool ok = false;
  std::vector<std::string> lines;
  Bytes file;
};

class ObjectStream : public testing::Test {
protected:
  // A fixed epoch takes the clock out of time stamps for programs that honour this variable. It is
  // process-wide, hence the removal in TearDown, so that later tests don't inherit it.
  void SetUp() override { setenv("SOURCE_DATE_EPOCH", "1700000000", 1); }
  void TearDown() override { unsetenv("SOURCE_DATE_EPOCH"); }

  // The path is read from the exporter after the run, because the exporter replaces or appends the
  // extension itself. Tests that expect a failure look at the file on disk by its own path instead
  // of relying on the bytes collected here.
  Conversion Convert(const T3DScene& scene, const TQVConvInfo& settings) {
    VectorReport report;
    Conversion c;
    c.ok = exporter.ConvertScene(scene, settings, report);
    c.lines = report.Lines;
    FileSystem::ReadFile(exporter.FileName, c.file);
    return c;
  }
  // Settings come by value because the file name is overwritten here: whatever name the caller put
  // in is ignored, and output goes to "object" in the temporary folder, which becomes object.q3d.
  Conversion ConvertQ3D(const T3DScene& scene, TQVConvInfo settings = Target("", false, false, true)) {
    settings.FileName = dir.File("object");
    return Convert(scene, settings);
  }

  TempDir dir;
  TQV3DStreamDB exporter;
};

// The 137-byte object of one untextured triangle with an empty name.
Bytes TriangleObject(const T3DScene& scene) {
  // The face normal is taken from the scene rather than written as constants, so this checks how
  // the normal is stored, not how it is computed.
  const T3DVector& n = scene.Elements[0]->Normal;
  Expect e;
  // The empty name is just its zero byte. The length counts what follows the length field: 137 - 1
  // - 4 = 132. The word 10 is the pixel-per-unit value and 3 the vertex count.
  e.Byte(0).Long(132).Word(1).Word(10).Word(3);
  for (double v : {0., 0., 0., 1., 0., 0., 0., 1., 0.}) e.Double(v);
  // Counts of normals, texture coordinates and faces; the lists of the first two are empty, so the
  // single face follows directly.
  e.Word(0).Word(0).Word(1);
  // Three vertex, three normal and three texture coordinate indexes, then the material. 0xFFFF
  // stands for the scene's default material; with the normal below, a face takes 20 + 24 = 44
  // bytes.
  e.Word(0).Word(1).Word(2).Word(0).Word(0).Word(0).Word(0).Word(0).Word(0).Word(0xFFFF);
  e.Double(n.x).Double(n.y).Double(n.z);
  // No segments and no materials. A scene with one material and no segments therefore has its
  // material entry right after these 137 bytes.
  e.Word(0).Word(0);
  return e.bytes;
}

// Builds the closing part of the report. The heap values pair with the labels by position, so they
// must come in label order, low resolution before double, and there may be at most seven.
std::vector<std::string> ResultBlock(const std::string& first, const std::string& size,
                                     std::initializer_list<int> heap) {
  static const char* labels[] = {"    Vertices        = ", "    Normal vertices = ", "    UV interpolants = ",
                                 "    Polygonal faces = ", "    Polygon & lines = ",
                                 "    Low resolution Texture bitmaps    = ",
                                 "    Double resolution Texture bitmaps = "};
  std::vector<std::string> lines = {first, "", Hyphens, size, "  Heap memory used :"};
  int i = 0;
  for (int value : heap) lines.push_back(labels[i++] + std::to_string(value) + " bytes.");
  lines.push_back(Hyphens);
  return lines;
}

// The first two entries precede the counts, which is why other tests look for warnings and
// adjustment messages at index 2. The default material is not counted, hence 0 materials.
const std::vector<std::string> TriangleCounts = {"",
                                                 "Starting 3D conversion...",
                                                 "Converting 3 vertices",
                                                 "Converting 0 normal vertices",
                                                 "Converting 0 texture UV interpolants",
                                                 "Converting 1 polygonal faces",
                                                 "Converting 0 lines and polylines",
                                                 "Converting 0 materials",
                                                 ""};

TEST_F(ObjectStream, OneTriangleAsQ3D) {
  const auto scene = TriangleScene();
  const Conversion c = ConvertQ3D(*scene);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(exporter.FileName, dir.File("object.q3d"));
  EXPECT_EQ(c.file, TriangleObject(*scene));
  EXPECT_EQ(c.file.size(), 137u);
  // Heap figures differ from stream sizes: three vertices count 36 bytes, 12 each, though the
  // stream spends 72 on them, and the face counts 32 instead of 44.
  EXPECT_THAT(c.lines, ElementsAreArray(Concat(TriangleCounts, ResultBlock("Binary file \"" + dir.File("object.q3d") +
                                                                               "\" successfully created.",
                                                                           "  File size = 137 bytes.",
                                                                           {36, 0, 0, 32, 0, 0, 0}))));
}

TEST_F(ObjectStream, OneTriangleAsBinReplacesTheExtension) {
  const auto scene = TriangleScene();
  TQVConvInfo settings = Target(dir.File("object.dat"), false, true, false);
  const Conversion c = Convert(*scene, settings);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(exporter.FileName, dir.File("object.bin"));
  // The binary file is the same object behind a six-byte prefix, so 6 + 137 = 143 bytes.
  EXPECT_EQ(c.file, Expect().Text("ZO3V").Word(1).Append(TriangleObject(*scene)).bytes);
  EXPECT_THAT(c.lines, testing::Contains("  File size = 143 bytes."));
}

TEST_F(ObjectStream, OneTriangleAsPalmDatabase) {
  const auto scene = TriangleScene();
  TQVConvInfo settings = Target(dir.File("tri.obj"), true, false, false);
  settings.DBType = "Obj3";
  settings.DBCreator = "VUpp";
  settings.SetBackup = true;
  const Conversion c = Convert(*scene, settings);
  ASSERT_TRUE(c.ok);
  const std::string path = dir.File("tri.pdb");
  // A 78-byte database header, 16 bytes for the record's 8-byte list entry and its 8-byte "DBLK"
  // header, then the 143 bytes of the binary form: 237 in total.
  EXPECT_EQ(c.file.size(), 78u + 16u + 143u);
  EXPECT_THAT(c.lines, ElementsAreArray(Concat(Concat(TriangleCounts, {std::string("Starting Palm database generation...")}),
                                               ResultBlock("Palm database \"" + path + "\" successfully created.",
                                                           "  Database = 237 bytes.", {36, 0, 0, 32, 0, 0, 0}))));
  // Perl's reader checks the container independently of the exporter. It also verifies the length
  // inside each record and strips the record headers, so the payload can be compared with the
  // plain binary form.
  const PalmPDBView view = ReadWithPalmPDB(path);
  ASSERT_EQ(view.status, 0) << view.error;
  EXPECT_EQ(view.Field("name"), "tri");
  EXPECT_EQ(view.Field("type"), "Obj3");
  EXPECT_EQ(view.Field("creator"), "VUpp");
  EXPECT_EQ(view.Field("attributes"), "Stream,Backup");
  EXPECT_EQ(view.payload, Expect().Text("ZO3V").Word(1).Append(TriangleObject(*scene)).bytes);
}

TEST_F(ObjectStream, WithoutATargetNothingHappens) {
  const auto scene = TriangleScene();
  const Conversion c = ConvertQ3D(*scene, Target("", false, false, false));
  EXPECT_FALSE(c.ok);
  // The blank line is reported even when no target is chosen, but "Starting 3D conversion..." is
  // not, and the folder stays empty.
  EXPECT_THAT(c.lines, ElementsAre(""));
  EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// The pixel-per-unit word carries the setting only when its export is switched on and the value is
// positive; otherwise it is 1. The value 256 occupies just the high byte, so swapped bytes would
// show up.
TEST_F(ObjectStream, ObjectNameAndPixelPerUnit) {
  const auto scene = TriangleScene();
  struct {
    bool exportPixelPerUnit;
    int32_t pixelPerUnit;
    uint16_t written;
  } cases[] = {{true, 10, 10}, {true, 256, 256}, {false, 200, 1}, {true, 0, 1}, {true, -5, 1}};
  for (const auto& p : cases) {
    TQVConvInfo settings = Target("", false, false, true);
    settings.ObjectName = "Tower";
    settings.ExportPixelPerUnit = p.exportPixelPerUnit;
    settings.PixelPerUnit = p.pixelPerUnit;
    const Conversion c = ConvertQ3D(*scene, settings);
    ASSERT_TRUE(c.ok);
    // The explicit length keeps the terminating zero in the expected string; built from the
    // literal alone, it would stop after five characters.
    EXPECT_EQ(std::string(c.file.begin(), c.file.begin() + 6), std::string("Tower\0", 6));
    // Still 132 with a five-letter name: the name lies before the length field and is not counted
    // in it.
    EXPECT_EQ(ReadLong(c.file, 6), 132u);
    EXPECT_EQ(ReadWord(c.file, 12), p.written) << p.pixelPerUnit;
  }
}

TEST_F(ObjectStream, NormalsAndTextureCoordinatesOfFaces) {
  T3DScene scene;
  AddVertices(scene, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  scene.AddNormal({0, 0, 1, 7});
  scene.AddTexCoord({0.25, 0.75, 0.5, 0});
  scene.AddTexCoord({1, 0, 0, 0});
  scene.AddElement(ekFace);
  TElement& face = *scene.CurrentElement;
  face.HasNormals = face.HasTexCoords = true;
  // The arguments are vertex, texture coordinate and normal, while the stream writes vertices,
  // then normals, then texture coordinates. The values differ between the lists, so a mix-up of
  // the last two would be noticed: 2 1 0, then 0 0 0, then 1 0 1.
  face.AddVertexIndex(2, 1, 0);
  face.AddVertexIndex(1, 0, 0);
  face.AddVertexIndex(0, 1, 0);
  face.ComputeNormal();
  const Conversion c = ConvertQ3D(scene);
  ASSERT_TRUE(c.ok);
  Expect e;
  e.Word(1).Double(0).Double(0).Double(1);                // normals, no w
  e.Word(2).Double(0.25).Double(0.75).Double(1).Double(0);  // u and v only
  e.Word(1).Word(2).Word(1).Word(0).Word(0).Word(0).Word(0).Word(1).Word(0).Word(1).Word(0xFFFF);
  // Skips the name's zero byte, the length, three words and three vertices of 24 bytes, arriving
  // at the normal count at offset 83.
  const size_t at = 1 + 4 + 2 + 2 + 2 + 72;
  EXPECT_EQ(Bytes(c.file.begin() + at, c.file.begin() + at + e.bytes.size()), e.bytes);
}

// One parameter set. The name becomes part of the test's name, so it may hold only letters and
// digits; the builder is a plain function pointer, so its lambdas cannot capture anything.
struct RefusedScene {
  const char* name;
  void (*build)(T3DScene&);
  std::string line;
};

class SceneChecks : public ObjectStream, public testing::WithParamInterface<RefusedScene> {};

// The exact three-line report shows that the refusal comes before the "Converting" lines, and the
// old file's content shows that the output was not touched.
TEST_P(SceneChecks, StopBeforeAnythingIsWritten) {
  T3DScene scene;
  GetParam().build(scene);
  testsupport::WriteText(dir.File("object.q3d"), "previous");
  const Conversion c = ConvertQ3D(scene);
  EXPECT_FALSE(c.ok);
  EXPECT_THAT(c.lines, ElementsAre("", "Starting 3D conversion...", GetParam().line));
  EXPECT_EQ(testsupport::ReadText(dir.File("object.q3d")), "previous");
}

// The three corners share one texture coordinate, so a value outside 0..1 puts the whole face
// outside and never across a tile border.
void TexturedTriangle(T3DScene& scene, T3DVector uv) {
  AddVertices(scene, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
  scene.AddTexCoord(uv);
  AddTexturedMaterial(scene, "tex", 2, 2);
  scene.AddElement(ekFace);
  scene.CurrentElement->HasTexCoords = true;
  for (int v = 0; v < 3; ++v) scene.CurrentElement->AddVertexIndex(v, 0, 0);
  // Index 0 is the default material the scene starts with, so the first added one is 1. Stream and
  // messages number from the first added material, which makes it 0 there.
  scene.CurrentElement->MaterialIndex = 1;
}

INSTANTIATE_TEST_SUITE_P(
    ObjectStream, SceneChecks,
    testing::Values(
        RefusedScene{"NoVertices", [](T3DScene&) {}, "Processus aborted: No vertices found (empty 3D object?)."},
        RefusedScene{"NoElements", [](T3DScene& s) { AddVertices(s, {{0, 0, 0, 0}}); },
                     "Processus aborted: No polygonal faces found (empty 3D object?)."},
        RefusedScene{"TooManySegments",
                     [](T3DScene& s) {
                       // Each polyline of 300 points gives 299 segments, and 220 * 299 = 65780
                       // exceeds what a 16-bit count can hold, although the vertex count stays
                       // small.
                       for (int i = 0; i < 300; ++i) s.AddVertex({double(i), 0, 0, 0});
                       for (int e = 0; e < 220; ++e) {
                         s.AddElement(ekLine);
                         for (int i = 0; i < 300; ++i) s.CurrentElement->AddVertexIndex(i, 0, 0);
                       }
                     },
                     "Processus aborted: Segments: the object has 65780, the stream holds 65535"},
        RefusedScene{"IndexBeyondAWord",
                     [](T3DScene& s) {
                       AddVertices(s, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
                       AddElement(s, ekFace, {0, 1, 2});
                       AddElement(s, ekLine, {0, 1});
                       // The bad index goes in after AddElement has computed the normal, so that
                       // computation sees only vertices that exist. 65536 is the first value that
                       // no longer fits in a word.
                       s.CurrentElement->SetVertexIndex(1, 65536);
                     },
                     "Processus aborted: Element 1 uses vertex index 65536, outside the limit of 0 to 65535."},
        RefusedScene{"NormalIndexBeyondAWord",
                     [](T3DScene& s) {
                       AddVertices(s, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
                       // The normal index is checked even though AddElement never marks the face
                       // as having normals; the stream has a slot for it in either case.
                       AddElement(s, ekFace, {0, 1, 2}).SetNormalIndex(2, 70000);
                     },
                     "Processus aborted: Element 0 uses normal index 70000, outside the limit of 0 to 65535."},
        RefusedScene{"TextureTooWide",
                     [](T3DScene& s) {
                       AddVertices(s, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
                       // At two bytes a pixel, 5002 pixels make rows of 10004 bytes. The width is
                       // even, so no column can be dropped to bring it under the limit.
                       AddTexturedMaterial(s, "wide", 5002, 1);
                       AddElement(s, ekFace, {0, 1, 2}, 1);
                     },
                     "Processus aborted: Texture bitmap of material 0 is 5002 pixels wide: its rows of 10004 bytes "
                     "exceed the limit of 10000 bytes."}),
    [](const testing::TestParamInfo<RefusedScene>& info) { return info.param.name; });

// Scenes refused before the fit existed: each now exports, and the fit's
// line stands where the refusal stood.
using FittedScene = RefusedScene;

// A suite of its own, because a parameterised test runs with every parameter instantiated for its
// suite, and these scenes must succeed where those of SceneChecks must fail.
class FittedScenes : public ObjectStream, public testing::WithParamInterface<FittedScene> {};

TEST_P(FittedScenes, ExportWithTheFitsLine) {
  T3DScene scene;
  GetParam().build(scene);
  const Conversion c = ConvertQ3D(scene);
  ASSERT_TRUE(c.ok);
  ASSERT_GE(c.lines.size(), 4u);
  // Index 2 follows the blank line and the starting line. The rfind call from position 0 is a
  // starts-with test: the counts must come directly after the single adjustment line.
  EXPECT_EQ(c.lines[2], GetParam().line);
  EXPECT_EQ(c.lines[3].rfind("Converting ", 0), 0u) << c.lines[3];
  EXPECT_FALSE(c.file.empty());
}

// The negative coordinate is the same at each corner, so moving the face by whole tiles is enough
// and nothing is cut. The quad, likewise, becomes 4 - 2 = 2 triangles.
INSTANTIATE_TEST_SUITE_P(
    ObjectStream, FittedScenes,
    testing::Values(
        FittedScene{"Quad",
                    [](T3DScene& s) {
                      AddVertices(s, {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}});
                      AddElement(s, ekFace, {0, 1, 2, 3});
                    },
                    "1 polygons split into 2 triangles"},
        FittedScene{"NegativeTexCoord", [](T3DScene& s) { TexturedTriangle(s, {0.5, -0.01, 0, 0}); },
                    "texture coordinates brought into 0..1: 1 faces moved by whole tiles, 0 faces cut at tile "
                    "borders into 0 triangles"},
        FittedScene{"TooManyVertices",
                    [](T3DScene& s) {
                      // One vertex more than a 16-bit count can express. The face uses three of
                      // them, so 65536 - 3 = 65533 are dropped.
                      for (int i = 0; i < 65536; ++i) s.AddVertex({double(i), 0, 0, 0});
                      AddElement(s, ekFace, {0, 1, 2});
                    },
                    "65533 unused vertices, 0 texture coordinates and 0 normals dropped"},
        FittedScene{"TooManyTexCoords",
                    [](T3DScene& s) {
                      AddVertices(s, {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}});
                      // The face is not marked as textured, so none of the 70000 coordinates is in
                      // use and the whole list goes.
                      for (int i = 0; i < 70000; ++i) s.AddTexCoord({0.5, 0.5, 0, 0});
                      AddElement(s, ekFace, {0, 1, 2});
                    },
                    "0 unused vertices, 70000 texture coordinates and 0 normals dropped"}),
    [](const testing::TestParamInfo<FittedScene>& info) { return info.param.name; });

// The values 0 and 1 themselves count as inside the range, and a face of only two vertices does
// not stop the export.
TEST_F(ObjectStream, TwoVertexFacesAndExactTextureBoundsPass) {
  T3DScene scene;
  TexturedTriangle(scene, {0, 1, 0, 0});
  AddElement(scene, ekFace, {0, 1});
  const Conversion c = ConvertQ3D(scene);
  ASSERT_TRUE(c.ok);
  EXPECT_THAT(c.lines, testing::Not(testing::Contains(HasSubstr("Warning"))));
}

TEST_F(ObjectStream, TextureCoordinatesAboveOneWarn) {
  T3DScene scene;
  TexturedTriangle(scene, {1.5, 0.5, 0, 0});
  const Conversion c = ConvertQ3D(scene);
  ASSERT_TRUE(c.ok);
  // Unlike the negative coordinate in FittedScenes, a value above 1 gives only a warning; the
  // counts follow at once, with no adjustment line between.
  EXPECT_EQ(c.lines[2], "Warning: Found some Vt > 1 (texture interpolant).");
  EXPECT_EQ(c.lines[3], "Converting 3 vertices");
}

TEST_F(ObjectStream, PolylinesBecomeSegments) {
  T3DScene scene;
  AddVertices(scene, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}});
  scene.AddMaterial("red");
  AddElement(scene, ekLine, {0, 1, 2});
  AddElement(scene, ekLine, {4});
  AddElement(scene, ekLine, {4, 3, 2, 1}, 1);
  const Conversion c = ConvertQ3D(scene);
  ASSERT_TRUE(c.ok);
  Expect e;
  e.Word(0).Word(5);
  // A polyline of n points gives n - 1 segments, so the single point {4} gives none and 2 + 0 + 3
  // = 5 remain. Each is four words: material, zero, start and end. Scene material 0 becomes 0xFFFF
  // and scene material 1 becomes 0.
  for (auto [material, a, b] : {std::tuple{0xFFFF, 0, 1}, {0xFFFF, 1, 2}, {0, 4, 3}, {0, 3, 2}, {0, 2, 1}})
    e.Word(material).Word(0).Word(a).Word(b);
  // Ends with the normal and texture coordinate counts, both zero here, so the comparison starts
  // at the face count.
  const size_t at = 1 + 4 + 2 + 2 + 2 + 5 * 24 + 2 + 2;
  EXPECT_EQ(Bytes(c.file.begin() + at, c.file.begin() + at + e.bytes.size()), e.bytes);
  EXPECT_THAT(c.lines, testing::Contains("Converting 5 lines and polylines"));
  EXPECT_THAT(c.lines, testing::Contains("    Polygon & lines = 40 bytes."));
}

TEST_F(ObjectStream, FivePointPolylineGivesFourSegments) {
  T3DScene scene;
  AddVertices(scene, {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}});
  AddElement(scene, ekLine, {0, 1, 2, 3, 4});
  const Conversion c = ConvertQ3D(scene);
  ASSERT_TRUE(c.ok);
  // One word further than in the polyline test above, past the face count, to the segment count.
  // Behind it lie four segments of 8 bytes and the material count.
  const size_t at = 1 + 4 + 2 + 2 + 2 + 5 * 24 + 2 + 2 + 2;
  EXPECT_EQ(ReadWord(c.file, at), 4);
  EXPECT_EQ(c.file.size(), at + 2 + 4 * 8 + 2);
}

TEST_F(ObjectStream, ColourMaterialEntries) {
  auto scene = TriangleScene();
  scene->AddMaterial("first");
  scene->CurrentMaterial->Kd.R = 255;
  scene->CurrentMaterial->Kd.G = 128;
  scene->CurrentMaterial->Kd.B = 7;
  // A texture that was named but not loaded travels as its colour.
  scene->AddMaterial("unloaded");
  scene->CurrentMaterial->MapKd.FileName = "missing.bmp";
  scene->CurrentMaterial->Kd.R = 0x1FF;
  scene->Elements[0]->MaterialIndex = 2;
  const Conversion c = ConvertQ3D(*scene);
  ASSERT_TRUE(c.ok);
  // The sum passes the three list counts (6 bytes) and the nine index words of the face (18).
  // Scene material 2 is written as 1.
  EXPECT_EQ(ReadWord(c.file, 1 + 4 + 6 + 72 + 6 + 18), 1);  // material word of the face
  // The material count, then two entries of five bytes: a zero byte marking a colour rather than a
  // texture, and a long holding 0, red, green and blue. The red value 0x1FF comes out as 0xFF.
  EXPECT_EQ(Bytes(c.file.end() - 12, c.file.end()), (Bytes{0, 2, 0, 0, 255, 128, 7, 0, 0, 0xFF, 0, 0}));
  EXPECT_EQ(ReadLong(c.file, 1), c.file.size() - 5);
}

// The 5-6-5 value of every pixel of a picture, high byte first.
Bytes Rows565(const TBitmap24& picture, int width, int height) {
  Bytes rows;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = picture.Pixel(x, y);
      // Five bits of red and the top three of green, then the next three of green and five of
      // blue. Red 255, green 128, blue 7 gives 0xF8 | 4 = 0xFC and 0x00.
      rows.push_back(static_cast<uint8_t>((ColorR(c) & 0xF8) | (ColorG(c) >> 5)));
      rows.push_back(static_cast<uint8_t>(((ColorG(c) << 3) & 0xE0) | (ColorB(c) >> 3)));
    }
  return rows;
}

// Sixteen bytes in front of the pixels. For the double density picture, width and height are half
// the stored pixels while rowBytes is the real row length: 4 x 2 pixels are described as 2 x 1
// with rows of 8 bytes.
Bytes BitmapHeader(uint16_t width, uint16_t height, uint16_t rowBytes, uint16_t density) {
  return Expect().Text("bm").Word(width).Word(height).Word(rowBytes).Byte(16).Byte(2).Word(density).Long(0xFFFFFFFF).bytes;
}

// The material entry at the end of a one-material scene without segments.
struct TextureEntry {
  uint32_t doubleSize, lowSize;
  Bytes doubleBitmap, lowBitmap;
};

// Reads the marker byte 1, the two sizes and then the bitmaps, double density first. The last
// check requires the entry to end exactly at the end of the file, so it works only when this is
// the final material.
TextureEntry LastTextureEntry(const Bytes& file, size_t entryStart) {
  TextureEntry t;
  EXPECT_EQ(file[entryStart], 1);
  t.doubleSize = ReadLong(file, entryStart + 1);
  t.lowSize = ReadLong(file, entryStart + 5);
  const auto d = file.begin() + entryStart + 9;
  t.doubleBitmap.assign(d, d + t.doubleSize);
  t.lowBitmap.assign(d + t.doubleSize, d + t.doubleSize + t.lowSize);
  EXPECT_EQ(entryStart + 9 + t.doubleSize + t.lowSize, file.size());
  return t;
}

class TextureEntries : public ObjectStream {
protected:
  Conversion ConvertTexture(int width, int height, bool forceEven) {
    scene = TriangleScene();
    AddTexturedMaterial(*scene, "tex", width, height);
    scene->Elements[0]->MaterialIndex = 1;
    TQVConvInfo settings = Target("", false, false, true);
    settings.ForceEvenDimensions = forceEven;
    return ConvertQ3D(*scene, settings);
  }
  // Returns the picture still held by the scene after the export. The expected bytes are derived
  // from it, which relies on the exporter working on a copy; TheSceneIsLeftAsItWas checks that.
  const TBitmap24& Texture() const { return *scene->Materials[1]->MapKd.Bitmap; }

  static constexpr size_t EntryStart = 137;
  std::unique_ptr<T3DScene> scene;
};

TEST_F(TextureEntries, EvenTextureAtBothDensities) {
  const Conversion c = ConvertTexture(4, 2, true);
  ASSERT_TRUE(c.ok);
  const TextureEntry t = LastTextureEntry(c.file, EntryStart);
  // Header plus pixels: 16 + 4 * 2 * 2 = 32 bytes here and 16 + 2 * 1 * 2 = 20 for the low density
  // copy, the figures expected in the report.
  EXPECT_EQ(t.doubleBitmap, Concat(BitmapHeader(2, 1, 8, 144), Rows565(Texture(), 4, 2)));
  TBitmap24 half = Texture();
  ResizeBitmap(half, 2, 1);
  EXPECT_EQ(t.lowBitmap, Concat(BitmapHeader(2, 1, 4, 72), Rows565(half, 2, 1)));
  EXPECT_THAT(c.lines, testing::Contains("    Low resolution Texture bitmaps    = 20 bytes."));
  EXPECT_THAT(c.lines, testing::Contains("    Double resolution Texture bitmaps = 32 bytes."));
}

TEST_F(TextureEntries, OddTextureWithoutEvenDimensionsLosesItsLastColumnAndRow) {
  const Conversion c = ConvertTexture(101, 75, false);
  ASSERT_TRUE(c.ok);
  const TextureEntry t = LastTextureEntry(c.file, EntryStart);
  // Halving 101 x 75 gives 50 x 37, and doubling that again gives 100 x 74, so the pixels are the
  // top left part of the picture, unscaled. The low density copy is still scaled from the full 101
  // x 75.
  EXPECT_EQ(t.doubleBitmap, Concat(BitmapHeader(50, 37, 200, 144), Rows565(Texture(), 100, 74)));
  TBitmap24 half = Texture();
  ResizeBitmap(half, 50, 37);
  EXPECT_EQ(t.lowBitmap, Concat(BitmapHeader(50, 37, 100, 72), Rows565(half, 50, 37)));
}

TEST_F(TextureEntries, OddTextureWithEvenDimensionsIsResizedWhole) {
  const Conversion c = ConvertTexture(101, 75, true);
  ASSERT_TRUE(c.ok);
  const TextureEntry t = LastTextureEntry(c.file, EntryStart);
  TBitmap24 even = Texture();
  ResizeBitmap(even, 100, 74);
  EXPECT_EQ(t.doubleBitmap, Concat(BitmapHeader(50, 37, 200, 144), Rows565(even, 100, 74)));
  // Proves that the picture really was scaled and not cropped, since both ways give the same
  // header and size.
  EXPECT_NE(t.doubleBitmap, Concat(BitmapHeader(50, 37, 200, 144), Rows565(Texture(), 100, 74)));
  // The half-size copy starts from the original picture, not the even one.
  TBitmap24 half = Texture();
  ResizeBitmap(half, 50, 37);
  EXPECT_EQ(t.lowBitmap, Concat(BitmapHeader(50, 37, 100, 72), Rows565(half, 50, 37)));
  EXPECT_THAT(c.lines, testing::Contains("    Double resolution Texture bitmaps = 14816 bytes."));
  EXPECT_THAT(c.lines, testing::Contains("    Low resolution Texture bitmaps    = 3716 bytes."));
}

TEST_F(TextureEntries, WidestTextureThatFitsTheRowBuffer) {
  const Conversion c = ConvertTexture(5001, 2, true);
  ASSERT_TRUE(c.ok);
  const TextureEntry t = LastTextureEntry(c.file, EntryStart);
  // Offset 6 is the row length, after "bm", width and height. The odd width 5001 is brought down
  // to 5000, whose rows fill the limit of 10000 bytes exactly.
  EXPECT_EQ(ReadWord(t.doubleBitmap, 6), 10000);
}

TEST_F(ObjectStream, MissingTextureBitmapEndsTheExportAndKeepsThePreviousFile) {
  struct {
    bool pdb, bin, q3d;
    const char* extension;
    const char* error;
  } targets[] = {{true, false, false, ".pdb", "ERROR: Fail to create Palm database."},
                 {false, true, false, ".bin", "ERROR: Fail to create Binary file."},
                 {false, false, true, ".q3d", "ERROR: Fail to create Q3D file."}};
  auto scene = TriangleScene();
  scene->AddMaterial("plain");
  // The texture stays marked as loaded, with its old width and height, but its picture is empty.
  // No face uses this material, yet it is still converted and ends the export.
  AddTexturedMaterial(*scene, "lost", 4, 4).MapKd.Bitmap = std::make_shared<TBitmap24>();
  for (const auto& t : targets) {
    const std::string path = dir.File(std::string("object") + t.extension);
    testsupport::WriteText(path, "previous");
    const Conversion c = Convert(*scene, Target(dir.File("object"), t.pdb, t.bin, t.q3d));
    EXPECT_FALSE(c.ok);
    ASSERT_GE(c.lines.size(), 2u);
    // This failure is followed by the target's own error line, unlike the refusals in SceneChecks,
    // where the reason is the last line of the report.
    EXPECT_EQ(c.lines[c.lines.size() - 2], "Processus aborted: Texture bitmap of material 1 not defined");
    EXPECT_EQ(c.lines.back(), t.error);
    EXPECT_EQ(testsupport::ReadText(path), "previous");
  }
}

TEST_F(ObjectStream, UnwritableOutputsReportTheTargetsError) {
  // A directory that already bears the output's name blocks the "folder" case, where the exporter
  // adds .q3d. The other cases fail because the parent folder does not exist.
  std::filesystem::create_directory(dir.File("folder.q3d"));
  const auto scene = TriangleScene();
  struct {
    std::string fileName;
    bool pdb, bin, q3d;
    const char* error;
  } cases[] = {{dir.File("missing/object"), false, false, true, "ERROR: Fail to create Q3D file."},
               {dir.File("folder"), false, false, true, "ERROR: Fail to create Q3D file."},
               {dir.File("missing/object"), false, true, false, "ERROR: Fail to create Binary file."},
               {dir.File("missing/object"), true, false, false, "ERROR: Fail to create Palm database."}};
  for (const auto& u : cases) {
    const Conversion c = Convert(*scene, Target(u.fileName, u.pdb, u.bin, u.q3d));
    EXPECT_FALSE(c.ok) << u.fileName;
    EXPECT_EQ(c.lines.back(), u.error) << u.fileName;
    EXPECT_FALSE(exporter.ErrorMessage.empty());
  }
  // Neither a partial output nor a temporary file may remain after the four failures.
  EXPECT_THAT(FolderEntries(dir.Path()), ElementsAre("folder.q3d"));
}

TEST_F(ObjectStream, AFullDiskKeepsThePreviousFile) {
  const auto scene = TriangleScene();
  for (const char* extension : {".q3d", ".pdb"}) {
    const std::string path = dir.File(std::string("object") + extension);
    testsupport::WriteText(path, "previous");
    Conversion c;
    {
      // 100 bytes is less than either output needs, 137 for the object and 237 for the database,
      // so writing fails partway. The inner scope lifts the limit before the checks and before the
      // next round writes its old file.
      FileSizeLimit limit(100);
      // Wrapping one side in std::string compares the characters; comparing two char pointers
      // would compare addresses.
      c = Convert(*scene, Target(dir.File("object"), extension == std::string(".pdb"), false,
                                 extension == std::string(".q3d")));
    }
    EXPECT_FALSE(c.ok);
    EXPECT_THAT(c.lines.back(), HasSubstr("ERROR: Fail to create "));
    EXPECT_EQ(testsupport::ReadText(path), "previous");
  }
  EXPECT_THAT(FolderEntries(dir.Path()), ElementsAre("object.pdb", "object.q3d"));
}

TEST_F(ObjectStream, TheSceneIsLeftAsItWas) {
  auto scene = TriangleScene();
  AddTexturedMaterial(*scene, "tex", 3, 3);
  // Copies the picture itself, not the shared pointer, which would go on referring to the same
  // object and hide a change. The odd 3 x 3 size means the export cannot simply write the picture
  // as it is.
  const TBitmap24 before = *scene->Materials[1]->MapKd.Bitmap;
  ASSERT_TRUE(ConvertQ3D(*scene).ok);
  EXPECT_TRUE(*scene->Materials[1]->MapKd.Bitmap == before);
  EXPECT_EQ(scene->VertexCount, 3);
}

}  // namespace
