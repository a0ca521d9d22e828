// vu3d render: the picture of a load's default view, the view and look
// options, and refusals of bad arguments.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "import/WaveFrontParser.h"
#include "platform/ImageFile.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"

using testsupport::RunCli;
using testsupport::TempDir;

namespace {

// A textured square in front of a red triangle.
class RenderCli : public ::testing::Test {
protected:
  // The model names its material file and the material names its bitmap without a path, so all
  // three are written into one directory. A fatal failure here keeps the test body from running,
  // so no picture is judged without its texture.
  void SetUp() override {
    // Indices in an OBJ file count from 1. The square uses vertices 1 to 4 at z = 0 and the
    // triangle 5 to 7 at z = -1; the triangle is wider and has no texture coordinates.
    testsupport::WriteText(dir.File("model.obj"),
                           "mtllib model.mtl\n"
                           "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                           "v -2 -1.5 -1\nv 2 -1.5 -1\nv 0 2 -1\n"
                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "usemtl checker\nf 1/1 2/2 3/3 4/4\n"
                           "usemtl red\nf 5 6 7\n");
    testsupport::WriteText(dir.File("model.mtl"),
                           "newmtl checker\nKd 1 1 1\nmap_Kd checker.bmp\n"
                           "newmtl red\nKd 1 0 0\n");
    TBitmap24 checker(8, 8);
    // Neighbouring texels always differ, blue where x + y is odd and yellow where it is even, so
    // sampling one texel off shows up in a comparison.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) checker.SetPixel(x, y, (x + y) % 2 ? MakeColor(0, 0, 255) : MakeColor(255, 255, 0));
    ASSERT_TRUE(ImageFile::WriteBMP(dir.File("checker.bmp"), checker));
  }

  std::string Model() { return testsupport::Quote(dir.File("model.obj")); }

  // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. After
  // a failed read the test goes on with whatever the picture holds.
  TBitmap24 Read(const std::string& name) {
    TBitmap24 picture;
    EXPECT_TRUE(ImageFile::ReadBMP(dir.File(name), picture)) << name;
    return picture;
  }

  TempDir dir;
};

TEST_F(RenderCli, DefaultViewIsTheOneALoadSets) {
  const auto r = RunCli("render " + Model() + " -o '" + dir.File("out.bmp") + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Rendered 640 x 480"), std::string::npos);

  auto scene = std::make_unique<T3DScene>();
  TRenderer renderer;
  TViewer viewer(renderer, *scene);
  // Has to be the size the command uses when given none, or the two pictures could not be equal.
  renderer.SetViewport(640, 480);
  TObjParser parser;
  ASSERT_TRUE(parser.ParseFile(dir.File("model.obj"), *scene)) << parser.ErrorMessage;
  viewer.ViewLoadedScene();
  EXPECT_TRUE(Read("out.bmp") == renderer.FrameBuffer);
}

TEST_F(RenderCli, ViewAndLookOptions) {
  const auto r = RunCli("render " + Model() + " -o '" + dir.File("wired.bmp") +
                        "' --size 64x48 --mode wired --wire-color 00FF00 --background 000080 --depth 40");
  ASSERT_EQ(r.status, 0) << r.err;
  const TBitmap24 wired = Read("wired.bmp");
  ASSERT_EQ(wired.Width(), 64);
  ASSERT_EQ(wired.Height(), 48);
  // Comparisons add 0 or 1. A pixel that is neither wire nor background colour lands in other, so
  // a filled face or a blended line edge would be caught.
  int green = 0, other = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint32_t c = wired.Pixel(x, y);
      green += c == MakeColor(0, 255, 0);
      other += c != MakeColor(0, 255, 0) && c != MakeColor(0, 0, 0x80);
    }
  EXPECT_GT(green, 20);
  EXPECT_EQ(other, 0);

  // Seen from behind (yaw π) the red triangle hides the textured square.
  ASSERT_EQ(RunCli("render " + Model() + " -o '" + dir.File("back.bmp") +
                   "' --size 64x48 --yaw 3.14159265 --ambient 1 --diffuse 0")
                .status,
            0);
  // With diffuse at 0 the direction of the light has no effect, and ambient 1 leaves the
  // material's red at its full 255, so the centre pixel can be compared exactly.
  EXPECT_EQ(Read("back.bmp").Pixel(32, 24), MakeColor(255, 0, 0));
}

TEST_F(RenderCli, PictureFormatsByExtension) {
  // The upper-case name checks that the case of the extension does not matter.
  for (const char* name : {"p.png", "p.jpg", "p.BMP"}) {
    const auto r = RunCli("render " + Model() + " -o '" + dir.File(name) + "' --size 32x32");
    EXPECT_EQ(r.status, 0) << name << r.err;
    EXPECT_GT(testsupport::ReadBytes(dir.File(name)).size(), 100u) << name;
  }
  const auto png = testsupport::ReadBytes(dir.File("p.png"));
  // A PNG file has the letters PNG from its second byte on; a JPEG file starts with FF D8.
  EXPECT_EQ(png[1], 'P');
  const auto jpg = testsupport::ReadBytes(dir.File("p.jpg"));
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
}

// Share of the picture's pixels that differ from the grey background.
double CoveredShare(const TBitmap24& picture) {
  int covered = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) covered += picture.Pixel(x, y) != MakeColor(0x80, 0x80, 0x80);
  // The cast comes before the division, which would otherwise be done in integers and give 0 for
  // any partly covered picture.
  return static_cast<double>(covered) / (picture.Width() * picture.Height());
}

