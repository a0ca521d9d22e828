/*
 * Load reads the whole file, picks the encoding from its first bytes and hands the text to
 * Normalize, so line ends and NULs are treated alike for each encoding. UTF-16 is decoded first,
 * because its ASCII characters contain zero bytes that Normalize would take for the end. Bytes
 * without a mark pass through unconverted.
 */
#include "platform/TextFile.h"

#include <cstring>
#include <vector>

#include "platform/FileSystem.h"

std::string TextFile::Normalize(const char* bytes, size_t count) {
  const void* nul = std::memchr(bytes, '\0', count);
  if (nul) count = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
  std::string text;
  // Room for one added CR per sixteen bytes, plus the CR LF of an unended last line; shorter lines
  // make the string grow.
  text.reserve(count + count / 16 + 2);
  size_t i = 0;
  // Each pass takes one line with its ending: "a LF LF b" gives a, an empty line and b. A final
  // line end adds no empty line, and empty input gives empty text.
  while (i < count) {
    const size_t start = i;
    while (i < count && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    text.append(bytes + start, i - start);
    text += "\r\n";
    if (i < count && bytes[i] == '\r') {
      ++i;
      if (i < count && bytes[i] == '\n') ++i;
    } else if (i < count) {
      ++i;
    }
  }
  return text;
}

bool TextFile::Load(const std::string& path, std::string& text) {
  std::vector<uint8_t> bytes;
  if (!FileSystem::ReadFile(path, bytes)) return false;
  const TEncoding encoding = FindEncoding(bytes.data(), bytes.size());
  if (encoding == TEncoding::Utf16LE || encoding == TEncoding::Utf16BE) {
    const std::string utf8 = Utf16ToUtf8(bytes.data(), bytes.size(), encoding == TEncoding::Utf16BE);
    text = Normalize(utf8.data(), utf8.size());
  } else {
    const size_t mark = encoding == TEncoding::Utf8 ? Utf8MarkSize : 0;
    text = Normalize(reinterpret_cast<const char*>(bytes.data()) + mark, bytes.size() - mark);
  }
  return true;
}

TextFile::TEncoding TextFile::FindEncoding(const uint8_t* bytes, size_t count) {
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return TEncoding::Utf8;
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return TEncoding::Utf16LE;
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return TEncoding::Utf16BE;
  return TEncoding::Bytes;
}

namespace {
// Six bits go into each continuation byte: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& text, uint32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | c >> 6);
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | c >> 12);
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | c >> 18);
    text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

std::string TextFile::Utf16ToUtf8(const uint8_t* bytes, size_t count, bool bigEndian) {
  const auto unit = [&](size_t i) -> uint32_t {
    return bigEndian ? uint32_t(bytes[i]) << 8 | bytes[i + 1] : uint32_t(bytes[i + 1]) << 8 | bytes[i];
  };
  std::string text;
  text.reserve(count / 2);
  // A lone last byte is no character.
  for (size_t i = 2; i + 1 < count; i += 2) {
    uint32_t c = unit(i);
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The bound on i + 3 keeps the
    // second unit inside the bytes.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < count && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      // Only this unit is replaced; the next one is read on its own.
      c = 0xFFFD;
    }
    AppendUtf8(text, c);
  }
  return text;
}
