/*
 * Runs the command-line program's info command on .p3d files and checks exit status, standard
 * output and error text. One file is a saved triangle, the other breaks off early.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PackedBytes.h"
#include "TestSupport.h"
#include "packed/OptimizedParser.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::Quote;
using testsupport::ReadBytes;
using testsupport::RunCli;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(PackedCli, InfoLoadsAP3d) {
  TempDir dir;
  packedtest::SaveTriangle(dir.File("tri.p3d"));
  const auto r = RunCli("info " + Quote(dir.File("tri.p3d")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Parsing file \"" + dir.File("tri.p3d") + "\"...\nParsing file complete.\n"), std::string::npos);
  EXPECT_NE(r.out.find("Vertices: 3\n"), std::string::npos);
  EXPECT_NE(r.out.find("Faces: 1\n"), std::string::npos);
}

TEST(PackedCli, BrokenP3dFailsWithTheLoadMessage) {
  TempDir dir;
  // The magic is followed by only two of the version's four bytes, so reading stops inside the
  // first number. The loader's reason appears in brackets after the path.
  WriteBytes(dir.File("bad.p3d"), {'P', 'K', '3', 'D', 1, 0});
  const auto r = RunCli("info " + Quote(dir.File("bad.p3d")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Unable to load P3D file: " + dir.File("bad.p3d") + " (The file ends inside a record)\n");
  EXPECT_NE(r.out.find("Parsing file error, 3D object not loaded.\n"), std::string::npos);
}

}  // namespace
