#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PictureBytes.h"
#include "TestSupport.h"
#include "import/TextureLoader.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A picture whose width tells which file was read.
TBitmap24 Marked(int width, int height = 2) {
  TBitmap24 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, MakeColor(20 * x, 40 * y, 7 * width));
  return b;
}

// A model folder with its library in lib/: maps are looked for in lib/,
// then beside the model.
class TextureLoad : public testing::Test {
protected:
  void SetUp() override { fs::create_directories(dir.Path() / "model" / "lib"); }
  std::string Path(const std::string& name) const { return dir.File(name); }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    WriteBytes(Path(name), bytes);
  }
  void PutPng(const std::string& name, int width) const { Put(name, ImageFile::EncodePNG(Marked(width))); }
  std::vector<std::string> Folders() const { return {Path("model/lib/"), Path("model/")}; }
  TMmapK Load(const std::string& name) {
    TMmapK map;
    map.FileName = name;
    loader.LoadMap(map, Folders());
    return map;
  }

  TempDir dir;
  TTextureLoader loader;
};

struct PlaceCase {
  const char* written;  // as the library wrote it
  const char* file;     // where the picture is, below the scratch folder
};

class TexturePlaces : public TextureLoad, public testing::WithParamInterface<PlaceCase> {};

TEST_P(TexturePlaces, NamesAsPeopleWriteThem) {
  const PlaceCase& c = GetParam();
  PutPng(c.file, 6);
  std::string written = c.written;
  if (written.rfind("ABS/", 0) == 0) written = Path(written.substr(4));
  const TMmapK map = Load(written);
  ASSERT_TRUE(map.Loaded) << loader.Reason(written);
  EXPECT_EQ(*map.Bitmap, Marked(6));
  EXPECT_EQ(map.Width, 6);
  EXPECT_EQ(map.Height, 2);
  EXPECT_EQ(map.FileName, written);
  EXPECT_EQ(loader.Reason(written), "");
  EXPECT_EQ(loader.TakenFrom(written), "");
}

INSTANTIATE_TEST_SUITE_P(
    Names, TexturePlaces,
    testing::Values(PlaceCase{"a.png", "model/lib/a.png"}, PlaceCase{"./a.png", "model/lib/a.png"},
                    PlaceCase{"sub/a.png", "model/lib/sub/a.png"}, PlaceCase{"sub\\a.png", "model/lib/sub/a.png"},
                    PlaceCase{"../tex/a.png", "model/tex/a.png"}, PlaceCase{"ABS/elsewhere/a.png", "elsewhere/a.png"},
                    PlaceCase{"Wood Grain.png", "model/lib/Wood Grain.png"},
                    PlaceCase{"C:\\Users\\me\\Wood Grain.JPG", "model/lib/Wood Grain.JPG"},
                    PlaceCase{"C:\\Users\\me\\Wood Grain.JPG", "model/Wood Grain.JPG"},
                    PlaceCase{"/textures/a.png", "model/lib/textures/a.png"},
                    PlaceCase{"/textures/a.png", "model/a.png"}, PlaceCase{"WOOD.Png", "model/lib/wood.PNG"},
                    PlaceCase{"..\\Tex\\WOOD.png", "model/Tex/wood.png"},
                    PlaceCase{"..\\TEX\\Sub\\wood.png", "model/tex/sub/Wood.png"},
                    PlaceCase{"./../../MODEL/Maps/a.png", "model/maps/a.png"},
                    PlaceCase{"a.BMP", "model/a.bmp"}));

// The old reader's place wins over every fallback, and a file of the exact
// name in any folder wins over one of another letter case.
TEST_F(TextureLoad, TheOldPlaceFirstThenExactNamesThenAnyCase) {
  PutPng("model/lib/a.png", 3);
  PutPng("model/a.png", 4);
  PutPng("model/lib/A.PNG", 5);
  EXPECT_EQ(Load("a.png").Width, 3);
  PutPng("model/Wood.png", 6);
  PutPng("model/lib/wood.png", 7);
  EXPECT_EQ(Load("Wood.png").Width, 6);
  // Of several case-insensitive matches, the first in byte order.
  PutPng("model/lib/STONE.png", 8);
  PutPng("model/lib/stone.PNG", 9);
  EXPECT_EQ(Load("Stone.png").Width, 8);
}

