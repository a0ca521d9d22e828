/*
 * Converts a source picture to one of the Palm pixel depths and streams it out. Setting a source
 * or options runs the conversion at once: it derives the size in low-density pixels, gives the
 * converted picture the format and palette of the depth, and copies the pixels over, matching
 * colours to the nearest palette entry. Saving then writes the header and packs the converted rows
 * one by one through a shared buffer. Setting a source also resets the depth from the picture's
 * own format, so options that must hold are set after the source.
 */
#include "export/QVBitmap.h"

#include <algorithm>
#include <cstring>

#include "export/PALMOSPalettes.h"
#include "export/QVdefinitions.h"
#include "platform/ByteStream.h"
#include "platform/Color565.h"
#include "platform/Exception.h"

// ---- TPixelBitmap ----

void TPixelBitmap::SetFormat(TPixelFormat format, std::span<const uint32_t> palette) {
  format_ = format;
  palette_.assign(palette.begin(), palette.end());
  Allocate();
}

void TPixelBitmap::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  Allocate();
}

void TPixelBitmap::Assign(const TBitmap24& bitmap) {
  // The format goes first, because Allocate, called through SetSize, derives the stride from it.
  format_ = TPixelFormat::pf24bit;
  palette_.clear();
  SetSize(bitmap.Width(), bitmap.Height());
  // Copies pixel bytes alone; the padding at the end of a row keeps the zeros from Allocate.
  for (int y = 0; y < height_; ++y) std::memcpy(ScanLine(y), bitmap.ScanLine(y), static_cast<size_t>(width_) * 3);
}

int TPixelBitmap::BitsPerPixel() const {
  switch (format_) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: break;
  }
  return 24;
}

void TPixelBitmap::Allocate() {
  // Rounds the row up to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  stride_ = (width_ * BitsPerPixel() + 31) / 32 * 4;
  data_.assign(static_cast<size_t>(stride_) * height_, 0);
}

// Coordinates are not checked, so the caller keeps them inside the picture. An index past the end
// of the palette reads as black.
uint32_t TPixelBitmap::Color(int x, int y) const {
  const uint8_t* row = ScanLine(y);
  unsigned index = 0;
  switch (format_) {
    case TPixelFormat::pf24bit: {
      const uint8_t* p = row + x * 3;
      return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    case TPixelFormat::pf8bit: index = row[x]; break;
    case TPixelFormat::pf4bit: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
    case TPixelFormat::pf1bit: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
  }
  return index < palette_.size() ? palette_[index] : 0;
}

void TPixelBitmap::SetColor(int x, int y, uint32_t rgb) {
  uint8_t* row = ScanLine(y);
  if (format_ == TPixelFormat::pf24bit) {
    row[x * 3] = static_cast<uint8_t>(rgb);
    row[x * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
    row[x * 3 + 2] = static_cast<uint8_t>(rgb >> 16);
    return;
  }
  const int bits = BitsPerPixel();
  const int perByte = 8 / bits;
  // Counts from the high end of the byte, to match Color. At 1 bit, x = 10 is pixel 2 of byte 1:
  // shift (8 - 1 - 2) * 1 = 5, mask 0x20. At 8 bits the shift is 0 and the mask covers the byte.
  const int shift = (perByte - 1 - x % perByte) * bits;
  const uint8_t mask = static_cast<uint8_t>(((1 << bits) - 1) << shift);
  uint8_t& byte = row[x / perByte];
  byte = static_cast<uint8_t>((byte & ~mask) | ((NearestIndex(rgb) << shift) & mask));
}

uint8_t TPixelBitmap::NearestIndex(uint32_t rgb) const {
  auto channelDistance = [](uint32_t a, uint32_t b, int shift) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    return d * d;
  };
  size_t best = 0;
  // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always
  // replaces it. An empty palette gives index 0.
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < palette_.size(); ++i) {
    const uint32_t c = palette_[i];
    const int distance = channelDistance(c, rgb, 16) + channelDistance(c, rgb, 8) + channelDistance(c, rgb, 0);
    // The strict comparison keeps the lowest index on a tie. The 2-bit table relies on this: its
    // unused entries 4 to 15 are black like entry 3, and a higher index would not fit two bits.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return static_cast<uint8_t>(best);
}

// ---- TQVBitmap ----

namespace {

// Bytes of a row that carry pixels; 0 for an unknown depth.
int32_t DataBytesFor(int32_t pixelSize, int32_t width) {
  // Partial bytes round up: 5 pixels at 2 bits give (5 + 3) / 4 = 2 bytes.
  switch (pixelSize) {
    case 1: return (width + 7) / 8;
    case 2: return (width + 3) / 4;
    case 4: return (width + 1) / 2;
    case 8: return width;
    case 16: return 2 * width;
  }
  return 0;
}

// Depth whose row layout a picture of this format is stored with, when the
// requested depth is none of the table.
int32_t DepthOfFormat(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit: return 1;
    case TPixelFormat::pf4bit: return 4;
    case TPixelFormat::pf8bit: return 8;
    case TPixelFormat::pf24bit: break;
  }
  return 16;
}

}  // namespace

