#include "platform/FileSystem.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Report.h"
#include "platform/TemporaryNames.h"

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

constexpr size_t Block = 256 * 1024;
// What a file whose size reads as 0 may hold at most.
constexpr size_t UnsizedLimit = size_t{1} << 30;

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool FailWithErrno(std::string* error) { return Fail(error, std::strerror(errno)); }

std::string NotRegular(const std::string& path) { return path + " is not a regular file"; }

// ---- the record of a command's files ----

struct TInput {
  dev_t Device;
  ino_t Inode;
  std::string Path;  // as it was read
};

struct TRecord {
  std::vector<TInput> Model;
  std::vector<TInput> Command;
  std::vector<std::string> Written;
  // The part that reads enter; none outside every scope.
  std::optional<TCommandFiles::TKind> Active;
};

thread_local TRecord record;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// An input removed since it was read frees its inode for another file,
// which is no input: the name read must still lead to the file.
const TInput* FindInput(const std::vector<TInput>& inputs, const struct stat& st) {
  for (const TInput& input : inputs) {
    struct stat now {};
    if (input.Device == st.st_dev && input.Inode == st.st_ino && ::stat(input.Path.c_str(), &now) == 0 &&
        SameFile(now, st))
      return &input;
  }
  return nullptr;
}

const TInput* FindInput(const struct stat& st) {
  const TInput* input = FindInput(record.Model, st);
  return input ? input : FindInput(record.Command, st);
}

void EnterInput(const struct stat& st, const std::string& path) {
  if (!record.Active || FindInput(st)) return;
  auto& part = *record.Active == TCommandFiles::TKind::Load ? record.Model : record.Command;
  part.push_back({st.st_dev, st.st_ino, path});
}

void EnterWritten(const std::string& path) {
  if (record.Active) record.Written.push_back(path);
}

// Names both when they differ: the output may be a link to the input, or
// another spelling of it.
std::string IsAnInput(const std::string& path, const TInput& input) {
  const std::string same = input.Path == path ? "" : "the same file as " + input.Path + ", ";
  return path + " is " + same + "an input of this command";
}

std::string TooLarge(const std::string& path, size_t limit) {
  return path + " holds more than " + std::to_string(limit) + " bytes";
}

// A regular file open for reading, or -1. Opening does not wait for a
// writer at a FIFO's other end, so any such file is refused at once.
int OpenRegular(const std::string& path, size_t& size, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    FailWithErrno(error);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    FailWithErrno(error);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    Fail(error, NotRegular(path));
    ::close(fd);
    return -1;
  }
  EnterInput(st, path);
  size = static_cast<size_t>(st.st_size);
  return fd;
}

// One read of at most `count` bytes, retried when a signal interrupts it;
// the count read, 0 at the end, -1 on failure.
ssize_t ReadSome(int fd, uint8_t* into, size_t count) {
  ssize_t n;
  do n = ::read(fd, into, std::min(Block, count));
  while (n < 0 && errno == EINTR);
  return n;
}

