/*
 * Checks the bytes that TQVBitmap writes for a picture: a 16-byte header followed by pixel rows at
 * 1, 2, 4, 8 or 16 bits per pixel. Tests set a source, then in most cases the options, and compare
 * the saved stream with a header built by hand plus literal pixel bytes. Setting the source picks
 * a depth from its format, and options set afterwards override it. The palette test pins the table
 * entries on which the indexes expected at 8 bits rest.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ExportTestSupport.h"
#include "export/PALMOSPalettes.h"
#include "export/QVBitmap.h"
#include "platform/ByteStream.h"
#include "platform/Exception.h"

namespace {

using exporttest::Bytes;
using exporttest::Concat;

TBitmap24 Picture(int width, int height, const std::vector<uint32_t>& rgb) {
  TBitmap24 bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixels are listed row by row from the top as 0xRRGGBB, and the list must hold width *
      // height of them.
      const uint32_t c = rgb[y * width + x];
      bitmap.SetPixel(x, y, MakeColor(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
    }
  return bitmap;
}

Bytes Save(const TBitmap24& source, TQVBitmapOptions options) {
  TQVBitmap bitmap;
  bitmap.SetSource(source);
  bitmap.SetOptions(options);
  ByteStream stream;
  bitmap.SaveToStream(&stream);
  return stream.Bytes();
}

// Multi-byte fields are big-endian. The last four bytes are the transparent value, which is
// 0xFFFFFFFF in the tests that use this helper.
Bytes Header(uint16_t width, uint16_t height, uint16_t rowBytes, uint8_t pixelSize, uint16_t density) {
  return {0x62, 0x6D, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height),
          uint8_t(rowBytes >> 8), uint8_t(rowBytes), pixelSize, 0x02, uint8_t(density >> 8), uint8_t(density),
          0xFF, 0xFF, 0xFF, 0xFF};
}

TEST(QVBitmap, SixteenBitsAtLowDensity) {
  const TBitmap24 source = Picture(4, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,  //
                                          0x000000, 0x123456, 0xFFFFFF, 0x000000});
  // Red, green and blue keep their top 5, 6 and 5 bits. For 0x123456 that gives 2, 13 and 10, and
  // 2 * 2048 + 13 * 32 + 10 = 0x11AA.
  const Bytes expected = Concat(Header(4, 2, 8, 16, 72), {0xF8, 0x00, 0x07, 0xE0, 0x00, 0x1F, 0xFF, 0xFF,  //
                                                          0x00, 0x00, 0x11, 0xAA, 0xFF, 0xFF, 0x00, 0x00});
  EXPECT_EQ(Save(source, {16, 72, 0xFFFFFFFF}), expected);
}

TEST(QVBitmap, DoubleDensityDropsTheOddColumnAndRow) {
  std::vector<uint32_t> pixels;
  // The first four columns of the first two rows are red and the rest is blue, so a pixel taken
  // from the odd column or row would show as 0x001F.
  for (int i = 0; i < 15; ++i) pixels.push_back(i < 10 && i % 5 < 4 ? 0xFF0000 : 0x0000FF);
  // The header gives half the size, 5 / 2 = 2 by 3 / 2 = 1, while the data keeps the full 4 by 2
  // pixels: two rows of 8 bytes.
  const Bytes expected = Concat(Header(2, 1, 8, 16, 144), {0xF8, 0, 0xF8, 0, 0xF8, 0, 0xF8, 0,  //
                                                           0xF8, 0, 0xF8, 0, 0xF8, 0, 0xF8, 0});
  EXPECT_EQ(Save(Picture(5, 3, pixels), {16, 144, 0xFFFFFFFF}), expected);
}

TEST(QVBitmap, OnePixelAtDoubleDensityIsAHeaderAlone) {
  // Both sides halve to 0, which leaves no pixel data, yet the header is still written.
  EXPECT_EQ(Save(Picture(1, 1, {0xFFFFFF}), {16, 144, 0xFFFFFFFF}), Header(0, 0, 0, 16, 144));
}

TEST(QVBitmap, AnEmptySourceWritesNothing) {
  EXPECT_TRUE(Save(TBitmap24(), {16, 72, 0xFFFFFFFF}).empty());
  // A bitmap that was never given a source behaves like one with an empty source.
  TQVBitmap bitmap;
  ByteStream stream;
  bitmap.SaveToStream(&stream);
  EXPECT_EQ(stream.Size(), 0u);
}

TEST(QVBitmap, TheTransparentValueIsWrittenAsGiven) {
  const Bytes bytes = Save(Picture(1, 1, {0}), {16, 72, 0x12345678});
  EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 16), (Bytes{0x12, 0x34, 0x56, 0x78}));
}

struct DepthCase {
  const char* name;
  int32_t pixelSize;
  std::vector<uint32_t> row;
  Bytes rowBytes;
};

class LowerDepths : public testing::TestWithParam<DepthCase> {};

// Rows are made even with 0xFF bytes; pixels become palette indexes.
TEST_P(LowerDepths, PackPaletteIndexes) {
  const DepthCase& c = GetParam();
  const int width = static_cast<int>(c.row.size());
  const Bytes expected = Concat(Header(width, 1, c.rowBytes.size(), c.pixelSize, 72), c.rowBytes);
  EXPECT_EQ(Save(Picture(width, 1, c.row), {c.pixelSize, 72, 0xFFFFFFFF}), expected);
}

// Worked examples: at one bit, 1 0 1 1 0 0 0 0 is 0xB0, and 0xEEEEEE falls to white as the nearer
// colour. At two bits, the indexes 0 1 2 3 make 00 01 10 11 = 0x1B. At four bits, 0x777777 is
// index 8.
INSTANTIATE_TEST_SUITE_P(
    QVBitmap, LowerDepths,
    testing::Values(
        // White is index 0, black index 1, leftmost pixel in the high bit.
        DepthCase{"OneBit", 1, {0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0xEEEEEE},
                  {0xB0, 0x80}},
        DepthCase{"OneBitOddBytes", 1, {0, 0, 0}, {0xE0, 0xFF}},
        // Four greys, four pixels a byte.
        DepthCase{"TwoBits", 2, {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000, 0x000000}, {0x1B, 0xC0}},
        DepthCase{"FourBits", 4, {0xFFFFFF, 0x777777, 0x000000}, {0x08, 0xF0}},
        // Width 5 makes RowBytes 6: the sixth byte is 0xFF.
        DepthCase{"EightBits", 8, {0xFFFFFF, 0xFF0000, 0x000000, 0x336699, 0xC0C0C0},
                  {0, 125, 230, 87, 225, 0xFF}}),
    [](const testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

TEST(PALMOSPalettes, SystemPaletteFollowsItsRule) {
  // The pinned entries fit a colour cube in two halves of 108, with green stepping fastest, then
  // blue, then red. So 0x336699 is 4 * 18 + 2 * 6 + 3 = 87. Black is absent at 215, where the
  // greys begin, and is first met at 230.
  const auto& p = PalmPalette8Bit;
  EXPECT_EQ(p[0], 0xFFFFFFu);
  EXPECT_EQ(p[1], 0xFFCCFFu);
  EXPECT_EQ(p[6], 0xFFFFCCu);
  EXPECT_EQ(p[107], 0x000099u);
  EXPECT_EQ(p[108], 0xFFFF66u);
  EXPECT_EQ(p[125], 0xFF0000u);
  EXPECT_EQ(p[214], 0x003300u);
  EXPECT_EQ(p[215], 0x111111u);
  EXPECT_EQ(p[224], 0xEEEEEEu);
  EXPECT_THAT(std::vector<uint32_t>(p.begin() + 225, p.begin() + 230),
              testing::ElementsAre(0xC0C0C0u, 0x800000u, 0x800080u, 0x008000u, 0x008080u));
  for (int i = 230; i < 256; ++i) EXPECT_EQ(p[i], 0u) << i;
  EXPECT_EQ(PalmPalette4Bit[1], 0xEEEEEEu);
  EXPECT_EQ(PalmPalette4Bit[15], 0x000000u);
}

TEST(QVBitmap, DetectedDepthFollowsTheSourceFormat) {
  // The two 4-bit sources differ just in their palette, so the format alone cannot tell depth 2
  // from depth 4.
  struct {
    TPixelFormat format;
    std::vector<uint32_t> palette;
    int32_t pixelSize;
  } cases[] = {{TPixelFormat::pf1bit, {PalmPalette1Bit.begin(), PalmPalette1Bit.end()}, 1},
               {TPixelFormat::pf4bit, {PalmPalette2Bit.begin(), PalmPalette2Bit.end()}, 2},
               {TPixelFormat::pf4bit, {PalmPalette4Bit.begin(), PalmPalette4Bit.end()}, 4},
               {TPixelFormat::pf8bit, {PalmPalette8Bit.begin(), PalmPalette8Bit.end()}, 8},
               {TPixelFormat::pf24bit, {}, 16}};
  for (const auto& c : cases) {
    TPixelBitmap source;
    source.SetFormat(c.format, c.palette);
    source.SetSize(3, 2);
    TQVBitmap bitmap;
    bitmap.SetSource(source);
    EXPECT_EQ(bitmap.PixelSize, c.pixelSize);
  }
}

TEST(QVBitmap, OptionsDecideTheDepthAfterTheSource) {
  TPixelBitmap source;
  source.SetFormat(TPixelFormat::pf1bit, PalmPalette1Bit);
  source.SetSize(2, 1);
  source.SetColor(1, 0, 0x000000);
  TQVBitmap bitmap;
  bitmap.SetSource(source);
  // The source alone would give one bit per pixel; these later options turn the same two pixels
  // into 16-bit values.
  bitmap.SetOptions({16, 72, 0xFFFFFFFF});
  ByteStream stream;
  bitmap.SaveToStream(&stream);
  EXPECT_EQ(stream.Bytes(), Concat(Header(2, 1, 4, 16, 72), {0xFF, 0xFF, 0x00, 0x00}));
}

TEST(QVBitmap, RowsWiderThanTheBufferAreRefused) {
  TQVBitmap bitmap;
  // 5001 pixels of 2 bytes need 10002 bytes and are refused before the header goes out; 5000
  // pixels need 10000 and pass.
  bitmap.SetSource(TBitmap24(5001, 1));
  bitmap.SetOptions({16, 72, 0xFFFFFFFF});
  ByteStream stream;
  EXPECT_THROW(bitmap.SaveToStream(&stream), EQV3DStreamFileDB);
  EXPECT_EQ(stream.Size(), 0u);
  bitmap.SetSource(TBitmap24(5000, 1));
  bitmap.SetOptions({16, 72, 0xFFFFFFFF});
  bitmap.SaveToStream(&stream);
  EXPECT_EQ(stream.Size(), 16u + 10000u);
}

}  // namespace
