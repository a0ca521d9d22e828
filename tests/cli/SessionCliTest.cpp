// The command line on the workbench's flows: where report lines and message
// boxes go, what --quiet and --json leave out, the output names the export
// dialog is given, and no configuration.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "platform/ImageFile.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testsupport::RunCli;
using testsupport::TempDir;

const std::string House = std::string(VU3D_FIXTURES) + "/import/house.obj";
const std::string Paint = std::string(VU3D_FIXTURES) + "/export/paint.obj";

using testsupport::Quote;

class SessionCli : public testing::Test {
protected:
  void SetUp() override {
    testsupport::WriteText(dir.File("empty.obj"), "");
    testsupport::WriteText(dir.File("quad.obj"), "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    testsupport::WriteText(dir.File("path.obj"), "v 0 0 0\nv 1 2 3\nv 4 5 6\nl 1 2 3\n");
  }
  std::string File(const std::string& name) { return Quote(dir.File(name)); }

  TempDir dir;
};

struct StreamCase {
  std::string args;
  int status;
  std::string out;
  std::string err;
};

// --quiet leaves the report and the information messages out, never a
// warning or an error.
TEST_F(SessionCli, QuietKeepsOnlyWarningsAndErrors) {
  const StreamCase cases[] = {
      {"-q campath " + File("path.obj") + " -o " + File("path.bin"), 0, "", ""},
      {"-q convert " + File("empty.obj") + " -o " + File("empty.p3d"), 1, "", "Nothing to save.\n"},
      {"-q convert " + File("empty.obj") + " -o " + File("empty.java"), 1, "",
       "File not created, maybe scene is empty.\n"},
      {"-q convert " + File("quad.obj") + " -o " + File("quad.pdb"), 1, "",
       "Fail to create PDB.\nProcessus aborted: All faces must be triangular polygons.\n"},
      {"-q split " + File("none.bin"), 1, "", "Unable to split the file. (No such file or directory)\n"},
  };
  for (const StreamCase& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

TEST_F(SessionCli, InformationMessagesFollowTheReportOnStandardOutput) {
  const auto r = RunCli("campath " + File("path.obj") + " -o " + File("path.bin"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Parsing file \"" + dir.File("path.obj") +
                       "\"...\nParsing file complete.\nCamera Path successfuly created.\nWritten: " + dir.File("path.bin") +
                       "\n");
  EXPECT_EQ(r.err, "");
}

// Each report line is out before the next step runs: on one terminal the
// failure follows the lines that led to it.
TEST_F(SessionCli, ReportLinesAreOutBeforeTheFailure) {
  const auto r = testsupport::RunCommand("sh -c \"'" + std::string(VU3D_CLI) + "' convert " + File("quad.obj") +
                                         " -o " + File("quad.q3d") + " 2>&1\"");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, StartsWith("Parsing file \"" + dir.File("quad.obj") + "\"...\nParsing file complete.\n"));
  EXPECT_THAT(r.out, EndsWith("\nProcessus aborted: All faces must be triangular polygons.\n"
                              "Fail to create Q3D file.\n"
                              "Processus aborted: All faces must be triangular polygons.\n"));
}

// The JSON object alone on standard output, the load's warnings inside it,
// even when the optimizer has started a report of its own.
TEST_F(SessionCli, JsonIsAloneOnStandardOutput) {
  for (const std::string optimized : {"", "--optimized "}) {
    const auto r = RunCli("info --json " + optimized + Quote(House));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto info = nlohmann::json::parse(r.out);
    ASSERT_EQ(info["warnings"].size(), 2u) << optimized;
    EXPECT_THAT(info["warnings"].back().get<std::string>(), HasSubstr("wood.png"));
  }
}

TEST_F(SessionCli, QuietInfoPrintsTheSummaryAlone) {
  const auto r = RunCli("-q info " + Quote(House));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, StartsWith("File: " + House + "\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("WARNING")));
}

// Only the extension of -o is replaced by the target's; its other dots stay.
TEST_F(SessionCli, OutputNamesKeepTheirDots) {
  ASSERT_EQ(RunCli("convert " + Quote(Paint) + " -o " + File("my.model.pdb")).status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("my.model.pdb")));
  EXPECT_THAT(RunCli("inspect " + File("my.model.pdb")).out, HasSubstr("Palm database: \"my.model\""));
  ASSERT_EQ(RunCli("convert " + Quote(Paint) + " -o " + File("v1.2.dat") + " --format q3d").status, 0);
  ASSERT_EQ(RunCli("convert " + Quote(Paint) + " -o " + File("plain") + " --format bin").status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.File("v1.2.q3d")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("plain.bin")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("my.pdb")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("v1.q3d")));
}

// The window's configuration neither colours a render nor learns of the
// files the command line opened.
TEST_F(SessionCli, ReadsAndWritesNoConfiguration) {
  TempDir config;
  const std::string ini = config.File("RenderingConfig.ini");
  const std::string stored = "[Global]\nFirstLaunch=0\n[Config]\nBackColor=0\n[Files]\nF00=/elsewhere/a.obj\n";
  testsupport::WriteText(ini, stored);
  setenv("VU3D_CONFIG_DIR", config.Path().c_str(), 1);
  const auto rendered = RunCli("render " + File("empty.obj") + " -o " + File("empty.bmp") + " --size 8x8");
  const auto missing = RunCli("info " + File("none.obj"));
  unsetenv("VU3D_CONFIG_DIR");
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  EXPECT_EQ(missing.status, 1);
  TBitmap24 picture;
  ASSERT_TRUE(ImageFile::ReadBMP(dir.File("empty.bmp"), picture));
  EXPECT_EQ(picture.Pixel(0, 0), MakeColor(0x80, 0x80, 0x80));
  EXPECT_EQ(testsupport::ReadText(ini), stored);
}

// A texture that does not load is one warning with the loader's reason, for
// a model and for a .p3d; one that loads, whatever its name says, none.
TEST_F(SessionCli, TextureWarningsGiveTheLoadersReason) {
  TBitmap24 texture(2, 2);
  texture.Fill(MakeColor(200, 10, 10));
  ASSERT_TRUE(ImageFile::WritePNG(dir.File("wood.jpg"), texture));
  testsupport::WriteText(dir.File("notes.png"), "not a picture");
  testsupport::WriteText(dir.File("m.mtl"), "newmtl wood\nmap_Kd wood.jpg\nnewmtl paper\nmap_Kd notes.png\n");
  testsupport::WriteText(dir.File("m.obj"), "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl wood\nf 1 2 3\n");
  const auto model = RunCli("convert " + File("m.obj") + " -o " + File("m.p3d"));
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_THAT(model.out, HasSubstr("WARNING: Texture \"notes.png\" (map_Kd of material \"paper\") not loaded: " +
                                   dir.File("notes.png") +
                                   " is not a readable image: not a picture in a format that can be read.\n"));
  EXPECT_THAT(model.out, Not(HasSubstr("wood.jpg")));
  std::filesystem::remove(dir.File("wood.jpg"));
  const auto packed = RunCli("info " + File("m.p3d"));
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_THAT(packed.out, HasSubstr("WARNING: Texture \"wood.jpg\" (map_Kd of material \"material_1\") not loaded: "
                                    "no such file in " + dir.File("") + ".\n"));
}

}  // namespace
