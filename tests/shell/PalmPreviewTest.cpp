// The handheld preview: 16-bit colours, textures as the export writes them
// for the screen's density, and the ordinary picture untouched.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "export/ZO3VStreamDB.h"
#include "platform/Color565.h"
#include "render/Renderer.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"
#include "shell/PalmPreview.h"

namespace {

// A square textured with 16 distinct colours, framed by the view, lit by
// the ambient light alone at full level so that texels show as they are.
class PalmPreviewTest : public testing::Test {
protected:
  PalmPreviewTest() : scene(std::make_unique<T3DScene>()), viewer(renderer, *scene) {
    viewer.InitCamera();
    renderer.SetAmbientLevel(1);
    renderer.SetDiffuseLevel(0);
    scene->AddMaterial("painted");
    TMmapK& map = scene->CurrentMaterial->MapKd;
    auto painted = std::make_shared<TBitmap24>(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) painted->SetPixel(x, y, MakeColor(60 * x + 7, 60 * y + 3, 13 * (x + y) + 5));
    map.Bitmap = std::move(painted);
    map.Width = map.Height = 4;
    map.Loaded = true;
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    scene->AddElement(ekFace);
    TElement& face = *scene->CurrentElement;
    face.MaterialIndex = scene->MaterialCount - 1;
    face.HasTexCoords = true;
    for (int k = 0; k < 4; ++k) {
      T3DVector v, t;
      MakeVector(v, corners[k][0], corners[k][1], 0);
      MakeVector(t, (corners[k][0] + 1) / 2, (corners[k][1] + 1) / 2, 0);
      scene->AddVertex(v);
      scene->AddTexCoord(t);
      face.AddVertexIndex(k, 0, 0);
      face.SetTexCoordIndex(k, k);
    }
    MakeVector(face.Normal, 0, 0, 1);
  }

  const TBitmap24& Texture() const { return *scene->Materials[1]->MapKd.Bitmap; }

  void Show(int side) {
    renderer.SetViewport(side, side);
    viewer.FitView();
  }

  // The colours of the picture other than the background.
  std::set<TColor> ModelColours(TColor background) const {
    std::set<TColor> colours;
    const TBitmap24& frame = renderer.FrameBuffer;
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x)
        if (frame.Pixel(x, y) != background) colours.insert(frame.Pixel(x, y));
    return colours;
  }

  static std::set<TColor> Colours(const TBitmap24& picture) {
    std::set<TColor> colours;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) colours.insert(picture.Pixel(x, y));
    return colours;
  }

  std::unique_ptr<T3DScene> scene;
  TRenderer renderer;
  TViewer viewer;
  TPalmPreview preview;
};

TEST_F(PalmPreviewTest, TheDeviceScreensShowTheTexturesOfTheirDensity) {
  for (int side : {160, 320}) {
    Show(side);
    preview.Render(renderer, *scene, true);
    const TBitmap24 expected = TextureAsExported(Texture(), TPalmPreview::DensityFor(side, side), true);
    EXPECT_EQ(ModelColours(ReduceToRGB565(renderer.BackColor)), Colours(expected)) << side;
    EXPECT_EQ(expected.Width(), side == 160 ? 2 : 4);
  }
}

TEST_F(PalmPreviewTest, EveryPixelIsOfTheScreensColoursAndTheSceneKeepsItsTextures) {
  Show(200);
  const TBitmap24* texture = &Texture();
  preview.Render(renderer, *scene, true);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const TColor pixel = renderer.FrameBuffer.Pixel(x, y);
      ASSERT_EQ(ReduceToRGB565(pixel), pixel) << x << "," << y;
    }
  EXPECT_EQ(&Texture(), texture);
  EXPECT_EQ(scene->Materials[1]->MapKd.Width, 4);

  // The ordinary picture afterwards is the one drawn without the preview.
  renderer.Render(*scene);
  const TBitmap24 ordinary = renderer.FrameBuffer;
  preview.Render(renderer, *scene, true);
  renderer.Render(*scene);
  EXPECT_TRUE(renderer.FrameBuffer == ordinary);
  EXPECT_GT(Colours(ordinary).size(), 16u);  // texels of 8 bits per channel
}

TEST(TextureAsExported, SizedAsTheExportStoresIt) {
  struct Case {
    int32_t density;
    bool forceEven;
    int width, height;
  };
  // 5 × 3: the double density keeps whole low-density pixels, the low one
  // is a half-size copy.
  const Case cases[] = {{144, false, 4, 2}, {144, true, 4, 2}, {72, false, 2, 1}};
  TBitmap24 texture(5, 3);
  texture.Fill(MakeColor(0x12, 0x34, 0x56));
  for (const Case& c : cases) {
    const TBitmap24 shown = TextureAsExported(texture, c.density, c.forceEven);
    EXPECT_EQ(shown.Width(), c.width) << c.density << c.forceEven;
    EXPECT_EQ(shown.Height(), c.height) << c.density << c.forceEven;
    EXPECT_EQ(shown.Pixel(0, 0), MakeColor(0x10, 0x34, 0x52));
  }
}

}  // namespace
