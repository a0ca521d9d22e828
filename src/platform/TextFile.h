#pragma once
// Loads a text file as one string: a CR, an LF or a CR LF ends a line, a NUL
// ends the text, and every line (the last included) is joined with CR LF.
// A byte order mark says how the text is encoded: a UTF-8 one is dropped,
// and UTF-16 text is turned into UTF-8, so both read as the bytes of their
// characters.
#include <cstddef>
#include <cstdint>
#include <string>

namespace TextFile {
// False when the file cannot be read.
bool Load(const std::string& path, std::string& text);
// The same rules applied to bytes already in memory.
std::string Normalize(const char* bytes, size_t count);

enum class TEncoding { Bytes, Utf8, Utf16LE, Utf16BE };
constexpr size_t Utf8MarkSize = 3;
// By the byte order mark at the start, if any.
TEncoding FindEncoding(const uint8_t* bytes, size_t count);
// UTF-16 text, its mark included, as UTF-8; an unpaired surrogate becomes
// U+FFFD.
std::string Utf16ToUtf8(const uint8_t* bytes, size_t count, bool bigEndian);
}
