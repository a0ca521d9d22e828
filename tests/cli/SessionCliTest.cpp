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
    // Points alone: the stream export refuses an object without elements.
    testsupport::WriteText(dir.File("points.obj"), "v 0 0 0\nv 1 0 0\n");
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

// --quiet, before the command or after it, leaves the report and the
// information messages out, never a warning or an error.
TEST_F(SessionCli, QuietKeepsOnlyWarningsAndErrors) {
  const std::string emptyWarning = "WARNING: No OBJ statement found in \"empty.obj\".\n";
  const StreamCase cases[] = {
      {"-q campath " + File("path.obj") + " -o " + File("path.bin"), 0, "", ""},
      {"campath " + File("path.obj") + " -o " + File("path.bin") + " --quiet", 0, "", ""},
      {"-q convert " + File("empty.obj") + " -o " + File("empty.p3d"), 1, "", emptyWarning + "Nothing to save.\n"},
      {"convert -q " + File("empty.obj") + " -o " + File("empty.java"), 1, "",
       emptyWarning + "File not created, maybe scene is empty.\n"},
      {"-q convert " + File("points.obj") + " -o " + File("points.pdb"), 1, "",
       "Processus aborted: No polygonal faces found (empty 3D object?).\nFail to create PDB.\n"},
      {"split " + File("none.bin") + " -q", 1, "", "Unable to split the file. (No such file or directory)\n"},
      {"-q info " + File("none.obj"), 1, "", "The file \"" + dir.File("none.obj") + "\" doesn't exist.\n"},
  };
  for (const StreamCase& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// Only the command the arguments name is built, yet every call parses as
// the whole application parses it: help lists every command, and an
// argument that names another command is taken as the whole application
// takes it.
TEST_F(SessionCli, EveryCallParsesAsTheWholeApplication) {
  const std::string unexpected = "Run with --help for more information.\n";
  const StreamCase cases[] = {
      {"info " + Quote(House) + " convert", 2, "", "The following argument was not expected: convert\n" + unexpected},
      {"info convert", 1, "", "The file \"convert\" doesn't exist.\n"},
      {"nosuch", 2, "", "The following argument was not expected: nosuch\n" + unexpected},
      {"-q info", 2, "", "FILE is required\n" + unexpected},
  };
  for (const StreamCase& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  const std::string help = RunCli("--help").out;
  for (const char* command : {"info", "convert", "render", "pack", "campath", "split", "inspect"})
    EXPECT_THAT(help, HasSubstr("\n  " + std::string(command) + " ")) << command;
  EXPECT_THAT(RunCli("-q info --help").out, HasSubstr("Usage: vu3d info [OPTIONS] FILE"));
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
  const auto r = testsupport::RunCommand("sh -c \"'" + std::string(VU3D_CLI) + "' convert " + File("points.obj") +
                                         " -o " + File("points.q3d") + " 2>&1\"");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, StartsWith("Parsing file \"" + dir.File("points.obj") + "\"...\nParsing file complete.\n"));
  EXPECT_THAT(r.out, EndsWith("\nStarting 3D conversion...\n"
                              "Processus aborted: No polygonal faces found (empty 3D object?).\n"
                              "Fail to create Q3D file.\n"));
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

// -o names the file written, exactly, whatever the format it holds; the
// database is named after it without its last extension.
TEST_F(SessionCli, OutputNamesAreWrittenExactly) {
  ASSERT_EQ(RunCli("convert " + Quote(Paint) + " -o " + File("my.model.pdb")).status, 0);
  EXPECT_THAT(RunCli("inspect " + File("my.model.pdb")).out, HasSubstr("Palm database: \"my.model\""));
  struct NameCase {
    std::string args;
    const char* written;
  };
  const NameCase cases[] = {
      {"convert " + Quote(Paint) + " -o " + File("ref.q3d"), "ref.q3d"},
      {"convert " + Quote(Paint) + " --format q3d -o " + File("x.pdb"), "x.pdb"},
      {"convert " + Quote(Paint) + " -o " + File("v1.2.dat") + " --format q3d", "v1.2.dat"},
      {"convert " + Quote(Paint) + " -o " + File("plain") + " --format bin", "plain"},
      {"convert " + Quote(Paint) + " -o " + File("scene.pk") + " --format p3d", "scene.pk"},
      {"convert " + Quote(Paint) + " -o " + File("x.p3d"), "x.p3d"},
      {"campath " + File("path.obj") + " -o " + File("p.dat"), "p.dat"},
  };
  for (const NameCase& c : cases) {
    const auto r = RunCli(c.args);
    ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File(c.written))) << c.args;
  }
  EXPECT_EQ(testsupport::ReadBytes(dir.File("x.pdb")), testsupport::ReadBytes(dir.File("ref.q3d")));
  for (const char* other : {"my.pdb", "x.q3d", "v1.2.q3d", "plain.bin", "scene.p3d", "p.bin"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(other))) << other;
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
  EXPECT_THAT(model.err, HasSubstr("WARNING: Texture \"notes.png\" (map_Kd of material \"paper\") not loaded: " +
                                   dir.File("notes.png") +
                                   " is not a readable image: not a picture in a format that can be read.\n"));
  EXPECT_THAT(model.out + model.err, Not(HasSubstr("wood.jpg")));
  std::filesystem::remove(dir.File("wood.jpg"));
  const auto packed = RunCli("info " + File("m.p3d"));
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_THAT(packed.err, HasSubstr("WARNING: Texture \"wood.jpg\" (map_Kd of material \"material_1\") not loaded: "
                                    "no such file in " + dir.File("") + ".\n"));
}

// A file name that is no database name gives one all the same; a
// --db-name that is none is refused with the characters a name may hold.
TEST_F(SessionCli, DatabaseNamesFromAnyFileName) {
  testsupport::WriteText(dir.File("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::pair<std::string, std::string> cases[] = {
      {"mod\xC3\xA8le.pdb", "mod_le"},
      {std::string(40, 'n') + ".pdb", std::string(29, 'n')},
      {"caf\xE9 au lait.pdb", "caf_ au lait"},
  };
  for (const auto& [file, name] : cases) {
    const auto r = RunCli("convert " + File("tri.obj") + " -o " + File(file));
    ASSERT_EQ(r.status, 0) << file << "\n" << r.err;
    EXPECT_THAT(RunCli("inspect " + File(file)).out, HasSubstr("Palm database: \"" + name + "\"")) << file;
  }
  ASSERT_EQ(RunCli("convert " + File("tri.obj") + " -o " + File("tri.q3d")).status, 0);
  const auto packed = RunCli("pack -o " + File("pi\xC3\xA8" "ces.pdb") + " " + File("tri.q3d"));
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_THAT(RunCli("inspect " + File("pi\xC3\xA8" "ces.pdb")).out, HasSubstr("Palm database: \"pi_ces\""));

  for (const std::string& command : {"convert " + File("tri.obj"), "pack " + File("tri.q3d")}) {
    const auto refused = RunCli(command + " -o " + File("x.pdb") + " --db-name " + Quote("mod\xC3\xA8le"));
    EXPECT_EQ(refused.status, 2) << command;
    EXPECT_THAT(refused.err, HasSubstr("1 to 29 characters, each of code 1 to 126")) << command;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.pdb")));
}

// Warnings reach standard error at once, with -q too, and are the JSON
// summary's warnings; the report alone goes to standard output.
TEST_F(SessionCli, WarningsGoToStandardErrorAndIntoTheJson) {
  for (const std::string quiet : {"", "-q "}) {
    const auto r = RunCli(quiet + "info " + Quote(House));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, StartsWith("WARNING: Some Vt are < 0.\nWARNING: Texture ")) << quiet;
    EXPECT_THAT(r.out, Not(HasSubstr("WARNING"))) << quiet;
  }
  const auto json = RunCli("info --json " + Quote(House));
  const auto info = nlohmann::json::parse(json.out);
  EXPECT_EQ(info["warnings"][0], "WARNING: Some Vt are < 0.");
}

}  // namespace
