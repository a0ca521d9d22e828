/*
 * Runs a model import in a child process, so that a crash, a hang or runaway memory there ends as
 * an error message here. TReader::Read makes a pipe, spawns the reader program, collects its
 * answer until the pipe closes, reaps the child and only then decodes what came. ServeRead is the
 * child's side: it limits its own memory, reads the model through the Assimp module and writes one
 * encoded mesh or error to the answer descriptor. One deadline spans collecting and reaping, and
 * the exit status counts along with the answer.
 */
#include "import/IsolatedReader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "import/AssimpModule.h"
#include "import/MeshPipe.h"
#include "platform/FileSystem.h"

extern char** environ;

namespace IsolatedReader {
namespace {

using Clock = std::chrono::steady_clock;

// The descriptor number the child answers on.
constexpr int ChildAnswerFd = 3;
// A model this large would not fit the scene even reduced; an answer past it
// is a child gone wrong.
constexpr uint64_t MaxAnswerBytes = uint64_t{4} << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool UnderAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// Owns one descriptor, with -1 for none. Close resets the number, so closing early and again in
// the destructor is harmless; copies are ruled out because a second close could hit an unrelated
// file that got the same number.
class TDescriptor {
public:
  explicit TDescriptor(int fd = -1) : fd_(fd) {}
  ~TDescriptor() { Close(); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

private:
  int fd_;
};

// A pipe may take only part of a large answer, so writing goes on from `done`; an interrupted
// write is retried. Empty `bytes` succeed without a write.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The child starts with default signal handling and nothing blocked,
// whatever the threads of the parent have set; its standard streams go
// nowhere, so nothing it prints reaches the user.
bool Spawn(const std::vector<std::string>& arguments, int answerFd, pid_t& pid, std::string& reason) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The pipe is close-on-exec, so the duplicate on descriptor 3 is what the child keeps of it.
  posix_spawn_file_actions_adddup2(&actions, answerFd, ChildAnswerFd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  for (const int fd : {1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // An ignored signal would stay ignored across exec, so every signal is named here; the flags
  // below are what make the mask and this set count.
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int status = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (status != 0) reason = "the reader program " + arguments[0] + " cannot start (" + std::strerror(status) + ")";
  return status == 0;
}

int64_t MsLeft(Clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
}

// How the collecting ended. Done says only that the pipe was closed, not that the answer is whole
// or valid.
enum class TCollect { Done, TimedOut, TooLarge, Failed };

// Reads the answer until the child closes its end.
TCollect Collect(int fd, Clock::time_point deadline, std::vector<uint8_t>& answer) {
  uint8_t block[65536];
  for (;;) {
    const int64_t left = MsLeft(deadline);
    if (left <= 0) return TCollect::TimedOut;
    pollfd p{fd, POLLIN, 0};
    // Waits are cut to 1000 ms, so a long time limit fits poll's int; the deadline is checked
    // again on each turn. A hang-up without data also wakes poll, and the read then returns 0.
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    if (ready < 0 && errno != EINTR) return TCollect::Failed;
    if (ready <= 0) continue;
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return TCollect::Failed;
    if (n == 0) return TCollect::Done;
    // Checked before the block is added, so `answer` never grows past the limit.
    if (answer.size() + static_cast<size_t>(n) > MaxAnswerBytes) return TCollect::TooLarge;
    answer.insert(answer.end(), block, block + n);
  }
}

// Waits for the child until the deadline, then ends it. False when it had
// to be ended.
bool Reap(pid_t pid, Clock::time_point deadline, int& status) {
  // A child that has closed its answer is normally a few microseconds from
  // its end, so the waits start short.
  for (auto pause = std::chrono::microseconds(20);; pause = std::min(pause * 2, std::chrono::microseconds(2000))) {
    // Asked before the deadline is looked at, so a child that has already exited is reaped
    // normally even when no time is left. The pauses run 20, 40, 80 and so on to 1280, then stay
    // at 2000 microseconds.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (MsLeft(deadline) <= 0) break;
    std::this_thread::sleep_for(pause);
  }
  ::kill(pid, SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait ends soon; without it the child would stay a
  // zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

// 30000 gives "30 s", 1500 gives "1500 ms".
std::string Seconds(int64_t ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string MemoryReason(int64_t memoryLimitMb) {
  return "the reader ran out of memory (limit " + std::to_string(memoryLimitMb) + " MB)";
}

void ApplyMemoryLimit(int64_t memoryLimitMb) {
  // A crash leaves no core file behind in the user's folder.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  // A limit of 0 or less means none. Otherwise megabytes become bytes by the shift: 512 gives
  // 536870912.
  if (!LimitsAddressSpace() || memoryLimitMb <= 0) return;
  const auto bytes = static_cast<rlim_t>(memoryLimitMb) << 20;
  const rlimit space{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &space);
}

// The child read the model and its textures; the record of what the
// command read is kept here, so that no output replaces them.
void NoteInputs(const std::string& path, const TMesh& mesh) {
  FileSystem::NoteInput(path);
  for (const auto& material : mesh.Materials)
    if (material->MapKd.Loaded)
      FileSystem::NoteInput(AssimpReader::ExternalTexturePath(FileSystem::FileDir(path), material->MapKd.FileName));
}

}  // namespace

// AddressSanitizer reserves a huge range of addresses for its shadow memory, which a limit on
// address space would refuse.
bool LimitsAddressSpace() { return !UnderAddressSanitizer; }

std::string ProgramBesideExecutable() { return FileSystem::ExecutableDir() + "vu3d"; }

TReader::TReader(std::string program) : program_(std::move(program)) {}

// Only settings that differ from the defaults of TImportOptions add a flag. The "--" keeps a path
// that begins with a dash from being taken for an option.
std::vector<std::string> TReader::Arguments(const std::string& path, const TImportOptions& options) const {
  std::vector<std::string> arguments = {program_,     ReaderCommand, AnswerOption, std::to_string(ChildAnswerFd),
                                        MemoryOption, std::to_string(Limits.MemoryLimitMb)};
  if (options.VertexOrder == 1) arguments.push_back("--clockwise");
  if (!options.ReverseV) arguments.push_back("--no-reverse-v");
  if (options.ReverseU) arguments.push_back("--reverse-u");
  arguments.insert(arguments.end(), ExtraArguments.begin(), ExtraArguments.end());
  arguments.push_back("--");
  arguments.push_back(path);
  return arguments;
}

bool TReader::Read(const std::string& path, const TImportOptions& options, TMeshRead& read, std::string& error) const {
  read = TMeshRead();
  const auto fail = [&](const std::string& reason) {
    error = AssimpReader::ReadError(path, reason);
    return false;
  };
  int fds[2];
  // Close-on-exec keeps a program that another thread starts meanwhile from inheriting the write
  // end and holding the answer open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("no pipe to the reader (") + std::strerror(errno) + ")");
  TDescriptor readEnd(fds[0]), writeEnd(fds[1]);
  pid_t pid = 0;
  std::string reason;
  if (!Spawn(Arguments(path, options), writeEnd.Get(), pid, reason)) return fail(reason);
  // Only the child may hold the write end, or the end of its answer would
  // never be seen.
  writeEnd.Close();

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(Limits.TimeLimitMs);
  std::vector<uint8_t> answer;
  const TCollect collected = Collect(readEnd.Get(), deadline, answer);
  int status = 0;
  // The child is reaped before any of the returns below. Unless the answer came to its end, the
  // deadline passed is now, so a child still running, perhaps blocked on a full pipe, is killed at
  // once.
  const bool ended = Reap(pid, collected == TCollect::Done ? deadline : Clock::now(), status);
  if (collected == TCollect::TooLarge) return fail("the reader's answer is too large");
  if (collected == TCollect::Failed)
    return fail(std::string("the reader's answer cannot be read (") + std::strerror(errno) + ")");
  // Tested before the signal, since a child killed for lateness would otherwise be reported as
  // stopped by signal 9.
  if (!ended || collected == TCollect::TimedOut)
    return fail("the reader took longer than " + Seconds(Limits.TimeLimitMs));
  if (WIFSIGNALED(status)) return fail("the reader stopped (signal " + std::to_string(WTERMSIG(status)) + ")");

  std::string text;
  // A mesh counts only with exit status 0. An error text is passed on as it stands, because the
  // child has already put the path into it. An empty answer falls through to the exit status,
  // which says more than "malformed".
  switch (MeshPipe::Decode(answer.data(), answer.size(), read, text)) {
    case MeshPipe::TMessage::Mesh:
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        NoteInputs(path, read.Mesh);
        return true;
      }
      read = TMeshRead();
      break;
    case MeshPipe::TMessage::Error: error = text; return false;
    case MeshPipe::TMessage::Malformed:
      if (!answer.empty()) return fail("the reader's answer is malformed (" + text + ")");
  }
  return fail("the reader stopped (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
}

int ServeRead(const std::string& path, const TImportOptions& options, int64_t memoryLimitMb, int answerFd,
              void (*beforeRead)(int answerFd)) {
  ApplyMemoryLimit(memoryLimitMb);
  std::vector<uint8_t> answer;
  bool ok = false;
  try {
    if (beforeRead) beforeRead(answerFd);
    TMeshRead read;
    std::string error;
    ok = AssimpModule::ReadFile(path, options, read, error);
    answer = ok ? MeshPipe::EncodeMesh(read) : MeshPipe::EncodeError(error);
  } catch (const std::bad_alloc&) {
    // Unwinding has freed the partly read model by now, which leaves room to build this message
    // under the same limit.
    answer = MeshPipe::EncodeError(AssimpReader::ReadError(path, MemoryReason(memoryLimitMb)));
  }
  return WriteAll(answerFd, answer) && ok ? 0 : 1;
}

}  // namespace IsolatedReader
