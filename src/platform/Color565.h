#pragma once
// The 16-bit colour of the handheld's screen: the high 5 bits of red, 6 of
// green and 5 of blue. The exported bitmaps store it and a preview shows it.
#include <cstdint>

#include "platform/Bitmap24.h"

inline constexpr uint16_t PackRGB565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

// The colour a 16-bit pixel is shown in: each channel's high bits repeated
// into its low ones, so that full scale stays full scale.
inline constexpr TColor ExpandRGB565(uint16_t colour) {
  const int r5 = colour >> 11, g6 = (colour >> 5) & 0x3F, b5 = colour & 0x1F;
  return MakeColor(r5 << 3 | r5 >> 2, g6 << 2 | g6 >> 4, b5 << 3 | b5 >> 2);
}

inline constexpr TColor ReduceToRGB565(TColor colour) {
  return ExpandRGB565(PackRGB565(static_cast<uint8_t>(ColorR(colour)), static_cast<uint8_t>(ColorG(colour)),
                                 static_cast<uint8_t>(ColorB(colour))));
}

// Every pixel as the handheld's screen shows it.
void ReduceToRGB565(TBitmap24& picture);
