/*
 * Checks the Java source fragment that ExportToJava writes for a scene: a fixed frame of comments
 * and calls that size the arrays, name the textures and add vertices, normals, texture
 * coordinates, face normals and faces. Helpers build small scenes, and the tests compare either
 * the whole text or the one line that matters. Parameterised suites cover the face line, the
 * escaping of texture names and the number format, and one test compiles and runs the fragment
 * with javac and java. The rest covers refused scenes, polygons cut into triangles and targets
 * that cannot be written. A result comes back in three parts: success, a message for file errors
 * and a note about split polygons.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "auxexport/JavaExport.h"
#include "process/Triangulate.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::ReadText;
using testsupport::TempDir;

T3DVector Vec(double x, double y, double z) { return {x, y, z, 0}; }

// Returns the index of the new material. A fresh scene already has material 0, so the first one
// added here is 1, which is why tests can write 1 or 2 directly. A texture name also marks the
// texture as loaded and gives it a 1 by 1 bitmap; without a name it stays unloaded.
int32_t AddMaterial(T3DScene& scene, int r, int g, int b, const std::string& texture = "") {
  scene.AddMaterial("m");
  TMaterial& material = *scene.CurrentMaterial;
  material.Kd.R = r;
  material.Kd.G = g;
  material.Kd.B = b;
  material.MapKd.FileName = texture;
  material.MapKd.Loaded = !texture.empty();
  if (material.MapKd.Loaded) material.MapKd.Bitmap = std::make_unique<TBitmap24>(1, 1);
  return scene.MaterialCount - 1;
}

// The flags are on exactly for the lists given.
TElement& AddFace(T3DScene& scene, int32_t material, std::vector<int32_t> v, std::vector<int32_t> n = {},
                  std::vector<int32_t> t = {}) {
  // The texture and normal lists must be empty or at least as long as the vertex list, since they
  // are read at the same positions. Index 0 is stored where a list is missing; the flags tell the
  // exporter that it means nothing. The returned reference lets a caller chain ComputeNormal.
  scene.AddElement(ekFace);
  TElement& face = *scene.CurrentElement;
  face.MaterialIndex = material;
  face.HasNormals = !n.empty();
  face.HasTexCoords = !t.empty();
  for (size_t i = 0; i < v.size(); ++i) face.AddVertexIndex(v[i], t.empty() ? 0 : t[i], n.empty() ? 0 : n[i]);
  return face;
}

// Each line, the last included, ends in CR LF, as in the exported file.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Lines 1 to 16 of every export, up to the vertex list.
std::vector<std::string> Head(const std::string& p, const std::string& counts,
                              const std::vector<std::string>& textures) {
  // The accented letters appear as a backslash, u and four digits even within comments, because
  // the exported file is pure ASCII. The counts come in the order vertices, normals, texture
  // coordinates, faces.
  std::vector<std::string> lines = {
      "  /* Module JavaExport - VU++ 3D Object Converter - 2009      */",
      "  /* Logiciel pour Palm OS - ajout support JAVA le 24/07/2009 */",
      "",
      "  // redimensionnemt des tableaux",
      "  // param\\u00E8tres, dans l'ordre, nombre de V, Vn, Vt, Faces",
      "",
      "  " + p + "redimArray(" + counts + ");",
      "",
      "  // Liste des textures utilis\\u00E9es",
      "",
      "  " + p + "setTextureToObject(\"\");",
  };
  for (const auto& t : textures) lines.push_back("  " + p + "setTextureToObject(\"" + t + "\");");
  lines.insert(lines.end(), {"", "  // liste des sommets", "  // Dans l'ordre: X, Y, Z ", ""});
  return lines;
}

class JavaExport : public testing::Test {
protected:
  std::string Export(const std::string& prefix = "") {
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // Asking for obj.txt and reading obj.java checks on each call that the extension is replaced
    // and that nothing is written under the name asked for.
    EXPECT_TRUE(ExportToJava(*scene, dir.File("obj.txt"), prefix, message, note));
    EXPECT_FALSE(std::filesystem::exists(dir.File("obj.txt")));
    return ReadText(dir.File("obj.java"));
  }

  TempDir dir;
  std::unique_ptr<T3DScene> scene = std::make_unique<T3DScene>();
  std::string message;
  std::string note;
};

