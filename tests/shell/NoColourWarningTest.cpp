// A material that leaves its faces black for want of a colour is named once
// in the load's report and once in each object export's report.
#include <gmock/gmock.h>

#include "WorkbenchSupport.h"
#include "platform/FileSystem.h"

namespace shelltest {
namespace {

using Lines = std::vector<std::string>;

const std::string Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";

// The lines that name uncoloured materials, with their kinds.
std::vector<std::pair<TLineKind, std::string>> ColourWarnings(const VectorReport& report) {
  std::vector<std::pair<TLineKind, std::string>> found;
  for (size_t i = 0; i < report.Lines.size(); ++i)
    if (report.Lines[i].find("drawn black") != std::string::npos) found.emplace_back(report.Kinds[i], report.Lines[i]);
  return found;
}

struct ColourCase {
  const char* name;
  // The model file's name; its library, when there is one, is "m.mtl".
  const char* model;
  std::string library;
  std::string body;
  // The load's warning without its "WARNING: ", or empty for none.
  std::string warning;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class NoColourWarning : public WorkbenchTest, public testing::WithParamInterface<ColourCase> {
protected:
  std::string WriteModel(const ColourCase& c) {
    TBitmap24 texture(2, 2);
    texture.Fill(MakeColor(200, 100, 50));
    EXPECT_TRUE(ImageFile::WriteBMP(dir.File("wood.bmp"), texture));
    if (!c.library.empty()) testsupport::WriteText(dir.File("m.mtl"), c.library);
    testsupport::WriteText(dir.File(c.model), c.body);
    return dir.File(c.model);
  }
};

TEST_P(NoColourWarning, NamesTheMaterialsDrawnBlack) {
  const ColourCase& c = GetParam();
  Load(WriteModel(c));
  const auto found = ColourWarnings(report);
  if (c.warning.empty()) {
    EXPECT_THAT(found, testing::IsEmpty()) << testing::PrintToString(report.Lines);
    return;
  }
  ASSERT_EQ(found.size(), 1u) << testing::PrintToString(report.Lines);
  EXPECT_EQ(found[0].first, TLineKind::Warning);
  EXPECT_EQ(found[0].second, "WARNING: " + c.warning);
}

const std::string Bare = "Material \"bare\" has no colour (no Kd) and no texture: drawn black.";

// A Valve SMD model, read through Assimp, names a texture for each triangle
// and gives its material no colour.
std::string SmdTriangle(const std::string& texture) {
  return "version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\ntriangles\n" + texture +
         "\n0 0 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 1 0\n0 1 1 0 0 0 1 1 1\nend\n";
}

INSTANTIATE_TEST_SUITE_P(
    Materials, NoColourWarning,
    testing::Values(
        ColourCase{"NoKd", "m.obj", "newmtl bare\nNs 10\nKa 1 1 1\n", "mtllib m.mtl\n" + Triangle + "usemtl bare\nf 1 2 3\n",
                   Bare},
        ColourCase{"KdEverywhere", "m.obj", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n",
                   "mtllib m.mtl\n" + Triangle + "usemtl red\nf 1 2 3\nusemtl blue\nf 3 2 1\n", ""},
        // Black stated is the author's choice.
        ColourCase{"KdBlack", "m.obj", "newmtl ink\nKd 0 0 0\n", "mtllib m.mtl\n" + Triangle + "usemtl ink\nf 1 2 3\n",
                   ""},
        // The texture's colours take the place of Kd on a face.
        ColourCase{"TextureWithoutKd", "m.obj", "newmtl wood\nmap_Kd wood.bmp\n",
                   "mtllib m.mtl\n" + Triangle + "usemtl wood\nf 1/1 2/2 3/3\n", ""},
        ColourCase{"LostTextureWithoutKd", "m.obj", "newmtl bare\nmap_Kd lost.bmp\n",
                   "mtllib m.mtl\n" + Triangle + "usemtl bare\nf 1/1 2/2 3/3\n", Bare},
        ColourCase{"Unused", "m.obj", "newmtl bare\n", "mtllib m.mtl\n" + Triangle + "f 1 2 3\n", ""},
        // "default" is stored as no material; the handheld gives it a colour.
        ColourCase{"DefaultOnly", "m.obj", "", Triangle + "f 1 2 3\nl 1 2\n", ""},
        ColourCase{"Polyline", "m.obj", "newmtl bare\n", "mtllib m.mtl\n" + Triangle + "usemtl bare\nl 1 2 3\n", Bare},
        ColourCase{"Several", "m.obj", "newmtl a\nnewmtl b\nKd 1 1 1\nnewmtl c\n",
                   "mtllib m.mtl\n" + Triangle + "usemtl c\nf 1 2 3\nusemtl b\nf 1 2 3\nusemtl a\nf 1 2 3\n",
                   "Materials \"a\", \"c\" have no colour (no Kd) and no texture: drawn black."},
        ColourCase{"AssimpLostTexture", "m.smd", "", SmdTriangle("lost.bmp"),
                   "Material \"Texture_0\" has no colour (no Kd) and no texture: drawn black."},
        ColourCase{"AssimpTexture", "m.smd", "", SmdTriangle("wood.bmp"), ""}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

std::string WriteBareModel(testsupport::TempDir& dir) {
  testsupport::WriteText(dir.File("m.mtl"), "newmtl red\nKd 1 0 0\nnewmtl bare\n");
  testsupport::WriteText(dir.File("m.obj"),
                         "mtllib m.mtl\n" + Triangle + "usemtl red\nf 1 2 3\nusemtl bare\nf 3 2 1\n");
  return dir.File("m.obj");
}

// The export says it again, before it writes: its report is read on its own.
TEST_F(WorkbenchTest, EachObjectExportNamesTheUncolouredMaterials) {
  Load(WriteBareModel(dir));
  for (const TStreamTarget target : {TStreamTarget::PalmDatabase, TStreamTarget::Binary, TStreamTarget::Q3D}) {
    report.Clear();
    window.Export = [&](const TExportDialogSetup&, TQVConvInfo& info) {
      info.FileName = dir.File("out.pdb");
      return true;
    };
    ASSERT_TRUE(W().ExportStream(target));
    const auto found = ColourWarnings(report);
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(report.Lines);
    EXPECT_EQ(found[0], std::pair(TLineKind::Warning, "Warning: " + Bare));
    const auto at = std::find(report.Lines.begin(), report.Lines.end(), found[0].second);
    EXPECT_EQ(at[-1], "Starting 3D conversion...");
  }
}

TEST_F(WorkbenchTest, AnExportOfColouredMaterialsDoesNotWarn) {
  Load(WriteTwoMaterialModel());
  window.Export = [&](const TExportDialogSetup&, TQVConvInfo& info) {
    info.FileName = dir.File("out.q3d");
    return true;
  };
  ASSERT_TRUE(W().ExportStream(TStreamTarget::Q3D));
  EXPECT_THAT(ColourWarnings(report), testing::IsEmpty());
}

// An object file names its materials by number and keeps no Kd, only the
// colour the handheld shows: a pack names the black ones that some face
// uses, file by file.
TEST_F(WorkbenchTest, APackNamesTheBlackMaterialsOfEachObjectFile) {
  const auto exportQ3D = [&](const std::string& model, const std::string& q3d) {
    Load(model);
    window.Export = [&](const TExportDialogSetup&, TQVConvInfo& info) {
      info.FileName = dir.File(q3d);
      return true;
    };
    ASSERT_TRUE(W().ExportStream(TStreamTarget::Q3D));
  };
  exportQ3D(WriteBareModel(dir), "bare.q3d");
  testsupport::WriteText(dir.File("m.mtl"), "newmtl spare\nnewmtl ink\nKd 0 0 0\nnewmtl red\nKd 1 0 0\n");
  testsupport::WriteText(dir.File("m.obj"), "mtllib m.mtl\n" + Triangle + "usemtl ink\nf 1 2 3\nusemtl red\nf 3 2 1\n");
  exportQ3D(dir.File("m.obj"), "chosen.q3d");
  exportQ3D(WriteTwoMaterialModel(), "coloured.q3d");

  const auto pack = [&](const Lines& files) {
    W().PackList().DeleteAllFiles([](const TMessage&) { return TModalResult::Yes; });
    W().PackList().AddFiles(files);
    window.Pack = [&](const TPackDialogSetup&, TPackFields& fields) {
      fields.FileName = dir.File("pack.bin");
      return true;
    };
    EXPECT_TRUE(W().PackObjects(TPackTarget::Binary));
    return ColourWarnings(report);
  };
  const std::string bare = dir.File("bare.q3d"), chosen = dir.File("chosen.q3d");
  EXPECT_THAT(pack({bare, dir.File("coloured.q3d"), chosen}),
              testing::ElementsAre(std::pair(TLineKind::Warning,
                                             "Warning: Materials of colour 0 0 0 and no texture, drawn black: "
                                             "material 1 of \"" + bare + "\"; material 1 of \"" + chosen + "\".")));
  EXPECT_THAT(pack({dir.File("coloured.q3d")}), testing::IsEmpty());
}

// A packed scene keeps the colour channels alone and names its materials by
// number: the black ones are named so, the coloured ones not at all.
TEST_F(WorkbenchTest, APackedSceneNamesItsBlackMaterialsByNumber) {
  Load(WriteBareModel(dir));
  window.FileAnswers = {dir.File("copy.p3d")};
  ASSERT_TRUE(W().SavePacked());
  ASSERT_TRUE(W().LoadPacked(dir.File("copy.p3d")));
  EXPECT_THAT(ColourWarnings(report),
              testing::ElementsAre(std::pair(
                  TLineKind::Warning, "WARNING: Material \"material_2\" has no colour (no Kd) and no texture: drawn black.")));
}

}  // namespace
}  // namespace shelltest
