#pragma once
// Files as the formats need them: whole-file reads, atomic writes (a
// temporary file beside the target, renamed over it when complete), and the
// path rules for names that were written on Windows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FileSystem {

bool FileExists(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& path);
bool DeleteFile(const std::string& path);

// Reads a whole file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes);
// ReadFile for a format that can hold at most `limit` bytes: a larger file
// is refused before anything is allocated, with its size in `size`.
enum class TBoundedRead { Read, Unreadable, TooLarge };
TBoundedRead ReadFileAtMost(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, uint64_t& size);

// A file's text, the bytes before its first NUL (all of them when it has
// none), in fresh storage with `spare` bytes of room behind it for the
// reader's own use. Nothing is zero-filled first, so each byte of a large
// file is written once, and each block is searched for the NUL as it
// arrives, while it is still in cache. False when it cannot be opened or a
// read fails.
struct TFileBytes {
  std::unique_ptr<uint8_t[]> Storage;
  size_t Size = 0;  // bytes of text
};
bool ReadText(const std::string& path, TFileBytes& file, size_t spare);

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target. On failure the target is as it was, no temporary file is
// left, and the message says why.
bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count,
                     std::string* error = nullptr);
inline bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                            std::string* error = nullptr) {
  return WriteFileAtomic(path, bytes.data(), bytes.size(), error);
}

// Directory part up to and including the last '/' or '\'; empty when none.
std::string FileDir(const std::string& path);
// Name after the last '/' or '\'.
std::string FileName(const std::string& path);
// Extension from the last '.' of the name part, dot included; empty when none.
std::string FileExt(const std::string& path);
// FileExt in lower case, so that extensions compare without the case of the
// letters A-Z (other bytes, such as those of UTF-8 names, stay as they are).
std::string LowerExt(const std::string& path);
// The text with the letters A-Z in lower case, whatever the process locale.
std::string LowerCase(std::string text);
// Replaces (or adds) the extension of the name part.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// A name read from a file, with '\' taken as a directory separator.
std::string NativePath(const std::string& name);
// Directory of the running executable, with trailing separator.
std::string ExecutableDir();

}  // namespace FileSystem
