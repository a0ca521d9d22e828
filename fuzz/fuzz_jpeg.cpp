// Any bytes as a JPEG file: the reader gives a picture within the size
// limits or refuses the bytes and leaves the bitmap empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBitmap24 picture;
  if (!ImageFile::DecodeJPEG(data, size, picture)) {
    if (!picture.Empty()) std::abort();
    return 0;
  }
  if (picture.Empty() || picture.Width() > ImageFile::MaxImageSide || picture.Height() > ImageFile::MaxImageSide)
    std::abort();
  return 0;
}
