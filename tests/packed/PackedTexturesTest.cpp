/*
 * Writes small models to a temporary folder, saves their scenes as packed files in several places
 * and reads them back, to check that textures are still found from wherever the packed file lies.
 * One path covers textures that came from files, which a packed file refers to by name. The other
 * covers a picture held only in memory, which the save writes out as a PNG and reports in
 * WrittenTextures.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "import/WaveFrontParser.h"
#include "packed/OptimizedParser.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::TempDir;
using testsupport::ReadText;
using testsupport::WriteText;

// The shape of a model as such models travel: five materials whose
// textures are named with a Windows folder of their own (".\name.jpg").
const char* const Textures[] = {"wal67ar_small.jpg", "wal69ar_small.jpg", "SpiderTex.jpg", "drkwood2.jpg",
                                "engineflare1.jpg"};

// `dir` is joined to the names as plain text, so it must end with a slash. The library names
// ".\SpiderTex.jpg" while the picture is written as "SpiderTex.jpg" beside it, so loading depends
// on the parser resolving that prefix.
void WriteSpider(const std::string& dir) {
  std::string mtl, obj = "mtllib spider.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";
  for (int m = 0; m < 5; ++m) {
    mtl += "newmtl m" + std::to_string(m) + "\nKd 1 1 1\nmap_Kd .\\" + Textures[m] + "\n";
    obj += "usemtl m" + std::to_string(m) + "\nf 1/1 2/2 3/3\n";
    TBitmap24 picture(4, 2);
    picture.Fill(MakeColor(40 * m, 20, 200));
    ASSERT_TRUE(ImageFile::WriteJPEG(dir + Textures[m], picture));
  }
  WriteText(dir + "spider.mtl", mtl);
  WriteText(dir + "spider.obj", obj);
}

// Counting starts at 1, so material 0 is left out and the five materials of the spider give
// exactly 5.
int LoadedTextures(const T3DScene& scene) {
  int loaded = 0;
  for (int32_t m = 1; m < scene.MaterialCount; ++m) loaded += scene.Materials[m]->MapKd.Loaded;
  return loaded;
}

TEST(PackedTextures, SpiderLoadsItsFiveTexturesAndKeepsThemWhereverItIsSaved) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("model"));
  std::filesystem::create_directories(dir.File("elsewhere/deeper"));
  WriteSpider(dir.File("model/"));
  TObjParser obj;
  auto scene = std::make_unique<T3DScene>();
  ASSERT_TRUE(obj.ParseFile(dir.File("model/spider.obj"), *scene)) << obj.ErrorMessage;
  ASSERT_EQ(LoadedTextures(*scene), 5);

  TOptimizedParser packed;
  ASSERT_TRUE(packed.SaveToFile(dir.File("model/beside.p3d"), *scene));
  for (const char* target : {"model/beside.p3d", "elsewhere/deeper/away.p3d", "away.p3d"}) {
    // The packed file beside the model was saved before the loop; the other two targets are saved
    // here from the same scene and writer.
    if (std::string(target) != "model/beside.p3d") {
      ASSERT_TRUE(packed.SaveToFile(dir.File(target), *scene));
    }
    auto reloaded = std::make_unique<T3DScene>();
    TOptimizedParser reader;
    ASSERT_TRUE(reader.LoadFromFile(dir.File(target), *reloaded)) << target;
    EXPECT_EQ(LoadedTextures(*reloaded), 5) << target;
    // Beside the model the names stay as the library gave them.
    if (std::string(target) == "model/beside.p3d")
      EXPECT_EQ(reloaded->Materials[3]->MapKd.FileName, scene->Materials[3]->MapKd.FileName);
    else
      EXPECT_NE(reloaded->Materials[3]->MapKd.FileName, scene->Materials[3]->MapKd.FileName) << target;
    // A .p3d saved from a .p3d elsewhere still finds them.
    ASSERT_TRUE(reader.SaveToFile(dir.File("elsewhere/again.p3d"), *reloaded));
    auto again = std::make_unique<T3DScene>();
    // The second save goes out from a scene that was itself read from a packed file, so a name
    // relative to the first packed file's folder has to be worked out anew for "elsewhere".
    ASSERT_TRUE(TOptimizedParser().LoadFromFile(dir.File("elsewhere/again.p3d"), *again));
    EXPECT_EQ(LoadedTextures(*again), 5) << target;
  }
  EXPECT_TRUE(packed.WrittenTextures.empty());
}

// A scene whose one material holds a picture that no file holds.
std::unique_ptr<T3DScene> EmbeddedScene() {
  auto scene = std::make_unique<T3DScene>();
  scene->AddMaterial("glb");
  TMmapK& map = scene->CurrentMaterial->MapKd;
  map.FileName = "*0";
  auto picture = std::make_shared<TBitmap24>(3, 2);
  picture->Fill(MakeColor(1, 2, 3));
  map.Bitmap = std::move(picture);
  map.Width = 3;
  map.Height = 2;
  map.Loaded = map.Embedded = true;
  scene->AddVertex({0, 0, 0, 1});
  return scene;
}

TEST(PackedTextures, AnEmbeddedPictureIsWrittenAsPngBesideThePackedFile) {
  TempDir dir;
  auto scene = EmbeddedScene();
  TOptimizedParser packed;
  ASSERT_TRUE(packed.SaveToFile(dir.File("car.p3d"), *scene));
  // The name is the packed file's own without its extension, then a number: "car.p3d" gives
  // "car_1.png".
  ASSERT_EQ(packed.WrittenTextures, std::vector<std::string>{dir.File("car_1.png")});
  auto reloaded = std::make_unique<T3DScene>();
  ASSERT_TRUE(TOptimizedParser().LoadFromFile(dir.File("car.p3d"), *reloaded));
  const TMmapK& map = reloaded->Materials[1]->MapKd;
  ASSERT_TRUE(map.Loaded);
  EXPECT_EQ(map.FileName, "car_1.png");
  // PNG loses nothing, so the last pixel of the 3 × 2 picture must match exactly.
  EXPECT_EQ(map.Bitmap->Pixel(2, 1), MakeColor(1, 2, 3));
}

TEST(PackedTextures, AnEmbeddedPictureNeverReplacesAPictureTheSceneWasReadFrom) {
  TempDir dir;
  auto scene = EmbeddedScene();
  scene->AddMaterial("file");
  TMmapK& map = scene->CurrentMaterial->MapKd;
  map.FileName = "car_1.png";
  map.SourcePath = dir.File("car_1.png");
  map.Bitmap = std::make_unique<TBitmap24>(1, 1);
  map.Loaded = true;
  // The file holds plain text rather than a picture, so any overwriting shows in the final
  // comparison. The save must step past the taken name to "car_2.png".
  WriteText(dir.File("car_1.png"), "input");
  TOptimizedParser packed;
  ASSERT_TRUE(packed.SaveToFile(dir.File("car.p3d"), *scene));
  EXPECT_EQ(packed.WrittenTextures, std::vector<std::string>{dir.File("car_2.png")});
  EXPECT_EQ(ReadText(dir.File("car_1.png")), "input");
}

}  // namespace
