// Every loading command takes the formats of the format table: Assimp's
// through the isolated reader, and models over the scene's capacity fitted
// to it unless the user refuses the reduction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "../import/AssimpModels.h"
#include "TestSupport.h"

namespace {

using testing::HasSubstr;
using testsupport::Quote;
using testsupport::RunCli;
using testsupport::TempDir;

// Feeds glTF, PLY and OBJ models to the info, convert and render commands and checks what is
// loaded, refused or reduced. Each test writes its models into its own temporary folder, so none
// depends on another. Tests about content read the JSON summary through Info, which records a
// failure and returns a null value when the command fails. The large meshes are generated with
// known face counts and bounds, so a reduction can be judged by its figures and by the shape that
// remains.
nlohmann::json Info(const std::string& args) {
  const auto r = RunCli("info --json " + args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
}

// A unit sphere of rows × columns quads cut in two triangles, textured
// with tex.png through its library.
std::string WriteSphere(const TempDir& dir, int rows, int columns) {
  std::string text = "mtllib sphere.mtl\nusemtl skin\n";
  // Both loops include their upper end, so the seam column is written twice, with texture
  // coordinates 0 and 1. A sphere of 100 by 100 quads gets 101 × 101 = 10201 vertices.
  for (int i = 0; i <= rows; ++i) {
    const double theta = M_PI * i / rows;
    for (int j = 0; j <= columns; ++j) {
      const double phi = 2 * M_PI * j / columns;
      text += "v " + std::to_string(std::sin(theta) * std::cos(phi)) + " " + std::to_string(std::cos(theta)) + " " +
              std::to_string(std::sin(theta) * std::sin(phi)) + "\n";
      // One vt follows each v, so the two lists share their numbering and a face can use one index
      // for both.
      text += "vt " + std::to_string(double(j) / columns) + " " + std::to_string(1 - double(i) / rows) + "\n";
    }
  }
  const int width = columns + 1;
  const auto face = [&text](std::initializer_list<int> corners) {
    text += 'f';
    for (const int k : corners) {
      const std::string index = std::to_string(k);
      // Writes a corner as the same index twice, for example 5/5, for position and texture
      // coordinate.
      text.append(1, ' ').append(index).append(1, '/').append(index);
    }
    text += '\n';
  };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      // OBJ indices start at 1, hence the added 1. With 100 columns a row holds 101 vertices, so
      // the first quad has a = 1, b = 2, c = 102 and d = 103, and its triangles are 1 102 2 and 2
      // 102 103.
      const int a = i * width + j + 1, b = a + 1, c = a + width, d = c + 1;
      face({a, c, b});
      face({b, c, d});
    }
  testsupport::WriteText(dir.File("sphere.obj"), text);
  testsupport::WriteText(dir.File("sphere.mtl"), "newmtl skin\nKd 1 1 1\nmap_Kd tex.png\n");
  // The picture must have the name that map_Kd gives and lie beside the material file, or the
  // texture check on the sphere fails.
  testsupport::WriteBytes(dir.File("tex.png"), ImageFile::EncodePNG(assimpmodels::Texture()));
  return dir.File("sphere.obj");
}

// Gives the farthest distance the bounding box reaches from the origin along one axis, not its
// width: a minimum of -1 and a maximum of 0.98 give 1. Minimums are negated to compare them with
// maximums, and the result does not go below 0.
double LargestExtent(const nlohmann::json& info) {
  double extent = 0;
  for (int axis = 0; axis < 3; ++axis)
    extent = std::max({extent, -info["bbox"]["min"][axis].get<double>(), info["bbox"]["max"][axis].get<double>()});
  return extent;
}

TEST(ModelLoadCli, AssimpModelsLoadWithTheirTextures) {
  TempDir dir;
  const struct {
    std::string path;
    const char* format;
  } cases[] = {{assimpmodels::WriteGltf(dir), "glTF 2.0 (GL Transmission Format)"},
               {assimpmodels::WriteGlb(dir), "glTF 2.0 binary"}};
  for (const auto& c : cases) {
    const nlohmann::json info = Info(Quote(c.path));
    EXPECT_EQ(info["format"], c.format);
    EXPECT_EQ(info["faces"], 2) << c.path;
    EXPECT_EQ(info["vertices"], 4) << c.path;
    ASSERT_EQ(info["materials"].size(), 2u) << c.path;
    EXPECT_EQ(info["materials"][1]["textureLoaded"], true) << c.path;
    // A braced list of plain numbers becomes a JSON array, so both dimensions are compared in
    // their order.
    EXPECT_EQ(info["materials"][1]["textureSize"], nlohmann::json({2, 3})) << c.path;
  }
}

TEST(ModelLoadCli, EveryLoadingCommandTakesAnAssimpModel) {
  TempDir dir;
  const std::string model = Quote(assimpmodels::WriteGlb(dir));
  for (const std::string& args : {"convert " + model + " -o " + Quote(dir.File("quad.q3d")),
                                  "convert " + model + " -o " + Quote(dir.File("quad.p3d")),
                                  "render " + model + " -o " + Quote(dir.File("quad.png"))}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
  }
  // A status of 0 alone would not show that anything was written, so each output is looked for as
  // well.
  for (const char* written : {"quad.q3d", "quad.p3d", "quad.png"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(written))) << written;
}

// The program reads those models with itself, in its reader mode, under
// whatever name it was copied to.
TEST(ModelLoadCli, AProgramCopiedUnderAnotherNameReadsWithItself) {
  TempDir dir;
  const std::string model = Quote(assimpmodels::WriteGlb(dir));
  const std::string copy = dir.File("converter");
  std::filesystem::copy_file(VU3D_CLI, copy);
  // The module goes into the same folder as the copied program, which looks for it beside itself;
  // without it the conversion below would fail.
  std::filesystem::copy_file(VU3D_ASSIMP_MODULE, dir.File(std::filesystem::path(VU3D_ASSIMP_MODULE).filename()));
  const auto r = testsupport::RunCommand(Quote(copy) + " convert " + model + " -o " + Quote(dir.File("quad.pdb")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.File("quad.pdb")));
}

// Only the reader child opens the Assimp module: the program itself starts
// without Assimp (nor Qt), and without the module beside it an Assimp model
// is one error naming the module, while an OBJ file still loads.
TEST(ModelLoadCli, OnlyTheReaderChildLoadsAssimp) {
  // With this variable set, the Linux dynamic loader lists the libraries the program needs and
  // exits without running it.
  const auto started = testsupport::RunCommand("LD_TRACE_LOADED_OBJECTS=1 " + Quote(VU3D_CLI));
  ASSERT_EQ(started.status, 0) << started.err;
  // Shows that the listing was really produced; on empty output the two checks for absent names
  // would pass without proving anything.
  EXPECT_THAT(started.out, HasSubstr("libc.so"));
  EXPECT_THAT(started.out, testing::Not(HasSubstr("assimp")));
  EXPECT_THAT(started.out, testing::Not(HasSubstr("Qt")));

  TempDir dir;
  const std::string model = assimpmodels::WriteGlb(dir);
  const std::string alone = dir.File("vu3d");
  // Only the program is copied here, so the module is missing from its folder.
  std::filesystem::copy_file(VU3D_CLI, alone);
  const auto r = testsupport::RunCommand(Quote(alone) + " info " + Quote(model));
  EXPECT_EQ(r.status, 1);
  // The text is compared up to the first bracket only, which leaves the reason given inside it
  // free to vary.
  EXPECT_EQ(r.err.substr(0, r.err.find("(")),
            "cannot read " + model + ": the Assimp module " + dir.File("libvu3d_assimp.so") + " cannot be used ");
  // Exactly one line break means that the error is a single line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  testsupport::WriteText(dir.File("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  EXPECT_EQ(testsupport::RunCommand(Quote(alone) + " info " + Quote(dir.File("tri.obj"))).status, 0);
}

TEST(ModelLoadCli, ABrokenModelIsOneErrorAndWritesNothing) {
  TempDir dir;
  const std::vector<uint8_t> glb = assimpmodels::Glb();
  // Keeps the first half of a valid file, so the data begins correctly and then stops short.
  testsupport::WriteBytes(dir.File("cut.glb"), std::vector<uint8_t>(glb.begin(), glb.begin() + glb.size() / 2));
  testsupport::WriteText(dir.File("noise.fbx"), "this is no model at all\n");
  assimpmodels::WriteGltf(dir, false);
  for (const char* name : {"cut.glb", "noise.fbx", "quad.gltf"}) {
    const auto r = RunCli("convert " + Quote(dir.File(name)) + " -o " + Quote(dir.File("out.q3d")));
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_THAT(r.err, HasSubstr("cannot read " + dir.File(name) + ": ")) << name;
    // All cases aim at the same output name, so it is checked after each one to tell which input
    // left a file.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.q3d"))) << name;
  }
}

TEST(ModelLoadCli, AnObjOverTheFaceCapacityIsReducedKeepingShapeAndTexture) {
  TempDir dir;
  // 100 × 100 quads cut in two make 20000 triangles, four times the 5000 the scene holds.
  const std::string sphere = Quote(WriteSphere(dir, 100, 100));
  const nlohmann::json info = Info(sphere);
  EXPECT_LE(info["faces"].get<int>(), 5000);
  // The lower bound catches a reduction that goes much further than the capacity requires.
  EXPECT_GT(info["faces"].get<int>(), 4000);
  EXPECT_NEAR(LargestExtent(info), 1.0, 0.02);
  EXPECT_EQ(info["materials"][1]["textureLoaded"], true);
  // Dumping the whole list finds the warning at any position. The text stops before the resulting
  // count, which is not fixed here.
  EXPECT_THAT(info["warnings"].dump(), HasSubstr("WARNING: reduced from 20000 to "));

  // A smaller limit given by the user must be kept as well, with the sphere still reaching about 1
  // from its centre.
  const nlohmann::json budget = Info("--max-faces 1000 " + sphere);
  EXPECT_LE(budget["faces"].get<int>(), 1000);
  EXPECT_NEAR(LargestExtent(budget), 1.0, 0.02);
}

TEST(ModelLoadCli, NoReduceRefusesWithTheFigures) {
  TempDir dir;
  const std::string sphere = Quote(WriteSphere(dir, 100, 100));
  const auto r = RunCli("convert --no-reduce " + sphere + " -o " + Quote(dir.File("out.q3d")));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Number of Elements out of limits: the model has 20000, the scene holds 5000; "
                               "reduce the model to fit"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.q3d")));
}

// 351 × 351 vertices are more than the scene's entries; the reduced grid
// still spans the whole square.
TEST(ModelLoadCli, AGridOverTheVertexCapacityKeepsItsCorners) {
  TempDir dir;
  std::string text;
  // The side counts quads, so a row has 351 vertices and the grid 351 × 351 = 123201.
  const int side = 350;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) text += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      // Corners run around the quad, counted from 1: at x = 0 and y = 0 they are 1, 2, 353 and
      // 352, since the next row starts 351 further on.
      const int a = y * (side + 1) + x + 1;
      text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + side + 2) + " " +
              std::to_string(a + side + 1) + "\n";
    }
  testsupport::WriteText(dir.File("grid.obj"), text);
  const nlohmann::json info = Info(Quote(dir.File("grid.obj")));
  EXPECT_LE(info["faces"].get<int>(), 5000);
  // Compared exactly, with no tolerance: a reduction that pulled the outer corners inwards even
  // slightly would fail.
  EXPECT_EQ(info["bbox"]["min"], nlohmann::json({0.0, 0.0, 0.0}));
  EXPECT_EQ(info["bbox"]["max"], nlohmann::json({350.0, 350.0, 0.0}));
}

