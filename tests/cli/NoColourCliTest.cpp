// A material drawn black for want of a colour, as the command line says it:
// a warning on standard error, in info's JSON, and again at export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"

namespace {

using testing::HasSubstr;
using testsupport::Quote;
using testsupport::RunCli;

TEST(NoColourWarning, GoesToStandardErrorAndIntoTheJson) {
  testsupport::TempDir dir;
  testsupport::WriteText(dir.File("m.mtl"), "newmtl bare\nKa 1 1 1\n");
  testsupport::WriteText(dir.File("m.obj"), "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl bare\nf 1 2 3\n");
  const std::string model = Quote(dir.File("m.obj"));
  const std::string warning = "Material \"bare\" has no colour (no Kd) and no texture: drawn black.";

  const auto info = RunCli("info " + model);
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "WARNING: " + warning + "\n");
  EXPECT_THAT(info.out, testing::Not(HasSubstr("drawn black")));

  const auto json = RunCli("info --json " + model);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["warnings"], nlohmann::json::array({"WARNING: " + warning}));

  const auto convert = RunCli("convert " + model + " -o " + Quote(dir.File("m.q3d")));
  ASSERT_EQ(convert.status, 0) << convert.err;
  EXPECT_EQ(convert.err, "WARNING: " + warning + "\nWarning: " + warning + "\n");
}

}  // namespace
