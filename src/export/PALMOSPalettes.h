#pragma once
// The colour tables of the Palm OS pixel depths below 16 bits, as 0xRRGGBB.
#include <array>
#include <cstdint>

extern const std::array<uint32_t, 2> PalmPalette1Bit;
// Four greys; a 2-bit picture is held at 4 bits, so the table has 16 entries.
extern const std::array<uint32_t, 16> PalmPalette2Bit;
extern const std::array<uint32_t, 16> PalmPalette4Bit;
// The default 256-colour table of Palm OS 3.5 and later.
extern const std::array<uint32_t, 256> PalmPalette8Bit;
