#include "platform/TextFile.h"

#include <cstring>
#include <vector>

#include "platform/FileSystem.h"

std::string TextFile::Normalize(const char* bytes, size_t count) {
  const void* nul = std::memchr(bytes, '\0', count);
  if (nul) count = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
  std::string text;
  text.reserve(count + count / 16 + 2);
  size_t i = 0;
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
  text = Normalize(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}