TEST_F(JavaExport, WholeTextWithPrefix) {
  const int32_t orange = AddMaterial(*scene, 255, 128, 0);
  AddMaterial(*scene, 0, 0, 0, "C:\\maps\\Brick.bmp");
  scene->AddVertex(Vec(0.5, -1, 2.25));
  scene->AddVertex(Vec(0, 0, 0));
  scene->AddVertex(Vec(1, 0, 0));
  scene->AddVertex(Vec(0, 1, 0));
  scene->AddNormal(Vec(0, 0, 1));
  scene->AddTexCoord(Vec(0.25, 0.75, 0));
  // Vertices 1, 2 and 3 are the origin and the unit points on x and y, so the normal comes out as
  // (0, 0, 1). The second face gets no ComputeNormal and is exported with a zero normal.
  AddFace(*scene, orange, {1, 2, 3}, {0, 0, 0}).ComputeNormal();
  AddFace(*scene, 2, {3, 2, 0}, {}, {0, 0, 0});

  // Orange has no texture, so its face ends in the negated colour: 255 * 65536 + 128 * 256 + 0 =
  // 16744448. The second face uses the loaded texture and ends in that texture's index, 0; the
  // empty name at the head of the list is not counted. Lists that a face lacks are written as -1.
  std::vector<std::string> expected = Head("Render3D.", "4,1,1,2", {"Brick.bmp"});
  expected.insert(expected.end(), {
                                      "  Render3D.addV(0.5f, -1f, 2.25f);",
                                      "  Render3D.addV(0f, 0f, 0f);",
                                      "  Render3D.addV(1f, 0f, 0f);",
                                      "  Render3D.addV(0f, 1f, 0f);",
                                      "",
                                      "  // liste des vecteurs normaux",
                                      "  // Dans l'ordre: X, Y, Z ",
                                      "",
                                      "  Render3D.addVN(0f, 0f, 1f);",
                                      "",
                                      "  // liste des coord. texture",
                                      "  // Dans l'ordre: U, V",
                                      "",
                                      "  Render3D.addVT(0.25f, 0.75f);",
                                      "",
                                      "  // liste des normales aux faces (autant que de faces)",
                                      "  // Dans l'ordre: X, Y, Z ",
                                      "",
                                      "  Render3D.addFaceNormal(0f, 0f, 1f);",
                                      "  Render3D.addFaceNormal(0f, 0f, 0f);",
                                      "",
                                      "  // liste des faces triangulaires, dans l'ordre:",
                                      "  // Dans l'ordre: V1, V2, V3, Vn1, Vn2, Vn3,",
                                      "  //                Vt1, Vt2, Vt3, index texture",
                                      "  // Si pas de texture, alors l'index de texture est",
                                      "  // remplac\\u00E9 par la -(couleur 24 bit RGB) de la face",
                                      "",
                                      "  Render3D.addFACE(1, 2, 3, 0, 0, 0, -1, -1, -1, -16744448);",
                                      "  Render3D.addFACE(3, 2, 0, -1, -1, -1, 0, 0, 0, 0);",
                                      "",
                                      "  /* Fin description objet 3D                                 */",
                                  });
  EXPECT_EQ(Export("Render3D."), Join(expected));
}

TEST_F(JavaExport, CommentFramesAreSixtyFourCharacters) {
  scene->AddVertex(Vec(0, 0, 0));
  AddFace(*scene, 0, {0});
  const std::string text = Export();
  const std::string first = text.substr(0, text.find("\r\n"));
  // The search starts one character before the closing CR LF, so it finds the line end before it;
  // adding 2 steps over that one to the start of the last line.
  const std::string last = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
  EXPECT_EQ(first.size(), 64u);
  EXPECT_NE(first.find("JavaExport"), std::string::npos);
  EXPECT_NE(first.find("VU++ 3D Object Converter"), std::string::npos);
  EXPECT_EQ(last, "  /* Fin description objet 3D                                 */\r\n");
  // 64 characters and the CR LF.
  EXPECT_EQ(last.size(), 66u);
  // The first line feed belongs to the first CR LF, so no bare one comes before it.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
}

struct FaceCase {
  const char* name;
  // Runs on a scene that already has three vertices and adds the materials and the face.
  std::function<void(T3DScene&)> build;
  const char* faceLine;
};

class JavaFaceLine : public testing::TestWithParam<FaceCase> {};

