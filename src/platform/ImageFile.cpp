#include "platform/ImageFile.h"

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "platform/ByteStream.h"
#include "platform/FileSystem.h"

// JPEG is libjpeg's alone; stb_image reads every other format it knows but
// PNM, whose reader in this version overflows its buffer on 16-bit files.
#define STBI_NO_JPEG
#define STBI_NO_PNM
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS ImageFile::MaxImageSide
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <spng.h>

namespace ImageFile {
namespace {

bool SideFits(long long side) { return side >= 1 && side <= MaxImageSide; }

// Turns rows of blue, green, red into red, green, blue and back.
void SwapRedBlue(const uint8_t* from, uint8_t* to, int width) {
  for (int x = 0; x < width; ++x, from += 3, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

bool ReadWith(bool (*decode)(const uint8_t*, size_t, TBitmap24&), const std::string& path,
              TBitmap24& bitmap) {
  std::vector<uint8_t> bytes;
  if (!FileSystem::ReadFile(path, bytes)) {
    bitmap.SetSize(0, 0);
    return false;
  }
  return decode(bytes.data(), bytes.size(), bitmap);
}

bool WriteEncoded(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "the picture could not be encoded";
    return false;
  }
  return FileSystem::WriteFileAtomic(path, bytes, error);
}

// ---- BMP ----

constexpr size_t BmpFileHeaderSize = 14;
constexpr size_t BmpInfoHeaderSize = 40;
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

uint32_t LE16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t LE32(const uint8_t* p) { return LE16(p) | (LE16(p + 2) << 16); }

struct BmpHeader {
  uint32_t pixelOffset;
  uint32_t infoSize;
  long long width;
  long long height;
  uint32_t bitCount;
  uint32_t compression = BI_RGB;
};

// The fields of a file header and an info header of a known kind; false
// when the bytes hold none.
bool ReadBmpHeader(const uint8_t* b, size_t count, BmpHeader& h) {
  if (count < BmpFileHeaderSize + 4 || b[0] != 'B' || b[1] != 'M') return false;
  h.pixelOffset = LE32(b + 10);
  h.infoSize = LE32(b + 14);
  if (h.infoSize != 12 && h.infoSize != 40 && h.infoSize != 56 && h.infoSize != 108 && h.infoSize != 124)
    return false;
  if (count < BmpFileHeaderSize + h.infoSize) return false;
  const uint8_t* info = b + BmpFileHeaderSize;
  if (h.infoSize == 12) {  // OS/2 core header: 16-bit sides, always bottom-up
    h.width = LE16(info + 4);
    h.height = LE16(info + 6);
    h.bitCount = LE16(info + 10);
  } else {  // negative height: top row first
    h.width = static_cast<int32_t>(LE32(info + 4));
    h.height = std::llabs(static_cast<int32_t>(LE32(info + 8)));
    h.bitCount = LE16(info + 14);
    h.compression = LE32(info + 16);
  }
  return true;
}

// The decoder trusts the header for the sizes and reads missing bytes as
// zeros, so the header is checked first: a known header kind, sides of 1 to
// MaxImageSide pixels, an uncompressed layout and every pixel row present.
bool BmpHeaderFits(const uint8_t* b, size_t count) {
  BmpHeader h;
  if (!ReadBmpHeader(b, count, h)) return false;
  const uint32_t pixelOffset = h.pixelOffset, infoSize = h.infoSize, bitCount = h.bitCount;
  const long long width = h.width, height = h.height;
  const uint32_t compression = h.compression;
  if (!SideFits(width) || !SideFits(height)) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return false;
  // stb_image counts the palette of a core header four entries short, which
  // gives wrong colours or none; only the palette-free kind is read.
  if (infoSize == 12 && bitCount < 24) return false;
  const bool masks = compression == BI_BITFIELDS && (bitCount == 16 || bitCount == 32);
  if (compression != BI_RGB && !masks) return false;
  const size_t headerEnd = BmpFileHeaderSize + infoSize + (masks && infoSize == 40 ? 12 : 0);
  if (pixelOffset < headerEnd || pixelOffset > count) return false;
  const size_t rowBytes = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
  return rowBytes * static_cast<size_t>(height) <= count - pixelOffset;
}

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// stb_image names its failures in a word or two.
std::string StbFailure() {
  const std::string why = stbi_failure_reason() ? stbi_failure_reason() : "";
  if (why == "unknown image type") return "not a picture in a format that can be read";
  if (why == "too large") return "more than " + std::to_string(MaxImageSide) + " pixels a side";
  return "damaged picture data (" + why + ")";
}

// stb_image gives red, green, blue rows, which become a picture of ours.
// Some of its formats give a picture of no rows or columns, which is none.
bool StbDecode(const uint8_t* bytes, size_t count, TBitmap24& bitmap, std::string* why = nullptr) {
  int width = 0, height = 0, channels = 0;
  const std::unique_ptr<stbi_uc, StbFree> rgb(
      stbi_load_from_memory(bytes, static_cast<int>(count), &width, &height, &channels, 3));
  if (!rgb || !SideFits(width) || !SideFits(height)) {
    if (why) *why = rgb ? "a picture without pixels" : StbFailure();
    return false;
  }
  try {
    bitmap.SetSize(width, height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < height; ++y)
    SwapRedBlue(rgb.get() + static_cast<size_t>(y) * width * 3, bitmap.ScanLine(y), width);
  return true;
}

// ---- JPEG ----

// libjpeg leaves a failing call through error_exit; this one jumps back to
// the caller's setjmp instead of ending the process.
struct JpegErrors {
  jpeg_error_mgr Manager;  // first: libjpeg hands out a pointer to it
  std::jmp_buf Jump;
};

[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->Jump, 1);
}

// A truncated file, or a scan whose data ends at a marker before the last
// row, is only a warning to libjpeg, which pads the picture with grey; that
// is not the picture, so it fails the read. Other warnings and all messages
// stay silent.
void JpegMessage(j_common_ptr cinfo, int level) {
  const int code = cinfo->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) JpegFail(cinfo);
}

void JpegSilence(j_common_ptr) {}

jpeg_error_mgr* InstallErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.Manager);
  errors.Manager.error_exit = JpegFail;
  errors.Manager.emit_message = JpegMessage;
  errors.Manager.output_message = JpegSilence;
  return &errors.Manager;
}

