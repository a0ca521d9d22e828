/*
 * Parses small material libraries and checks the fields they leave in the scene's materials.
 * ParseMtl writes the text to lib.mtl in the test's folder and has TMtlParser read it into the
 * scene. Index 0 is the material default and the first newmtl gets index 1; each parse starts the
 * list anew. Textures are looked up on disk while parsing, so pictures must be written before the
 * call. A texture that cannot be loaded leaves its map unloaded but does not fail the parse.
 */
#include <filesystem>

#include "ImportFixture.h"
#include "platform/ImageFile.h"

namespace {

// Adds a library parser to the import fixture, which supplies the folder, the scene and the parser
// for whole models.
class MtlTest : public ImportTest {
protected:
  // Returns the parser's verdict; after false, library.ErrorMessage holds the reason.
  bool ParseMtl(const std::string& text) {
    Write("lib.mtl", text);
    return library.ParseFile(dir.File("lib.mtl"), *scene);
  }
  const TMaterial& Material(int i) const { return *scene->Materials[i]; }
  // A 3 × 2 picture with a red top-left pixel.
  void WriteImage(const std::string& name, bool jpeg) {
    // Blue but for one corner, so a picture stored upside down or with red and blue swapped would
    // be noticed.
    TBitmap24 bitmap(3, 2);
    bitmap.Fill(MakeColor(0, 0, 255));
    bitmap.SetPixel(0, 0, MakeColor(255, 0, 0));
    const std::string path = dir.File(name);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(jpeg ? ImageFile::WriteJPEG(path, bitmap) : ImageFile::WriteBMP(path, bitmap));
  }