int32_t TQVBitmap::RowLayoutDepth() const {
  // A width of 1 serves as a probe: a depth of the table needs at least one byte for it, an
  // unknown depth gives 0.
  return DataBytesFor(PixelSize, 1) > 0 ? PixelSize : DepthOfFormat(ConvertedBitmap.Format());
}

TQVBitmap::TQVBitmap() : ConvertedFormat(ConvertedBitmap.Format()) {}

int32_t TQVBitmap::ConvertedSize(int32_t sourceSize, int32_t density) {
  // Both divisions truncate, in this order, as in Convert: 101 pixels at density 144 give 50
  // low-density pixels and so 100 converted ones.
  return sourceSize * 72 / density * density / 72;
}

int32_t TQVBitmap::RowBytesFor(int32_t pixelSize, int32_t width) {
  const int32_t data = DataBytesFor(pixelSize, width);
  // Rows end on a 16-bit boundary: 20 pixels at 1 bit take 3 bytes and are stored as 4. Rows of
  // 16-bit pixels are even already.
  return pixelSize == 16 ? data : data + data % 2;
}

void TQVBitmap::SetSource(const TBitmap24& bitmap) {
  SourceBitmap.Assign(bitmap);
  SourceChanged();
}

void TQVBitmap::SetSource(const TPixelBitmap& bitmap) {
  SourceBitmap = bitmap;
  SourceChanged();
}

void TQVBitmap::SourceChanged() {
  DetectPixelSize(SourceBitmap);
  Convert();
}

void TQVBitmap::DetectPixelSize(const TPixelBitmap& bitmap) {
  switch (bitmap.Format()) {
    case TPixelFormat::pf1bit: PixelSize = 1; break;
    case TPixelFormat::pf8bit: PixelSize = 8; break;
    case TPixelFormat::pf4bit:
      // Depths 2 and 4 share the 4-bit format, so the palette tells them apart. The comparison
      // covers the length too: a palette of just the four greys counts as depth 4.
      PixelSize = std::ranges::equal(bitmap.Palette(), PalmPalette2Bit) ? 2 : 4;
      break;
    case TPixelFormat::pf24bit: PixelSize = 16; break;
  }
}

void TQVBitmap::SetOptions(const TQVBitmapOptions& options) {
  PixelSize = options.PixelSize;
  // Must not be 0, as Convert divides by it.
  Density = options.Density;
  TransparentValue = options.TransparentValue;
  Convert();
}

void TQVBitmap::SetConvertedFormat() {
  // An unlisted depth leaves the format and palette as they were, and RowLayoutDepth then falls
  // back on that format.
  switch (PixelSize) {
    case 1: ConvertedBitmap.SetFormat(TPixelFormat::pf1bit, PalmPalette1Bit); break;
    case 2: ConvertedBitmap.SetFormat(TPixelFormat::pf4bit, PalmPalette2Bit); break;
    case 4: ConvertedBitmap.SetFormat(TPixelFormat::pf4bit, PalmPalette4Bit); break;
    case 8: ConvertedBitmap.SetFormat(TPixelFormat::pf8bit, PalmPalette8Bit); break;
    case 16: ConvertedBitmap.SetFormat(TPixelFormat::pf24bit, {}); break;
  }
}