TEST_P(JavaFaceLine, LastLineBeforeTheEnd) {
  const FaceCase& c = GetParam();
  TempDir dir;
  auto scene = std::make_unique<T3DScene>();
  std::string message, note;
  for (int i = 0; i < 3; ++i) scene->AddVertex(Vec(i, 0, 0));
  c.build(*scene);
  ASSERT_TRUE(ExportToJava(*scene, dir.File("f.java"), "", message, note));
  const std::string text = ReadText(dir.File("f.java"));
  // The last blank line stands between the faces and the closing comment, so the text before it is
  // the last face. The search for the line's start begins at end - 1 so as not to find the line's
  // own end.
  const size_t end = text.rfind("\r\n\r\n");
  const size_t start = text.rfind("\r\n", end - 1) + 2;
  EXPECT_EQ(text.substr(start, end - start), c.faceLine);
}

// Channels are not cut to 255: 510 * 65536 + 1 gives -33423361. Black gives 0. A face of two
// vertices gets 0 as its third index in each list it has, not the -1 of a missing list. With
// texture coordinates but no texture the last value is -1, whatever the colour.
INSTANTIATE_TEST_SUITE_P(
    Faces, JavaFaceLine,
    testing::Values(
        FaceCase{"Orange", [](T3DScene& s) { AddFace(s, AddMaterial(s, 255, 128, 0), {0, 1, 2}, {0, 1, 2}); },
                 "  addFACE(0, 1, 2, 0, 1, 2, -1, -1, -1, -16744448);"},
        FaceCase{"BlackIsZero", [](T3DScene& s) { AddFace(s, 0, {0, 1, 2}); },
                 "  addFACE(0, 1, 2, -1, -1, -1, -1, -1, -1, 0);"},
        FaceCase{"ChannelAbove255", [](T3DScene& s) { AddFace(s, AddMaterial(s, 510, 0, 1), {0, 1, 2}); },
                 "  addFACE(0, 1, 2, -1, -1, -1, -1, -1, -1, -33423361);"},
        FaceCase{"TwoVertices", [](T3DScene& s) { AddFace(s, 0, {2, 1}, {1, 1}, {2, 2}); },
                 "  addFACE(2, 1, 0, 1, 1, 0, 2, 2, 0, -1);"},
        FaceCase{"SharedTextureTakesTheFirst",
                 [](T3DScene& s) {
                   // The names match without their directories and regardless of case, so the
                   // third material takes index 0 instead of its own position 2. The face has no
                   // texture coordinates, yet with a loaded texture they are written as 0, not -1.
                   AddMaterial(s, 0, 0, 0, "a/wall.bmp");
                   AddMaterial(s, 0, 0, 0, "other.bmp");
                   AddFace(s, AddMaterial(s, 0, 0, 0, "b\\WALL.BMP"), {0, 1, 2});
                 },
                 "  addFACE(0, 1, 2, -1, -1, -1, 0, 0, 0, 0);"},
        FaceCase{"SecondTexture",
                 [](T3DScene& s) {
                   // The index counts the listed textures from 0 after the empty name, so b.jpg is
                   // 1 although its material has index 2.
                   AddMaterial(s, 0, 0, 0, "a.bmp");
                   AddFace(s, AddMaterial(s, 0, 0, 0, "b.jpg"), {0, 1, 2}, {}, {2, 1, 0});
                 },
                 "  addFACE(0, 1, 2, -1, -1, -1, 2, 1, 0, 1);"},
        FaceCase{"TexCoordsWithoutTexture",
                 [](T3DScene& s) { AddFace(s, AddMaterial(s, 9, 9, 9), {0, 1, 2}, {}, {1, 2, 0}); },
                 "  addFACE(0, 1, 2, -1, -1, -1, 1, 2, 0, -1);"},
        FaceCase{"UnloadedTextureOfAListedName",
                 [](T3DScene& s) {
                   AddMaterial(s, 0, 0, 0, "tex.bmp");
                   // Added without a name so that it stays unloaded; the name is set afterwards.
                   // The name alone then finds tex.bmp in the list and gives index 0.
                   const int32_t m = AddMaterial(s, 0, 0, 0);
                   s.Materials[m]->MapKd.FileName = "old/Tex.bmp";
                   AddFace(s, m, {0, 1, 2}, {}, {0, 0, 0});
                 },
                 "  addFACE(0, 1, 2, -1, -1, -1, 0, 0, 0, 0);"}),
    [](const testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

// The list keeps one entry for each loaded texture, even with equal names. Dropping the second
// would shift the indices of the textures after it, which the faces refer to by position.
TEST_F(JavaExport, SharedTextureIsListedTwice) {
  AddMaterial(*scene, 0, 0, 0, "dir/wall.bmp");
  AddMaterial(*scene, 0, 0, 0, "wall.bmp");
  scene->AddVertex(Vec(0, 0, 0));
  AddFace(*scene, 1, {0});
  const std::string text = Export();
  EXPECT_NE(text.find("  setTextureToObject(\"\");\r\n  setTextureToObject(\"wall.bmp\");\r\n"
                      "  setTextureToObject(\"wall.bmp\");\r\n\r\n"),
            std::string::npos);
}

// Whatever the file is called, the literal is valid Java.
TEST_F(JavaExport, TextureNameIsEscapedInsideTheLiteral) {
  // Without the escapes the quote would end the Java literal early, and a raw line break within it
  // would not compile. The directory is cut off, as in the other names.
  AddMaterial(*scene, 0, 0, 0, "maps/say \"hi\".bmp");
  AddMaterial(*scene, 0, 0, 0, "two\nlines\r.bmp");
  scene->AddVertex(Vec(0, 0, 0));
  AddFace(*scene, 1, {0});
  const std::string text = Export();
  EXPECT_NE(text.find("  setTextureToObject(\"say \\\"hi\\\".bmp\");\r\n"), std::string::npos);
  EXPECT_NE(text.find("  setTextureToObject(\"two\\nlines\\r.bmp\");\r\n"), std::string::npos);
}

struct NameCase {
  const char* name;
  // Raw bytes in no declared encoding; the exporter has to work out which one they are in.
  std::string texture;  // bytes as the library wrote them
  const char* literal;  // inside the quotes of setTextureToObject
};

// The file is ASCII whatever the names: each character past 127 is an
// escape of its UTF-16 units.
class JavaTextureNames : public JavaExport, public testing::WithParamInterface<NameCase> {};

TEST_P(JavaTextureNames, AreWrittenInAsciiEscapes) {
  AddMaterial(*scene, 0, 0, 0, GetParam().texture);
  scene->AddVertex(Vec(0, 0, 0));
  AddFace(*scene, 1, {0});
  const std::string text = Export();
  EXPECT_NE(text.find("  setTextureToObject(\"" + std::string(GetParam().literal) + "\");\r\n"), std::string::npos)
      << text;
  // The cast matters where char is signed: a byte past 127 would be negative there and pass the
  // comparison.
  EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
}

// A name that is valid UTF-8 is read as such; any other is read byte by byte as Windows-1252.
// Overlong forms, encoded surrogates and a cut sequence count as invalid: ED A0 80 becomes 00ED,
// 00A0 and 20AC. Byte 81, which that code page leaves undefined, keeps its value. F0 9F 98 80 is
// U+1F600, past 16 bits, and so takes the pair D83D DE00.
INSTANTIATE_TEST_SUITE_P(
    Encodings, JavaTextureNames,
    testing::Values(NameCase{"Utf8", "caf\xC3\xA9.bmp", "caf\\u00E9.bmp"},
                    NameCase{"Windows1252", "caf\xE9.bmp", "caf\\u00E9.bmp"},
                    NameCase{"Windows1252Euro", "\x80.bmp", "\\u20AC.bmp"},
                    NameCase{"Windows1252Undefined", "\x81.bmp", "\\u0081.bmp"},
                    // One invalid sequence makes the whole name Windows-1252.
                    NameCase{"Utf8ThenAStrayByte", "\xC3\xA9\xE9.bmp", "\\u00C3\\u00A9\\u00E9.bmp"},
                    NameCase{"OverlongUtf8", "\xC0\xAF.bmp", "\\u00C0\\u00AF.bmp"},
                    NameCase{"Utf8Surrogate", "\xED\xA0\x80.bmp", "\\u00ED\\u00A0\\u20AC.bmp"},
                    NameCase{"CutUtf8", "a\xE2\x82", "a\\u00E2\\u201A"},
                    NameCase{"PastTheBasicPlane", "\xF0\x9F\x98\x80.png", "\\uD83D\\uDE00.png"},
                    NameCase{"ThreeByteUtf8", "\xE2\x82\xAC.bmp", "\\u20AC.bmp"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// A Java class that runs the fragment, with the calls the fragment makes;
// it prints each texture name on a line.
const char* const JavaHarness = R"(public class Render3D {
  static void redimArray(int v, int n, int t, int f) {}
  static void setTextureToObject(String name) { System.out.println(name); }
  static void addV(float x, float y, float z) {}
  static void addVN(float x, float y, float z) {}
  static void addVT(float u, float v) {}
  static void addFaceNormal(float x, float y, float z) {}
  static void addFACE(int v1, int v2, int v3, int n1, int n2, int n3, int t1, int t2, int t3, int texture) {}
  public static void main(String[] args) {
)";

// What javac and java make of the file, under the encodings a user's
// machine may default to.
TEST_F(JavaExport, CompilesUnderAnyEncodingAndGivesTheNamesBack) {
  // One name is in UTF-8 and the next in Windows-1252, where 80 is the euro sign and E8 is an e
  // with a grave accent. Both must come back from Java as the same characters in UTF-8.
  AddMaterial(*scene, 0, 0, 0, "maps\\caf\xC3\xA9.bmp");
  AddMaterial(*scene, 0, 0, 0, "\x80 \"q\" \xE8.jpg");
  scene->AddVertex(Vec(0.5, -1, 2.25));
  scene->AddVertex(Vec(1, 0, 0));
  scene->AddVertex(Vec(0, 1, 0));
  scene->AddTexCoord(Vec(0.25, 0.75, 0));
  AddFace(*scene, 1, {0, 1, 2}, {}, {0, 0, 0}).ComputeNormal();
  AddFace(*scene, 2, {2, 1}, {}, {0, 0});
  const std::string fragment = Export("Render3D.");
  // The harness stops inside main, so the fragment becomes its body and the two braces close the
  // method and the class. The file must be called Render3D.java because the class is public.
  testsupport::WriteText(dir.File("Render3D.java"), JavaHarness + fragment + "  }\n}\n");

  // The compiler resolves the escapes itself, so an ASCII file means the same under all three
  // encodings. Each round writes to the same directory, and the class run below is the one from
  // the last.
  for (const char* encoding : {"US-ASCII", "UTF-8", "ISO-8859-1"}) {
    const auto compiled = testsupport::RunCommand("javac -encoding " + std::string(encoding) + " -d " +
                                                  testsupport::Quote(dir.File("classes")) + " " +
                                                  testsupport::Quote(dir.File("Render3D.java")));
    ASSERT_EQ(compiled.status, 0) << encoding << ": " << compiled.err;
  }
  // Fixes the encoding of the program's output, so that the comparison does not hang on the
  // machine's locale.
  const auto run = testsupport::RunCommand("java -Dsun.stdout.encoding=UTF-8 -cp " +
                                           testsupport::Quote(dir.File("classes")) + " Render3D");
  ASSERT_EQ(run.status, 0) << run.err;
  // The leading line break is the empty texture name that opens the list.
  EXPECT_EQ(run.out, "\ncaf\xC3\xA9.bmp\n\xE2\x82\xAC \"q\" \xC3\xA8.jpg\n");
}

struct NumberCase {
  double value;
  const char* text;
};

class JavaNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(JavaNumbers, GeneralFormWithPoint) {
  TempDir dir;
  auto scene = std::make_unique<T3DScene>();
  std::string message, note;
  // Each value is exported with both signs in one call, with a plain 0 between them.
  scene->AddVertex(Vec(GetParam().value, 0, -GetParam().value));
  AddFace(*scene, 0, {0});
  ASSERT_TRUE(ExportToJava(*scene, dir.File("n"), "", message, note));
  const std::string text = GetParam().text;
  // Builds the expected text of the negated value: -2.25 loses its sign, 0.5 gains one, and zero
  // would stay 0, without a sign.
  const std::string negated = text[0] == '-' ? text.substr(1) : (text == "0" ? text : "-" + text);
  EXPECT_NE(ReadText(dir.File("n.java")).find("  addV(" + text + "f, 0f, " + negated + "f);\r\n"), std::string::npos);
}

// Numbers carry at most 15 significant digits, so 0.1 + 0.2 shows as 0.3 and a 16-digit value is
// rounded. The exponent form starts below 0.0001 and at 1E15, with neither a plus sign nor padding
// zeros.
INSTANTIATE_TEST_SUITE_P(Values, JavaNumbers,
                         testing::Values(NumberCase{1, "1"}, NumberCase{-2.25, "-2.25"}, NumberCase{0.5, "0.5"},
                                         NumberCase{0.0001, "0.0001"}, NumberCase{0.00001, "1E-5"},
                                         NumberCase{0.000015, "1.5E-5"}, NumberCase{1e15, "1E15"},
                                         NumberCase{1234567890123456.0, "1.23456789012346E15"},
                                         NumberCase{0.1 + 0.2, "0.3"}));

TEST_F(JavaExport, RefusesWhatTheAppletCannotDraw) {
  // A scene with no elements is refused. Such refusals return false with an empty message, unlike
  // the file errors tested further down.
  EXPECT_FALSE(ExportToJava(*scene, dir.File("x.java"), "", message, note));
  EXPECT_EQ(message, "");

  for (int i = 0; i < 4; ++i) scene->AddVertex(Vec(i, 0, 0));
  AddFace(*scene, 0, {0, 1, 2});
  scene->AddElement(ekLine);
  AddFace(*scene, 0, {0, 1, 2, 3});
  EXPECT_FALSE(ExportToJava(*scene, dir.File("x.java"), "", message, note));
  EXPECT_EQ(message, "");  // the line stops the check first

  scene->Clear();
  AddFace(*scene, 0, {0, 1, 2});
  AddFace(*scene, 0, {0, 1, 2, 3});
  scene->AddElement(ekLine);
  EXPECT_FALSE(ExportToJava(*scene, dir.File("x.java"), "", message, note));
  EXPECT_EQ(message, "");  // after the polygon, the line still stops it
  // Has to come before the export below, which does write x.java.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  scene->Clear();
  AddFace(*scene, 0, {0, 1, 2});
  EXPECT_TRUE(ExportToJava(*scene, dir.File("x.java"), "", message, note));
  EXPECT_EQ(message, "");
}

// A convex pentagon, not in one plane, as positions and texture coordinates.
void AddPentagon(T3DScene& scene) {
  // Position and texture coordinate get the same index, so one list of corners serves for both.
  for (const T3DVector& v : {Vec(0, 0, 0), Vec(2, 0, 0), Vec(2, 1, 1), Vec(1, 2, 1.5), Vec(0, 1, 0)}) {
    scene.AddVertex(v);
    scene.AddTexCoord(v);
  }
}

// A polygon is written as the triangles that cover it, with their own
// face normals: the text of a textured pentagon is the text of the same
// pentagon cut by hand.
TEST_F(JavaExport, PolygonsAreWrittenAsTheirTriangles) {
  const int32_t textured = AddMaterial(*scene, 0, 0, 0, "wood.bmp");
  AddPentagon(*scene);
  AddFace(*scene, textured, {0, 1, 2, 3, 4}, {}, {0, 1, 2, 3, 4});
  // Saved under its own name rather than through Export, so that the second export does not
  // overwrite it.
  ASSERT_TRUE(ExportToJava(*scene, dir.File("polygon"), "", message, note));
  // Five corners give 5 - 2 = 3 triangles.
  EXPECT_EQ(note, "1 polygons split into 3 triangles");
  const std::string polygon = ReadText(dir.File("polygon.java"));

  scene->Clear();
  // Clear drops the materials too. Adding the same one again gives it the same index, so textured
  // still holds.
  AddMaterial(*scene, 0, 0, 0, "wood.bmp");
  AddPentagon(*scene);
  // EarClip returns positions in the list it is given. As that list starts at vertex 0, they are
  // scene indices too and also fit the texture coordinates. Each triangle needs ComputeNormal
  // because the exporter writes a separate normal for each piece.
  for (const auto& [a, b, c] : EarClip(std::vector<T3DVector>(scene->Vertices.begin(), scene->Vertices.begin() + 5)))
    AddFace(*scene, textured, {a, b, c}, {}, {a, b, c}).ComputeNormal();
  EXPECT_EQ(polygon, Export());
  // The note still held the sentence of the first export, so this also shows that an export clears
  // it.
  EXPECT_EQ(note, "") << "triangles alone need no note";
}

TEST_F(JavaExport, UnwritableTargetFailsWithItsReasonAndLeavesNoFile) {
  scene->AddVertex(Vec(0, 0, 0));
  AddFace(*scene, 0, {0});
  std::filesystem::create_directory(dir.File("taken.java"));
  EXPECT_FALSE(ExportToJava(*scene, dir.File("taken.txt"), "", message, note));
  // The message names the path really used, with .java in place of the .txt asked for, followed by
  // the system's reason.
  EXPECT_EQ(message, "Cannot create file \"" + dir.File("taken.java") + "\". Is a directory");
  EXPECT_FALSE(ExportToJava(*scene, dir.File("no/such/dir/x.java"), "", message, note));
  EXPECT_THAT(message, testing::StartsWith("Cannot create file \"" + dir.File("no/such/dir/x.java") + "\". "));
  // Just the blocking directory is left: no partial file, and the missing directories were not
  // created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