// A path of another machine is looked for by its end, a folder and the file
// at least, below the model's folder and the two above it, the nearest
// first; the loader tells which file it took.
TEST_F(TextureLoad, AnotherMachinesPathIsFoundByItsEnd) {
  const std::vector<std::string> folders = {Path("proj/models/")};
  fs::create_directories(folders[0]);
  const auto load = [&](const std::string& name) {
    TMmapK map;
    map.FileName = name;
    loader.LoadMap(map, folders);
    return map;
  };
  const PlaceCase found[] = {
      {"D:\\art\\proj\\maps\\wood.png", "proj/maps/wood.png"},
      {"D:\\art\\proj\\models\\tex\\Stone.PNG", "proj/models/tex/stone.png"},
      {"/home/ann/car/Maps/paint.png", "car/maps/paint.png"},
  };
  int width = 3;
  for (const PlaceCase& c : found) {
    PutPng(c.file, width);
    const TMmapK map = load(c.written);
    ASSERT_TRUE(map.Loaded) << c.written << ": " << loader.Reason(c.written);
    EXPECT_EQ(map.Width, width++);
    EXPECT_EQ(loader.TakenFrom(c.written), Path(c.file));
  }
  // The file name alone is looked for in the model's folders only.
  PutPng("paint2.png", 9);
  EXPECT_FALSE(load("D:\\art\\paint2.png").Loaded);
  EXPECT_EQ(loader.Reason("D:\\art\\paint2.png"), "no such file in " + folders[0] + ", nor paint2.png there");
  EXPECT_EQ(loader.TakenFrom("D:\\art\\paint2.png"), "");
  PutPng("proj/models/maps/near.png", 10);
  PutPng("proj/maps/near.png", 11);
  EXPECT_EQ(load("C:\\maps\\near.png").Width, 10);
  // Found where the name always pointed, a file needs no word.
  PutPng("proj/models/plain.png", 12);
  EXPECT_TRUE(load("C:\\x\\plain.png").Loaded);
  EXPECT_EQ(loader.TakenFrom("C:\\x\\plain.png"), "");
}

// What each extension, in any case, says nothing about: the bytes decide.
TEST_F(TextureLoad, PicturesByContentWhateverTheExtension) {
  const TBitmap24 picture = Marked(5, 3);
  const std::vector<uint8_t> jpeg = ImageFile::EncodeJPEG(picture);
  TBitmap24 jpegPixels;
  ASSERT_TRUE(ImageFile::DecodeJPEG(jpeg.data(), jpeg.size(), jpegPixels));
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"png_named.jpg", ImageFile::EncodePNG(picture)}, {"p.TGA", picturebytes::Tga(picture, true)},
      {"p.Gif", picturebytes::Gif(picture)},           {"p.psd", picturebytes::Psd(picture)},
      {"p.BMP", ImageFile::EncodeBMP(picture)},          {"p.Jpeg", jpeg},
      {"p.JPG", jpeg},                                   {"no_extension", ImageFile::EncodePNG(picture)}};
  for (const auto& [name, bytes] : files) {
    Put(std::string("model/lib/") + name, bytes);
    const TMmapK map = Load(name);
    ASSERT_TRUE(map.Loaded) << name << ": " << loader.Reason(name);
    EXPECT_EQ(*map.Bitmap, bytes == jpeg ? jpegPixels : picture) << name;
  }
}

