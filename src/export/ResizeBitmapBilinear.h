#pragma once
// Resizes a 24-bit picture in place with an inverse-distance blend of the
// two or four source pixels around each sample point. The exported textures
// are made from its bytes, so the arithmetic is fixed to the last bit: it
// runs in 80-bit extended precision with the intermediate values rounded to
// double where the texture pipeline of the device tools did.
#include <cstdint>

#include "platform/Bitmap24.h"

void ResizeBitmap(TBitmap24& bitmap, int32_t newWidth, int32_t newHeight);