  TMtlParser library;
};

TEST_F(MtlTest, ColoursAsNumbers) {
  // A single number stands for all three channels. Channels are the number times 255, cut and not
  // rounded: 0.5 gives 127.5 and so 127. Nothing is clamped, so 2 gives 510 and -1 gives -255, and
  // the number itself is kept beside them.
  ASSERT_TRUE(ParseMtl("newmtl a\nKd 0.5\nKa 1 0.5 0\nKs 2 -1 0\nTf 1 1 1 1\n")) << library.ErrorMessage;
  const TMaterial& m = Material(1);
  EXPECT_EQ(m.Name, "a");
  EXPECT_EQ(m.Kd.R, 127);
  EXPECT_EQ(m.Kd.G, 127);
  EXPECT_EQ(m.Kd.B, 127);
  EXPECT_EQ(m.Kd.Gf, 0.5);
  EXPECT_EQ(m.Kd.Factor, 1.0);
  EXPECT_EQ(m.Ka.R, 255);
  EXPECT_EQ(m.Ka.G, 127);
  EXPECT_EQ(m.Ka.B, 0);
  EXPECT_EQ(m.Ka.RGB.y, 0.5);
  EXPECT_EQ(m.Ks.R, 510);
  EXPECT_EQ(m.Ks.G, -255);
  EXPECT_EQ(m.Tf.B, 255);  // the fourth number is skipped
  EXPECT_EQ(m.Tf.Kind, ckRGB);
}

TEST_F(MtlTest, SpectralAndXyzLeaveTheChannels) {
  // Ks is given twice: the xyz form changes the kind but leaves the channels 255 and 127 of the
  // earlier numbers. A single xyz value also fills all three, and a spectral factor not given is
  // 1.
  ASSERT_TRUE(ParseMtl("newmtl a\nKs 1 0.5 0\nKs xyz 0.3\nKa spectral ref.rfl 2\nKd spectral tex.rfl\n"
                       "Tf xyz 0.1 0.2 0.3\n"))
      << library.ErrorMessage;
  const TMaterial& m = Material(1);
  EXPECT_EQ(m.Ks.Kind, ckXYZ);
  EXPECT_EQ(m.Ks.XYZ.y, 0.3);
  EXPECT_EQ(m.Ks.R, 255);
  EXPECT_EQ(m.Ks.G, 127);
  EXPECT_EQ(m.Ka.Kind, ckSpectral);
  EXPECT_EQ(m.Ka.SpectralFile, "ref.rfl");
  EXPECT_EQ(m.Ka.Factor, 2);
  EXPECT_EQ(m.Kd.SpectralFile, "tex.rfl");
  EXPECT_EQ(m.Kd.Factor, 1.0);
  EXPECT_EQ(m.Tf.XYZ.z, 0.3);
}

TEST_F(MtlTest, ScalarsDissolveAndTransparency) {
  // illum is cut to a whole number, so 2.9 gives 2. For metal three statements set the same D and
  // the last one wins, leaving 0.25.
  ASSERT_TRUE(ParseMtl("newmtl a\nillum 2.9\nNs 96.1\nNi 1.5\nsharpness 10\nd -halo 0.5\n"
                       "newmtl metal\nTr 0.25\nd 0.5\nd 0.25\n"))
      << library.ErrorMessage;
  EXPECT_EQ(Material(1).Illum, 2);
  EXPECT_EQ(Material(1).Ns, 96.1);
  EXPECT_EQ(Material(1).Ni, 1.5);
  EXPECT_EQ(Material(1).Sharpness, 10);
  EXPECT_TRUE(Material(1).Halo);
  EXPECT_EQ(Material(1).D, 0.5);
  EXPECT_FALSE(Material(2).Halo);
  EXPECT_EQ(Material(2).D, 0.25);
  // Tr is the opposite of d: 0.25 is stored as D = 1 - 0.25 = 0.75. The new parse drops the
  // earlier materials, so metal is now at index 1.
  ASSERT_TRUE(ParseMtl("newmtl metal\nTr 0.25\n"));
  EXPECT_EQ(Material(1).D, 0.75);
}

TEST_F(MtlTest, StatementsBeforeTheFirstMaterialChangeTheDefault) {
  ASSERT_TRUE(ParseMtl("Kd 1 0 0\nnewmtl a\nnewmtl a\n"));
  EXPECT_EQ(Material(0).Name, "default");
  EXPECT_EQ(Material(0).Kd.R, 255);
  // A repeated name makes another material and does not reopen the first: default and two named a.
  EXPECT_EQ(scene->MaterialCount, 3);
}

TEST_F(MtlTest, UnknownStatementsAreSkipped) {
  // The arguments of an unknown statement go with it; neither their options nor their file names
  // may disturb the Kd that follows.
  ASSERT_TRUE(ParseMtl("newmtl a\nKe 1 1 1\nbump -bm 0.5 b.bmp\nrefl -type sphere r.bmp\nmap_bump n.bmp\n"
                       "disp d.bmp\nKd 1 1 1\n"))
      << library.ErrorMessage;
  EXPECT_EQ(scene->MaterialCount, 2);
  EXPECT_EQ(Material(1).Kd.R, 255);
}

// A library that must be refused, with the exact message expected.
struct MtlErrorCase {
  std::string text;
  std::string message;
};

// googletest calls this to show the parameter of a failed case, here as a quoted string with its
// line ends escaped.
void PrintTo(const MtlErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.text); }

class MtlErrors : public MtlTest, public testing::WithParamInterface<MtlErrorCase> {};