// Up to `count` bytes, fewer when the file has shrunk, read in blocks; with
// `toNul`, only those before the first NUL, which each block is searched
// for as it arrives. False when a read fails: a failure is not taken for
// the end of the file.
bool ReadSized(int fd, uint8_t* into, size_t count, bool toNul, size_t& done, std::string* error) {
  done = 0;
  while (done < count) {
    const ssize_t n = ReadSome(fd, into + done, count - done);
    if (n < 0) return FailWithErrno(error);
    if (n == 0) break;
    if (const void* nul = toNul ? std::memchr(into + done, 0, static_cast<size_t>(n)) : nullptr) {
      done = static_cast<size_t>(static_cast<const uint8_t*>(nul) - into);
      break;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A file whose size reads as 0 may still hold data: read to its end.
bool ReadUnsized(int fd, const std::string& path, std::vector<uint8_t>& bytes, size_t limit, std::string* error) {
  limit = std::min(limit, UnsizedLimit);
  bytes.clear();
  for (;;) {
    const size_t done = bytes.size();
    bytes.resize(done + Block);
    const ssize_t n = ReadSome(fd, bytes.data() + done, Block);
    if (n < 0) return FailWithErrno(error);
    bytes.resize(done + static_cast<size_t>(n));
    if (n == 0) return true;
    if (bytes.size() > limit) return Fail(error, TooLarge(path, limit));
  }
}

// The file open for reading and within the limit, or -1.
int OpenWithin(const std::string& path, size_t limit, size_t& size, std::string* error) {
  const int fd = OpenRegular(path, size, error);
  if (fd >= 0 && size > limit) {
    Fail(error, TooLarge(path, limit));
    ::close(fd);
    return -1;
  }
  return fd;
}

class TClose {
public:
  explicit TClose(int fd) : fd_(fd) {}
  ~TClose() { ::close(fd_); }
  TClose(const TClose&) = delete;
  TClose& operator=(const TClose&) = delete;

private:
  int fd_;
};

}  // namespace

TCommandFiles::TCommandFiles(TKind kind, Report& report)
    : kind_(kind),
      report_(report),
      outer_(record.Active),
      commandFiles_(record.Command.size()),
      writtenFiles_(record.Written.size()) {
  if (kind == TKind::Load) record.Model.clear();
  record.Active = kind;
}

TCommandFiles::~TCommandFiles() {
  try {
    for (size_t k = writtenFiles_; k < record.Written.size(); ++k) report_.Add(WrittenLine(record.Written[k]));
  } catch (...) {
    // The files are written; only their report line is lost.
  }
  record.Written.resize(writtenFiles_);
  if (kind_ == TKind::Command) record.Command.resize(commandFiles_);
  record.Active = outer_;
}

std::string WrittenLine(const std::string& path) { return "Written: " + path; }

void NoteInput(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) EnterInput(st, path);
}

namespace {
// The rest of ReadFile once the file is open and its size known.
bool ReadOpened(int fd, const std::string& path, size_t size, size_t limit, std::vector<uint8_t>& bytes,
                std::string* error) {
  bool ok;
  if (size == 0) {
    ok = ReadUnsized(fd, path, bytes, limit, error);
  } else {
    bytes.resize(size);
    size_t done = 0;
    ok = ReadSized(fd, bytes.data(), size, false, done, error);
    bytes.resize(done);
  }
  if (!ok) bytes.clear();
  return ok;
}
}  // namespace

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error, size_t limit) {
  bytes.clear();
  size_t size = 0;
  const int fd = OpenWithin(path, limit, size, error);
  if (fd < 0) return false;
  const TClose closer(fd);
  return ReadOpened(fd, path, size, limit, bytes, error);
}

TBoundedRead ReadFileAtMost(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, uint64_t& size,
                            std::string* error) {
  bytes.clear();
  size_t found = 0;
  const int fd = OpenRegular(path, found, error);
  size = found;
  if (fd < 0) return TBoundedRead::Unreadable;
  const TClose closer(fd);
  if (found > limit) return TBoundedRead::TooLarge;
  const size_t held = static_cast<size_t>(std::min<uint64_t>(limit, NoLimit));
  return ReadOpened(fd, path, found, held, bytes, error) ? TBoundedRead::Read : TBoundedRead::Unreadable;
}

void TBytesRelease::operator()(uint8_t* bytes) const {
  if (Mapped > 0)
    ::munmap(bytes, Mapped);
  else
    delete[] bytes;
}

TBytes FreshBytes(size_t size) { return TBytes(new uint8_t[size]); }

TBytes LargeRoom(size_t size) {
  void* const room = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return {};
  return TBytes(static_cast<uint8_t*>(room), TBytesRelease{size});
}

void ReleaseRoom(uint8_t* from, size_t size) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + size) / page * page;
  if (first < end) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

void PrepareForWriting(void* from, size_t size) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(from) / page * page;
  const uintptr_t end = reinterpret_cast<uintptr_t>(from) + size;
  if (first < end) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

namespace {
// Below this a copy costs less than setting up a mapping.
constexpr size_t MapFrom = size_t{1} << 20;

// The file's pages over the front of an anonymous mapping, which gives the
// room behind the file's last page that a mapping of the file alone could
// not. False, with nothing mapped, when the system refuses either.
bool MapText(int fd, size_t size, size_t spare, TFileBytes& file) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t length = (size + spare + page - 1) / page * page;
  void* const room = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (room == MAP_FAILED) return false;
  if (::mmap(room, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
    ::munmap(room, length);
    return false;
  }
  file.Storage = TBytes(static_cast<uint8_t*>(room), TBytesRelease{length});
  const auto* nul = static_cast<const uint8_t*>(std::memchr(room, 0, size));
  file.Size = nul ? static_cast<size_t>(nul - file.Storage.get()) : size;
  return true;
}
}  // namespace

