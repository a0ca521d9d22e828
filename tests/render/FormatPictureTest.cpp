// One textured quad written as OBJ, glTF and COLLADA (tests/fixtures/import/
// pair): with the default import options all three give the same picture,
// so each reader's texture v convention is checked where it shows.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/ImageFile.h"

namespace {

using testsupport::Quote;

class FormatPictures : public ::testing::Test {
protected:
  TBitmap24 Render(const std::string& model, const std::string& options = "") {
    const std::string out = dir.File(model + ".bmp");
    const auto r = testsupport::RunCli("render " + Quote(std::string(VU3D_FIXTURES) + "/import/pair/" + model) +
                                       " --fit --size 160x120" + options + " -o " + Quote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << model;
    TBitmap24 picture;
    EXPECT_TRUE(ImageFile::ReadBMP(out, picture)) << model;
    return picture;
  }

  testsupport::TempDir dir;
};

// The same corners, the same texture coordinates (0 and 1, exact in float
// and double, and so after each reader's flip), the same triangles in the
// same order and no normals: the renderer is handed equal scenes, and the
// pictures match pixel for pixel.
TEST_F(FormatPictures, ObjGltfAndColladaGiveOnePicture) {
  const TBitmap24 obj = Render("quad.obj");
  for (const char* model : {"quad.gltf", "quad.dae"}) EXPECT_TRUE(Render(model) == obj) << model;
  // The top left of the picture (red) is the top left of the quad.
  const TColor topLeft = obj.Pixel(obj.Width() / 2 - 10, obj.Height() / 2 - 10);
  EXPECT_EQ(topLeft, MakeColor(255, 0, 0));
  // Texture v as written turns the picture over, so a reader that flipped
  // it once too often or once too few would show.
  EXPECT_FALSE(Render("quad.obj", " --no-reverse-v") == obj);
}

}  // namespace
