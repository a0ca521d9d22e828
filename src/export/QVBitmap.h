#pragma once
// Turns a picture into the Palm bitmap stream of the handheld runtime: a
// 16-byte header and the pixel rows at 1, 2, 4, 8 or 16 bits per pixel, for
// a low-density (72) or double-density (144) screen.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Bitmap24.h"

class ByteStream;

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf24bit };

// A picture at one of the formats a Palm bitmap is drawn from. Rows are
// padded to 4 bytes; indexed rows pack the leftmost pixel in the high bits,
// 24-bit rows hold blue, green, red bytes. Colours are 0xRRGGBB.
class TPixelBitmap {
public:
  // Keeps the size; the pixels become index 0 (or black).
  void SetFormat(TPixelFormat format, std::span<const uint32_t> palette);
  // The pixels become index 0 (or black); negative sizes count as 0.
  void SetSize(int width, int height);
  void Assign(const TBitmap24& bitmap);

  TPixelFormat Format() const { return format_; }
  const std::vector<uint32_t>& Palette() const { return palette_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  uint8_t* ScanLine(int y) { return data_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return data_.data() + static_cast<size_t>(y) * stride_; }

  uint32_t Color(int x, int y) const;
  // Indexed formats store the nearest palette entry: the least squared
  // distance over red, green and blue, the lowest index on a tie.
  void SetColor(int x, int y, uint32_t rgb);

private:
  int BitsPerPixel() const;
  void Allocate();
  uint8_t NearestIndex(uint32_t rgb) const;

  TPixelFormat format_ = TPixelFormat::pf24bit;
  std::vector<uint32_t> palette_;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<uint8_t> data_;
};

struct TQVBitmapOptions {
  int32_t PixelSize = 16;
  int32_t Density = 72;
  uint32_t TransparentValue = 0xFFFFFFFF;
};

class TQVBitmap {
public:
  // Rows are converted one at a time through a buffer of this size.
  static constexpr int32_t RowBufferSize = 10000;

  TQVBitmap();

  void SetSource(const TBitmap24& bitmap);
  void SetSource(const TPixelBitmap& bitmap);
  void SetOptions(const TQVBitmapOptions& options);
  // Writes nothing for an empty source. Raises EQV3DStreamFileDB when a row
  // would not fit the row buffer.
  void SaveToStream(ByteStream* stream);

  void SourceChanged();
  void DetectPixelSize(const TPixelBitmap& bitmap);
  void Convert();

  // Side of the picture that a source side gives at a density: whole
  // low-density pixels, each Density / 72 pixels across.
  static int32_t ConvertedSize(int32_t sourceSize, int32_t density);
  // Bytes of a stored row of `width` pixels; 0 for an unknown depth.
  static int32_t RowBytesFor(int32_t pixelSize, int32_t width);

  std::string Signature;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t RowBytes = 0;
  int32_t PixelSize = 8;
  int32_t Version = 0;
  int32_t Density = 72;
  uint32_t TransparentValue = 0xFFFFFFFF;
  TPixelBitmap ConvertedBitmap;
  TPixelBitmap SourceBitmap;
  bool IsEmpty = true;
  TPixelFormat ConvertedFormat;
  int32_t ConvertedWidth = 0;
  int32_t ConvertedHeight = 0;
  int32_t DataBytesPerRow = 0;

private:
  void SetConvertedFormat();
  // The depth whose row layout is written: PixelSize, or for a depth
  // outside the table the one of the picture's unchanged format.
  int32_t RowLayoutDepth() const;
  void FillRowData(int y);

  std::array<uint8_t, RowBufferSize> RowBuffer{};
};
