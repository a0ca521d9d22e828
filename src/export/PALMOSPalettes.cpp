#include "export/PALMOSPalettes.h"

namespace {

constexpr uint32_t RGB(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

// The six-level colour cube without black, in two halves by blue level
// (0xFF..0x99, then 0x66..0x00); red varies slowest and green fastest.
// Greys and a few named colours follow; the rest is black.
constexpr std::array<uint32_t, 256> MakeSystemPalette() {
  constexpr uint32_t levels[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  std::array<uint32_t, 256> palette{};
  int i = 0;
  for (int half = 0; half < 2; ++half)
    for (uint32_t r : levels)
      for (int b = half * 3; b < half * 3 + 3; ++b)
        for (uint32_t g : levels)
          if (r != 0 || levels[b] != 0 || g != 0) palette[i++] = RGB(r, g, levels[b]);
  for (uint32_t grey : {0x11u, 0x22u, 0x44u, 0x55u, 0x77u, 0x88u, 0xAAu, 0xBBu, 0xDDu, 0xEEu})
    palette[i++] = RGB(grey, grey, grey);
  for (uint32_t named : {0xC0C0C0u, 0x800000u, 0x800080u, 0x008000u, 0x008080u}) palette[i++] = named;
  return palette;
}

constexpr std::array<uint32_t, 16> MakeGreyRamp() {
  std::array<uint32_t, 16> palette{};
  for (uint32_t i = 0; i < 16; ++i) palette[i] = 0xFFFFFF - i * 0x111111;
  return palette;
}

}  // namespace

const std::array<uint32_t, 2> PalmPalette1Bit = {0xFFFFFF, 0x000000};
const std::array<uint32_t, 16> PalmPalette2Bit = {0xFFFFFF, 0xAAAAAA, 0x555555, 0x000000};
const std::array<uint32_t, 16> PalmPalette4Bit = MakeGreyRamp();
const std::array<uint32_t, 256> PalmPalette8Bit = MakeSystemPalette();
