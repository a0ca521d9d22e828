#include "auxexport/FileSplitter.h"

#include <fstream>
#include <vector>

#include "platform/FileSystem.h"

namespace FileSplitter {

std::string PartName(const std::string& source, int32_t number) {
  const std::string digits = std::to_string(number);
  return FileSystem::ChangeFileExt(source, "") + "_Part" + (number < 10 ? "0" : "") + digits + ".bin";
}

bool SplitFile(const std::string& source, int32_t& partCount) {
  partCount = 0;
  std::ifstream in(source, std::ios::binary);
  int64_t size = FileSystem::FileSize(source);
  if (!in || size < 0) return false;
  // One part in memory at a time, whatever the size of the source.
  std::vector<char> buffer;
  while (size > 0) {
    const int64_t count = size < PartSize ? size : PartSize;
    buffer.resize(static_cast<size_t>(count));
    if (!in.read(buffer.data(), count)) return false;
    if (!FileSystem::WriteFileAtomic(PartName(source, partCount + 1), buffer.data(), buffer.size())) return false;
    size -= count;
    ++partCount;
  }
  return true;
}

}  // namespace FileSplitter
