// Any bytes as a Windows bitmap: the reader gives a picture within the size
// limits, which writes and reads back unchanged, or refuses the bytes and
// leaves the bitmap empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBitmap24 picture;
  if (!ImageFile::DecodeBMP(data, size, picture)) {
    if (!picture.Empty()) std::abort();
    return 0;
  }
  if (picture.Empty() || picture.Width() > ImageFile::MaxImageSide || picture.Height() > ImageFile::MaxImageSide)
    std::abort();
  const std::vector<uint8_t> written = ImageFile::EncodeBMP(picture);
  TBitmap24 again;
  if (!ImageFile::DecodeBMP(written.data(), written.size(), again) || !(again == picture)) std::abort();
  return 0;
}
