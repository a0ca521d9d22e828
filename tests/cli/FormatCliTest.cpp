// The command line by extension: help and refusals name the formats as they
// always have, and each command picks its reader or writer from the name
// whatever its case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace {

using testing::HasSubstr;
using testsupport::Quote;
using testsupport::RunCli;
using testsupport::TempDir;

class FormatCli : public testing::Test {
protected:
  void SetUp() override { testsupport::WriteText(dir.File("tri.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"); }
  std::string File(const std::string& name) const { return Quote(dir.File(name)); }
  void Copy(const std::string& from, const std::string& to) const {
    std::filesystem::copy_file(dir.File(from), dir.File(to), std::filesystem::copy_options::overwrite_existing);
  }

  TempDir dir;
};

TEST_F(FormatCli, HelpNamesTheFormats) {
  const struct {
    std::string args;
    std::string line;
  } cases[] = {
      {"--help", "Load a model and print its format, counts, bounding box, groups, materials and warnings\n"},
      {"--help", "Write a model as .pdb, .bin, .q3d, .p3d or .java\n"},
      {"--help", "Load a model and render it to a .bmp, .jpg or .png picture\n"},
      {"--help", "Pack .q3d objects into one .pdb or .bin file\n"},
      {"--help", "Decode a .pdb, .bin, .q3d or .p3d file and print its structure\n"},
      {"info --help", "Model to load (.obj, .gltf, .glb, .fbx, .dae, .3ds, .ase, .ply, .stl, .off, .x, .lwo, .lws, "
                      ".ac, .ms3d, .b3d, .md2, .md3, .mdl, .3mf, .blend, .amf, .nff, .smd, .cob, .xgl, .irrmesh, .ogex or .p3d)\n"},
      {"convert --help", "Output format, whatever the extension: pdb, bin, q3d, p3d, java\n"},
      {"convert --help", "Skip the vertex optimizer before a .pdb, .bin or .q3d export\n"},
      {"convert --help", "Class whose members the .java fragment sets (default: none)\n"},
      {"render --help", "Picture to write: .bmp, .jpg or .png\n"},
      {"pack --help", "Pack to write: .pdb or .bin\n"},
      {"campath --help", "Camera path to write, under this name exactly\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_THAT(r.out, HasSubstr(c.line)) << c.args;
  }
}

// A name no command writes or reads is bad usage, refused before any load.
TEST_F(FormatCli, UnknownExtensionsAreRefusedWithTheFormatsToUse) {
  const std::string tri = File("tri.obj");
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"convert " + tri + " -o " + File("t.DAT"),
       "Unknown output format \"dat\": use .pdb, .bin, .q3d, .p3d or .java, or --format\n"},
      {"convert " + tri + " -o " + File("t.pdb") + " --format .Tar.GZ",
       "Unknown output format \"tar.gz\": use .pdb, .bin, .q3d, .p3d or .java, or --format\n"},
      {"render " + tri + " -o " + File("t.GIF"),
       "The picture must be a .bmp, .jpg or .png file: " + dir.File("t.GIF") + "\n"},
      {"inspect " + tri, "Unknown file kind \".obj\": inspect reads .pdb, .bin, .q3d and .p3d files\n"},
      {"inspect " + File("noext"), "Unknown file kind \"\": inspect reads .pdb, .bin, .q3d and .p3d files\n"},
      {"pack -o " + File("p.ZIP") + " " + tri, "Unknown pack format \".zip\": the output must end in .pdb or .bin\n"},
  };
  for (const auto& c : cases) {
    const auto r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

// An extension in capitals chooses its writer, which writes the name as
// given; the reader is found again from that name.
TEST_F(FormatCli, OutputsInCapitalsGoToTheirWriters) {
  ASSERT_EQ(RunCli("convert " + File("tri.obj") + " -o " + File("T.Q3D")).status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir.File("T.Q3D")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("T.bin")));
  Copy("T.Q3D", "COPY.Q3D");
  EXPECT_THAT(RunCli("inspect " + File("COPY.Q3D")).out, HasSubstr("Object 0: "));

  ASSERT_EQ(RunCli("pack -o " + File("P.PDB") + " " + File("T.Q3D")).status, 0);
  EXPECT_THAT(RunCli("inspect " + File("P.PDB")).out, HasSubstr("Palm database: \"P\""));

  ASSERT_EQ(RunCli("render " + File("tri.obj") + " -o " + File("shot.JPEG") + " --size 16x16").status, 0);
  const auto jpeg = testsupport::ReadBytes(dir.File("shot.JPEG"));
  ASSERT_GE(jpeg.size(), 2u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
}

// A packed scene is loaded by its extension in any case (the reader opens
// the name with its own extension); every other name, known or not, is OBJ
// text, which the packed bytes are not.
TEST_F(FormatCli, LoadsTakeTheReaderOfTheExtension) {
  ASSERT_EQ(RunCli("convert " + File("tri.obj") + " -o " + File("scene.p3d")).status, 0);
  Copy("tri.obj", "tri.txt");
  Copy("tri.obj", "tri.model");
  for (const char* name : {"scene.P3D", "tri.txt", "tri.model"}) {
    const auto r = RunCli("info " + File(name));
    ASSERT_EQ(r.status, 0) << name << r.err;
    EXPECT_THAT(r.out, HasSubstr("Vertices: 3\n")) << name;
    EXPECT_THAT(r.out, HasSubstr("Faces: 1\n")) << name;
  }
}

}  // namespace
