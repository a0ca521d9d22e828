#pragma once
// Loads a text file as one string: a CR, an LF or a CR LF ends a line, a NUL
// ends the text, and every line (the last included) is joined with CR LF.
#include <string>

namespace TextFile {
// False when the file cannot be read.
bool Load(const std::string& path, std::string& text);
// The same rules applied to bytes already in memory.
std::string Normalize(const char* bytes, size_t count);
}
