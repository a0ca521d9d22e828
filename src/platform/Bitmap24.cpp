#include "platform/Bitmap24.h"

#include <algorithm>
#include <cstring>

void TBitmap24::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (width_ == 0 || height_ == 0) width_ = height_ = 0;
  stride_ = (width_ * 3 + 3) & ~3;
  const size_t bytes = static_cast<size_t>(stride_) * height_;
  data_.assign(bytes ? bytes + ReadSlack : 0, 0);
}

uint32_t TBitmap24::Pixel(int x, int y) const {
  const uint8_t* p = ScanLine(y) + x * 3;
  return MakeColor(p[2], p[1], p[0]);
}

void TBitmap24::SetPixel(int x, int y, uint32_t color) {
  uint8_t* p = ScanLine(y) + x * 3;
  p[0] = static_cast<uint8_t>(ColorB(color));
  p[1] = static_cast<uint8_t>(ColorG(color));
  p[2] = static_cast<uint8_t>(ColorR(color));
}

void TBitmap24::Fill(uint32_t color) {
  if (Empty()) return;
  uint8_t* row = ScanLine(0);
  for (int x = 0; x < width_; ++x) {
    row[x * 3] = static_cast<uint8_t>(ColorB(color));
    row[x * 3 + 1] = static_cast<uint8_t>(ColorG(color));
    row[x * 3 + 2] = static_cast<uint8_t>(ColorR(color));
  }
  for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), row, stride_);
}

bool TBitmap24::operator==(const TBitmap24& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  for (int y = 0; y < height_; ++y)
    if (std::memcmp(ScanLine(y), other.ScanLine(y), static_cast<size_t>(width_) * 3) != 0) return false;
  return true;
}