// A small progressive file can hold endless scans, each a pass over the
// whole picture; real files have a dozen or so.
constexpr int MaxJpegScans = 500;

void LimitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxJpegScans) JpegFail(cinfo);
}

// No object with a destructor lives in these frames: a longjmp out of
// libjpeg lands on their setjmp.
bool ReadJpegHeader(jpeg_decompress_struct& cinfo, JpegErrors& errors, jpeg_progress_mgr* progress,
                    const uint8_t* bytes, size_t count) {
  if (setjmp(errors.Jump)) return false;
  jpeg_create_decompress(&cinfo);
  cinfo.progress = progress;
  jpeg_mem_src(&cinfo, bytes, static_cast<unsigned long>(count));
  jpeg_read_header(&cinfo, TRUE);
  return true;
}

bool Decompress(jpeg_decompress_struct& cinfo, JpegErrors& errors, jpeg_progress_mgr& progress,
                const uint8_t* bytes, size_t count, TBitmap24& bitmap) {
  if (!ReadJpegHeader(cinfo, errors, &progress, bytes, count)) return false;
  if (setjmp(errors.Jump)) return false;
  if (!SideFits(cinfo.image_width) || !SideFits(cinfo.image_height)) return false;
  cinfo.out_color_space = JCS_EXT_BGR;  // grey pictures are widened too
  jpeg_start_decompress(&cinfo);
  // A header may promise far more rows than the data holds: the promised
  // rows cost address space only, since a row becomes resident when
  // libjpeg writes it, and the read fails where the data ends.
  bitmap.SetSize(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = bitmap.ScanLine(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

bool Compress(jpeg_compress_struct& cinfo, JpegErrors& errors, const TBitmap24& bitmap, int quality,
              unsigned char** buffer, unsigned long* size) {
  if (setjmp(errors.Jump)) return false;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bitmap.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);  // sequential Huffman coding: baseline
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg only reads the rows it is given.
    JSAMPROW row = const_cast<uint8_t*>(bitmap.ScanLine(static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

}  // namespace

bool DecodeBMP(const uint8_t* bytes, size_t count, TBitmap24& bitmap) {
  bitmap.SetSize(0, 0);
  if (!bytes || count > INT_MAX || !BmpHeaderFits(bytes, count)) return false;
  return StbDecode(bytes, count, bitmap);
}

bool ReadBMP(const std::string& path, TBitmap24& bitmap) { return ReadWith(DecodeBMP, path, bitmap); }

// BITMAPFILEHEADER, 14 bytes        BITMAPINFOHEADER, 40 bytes
//   0 "BM"                            14 biSize 40         34 biSizeImage = row bytes × height
//   2 bfSize = 54 + biSizeImage       18 biWidth           38 biXPelsPerMeter 0
//   6 bfReserved1, bfReserved2 0      22 biHeight > 0      42 biYPelsPerMeter 0
//  10 bfOffBits 54                    26 biPlanes 1        46 biClrUsed 0
//                                     28 biBitCount 24     50 biClrImportant 0
//                                     30 biCompression 0
// Then the rows, bottom row first, blue-green-red, each padded with zeros to
// a multiple of 4 bytes. All fields little-endian.
std::vector<uint8_t> EncodeBMP(const TBitmap24& bitmap) {
  if (bitmap.Empty()) return {};
  const int width = bitmap.Width(), height = bitmap.Height();
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
  const uint32_t pixelOffset = BmpFileHeaderSize + BmpInfoHeaderSize;
  ByteStream out;
  out.Reserve(pixelOffset + imageSize);
  out.WriteString("BM");
  out.WriteLE32(pixelOffset + imageSize);
  out.WriteLE32(0);
  out.WriteLE32(pixelOffset);
  out.WriteLE32(BmpInfoHeaderSize);
  out.WriteLE32(static_cast<uint32_t>(width));
  out.WriteLE32(static_cast<uint32_t>(height));
  out.WriteLE16(1);
  out.WriteLE16(24);
  out.WriteLE32(BI_RGB);
  out.WriteLE32(imageSize);
  for (int i = 0; i < 4; ++i) out.WriteLE32(0);
  const uint8_t padding[3] = {0, 0, 0};
  for (int y = height - 1; y >= 0; --y) {
    out.Write(bitmap.ScanLine(y), static_cast<size_t>(width) * 3);
    out.Write(padding, rowBytes - static_cast<uint32_t>(width) * 3);
  }
  return std::move(out.Bytes());
}

bool WriteBMP(const std::string& path, const TBitmap24& bitmap, std::string* error) {
  return WriteEncoded(path, EncodeBMP(bitmap), error);
}

bool DecodeJPEG(const uint8_t* bytes, size_t count, TBitmap24& bitmap) {
  bitmap.SetSize(0, 0);
  if (!bytes || count == 0 || count > ULONG_MAX) return false;
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = InstallErrors(errors);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = LimitScans;
  bool ok = false;
  try {
    ok = Decompress(cinfo, errors, progress, bytes, count, bitmap);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok) bitmap.SetSize(0, 0);
  return ok;
}

bool ReadJPEG(const std::string& path, TBitmap24& bitmap) { return ReadWith(DecodeJPEG, path, bitmap); }

std::vector<uint8_t> EncodeJPEG(const TBitmap24& bitmap, int quality) {
  if (bitmap.Empty()) return {};
  jpeg_compress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = InstallErrors(errors);
  // libjpeg allocates and grows the buffer itself; it is ours to free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = Compress(cinfo, errors, bitmap, quality, &buffer, &size);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes;
  if (ok) bytes.assign(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

bool WriteJPEG(const std::string& path, const TBitmap24& bitmap, int quality, std::string* error) {
  return WriteEncoded(path, EncodeJPEG(bitmap, quality), error);
}

namespace {
struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
}  // namespace

// A rendered frame is mostly runs of one colour: the "up" filter and zlib's
// fastest level keep nearly all of the best compression at a fraction of
// its time.
std::vector<uint8_t> EncodePNG(const TBitmap24& bitmap) {
  if (bitmap.Empty()) return {};
  const int width = bitmap.Width(), height = bitmap.Height();
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    SwapRedBlue(bitmap.ScanLine(y), rgb.data() + static_cast<size_t>(y) * width * 3, width);
  const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return {};
  spng_ihdr header{};
  header.width = static_cast<uint32_t>(width);
  header.height = static_cast<uint32_t>(height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  if (spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1) || spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1) ||
      spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP) || spng_set_ihdr(ctx.get(), &header) ||
      spng_encode_image(ctx.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
    return {};
  size_t size = 0;
  int error = 0;
  const std::unique_ptr<uint8_t, decltype(&std::free)> png(
      static_cast<uint8_t*>(spng_get_png_buffer(ctx.get(), &size, &error)), &std::free);
  if (!png || error) return {};
  return std::vector<uint8_t>(png.get(), png.get() + size);
}

bool WritePNG(const std::string& path, const TBitmap24& bitmap, std::string* error) {
  return WriteEncoded(path, EncodePNG(bitmap), error);
}

// ---- any picture, by its content ----

namespace {

enum class PictureKind { Jpeg, Bmp, Other };

// libjpeg refuses a file that does not begin with the start-of-image
// marker, and the BMP reader one that does not begin with "BM".
PictureKind KindOf(const uint8_t* bytes, size_t count) {
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return PictureKind::Jpeg;
  if (count >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return PictureKind::Bmp;
  return PictureKind::Other;
}

bool JpegSize(const uint8_t* bytes, size_t count, int64_t& width, int64_t& height) {
  if (count > ULONG_MAX) return false;
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  cinfo.err = InstallErrors(errors);
  const bool ok = ReadJpegHeader(cinfo, errors, nullptr, bytes, count);
  if (ok) {
    width = cinfo.image_width;
    height = cinfo.image_height;
  }
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

// The densest format stb_image reads, a 1-bit PNG at deflate's best ratio
// of 1032 to 1, holds some 8256 pixels in a byte. stb_image takes the
// memory of the whole picture its header claims before it reads a pixel,
// so a claim beyond that density is refused first.
constexpr int64_t MaxPixelsPerByte = 8300;

uint32_t BE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// stb_image grows its buffer to the length a PNG data chunk claims before
// it reads the chunk, so a claim past the end of the file is refused first.
bool PngChunksOverrun(const uint8_t* bytes, size_t count) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (count < 8 || std::memcmp(bytes, signature, 8) != 0) return false;
  // Each chunk: length, type, data, check sum; the last may lack its sum.
  for (size_t at = 8; at + 8 <= count;) {
    const size_t length = BE32(bytes + at);
    if (length > count - at - 8) return true;
    at += 12 + length;
  }
  return false;
}

bool DecodeByKind(const uint8_t* bytes, size_t count, TBitmap24& bitmap, std::string& why) {
  if (!bytes || count == 0) {
    why = "an empty file";
    return false;
  }
  int64_t width = 0, height = 0;
  if (ImageSize(bytes, count, width, height) && (width > MaxImageSide || height > MaxImageSide)) {
    why = std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
          std::to_string(MaxImageSide) + " a side";
    return false;
  }
  switch (KindOf(bytes, count)) {
    case PictureKind::Jpeg:
      why = "damaged or unsupported JPEG data";
      return DecodeJPEG(bytes, count, bitmap);
    case PictureKind::Bmp:
      why = "damaged or unsupported BMP data";
      return DecodeBMP(bytes, count, bitmap);
    case PictureKind::Other: break;
  }
  if (width * height > static_cast<int64_t>(count) * MaxPixelsPerByte) {
    why = std::to_string(width) + " x " + std::to_string(height) + " pixels claimed by a file of " +
          std::to_string(count) + " bytes";
    return false;
  }
  if (count > INT_MAX) {
    why = "a file too large to decode";
    return false;
  }
  if (PngChunksOverrun(bytes, count)) {
    why = "damaged picture data (a PNG chunk runs past the end of the file)";
    return false;
  }
  return StbDecode(bytes, count, bitmap, &why);
}

}  // namespace

bool ImageSize(const uint8_t* bytes, size_t count, int64_t& width, int64_t& height) {
  if (!bytes) return false;
  switch (KindOf(bytes, count)) {
    case PictureKind::Jpeg: return JpegSize(bytes, count, width, height);
    case PictureKind::Bmp: {
      BmpHeader header;
      if (!ReadBmpHeader(bytes, count, header)) return false;
      width = header.width;
      height = header.height;
      return true;
    }
    case PictureKind::Other: break;
  }
  int w = 0, h = 0, channels = 0;
  if (count > INT_MAX || !stbi_info_from_memory(bytes, static_cast<int>(count), &w, &h, &channels)) return false;
  width = w;
  height = h;
  return true;
}

bool Decode(const uint8_t* bytes, size_t count, TBitmap24& bitmap, std::string* reason) {
  bitmap.SetSize(0, 0);
  std::string why;
  if (DecodeByKind(bytes, count, bitmap, why)) return true;
  bitmap.SetSize(0, 0);
  if (reason) *reason = why;
  return false;
}

}  // namespace ImageFile