TEST_F(RenderCli, FitFramesAModelFarFromTheOriginAndTheWarningNamesIt) {
  testsupport::WriteText(dir.File("far.obj"), "v 290 -410 95\nv 310 -410 95\nv 310 -390 95\nv 290 -390 95\n"
                                              "v 300 -400 105\nf 1 2 3 4\nf 1 2 5\n");
  const std::string far = testsupport::Quote(dir.File("far.obj"));
  const auto lost = RunCli("render " + far + " -o '" + dir.File("lost.bmp") + "' --size 200x150");
  ASSERT_EQ(lost.status, 0) << lost.err;
  // A model out of sight is no error: the command still succeeds and writes a picture of
  // background alone, and only the warning tells.
  EXPECT_EQ(CoveredShare(Read("lost.bmp")), 0);
  EXPECT_NE(lost.err.find("outside the picture; --fit frames it"), std::string::npos) << lost.err;

  const auto fitted = RunCli("render " + far + " -o '" + dir.File("fit.bmp") + "' --size 200x150 --fit");
  ASSERT_EQ(fitted.status, 0) << fitted.err;
  EXPECT_EQ(fitted.err, "");
  const double share = CoveredShare(Read("fit.bmp"));
  // Wide bounds: of 30000 pixels, more than 3000 and fewer than 28500 must be covered, so the
  // model is neither a speck nor spilling over the whole picture.
  EXPECT_GT(share, 0.10);
  EXPECT_LT(share, 0.95);

  // The angles turn around the model's centre, the depth is a factor of the
  // fitted one: twice as far, a quarter of the pixels or so.
  const auto turned =
      RunCli("render " + far + " -o '" + dir.File("far2.bmp") + "' --size 200x150 --fit --yaw 0.4 --depth 2");
  ASSERT_EQ(turned.status, 0) << turned.err;
  const double farther = CoveredShare(Read("far2.bmp"));
  // Doubling the distance halves width and height. A share of 0.4 would become about 0.1, and 0.05
  // to 0.2 is accepted, which leaves room for the turn and the perspective.
  EXPECT_GT(farther, share / 8);
  EXPECT_LT(farther, share / 2);
}

TEST_F(RenderCli, PalmColoursGiveOnlyPixelsOfTheHandheldsColours) {
  for (const char* size : {"160x160", "320x320", "64x48"}) {
    const auto r =
        RunCli("render " + Model() + " -o '" + dir.File("palm.bmp") + "' --fit --palm-colours --size " + size);
    ASSERT_EQ(r.status, 0) << r.err;
    const TBitmap24 picture = Read("palm.bmp");
    int drawn = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        const int r8 = ColorR(picture.Pixel(x, y)), g8 = ColorG(picture.Pixel(x, y)), b8 = ColorB(picture.Pixel(x, y));
        // Keeps the top 5, 6 and 5 bits; the checks below widen them again by repeating their high
        // bits. A red of 128 gives 16, which widens to 132, so 128 itself would fail.
        const int r5 = r8 >> 3, g6 = g8 >> 2, b5 = b8 >> 3;
        ASSERT_EQ(r8, r5 << 3 | r5 >> 2) << size << " " << x << "," << y;
        ASSERT_EQ(g8, g6 << 2 | g6 >> 4) << size << " " << x << "," << y;
        ASSERT_EQ(b8, b5 << 3 | b5 >> 2) << size << " " << x << "," << y;
        // The grey background 80 80 80 after the same reduction: 128 becomes 132 in red and blue,
        // and 130 in green with its sixth bit.
        drawn += picture.Pixel(x, y) != MakeColor(0x84, 0x82, 0x84);
      }
    // Without this a blank picture would pass, since the background also meets the colour checks.
    EXPECT_GT(drawn, picture.Width() * picture.Height() / 10) << size;
  }
}

TEST_F(RenderCli, BadArguments) {
  struct Case {
    std::string args;
    // 2 for an argument that is refused, 1 for a file that cannot be read or written.
    int status;
  };
  const std::string out = " -o '" + dir.File("x.bmp") + "'";
  // Each case spoils one thing. Limits can depend on other options: depth 5 is refused here
  // without --fit, while 40 is accepted in the wired test and a factor of 2 in the fitted one.
  const Case cases[] = {
      {Model() + " -o '" + dir.File("x.gif") + "'", 2},
      {Model() + out + " --size 0x10", 2},
      {Model() + out + " --size 64", 2},
      {Model() + out + " --pitch 2", 2},
      {Model() + out + " --yaw nan", 2},
      {Model() + out + " --ambient 1.5", 2},
      {Model() + out + " --depth 5", 2},
      {Model() + out + " --fit --depth 0", 2},
      {Model() + out + " --background red", 2},
      {Model() + out + " --model phong", 2},
      {testsupport::Quote(dir.File("none.obj")) + out, 1},
      {Model() + " -o '" + dir.File("no/such/dir/x.bmp") + "'", 1},
  };
  for (const Case& c : cases) {
    const auto r = RunCli("render " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_FALSE(r.err.empty()) << c.args;
  }
  // Checked once after all the cases, as those that name x.bmp share it: none of them may leave a
  // picture behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.bmp")));
}

}  // namespace
