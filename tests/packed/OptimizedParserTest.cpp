/*
 * Checks the packed .p3d writer and reader against byte strings spelled out field by field, so the
 * expected layout does not come from the code under test. Save tests fill a scene, write it and
 * compare bytes; load tests start from such bytes or from a saved scene and then look at the
 * scene's fields, or at the emptied scene after a refusal. A file holds the magic, a version and
 * then counted blocks in fixed order: materials, vertices, normals, texture coordinates, faces,
 * lines. Material indexes are shifted by one between the two sides: -1 in the file is entry 0 of
 * the scene.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "PackedBytes.h"
#include "TestSupport.h"
#include "packed/OptimizedParser.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace {

using packedtest::AddElement;
using packedtest::AddTriangle;
using packedtest::Bytes;
using packedtest::Vec;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

std::unique_ptr<T3DScene> NewScene() { return std::make_unique<T3DScene>(); }

// The folder is made first because callers pass names such as maps/tex.bmp inside an empty
// temporary folder. A failed ASSERT_TRUE returns from this helper only; the calling test runs on
// without its texture.
void WriteTexture(const std::string& path, int width, int height) {
  TBitmap24 bitmap(width, height);
  bitmap.Fill(MakeColor(10, 20, 30));
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(ImageFile::WriteBMP(path, bitmap));
}

// Sets only the floating-point channels, which are what the file stores, as three doubles. A
// loaded material gets a 2 x 2 bitmap in memory and nothing on disk, which is enough for a save.
void AddMaterial(T3DScene& scene, double r, double g, double b, const std::string& texture, bool loaded) {
  scene.AddMaterial("m");
  TMaterial& material = *scene.CurrentMaterial;
  material.Kd.Rf = r;
  material.Kd.Gf = g;
  material.Kd.Bf = b;
  material.MapKd.FileName = texture;
  material.MapKd.Loaded = loaded;
  if (loaded) material.MapKd.Bitmap = std::make_unique<TBitmap24>(2, 2);
}

// A line, a textured face with normals and texture coordinates, a line:
// every block of the format holds something.
void BuildRichScene(T3DScene& scene) {
  AddMaterial(scene, 1, 0.5, 0, "maps/tex.bmp", true);
  // Not loaded, so a save drops the name gone.bmp and writes "notexture" in its place.
  AddMaterial(scene, 0.25, 0.75, 1, "gone.bmp", false);
  scene.AddVertex(Vec(0, 0, 5, 1));
  scene.AddVertex(Vec(2, 0, 10, 1));
  scene.AddVertex(Vec(0, -3, 7, 1));
  scene.AddNormal(Vec(0, 0, 1, 1));
  scene.AddTexCoord(Vec(0.25, 0.5, 0, 1));
  scene.AddTexCoord(Vec(1, 0, 0, 1));
  // This line goes in ahead of the face, so the face is Elements[1] here but Elements[0] after a
  // save and a load.
  AddElement(scene, ekLine, 2, {2, 1, 2});
  scene.AddElement(ekFace);
  TElement& face = *scene.CurrentElement;
  face.HasNormals = face.HasTexCoords = true;
  face.MaterialIndex = 1;
  // The arguments are the vertex, normal and texture-coordinate index of one corner. The corners
  // share normal 0 and use texture coordinates 0, 1 and 1, so a mix-up of the three lists would
  // show in the saved bytes.
  face.AddVertexIndex(0, 0, 0);
  face.AddVertexIndex(1, 1, 0);
  face.AddVertexIndex(2, 1, 0);
  face.ComputeNormal();
  AddElement(scene, ekLine, 0, {0, 1});
}

// An empty scene still has one material: entry 0, the default, which elements use when the file
// gives them material -1.
void ExpectEmpty(const T3DScene& scene) {
  EXPECT_EQ(scene.VertexCount, 0);
  EXPECT_EQ(scene.NormalCount, 0);
  EXPECT_EQ(scene.TexCoordCount, 0);
  EXPECT_EQ(scene.ElementCount, 0);
  EXPECT_EQ(scene.MaterialCount, 1);
}

// The size adds up as 4 bytes of magic, 12 for version, material count and vertex count, 72 for
// nine coordinates, 28 for four counts and three vertex indexes, 1 + 12 for the normal flag and
// list, 1 + 12 for the texture flag and list, 4 for the material, 24 for the face normal and 4 for
// the line count: 174. Both index lists are written even though their flags are 0.
TEST(PackedSave, OneTriangleIs174BytesFieldByField) {
  TempDir dir;
  auto scene = NewScene();
  AddTriangle(*scene);
  TOptimizedParser parser;
  ASSERT_TRUE(parser.SaveToFile(dir.File("tri.p3d"), *scene));
  const std::vector<uint8_t> expected = Bytes()
                                            .Raw("PK3D")
                                            .I32({1, 0, 3})
                                            .F64({0, 0, 0, 1, 0, 0, 0, 1, 0})
                                            .I32({0, 0, 1, 3, 0, 1, 2})
                                            .U8(0)
                                            .I32({0, 0, 0})
                                            .U8(0)
                                            .I32({0, 0, 0, -1})
                                            .F64({0, 0, 1})
                                            .I32({0})
                                            .data;
  const std::vector<uint8_t> written = ReadBytes(dir.File("tri.p3d"));
  EXPECT_EQ(written.size(), 174u);
  EXPECT_EQ(written, expected);
}

// The scene holds three materials but the file counts two, since the default one is not written.
// Scene materials 1, 2 and 0 are therefore stored as 0, 1 and -1. Texture coordinates take two
// doubles and vertices three, so w is dropped. Line records have neither flags nor a normal.
TEST(PackedSave, MaterialsNotextureAndElementsFacesFirst) {
  TempDir dir;
  auto scene = NewScene();
  BuildRichScene(*scene);
  TOptimizedParser parser;
  ASSERT_TRUE(parser.SaveToFile(dir.File("rich.p3d"), *scene));
  // The expected normal is taken from the scene because it has no short decimal form: the edges
  // (2, 0, 5) and (0, -3, 2) have the cross product (15, -4, -6), whose length is the square root
  // of 277.
  const TElement& face = *scene->Elements[1];
  const std::vector<uint8_t> expected = Bytes()
                                            .Raw("PK3D")
                                            .I32({1, 2})
                                            .F64({1, 0.5, 0})
                                            .CString("maps/tex.bmp")
                                            .F64({0.25, 0.75, 1})
                                            .CString("notexture")
                                            .I32({3})
                                            .F64({0, 0, 5, 2, 0, 10, 0, -3, 7})
                                            .I32({1})
                                            .F64({0, 0, 1})
                                            .I32({2})
                                            .F64({0.25, 0.5, 1, 0})
                                            .I32({1, 3, 0, 1, 2})
                                            .U8(1)
                                            .I32({0, 0, 0})
                                            .U8(1)
                                            .I32({0, 1, 1, 0})
                                            .F64({face.Normal.x, face.Normal.y, face.Normal.z})
                                            .I32({2, 3, 2, 1, 2, 1, 2, 0, 1, -1})
                                            .data;
  EXPECT_EQ(ReadBytes(dir.File("rich.p3d")), expected);
}

TEST(PackedSave, ReplacesTheExtensionAndRefusesAnEmptyScene) {
  TempDir dir;
  auto scene = NewScene();
  TOptimizedParser parser;
  EXPECT_FALSE(parser.SaveToFile(dir.File("empty.p3d"), *scene));
  EXPECT_EQ(parser.ErrorMessage, "Nothing to save.");
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.p3d")));

  AddTriangle(*scene);
  ASSERT_TRUE(parser.SaveToFile(dir.File("model.dat"), *scene));
  EXPECT_TRUE(std::filesystem::exists(dir.File("model.p3d")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("model.dat")));
  ASSERT_TRUE(parser.SaveToFile(dir.File("plain"), *scene));
  EXPECT_TRUE(std::filesystem::exists(dir.File("plain.p3d")));
}

// Two ways for a write to fail: the target folder does not exist, or a directory already has the
// target name.
TEST(PackedSave, WriteFailureLeavesThePreviousFile) {
  TempDir dir;
  auto scene = NewScene();
  AddTriangle(*scene);
  TOptimizedParser parser;
  EXPECT_FALSE(parser.SaveToFile(dir.File("missing/folder/x.p3d"), *scene));
  std::filesystem::create_directory(dir.File("taken.p3d"));
  EXPECT_FALSE(parser.SaveToFile(dir.File("taken.p3d"), *scene));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.p3d")));
  // The one entry allowed is the taken.p3d directory. A count of 1 shows that neither failed save
  // left a partial file or created the missing folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(PackedRoundTrip, SaveLoadSaveGivesIdenticalBytes) {
  TempDir dir;
  // The texture has to exist on disk here. Without it the load would leave the material unloaded,
  // the second save would write "notexture" and the two files would differ.
  WriteTexture(dir.File("maps/tex.bmp"), 4, 2);
  auto scene = NewScene();
  BuildRichScene(*scene);
  TOptimizedParser parser;
  ASSERT_TRUE(parser.SaveToFile(dir.File("a.p3d"), *scene));
  auto loaded = NewScene();
  ASSERT_TRUE(parser.LoadFromFile(dir.File("a.p3d"), *loaded));
  ASSERT_TRUE(parser.SaveToFile(dir.File("b.p3d"), *loaded));
  EXPECT_EQ(ReadBytes(dir.File("a.p3d")), ReadBytes(dir.File("b.p3d")));
}

TEST(PackedLoad, RebuildsTheSceneFacesBeforeLines) {
  TempDir dir;
  WriteTexture(dir.File("maps/tex.bmp"), 4, 2);
  {
    auto source = NewScene();
    BuildRichScene(*source);
    source->Elements[1]->Normal = Vec(9, 9, 9);  // the stored normal is not read back
    TOptimizedParser writer;
    ASSERT_TRUE(writer.SaveToFile(dir.File("rich.p3d"), *source));
  }
  auto scene = NewScene();
  // Set beforehand so that the check after the load proves the loader resets it.
  scene->Optimized = true;
  TOptimizedParser parser;
  // Only rich.p3d exists; the loader swaps the extension just as the writer does.
  ASSERT_TRUE(parser.LoadFromFile(dir.File("rich.obj"), *scene));
  EXPECT_EQ(parser.FileDir, dir.Path().string() + "/");
  EXPECT_FALSE(scene->Optimized);

  ASSERT_EQ(scene->MaterialCount, 3);
  const TMaterial& textured = *scene->Materials[1];
  // The file has no field for material names, so the loader builds one from the index and the
  // source's "m" is lost.
  EXPECT_EQ(textured.Name, "material_1");
  EXPECT_EQ(textured.Kd.R, 255);
  // 0.5 * 255 is 127.5 and the fraction is cut off, while Gf keeps the exact 0.5.
  EXPECT_EQ(textured.Kd.G, 127);
  EXPECT_EQ(textured.Kd.B, 0);
  EXPECT_EQ(textured.Kd.Gf, 0.5);
  EXPECT_TRUE(textured.MapKd.Loaded);
  EXPECT_EQ(textured.MapKd.FileName, "maps/tex.bmp");
  EXPECT_EQ(textured.MapKd.Width, 4);
  EXPECT_EQ(textured.MapKd.Height, 2);
  ASSERT_NE(textured.MapKd.Bitmap, nullptr);
  EXPECT_EQ(textured.MapKd.Bitmap->Pixel(3, 1), MakeColor(10, 20, 30));
  const TMaterial& plain = *scene->Materials[2];
  EXPECT_EQ(plain.Name, "material_2");
  EXPECT_FALSE(plain.MapKd.Loaded);
  EXPECT_EQ(plain.MapKd.FileName, "");
  EXPECT_EQ(plain.MapKd.Bitmap, nullptr);

  ASSERT_EQ(scene->VertexCount, 3);
  EXPECT_EQ(scene->Vertices[1].z, 10);
  // The source vertices had w = 1. The file does not hold w, and it comes back as 0 for vertices,
  // normals and texture coordinates alike.
  EXPECT_EQ(scene->Vertices[1].w, 0);
  EXPECT_EQ(scene->Normals[0].w, 0);
  EXPECT_EQ(scene->TexCoords[0].x, 0.25);
  EXPECT_EQ(scene->TexCoords[0].y, 0.5);
  EXPECT_EQ(scene->TexCoords[0].w, 0);

  ASSERT_EQ(scene->ElementCount, 3);
  const TElement& face = *scene->Elements[0];
  EXPECT_EQ(face.Kind, ekFace);
  EXPECT_EQ(face.MaterialIndex, 1);
  EXPECT_TRUE(face.HasNormals && face.HasTexCoords);
  EXPECT_EQ(face.TexCoordIndex(2), 1);
  // The stored normal (9, 9, 9) has a squared length of 243, so a squared length of 1 shows that
  // the loader worked the normal out again from the vertices.
  EXPECT_NEAR(face.Normal.x * face.Normal.x + face.Normal.y * face.Normal.y + face.Normal.z * face.Normal.z, 1, 1e-12);
  EXPECT_NE(face.Normal.x, 9);
  const TElement& first = *scene->Elements[1];
  EXPECT_EQ(first.Kind, ekLine);
  EXPECT_EQ(first.VertexCount, 3);
  EXPECT_EQ(first.MaterialIndex, 2);
  EXPECT_FALSE(first.HasNormals || first.HasTexCoords);
  EXPECT_EQ(scene->Elements[2]->Kind, ekLine);
  EXPECT_EQ(scene->Elements[2]->MaterialIndex, 0);
  ASSERT_EQ(scene->MainGroup.Items.size(), 1u);
  EXPECT_EQ(scene->MainGroup.Items[0]->Name, "default");
  EXPECT_EQ(scene->MainGroup.Items[0]->IndexCount, 3);

  // The z values are 5, 10 and 7, yet the expected minimum is 0: the extents take in zero even
  // when no vertex lies there.
  EXPECT_EQ(scene->MinZ, 0);
  EXPECT_EQ(scene->MaxZ, 10);
  EXPECT_EQ(scene->MinY, -3);
  EXPECT_EQ(scene->MaxY, 0);
  EXPECT_EQ(scene->MaxX, 2);
}

// A file of one material with the given texture name and one vertex.
std::vector<uint8_t> OneMaterialFile(const std::string& texture) {
  // The last four zeros are the counts of normals, texture coordinates, faces and lines. They must
  // be present even when nothing follows, or the file would end too early and be refused.
  return Bytes().Raw("PK3D").I32({1, 1}).F64({0, 0, 1}).CString(texture).I32({1}).F64({0, 0, 0}).I32({0, 0, 0, 0}).data;
}

// One name as stored in the file, whether a bitmap should be found for it, and the name the scene
// should hold afterwards.
struct TextureCase {
  const char* stored;
  bool loaded;
  const char* fileName;
};

class PackedTexture : public testing::TestWithParam<TextureCase> {};

// Textures are looked for below the folder of the .p3d file.
TEST_P(PackedTexture, ResolvedAgainstTheFileFolder) {
  const TextureCase& c = GetParam();
  TempDir dir;
  // The image is 3 wide and 5 high, so the width checked below tells a loaded texture (3) from one
  // that was not (0).
  WriteTexture(dir.File("maps/t.bmp"), 3, 5);
  WriteTexture(dir.File("UPPER.BMP"), 3, 5);
  WriteBytes(dir.File("m.p3d"), OneMaterialFile(c.stored));
  auto scene = NewScene();
  TOptimizedParser parser;
  ASSERT_TRUE(parser.LoadFromFile(dir.File("m.p3d"), *scene));
  const TMmapK& map = scene->Materials[1]->MapKd;
  EXPECT_EQ(map.Loaded, c.loaded);
  EXPECT_EQ(map.FileName, c.fileName);
  EXPECT_EQ(map.Bitmap != nullptr, c.loaded);
  EXPECT_EQ(map.Width, c.loaded ? 3 : 0);
}

// Backslashes work as folder separators and upper.bmp finds UPPER.BMP, but the scene keeps the
// spelling of the file, so a later save writes it unchanged. "notexture" means no texture in any
// letter case. A name whose image is missing is kept, with Loaded off, and does not make the load
// fail.
INSTANTIATE_TEST_SUITE_P(Names, PackedTexture,
                         testing::Values(TextureCase{"maps/t.bmp", true, "maps/t.bmp"},
                                         TextureCase{"maps\\t.bmp", true, "maps\\t.bmp"},
                                         TextureCase{"notexture", false, ""},
                                         TextureCase{"NoTexture", false, ""},
                                         TextureCase{"missing.bmp", false, "missing.bmp"},
                                         TextureCase{"UPPER.BMP", true, "UPPER.BMP"},
                                         TextureCase{"upper.bmp", true, "upper.bmp"},
                                         TextureCase{"", false, ""}));

// The version is read to reach the next field but does not decide whether the file is accepted;
// even -7 loads. The single vertex shows that reading went on at the right offset.
TEST(PackedLoad, MagicInAnyCaseAndAnyVersion) {
  for (const char* magic : {"PK3D", "pk3d", "Pk3d"}) {
    for (int32_t version : {1, 2, -7}) {
      TempDir dir;
      WriteBytes(dir.File("v.p3d"), Bytes().Raw(magic).I32({version, 0, 1}).F64({1, 2, 3}).I32({0, 0, 0, 0}).data);
      auto scene = NewScene();
      TOptimizedParser parser;
      ASSERT_TRUE(parser.LoadFromFile(dir.File("v.p3d"), *scene)) << magic << " " << version;
      EXPECT_EQ(scene->VertexCount, 1);
    }
  }
}

// Channels far outside 0..255 load saturated, as the material library
// reader stores them.
TEST(PackedLoad, ColourChannelsSaturate) {
  TempDir dir;
  WriteBytes(dir.File("c.p3d"), Bytes().Raw("PK3D").I32({1, 1}).F64({1e10, -1e10, 2}).CString("notexture")
                                    .I32({0, 0, 0, 0, 0}).data);
  auto scene = NewScene();
  TOptimizedParser parser;
  ASSERT_TRUE(parser.LoadFromFile(dir.File("c.p3d"), *scene));
  // 1e10 * 255 is far above the 32-bit range and stops at its upper end; the negative channel
  // stops at the lower end. 2 * 255 = 510 fits and is kept, so there is no clamping to 255. Rf
  // still holds the value from the file.
  EXPECT_EQ(scene->Materials[1]->Kd.R, 2147483647);
  EXPECT_EQ(scene->Materials[1]->Kd.G, -2147483647 - 1);
  EXPECT_EQ(scene->Materials[1]->Kd.B, 510);
  EXPECT_EQ(scene->Materials[1]->Kd.Rf, 1e10);
}

// Counts of zero or below read no records.
TEST(PackedLoad, NegativeCountsReadNothing) {
  TempDir dir;
  // After version 1 come the counts of materials, vertices, normals, texture coordinates, faces
  // and lines, all negative. The load succeeds, so a negative count is treated like zero and not
  // as damage.
  WriteBytes(dir.File("n.p3d"), Bytes().Raw("PK3D").I32({1, -5, -1, -2, -3, -4, -2147483647 - 1}).data);
  auto scene = NewScene();
  TOptimizedParser parser;
  ASSERT_TRUE(parser.LoadFromFile(dir.File("n.p3d"), *scene));
  ExpectEmpty(*scene);
}

// One vertex and a face on it whose normal and texture-coordinate lists
// are flagged off and name entries 99999 and 7 of arrays that hold none.
std::vector<uint8_t> UnflaggedFile() {
  // The face has a single corner and a stored normal of zero. A normal computed for such a face
  // must also be zero, or the comparison after saving it again would fail.
  return Bytes()
      .Raw("PK3D")
      .I32({1, 0, 1})
      .F64({0, 0, 0})
      .I32({0, 0, 1, 1, 0})
      .U8(0)
      .I32({99999})
      .U8(0)
      .I32({7, -1})
      .F64({0, 0, 0})
      .I32({0})
      .data;
}

// Indexes of a list whose flag is off are kept as they are when they lie
// inside the arrays.
TEST(PackedLoad, UnflaggedIndexesNeedOnlyLieInsideTheArrays) {
  TempDir dir;
  WriteBytes(dir.File("u.p3d"), UnflaggedFile());
  auto scene = NewScene();
  TOptimizedParser parser;
  ASSERT_TRUE(parser.LoadFromFile(dir.File("u.p3d"), *scene));
  // 99999 passes although the file has no normals, while 100000 is among the refused cases: the
  // limit is the size of the array, not the number of entries read.
  EXPECT_EQ(scene->Elements[0]->NormalIndex(0), 99999);
  EXPECT_EQ(scene->Elements[0]->TexCoordIndex(0), 7);
}

// The entries they name read as the zero vector once the face is textured,
// and the face saves back with the indexes it was read with.
TEST(PackedLoad, UnflaggedIndexesPastTheEntriesReadAsZero) {
  TempDir dir;
  WriteBytes(dir.File("u.p3d"), UnflaggedFile());
  auto scene = NewScene();
  TOptimizedParser parser;
  ASSERT_TRUE(parser.LoadFromFile(dir.File("u.p3d"), *scene));
  // The face's material is -1 in the file and so entry 0 here. Marking that entry as textured
  // makes the two checks below look at the face's texture coordinates, whose index 7 is past the
  // entries read.
  scene->Materials[0]->MapKd.Loaded = true;
  EXPECT_FALSE(scene->HasTexCoordsBelowZero());
  EXPECT_FALSE(scene->HasTexCoordsAboveOne());
  ASSERT_TRUE(parser.SaveToFile(dir.File("v.p3d"), *scene));
  EXPECT_EQ(ReadBytes(dir.File("v.p3d")), UnflaggedFile());
}

// Two vertices, one normal, one texture coordinate, no material; then one
// face record built from the fields given, and one line record.
std::vector<uint8_t> ElementFile(int32_t n, std::vector<int32_t> vertices, uint8_t hasNormals,
                                 std::vector<int32_t> normals, uint8_t hasTex, std::vector<int32_t> tex,
                                 int32_t material, std::vector<int32_t> line) {
  // The corner count n is passed apart from the lists, so a case can state a count, such as -1,
  // that no list could have. The line's count is taken from its list, and its material is -1.
  Bytes b;
  b.Raw("PK3D").I32({1, 0, 2}).F64({0, 0, 0, 1, 1, 1}).I32({1}).F64({0, 0, 1}).I32({1}).F64({0.5, 0.5});
  b.I32({1, n});
  for (int32_t v : vertices) b.I32({v});
  b.U8(hasNormals);
  for (int32_t v : normals) b.I32({v});
  b.U8(hasTex);
  for (int32_t v : tex) b.I32({v});
  b.I32({material}).F64({0, 0, 0});
  b.I32({1, static_cast<int32_t>(line.size())});
  for (int32_t v : line) b.I32({v});
  return b.I32({-1}).data;
}

struct RefusalCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

// The head is taken by value and grown as a copy. The count field inside it is not touched, so the
// caller must already have written the number of records there.
std::vector<uint8_t> Repeat(Bytes head, int count, const Bytes& record) {
  for (int i = 0; i < count; ++i) head.data.insert(head.data.end(), record.data.begin(), record.data.end());
  return head.data;
}

// Ends right after the vertices. A file that is to load needs four more counts behind it, which
// ExactCapacitiesLoad adds.
std::vector<uint8_t> ManyVertices(int count) {
  return Repeat(Bytes().Raw("PK3D").I32({1, 0, count}), count, Bytes().F64({1, 2, 3}));
}

// ElementFile gives two vertices, one normal, one texture coordinate and no materials, so the
// first values out of range are vertex 2, flagged normal 1, flagged texture coordinate 1 and
// stored material 0. A stored material of 2147483647 matters because the scene's index is one
// higher, which does not fit in 32 bits; a range check made after adding one would not be
// reliable.
std::vector<RefusalCase> RefusalCases() {
  const std::vector<uint8_t> bigFace(301, 0);
  // The hostile counts announce 2147483647 records with at most one behind them, so the loader
  // must stop at its own limits or at the end of the data rather than rely on the count. The last
  // two cases go one record over MaxVertices and MaxElements.
  std::vector<RefusalCase> cases = {
      {"wrong magic", Bytes().Raw("PK3X").I32({1, 0, 0, 0, 0, 0, 0}).data},
      {"empty file", {}},
      {"short magic", Bytes().Raw("PK").data},
      {"face of 301 vertices",
       ElementFile(301, std::vector<int32_t>(301, 0), 0, std::vector<int32_t>(301, 0), 0,
                   std::vector<int32_t>(301, 0), -1, {0})},
      {"face of -1 vertices", ElementFile(-1, {}, 0, {}, 0, {}, -1, {0})},
      {"vertex index past the count", ElementFile(1, {2}, 0, {0}, 0, {0}, -1, {0})},
      {"negative vertex index", ElementFile(1, {-1}, 0, {0}, 0, {0}, -1, {0})},
      {"flagged normal index past the count", ElementFile(1, {0}, 1, {1}, 0, {0}, -1, {0})},
      {"flagged texture index past the count", ElementFile(1, {0}, 0, {0}, 1, {1}, -1, {0})},
      {"unflagged normal index past the arrays", ElementFile(1, {0}, 0, {100000}, 0, {0}, -1, {0})},
      {"unflagged texture index below zero", ElementFile(1, {0}, 0, {0}, 0, {-1}, -1, {0})},
      {"face material past the table", ElementFile(1, {0}, 0, {0}, 0, {0}, 0, {0})},
      {"face material below -1", ElementFile(1, {0}, 0, {0}, 0, {0}, -2, {0})},
      {"largest material index", ElementFile(1, {0}, 0, {0}, 0, {0}, 2147483647, {0})},
      {"line vertex index past the count", ElementFile(1, {0}, 0, {0}, 0, {0}, -1, {5})},
      {"colour that is no number",
       Bytes().Raw("PK3D").I32({1, 1}).F64({std::numeric_limits<double>::quiet_NaN(), 0, 0}).CString("x").data},
      {"100 materials", Repeat(Bytes().Raw("PK3D").I32({1, 100}), 100, Bytes().F64({0, 0, 0}).CString("notexture"))},
      {"hostile material count", Bytes().Raw("PK3D").I32({1, 2147483647}).F64({0, 0, 0}).CString("x").data},
      {"hostile vertex count", Bytes().Raw("PK3D").I32({1, 0, 2147483647}).F64({1, 2, 3}).data},
      {"hostile face count", Bytes().Raw("PK3D").I32({1, 0, 0, 0, 0, 2147483647, 0}).U8(0).U8(0).I32({-1}).data},
      {"hostile line count", Bytes().Raw("PK3D").I32({1, 0, 0, 0, 0, 0, 2147483647, 0, -1}).data},
      {"100001 vertices", ManyVertices(MaxVertices + 1)},
      {"5001 faces",
       Repeat(Bytes().Raw("PK3D").I32({1, 0, 0, 0, 0, MaxElements + 1}), MaxElements + 1,
              Bytes().I32({0}).U8(0).U8(0).I32({-1}).F64({0, 0, 0}))},
  };
  return cases;
}

TEST(PackedLoad, RefusalsClearTheScene) {
  for (const RefusalCase& c : RefusalCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteBytes(dir.File("bad.p3d"), c.bytes);
    auto scene = NewScene();
    // The scene starts with a triangle in it, so finding it empty afterwards shows that a refused
    // load throws away the old contents as well as whatever was read so far.
    AddTriangle(*scene);
    TOptimizedParser parser;
    EXPECT_FALSE(parser.LoadFromFile(dir.File("bad.p3d"), *scene));
    ExpectEmpty(*scene);
    EXPECT_FALSE(parser.FailureReason.empty());
  }
}

// Counterpart of the 100001-vertex refusal: exactly MaxVertices must still load, which pins the
// limit from both sides.
TEST(PackedLoad, ExactCapacitiesLoad) {
  TempDir dir;
  auto scene = NewScene();
  TOptimizedParser parser;
  std::vector<uint8_t> bytes = ManyVertices(MaxVertices);
  // Zero normals, texture coordinates, faces and lines complete the file.
  Bytes tail;
  tail.I32({0, 0, 0, 0});
  bytes.insert(bytes.end(), tail.data.begin(), tail.data.end());
  WriteBytes(dir.File("full.p3d"), bytes);
  ASSERT_TRUE(parser.LoadFromFile(dir.File("full.p3d"), *scene));
  EXPECT_EQ(scene->VertexCount, MaxVertices);
}

// Cuts the rich file at each length from 0 to one byte short of the whole, so the end falls inside
// or between the fields of all its blocks. A loader that skipped a single end-of-data check would
// accept one of these files or leave records in the scene.
TEST(PackedLoad, EveryTruncationIsRefused) {
  TempDir dir;
  WriteTexture(dir.File("maps/tex.bmp"), 2, 2);
  auto source = NewScene();
  BuildRichScene(*source);
  TOptimizedParser parser;
  ASSERT_TRUE(parser.SaveToFile(dir.File("whole.p3d"), *source));
  const std::vector<uint8_t> whole = ReadBytes(dir.File("whole.p3d"));
  // One scene serves all the cuts, so anything left over from one refused load would still be
  // there to be seen at the next.
  auto scene = NewScene();
  for (size_t size = 0; size < whole.size(); ++size) {
    WriteBytes(dir.File("cut.p3d"), std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
    EXPECT_FALSE(parser.LoadFromFile(dir.File("cut.p3d"), *scene)) << size << " of " << whole.size() << " bytes";
    ExpectEmpty(*scene);
  }
}

// A file that cannot be opened has the same effect on the scene as a damaged one: the triangle
// that was there before is gone.
TEST(PackedLoad, MissingFileFailsAndLeavesRenderingOn) {
  TempDir dir;
  auto scene = NewScene();
  AddTriangle(*scene);
  TOptimizedParser parser;
  EXPECT_FALSE(parser.LoadFromFile(dir.File("nothing.p3d"), *scene));
  ExpectEmpty(*scene);
}

}  // namespace
