// The pictures of a library decode on threads while the model is read; the
// maps are filled afterwards in the order they were met. Each model here is
// read with one thread and with the pool, and the two readings must agree in
// every map, picture, reason and warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "import/WaveFrontParser.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::TempDir;

// A picture whose width and shade tell which file was read.
TBitmap24 Marked(int width, int height) {
  TBitmap24 b(width, height);
  // The third colour component is 100 for a width of 20 and 120 for 24, so pixels at the same
  // position still differ between files of different widths.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, MakeColor(9 * x, 11 * y, 5 * width));
  return b;
}

std::vector<uint8_t> Png(int width, int height) { return ImageFile::EncodePNG(Marked(width, height)); }
std::vector<uint8_t> Jpeg(int width, int height) { return ImageFile::EncodeJPEG(Marked(width, height)); }
// Half of an encoded 32 x 32 picture: the bytes start as a JPEG does and break off early, which
// gives the damagedJpeg model a file that exists but is incomplete.
std::vector<uint8_t> CutJpeg() {
  std::vector<uint8_t> bytes = Jpeg(32, 32);
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// One set of files to write into an empty folder. The keys of both maps are file names relative to
// that folder, and the name also becomes the suffix of the test's name, so it must be unique and
// hold letters, digits or underscores.
struct TModel {
  const char* name;
  std::map<std::string, std::vector<uint8_t>> pictures;
  std::map<std::string, std::string> texts;  // the OBJ file is model.obj
};

// Must stay above Models: objects of one source file are constructed in the order they are
// defined, and the texts in Models are joined from this string at start-up.
const std::string Triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";

// Pictures of 20 x 20 to 30 x 30 pixels fit the texture budget below, one of
// 40 x 40 does not, and five of 30 x 20 pass the scene's.
const TModel Models[] = {
    {"severalPictures",
     {{"a.png", Png(20, 20)}, {"b.jpg", Jpeg(24, 16)}, {"c.bmp", ImageFile::EncodeBMP(Marked(8, 30))}},
     {{"lib.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\nmap_Kd b.jpg\nmap_Ka c.bmp\nnewmtl c\nmap_Ks c.bmp\n"},
      {"model.obj", "mtllib lib.mtl\nusemtl b\n" + Triangle}}},
    {"oneFileNamedTwice",
     {{"a.png", Png(20, 20)}},
     {{"lib.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\nmap_Kd ./A.PNG\nmap_Ka sub/../a.png\n"},
      {"model.obj", "mtllib lib.mtl\n" + Triangle}}},
    {"missingFiles",
     {{"a.png", Png(20, 20)}},
     {{"lib.mtl", "newmtl a\nmap_Kd gone.png\nnewmtl b\nmap_Kd a.png\nmap_Ka C:\\maps\\gone.jpg\n"},
      {"model.obj", "mtllib lib.mtl\n" + Triangle}}},
    {"damagedJpeg",
     {{"cut.jpg", CutJpeg()}, {"b.jpg", Jpeg(16, 16)}},
     {{"lib.mtl", "newmtl a\nmap_Kd cut.jpg\nmap_Ka b.jpg\nnewmtl b\nmap_Kd cut.jpg\n"},
      {"model.obj", "mtllib lib.mtl\n" + Triangle}}},
    {"overTheTextureBudget",
     {{"big.png", Png(40, 40)}, {"a.png", Png(20, 20)}},
     {{"lib.mtl", "newmtl a\nmap_Kd big.png\nmap_Ka a.png\nnewmtl b\nmap_Kd big.png\n"},
      {"model.obj", "mtllib lib.mtl\n" + Triangle}}},
    {"togetherOverTheSceneBudget",
     {{"a.png", Png(30, 20)}, {"b.png", Png(20, 30)}, {"c.jpg", Jpeg(30, 20)}},
     {{"lib.mtl", "newmtl a\nmap_Kd a.png\nmap_Ka b.png\nnewmtl b\nmap_Kd c.jpg\nmap_Ka a.png\n"
                  "newmtl c\nmap_Kd b.png\nmap_Ks a.png\n"},
      {"model.obj", "mtllib lib.mtl\n" + Triangle}}},
    {"mapNamedTwiceInOneMaterial",
     {{"a.png", Png(20, 20)}, {"b.png", Png(24, 24)}},
     {{"lib.mtl", "newmtl a\nmap_Kd a.png\nmap_Kd gone.png\nnewmtl b\nmap_Kd gone.png\nmap_Kd -clamp on b.png\n"
                  "newmtl c\nmap_Kd a.png\nmap_Kd b.png\n"},
      {"model.obj", "mtllib lib.mtl\n" + Triangle}}},
    {"secondLibraryRestartsTheScene",
     {{"a.png", Png(20, 20)}, {"b.png", Png(24, 24)}},
     {{"one.mtl", "map_Kd a.png\nnewmtl a\nmap_Kd a.png\n"},
      {"two.mtl", "newmtl b\nmap_Kd b.png\nmap_Ka a.png\n"},
      {"model.obj", "mtllib one.mtl\n" + Triangle + "mtllib two.mtl\n" + Triangle}}},
    {"libraryReadAgainByTheTolerantRules",
     {{"a.png", Png(20, 20)}, {"b b.png", Png(24, 24)}},
     {{"lib.mtl", "newmtl a\nmap_Kd a.png\nnewmtl b\nmap_Kd b b.png\nKd 1 x\n"},
      {"model.obj", "mtllib lib.mtl\n" + Triangle}}},
    {"modelReadAgainByTheTolerantRules",
     {{"a.png", Png(20, 20)}},
     {{"lib.mtl", "newmtl a\nmap_Kd a.png\n"}, {"model.obj", "mtllib lib.mtl\nusemtl a\n" + Triangle + "v 2. .5 -1.\n"}}},
    {"modelRefused",
     {{"a.png", Png(20, 20)}},
     {{"lib.mtl", "newmtl a\nmap_Kd a.png\n"}, {"model.obj", "mtllib lib.mtl\n" + Triangle + "f 1 2 x\n"}}},
};

// GoogleTest finds this overload by the argument's type and prints the name for a failing model.
void PrintTo(const TModel& model, std::ostream* os) { *os << model.name; }

// What a reading leaves: the parser's verdict and warnings, and each map
// as the scene and the loader have it.
struct TReading {
  bool Ok;
  std::string Error;
  std::vector<std::string> Warnings;
  std::vector<std::string> Maps;
  // Not owned: these point at bitmaps held by the maps in Scene, so they are good only while Scene
  // lives. Entry i belongs to the same map as Maps[i], and is null where the map has no picture.
  std::vector<const TBitmap24*> Pictures;
  std::unique_ptr<T3DScene> Scene = std::make_unique<T3DScene>();
};

// Puts the state of one map into a single line, so that comparing two strings compares the flags,
// sizes, path, clamp and reason at once and a failure shows both states in full. The reason comes
// from the loader, looked up by the map's file name.
std::string Described(const TMmapK& map, const TTextureLoader& loader) {
  return map.FileName + (map.Loaded ? " loaded " : " not loaded ") + std::to_string(map.Width) + " x " +
         std::to_string(map.Height) + " from \"" + map.SourcePath + "\", clamp " + std::to_string(map.Clamp) +
         ", reason \"" + loader.Reason(map.FileName) + "\"";
}

// Reads the model with a parser of its own, so nothing one reading has loaded or reported can
// reach the other. The loader ends with that parser, which is why its reasons are copied into
// strings here.
void Read(const std::string& model, int threads, TReading& reading) {
  TObjParser parser;
  parser.MaterialParser.Textures.Threads = threads;
  // The limits that Models is built around. A picture of 40 x 40 has 1600 pixels, over 1000, while
  // 30 x 30 has 900. Four maps of 30 x 20 make 2400, and a fifth makes 3000, over 2500. Both
  // settings must be in place before ParseFile.
  parser.MaterialParser.Textures.Budget = {1000, 2500};
  reading.Ok = parser.ParseFile(model, *reading.Scene);
  reading.Error = parser.ErrorMessage;
  reading.Warnings = parser.Warnings;
  const TTextureLoader& loader = parser.MaterialParser.Textures;
  // Runs after a refused model too, so whatever materials the scene then holds are compared as
  // well. Index 0 is included.
  for (int32_t m = 0; m < reading.Scene->MaterialCount; ++m) {
    const TMaterial& material = *reading.Scene->Materials[m];
    for (const TMmapK* map : {&material.MapKa, &material.MapKd, &material.MapKs, &material.MapNs, &material.MapD}) {
      reading.Maps.push_back(material.Name + ": " + Described(*map, loader));
      reading.Pictures.push_back(map->Bitmap.get());
    }
  }
}

class TexturesBesideParse : public testing::TestWithParam<TModel> {};

TEST_P(TexturesBesideParse, PoolGivesTheReadingOfOneThread) {
  TempDir dir;
  // One library names its picture "sub/../a.png", a path that POSIX systems resolve only when
  // "sub" exists.
  std::filesystem::create_directory(dir.File("sub"));
  for (const auto& [name, bytes] : GetParam().pictures) testsupport::WriteBytes(dir.File(name), bytes);
  for (const auto& [name, text] : GetParam().texts) testsupport::WriteText(dir.File(name), text);
  TReading alone, pooled;
  // The reading with one thread is the reference. Both readings use the same files, written before
  // either starts.
  Read(dir.File("model.obj"), 1, alone);
  Read(dir.File("model.obj"), TTextureLoader::MaxThreads, pooled);
  EXPECT_EQ(pooled.Ok, alone.Ok);
  EXPECT_EQ(pooled.Error, alone.Error);
  EXPECT_EQ(pooled.Warnings, alone.Warnings);
  EXPECT_EQ(pooled.Maps, alone.Maps);
  // Stops the test on a difference, since the loop below indexes both lists with one counter.
  ASSERT_EQ(pooled.Pictures.size(), alone.Pictures.size());
  for (size_t i = 0; i < alone.Pictures.size(); ++i) {
    // Either both maps have a picture or neither has. This must hold before the pointers are
    // followed, so that testing one of them for null is enough.
    ASSERT_EQ(pooled.Pictures[i] != nullptr, alone.Pictures[i] != nullptr) << pooled.Maps[i];
    if (alone.Pictures[i]) {
      // Compares the bitmaps themselves, not their addresses: the two readings have separate
      // scenes and parsers.
      EXPECT_EQ(*pooled.Pictures[i], *alone.Pictures[i]) << pooled.Maps[i];
    }
  }
}

// Models get their own names in the test list, such as
// "Libraries/TexturesBesideParse.PoolGivesTheReadingOfOneThread/damagedJpeg", which can be used to
// run one alone.
INSTANTIATE_TEST_SUITE_P(Libraries, TexturesBesideParse, testing::ValuesIn(Models),
                         [](const testing::TestParamInfo<TModel>& info) { return info.param.name; });

}  // namespace