bool ReadText(const std::string& path, TFileBytes& file, size_t spare, std::string* error) {
  file = {};
  size_t size = 0;
  const int fd = OpenWithin(path, NoLimit, size, error);
  if (fd < 0) return false;
  const TClose closer(fd);
  if (size >= MapFrom && MapText(fd, size, spare, file)) return true;
  if (size == 0) {
    std::vector<uint8_t> bytes;
    if (!ReadUnsized(fd, path, bytes, NoLimit, error)) return false;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
    file.Size = nul ? static_cast<size_t>(nul - bytes.data()) : bytes.size();
    file.Storage = FreshBytes(file.Size + spare);
    std::copy_n(bytes.data(), file.Size, file.Storage.get());
    return true;
  }
  file.Storage = FreshBytes(size + spare);
  if (!ReadSized(fd, file.Storage.get(), size, true, file.Size, error)) {
    file = {};
    return false;
  }
  return true;
}

TInputFile::~TInputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TInputFile::Open(const std::string& path, std::string* error) {
  size_t size = 0;
  fd_ = OpenRegular(path, size, error);
  size_ = static_cast<int64_t>(size);
  return fd_ >= 0;
}

bool TInputFile::Read(void* into, size_t count, std::string* error) {
  size_t done = 0;
  if (!ReadSized(fd_, static_cast<uint8_t*>(into), count, false, done, error)) return false;
  return done == count || Fail(error, "the file ended early");
}

// ---- writing ----

namespace {

// The file a write replaces: where a symbolic link leads, and what it was.
struct TTarget {
  std::string Name;  // as given
  std::string Path;
  bool Exists = false;
  struct stat Status {};
};

// Where `path` leads through any symbolic links; a dangling link leads to
// the file it names, which the write creates.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size() - 1);
    if (n <= 0) break;
    const std::string to(link.data(), static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return path;
}

bool IsDevNull(const struct stat& st) { return S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3); }

// The target resolved and checked: a folder, a FIFO or a device (but
// /dev/null) cannot be replaced by a file, and a read-only file may not be.
bool FindTarget(const std::string& path, TTarget& target, std::string* error) {
  if (path.empty()) return Fail(error, "empty file name");
  target.Name = path;
  target.Path = FollowLinks(path);
  target.Exists = ::stat(target.Path.c_str(), &target.Status) == 0;
  if (!target.Exists) return true;
  if (const TInput* input = FindInput(target.Status)) return Fail(error, IsAnInput(path, *input));
  if (S_ISDIR(target.Status.st_mode)) return Fail(error, std::strerror(EISDIR));
  if (!S_ISREG(target.Status.st_mode) && !IsDevNull(target.Status)) return Fail(error, NotRegular(path));
  if (::access(target.Path.c_str(), W_OK) != 0) return FailWithErrno(error);
  return true;
}

// The new file stands in for the old one: same owner where the process may
// give it, same permissions.
void KeepOwnerAndMode(int fd, const TTarget& target) {
  if (!target.Exists) return;
  // Changing the owner clears set-id bits, so the mode comes after.
  if (::fchown(fd, target.Status.st_uid, target.Status.st_gid) != 0) {
    // Not permitted: the file keeps the writer's owner.
  }
  ::fchmod(fd, target.Status.st_mode & 07777);
}

// All `count` bytes in blocks, so that a signal is taken between them.
bool WriteAll(int fd, const void* bytes, size_t count, std::string* error) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, p + done, std::min(Block, count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailWithErrno(error);
    if (n == 0) return Fail(error, std::strerror(ENOSPC));
    done += static_cast<size_t>(n);
  }
  return true;
}

// The written file made durable before it may replace anything.
bool Flush(int fd, std::string* error) {
  return ::fsync(fd) == 0 || errno == EINVAL || FailWithErrno(error);
}

bool CloseChecked(int fd, std::string* error) { return ::close(fd) == 0 || FailWithErrno(error); }

