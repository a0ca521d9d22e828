#pragma once
// A 24-bit picture: rows of blue, green, red bytes, top row first. Rows are
// contiguous and `Stride()` bytes apart (3 × width rounded up to 4), so a
// toolkit can show the memory in place and BMP rows are written as they are.
#include <cstddef>
#include <cstdint>
#include <vector>

class TBitmap24 {
public:
  TBitmap24() = default;
  TBitmap24(int width, int height) { SetSize(width, height); }

  // Resizes and fills with black; negative sizes count as 0.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  uint8_t* ScanLine(int y) { return data_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return data_.data() + static_cast<size_t>(y) * stride_; }
  uint8_t* Bits() { return data_.data(); }
  const uint8_t* Bits() const { return data_.data(); }

  // Colour as 0x00BBGGRR (red in the low byte), the layout of window colours.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t color);
  void Fill(uint32_t color);

  bool operator==(const TBitmap24& other) const;

private:
  // Bytes kept past the last row, so that eight pixels from any pixel on
  // can be read and written back as one block.
  static constexpr size_t ReadSlack = 32;

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<uint8_t> data_;
};

// Window colour, red in the low byte.
using TColor = uint32_t;

// Window colour channels.
inline constexpr uint32_t MakeColor(int r, int g, int b) {
  return static_cast<uint32_t>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr int ColorR(uint32_t c) { return c & 0xFF; }
inline constexpr int ColorG(uint32_t c) { return (c >> 8) & 0xFF; }
inline constexpr int ColorB(uint32_t c) { return (c >> 16) & 0xFF; }
