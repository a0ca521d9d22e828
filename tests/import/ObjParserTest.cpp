/*
 * Feeds short OBJ texts to the parser and checks what it leaves in the scene, or the message and
 * line number it fails with. Parameterised suites carry the tables of faulty statements and of
 * element forms; the other tests cover one rule at a time, such as groups, materials, the
 * finishing steps or line ends. The parser and scene come from the fixture and are reused for
 * several parses within a test, so many checks also prove that a parse clears what the one before
 * it left. The last test generates larger files from a fixed seed and compares the normal parser
 * with one restricted to its automaton, entry by entry.
 */
#include <bit>
#include <filesystem>
#include <random>

#include "ImportFixture.h"

namespace {

// Four of each kind, so that indexes 1 to 4 and -1 to -4 all exist.
const std::string Square =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\n";

struct ErrorCase {
  std::string text;
  std::string message;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// ErrorCase. PrintToString escapes the line ends, which keeps a failing case on one line of the
// log.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class ObjErrors : public ImportTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(ObjErrors, FailWithTheMessageAndLine) {
  EXPECT_FALSE(Parse(GetParam().text));
  EXPECT_EQ(parser.ErrorMessage, GetParam().message);
  // Nothing of the file stays.
  EXPECT_EQ(scene->VertexCount, 0);
  EXPECT_EQ(scene->ElementCount, 0);
  // The one material left is the default at index 0, which a scene has even after a failure.
  EXPECT_EQ(scene->MaterialCount, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, ObjErrors,
    testing::Values(
        // The statement ends at the token after its numbers, on the next line.
        ErrorCase{"v 1 2\nvn 0 0 1\n", "Vertex Definition Error at line: 2"},
        ErrorCase{"v 1 2 3 4 5\n", "Vertex Definition Error at line: 1"},
        // A malformed number swallows the line end after it; later lines keep their numbers.
        ErrorCase{"s 1.\nv 1 2\nvn 0 0 1\n", "Vertex Definition Error at line: 3"},
        ErrorCase{"s 1.\r\n\r\nv 1 2\r\nvn 0 0 1\r\n", "Vertex Definition Error at line: 4"},
        ErrorCase{"vn 0 0\n", "Vertex Normal Definition Error at line: 2"},
        ErrorCase{"vn 1 2 3 4\n", "Vertex Normal Definition Error at line: 1"},
        ErrorCase{"vt\nv 1 2 3\n", "Vertex Texture Definition Error at line: 2"},
        ErrorCase{"vt 1 2 3 4\n", "Vertex Texture Definition Error at line: 1"},
        ErrorCase{"vp\n", "Vertex Parameter Space Definition Error at line: 2"},
        ErrorCase{"vp 1 2 3 4\n", "Vertex Parameter Space Definition Error at line: 1"},
        // Inside runs of one keyword.
        ErrorCase{"v 1 2 3\nv 1 2\nv 4 5 6\n", "Vertex Definition Error at line: 3"},
        ErrorCase{"v 1 2 3 1\nv 1 2 3 4 5\nv 1 2 3\n", "Vertex Definition Error at line: 2"},
        ErrorCase{"vn 1 2 3\nvn 1 2 3 4\nvn 1 2 3\n", "Vertex Normal Definition Error at line: 2"},
        ErrorCase{"vt 1\nvt\nvt 2\n", "Vertex Texture Definition Error at line: 3"},
        ErrorCase{Square + "f 1/1 2 3\n", "Face Definition Error at line: 13"},
        ErrorCase{Square + "\nf 1\nv 1 1 1\n", "Face Definition Error at line: 14"},
        ErrorCase{Square + "f 1//1 2//x 3//3\n", "Face Definition Error at line: 13"},
        ErrorCase{Square + "f 1/1/1 2/2 3/3/3\n", "Face Definition Error at line: 13"},
        ErrorCase{Square + "f 1/1 2 3 4\n", "Face Definition Error at line: 13"},
        ErrorCase{Square + "f 1/1/1 2 3 4 1 2\n", "Face Definition Error at line: 13"},
        ErrorCase{Square + "f x\n", "Face Definition Error at line: 13"},
        ErrorCase{Square + "f 1 /\n", "Face Definition Error at line: 13"}));

// Indexes are checked once the whole file is read; the message names the
// line of the element's keyword.
INSTANTIATE_TEST_SUITE_P(
    Indexes, ObjErrors,
    testing::Values(ErrorCase{Square + "f 1 2 3\n\nf 1 2 5\n", "Face Definition Error at line: 15"},
                    ErrorCase{Square + "f 0 1 2\n", "Face Definition Error at line: 13"},
                    ErrorCase{Square + "f -5 -1 -2\n", "Face Definition Error at line: 13"},
                    ErrorCase{Square + "l 1 9\n", "Face Definition Error at line: 13"},
                    ErrorCase{"f\n1 2 3\n", "Face Definition Error at line: 1"},
                    ErrorCase{"v 1 2 3\nf 1 1 1.0E300\n", "Face Definition Error at line: 2"},
                    ErrorCase{"vt 0 0\nf 1/1 1/1\n", "Face Definition Error at line: 2"}));

TEST_F(ImportTest, MoreThan300VerticesInOneFace) {
  std::string face = "v 0 0 0\nf";
  // Index 1 is valid each time, so the number of corners is the one thing that can fail here.
  for (int i = 0; i < 301; ++i) face += " 1";
  EXPECT_FALSE(Parse(face + "\n"));
  EXPECT_EQ(parser.ErrorMessage, "Number of Vertex per Element out of limits: the model has 301, the limit is 300");
}

// The test ties the message to the file's name and leaves the rest of the wording free.
TEST_F(ImportTest, UnreadableFileIsReported) {
  EXPECT_FALSE(parser.ParseFile(dir.File("none.obj"), *scene));
  EXPECT_NE(parser.ErrorMessage.find("none.obj"), std::string::npos);
}

TEST_F(ImportTest, NumberStatementsStoreTheirEntries) {
  // With the flip on, the 0.25 in the vt row would be stored as 1 - 0.25 = 0.75.
  parser.ReverseV = false;
  const struct {
    std::string text;
    // Pointers to members let one loop check four different lists: each row names the list and the
    // counter that its keyword must fill.
    std::vector<T3DVector> T3DScene::*array;
    int32_t T3DScene::*count;
    // Numbers left out take defaults: w is 1 for v and vp but 0 for vn and vt. The third number of
    // vt and vp goes to w, not z, so "vt 0.5 0.25 0.75" gives {0.5, 0.25, 0, 0.75}.
    T3DVector expected;
  } cases[] = {
      {"v 1 2 3", &T3DScene::Vertices, &T3DScene::VertexCount, {1, 2, 3, 1.0}},
      {"v 1 2 3 4", &T3DScene::Vertices, &T3DScene::VertexCount, {1, 2, 3, 4}},
      {"v\t1.00\t-2.5e+1 3", &T3DScene::Vertices, &T3DScene::VertexCount, {1, -25, 3, 1.0}},
      {"v 1\n2\n3", &T3DScene::Vertices, &T3DScene::VertexCount, {1, 2, 3, 1.0}},
      {"vn 0 0 1", &T3DScene::Normals, &T3DScene::NormalCount, {0, 0, 1, 0}},
      {"vt 0.5", &T3DScene::TexCoords, &T3DScene::TexCoordCount, {0.5, 0, 0, 0}},
      {"vt 0.5 0.25 0.75", &T3DScene::TexCoords, &T3DScene::TexCoordCount, {0.5, 0.25, 0, 0.75}},
      {"vp 0.5", &T3DScene::ParamVertices, &T3DScene::ParamVertexCount, {0.5, 0, 0, 1.0}},
      {"vp 0.5 0.25 2", &T3DScene::ParamVertices, &T3DScene::ParamVertexCount, {0.5, 0.25, 0, 2}},
  };
  for (const auto& c : cases) {
    // The texts have no final line end, so the last number is ended by the end of the file.
    ASSERT_TRUE(Parse(c.text)) << c.text << ": " << parser.ErrorMessage;
    // A count of 1 also shows that the entries of the row before are gone, since all rows share
    // one scene.
    ASSERT_EQ((*scene).*c.count, 1) << c.text;
    // The outer parentheses are needed because [] binds tighter than .*.
    const T3DVector& v = ((*scene).*c.array)[0];
    // Exact comparison works because the expected values, such as 0.25 and -25, have an exact
    // binary form.
    EXPECT_EQ(v.x, c.expected.x) << c.text;
    EXPECT_EQ(v.y, c.expected.y) << c.text;
    EXPECT_EQ(v.z, c.expected.z) << c.text;
    EXPECT_EQ(v.w, c.expected.w) << c.text;
  }
}

// The lists hold what the scene stores, counted from 0, while the text counts from 1: "f 1/4 2/3
// 3/2" gives v {0, 1, 2} and t {3, 2, 1}. For a list whose flag is false, t or n stays empty here
// and zeros are expected instead.
struct ElementCase {
  std::string text;
  uint8_t kind;
  bool hasTexCoords, hasNormals;
  std::vector<int32_t> v, t, n;
};

void PrintTo(const ElementCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class ObjElements : public ImportTest, public testing::WithParamInterface<ElementCase> {};

TEST_P(ObjElements, ReadTheirForm) {
  const ElementCase& c = GetParam();
  // Order 2 keeps the corners as written; order 1 would turn the faces round and the expected
  // lists would not match.
  parser.VertexOrder = 2;
  ASSERT_TRUE(Parse(Square + c.text)) << parser.ErrorMessage;
  // Stops the test before Element(0) is touched when nothing was read.
  ASSERT_GE(scene->ElementCount, 1);
  const TElement& e = Element(0);
  EXPECT_EQ(e.Kind, c.kind);
  EXPECT_EQ(e.HasTexCoords, c.hasTexCoords);
  EXPECT_EQ(e.HasNormals, c.hasNormals);
  // The length comes from the element itself, so a wrong corner count shows up as a list of
  // another length.
  EXPECT_EQ(List(e, TCornerList::Vertex, e.VertexCount), c.v);
  // A list whose flag is off keeps its zeros.
  EXPECT_EQ(List(e, TCornerList::TexCoord, e.VertexCount), c.hasTexCoords ? c.t : std::vector<int32_t>(c.v.size(), 0));
  EXPECT_EQ(List(e, TCornerList::Normal, e.VertexCount), c.hasNormals ? c.n : std::vector<int32_t>(c.v.size(), 0));
}

// With the four entries of Square, -1 means 4 - 1 = 3 and -4 means 0. A fraction is cut off, so
// 1.9 reads as 1 and is stored as 0. The corner list runs on over a line end, which makes "f 1 2"
// and "3 4" one face of four corners.
INSTANTIATE_TEST_SUITE_P(
    Forms, ObjElements,
    testing::Values(ElementCase{"f 1 2 3\n", ekFace, false, false, {0, 1, 2}, {}, {}},
                    ElementCase{"f 1/4 2/3 3/2\n", ekFace, true, false, {0, 1, 2}, {3, 2, 1}, {}},
                    ElementCase{"f 1//2 2//3 3//4\n", ekFace, false, true, {0, 1, 2}, {}, {1, 2, 3}},
                    ElementCase{"f 1/2/3 2/3/4 3/4/1\n", ekFace, true, true, {0, 1, 2}, {1, 2, 3}, {2, 3, 0}},
                    ElementCase{"f\t1/2/3\t2/3/4 3/4/1\n", ekFace, true, true, {0, 1, 2}, {1, 2, 3}, {2, 3, 0}},
                    // In the form v the list ends at the "/"; the rest is skipped.
                    ElementCase{"f 1 2/2 3\n", ekFace, false, false, {0, 1}, {}, {}},
                    ElementCase{"f 1//1\n", ekFace, false, true, {0}, {}, {0}},
                    ElementCase{"f 1.9 2 3\n", ekFace, false, false, {0, 1, 2}, {}, {}},
                    ElementCase{"f 1 2\n3 4\n", ekFace, false, false, {0, 1, 2, 3}, {}, {}},
                    ElementCase{"l 1 2 3 4\n", ekLine, false, false, {0, 1, 2, 3}, {}, {}},
                    ElementCase{"l 1/1 2/2\n", ekLine, true, false, {0, 1}, {0, 1}, {}},
                    ElementCase{"f -4 -3 -1\n", ekFace, false, false, {0, 1, 3}, {}, {}},
                    ElementCase{"f -1/-1/-1 -2/-2/-2 -3/-3/-3\n", ekFace, true, true, {3, 2, 1}, {3, 2, 1},
                                {3, 2, 1}},
                    // Relative indexes count back from what is defined so far.
                    ElementCase{"f -1 -2 -3\nv 5 5 5\n", ekFace, false, false, {3, 2, 1}, {}, {}},
                    // Absolute ones may point forward.
                    ElementCase{"f 5 6 1\nv 5 5 5\nv 6 6 6\n", ekFace, false, false, {4, 5, 0}, {}, {}}));

TEST_F(ImportTest, SkippedStatementsLeaveNothing) {
  // The p and curv statements come before any vertex, yet their indexes raise no error. The single
  // group left at the end shows that o opens none.
  ASSERT_TRUE(Parse("# exported\no Cube\ns 1\ns off\np 1\ncurv 0 1 1 2\n" + Square + "f 1 2 3\n"));
  EXPECT_EQ(scene->ElementCount, 1);
  EXPECT_EQ(scene->VertexCount, 4);
  EXPECT_EQ(scene->MainGroup.Items.size(), 1u);
}

TEST_F(ImportTest, CommentsOnlyGiveAnEmptySceneAndZeroBox) {
  // This first parse puts 5 into the box, so the zeros checked below can't be mere initial values.
  ASSERT_TRUE(Parse("v 5 5 5\n"));
  EXPECT_EQ(scene->MaxX, 5);
  ASSERT_TRUE(Parse("# nothing\n# here"));
  EXPECT_EQ(parser.ErrorMessage, "");
  EXPECT_EQ(scene->VertexCount, 0);
  EXPECT_EQ(scene->MinX, 0);
  EXPECT_EQ(scene->MaxX, 0);
  EXPECT_EQ(scene->MaxZ, 0);
}

TEST_F(ImportTest, FinishingFlipsTexCoordsAndComputesNormalsAndBox) {
  // V is flipped by default, 1 - 0.75 = 0.25, while U stays. The face's edges from its first
  // corner are (1,0,0) and (0,1,0), whose cross product points to +z.
  ASSERT_TRUE(Parse("v 1 2 3\nv 2 2 3\nv 1 3 3\nvt 0.25 0.75\nf 1/1 2/1 3/1\nl 1 2\n"));
  EXPECT_EQ(scene->TexCoords[0].x, 0.25);
  EXPECT_EQ(scene->TexCoords[0].y, 0.25);
  EXPECT_EQ(Element(0).Normal.z, 1);
  EXPECT_EQ(Element(1).Normal.z, 0);  // lines get none
  EXPECT_EQ(scene->MinX, 0);          // the box holds the origin
  EXPECT_EQ(scene->MaxX, 2);
  EXPECT_EQ(scene->MinY, 0);
  EXPECT_EQ(scene->MaxY, 3);
  EXPECT_EQ(scene->MaxZ, 3);

  // The options take effect at the next parse. Now U becomes 1 - 0.25 = 0.75 and V stays as
  // written.
  parser.ReverseV = false;
  parser.ReverseU = true;
  ASSERT_TRUE(Parse("vt 0.25 0.75\n"));
  EXPECT_EQ(scene->TexCoords[0].x, 0.75);
  EXPECT_EQ(scene->TexCoords[0].y, 0.75);
}

TEST_F(ImportTest, ClockwiseFilesAreTurnedRound) {
  parser.VertexOrder = 1;
  ASSERT_TRUE(Parse(Square + "f 1/1/1 2/2/2 3/3/3 4/4/4\nl 1 2 3\n"));
  const TElement& face = Element(0);
  // The first corner keeps its place and the others are reversed, 0 1 2 3 becoming 0 3 2 1. All
  // three lists turn alike, so a corner keeps its own texture coordinate and normal.
  EXPECT_EQ(List(face, TCornerList::Vertex, 4), (std::vector<int32_t>{0, 3, 2, 1}));
  EXPECT_EQ(List(face, TCornerList::TexCoord, 4), (std::vector<int32_t>{0, 3, 2, 1}));
  EXPECT_EQ(List(face, TCornerList::Normal, 4), (std::vector<int32_t>{0, 3, 2, 1}));
  EXPECT_EQ(face.Normal.z, -1);  // follows the final order
  // Lines have no facing and keep their order even in a clockwise file.
  EXPECT_EQ(List(Element(1), TCornerList::Vertex, 3), (std::vector<int32_t>{0, 1, 2}));
  // The normals given in the file are negated as well, so they still agree with the turned faces.
  EXPECT_EQ(scene->Normals[0].z, -1);
  EXPECT_EQ(scene->Normals[3].z, 1);
  EXPECT_EQ(scene->Normals[1].y, -1);
}

// The second file's faces reuse the first file's elements: nothing of the
// first may show through the lists the second leaves off.
TEST_F(ImportTest, ASecondFileKeepsNothingOfTheFirst) {
  // No corner here refers to entry 1, which is stored as 0, so a leftover from this file would
  // show as a nonzero index.
  ASSERT_TRUE(Parse(Square + "f 2/2/2 3/3/3 4/4/4 4/4/4\nf 2/2/3 3/3/4 4/4/2\n"));
  ASSERT_TRUE(Parse(Square + "f 1 2 3\nl 2 3\n"));
  ASSERT_EQ(scene->ElementCount, 2);
  const TElement& face = Element(0);
  EXPECT_FALSE(face.HasNormals || face.HasTexCoords);
  // Asks for four entries although the new face has three corners: the slot past the end held 3
  // after the first file and must be 0 again.
  EXPECT_EQ(List(face, TCornerList::Vertex, 4), (std::vector<int32_t>{0, 1, 2, 0}));
  EXPECT_EQ(List(face, TCornerList::Normal, 4), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(List(face, TCornerList::TexCoord, 4), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(Element(1).Kind, ekLine);
  EXPECT_EQ(List(Element(1), TCornerList::Normal, 3), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(ImportTest, GroupStatementsBuildTheTree) {
  // The face before the first g ends up in "wall", as element 0 of {0, 1, 3}. Coming back to a
  // name continues its group, names differ by letter case, and "g a b" puts b below a, with the
  // face going to b. The bare g at the end adds no group.
  ASSERT_TRUE(Parse(Square + "f 1 2 3\ng wall\nf 1 2 3\ng floor\nf 1 2 3\ng wall\nf 1 2 3\ng Wall\ng a b\nf 1 2 3\ng\n"));
  const auto& top = scene->MainGroup.Items;
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0]->Name, "wall");
  EXPECT_EQ(top[0]->ElementIndexes, (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(top[1]->Name, "floor");
  EXPECT_EQ(top[2]->Name, "Wall");
  EXPECT_EQ(top[3]->Name, "a");
  ASSERT_EQ(top[3]->Items.size(), 1u);
  EXPECT_EQ(top[3]->Items[0]->Name, "b");
  EXPECT_EQ(top[3]->Items[0]->ElementIndexes, (std::vector<int32_t>{4}));
}

TEST_F(ImportTest, MaterialsAreSelectedByName) {
  // Index 0 is the default material, so the library's entries become red 1, blue 2 and the second
  // red 3.
  Write("lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\nnewmtl red\nKd 0 1 0\n");
  ASSERT_TRUE(Parse("mtllib lib.mtl\n" + Square +
                    "f 1 2 3\nusemtl blue\nf 1 2 3\nusemtl red\nf 1 2 3\nusemtl Blue\nf 1 2 3\n"))
      << parser.ErrorMessage;
  EXPECT_EQ(Element(0).MaterialIndex, 0);
  EXPECT_EQ(Element(1).MaterialIndex, 2);
  EXPECT_EQ(Element(2).MaterialIndex, 1);  // the first of two of that name
  EXPECT_EQ(Element(3).MaterialIndex, 0);  // names are case-sensitive
  // An unknown name selects the default and also resets the current name; "Blue" is not
  // remembered.
  EXPECT_EQ(parser.CurrentMaterialName, "default");
}

TEST_F(ImportTest, LibraryRestartsTheSceneAndKeepsAnEarlierSelection) {
  Write("lib.mtl", "newmtl wood\nnewmtl stone\n");
  // The library line discards the vertex, the face and the group read before it, but the selection
  // survives by name: default is 0, wood 1, stone 2. Indexes in the following face count from the
  // Square after the library.
  ASSERT_TRUE(Parse("v 9 9 9\ng early\nf 1 1 1\nusemtl stone\nmtllib lib.mtl\n" + Square + "f 1 2 3\n"))
      << parser.ErrorMessage;
  EXPECT_EQ(scene->VertexCount, 4);
  EXPECT_EQ(scene->ElementCount, 1);
  EXPECT_EQ(scene->MaterialCount, 3);
  EXPECT_EQ(scene->MainGroup.Items[0]->Name, "default");
  EXPECT_EQ(Element(0).MaterialIndex, 2);
  EXPECT_EQ(scene->MaxX, 1);  // the vertex read before the library is gone from the box too
  EXPECT_EQ(scene->MaxZ, 0);
}

TEST_F(ImportTest, LibraryIsLookedForBesideTheObjFile) {
  std::filesystem::create_directory(dir.File("sub"));
  Write("lib.mtl", "newmtl beside\n");
  Write("sub/lib.mtl", "newmtl below\n");
  // Both libraries exist, so the material's name tells which was read. A path with a backslash or
  // a drive letter is reduced to its file name and found beside the model, while one with forward
  // slashes is followed into sub.
  ASSERT_TRUE(Parse("mtllib sub\\lib.mtl\n")) << parser.ErrorMessage;
  EXPECT_EQ(scene->Materials[1]->Name, "beside");
  ASSERT_TRUE(Parse("mtllib C:lib.mtl\n")) << parser.ErrorMessage;
  EXPECT_EQ(scene->Materials[1]->Name, "beside");
  // There is no other.mtl, yet the parse succeeds: the first name on the line is what gets read.
  ASSERT_TRUE(Parse("mtllib sub/lib.mtl other.mtl\n")) << parser.ErrorMessage;
  EXPECT_EQ(scene->Materials[1]->Name, "below");
  EXPECT_EQ(scene->MaterialCount, 2);
}

TEST_F(ImportTest, LibraryFailureCarriesItsOwnLine) {
  Write("lib.mtl", "newmtl a\n\nKd 1 0\n");
  EXPECT_FALSE(Parse(Square + "mtllib lib.mtl\n"));
  EXPECT_EQ(parser.ErrorMessage, "Invalid Material Definition at line: 3 of \"lib.mtl\"");
  EXPECT_EQ(scene->MaterialCount, 1);
  // A good parse after a failed one has to clear the old message.
  ASSERT_TRUE(Parse(Square));
  EXPECT_EQ(parser.ErrorMessage, "");
}

// The file is read in blocks; a NUL ends the text in the first one, on the
// boundary of the second and inside it.
TEST_F(ImportTest, ANulEndsTheTextWhereverItLies) {
  // A line is 8 bytes, so the NUL lies at byte 8, at 262144 (256 KiB) and at 320000.
  for (int lines : {1, 32768, 40000}) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "v 1 2 3\n";
    // The explicit length is needed: built from the literal alone, the string would end at the
    // leading NUL and be empty. Were the text behind the NUL read, its two-number v would make the
    // parse fail.
    text += std::string("\0v 1 2\n", 8);
    ASSERT_TRUE(Parse(text)) << parser.ErrorMessage;
    EXPECT_EQ(scene->VertexCount, lines);
  }
}

TEST_F(ImportTest, CrLfAndMissingFinalLineEnd) {
  ASSERT_TRUE(Parse("v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3"));
  EXPECT_EQ(scene->ElementCount, 1);
  EXPECT_FALSE(Parse("v 0 0 0\r\n\r\nv 1 0"));
  EXPECT_EQ(parser.ErrorMessage, "Vertex Definition Error at line: 4");
}

// What a parse leaves: the message, every entry to the bit and every element.
std::vector<uint64_t> SceneBits(const TObjParser& parser, const T3DScene& scene) {
  // Flattens the result into one list that two parses can be compared by. Groups, materials, face
  // normals and the box are not part of it.
  std::vector<uint64_t> bits;
  for (char c : parser.ErrorMessage) bits.push_back(static_cast<uint8_t>(c));
  // The count goes in ahead of the entries, and it, not the vector's size, says how many belong to
  // the scene. Comparing bits instead of doubles tells -0.0 from 0.0 and lets equal NaNs match.
  const auto add = [&](const std::vector<T3DVector>& entries, int32_t count) {
    bits.push_back(static_cast<uint64_t>(count));
    for (int32_t i = 0; i < count; ++i)
      for (double d : {entries[i].x, entries[i].y, entries[i].z, entries[i].w}) bits.push_back(std::bit_cast<uint64_t>(d));
  };
  add(scene.Vertices, scene.VertexCount);
  add(scene.TexCoords, scene.TexCoordCount);
  add(scene.Normals, scene.NormalCount);
  add(scene.ParamVertices, scene.ParamVertexCount);
  bits.push_back(static_cast<uint64_t>(scene.ElementCount));
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    bits.insert(bits.end(), {element.Kind, element.HasTexCoords, element.HasNormals,
                             static_cast<uint64_t>(element.VertexCount)});
    // All three indexes are taken whatever the flags say, so a stale value in a list that is
    // switched off is caught as well.
    for (int32_t i = 0; i < element.VertexCount; ++i)
      bits.insert(bits.end(), {static_cast<uint64_t>(element.VertexIndex(i)),
                               static_cast<uint64_t>(element.TexCoordIndex(i)),
                               static_cast<uint64_t>(element.NormalIndex(i))});
  }
  return bits;
}

// Generated files, whole or with one line broken, give the same scene and
// the same message, with the same line, with the fast paths and without.
TEST_F(ImportTest, FastPathsGiveTheAutomatonsSceneAndMessages) {
  // The fixed seed repeats the same files on every run of one build. The standard leaves the
  // algorithm of uniform_real_distribution open, so another library may produce other numbers.
  std::mt19937_64 random(21);
  // Some of these may parse without error. What matters is that both parsers agree on the outcome.
  static const char* const broken[] = {"v 1 2\n", "v 1 2 3 4 5\n", "vt\n", "vn 1 2 3 4\n", "v 1.5.2 3 4\n",
                                       "V 1 2 3 # note\n", "vt 0.5 1e\n", "f 1/1 2\n", "vn 0 0 1\x1a", "f 1 2 99\n"};
  const auto number = [&] {
    const char* const forms[] = {"%.6f", "%.3f", "%.0f", "%.6e", "%.9f"};
    char text[64];
    // The forms cover exponents and whole numbers; "%.0f" can also yield "-0", as for -0.3, whose
    // sign the bit comparison sees.
    std::snprintf(text, sizeof text, forms[random() % 5], std::uniform_real_distribution<double>(-50, 50)(random));
    return std::string(text);
  };
  // The variations have different periods so that they mix: every third round uses CR LF, every
  // second gets a broken line, every fourth may lose slashes and every fifth is cut short. Round
  // 39 has all four.
  for (int round = 0; round < 40; ++round) {
    const char* const end = round % 3 == 0 ? "\r\n" : "\n";
    // The entries that the faces below point to, whatever the runs hold.
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";
    // Runs of one keyword, which are read in one pass, with every count of
    // numbers each keyword takes.
    static const char* const keywords[] = {"v ", "vt ", "vn ", "vp ", "VN  ", "v\t"};
    // Smallest and largest count for the keyword at the same place in keywords; the two tables
    // must keep the same order and length.
    static const int counts[][2] = {{3, 4}, {1, 3}, {3, 3}, {1, 3}, {3, 3}, {3, 4}};
    size_t kind = 0;
    for (int i = 0; i < 120; ++i) {
      // A new keyword is drawn for about one line in four and may be the same again, so runs
      // average about five lines.
      if (random() % 4 == 0) kind = random() % std::size(keywords);
      text += keywords[kind];
      const int count = counts[kind][0] + static_cast<int>(random() % (counts[kind][1] - counts[kind][0] + 1));
      // The keyword already ends in a blank or tab, so the first number needs no separator.
      for (int k = 0; k < count; ++k) text.append(k == 0 ? "" : random() % 4 ? " " : "\t").append(number());
      text.append(end);
    }
    // Faces of every vertex form, with indexes written in other ways now and
    // then, and a slash sometimes set apart.
    const auto index = [&] {
      static const char* const odd[] = {"-1", "-3", "+2", "1.0", "2.0e0"};
      static const char* const wrong[] = {"0", "4", "1.", "2e0", "x"};
      // Of 200 draws, 25 give an unusual spelling, one gives an entry from wrong, and the rest
      // give 1 to 3, which the nine fixed lines define. With some 140 indexes in a file, about
      // half of the files get no wrong one. The 4 fails just where the runs added no further entry
      // of that kind.
      const auto r = random() % 200;
      return r < 25 ? std::string(odd[r % std::size(odd)])
                    : r == 25 ? std::string(wrong[random() % std::size(wrong)]) : std::to_string(1 + random() % 3);
    };
    // A slash left out, in one round of four.
    static const char* const slashes[] = {"/", "/", "/", "/", "/", "/", "/", "/", " /", "/ ", "\t/", " "};
    // The bare space must stay last in the table: 12 forms are in use in one round of four and 11
    // in the others.
    const size_t slashForms = std::size(slashes) - (round % 4 == 3 ? 0 : 1);
    for (int i = 0; i < 20; ++i) {
      const size_t form = random() % 4;  // v, v/vt, v//vn, v/vt/vn
      text += "f";
      // The bound is drawn afresh at each test: k up to 2 passes either way, k = 3 passes half the
      // time and k = 4 fails, giving three or four corners.
      for (int k = 0; k < 3 + static_cast<int>(random() % 2); ++k) {
        text.append(" ").append(index());
        if (form == 1 || form == 3) text.append(slashes[random() % slashForms]).append(index());
        if (form == 2) text.append("//");
        if (form == 3) text.append(slashes[random() % slashForms]);
        if (form >= 2) text.append(index());
      }
      text += end;
    }
    if (round % 2 == 1) {
      size_t at = random() % text.size();
      // Moves on to the start of the next line, so the broken line goes between whole lines. If no
      // line end were found, npos + 1 would wrap to 0, which the insertion below takes as the end
      // of the text.
      at = text.find('\n', at) + 1;
      text.insert(at == 0 ? text.size() : at, broken[random() % std::size(broken)]);
    }
    // Drops 1 to 8 bytes, from just the last line end to part of the last line's indexes.
    if (round % 5 == 4) text.resize(text.size() - 1 - random() % 8);
    Write("model.obj", text);
    const bool fastOk = parser.ParseFile(dir.File("model.obj"), *scene);
    // Must be taken before the second parse, which overwrites the same scene.
    const std::vector<uint64_t> fast = SceneBits(parser, *scene);
    // An option set on parser in this test would have to be set here too, since the options change
    // the stored coordinates.
    TObjParser plain;
    plain.UseAutomatonOnly();
    const bool plainOk = plain.ParseFile(dir.File("model.obj"), *scene);
    EXPECT_EQ(fastOk, plainOk) << text;
    ASSERT_EQ(fast, SceneBits(plain, *scene)) << parser.ErrorMessage << " / " << plain.ErrorMessage << "\n" << text;
  }
}

}  // namespace
