/*
 * Reduces a picture in place to its 16-bit colours, pixel by pixel.
 */
#include "platform/Color565.h"

void ReduceToRGB565(TBitmap24& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 3) {
      // Red is the third byte; a red of 100 packs to 12 and expands to 99.
      const TColor shown = ExpandRGB565(PackRGB565(p[2], p[1], p[0]));
      p[0] = static_cast<uint8_t>(ColorB(shown));
      p[1] = static_cast<uint8_t>(ColorG(shown));
      p[2] = static_cast<uint8_t>(ColorR(shown));
    }
  }
}