TEST_F(TextureLoad, ReasonsNameTheFile) {
  testsupport::WriteText(Path("model/lib/notes.png"), "not a picture\n");
  std::vector<uint8_t> huge = ImageFile::EncodeBMP(TBitmap24(1, 1));  // the header of 8193 x 8192, no pixels
  huge[18] = 0x01, huge[19] = 0x20, huge[22] = 0x00, huge[23] = 0x20;
  huge.resize(54);
  Put("model/lib/huge.bmp", huge);
  const std::string lib = Path("model/lib/"), model = Path("model/");
  const std::pair<const char*, std::string> cases[] = {
      {"gone.png", "no such file in " + lib + " or " + model},
      {"C:\\maps\\gone.png", "no such file in " + lib + " or " + model + ", nor gone.png there"},
      {"notes.png", lib + "notes.png is not a readable image: not a picture in a format that can be read"},
      // Refused from its header, before any memory is taken for it.
      {"huge.bmp", lib + "huge.bmp is too large: 8193 x 8192 = 67117056 pixels, more than the 67108864 a texture may have"},
  };
  for (const auto& [name, reason] : cases) {
    TMmapK map = Load(name);
    EXPECT_FALSE(map.Loaded) << name;
    EXPECT_EQ(map.Bitmap, nullptr) << name;
    EXPECT_EQ(loader.Reason(name), reason);
  }
}

TEST_F(TextureLoad, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "every file is readable to root";
  PutPng("model/lib/locked.png", 3);
  fs::permissions(Path("model/lib/locked.png"), fs::perms::none);
  EXPECT_FALSE(Load("locked.png").Loaded);
  EXPECT_EQ(loader.Reason("locked.png"), Path("model/lib/locked.png") + " cannot be read");
}

// A map that does not load keeps the size of the picture it held before,
// as it always has; it loses the picture.
TEST_F(TextureLoad, FailedMapDropsItsPicture) {
  PutPng("model/lib/a.png", 3);
  TMmapK map;
  map.FileName = "a.png";
  ASSERT_TRUE(loader.LoadMap(map, Folders()));
  map.FileName = "gone.png";
  EXPECT_FALSE(loader.LoadMap(map, Folders()));
  EXPECT_FALSE(map.Loaded);
  EXPECT_EQ(map.Bitmap, nullptr);
  EXPECT_EQ(map.Width, 3);
}

// Six materials name one file in six ways: it is read and decoded once,
// so a change to the file after the first is not seen, and every map shares
// the one picture.
TEST_F(TextureLoad, OneFileNamedBySixMaterialsIsDecodedOnce) {
  PutPng("model/lib/a.png", 4);
  const std::vector<std::string> names = {"a.png", "./a.png", "sub/../a.png", "A.PNG", Path("model/lib/a.png"),
                                          "C:\\other\\a.png"};
  fs::create_directory(Path("model/lib/sub"));
  std::vector<TMmapK> maps(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    maps[i].FileName = names[i];
    ASSERT_TRUE(loader.LoadMap(maps[i], Folders())) << names[i] << ": " << loader.Reason(names[i]);
    if (i == 0) testsupport::WriteText(Path("model/lib/a.png"), "overwritten");
    EXPECT_EQ(*maps[i].Bitmap, Marked(4)) << names[i];
  }
  for (const TMmapK& map : maps) EXPECT_EQ(map.Bitmap, maps[0].Bitmap);
  // The next scene reads the file again.
  loader.Clear();
  EXPECT_FALSE(Load("a.png").Loaded);
}

// Every map counts towards the scene's budget, as when each held a copy.
TEST_F(TextureLoad, SceneBudgetCountsEveryPictureHeld) {
  loader.Budget = {64, 100};
  PutPng("model/lib/a.png", 8);  // 8 x 2
  PutPng("model/lib/big.png", 40);
  EXPECT_TRUE(Load("a.png").Loaded);
  EXPECT_FALSE(Load("big.png").Loaded);
  EXPECT_EQ(loader.Reason("big.png"),
            Path("model/lib/big.png") + " is too large: 40 x 2 = 80 pixels, more than the 64 a texture may have");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Load("a.png").Loaded);
  EXPECT_FALSE(Load("a.png").Loaded);
  EXPECT_EQ(loader.Reason("a.png"), Path("model/lib/a.png") +
                                        " is too large: its 8 x 2 pixels would bring the scene's textures to 112 "
                                        "pixels, more than the 100 a scene may hold");
  loader.Clear();
  EXPECT_TRUE(Load("a.png").Loaded);
}

}  // namespace
