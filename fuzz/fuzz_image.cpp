// Any bytes as a picture recognised by its content: the decoder gives a
// picture within the size limits, of the size its header announced, or
// refuses the bytes with a reason and leaves the bitmap empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBitmap24 picture;
  std::string reason;
  if (!ImageFile::Decode(data, size, picture, &reason)) {
    if (!picture.Empty() || reason.empty()) std::abort();
    return 0;
  }
  if (picture.Empty() || picture.Width() > ImageFile::MaxImageSide || picture.Height() > ImageFile::MaxImageSide)
    std::abort();
  int64_t width = 0, height = 0;
  if (!ImageFile::ImageSize(data, size, width, height) || width != picture.Width() || height != picture.Height())
    std::abort();
  return 0;
}