TEST_P(MtlErrors, FailWithTheMessageAndLine) {
  EXPECT_FALSE(ParseMtl(GetParam().text));
  EXPECT_EQ(library.ErrorMessage, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, MtlErrors,
    testing::Values(
        MtlErrorCase{"newmtl a\nKd 1 0\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nKa spectral 2\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nKs xyz\nNs 1\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nKs xyz 1 2\n", "Invalid Material Definition at line: 2"},
        // Where the number was expected.
        MtlErrorCase{"newmtl a\nillum\nNs 1\n", "Invalid Material Definition at line: 3"},
        MtlErrorCase{"newmtl a\nNs x\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nd -halo\n", "Invalid Material Definition at line: 3"},
        MtlErrorCase{"newmtl a\nTr on\n", "Invalid Material Definition at line: 2"},
        // Map options: the line of the map keyword.
        MtlErrorCase{"newmtl a\nmap_Kd -blendu\nmaybe wood.bmp\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nmap_Ka -mm 1\nwood.bmp\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nmap_Ks -o\nwood.bmp\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nmap_d -imfchan rg wood.bmp\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nmap_Ns -bm x.bmp\n", "Invalid Material Definition at line: 2"},
        MtlErrorCase{"newmtl a\nmap_Kd -textres\n", "Invalid Material Definition at line: 2"}));

TEST_F(MtlTest, HundredthMaterialIsOverTheLimit) {
  std::string text;
  // Adds 99 materials, which with default makes exactly the 100 allowed.
  for (int i = 1; i < MaxMaterials; ++i) text += "newmtl m" + std::to_string(i) + "\n";
  ASSERT_TRUE(ParseMtl(text));
  EXPECT_EQ(scene->MaterialCount, MaxMaterials);
  // One more makes 101: the limit itself is accepted, and only going beyond it fails.
  EXPECT_FALSE(ParseMtl(text + "newmtl last\n"));
  EXPECT_EQ(library.ErrorMessage, "Number of Materials out of limits: the model has 101, the limit is 100");
}

TEST_F(MtlTest, MapOptions) {
  // Options with up to three numbers may have fewer: -o 0.5 sets only u and leaves v at 0.
  // -textres is cut to a whole number, 256.7 to 256, and the -imfchan letter keeps its case.
  ASSERT_TRUE(ParseMtl("newmtl a\nmap_Kd -s 2 2 1 -blendu off -blendv off -cc on -clamp on -mm 0.1 2 "
                       "-textres 256.7 -bm 0.5 -o 0.5 -t 1 2 -imfchan r wood.bmp\n"
                       "map_Ka -s 2 -imfchan Q a.bmp\n"))
      << library.ErrorMessage;
  const TMmapK& kd = Material(1).MapKd;
  EXPECT_EQ(kd.Scale.u, 2);
  EXPECT_EQ(kd.Scale.w, 1);
  EXPECT_FALSE(kd.BlendU);
  EXPECT_FALSE(kd.BlendV);
  EXPECT_TRUE(kd.ColorCorrection);
  EXPECT_TRUE(kd.Clamp);
  EXPECT_EQ(kd.Base, 0.1);
  EXPECT_EQ(kd.Gain, 2);
  EXPECT_EQ(kd.TextureResolution, 256);
  EXPECT_TRUE(kd.HasBumpMultiplier);
  EXPECT_EQ(kd.BumpMultiplier, 0.5);
  EXPECT_EQ(kd.Offset.u, 0.5);
  EXPECT_EQ(kd.Offset.v, 0);
  EXPECT_EQ(kd.Turbulence.v, 2);
  EXPECT_EQ(kd.ImfChan, 'r');
  EXPECT_EQ(kd.FileName, "wood.bmp");
  const TMmapK& ka = Material(1).MapKa;
  EXPECT_EQ(ka.Scale.u, 2);
  EXPECT_EQ(ka.Scale.v, 0);  // numbers not given count as 0
  EXPECT_EQ(ka.ImfChan, 'Q');
  EXPECT_EQ(ka.FileName, "a.bmp");
}

// Options this parser does not take, misplaced words and stray tokens are
// stepped over on the way to the file name.
TEST_F(MtlTest, MapSkipsWhatItCannotUse) {
  // The file name may stand on a later line, as spot.bmp does, as long as no keyword comes before
  // it.
  ASSERT_TRUE(ParseMtl("newmtl a\nmap_Kd -boost 1.5 -type sphere on -halo 3 . -texres 512 + wood.bmp\n"
                       "map_Ks 12ab\n-unknown spot.bmp\n"))
      << library.ErrorMessage;
  EXPECT_EQ(Material(1).MapKd.FileName, "wood.bmp");
  // "12a" is invalid and "b" a keyword; the unknown option goes with its line.
  EXPECT_EQ(Material(1).MapKs.FileName, "spot.bmp");
}

TEST_F(MtlTest, MapWithoutFileNameLeavesTheNextStatement) {
  // A keyword ends the map statement, so newmtl is not taken for a texture name and still starts
  // its material. Options read before that are kept, even when the text stops right after one.
  ASSERT_TRUE(ParseMtl("newmtl a\nmap_Kd\nnewmtl metal\nmap_Ka -s 2\nKd 1 0 0\nmap_Ks -clamp on"))
      << library.ErrorMessage;
  ASSERT_EQ(scene->MaterialCount, 3);
  EXPECT_EQ(Material(1).MapKd.FileName, "");
  EXPECT_EQ(Material(2).Name, "metal");
  EXPECT_EQ(Material(2).MapKa.Scale.u, 2);
  EXPECT_EQ(Material(2).Kd.R, 255);
  EXPECT_TRUE(Material(2).MapKs.Clamp);
}

// wood.BMP is wood.bmp found without regard to letter case.
TEST_F(MtlTest, TexturesLoadFromBmpAndJpeg) {
  WriteImage("wood.bmp", false);
  WriteImage("wood.jpg", true);
  // wood.png stays unloaded although wood.bmp and wood.jpg exist: another extension does not stand
  // in for the one named.
  ASSERT_TRUE(ParseMtl("newmtl a\nmap_Kd wood.bmp\nmap_Ka wood.jpg\nmap_Ks wood.BMP\nmap_d wood.png\n"
                       "map_Ns gone.bmp\n"))
      << library.ErrorMessage;
  const TMaterial& m = Material(1);
  ASSERT_TRUE(m.MapKd.Loaded);
  ASSERT_NE(m.MapKd.Bitmap, nullptr);
  EXPECT_EQ(m.MapKd.Width, 3);
  EXPECT_EQ(m.MapKd.Height, 2);
  EXPECT_EQ(m.MapKd.Bitmap->Pixel(0, 0), MakeColor(255, 0, 0));
  EXPECT_EQ(m.MapKd.Bitmap->Pixel(2, 1), MakeColor(0, 0, 255));
  ASSERT_TRUE(m.MapKa.Loaded);
  EXPECT_EQ(m.MapKa.Width, 3);
  // JPEG is lossy, so blue is only required to be strong, while the BMP pixels above must match
  // exactly.
  EXPECT_GT(ColorB(m.MapKa.Bitmap->Pixel(2, 1)), 200);
  for (const TMmapK* map : {&m.MapD, &m.MapNs}) {
    EXPECT_FALSE(map->Loaded);
    EXPECT_EQ(map->Bitmap, nullptr);
  }
  EXPECT_TRUE(m.MapKs.Loaded);
  // Compares the pictures, not the pointers: whether both maps share one bitmap is left open.
  EXPECT_EQ(*m.MapKs.Bitmap, *m.MapKd.Bitmap);
  EXPECT_EQ(m.MapKs.FileName, "wood.BMP");
}

TEST_F(MtlTest, DamagedImageIsNotLoaded) {
  // Both files begin with the right signature for their type, so they are refused for what follows
  // it and not for an unknown format.
  Write("bad.bmp", "BM this is no bitmap");
  Write("bad.jpg", "\xff\xd8\xff this is no jpeg");
  ASSERT_TRUE(ParseMtl("newmtl a\nmap_Kd bad.bmp\nmap_Ka bad.jpg\n"));
  EXPECT_FALSE(Material(1).MapKd.Loaded);
  EXPECT_EQ(Material(1).MapKd.Bitmap, nullptr);
  EXPECT_FALSE(Material(1).MapKa.Loaded);
}

TEST_F(MtlTest, TextureNamesWrittenOnWindows) {
  std::filesystem::create_directory(dir.File("tex"));
  WriteImage("tex/wood.bmp", false);
  WriteImage("stone.jpg", true);
  // A backslash separates folders just like a slash when the file is looked up, but FileName keeps
  // the spelling of the library.
  ASSERT_TRUE(ParseMtl("newmtl a\nmap_Kd tex\\wood.bmp\nmap_Ka .\\stone.jpg\nmap_Ks tex/wood.bmp\n"));
  EXPECT_TRUE(Material(1).MapKd.Loaded);
  EXPECT_EQ(Material(1).MapKd.FileName, "tex\\wood.bmp");
  EXPECT_TRUE(Material(1).MapKa.Loaded);
  EXPECT_TRUE(Material(1).MapKs.Loaded);
}

TEST_F(MtlTest, ObjFacesUseTheLibraryTextures) {
  WriteImage("wood.bmp", false);
  Write("lib.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd wood.bmp\n");
  // The values outside 0 to 1 are the u coordinates -0.1 and 1.2; v is 0 or 1 and stays in range
  // even when flipped.
  ASSERT_TRUE(Parse("mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt -0.1 0\nvt 1.2 1\nusemtl wood\nf 1/1 2/2 3/1\n"))
      << parser.ErrorMessage;
  EXPECT_EQ(Element(0).MaterialIndex, 1);
  EXPECT_TRUE(scene->HasTexCoordsBelowZero());
  EXPECT_TRUE(scene->HasTexCoordsAboveOne());
}

}  // namespace