// A model Assimp reads is fitted as an OBJ file is.
TEST(ModelLoadCli, AnAssimpModelOverCapacityIsReduced) {
  TempDir dir;
  // These sizes give 2 × 20 × 150 = 6000 triangles, above the 5000 limit, but only 21 × 151 = 3171
  // vertices. The counts in the PLY header must match the lines written by the loops below.
  const int columns = 150, rows = 20;
  std::string text = "ply\nformat ascii 1.0\nelement vertex " + std::to_string((rows + 1) * (columns + 1)) +
                     "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                     std::to_string(2 * rows * columns) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= columns; ++x) text += std::to_string(x) + " " + std::to_string(y) + " 0\n";
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      // PLY indices start at 0, so nothing is added, unlike in the OBJ grids. The first quad gives
      // the triangles 0 1 152 and 0 152 151.
      const int a = y * (columns + 1) + x;
      text += "3 " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + columns + 2) + "\n3 " +
              std::to_string(a) + " " + std::to_string(a + columns + 2) + " " + std::to_string(a + columns + 1) +
              "\n";
    }
  testsupport::WriteText(dir.File("strip.ply"), text);
  const nlohmann::json info = Info(Quote(dir.File("strip.ply")));
  EXPECT_EQ(info["format"], "Stanford polygon file (PLY)");
  EXPECT_LE(info["faces"].get<int>(), 5000);
  EXPECT_THAT(info["warnings"].dump(), HasSubstr("reduced from 6000 to "));
  // The far corner must survive the reduction exactly, as it does for the OBJ grid.
  EXPECT_EQ(info["bbox"]["max"], nlohmann::json({150.0, 20.0, 0.0}));
}

}  // namespace
