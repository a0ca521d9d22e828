/*
 * Checks how pictures are turned into BMP, JPEG and PNG bytes and back, and how a decoder is
 * chosen from the content alone. Small helpers build pictures and hand-made files, and many tests
 * take a valid file and change one thing in it, so that a refusal has a known cause. Refused input
 * must also empty the bitmap it was to fill, which is why those tests start from a bitmap that
 * already has pixels. Lossless formats are compared pixel for pixel, JPEG within a tolerance or
 * against its own reader. The last groups cover writing over existing targets and the reasons
 * given for refusals.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <sys/resource.h>

#include "PictureBytes.h"
#include "TestSupport.h"
#include "platform/ImageFile.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;

// A picture whose every pixel differs from its neighbours.
TBitmap24 Pattern(int width, int height) {
  // Colours depend on the position alone, so a second call with the same sides gives an equal
  // picture. Tests use that to compare against a fresh copy.
  TBitmap24 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, MakeColor(x * 37 + y, y * 59 + 3 * x, (x ^ y) * 11 + 7));
  return b;
}

// Smooth colours, which a JPEG keeps within a few levels.
TBitmap24 Gradient(int width, int height) {
  // The channels stay inside a byte at any size: red runs from 40 to below 200, green from 60 to
  // below 210, and blue falls from 200 but stays above 100.
  TBitmap24 b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, MakeColor(40 + x * 160 / width, 60 + y * 150 / height, 200 - (x + y) * 100 / (width + height)));
  return b;
}

// Stores the low `bytes` bytes of `v`, lowest first, over bytes that must already exist: nothing
// is grown or checked. Three bytes of 0x123456 become 56 34 12, and higher bytes of `v` are
// dropped.
void PutLE(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// ---- BMP ----

TEST(BmpWrite, HeaderBytes) {
  const std::vector<uint8_t> b = ImageFile::EncodeBMP(Pattern(5, 3));
  const uint32_t rowBytes = 16;  // 15 bytes of pixels padded to 4
  ASSERT_EQ(b.size(), 54u + rowBytes * 3);
  // The file size of 102 is the 54 header bytes plus three rows of 16, and the image size field
  // holds those 48 bytes alone.
  const std::vector<uint8_t> header = {
      'B', 'M', 102, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,               // file header
      40, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // size, width, height, planes, bits, BI_RGB
      48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // image size, ppm, colours
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 54), header);
}

TEST(BmpWrite, RowsBottomUpPaddedWithZeros) {
  const TBitmap24 picture = Pattern(5, 3);
  const std::vector<uint8_t> b = ImageFile::EncodeBMP(picture);
  for (int fileRow = 0; fileRow < 3; ++fileRow) {
    // File row 0 is the picture's row 2, since rows are stored from the bottom. Bytes 0 to 14 hold
    // five pixels in the same channel order as ScanLine, and byte 15 is the padding.
    const uint8_t* row = b.data() + 54 + fileRow * 16;
    EXPECT_EQ(std::vector<uint8_t>(row, row + 15),
              std::vector<uint8_t>(picture.ScanLine(2 - fileRow), picture.ScanLine(2 - fileRow) + 15));
    EXPECT_EQ(row[15], 0);
  }
}

// An empty encoding has to count as a failed write, and no file may be left behind for it.
TEST(BmpWrite, EmptyPictureWritesNothing) {
  EXPECT_TRUE(ImageFile::EncodeBMP(TBitmap24()).empty());
  TempDir dir;
  EXPECT_FALSE(ImageFile::WriteBMP(dir.File("empty.bmp"), TBitmap24()));
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.bmp")));
}

// The parameter is the width. A width of 3 takes 9 bytes and 3 of padding, 2 takes 6 and 2, 5
// takes 15 and 1, and 4 takes 12 with none.
class BmpRoundTrip : public testing::TestWithParam<int> {};

TEST_P(BmpRoundTrip, FileReadsBackAsWritten) {
  const int width = GetParam();
  const TBitmap24 picture = Pattern(width, 4);
  TempDir dir;
  ASSERT_TRUE(ImageFile::WriteBMP(dir.File("p.bmp"), picture));
  TBitmap24 back;
  ASSERT_TRUE(ImageFile::ReadBMP(dir.File("p.bmp"), back));
  EXPECT_EQ(back.Width(), width);
  EXPECT_EQ(back.Height(), 4);
  EXPECT_TRUE(back == picture);
}

// Every remainder of 3 × width modulo 4, so every amount of row padding.
INSTANTIATE_TEST_SUITE_P(OddWidths, BmpRoundTrip, testing::Values(1, 2, 3, 4, 5, 7, 13));

// A hand-made bitmap of 3 × 2 pixels (an odd width, so rows are padded).
struct BmpFixture {
  const char* name;
  // 12 for the OS/2 core header, 40 for the common one, 124 for V5. MakeBmp lays out the fields
  // and the palette by this size.
  uint32_t infoSize;
  uint16_t bitCount;
  // 0 for plain pixels, 3 for pixels described by colour masks.
  uint32_t compression;
  // Written as a negative height, which the core header has no room for.
  bool topDown;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> masks;    // red, green, blue (and alpha for V4/V5 headers)
  std::vector<uint32_t> values;   // per pixel, top row first: index or packed value
  std::vector<uint32_t> expected; // MakeColor values, top row first
};

constexpr int FixtureWidth = 3;
constexpr int FixtureHeight = 2;

// Rows are rounded up to whole groups of 32 bits: three pixels of 1 bit take 4 bytes, three of 24
// bits take 72 bits and so 12 bytes. The row starts as zeros because the 1-bit and 4-bit cases
// only add bits to it.
std::vector<uint8_t> PackRow(const BmpFixture& f, const uint32_t* values) {
  std::vector<uint8_t> row(((FixtureWidth * f.bitCount + 31) / 32) * 4, 0);
  for (int x = 0; x < FixtureWidth; ++x) {
    const uint32_t v = values[x];
    switch (f.bitCount) {
      // The leftmost pixel is the highest bit, so x = 0 shifts by 7.
      case 1: row[x / 8] |= static_cast<uint8_t>(v << (7 - x % 8)); break;
      // An even x goes into the upper half of the byte, an odd x into the lower half.
      case 4: row[x / 2] |= static_cast<uint8_t>(v << (x % 2 ? 0 : 4)); break;
      case 8: row[x] = static_cast<uint8_t>(v); break;
      case 16: PutLE(row, x * 2, v, 2); break;
      case 24: PutLE(row, x * 3, v, 3); break;  // 0xRRGGBB gives blue, green, red
      case 32: PutLE(row, x * 4, v, 4); break;
    }
  }
  return row;
}

// Builds the file in order: 14 bytes of file header, the info header, masks where they stand
// apart, the palette, then the rows. Everything before the rows is allocated as zeros first, so
// fields not set here read as 0.
std::vector<uint8_t> MakeBmp(const BmpFixture& f) {
  const bool core = f.infoSize == 12;
  const size_t paletteEntry = core ? 3 : 4;
  // With a 40-byte header the three masks follow it as 12 extra bytes. The V5 header holds them
  // inside itself, so they must not be counted twice.
  const size_t extraMasks = f.infoSize == 40 && f.compression == 3 ? 12 : 0;
  // The start of the pixels: 14 + 40 + 5 × 4 = 74 for the 8-bit fixture with five colours, 14 + 40
  // + 12 = 66 for the 565 one.
  const size_t offset = 14 + f.infoSize + extraMasks + f.palette.size() * paletteEntry;
  std::vector<uint8_t> out(offset, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLE(out, 10, static_cast<uint32_t>(offset), 4);
  PutLE(out, 14, f.infoSize, 4);
  // The core header keeps its sides in two bytes each, where the later headers use four, so all
  // the following fields sit elsewhere.
  if (core) {
    PutLE(out, 18, FixtureWidth, 2);
    PutLE(out, 20, FixtureHeight, 2);
    PutLE(out, 22, 1, 2);
    PutLE(out, 24, f.bitCount, 2);
  } else {
    PutLE(out, 18, FixtureWidth, 4);
    PutLE(out, 22, static_cast<uint32_t>(f.topDown ? -FixtureHeight : FixtureHeight), 4);
    PutLE(out, 26, 1, 2);
    PutLE(out, 28, f.bitCount, 2);
    PutLE(out, 30, f.compression, 4);
  }
  // Offset 54 serves both layouts: it is just behind a 40-byte header, and also the place of the
  // mask fields inside a V5 header.
  for (size_t i = 0; i < f.masks.size(); ++i) PutLE(out, 54 + 4 * i, f.masks[i], 4);
  size_t at = 14 + f.infoSize + extraMasks;
  for (uint32_t c : f.palette) {
    // Three bytes give blue, green and red. In a four-byte entry the last one stays zero.
    PutLE(out, at, c, 3);
    at += paletteEntry;
  }
  for (int fileRow = 0; fileRow < FixtureHeight; ++fileRow) {
    // The fixture lists its top row first, so a bottom-up file starts with y = 1 and a top-down
    // one with y = 0.
    const int y = f.topDown ? fileRow : FixtureHeight - 1 - fileRow;
    const std::vector<uint8_t> row = PackRow(f, f.values.data() + y * FixtureWidth);
    out.insert(out.end(), row.begin(), row.end());
  }
  // The total is known only once the rows have been appended, so this field is filled last.
  PutLE(out, 2, static_cast<uint32_t>(out.size()), 4);
  return out;
}

// These are values as Pixel gives them, for expected results. Fixture palettes and packed pixels
// are written as 0xRRGGBB instead.
constexpr uint32_t Red = MakeColor(255, 0, 0), Green = MakeColor(0, 255, 0), Blue = MakeColor(0, 0, 255);
constexpr uint32_t White = MakeColor(255, 255, 255), Black = MakeColor(0, 0, 0);

// Entry 7 is 0x777777, so index 7 must read as grey 119 and index 8 as grey 136.
std::vector<uint32_t> Palette16() {
  std::vector<uint32_t> p;
  for (uint32_t i = 0; i < 16; ++i) p.push_back(i * 0x111111);  // grey levels 0x00 … 0xFF
  return p;
}

// Five bits widened to eight repeat their top bits, so 31 becomes 255.
constexpr int Widen5(int v) { return (v << 3) | (v >> 2); }
// Six bits work alike with two repeated bits: 40 becomes 160 | 2 = 162, and 63 becomes 255.
constexpr int Widen6(int v) { return (v << 2) | (v >> 4); }

// Top-down entries share the values and expected colours of their bottom-up partners, so only the
// row order in the file differs. The last 555 pixel has levels 16, 8 and 1, which widen to 132, 66
// and 8. The V5 entry varies its alpha, which must not affect the colours. BmpRejects takes the
// 24-bit entry by its index, 6, so a new entry belongs after that one.
const BmpFixture BmpFixtures[] = {
    {"bits1", 40, 1, 0, false, {0xFF0000, 0x0000FF}, {}, {1, 0, 1, 0, 1, 0}, {Blue, Red, Blue, Red, Blue, Red}},
    {"bits4", 40, 4, 0, false, Palette16(), {}, {1, 2, 15, 0, 7, 8},
     {MakeColor(17, 17, 17), MakeColor(34, 34, 34), White, Black, MakeColor(119, 119, 119), MakeColor(136, 136, 136)}},
    {"bits8", 40, 8, 0, false, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456}, {}, {4, 3, 2, 1, 0, 4},
     {MakeColor(0x12, 0x34, 0x56), Blue, Green, Red, Black, MakeColor(0x12, 0x34, 0x56)}},
    {"bits8TopDown", 40, 8, 0, true, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456}, {}, {4, 3, 2, 1, 0, 4},
     {MakeColor(0x12, 0x34, 0x56), Blue, Green, Red, Black, MakeColor(0x12, 0x34, 0x56)}},
    {"bits16x555", 40, 16, 0, false, {}, {},
     {31u << 10, 31u << 5, 31u, 0x7FFF, 0, (16u << 10) | (8u << 5) | 1u},
     {Red, Green, Blue, White, Black, MakeColor(Widen5(16), Widen5(8), Widen5(1))}},
    {"bits16x565", 40, 16, 3, false, {}, {0xF800, 0x07E0, 0x001F},
     {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, (16u << 11) | (40u << 5) | 1u},
     {Red, Green, Blue, White, Black, MakeColor(Widen5(16), Widen6(40), Widen5(1))}},
    {"bits24", 40, 24, 0, false, {}, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x010203},
     {Red, Green, Blue, MakeColor(0x12, 0x34, 0x56), White, MakeColor(1, 2, 3)}},
    {"bits24TopDown", 40, 24, 0, true, {}, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x010203},
     {Red, Green, Blue, MakeColor(0x12, 0x34, 0x56), White, MakeColor(1, 2, 3)}},
    {"bits32", 40, 32, 0, false, {}, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x010203},
     {Red, Green, Blue, MakeColor(0x12, 0x34, 0x56), White, MakeColor(1, 2, 3)}},
    {"bits32TopDown", 40, 32, 0, true, {}, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x010203},
     {Red, Green, Blue, MakeColor(0x12, 0x34, 0x56), White, MakeColor(1, 2, 3)}},
    {"bits32V5Alpha", 124, 32, 3, false, {}, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
     {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF123456, 0xFFFFFFFF, 0xFF010203},
     {Red, Green, Blue, MakeColor(0x12, 0x34, 0x56), White, MakeColor(1, 2, 3)}},
    {"core24", 12, 24, 0, false, {}, {}, {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x010203},
     {Red, Green, Blue, MakeColor(0x12, 0x34, 0x56), White, MakeColor(1, 2, 3)}},
};

// GoogleTest finds this overload by the argument's type and prints the short name in place of the
// raw bytes of the structure.
void PrintTo(const BmpFixture& f, std::ostream* os) { *os << f.name; }

class BmpDepth : public testing::TestWithParam<BmpFixture> {};

// MakeBmp spells the fixture out as a file, and the decoder must give the listed colours whatever
// the depth, header or row order.
TEST_P(BmpDepth, PixelsReadTopRowFirst) {
  const BmpFixture& f = GetParam();
  const std::vector<uint8_t> bytes = MakeBmp(f);
  TBitmap24 b;
  ASSERT_TRUE(ImageFile::DecodeBMP(bytes.data(), bytes.size(), b));
  ASSERT_EQ(b.Width(), FixtureWidth);
  ASSERT_EQ(b.Height(), FixtureHeight);
  for (int y = 0; y < FixtureHeight; ++y)
    for (int x = 0; x < FixtureWidth; ++x)
      EXPECT_EQ(b.Pixel(x, y), f.expected[y * FixtureWidth + x]) << "pixel " << x << "," << y;
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, BmpDepth, testing::ValuesIn(BmpFixtures),
                         [](const testing::TestParamInfo<BmpFixture>& info) { return info.param.name; });

// A valid 24-bit bitmap of the fixture, then damaged in one way.
struct BmpDamage {
  const char* name;
  // Edits the bytes in place. A plain function pointer is enough because the lambdas in the table
  // capture nothing.
  void (*damage)(std::vector<uint8_t>&);
};

// The undamaged file has 54 + 2 × 12 = 78 bytes, so cutting to 54 leaves the headers alone and
// dropping one byte shortens the last row. The patched offsets are 10 for the pixel start, 14 for
// the header size, 18 and 22 for the sides, 28 for the depth and 30 for the compression. The
// height 0x80000000 has a case of its own because its positive counterpart does not fit in 32
// signed bits.
const BmpDamage BmpDamages[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"fileHeaderOnly", [](std::vector<uint8_t>& b) { b.resize(14); }},
    {"infoHeaderCut", [](std::vector<uint8_t>& b) { b.resize(30); }},
    {"lastRowShort", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    {"noPixels", [](std::vector<uint8_t>& b) { b.resize(54); }},
    {"notBM", [](std::vector<uint8_t>& b) { b[1] = 'X'; }},
    {"widthZero", [](std::vector<uint8_t>& b) { PutLE(b, 18, 0, 4); }},
    {"heightZero", [](std::vector<uint8_t>& b) { PutLE(b, 22, 0, 4); }},
    {"widthNegative", [](std::vector<uint8_t>& b) { PutLE(b, 18, static_cast<uint32_t>(-3), 4); }},
    {"width20000", [](std::vector<uint8_t>& b) { PutLE(b, 18, 20000, 4); }},
    {"height20000TopDown", [](std::vector<uint8_t>& b) { PutLE(b, 22, static_cast<uint32_t>(-20000), 4); }},
    {"heightMostNegative", [](std::vector<uint8_t>& b) { PutLE(b, 22, 0x80000000u, 4); }},
    {"unknownHeaderSize", [](std::vector<uint8_t>& b) { PutLE(b, 14, 41, 4); }},
    {"twoBitsPerPixel", [](std::vector<uint8_t>& b) { PutLE(b, 28, 2, 2); }},
    {"runLengthCoded", [](std::vector<uint8_t>& b) { PutLE(b, 30, 1, 4); }},
    {"bitfieldsAt24Bits", [](std::vector<uint8_t>& b) { PutLE(b, 30, 3, 4); }},
    {"pixelOffsetPastEnd", [](std::vector<uint8_t>& b) { PutLE(b, 10, 100000, 4); }},
    {"pixelOffsetInHeader", [](std::vector<uint8_t>& b) { PutLE(b, 10, 20, 4); }},
    {"garbage", [](std::vector<uint8_t>& b) {
       // A fixed sequence, so a failure repeats. It starts with 7 and 158, which is not the BMP
       // signature.
       for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 151 + 7);
     }},
};

void PrintTo(const BmpDamage& d, std::ostream* os) { *os << d.name; }

class BmpRejects : public testing::TestWithParam<BmpDamage> {};

TEST_P(BmpRejects, FalseAndEmpty) {
  std::vector<uint8_t> bytes = MakeBmp(BmpFixtures[6]);
  GetParam().damage(bytes);
  // Starts with pixels, so the check for an empty bitmap proves that a failed decode clears its
  // target.
  TBitmap24 b = Pattern(2, 2);
  EXPECT_FALSE(ImageFile::DecodeBMP(bytes.data(), bytes.size(), b));
  EXPECT_TRUE(b.Empty());
}

INSTANTIATE_TEST_SUITE_P(Damaged, BmpRejects, testing::ValuesIn(BmpDamages),
                         [](const testing::TestParamInfo<BmpDamage>& info) { return info.param.name; });

// The decoder miscounts the palette of the OS/2 core header: refused rather
// than shown in wrong colours.
TEST(BmpRead, PalettedCoreHeaderRejected) {
  // The expected colours are left empty, as a refused picture has none to compare.
  const BmpFixture core8{"core8", 12, 8, 0, false, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {}, {1, 2, 3, 3, 2, 1}, {}};
  const std::vector<uint8_t> bytes = MakeBmp(core8);
  TBitmap24 b;
  EXPECT_FALSE(ImageFile::DecodeBMP(bytes.data(), bytes.size(), b));
}

TEST(BmpRead, LargestSideAcceptedOneMoreRejected) {
  TBitmap24 b;
  // One row keeps the test small: 16384 pixels of 3 bytes are 49152 bytes, though the side is at
  // the limit.
  std::vector<uint8_t> bytes = ImageFile::EncodeBMP(TBitmap24(ImageFile::MaxImageSide, 1));
  EXPECT_TRUE(ImageFile::DecodeBMP(bytes.data(), bytes.size(), b));
  EXPECT_EQ(b.Width(), ImageFile::MaxImageSide);
  bytes = ImageFile::EncodeBMP(TBitmap24(ImageFile::MaxImageSide + 1, 1));
  EXPECT_FALSE(ImageFile::DecodeBMP(bytes.data(), bytes.size(), b));
}

// A file that cannot be opened must clear the target just as damaged data does.
TEST(BmpRead, MissingFile) {
  TBitmap24 b = Pattern(2, 2);
  EXPECT_FALSE(ImageFile::ReadBMP("/nonexistent/none.bmp", b));
  EXPECT_TRUE(b.Empty());
}

// ---- JPEG ----

struct Difference {
  int max = 0;
  double mean = 0;
};

// Works on single channel bytes, not whole pixels. `b` must be at least as large as `a`, whose
// sides bound the loops, and `a` must not be empty because the mean divides by its size.
Difference Compare(const TBitmap24& a, const TBitmap24& b) {
  Difference d;
  long long sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width() * 3; ++x) {
      // Both bytes are widened to int before subtracting, so 10 − 250 is −240 and counts as 240
      // instead of wrapping.
      const int diff = std::abs(a.ScanLine(y)[x] - b.ScanLine(y)[x]);
      d.max = std::max(d.max, diff);
      sum += diff;
    }
  d.mean = static_cast<double>(sum) / (a.Width() * a.Height() * 3.0);
  return d;
}

// Position of the first marker FF code, or npos.
size_t FindMarker(const std::vector<uint8_t>& b, uint8_t code) {
  // Writing the bound as i + 1 keeps an empty vector out of the loop, where size() − 1 would wrap
  // to a huge number.
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == code) return i;
  return std::string::npos;
}

TEST(Jpeg, ColourRoundTripWithinTolerance) {
  // Neither side is a multiple of 8, so the blocks at the right and lower edges are only partly
  // filled by the picture.
  const TBitmap24 picture = Gradient(37, 21);
  TempDir dir;
  ASSERT_TRUE(ImageFile::WriteJPEG(dir.File("p.jpg"), picture));
  TBitmap24 back;
  ASSERT_TRUE(ImageFile::ReadJPEG(dir.File("p.jpg"), back));
  ASSERT_EQ(back.Width(), 37);
  ASSERT_EQ(back.Height(), 21);
  const Difference d = Compare(picture, back);
  EXPECT_LE(d.max, 12);
  EXPECT_LE(d.mean, 2.0);
}

// A flat colour loses very little in a JPEG, so a limit of 4 is enough. Exchanged red and blue
// would differ by about 255.
TEST(Jpeg, ChannelsKeepTheirPlace) {
  for (uint32_t colour : {Red, Green, Blue}) {
    TBitmap24 picture(16, 16);
    picture.Fill(colour);
    const std::vector<uint8_t> bytes = ImageFile::EncodeJPEG(picture);
    TBitmap24 back;
    ASSERT_TRUE(ImageFile::DecodeJPEG(bytes.data(), bytes.size(), back));
    EXPECT_LE(Compare(picture, back).max, 4) << std::hex << colour;
  }
}

TEST(Jpeg, BaselineAtQuality90) {
  const std::vector<uint8_t> b = ImageFile::EncodeJPEG(Gradient(8, 8));
  ASSERT_GT(b.size(), 4u);
  EXPECT_EQ(b[0], 0xFF);
  EXPECT_EQ(b[1], 0xD8);
  EXPECT_NE(FindMarker(b, 0xC0), std::string::npos);  // baseline frame
  EXPECT_EQ(FindMarker(b, 0xC2), std::string::npos);  // no progressive frame
  // The first luminance quantizer (16 in the base table) scaled to quality 90:
  // 16 × (200 − 2 × 90) / 100, rounded, is 3.
  const size_t dqt = FindMarker(b, 0xDB);
  // Behind the two marker bytes come two of length, then at +4 one byte with the precision and
  // table number, and at +5 the first quantizer.
  ASSERT_NE(dqt, std::string::npos);
  EXPECT_EQ(b[dqt + 4], 0);  // 8-bit table 0
  EXPECT_EQ(b[dqt + 5], 3);
}

// A grey JPEG, which the program never writes but reads as a texture.
std::vector<uint8_t> EncodeGreyJPEG(const std::vector<uint8_t>& levels, int width, int height) {
  // The order of the library calls matters: the error handler is set before the compressor is
  // created, the colour space before the defaults that depend on it, and the quality after the
  // defaults, which would otherwise replace it. The standard error handler ends the process on a
  // fatal error, so `levels` must hold width × height bytes and the sides must be valid.
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // A null buffer makes the library allocate one and enlarge it as needed. It then belongs to the
  // caller, and destroying the compressor does not free it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // The library advances next_scanline itself as rows are accepted, so the loop has no counter of
  // its own.
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library's row type is not const, though compression only reads the samples.
    JSAMPROW row = const_cast<uint8_t*>(levels.data() + cinfo.next_scanline * width);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copied only after finishing, which flushes the remaining data and sets the final size.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TEST(Jpeg, GreyPictureReadsAsEqualChannels) {
  const int width = 19, height = 11;
  std::vector<uint8_t> levels(width * height);
  // Levels climb by 10 from 30 in the first column to 210 in the last, the same in each row.
  for (int i = 0; i < width * height; ++i) levels[i] = static_cast<uint8_t>(30 + (i % width) * 10);
  const std::vector<uint8_t> bytes = EncodeGreyJPEG(levels, width, height);
  TBitmap24 b;
  ASSERT_TRUE(ImageFile::DecodeJPEG(bytes.data(), bytes.size(), b));
  ASSERT_EQ(b.Width(), width);
  ASSERT_EQ(b.Height(), height);
  int worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The three channels must be exactly equal, as they come from one grey sample. Only the
      // level itself is given a tolerance.
      const uint32_t c = b.Pixel(x, y);
      EXPECT_EQ(ColorR(c), ColorG(c));
      EXPECT_EQ(ColorG(c), ColorB(c));
      worst = std::max(worst, std::abs(ColorR(c) - levels[y * width + x]));
    }
  EXPECT_LE(worst, 8);
}

// Sets the height and width of the frame header.
void SetFrameSize(std::vector<uint8_t>& b, int width, int height) {
  // The frame header has two marker bytes, two of length and one of precision, then height and
  // width with the high byte first: 20000 is stored as 4E 20. The compressed data stays as it was,
  // so the header then promises a different picture from the one that follows.
  const size_t sof = FindMarker(b, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  b[sof + 5] = static_cast<uint8_t>(height >> 8);
  b[sof + 6] = static_cast<uint8_t>(height);
  b[sof + 7] = static_cast<uint8_t>(width >> 8);
  b[sof + 8] = static_cast<uint8_t>(width);
}

struct JpegDamage {
  const char* name;
  void (*damage)(std::vector<uint8_t>&);
};

// "headerCut" ends after the first of the two height bytes. "endMarkerMissing" drops just the
// closing FF D9, and even that must be refused.
const JpegDamage JpegDamages[] = {
    {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
    {"startMarkerOnly", [](std::vector<uint8_t>& b) { b.resize(2); }},
    {"headerCut", [](std::vector<uint8_t>& b) { b.resize(FindMarker(b, 0xC0) + 6); }},
    {"dataCutInHalf", [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"endMarkerMissing", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); }},
    {"widthZero", [](std::vector<uint8_t>& b) { SetFrameSize(b, 0, 16); }},
    {"heightZero", [](std::vector<uint8_t>& b) { SetFrameSize(b, 16, 0); }},
    {"width20000", [](std::vector<uint8_t>& b) { SetFrameSize(b, 20000, 16); }},
    {"height20000", [](std::vector<uint8_t>& b) { SetFrameSize(b, 16, 20000); }},
    {"garbage", [](std::vector<uint8_t>& b) {
       for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 151 + 7);
     }},
    {"garbageAfterStart", [](std::vector<uint8_t>& b) {
       // The first two bytes are kept, so the data still opens like a JPEG and the refusal has to
       // come from what follows.
       for (size_t i = 2; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 151 + 7);
     }},
};

void PrintTo(const JpegDamage& d, std::ostream* os) { *os << d.name; }

class JpegRejects : public testing::TestWithParam<JpegDamage> {};

TEST_P(JpegRejects, FalseAndEmpty) {
  std::vector<uint8_t> bytes = ImageFile::EncodeJPEG(Pattern(16, 16));
  GetParam().damage(bytes);
  TBitmap24 b = Pattern(2, 2);
  EXPECT_FALSE(ImageFile::DecodeJPEG(bytes.data(), bytes.size(), b));
  EXPECT_TRUE(b.Empty());
}

INSTANTIATE_TEST_SUITE_P(Damaged, JpegRejects, testing::ValuesIn(JpegDamages),
                         [](const testing::TestParamInfo<JpegDamage>& info) { return info.param.name; });

// The largest resident size the process has had, in bytes.
size_t PeakResident() {
  // Linux gives this figure in kilobytes, hence the factor. It is a peak and does not fall when
  // memory is freed, so the caller looks at its growth across one step.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<size_t>(usage.ru_maxrss) * 1024;
}

// The reader takes the promised picture at once; the rows the data never
// reaches must cost no resident memory.
TEST(Jpeg, HeaderPromisingTheLargestPictureCostsNoResidentMemory) {
  std::vector<uint8_t> bytes = ImageFile::EncodeJPEG(Pattern(16, 16));
  const int side = ImageFile::MaxImageSide;
  SetFrameSize(bytes, side, side);
  // Three bytes for each of 16384 × 16384 pixels make 805306368. Starting with a size_t keeps the
  // whole product out of int. The growth allowed below is a quarter of that, 201326592 bytes.
  const size_t promised = size_t{3} * side * side;
  const size_t before = PeakResident();
  TBitmap24 b;
  std::string reason;
  EXPECT_FALSE(ImageFile::Decode(bytes.data(), bytes.size(), b, &reason));
  EXPECT_EQ(reason, "damaged or unsupported JPEG data");
  EXPECT_TRUE(b.Empty());
  // Under AddressSanitizer the picture's shadow, an eighth of it, is written.
  EXPECT_LT(PeakResident() - before, promised / 4);
}

// Black must hold however the memory was used before: a picture freed
// and one of the same, a smaller or a larger size taken again.
TEST(Bitmap, SetSizeFillsWithBlack) {
  for (const auto& [width, height] : {std::pair{600, 400}, std::pair{300, 200}, std::pair{900, 700}}) {
    // White memory is released just before, so the allocator may hand it out again. The 7 × 7
    // bitmap is white too, so SetSize must clear both reused memory and its own old pixels.
    auto used = std::make_unique<TBitmap24>(600, 400);
    used->Fill(MakeColor(255, 255, 255));
    used.reset();
    TBitmap24 b(7, 7);
    b.Fill(MakeColor(255, 255, 255));
    b.SetSize(width, height);
    ASSERT_EQ(b.Width(), width);
    // Bytes other than zero are counted and checked once, so a failure gives one message and not
    // one for each of up to 1890000 bytes.
    size_t lit = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width * 3; ++x) lit += b.ScanLine(y)[x] != 0;
    EXPECT_EQ(lit, 0u) << width << " x " << height;
  }
}

TEST(Bitmap, CopiesAndMovesKeepPixelsApart) {
  TBitmap24 original = Pattern(5, 3);
  TBitmap24 copy = original;
  // Changing the copy must leave the original equal to a fresh pattern, which shows that they
  // share no pixels.
  copy.SetPixel(0, 0, MakeColor(1, 2, 3));
  EXPECT_EQ(original, Pattern(5, 3));
  TBitmap24 moved = std::move(copy);
  EXPECT_EQ(moved.Pixel(0, 0), MakeColor(1, 2, 3));
  // A bitmap that was moved from must be empty and still usable, as the next assignment fills it
  // again.
  EXPECT_TRUE(copy.Empty());
  copy = moved;
  EXPECT_EQ(copy, moved);
}

TEST(Jpeg, EmptyPictureWritesNothing) {
  EXPECT_TRUE(ImageFile::EncodeJPEG(TBitmap24()).empty());
  TempDir dir;
  EXPECT_FALSE(ImageFile::WriteJPEG(dir.File("empty.jpg"), TBitmap24()));
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.jpg")));
}

// ---- PNG ----

uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  // Highest byte first, the reverse of PutLE: 00 00 00 07 gives 7. The four bytes must exist.
  return (b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

TEST(Png, SignatureAndHeader) {
  TempDir dir;
  ASSERT_TRUE(ImageFile::WritePNG(dir.File("p.png"), Pattern(7, 5)));
  const std::vector<uint8_t> b = ReadBytes(dir.File("p.png"));
  // 33 bytes are the 8 of the signature plus the first chunk: 4 of length, 4 of type, 13 of data
  // and 4 of checksum. That puts the type at 12, the width at 16 and the height at 20.
  ASSERT_GT(b.size(), 33u);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
  EXPECT_EQ(BE32(b, 16), 7u);
  EXPECT_EQ(BE32(b, 20), 5u);
  EXPECT_EQ(b[24], 8);  // bits per channel
  EXPECT_EQ(b[25], 2);  // truecolour
  // The closing chunk has no data, so its type stands just before the 4 checksum bytes that end
  // the file.
  EXPECT_EQ(std::string(b.end() - 8, b.end() - 4), "IEND");
}

// ---- decoding by content ----

TEST(DecodeByContent, EachEncodingReadsBackWhateverItsName) {
  const TBitmap24 picture = Pattern(7, 5);
  for (const std::vector<uint8_t>& bytes : {ImageFile::EncodePNG(picture), ImageFile::EncodeBMP(picture)}) {
    TBitmap24 read;
    ASSERT_TRUE(ImageFile::Decode(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, picture);
  }
  // JPEG changes colours, so its result is compared with that of the JPEG reader and not with the
  // picture.
  const std::vector<uint8_t> jpeg = ImageFile::EncodeJPEG(picture);
  TBitmap24 viaDecode, viaJpeg;
  ASSERT_TRUE(ImageFile::Decode(jpeg.data(), jpeg.size(), viaDecode));
  ASSERT_TRUE(ImageFile::DecodeJPEG(jpeg.data(), jpeg.size(), viaJpeg));
  EXPECT_EQ(viaDecode, viaJpeg);
}

TEST(DecodeByContent, DamagedOrForeignBytesRejected) {
  std::vector<uint8_t> png = ImageFile::EncodePNG(Pattern(7, 5));
  png.resize(png.size() / 2);
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  // The three inputs are a PNG cut in half, plain text, and a single byte too short to identify a
  // JPEG.
  for (const std::vector<uint8_t>& bytes : {png, text, std::vector<uint8_t>{0xFF}}) {
    TBitmap24 read(2, 2);
    EXPECT_FALSE(ImageFile::Decode(bytes.data(), bytes.size(), read));
    EXPECT_TRUE(read.Empty());
  }
}

// ---- writers go through the atomic file write ----

TEST(ImageWrite, FolderTargetFailsAndStays) {
  TempDir dir;
  const std::string target = dir.File("picture.bmp");
  std::filesystem::create_directory(target);
  // A file inside shows afterwards that the folder was neither replaced nor emptied. The final
  // count of one entry shows that no temporary file was left next to it.
  testsupport::WriteText(target + "/inside", "kept");
  EXPECT_FALSE(ImageFile::WriteBMP(target, Pattern(3, 3)));
  EXPECT_FALSE(ImageFile::WriteJPEG(target, Pattern(3, 3)));
  EXPECT_FALSE(ImageFile::WritePNG(target, Pattern(3, 3)));
  EXPECT_TRUE(std::filesystem::is_directory(target));
  EXPECT_EQ(testsupport::ReadText(target + "/inside"), "kept");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// Linux accepts opening this device but fails its writes for lack of space, so the error must
// travel back through the writer.
TEST(ImageWrite, FullDeviceFails) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(ImageFile::WriteBMP("/dev/full", Pattern(3, 3)));
}

TEST(ImageWrite, OverwriteReplacesWholeFileAndLeavesNoTemporary) {
  TempDir dir;
  const std::string target = dir.File("p.bmp");
  // The old file is far longer than the 54 + 2 × 8 = 70 bytes that replace it, so any part left
  // over would break the comparison.
  testsupport::WriteText(target, std::string(10000, 'x'));
  ASSERT_TRUE(ImageFile::WriteBMP(target, Pattern(2, 2)));
  EXPECT_EQ(ReadBytes(target), ImageFile::EncodeBMP(Pattern(2, 2)));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// ---- any picture, by its content ----

struct EncodedCase {
  // Used as the test name, so it is limited to letters, digits and underscores.
  const char* name;
  std::vector<uint8_t> (*encode)(const TBitmap24&);
};

class DecodeByContent : public testing::TestWithParam<EncodedCase> {};

// The formats of stb_image's reach give back exactly the pixels written, and
// the header announces the size the decoder gives.
TEST_P(DecodeByContent, GivesThePixelsWritten) {
  const TBitmap24 picture = Pattern(7, 5);
  const std::vector<uint8_t> bytes = GetParam().encode(picture);
  TBitmap24 decoded;
  std::string reason;
  ASSERT_TRUE(ImageFile::Decode(bytes.data(), bytes.size(), decoded, &reason)) << reason;
  EXPECT_EQ(decoded, picture);
  // ImageSize gets the same bytes separately from the decoder, so this catches the two disagreeing
  // about a format.
  int64_t width = 0, height = 0;
  ASSERT_TRUE(ImageFile::ImageSize(bytes.data(), bytes.size(), width, height));
  EXPECT_EQ(width, 7);
  EXPECT_EQ(height, 5);
}

// The TGA encoder needs a second argument, so small lambdas fix it to plain or run-length and fit
// the common pointer type.
INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeByContent,
    testing::Values(EncodedCase{"png", ImageFile::EncodePNG}, EncodedCase{"bmp", ImageFile::EncodeBMP},
                    EncodedCase{"tga", [](const TBitmap24& b) { return picturebytes::Tga(b, false); }},
                    EncodedCase{"tga_rle", [](const TBitmap24& b) { return picturebytes::Tga(b, true); }},
                    EncodedCase{"gif", picturebytes::Gif}, EncodedCase{"psd", picturebytes::Psd}),
    [](const testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

// A run-length TGA of long runs is a different file from the plain one, with
// the same picture.
TEST(DecodeByContent, RunLengthTgaPacksRuns) {
  TBitmap24 picture(40, 3);
  picture.Fill(MakeColor(10, 200, 30));
  // One pixel of another colour interrupts the middle row, so the decoder must switch from a run
  // to a single pixel and back.
  picture.SetPixel(5, 1, MakeColor(1, 2, 3));
  const std::vector<uint8_t> packed = picturebytes::Tga(picture, true);
  // The plain file takes 18 header bytes and 120 × 3 of pixels, 378 in all, so the packed one must
  // stay below 94.
  EXPECT_LT(packed.size(), picturebytes::Tga(picture, false).size() / 4);
  TBitmap24 decoded;
  ASSERT_TRUE(ImageFile::Decode(packed.data(), packed.size(), decoded));
  EXPECT_EQ(decoded, picture);
}

// JPEG and BMP keep their own readers: the same pixels as those give.
TEST(DecodeByContent, JpegAndBmpGiveTheirReadersPixels) {
  const std::vector<uint8_t> jpeg = ImageFile::EncodeJPEG(Gradient(21, 13));
  TBitmap24 byContent, byReader;
  ASSERT_TRUE(ImageFile::Decode(jpeg.data(), jpeg.size(), byContent));
  ASSERT_TRUE(ImageFile::DecodeJPEG(jpeg.data(), jpeg.size(), byReader));
  EXPECT_EQ(byContent, byReader);
  const std::vector<uint8_t> bmp = ImageFile::EncodeBMP(Pattern(6, 4));
  // The target still holds the 21 × 13 JPEG picture, so decoding must replace its size as well as
  // its pixels.
  ASSERT_TRUE(ImageFile::Decode(bmp.data(), bmp.size(), byContent));
  EXPECT_EQ(byContent, Pattern(6, 4));
}

// A BMP header of the given sides, without its pixels.
std::vector<uint8_t> BmpHeaderOnly(int32_t width, int32_t height) {
  // A 1 × 1 bitmap encodes to 58 bytes, and cutting at 54 removes its one padded row. Only the
  // sides are patched, so the size fields still describe the small picture.
  std::vector<uint8_t> bytes = ImageFile::EncodeBMP(TBitmap24(1, 1));
  bytes.resize(54);
  PutLE(bytes, 18, static_cast<uint32_t>(width), 4);
  PutLE(bytes, 22, static_cast<uint32_t>(height), 4);
  return bytes;
}

struct RefusedCase {
  const char* what;
  std::vector<uint8_t> bytes;
  // The start of the message is enough, so longer explanations with details behind it also match.
  const char* reason;
};

TEST(DecodeByContent, RefusalsSayWhy) {
  std::vector<uint8_t> png = ImageFile::EncodePNG(Pattern(9, 9));
  png.resize(png.size() / 2);
  const std::string text = "newmtl not a picture\n";
  // A 21-byte file whose header is changed to 16000 × 9000. Both sides are within the limit of
  // 16384, so it is refused for claiming far more pixels than so few bytes can give.
  std::vector<uint8_t> claim = picturebytes::Tga(TBitmap24(1, 1), false);
  PutLE(claim, 12, 16000, 2);
  PutLE(claim, 14, 9000, 2);
  const RefusedCase cases[] = {
      {"empty", {}, "an empty file"},
      {"text", {text.begin(), text.end()}, "not a picture in a format that can be read"},
      {"cut PNG", png, "damaged picture data"},
      {"JPEG start only", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}, "damaged or unsupported JPEG data"},
      {"BMP without pixels", BmpHeaderOnly(4, 4), "damaged or unsupported BMP data"},
      {"wide BMP", BmpHeaderOnly(20000, 1), "20000 x 1 pixels, more than 16384 a side"},
      {"PSD of no rows", picturebytes::Psd(TBitmap24(5, 0)), "a picture without pixels"},
      {"TGA claiming much", claim, "16000 x 9000 pixels claimed by a file of 21 bytes"},
  };
  for (const RefusedCase& c : cases) {
    TBitmap24 decoded(2, 2);
    std::string reason;
    EXPECT_FALSE(ImageFile::Decode(c.bytes.data(), c.bytes.size(), decoded, &reason)) << c.what;
    EXPECT_TRUE(decoded.Empty()) << c.what;
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
  }
}

}  // namespace
