#pragma once
// Reading and writing pictures. Readers reject damaged or absurd input
// (truncated data, zero or huge sizes) with false and leave the bitmap empty.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap24.h"

namespace ImageFile {

// Largest width or height a reader accepts.
constexpr int MaxImageSide = 16384;

// Any picture, recognised by its first bytes rather than its name: a JPEG
// goes to the JPEG reader and "BM" to the BMP reader below (their pixels are
// the ones exports were made from), everything else to stb_image (PNG, TGA
// plain and run-length, GIF, PSD, PIC, HDR). On false `reason` says
// why, in a few words.
bool Decode(const uint8_t* bytes, size_t count, TBitmap24& bitmap, std::string* reason = nullptr);
// The sides a picture's header announces, read without decoding it; false
// when no reader here knows the header.
bool ImageSize(const uint8_t* bytes, size_t count, int64_t& width, int64_t& height);

// Windows bitmaps of 1, 4, 8, 16, 24 and 32 bits, bottom-up and top-down.
bool ReadBMP(const std::string& path, TBitmap24& bitmap);
bool DecodeBMP(const uint8_t* bytes, size_t count, TBitmap24& bitmap);
// A 24-bit bottom-up BMP (BITMAPINFOHEADER, rows padded to 4 bytes).
std::vector<uint8_t> EncodeBMP(const TBitmap24& bitmap);
bool WriteBMP(const std::string& path, const TBitmap24& bitmap, std::string* error = nullptr);

// Baseline JPEG, grayscale or colour.
bool ReadJPEG(const std::string& path, TBitmap24& bitmap);
bool DecodeJPEG(const uint8_t* bytes, size_t count, TBitmap24& bitmap);
// Baseline JPEG at the given quality; empty on failure.
std::vector<uint8_t> EncodeJPEG(const TBitmap24& bitmap, int quality = 90);
bool WriteJPEG(const std::string& path, const TBitmap24& bitmap, int quality = 90, std::string* error = nullptr);

std::vector<uint8_t> EncodePNG(const TBitmap24& bitmap);
bool WritePNG(const std::string& path, const TBitmap24& bitmap, std::string* error = nullptr);

}  // namespace ImageFile
