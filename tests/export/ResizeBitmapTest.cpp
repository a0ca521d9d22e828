#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "export/ResizeBitmapBilinear.h"

namespace {

// A grey picture: every channel of a pixel holds the same value.
TBitmap24 Grey(int width, int height, const std::vector<int>& values) {
  TBitmap24 bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = values[y * width + x];
      bitmap.SetPixel(x, y, MakeColor(v, v, v));
    }
  return bitmap;
}

std::vector<int> Channel(const TBitmap24& bitmap, int (*channel)(uint32_t)) {
  std::vector<int> values;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) values.push_back(channel(bitmap.Pixel(x, y)));
  return values;
}

struct ResizeCase {
  const char* name;
  int width, height;
  std::vector<int> source;
  int newWidth, newHeight;
  std::vector<int> expected;
};

class ResizeExamples : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeExamples, GiveTheExactBytesInEveryChannel) {
  const ResizeCase& c = GetParam();
  TBitmap24 bitmap = Grey(c.width, c.height, c.source);
  ResizeBitmap(bitmap, c.newWidth, c.newHeight);
  ASSERT_EQ(bitmap.Width(), c.newWidth);
  ASSERT_EQ(bitmap.Height(), c.newHeight);
  EXPECT_EQ(Channel(bitmap, ColorR), c.expected);
  EXPECT_EQ(Channel(bitmap, ColorG), c.expected);
  EXPECT_EQ(Channel(bitmap, ColorB), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Resize, ResizeExamples,
    testing::Values(
        // Columns 0 and 1 copy source column 0, column 2 blends both
        // (127.5 truncated), column 3 copies source column 1.
        ResizeCase{"Widen", 2, 1, {0, 255}, 4, 1, {0, 0, 127, 255}},
        // The bottom right pixel is the exact average 85 of 60, 70, 100, 110.
        ResizeCase{"Halve",
                   4, 4, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160},
                   2, 2, {10, 25, 70, 85}},
        ResizeCase{"Enlarge", 2, 2, {0, 100, 200, 40}, 3, 3, {0, 16, 83, 33, 51, 86, 166, 131, 70}},
        // Same size is no identity: each pixel blends with its left and upper
        // neighbours at equal weights.
        ResizeCase{"SameSize", 2, 2, {0, 100, 200, 40}, 2, 2, {0, 50, 100, 85}},
        // Columns 0 and 1 of the second row blend the same pair of pixels.
        ResizeCase{"Stretch", 2, 2, {0, 100, 200, 40}, 4, 2, {0, 0, 50, 100, 100, 100, 85, 70}},
        ResizeCase{"SinglePixel", 1, 1, {77}, 3, 2, {77, 77, 77, 77, 77, 77}}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

TEST(ResizeBitmap, TheExactAverageNeedsExtendedPrecision) {
  // Equal weights of 1 / sqrt(0.5): in double alone the sum of products
  // loses the last bits and (60 + 70 + 100 + 110) / 4 truncates to 84.
  // One operation per statement, so that no compiler fuses or folds them.
  volatile double weight = 1.0 / std::sqrt(0.5 * 0.5 + 0.5 * 0.5);
  const double w = weight;
  double sum = 0;
  for (int v : {60, 70, 100, 110}) {
    const double product = v * w;
    sum += product;
  }
  const double inDouble = sum / (w + w + w + w);
  ASSERT_EQ(static_cast<int>(inDouble), 84);

  TBitmap24 centre = Grey(4, 4, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160});
  ResizeBitmap(centre, 2, 2);
  EXPECT_EQ(ColorR(centre.Pixel(1, 1)), 85);
}

TEST(ResizeBitmap, ZeroSizeGivesAnEmptyBitmap) {
  for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
    TBitmap24 bitmap = Grey(2, 2, {1, 2, 3, 4});
    ResizeBitmap(bitmap, w, h);
    EXPECT_TRUE(bitmap.Empty()) << w << "x" << h;
  }
}

TEST(ResizeBitmap, AnEmptySourceGivesBlackPixels) {
  TBitmap24 bitmap;
  ResizeBitmap(bitmap, 2, 2);
  ASSERT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Pixel(1, 1), 0u);
}

TEST(ResizeBitmap, ChannelsAreIndependent) {
  TBitmap24 bitmap(2, 1);
  bitmap.SetPixel(0, 0, MakeColor(0, 200, 10));
  bitmap.SetPixel(1, 0, MakeColor(255, 0, 30));
  ResizeBitmap(bitmap, 4, 1);
  EXPECT_EQ(bitmap.Pixel(2, 0), MakeColor(127, 100, 20));
}

}  // namespace
