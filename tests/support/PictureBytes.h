#pragma once
// Small pictures in the formats that only stb_image reads, written here from
// a bitmap so that tests and fuzz seeds need no file from elsewhere: TGA
// plain and run-length, GIF, PSD.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Bitmap24.h"
#include "platform/ByteStream.h"

namespace picturebytes {

// Blue, green, red of one pixel.
inline const uint8_t* PixelAt(const TBitmap24& b, int x, int y) { return b.ScanLine(y) + 3 * x; }

// Top row first (descriptor bit 5); run-length packets repeat a pixel up to
// 128 times, raw packets here hold one pixel.
inline std::vector<uint8_t> Tga(const TBitmap24& b, bool runLength) {
  ByteStream out;
  const uint8_t header[12] = {0, 0, static_cast<uint8_t>(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  out.Write(header, sizeof header);
  out.WriteLE16(static_cast<uint16_t>(b.Width()));
  out.WriteLE16(static_cast<uint16_t>(b.Height()));
  out.WriteU8(24);
  out.WriteU8(0x20);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width();) {
      int run = 1;
      while (runLength && x + run < b.Width() && run < 128 && std::equal(PixelAt(b, x, y), PixelAt(b, x, y) + 3, PixelAt(b, x + run, y)))
        ++run;
      if (runLength) out.WriteU8(static_cast<uint8_t>(run > 1 ? 0x80 | (run - 1) : 0));
      out.Write(PixelAt(b, x, y), 3);
      x += run;
    }
  return out.Bytes();
}

// GIF89a with a global table of 256 colours (the picture may use at most
// that many) and LZW codes of 9 bits: a clear code every 200 pixels keeps
// the decoder's table from growing to 10-bit codes.
inline std::vector<uint8_t> Gif(const TBitmap24& b) {
  std::vector<uint32_t> palette;
  std::vector<uint8_t> indexes;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const uint32_t colour = b.Pixel(x, y);
      auto it = std::find(palette.begin(), palette.end(), colour);
      if (it == palette.end()) {
        if (palette.size() == 256) std::abort();
        it = palette.insert(palette.end(), colour);
      }
      indexes.push_back(static_cast<uint8_t>(it - palette.begin()));
    }
  palette.resize(256, 0);
  ByteStream out;
  out.WriteString("GIF89a");
  out.WriteLE16(static_cast<uint16_t>(b.Width()));
  out.WriteLE16(static_cast<uint16_t>(b.Height()));
  out.WriteU8(0xF7);  // global table of 2^(7+1) colours
  out.WriteU8(0);
  out.WriteU8(0);
  for (uint32_t c : palette) {
    out.WriteU8(static_cast<uint8_t>(ColorR(c)));
    out.WriteU8(static_cast<uint8_t>(ColorG(c)));
    out.WriteU8(static_cast<uint8_t>(ColorB(c)));
  }
  out.WriteU8(0x2C);
  for (int i = 0; i < 2; ++i) out.WriteLE16(0);
  out.WriteLE16(static_cast<uint16_t>(b.Width()));
  out.WriteLE16(static_cast<uint16_t>(b.Height()));
  out.WriteU8(0);
  out.WriteU8(8);  // LZW minimum code size
  std::vector<uint8_t> data;
  uint32_t bits = 0;
  int held = 0;
  auto code = [&](uint32_t c) {
    bits |= c << held;
    for (held += 9; held >= 8; held -= 8, bits >>= 8) data.push_back(static_cast<uint8_t>(bits));
  };
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (i % 200 == 0) code(256);
    code(indexes[i]);
  }
  code(257);
  if (held > 0) data.push_back(static_cast<uint8_t>(bits));
  for (size_t at = 0; at < data.size(); at += 255) {
    const size_t n = std::min<size_t>(255, data.size() - at);
    out.WriteU8(static_cast<uint8_t>(n));
    out.Write(data.data() + at, n);
  }
  out.WriteU8(0);
  out.WriteU8(0x3B);
  return out.Bytes();
}

// Photoshop, RGB, 8 bits a channel, no layers, raw planes red, green, blue.
inline std::vector<uint8_t> Psd(const TBitmap24& b) {
  ByteStream out;
  out.WriteString("8BPS");
  out.WriteBE16(1);
  for (int i = 0; i < 3; ++i) out.WriteBE16(0);
  out.WriteBE16(3);
  out.WriteBE32(static_cast<uint32_t>(b.Height()));
  out.WriteBE32(static_cast<uint32_t>(b.Width()));
  out.WriteBE16(8);
  out.WriteBE16(3);
  for (int section = 0; section < 3; ++section) out.WriteBE32(0);  // colour mode, resources, layers
  out.WriteBE16(0);
  for (int channel = 2; channel >= 0; --channel)
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) out.WriteU8(PixelAt(b, x, y)[channel]);
  return out.Bytes();
}

}  // namespace picturebytes
