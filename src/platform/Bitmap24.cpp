/*
 * Holds a 24-bit picture as one block of rows, three bytes a pixel in the order blue, green, red,
 * with each row padded to a multiple of four bytes. SetSize makes a zeroed block and sets the size
 * that the pixel access, Fill and comparison rely on. Copies duplicate the whole block, while
 * moves hand it over and leave the source with zero dimensions.
 */
#include "platform/Bitmap24.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {
// calloc rather than a zero-filled vector: large blocks come from the
// system already zeroed, and a page is only made resident when written.
uint8_t* Allocate(size_t bytes, bool zeroed) {
  if (bytes == 0) return nullptr;
  void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (!block) throw std::bad_alloc();
  return static_cast<uint8_t*>(block);
}
}  // namespace

TBitmap24::TBitmap24(const TBitmap24& other)
    : width_(other.width_), height_(other.height_), stride_(other.stride_), data_(Allocate(other.Bytes(), false)) {
  if (data_) std::memcpy(data_.get(), other.data_.get(), Bytes());
}

TBitmap24::TBitmap24(TBitmap24&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)), data_(std::move(other.data_)) {}

TBitmap24& TBitmap24::operator=(const TBitmap24& other) {
  // The copy is completed in a temporary before the move, so a failed allocation leaves this
  // picture as it was.
  if (this != &other) *this = TBitmap24(other);
  return *this;
}

TBitmap24& TBitmap24::operator=(TBitmap24&& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  stride_ = std::exchange(other.stride_, 0);
  data_ = std::move(other.data_);
  return *this;
}

// ReadSlack is counted only when there are rows, so an empty picture gives 0 and its copy
// allocates nothing.
size_t TBitmap24::Bytes() const {
  const size_t rows = static_cast<size_t>(stride_) * height_;
  return rows ? rows + ReadSlack : 0;
}

// The old rows are given back before the new ones are taken; a failed
// allocation leaves the picture empty.
void TBitmap24::SetSize(int width, int height) {
  *this = TBitmap24();
  if (width <= 0 || height <= 0) return;
  // Rounds up to a multiple of 4: width 5 needs 15 bytes and gets 16.
  const int stride = (width * 3 + 3) & ~3;
  data_.reset(Allocate(static_cast<size_t>(stride) * height + ReadSlack, true));
  width_ = width;
  height_ = height;
  stride_ = stride;
}

// x and y must lie inside the picture.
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
  // The first row serves as the pattern for the others, padding included.
  for (int y = 1; y < height_; ++y) std::memcpy(ScanLine(y), row, stride_);
}

bool TBitmap24::operator==(const TBitmap24& other) const {
  if (width_ != other.width_ || height_ != other.height_) return false;
  // Compares pixel bytes only, so differing row padding does not matter.
  for (int y = 0; y < height_; ++y)
    if (std::memcmp(ScanLine(y), other.ScanLine(y), static_cast<size_t>(width_) * 3) != 0) return false;
  return true;
}
