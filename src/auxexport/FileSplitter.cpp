#include "auxexport/FileSplitter.h"

#include <vector>

#include "platform/FileSystem.h"

namespace FileSplitter {

std::string PartName(const std::string& source, int32_t number) {
  const std::string digits = std::to_string(number);
  return FileSystem::ChangeFileExt(source, "") + "_Part" + (number < 10 ? "0" : "") + digits + ".bin";
}

namespace {

// Parts numbered past the new set, left by an earlier split of a larger
// file, would be taken for part of this one.
void RemoveStaleParts(const std::string& source, int32_t from) {
  for (int32_t number = from; FileSystem::FileExists(PartName(source, number)); ++number)
    FileSystem::DeleteFile(PartName(source, number));
}

}  // namespace

bool SplitFile(const std::string& source, int32_t& partCount, std::string* error) {
  partCount = 0;
  FileSystem::TInputFile in;
  if (!in.Open(source, error)) return false;
  FileSystem::TStagedFiles parts;
  // One part in memory at a time, whatever the size of the source.
  std::vector<char> buffer;
  int32_t written = 0;
  for (int64_t size = in.Size(); size > 0; size -= PartSize) {
    buffer.resize(static_cast<size_t>(size < PartSize ? size : PartSize));
    if (!in.Read(buffer.data(), buffer.size(), error)) return false;
    if (!parts.Add(PartName(source, written + 1), buffer.data(), buffer.size(), error)) return false;
    ++written;
  }
  if (!parts.Commit(error)) return false;
  RemoveStaleParts(source, written + 1);
  partCount = written;
  return true;
}

}  // namespace FileSplitter
