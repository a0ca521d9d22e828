// vu3d read-model: the hidden reader mode. The desktop program and the
// loading commands start it as a child to read a model through Assimp, so
// that a file that crashes or exhausts the reader takes only this process
// down. It answers with one message on the descriptor it is given.
//
// --fault makes it misbehave on purpose, so that the isolation can be tested.
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <vector>

#include "Commands.h"
#include "import/IsolatedReader.h"

namespace cli {
namespace {

struct ReadModelOptions {
  std::string file;
  int answerFd = 1;
  int64_t memoryMb = 0;
  std::string fault;
  ImportOptions import;
};

void Crash(int) {
  // The sanitizers' handler would turn the signal into an exit status.
  ::signal(SIGSEGV, SIG_DFL);
  ::raise(SIGSEGV);
}

void Hang(int) {
  for (;;) ::pause();
}

// Grows without end; the address-space limit stops it with bad_alloc.
void Allocate(int) {
  std::vector<std::unique_ptr<char[]>> blocks;
  for (;;) blocks.push_back(std::make_unique<char[]>(size_t{64} << 20));
}

void Garbage(int answerFd) {
  const char bytes[] = "VU3DMESH and then nothing a parent can use";
  if (::write(answerFd, bytes, sizeof bytes) < 0) ::_exit(1);
  ::_exit(0);
}

using Fault = void (*)(int answerFd);

Action Setup(CLI::App& app) {
  auto options = std::make_shared<ReadModelOptions>();
  CLI::App* command = app.add_subcommand(IsolatedReader::ReaderCommand, "");
  command->group("");
  command->add_option("FILE", options->file)->required();
  command->add_option(IsolatedReader::AnswerOption, options->answerFd);
  command->add_option(IsolatedReader::MemoryOption, options->memoryMb);
  command->add_option("--fault", options->fault)->check(CLI::IsMember({"crash", "hang", "allocate", "garbage"}));
  AddImportOptions(*command, options->import);
  return [options] {
    const Fault fault = options->fault == "crash"      ? Crash
                        : options->fault == "hang"     ? Hang
                        : options->fault == "allocate" ? Allocate
                        : options->fault == "garbage"  ? Garbage
                                                       : nullptr;
    return IsolatedReader::ServeRead(options->file, ToImportOptions(options->import), options->memoryMb,
                                     options->answerFd, fault);
  };
}

const Registrar registrar(1000, IsolatedReader::ReaderCommand, Setup);

}  // namespace
}  // namespace cli