bool WriteInPlace(const std::string& path, const void* bytes, size_t count, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return FailWithErrno(error);
  const bool written = WriteAll(fd, bytes, count, error);
  return CloseChecked(fd, error) && written;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A new file under a temporary name beside `path`, made with the
// permissions a new file gets; EEXIST means the name was taken meanwhile.
int CreateBeside(const std::string& path, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryNames::Beside(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file a temporary name, the step before the rename.
bool LinkBeside(int fd, const std::string& path, std::string& name, TemporaryNames::TName& held,
                std::string* error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = TemporaryNames::Beside(path);
    held.Hold(name, false);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  held.Release();
  return FailWithErrno(error);
}

// The content written to a file that has no name yet, where the file
// system allows it, so that a process killed meanwhile leaves nothing
// behind; elsewhere to a named temporary file, removed on SIGINT and
// SIGTERM.
bool WriteAndRename(const TTarget& target, const void* bytes, size_t count, std::string* error) {
  TemporaryNames::TName held;
  std::string name;
  int fd = ::open(FolderOf(target.Path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const bool unnamed = fd >= 0;
  if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return FailWithErrno(error);
  if (!unnamed) {
    fd = CreateBeside(target.Path, name);
    if (fd < 0) return FailWithErrno(error);
    held.Hold(name, false);
  }
  bool ok = WriteAll(fd, bytes, count, error) && Flush(fd, error);
  if (ok) KeepOwnerAndMode(fd, target);
  if (ok && unnamed) ok = LinkBeside(fd, target.Path, name, held, error);
  ok = CloseChecked(fd, error) && ok;
  if (ok && ::rename(name.c_str(), target.Path.c_str()) != 0) ok = FailWithErrno(error);
  if (!ok && !name.empty()) ::unlink(name.c_str());
  return ok;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, const void* bytes, size_t count, std::string* error) {
  TTarget target;
  if (!FindTarget(path, target, error)) return false;
  const bool written = target.Exists && IsDevNull(target.Status) ? WriteInPlace(target.Path, bytes, count, error)
                                                                 : WriteAndRename(target, bytes, count, error);
  if (written) EnterWritten(path);
  return written;
}

struct TStagedFiles::Impl {
  std::string Folder;  // empty until the first file is added
  TemporaryNames::TName Held;
  std::vector<TTarget> Targets;  // the staged file k + 1 goes to Targets[k]

  std::string Staged(size_t index) const { return Folder + "/" + std::to_string(index + 1); }

  bool MakeFolder(const std::string& beside, std::string* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      Folder = TemporaryNames::Beside(beside);
      Held.Hold(Folder, true);
      if (::mkdir(Folder.c_str(), 0700) == 0) return true;
      if (errno != EEXIST) break;
    }
    Held.Release();
    Folder.clear();
    return FailWithErrno(error);
  }

  void RemoveUncommitted(size_t from) {
    for (size_t k = from; k < Targets.size(); ++k) ::unlink(Staged(k).c_str());
    Targets.clear();
    if (!Folder.empty()) ::rmdir(Folder.c_str());
    Folder.clear();
    Held.Release();
  }
};

TStagedFiles::TStagedFiles() : impl_(std::make_unique<Impl>()) {}

TStagedFiles::~TStagedFiles() { impl_->RemoveUncommitted(0); }

bool TStagedFiles::Add(const std::string& path, const void* bytes, size_t count, std::string* error) {
  TTarget target;
  if (!FindTarget(path, target, error)) return false;
  if (impl_->Folder.empty() && !impl_->MakeFolder(target.Path, error)) return false;
  const std::string staged = impl_->Staged(impl_->Targets.size());
  const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return FailWithErrno(error);
  impl_->Targets.push_back(target);
  impl_->Held.SetParts(static_cast<int>(impl_->Targets.size()));
  bool ok = WriteAll(fd, bytes, count, error) && Flush(fd, error);
  if (ok) KeepOwnerAndMode(fd, target);
  return CloseChecked(fd, error) && ok;
}

bool TStagedFiles::Commit(std::string* error) {
  for (size_t k = 0; k < impl_->Targets.size(); ++k) {
    if (::rename(impl_->Staged(k).c_str(), impl_->Targets[k].Path.c_str()) != 0) {
      FailWithErrno(error);
      impl_->RemoveUncommitted(k);
      return false;
    }
    EnterWritten(impl_->Targets[k].Name);
  }
  impl_->RemoveUncommitted(impl_->Targets.size());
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

std::string ExecutablePath() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ExecutableDir() {
  const std::string path = ExecutablePath();
  return path.empty() ? "./" : FileDir(path);
}

}  // namespace FileSystem
