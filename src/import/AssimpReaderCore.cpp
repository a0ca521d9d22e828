// The parts of the Assimp reader that use no Assimp: the program that
// starts the reader child names its files and words its errors with them,
// so they stay in the core library while the import itself lives in the
// module only the child opens.
#include <algorithm>

#include "import/AssimpReader.h"
#include "platform/FileSystem.h"

namespace AssimpReader {
namespace {

std::string OneLine(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string ExternalTexturePath(const std::string& folder, const std::string& name) {
  const std::string native = FileSystem::NativePath(name);
  return !native.empty() && native.front() == '/' ? native : folder + native;
}

std::string ReadError(const std::string& path, const std::string& reason) {
  return "cannot read " + path + ": " + OneLine(reason);
}

}  // namespace AssimpReader
