// Outputs that would replace a file the command read: the model, its
// library or texture, the objects of a pack, the file being split, under
// its own name, a hard link or a symbolic link. Each is refused before
// anything is written, naming both files; the input stays as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "TestSupport.h"
#include "export/QVdefinitions.h"
#include "import/IsolatedReader.h"
#include "platform/Bitmap24.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "render/Renderer.h"
#include "shell/Workbench.h"

namespace {

namespace fs = std::filesystem;
using testsupport::InFolder;
using testsupport::Quote;
using testsupport::ReadBytes;
using testsupport::RunCommand;
using testsupport::TempDir;
using testsupport::WriteBytes;
using testsupport::WriteText;
using testing::HasSubstr;

// A textured triangle (m.obj, m.mtl, brick.bmp) and what the cases need
// beside it: its .p3d, one object as t.bin, a file to split.
void MakeModel(TempDir& dir) {
  TBitmap24 texture(2, 2);
  ASSERT_TRUE(ImageFile::WriteBMP(dir.File("brick.bmp"), texture));
  WriteText(dir.File("m.mtl"), "newmtl skin\nmap_Kd brick.bmp\n");
  WriteText(dir.File("m.obj"),
            "mtllib m.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
  const std::string model = Quote(dir.File("m.obj"));
  ASSERT_EQ(testsupport::RunCli("-q convert " + model + " -o " + Quote(dir.File("m.p3d"))).status, 0);
  ASSERT_EQ(testsupport::RunCli("-q convert " + model + " --format q3d -o " + Quote(dir.File("t.bin"))).status, 0);
  WriteBytes(dir.File("h.bin"), std::vector<uint8_t>(1000, 5));
}

struct OverwriteCase {
  const char* name;
  // The arguments, with "%" for the scratch folder.
  std::string args;
  // The input the output would replace; it keeps its bytes.
  const char* input;
  // The last line of standard error, with "%" for the scratch folder.
  std::string said;
};

class OutputOntoAnInput : public testing::TestWithParam<OverwriteCase> {
protected:
  void SetUp() override {
    MakeModel(dir);
    ASSERT_EQ(::link(dir.File("brick.bmp").c_str(), dir.File("hard.bmp").c_str()), 0);
    fs::create_symlink("brick.bmp", dir.File("soft.bmp"));
    ASSERT_EQ(::link(dir.File("h.bin").c_str(), dir.File("h_Part01.bin").c_str()), 0);
  }
  TempDir dir;
};

TEST_P(OutputOntoAnInput, IsRefusedNamingBothAndTheInputStays) {
  const OverwriteCase& c = GetParam();
  const std::string folder = dir.Path().string();
  const std::vector<uint8_t> before = ReadBytes(dir.File(c.input));

  const auto r = RunCommand("'" VU3D_CLI "' -q " + InFolder(c.args, folder));
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, testing::EndsWith(InFolder(c.said, folder) + "\n"));
  EXPECT_EQ(ReadBytes(dir.File(c.input)), before);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
}

const OverwriteCase OverwriteCases[] = {
    {"RenderOntoItsTexture", "render %/m.obj -o %/brick.bmp", "brick.bmp",
     "Unable to write the picture %/brick.bmp (%/brick.bmp is an input of this command)"},
    {"RenderOntoAHardLinkOfItsTexture", "render %/m.obj -o %/hard.bmp", "brick.bmp",
     "Unable to write the picture %/hard.bmp (%/hard.bmp is the same file as %/brick.bmp, an input of this command)"},
    {"RenderThroughASymbolicLinkToItsTexture", "render %/m.obj -o %/soft.bmp", "brick.bmp",
     "Unable to write the picture %/soft.bmp (%/soft.bmp is the same file as %/brick.bmp, an input of this command)"},
    {"ConvertAPackedSceneOntoItself", "convert %/m.p3d -o %/m.p3d", "m.p3d",
     "Unable to save/create P3D file: %/m.p3d (%/m.p3d is an input of this command)"},
    {"PackOntoItsObject", "pack -o %/t.bin %/t.bin", "t.bin", "Cannot write %/t.bin: %/t.bin is an input of this command"},
    {"SplitOntoALinkOfItsSource", "split %/h.bin", "h.bin",
     "Unable to split the file. (%/h_Part01.bin is the same file as %/h.bin, an input of this command)"},
};

INSTANTIATE_TEST_SUITE_P(Commands, OutputOntoAnInput, testing::ValuesIn(OverwriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputBesideItsInputs, IsWrittenAndNamedInTheReport) {
  TempDir dir;
  MakeModel(dir);
  const auto r = testsupport::RunCli("render " + Quote(dir.File("m.obj")) + " -o " + Quote(dir.File("out.bmp")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, testing::EndsWith("Written: " + dir.File("out.bmp") + "\n"));
}

// ---- the record over a window's commands ----

// A window that answers each file dialog with the next name and every
// other dialog with OK.
class RecordedWindow : public testing::Test {
protected:
  RecordedWindow() : bench(report, Dialogs(), "") { bench.Renderer().SetViewport(8, 8); }

  TDialogs Dialogs() {
    TDialogs dialogs;
    dialogs.MessageBox = [this](const TMessage& message) {
      if (message.Kind == TMessageKind::Error) errors.push_back(message.Text);
      return TModalResult::Ok;
    };
    dialogs.FileDialog = [this](const TFileDialog&) { return std::optional<TFileChoice>({{next}, 1}); };
    dialogs.ImportOptions = [](TImportOptions&) { return true; };
    dialogs.ExportOptions = [this](const TExportDialogSetup&, TQVConvInfo& settings) {
      settings.FileName = next;
      return true;
    };
    dialogs.PackFiles = [this](const TPackDialogSetup&, TPackFields& fields) {
      fields.FileName = next;
      return true;
    };
    return dialogs;
  }

  // The picture saved as `name`; true when it was.
  bool Capture(const std::string& name) {
    next = dir.File(name);
    errors.clear();
    bench.SaveCapture();
    return errors.empty();
  }

  TempDir dir;
  VectorReport report;
  std::vector<std::string> errors;
  std::string next;
  TWorkbench bench;
};

TEST_F(RecordedWindow, TheModelOnViewIsKeptUntilTheNextLoad) {
  MakeModel(dir);
  WriteText(dir.File("plain.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  ASSERT_TRUE(bench.OpenModel(dir.File("m.obj")));
  EXPECT_FALSE(Capture("brick.bmp"));
  EXPECT_THAT(errors.at(0), HasSubstr(dir.File("brick.bmp") + " is an input of this command"));

  ASSERT_TRUE(bench.OpenModel(dir.File("plain.obj")));
  EXPECT_TRUE(Capture("brick.bmp"));
  EXPECT_EQ(report.Lines.back(), "Written: " + dir.File("brick.bmp"));
}

TEST_F(RecordedWindow, WhatACommandReadIsForgottenAtItsEnd) {
  MakeModel(dir);
  ASSERT_TRUE(bench.OpenModel(dir.File("m.obj")));
  bench.PackList().AddFiles({dir.File("t.bin")});
  next = dir.File("pack.bin");
  ASSERT_TRUE(bench.PackObjects(TPackTarget::Binary));
  EXPECT_EQ(report.Lines.back(), "Written: " + dir.File("pack.bin"));

  next = dir.File("t.bin");
  EXPECT_TRUE(bench.ExportStream(TStreamTarget::Binary));
  EXPECT_TRUE(errors.empty());
}

// The reader child reads the model in another process; the record still
// holds it.
TEST(IsolatedRead, EntersTheModelItRead) {
  TempDir dir;
  const std::string model = dir.File("m.ply");
  WriteText(model, "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
                   "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
  VectorReport report;
  const FileSystem::TCommandFiles files(FileSystem::TCommandFiles::TKind::Load, report);
  TMeshRead read;
  std::string error;
  ASSERT_TRUE(IsolatedReader::TReader(VU3D_CLI).Read(model, {}, read, error)) << error;
  EXPECT_FALSE(FileSystem::WriteFileAtomic(model, "x", 1, &error));
  EXPECT_EQ(error, model + " is an input of this command");
}

}  // namespace
