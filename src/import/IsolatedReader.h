#pragma once
// Runs the Assimp import in a child process, so that a hostile file that
// crashes, hangs or exhausts the reader costs one clear error and nothing
// else: the window and the batch go on.
//
// The child is the command-line program in its hidden reader mode, started
// with posix_spawn (a process with threads must not fork), under a time
// limit and, outside the sanitizers, an address-space limit. It answers
// with one MeshPipe message on the pipe it was given as a file descriptor.
#include <cstdint>
#include <string>
#include <vector>

#include "import/AssimpReader.h"
#include "import/ImportOptions.h"

namespace IsolatedReader {

// The hidden subcommand of the reader program and its arguments.
constexpr const char* ReaderCommand = "read-model";
constexpr const char* AnswerOption = "--answer-fd";
constexpr const char* MemoryOption = "--memory-mb";

struct TLimits {
  int64_t TimeLimitMs = 60000;
  // Ignored when the program runs under AddressSanitizer, which reserves
  // far more address space than it uses.
  int64_t MemoryLimitMb = 4096;
};

// Whether this build can limit a child's address space.
bool LimitsAddressSpace();

class TReader {
public:
  // `program`: the command-line program with the hidden reader mode.
  explicit TReader(std::string program);

  // True with `read` filled; else `error` is the one line to show, naming
  // the file ("cannot read X: the reader stopped (signal 11)").
  bool Read(const std::string& path, const TImportOptions& options, TMeshRead& read, std::string& error) const;

  TLimits Limits;
  // Passed to the reader mode before the file name.
  std::vector<std::string> ExtraArguments;

private:
  std::vector<std::string> Arguments(const std::string& path, const TImportOptions& options) const;

  std::string program_;
};

// The command-line program beside the running executable, which is where
// the desktop program finds it.
std::string ProgramBesideExecutable();

// The child's side: applies the memory limit, reads `path` in this process
// and writes the answer to `answerFd`; `beforeRead` runs first, inside the
// same guard. Returns the exit status.
int ServeRead(const std::string& path, const TImportOptions& options, int64_t memoryLimitMb, int answerFd,
              void (*beforeRead)(int answerFd) = nullptr);

}  // namespace IsolatedReader
