/*
 * Runs the convert and inspect commands of the command-line program on small models and checks the
 * results. Conversion to .p3d is verified by loading the file back with the parser, conversion to
 * Java by searching the generated text, and inspect by its printed listing or its error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackedBytes.h"
#include "TestSupport.h"
#include "packed/OptimizedParser.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::ReadBytes;
using testsupport::RunCli;
using testsupport::TempDir;
using testsupport::WriteBytes;
using testsupport::WriteText;

using testsupport::Quote;

// Two triangles over four corners. The two normals are equal but listed separately, and both are
// used, so merging them changes the count from 2 to 1.
const char* const SquareObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\n"
    "f 1//1 2//2 3//1\nf 1//1 3//2 4//1\n";

// The save optimizes first: the duplicated normal is merged.
TEST(PackedCli, ConvertWritesTheOptimizedScene) {
  TempDir dir;
  WriteText(dir.File("square.obj"), SquareObj);
  const auto r = RunCli("convert " + Quote(dir.File("square.obj")) + " -o " + Quote(dir.File("square.p3d")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("File successfully created.\n"), std::string::npos);
  auto scene = std::make_unique<T3DScene>();
  TOptimizedParser parser;
  ASSERT_TRUE(parser.LoadFromFile(dir.File("square.p3d"), *scene));
  EXPECT_EQ(scene->VertexCount, 4);
  EXPECT_EQ(scene->NormalCount, 1);
  EXPECT_EQ(scene->ElementCount, 2);
}

TEST(PackedCli, ConvertToJava) {
  TempDir dir;
  WriteText(dir.File("square.obj"), SquareObj);
  auto r = RunCli("convert " + Quote(dir.File("square.obj")) + " -o " + Quote(dir.File("square.java")) +
                  " --class Render3D");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("File successfully created\n"), std::string::npos);
  // The arguments match the counts of vertices, normals, texture coordinates and triangles. Both
  // normals are still there, unlike in the .p3d conversion. The name given with --class is put
  // before the call.
  EXPECT_NE(testsupport::ReadText(dir.File("square.java")).find("  Render3D.redimArray(4,2,0,2);\r\n"),
            std::string::npos);

  WriteText(dir.File("quad.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
  r = RunCli("convert " + Quote(dir.File("quad.obj")) + " -o " + Quote(dir.File("quad.java")));
  ASSERT_EQ(r.status, 0) << r.err;
  // One polygon of four corners becomes two triangles, hence the final 2 in the call. Without
  // --class the call has no prefix.
  EXPECT_NE(r.out.find("1 polygons split into 2 triangles\nFile successfully created\n"), std::string::npos) << r.out;
  EXPECT_NE(testsupport::ReadText(dir.File("quad.java")).find("  redimArray(4,0,0,2);\r\n"), std::string::npos);
}

TEST(PackedCli, DecodingShowsTheStructureOrWhyNot) {
  TempDir dir;
  packedtest::SaveTriangle(dir.File("tri.p3d"));
  auto r = RunCli("inspect " + Quote(dir.File("tri.p3d")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Magic: PK3D, version 1\n"), std::string::npos);
  EXPECT_NE(r.out.find("Faces: 1\n  0: vertices [0 1 2], normals none, texcoords none, material -1\n"),
            std::string::npos);

  std::vector<uint8_t> bytes = ReadBytes(dir.File("tri.p3d"));
  // The last field is the four-byte line count, so dropping two bytes cuts it in half while
  // everything before it stays whole.
  bytes.resize(bytes.size() - 2);
  WriteBytes(dir.File("cut.p3d"), bytes);
  r = RunCli("inspect " + Quote(dir.File("cut.p3d")));
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("Not a valid .p3d file"), std::string::npos);
}

}  // namespace
