#pragma once
// Files as the formats need them: whole-file reads of regular files, atomic
// writes (a temporary file beside the target, renamed over it when
// complete), and the path rules for names that were written on Windows.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Report;

namespace FileSystem {

bool FileExists(const std::string& path);
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& path);
bool DeleteFile(const std::string& path);

// Only regular files are read: a FIFO, a device or a folder is refused
// with "NAME is not a regular file", never waited on. Each failure says why
// in `error`: that, the operating system's reason, or the size limit.
// A file larger than `limit` bytes is refused; one whose size reads as 0
// (as /proc files do) is read to its end, within the same limit.
constexpr size_t NoLimit = static_cast<size_t>(-1);

// Reads a whole file; false when it cannot be opened or read.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error = nullptr,
              size_t limit = NoLimit);
// ReadFile for a format that can hold at most `limit` bytes: a larger file
// is refused before anything is allocated, with its size in `size`.
enum class TBoundedRead { Read, Unreadable, TooLarge };
TBoundedRead ReadFileAtMost(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, uint64_t& size,
                            std::string* error = nullptr);

// Writable bytes, in fresh storage or in a private mapping of a file, each
// released the way it was made.
struct TBytesRelease {
  size_t Mapped = 0;  // length of the mapping; 0 for fresh storage
  void operator()(uint8_t* bytes) const;
};
using TBytes = std::unique_ptr<uint8_t[], TBytesRelease>;
// Fresh storage of `size` bytes, not zero-filled.
TBytes FreshBytes(size_t size);
// Zero-filled room for a large working set that several threads fill, in
// one mapping of its own: only the pages written to take memory, no thread
// grows a heap of its own for it, and it is released in one piece. Small
// pages: large ones would save page faults but cost more in the system's
// compaction of memory. Empty when the system refuses it.
TBytes LargeRoom(size_t size);
// Gives the pages that lie wholly in [from, from + size) of a LargeRoom back
// to the system; they read as zeros afterwards.
void ReleaseRoom(uint8_t* from, size_t size);
// Makes the pages of [from, from + size) that are not in memory yet present
// and writable, in one call rather than one page fault each, for memory
// about to be filled; where the system cannot, the faults come as before.
void PrepareForWriting(void* from, size_t size);

// A file's text, the bytes before its first NUL (all of them when it has
// none), with `spare` bytes of room behind it for the reader's own use. A
// large file is mapped, privately: its pages are read where the system
// caches them, and only a page the reader writes to is copied. A small one
// is read into fresh storage, nothing zero-filled first, each block searched
// for the NUL as it arrives. False when it cannot be opened or a read fails.
struct TFileBytes {
  TBytes Storage;
  size_t Size = 0;  // bytes of text
};
bool ReadText(const std::string& path, TFileBytes& file, size_t spare, std::string* error = nullptr);

// A regular file read in consecutive pieces, for sources too large to hold.
class TInputFile {
public:
  TInputFile() = default;
  ~TInputFile();
  TInputFile(const TInputFile&) = delete;
  TInputFile& operator=(const TInputFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  int64_t Size() const { return size_; }
  // Exactly `count` bytes; a file that ends before them is a failure.
  bool Read(void* into, size_t count, std::string* error);

private:
  int fd_ = -1;
  int64_t size_ = 0;
};

// ---- what a command reads and writes ----
//
// No output may replace a file that the command read: the record below
// holds those files by device and inode, whatever name or link led to them,
// and the atomic writer (and a staged set) refuses a target that is one of
// them, before anything is written. The record has two parts: the model on
// view (its model file, library and textures), which a load starts anew,
// and what the running command reads besides (the objects of a pack, the
// file it splits). It is kept per thread, so that conversions on several
// threads keep theirs apart.

// While one lives, every file this thread reads is entered in its part of
// the record. The part a command read is forgotten when its scope ends; a
// load's stays, as the model on view, until the next load. At its end the
// scope adds to `report` one line naming each file written meanwhile.
class TCommandFiles {
public:
  enum class TKind { Load, Command };
  TCommandFiles(TKind kind, Report& report);
  ~TCommandFiles();
  TCommandFiles(const TCommandFiles&) = delete;
  TCommandFiles& operator=(const TCommandFiles&) = delete;

private:
  TKind kind_;
  Report& report_;
  // What the enclosing scope was, and where its parts ended.
  std::optional<TKind> outer_;
  size_t commandFiles_;
  size_t writtenFiles_;
};

// The report line of a file written.
std::string WrittenLine(const std::string& path);

// Enters a file that something other than this process read for the
// command (the reader child of a model), when it exists.
void NoteInput(const std::string& path);

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target. On failure the target is as it was, no temporary file is
// left, and the message says why. A symbolic link is followed, and the new
// file takes the mode and owner of the one it replaces; a hard link to it
// keeps the old content, since the rename makes a new file. Output onto a
// FIFO or a device is refused, but for /dev/null, and so is output onto a
// file the command read.
bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count,
                     std::string* error = nullptr);
inline bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes,
                            std::string* error = nullptr) {
  return WriteFileAtomic(path, bytes.data(), bytes.size(), error);
}

// Several new files that take their places together: each is written under
// a temporary name in a hidden folder beside the first, and Commit renames
// them over their targets once all are written. Whatever was not committed
// is removed when this goes, and by SIGINT or SIGTERM.
class TStagedFiles {
public:
  TStagedFiles();
  ~TStagedFiles();
  TStagedFiles(const TStagedFiles&) = delete;
  TStagedFiles& operator=(const TStagedFiles&) = delete;

  bool Add(const std::string& path, const void* bytes, size_t count, std::string* error);
  bool Commit(std::string* error);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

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
// The running program's file; empty when the system does not say.
std::string ExecutablePath();
// Directory of the running executable, with trailing separator.
std::string ExecutableDir();

}  // namespace FileSystem
