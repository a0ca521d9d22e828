/*
 * Runs the program's info command through RunCli and compares its exit status, standard output and
 * standard error with what is expected, as exact text or as parsed JSON. The status separates the
 * outcomes: 0 for a described model, 1 for a file that cannot be read, 2 for bad usage. house.obj
 * is described once as text and once as JSON, so a change to that fixture has to be followed in
 * both tests. The other models are mostly written into a temporary folder by the test that reads
 * them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "TestSupport.h"
#include "platform/Bitmap24.h"
#include "platform/ImageFile.h"

namespace {

using testsupport::RunCli;

// Ends in a slash so that file names can be appended directly; the missing-texture warning prints
// this folder in the same form.
const std::string Fixtures = std::string(VU3D_FIXTURES) + "/import/";

// Keeps a path with blanks together as one argument. Quotes inside the path are not escaped, so it
// must not contain a single quote.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// A model as exported on Windows: CR LF lines, no final line end, quads,
// o and s statements, nested groups, three materials, texture names with
// backslashes, one texture that is not there.
TEST(InfoCommand, DescribesAnExportedModel) {
  const auto r = RunCli("info " + Quoted(Fixtures + "house.obj"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so order, spacing and singular or plural count. The group counts
  // add up to 4 + 1 + 2 + 1 = 8, as many as the 7 faces and 1 line together: the 4 of walls leave
  // out the element of its nested group gable.
  const std::string expected =
      "Parsing file \"" + Fixtures + "house.obj\"...\n"
      "Parsing file complete.\n"
      "File: " + Fixtures + "house.obj\n"
      "Format: 3D OBJ (WaveFront)\n"
      "Vertices: 12\n"
      "Normals: 6\n"
      "Texture coordinates: 5\n"
      "Parameter-space vertices: 0\n"
      "Faces: 7\n"
      "Lines: 1\n"
      "Largest face: 4 vertices\n"
      "Bounding box: (-1, 0, -1) to (1, 3, 1.01)\n"
      "Groups:\n"
      "  walls: 4 elements\n"
      "    gable: 1 element\n"
      "  roof: 2 elements\n"
      "  door: 1 element\n"
      "Materials:\n"
      "  default: Kd 0 0 0, no texture\n"
      "  brick: Kd 204 102 76, texture \"textures\\brick.bmp\" loaded, 4 x 4\n"
      "  tiles: Kd 153 51 25, texture \"tiles.jpg\" loaded, 8 x 8\n"
      "  wood: Kd 127 76 25, texture \"C:\\Users\\me\\Documents\\wood.png\" not loaded\n";
  EXPECT_EQ(r.out, expected);
  // Both are warnings, so the status stays 0. The first comes from the default flip of v; with the
  // flip turned off, the JSON test gets the warning for values above 1 instead.
  EXPECT_EQ(r.err,
            "WARNING: Some Vt are < 0.\n"
            "WARNING: Texture \"C:\\Users\\me\\Documents\\wood.png\" (map_Kd of material \"wood\") not loaded: "
            "no such file in " + Fixtures + ", nor wood.png there.\n");
}

// A library written on another machine names its texture by a path there;
// the end of that path finds the picture in a folder beside the model's,
// and a warning says which file was taken.
TEST(InfoCommand, TextureFoundByTheEndOfItsPathIsNamed) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "car" / "models");
  // The folder is maps while the library says Maps, so the search has to match the end of the path
  // without regard to letter case.
  std::filesystem::create_directories(dir.Path() / "car" / "maps");
  testsupport::WriteText(dir.File("car/models/car.obj"),
                         "mtllib car.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl paint\n"
                         "f 1/1 2/2 3/3\n");
  testsupport::WriteText(dir.File("car/models/car.mtl"), "newmtl paint\nKd 1 1 1\nmap_Kd D:\\art\\car\\Maps\\paint.bmp\n");
  testsupport::WriteBytes(dir.File("car/maps/paint.bmp"), ImageFile::EncodeBMP(TBitmap24(2, 2)));
  const auto r = RunCli("info " + Quoted(dir.File("car/models/car.obj")));
  ASSERT_EQ(r.status, 0) << r.err;
  // The listing keeps the texture name as the library writes it; only the warning tells which file
  // was really read. The 2 x 2 is the size of the bitmap written above.
  EXPECT_NE(r.out.find("  paint: Kd 255 255 255, texture \"D:\\art\\car\\Maps\\paint.bmp\" loaded, 2 x 2\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err, "WARNING: Texture \"D:\\art\\car\\Maps\\paint.bmp\" (map_Kd of material \"paint\") not found "
                   "where named: taken from " + dir.File("car/maps/paint.bmp") + ".\n");
}

TEST(InfoCommand, JsonHasTheDocumentedKeys) {
  // These switches change texture coordinates and vertex order, not the counts or the box, so the
  // figures below equal those of the text report.
  const auto r = RunCli("info --json --no-reverse-v --reverse-u --clockwise " + Quoted(Fixtures + "house.obj"));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto info = nlohmann::json::parse(r.out);
  EXPECT_EQ(info["file"], Fixtures + "house.obj");
  EXPECT_EQ(info["vertices"], 12);
  EXPECT_EQ(info["normals"], 6);
  EXPECT_EQ(info["texcoords"], 5);
  EXPECT_EQ(info["paramVertices"], 0);
  EXPECT_EQ(info["faces"], 7);
  EXPECT_EQ(info["lines"], 1);
  EXPECT_EQ(info["maxFaceVertices"], 4);
  EXPECT_EQ(info["bbox"]["min"], nlohmann::json({-1.0, 0.0, -1.0}));
  // Doubles are compared exactly, so 1.01 must be printed with enough digits to parse back to the
  // same value.
  EXPECT_EQ(info["bbox"]["max"], nlohmann::json({1.0, 3.0, 1.01}));
  ASSERT_EQ(info["materials"].size(), 4u);
  // Compares the whole object: a key added to or dropped from a material fails here. A material
  // without a texture has null for name and size, not an empty string or missing keys.
  EXPECT_EQ(info["materials"][0], nlohmann::json::parse(R"({"name": "default", "kd": [0, 0, 0], "texture": null,
      "textureLoaded": false, "textureSize": null})"));
  EXPECT_EQ(info["materials"][2]["texture"], "tiles.jpg");
  EXPECT_EQ(info["materials"][2]["textureLoaded"], true);
  EXPECT_EQ(info["materials"][2]["textureSize"], nlohmann::json({8, 8}));
  EXPECT_EQ(info["materials"][3]["textureLoaded"], false);
  EXPECT_EQ(info["groups"][0]["name"], "walls");
  EXPECT_EQ(info["groups"][0]["elements"], 4);
  EXPECT_EQ(info["groups"][0]["groups"][0]["name"], "gable");
  // Without the v flip no coordinate leaves 0 to 1 downwards; one is above.
  ASSERT_EQ(info["warnings"].size(), 2u);
  EXPECT_EQ(info["warnings"][0], "WARNING: Some Vt are > 1.");
}

TEST(InfoCommand, OptimizedCountsWhatTheOptimizerLeaves) {
  testsupport::TempDir dir;
  testsupport::WriteText(dir.File("dup.obj"),
                         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 0 0\nvt 0 0\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
                         "f 1/1/1 2/2/2 3/3/3\n");
  // The status of this run is not checked, but parse throws on empty or broken output, so a
  // failure still ends the test.
  const auto plain = nlohmann::json::parse(RunCli("info --json " + Quoted(dir.File("dup.obj"))).out);
  const auto r = RunCli("info --json --optimized " + Quoted(dir.File("dup.obj")));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto optimized = nlohmann::json::parse(r.out);
  EXPECT_EQ(plain["normals"], 3);
  EXPECT_EQ(plain["optimized"], false);
  // The three equal normals merge into one, while the three vertices differ in position and all
  // remain.
  EXPECT_EQ(optimized["normals"], 1);
  EXPECT_EQ(optimized["optimized"], true);
  EXPECT_EQ(optimized["vertices"], 3);
}

// One unreadable model: the full path, and the complete text expected on standard error.
struct BrokenCase {
  std::string file;
  std::string error;
};

// The load's message box, its CR LF as a plain line end.
TEST(InfoCommand, FailuresNameTheirLine) {
  testsupport::TempDir dir;
  testsupport::WriteText(dir.File("cut.obj"), "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1/1 2/");
  testsupport::WriteText(dir.File("tabs.obj"), "v\t0\t0\t0\nv\t1\t0\nf\t1\t2\t3\n");
  const BrokenCase cases[] = {
      {Fixtures + "broken_index.obj", "Parse Error: \nFace Definition Error at line: 7\n"},
      {Fixtures + "broken_library.obj", "Parse Error: \nInvalid Material Definition at line: 5 of \"broken.mtl\"\n"},
      {dir.File("cut.obj"), "Parse Error: \nFace Definition Error at line: 4\n"},
      {dir.File("tabs.obj"), "Parse Error: \nVertex Definition Error at line: 3\n"},
      {dir.File("none.obj"), "The file \"" + dir.File("none.obj") + "\" doesn't exist.\n"},
  };
  for (const auto& c : cases) {
    // Errors are the same plain text with and without --json; they are not wrapped in JSON.
    for (const std::string json : {"", "--json "}) {
      const auto r = RunCli("info " + json + Quoted(c.file));
      EXPECT_EQ(r.status, 1) << c.file;
      EXPECT_EQ(r.err, c.error) << c.file;
      if (!json.empty()) {
        // With --json a failed run prints nothing at all, so whoever parses the output never gets
        // half a document.
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

TEST(InfoCommand, MissingFileArgumentIsBadUsage) { EXPECT_EQ(RunCli("info").status, 2); }

}  // namespace