void TQVBitmap::Convert() {
  // Size in low-density pixels, rounded down; the converted picture is Density / 72 times as
  // large.
  Width = SourceBitmap.Width() * 72 / Density;
  Height = SourceBitmap.Height() * 72 / Density;
  SetConvertedFormat();
  ConvertedBitmap.SetSize(Width * Density / 72, Height * Density / 72);
  // Read after SetConvertedFormat, since for an unlisted depth the layout follows the converted
  // format.
  const int32_t depth = RowLayoutDepth();
  DataBytesPerRow = DataBytesFor(depth, ConvertedBitmap.Width());
  RowBytes = RowBytesFor(depth, ConvertedBitmap.Width());

  // The converted picture is never larger than the source: what lies past
  // its right or bottom edge is dropped.
  const bool sameFormat = ConvertedBitmap.Format() == TPixelFormat::pf24bit &&
                          SourceBitmap.Format() == TPixelFormat::pf24bit;
  for (int y = 0; y < ConvertedBitmap.Height(); ++y) {
    if (sameFormat) {
      std::memcpy(ConvertedBitmap.ScanLine(y), SourceBitmap.ScanLine(y),
                  static_cast<size_t>(ConvertedBitmap.Width()) * 3);
      continue;
    }
    for (int x = 0; x < ConvertedBitmap.Width(); ++x) ConvertedBitmap.SetColor(x, y, SourceBitmap.Color(x, y));
  }
  ConvertedFormat = ConvertedBitmap.Format();
  ConvertedWidth = ConvertedBitmap.Width();
  ConvertedHeight = ConvertedBitmap.Height();
}

// Needs RowBytes to fit RowBuffer, which SaveToStream checks before its first call.
void TQVBitmap::FillRowData(int y) {
  const uint8_t* row = ConvertedBitmap.ScanLine(y);
  uint8_t* out = RowBuffer.data();
  switch (RowLayoutDepth()) {
    case 2:
      // Four pixels from two 4-bit bytes: the low two bits of each index.
      for (int32_t i = 0; i < DataBytesPerRow; ++i) {
        // Indexes 1, 2, 3, 0 arrive as 0x12 0x30 and leave as 0x40 | 0x20 | 0x0C | 0x00 = 0x6C.
        // The 4-byte row padding keeps the second byte readable when the width is no multiple of
        // 4.
        const uint8_t a = row[2 * i], b = row[2 * i + 1];
        out[i] = static_cast<uint8_t>(((a & 0x30) << 2) | ((a & 0x03) << 4) | ((b & 0x30) >> 2) | (b & 0x03));
      }
      break;
    case 16:
      // 5-6-5 RGB, high byte first, from blue, green, red bytes.
      for (int32_t x = 0; x < ConvertedWidth; ++x) {
        const uint16_t pixel = PackRGB565(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        out[2 * x] = static_cast<uint8_t>(pixel >> 8);
        out[2 * x + 1] = static_cast<uint8_t>(pixel);
      }
      break;
    default:
      // Depths 1, 4 and 8 are stored as the scan line holds them, leftmost pixel in the high bits.
      std::memcpy(out, row, static_cast<size_t>(DataBytesPerRow));
  }
  // Fills the byte that RowBytesFor adds to an odd row.
  std::fill(out + DataBytesPerRow, out + RowBytes, 0xFF);
}

void TQVBitmap::SaveToStream(ByteStream* stream) {
  // Emptiness follows the source, not the converted size: a source one pixel wide at density 144
  // converts to width 0 and still gets its header.
  if (IsEmpty || ConvertedWidth == 0 || ConvertedHeight == 0)
    IsEmpty = SourceBitmap.Empty();
  else
    IsEmpty = false;
  if (IsEmpty || stream == nullptr) return;
  // Checked before the first write, so a refused picture leaves nothing in the stream. At 16 bits
  // the limit is 5000 pixels.
  if (RowBytes > RowBufferSize)
    throw EQV3DStreamFileDB("Bitmap row of " + std::to_string(RowBytes) + " bytes exceeds the row buffer of " +
                            std::to_string(RowBufferSize) + " bytes");

  Signature = QVBitmapSignature;
  Version = QVBitmapVersion;
  stream->WriteString(Signature);
  // Width and Height are in low-density pixels, whereas RowBytes spans the converted width; a
  // reader scales the height by Density / 72 to get the row count.
  stream->WriteBE16(static_cast<uint16_t>(Width));
  stream->WriteBE16(static_cast<uint16_t>(Height));
  stream->WriteBE16(static_cast<uint16_t>(RowBytes));
  stream->WriteU8(static_cast<uint8_t>(PixelSize));
  stream->WriteU8(static_cast<uint8_t>(Version));
  stream->WriteBE16(static_cast<uint16_t>(Density));
  stream->WriteBE32(TransparentValue);
  for (int y = 0; y < ConvertedBitmap.Height(); ++y) {
    FillRowData(y);
    stream->Write(RowBuffer.data(), static_cast<size_t>(RowBytes));
  }
}
