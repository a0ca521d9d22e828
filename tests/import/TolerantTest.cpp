// Files the exact reading refuses, or reads with a loss, as today's tools
// write them: each mend gives the scene the file describes and says what it
// changed or dropped in one warning. A file the exact reading accepts keeps
// its scene, so each fixture of a tolerant rule holds a line it refuses.
#include <gmock/gmock.h>

#include "ImportFixture.h"

namespace {

using testing::HasSubstr;

const std::string Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

struct MendCase {
  const char* name;
  std::string obj;
  std::string mtl;  // lib.mtl beside the model, when not empty
  int32_t vertices;
  int32_t elements;
  std::vector<std::string> materials;  // after "default"
  std::vector<std::string> groups;     // the top of the tree
  std::string warning;                 // part of the one warning, or none
};

void PrintTo(const MendCase& c, std::ostream* out) { *out << c.name; }

class Mends : public ImportTest, public testing::WithParamInterface<MendCase> {};

TEST_P(Mends, GiveTheSceneAndOneWarning) {
  const MendCase& c = GetParam();
  if (!c.mtl.empty()) Write("lib.mtl", c.mtl);
  ASSERT_TRUE(Parse(c.obj)) << parser.ErrorMessage;
  EXPECT_EQ(scene->VertexCount, c.vertices);
  EXPECT_EQ(scene->ElementCount, c.elements);
  std::vector<std::string> materials, groups;
  for (int32_t i = 1; i < scene->MaterialCount; ++i) materials.push_back(scene->Materials[i]->Name);
  for (const auto& group : scene->MainGroup.Items) groups.push_back(group->Name);
  EXPECT_EQ(materials, c.materials);
  EXPECT_EQ(groups, c.groups);
  if (c.warning.empty()) {
    EXPECT_THAT(parser.Warnings, testing::IsEmpty());
  } else {
    ASSERT_EQ(parser.Warnings.size(), 1u) << testing::PrintToString(parser.Warnings);
    EXPECT_THAT(parser.Warnings[0], HasSubstr(c.warning));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tolerant, Mends,
    testing::Values(
        MendCase{"NamesTheOldLexerRefused",
                 "mtllib lib.mtl\n" + Triangle + "g 01___Default 1abc\nusemtl 1abc\nf 1 2 3\n", "newmtl 1abc\nKd 1 0 0\n", 3, 1, {"1abc"}, {"01___Default"}, ""},
        MendCase{"MaterialNameWithSpaces", "mtllib lib.mtl\n" + Triangle + "usemtl 01 - Default\nf 1 2 3\n",
                 "newmtl 01 - Default\nKd 1 0 0\n", 3, 1, {"01 - Default"}, {"default"}, ""},
        MendCase{"LaterLibraryName", "mtllib 5a.mtl lib.mtl\n" + Triangle, "newmtl a\n", 3, 0, {"a"}, {"default"},
                 ""},
        MendCase{"EscapedSpaceInGroupNames", Triangle + "usemtl 1st\ng my\\ part 2nd\nf 1 2 3\n", "", 3, 1, {},
                 {"my part"}, ""},
        MendCase{"ObjectsAsGroups", "o Cube.001\n" + Triangle + "f 1 2 3\no Sphere\nf 1 2 3\n", "", 3, 2, {},
                 {"Cube.001", "Sphere"}, ""},
        MendCase{"ObjectsLeaveGroupsAlone", "o Cube\n" + Triangle + "g part\nf 1 2 3\n", "", 3, 1, {}, {"part"},
                 ""},
        MendCase{"NormalsCommentedOut", Triangle + "# vn 0 0 1\nusemtl 1st\nf 1//1 2//1 3//1\nf 1 2 3\n", "", 3, 2,
                 {}, {"default"}, "read without them: 1 faces"},
        MendCase{"VertexColours", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n", "", 3, 1, {},
                 {"default"}, "Vertex colours are not read: 3 vertices"},
        MendCase{"MissingLibrary", "mtllib none.mtl\n" + Triangle + "usemtl wood\nf 1 2 3\n", "", 3, 1, {},
                 {"default"}, "Material library \"none.mtl\" not found"},
        MendCase{"MaterialWithoutAName", "mtllib lib.mtl\n" + Triangle + "usemtl \nf 1 2 3\n", "newmtl \nKd 1 0 0\n",
                 3, 1, {""}, {"default"}, "at line 1 of \"lib.mtl\" has no name: a \"usemtl\" without a name selects it"},
        MendCase{"UsemtlWithoutAName", Triangle + "usemtl\nf 1 2 3\n", "", 3, 1, {}, {"default"},
                 "\"usemtl\" at line 4 names no material: its faces get the default material"},
        MendCase{"UnknownMaterial", "mtllib lib.mtl\n" + Triangle + "usemtl wood\nf 1 2 3\n", "newmtl stone\n", 3,
                 1, {"stone"}, {"default"}, "Material \"wood\" is not defined"},
        MendCase{"Utf8ByteOrderMark", "\xEF\xBB\xBFmtllib lib.mtl\n" + Triangle, "\xEF\xBB\xBFnewmtl a\n", 3, 0,
                 {"a"}, {"default"}, ""},
        MendCase{"NulBeforeTheEnd", Triangle + std::string("\0v 1 1 1\n", 9), "", 3, 0, {}, {"default"},
                 "stops at line 4, at a NUL character"},
        MendCase{"Character26BeforeTheEnd", Triangle + "\x1Av 1 1 1\n", "", 3, 0, {}, {"default"},
                 "stops at line 4, at a character 26"},
        MendCase{"Character26AtTheEnd", Triangle + "\x1A", "", 3, 0, {}, {"default"}, ""},
        MendCase{"NothingKnown", "Hello, world\n", "", 0, 0, {}, {"default"}, "No OBJ statement found"},
        MendCase{"LibraryWithNothingKnown", "mtllib lib.mtl\n", "hello\n", 0, 0, {}, {"default"},
                 "No material statement found in \"lib.mtl\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The rest of a map line after its options is the file name, without its
// comment, once the library needs the tolerant reading.
TEST_F(ImportTest, MapFileNameIsTheRestOfTheLine) {
  Write("lib.mtl", "newmtl 01 - Wood Grain\nmap_Kd -s 2 2 1 my wood.bmp # from the scan\nmap_Ka 01_tex.bmp\n");
  ASSERT_TRUE(Parse("mtllib lib.mtl\n")) << parser.ErrorMessage;
  EXPECT_EQ(scene->Materials[1]->Name, "01 - Wood Grain");
  EXPECT_EQ(scene->Materials[1]->MapKd.FileName, "my wood.bmp");
  EXPECT_EQ(scene->Materials[1]->MapKd.Scale.u, 2);
  EXPECT_EQ(scene->Materials[1]->MapKa.FileName, "01_tex.bmp");
}

// Numbers as strtod reads them, in a file the exact reading accepts: today
// "1." ends the statement and the second value is lost.
TEST_F(ImportTest, NumbersOfEveryStrtodShape) {
  parser.ReverseV = false;
  ASSERT_TRUE(Parse("vt 0.5 1.\nv 2. .5 -1.\nv 1e-3 1E+05 +.25\n")) << parser.ErrorMessage;
  ASSERT_EQ(scene->TexCoordCount, 1);
  EXPECT_EQ(scene->TexCoords[0].y, 1.0);
  ASSERT_EQ(scene->VertexCount, 2);
  EXPECT_EQ(scene->Vertices[0].x, 2.0);
  EXPECT_EQ(scene->Vertices[0].y, 0.5);
  EXPECT_EQ(scene->Vertices[0].z, -1.0);
  EXPECT_EQ(scene->Vertices[1].x, 1e-3);
  EXPECT_EQ(scene->Vertices[1].y, 1e5);
  EXPECT_EQ(scene->Vertices[1].z, 0.25);
  EXPECT_THAT(parser.Warnings, testing::IsEmpty());
}

// Blender writes a material without a name, and selects it with a
// "usemtl" without one: its faces keep its colour.
TEST_F(ImportTest, MaterialWithoutANameColoursItsFaces) {
  Write("lib.mtl", "newmtl \nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
  ASSERT_TRUE(Parse("mtllib lib.mtl\n" + Triangle + "usemtl b\nf 1 2 3\nusemtl \nf 1 2 3\n")) << parser.ErrorMessage;
  ASSERT_EQ(scene->ElementCount, 2);
  EXPECT_EQ(scene->Elements[0]->MaterialIndex, 2);
  EXPECT_EQ(scene->Elements[1]->MaterialIndex, 1);
  EXPECT_EQ(scene->Materials[1]->Kd.RGB.x, 1);
}

// What no mend can give still fails with today's message at today's line.
TEST_F(ImportTest, RefusalsThatStay) {
  const struct {
    std::string obj, mtl, message;
  } cases[] = {
      {"mtllib\n", "", "Mtllib Definition Error at line: 2"},
      {Triangle + "f 1 2 4\n", "", "Face Definition Error at line: 4"},
      {"mtllib lib.mtl\n", "newmtl a\nKd 1 0\n", "Invalid Material Definition at line: 2 of \"lib.mtl\""},
      // The tolerant reading fails earlier than the exact one: the first refusal stands.
      {"g a b\n" + Triangle + "f 1 2 4\n", "", "Face Definition Error at line: 5"},
  };
  for (const auto& c : cases) {
    Write("lib.mtl", c.mtl);
    EXPECT_FALSE(Parse(c.obj)) << c.obj;
    EXPECT_EQ(parser.ErrorMessage, c.message) << c.obj;
    EXPECT_THAT(parser.Warnings, testing::IsEmpty());
  }
}

// Files as exporters write them.
TEST(TolerantFixtures, RealFilesLoad) {
  const std::string dir = std::string(VU3D_FIXTURES) + "/import/tolerant/";
  auto scene = std::make_unique<T3DScene>();
  TObjParser parser;
  ASSERT_TRUE(parser.ParseFile(dir + "cube_with_vertexcolors.obj", *scene)) << parser.ErrorMessage;
  EXPECT_EQ(scene->VertexCount, 8);
  EXPECT_EQ(scene->ElementCount, 12);
  EXPECT_THAT(parser.Warnings, testing::ElementsAre(HasSubstr("Vertex colours")));
  // UTF-16 big-endian with its mark; today it loads as an empty model.
  ASSERT_TRUE(parser.ParseFile(dir + "box_UTF16BE.obj", *scene)) << parser.ErrorMessage;
  EXPECT_EQ(scene->VertexCount, 8);
  EXPECT_EQ(scene->ElementCount, 6);
  // "mtllib ./box_spaces.mtl", a material name of many words on both sides, "o 1".
  ASSERT_TRUE(parser.ParseFile(dir + "box_mat_with_spaces.obj", *scene)) << parser.ErrorMessage;
  EXPECT_EQ(scene->Materials[1]->Name, "Material name with many, many spaces");
  EXPECT_EQ(scene->Elements[0]->MaterialIndex, 1);
  EXPECT_EQ(scene->MainGroup.Items[0]->Name, "1");
  EXPECT_THAT(parser.Warnings, testing::IsEmpty());
}

}  // namespace
