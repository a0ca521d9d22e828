#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace FileSystem {

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

namespace {
// A regular file open for reading, or -1.
int OpenRegular(const std::string& path, size_t& size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<size_t>(st.st_size);
  return fd;
}

// Up to `count` bytes, fewer when the file has shrunk, read in blocks; with
// `toNul`, only those before the first NUL, which each block is searched
// for as it arrives. Closes the file. False when a read fails: a failure is
// not taken for the end of the file.
bool ReadAndClose(int fd, uint8_t* into, size_t count, bool toNul, size_t& done) {
  constexpr size_t Block = 256 * 1024;
  done = 0;
  bool ok = true;
  while (done < count) {
    const ssize_t n = ::read(fd, into + done, std::min(Block, count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (const void* nul = toNul ? std::memchr(into + done, 0, static_cast<size_t>(n)) : nullptr) {
      done = static_cast<size_t>(static_cast<const uint8_t*>(nul) - into);
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}
}  // namespace

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  size_t size = 0;
  const int fd = OpenRegular(path, size);
  if (fd < 0) return false;
  bytes.resize(size);
  size_t done = 0;
  const bool ok = ReadAndClose(fd, bytes.data(), size, false, done);
  bytes.resize(ok ? done : 0);
  return ok;
}

TBoundedRead ReadFileAtMost(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, uint64_t& size) {
  bytes.clear();
  size_t found = 0;
  const int fd = OpenRegular(path, found);
  size = found;
  if (fd < 0) return TBoundedRead::Unreadable;
  if (size > limit) {
    ::close(fd);
    return TBoundedRead::TooLarge;
  }
  bytes.resize(found);
  size_t done = 0;
  const bool ok = ReadAndClose(fd, bytes.data(), found, false, done);
  bytes.resize(ok ? done : 0);
  return ok ? TBoundedRead::Read : TBoundedRead::Unreadable;
}

bool ReadText(const std::string& path, TFileBytes& file, size_t spare) {
  file = {};
  size_t size = 0;
  const int fd = OpenRegular(path, size);
  if (fd < 0) return false;
  file.Storage = std::make_unique_for_overwrite<uint8_t[]>(size + spare);
  if (!ReadAndClose(fd, file.Storage.get(), size, true, file.Size)) {
    file = {};
    return false;
  }
  return true;
}

bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (path.empty()) return fail("empty file name");
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(path + " is a folder");
  // A device such as /dev/full is written in place: it cannot be renamed over.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    const auto* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd, p + done, count - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string why = std::strerror(n < 0 ? errno : ENOSPC);
        ::close(fd);
        return fail(why);
      }
      done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return fail(std::strerror(errno));
    return true;
  }
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
    return fail(path + " is read-only");

  std::string tmp = FileDir(path) + ".";
  tmp += FileName(path) + ".XXXXXX";
  std::vector<char> name(tmp.begin(), tmp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return fail(std::strerror(errno));
  const auto* p = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  bool ok = true;
  std::string why;
  while (done < count) {
    const ssize_t n = ::write(fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      why = std::strerror(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0 && errno != EINVAL) {
    ok = false;
    why = std::strerror(errno);
  }
  // Keep the permissions a new file would get, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  if (::close(fd) != 0 && ok) {
    ok = false;
    why = std::strerror(errno);
  }
  if (ok && ::rename(name.data(), path.c_str()) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (!ok) {
    ::unlink(name.data());
    return fail(why);
  }
  return true;
}

static size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string FileDir(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string FileName(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FileExt(const std::string& path) {
  const size_t sep = LastSeparator(path);
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
  return path.substr(dot);
}

std::string LowerExt(const std::string& path) { return LowerCase(FileExt(path)); }

std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string current = FileExt(path);
  return path.substr(0, path.size() - current.size()) + ext;
}

std::string NativePath(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string ExecutableDir() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  return FileDir(std::string(buf, static_cast<size_t>(n)));
}

}  // namespace FileSystem
