#pragma once
// A 24-bit picture: rows of blue, green, red bytes, top row first. Rows are
// contiguous and `Stride()` bytes apart (3 × width rounded up to 4), so a
// toolkit can show the memory in place and BMP rows are written as they are.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

class TBitmap24 {
public:
  TBitmap24() = default;
  TBitmap24(int width, int height) { SetSize(width, height); }
  TBitmap24(const TBitmap24& other);
  TBitmap24(TBitmap24&& other) noexcept;
  TBitmap24& operator=(const TBitmap24& other);
  TBitmap24& operator=(TBitmap24&& other) noexcept;

  // Resizes and fills with black; negative sizes count as 0. The black
  // comes zeroed from the system, so rows cost resident memory only once
  // they are written.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }

  uint8_t* ScanLine(int y) { return data_.get() + static_cast<size_t>(y) * stride_; }
  const uint8_t* ScanLine(int y) const { return data_.get() + static_cast<size_t>(y) * stride_; }
  uint8_t* Bits() { return data_.get(); }
  const uint8_t* Bits() const { return data_.get(); }

  // Colour as 0x00BBGGRR (red in the low byte), the layout of window colours.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t color);
  void Fill(uint32_t color);

  bool operator==(const TBitmap24& other) const;

private:
  // Bytes kept past the last row, so that eight pixels from any pixel on
  // can be read and written back as one block.
  static constexpr size_t ReadSlack = 32;

  struct TFree {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  using TBytes = std::unique_ptr<uint8_t[], TFree>;
  // The rows and the slack; none for an empty picture.
  size_t Bytes() const;

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  TBytes data_;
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
