// The handheld's 16-bit colour: packed as the bitmaps store it, shown with
// each channel's high bits repeated into its low ones.
#include <gtest/gtest.h>

#include "platform/Color565.h"

namespace {

// Worked through for 0x12, 0x34, 0x56: the channels keep 5, 6 and 5 bits, giving 2, 13 and 10,
// which pack to 0x1000 + 0x01A0 + 0x000A = 0x11AA. Widened again, 10 becomes 80 | 2 = 0x52.
TEST(Color565, PackedAndShown) {
  struct Case {
    int r, g, b;
    uint16_t packed;
    TColor shown;
  };
  const Case cases[] = {
      {255, 0, 0, 0xF800, MakeColor(255, 0, 0)},     {0, 255, 0, 0x07E0, MakeColor(0, 255, 0)},
      {0, 0, 255, 0x001F, MakeColor(0, 0, 255)},     {255, 255, 255, 0xFFFF, MakeColor(255, 255, 255)},
      {0, 0, 0, 0x0000, MakeColor(0, 0, 0)},         {0x12, 0x34, 0x56, 0x11AA, MakeColor(0x10, 0x34, 0x52)},
      {0x80, 0x80, 0x80, 0x8410, MakeColor(0x84, 0x82, 0x84)},
  };
  for (const Case& c : cases) {
    const uint16_t packed = PackRGB565(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b));
    EXPECT_EQ(packed, c.packed) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(ExpandRGB565(packed), c.shown) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(ReduceToRGB565(MakeColor(c.r, c.g, c.b)), c.shown);
  }
}

// Blue 250 keeps its top five bits, 31, and widens to 255, while 7 and 3 fall to 0. A second
// reduction finds those top bits unchanged, so it must alter nothing.
TEST(Color565, APictureIsReducedPixelByPixelAndOnlyOnce) {
  TBitmap24 picture(3, 2);
  picture.SetPixel(0, 0, MakeColor(0x12, 0x34, 0x56));
  picture.SetPixel(2, 1, MakeColor(7, 3, 250));
  ReduceToRGB565(picture);
  EXPECT_EQ(picture.Pixel(0, 0), MakeColor(0x10, 0x34, 0x52));
  EXPECT_EQ(picture.Pixel(2, 1), MakeColor(0, 0, 0xFF));
  const TBitmap24 once = picture;
  ReduceToRGB565(picture);
  EXPECT_TRUE(picture == once);
}

}  // namespace
