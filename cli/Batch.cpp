/*
 * Checks the output folder and the output names before any conversion starts, then shares the
 * inputs out among the calling thread and its helpers. Each worker draws the next index from one
 * atomic counter, so a slow input holds up only its own thread. The output names sit in a vector
 * parallel to the inputs and are only read while the threads run. Finished inputs meet in a
 * mutex-guarded progress object, which prints their buffered text and gathers the failures that
 * decide the exit status.
 */
#include "Batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/FileSystem.h"

namespace cli {
namespace {

// DIR/NAME.EXT for DIR/.../NAME.OBJ.
std::string OutputFor(const BatchJob& job, const std::string& input) {
  const std::string name = FileSystem::ChangeFileExt(FileSystem::FileName(input), job.extension);
  return job.outDir.ends_with('/') ? job.outDir + name : job.outDir + "/" + name;
}

// Two inputs of one name in different folders would overwrite each other's
// output; the first such pair is named.
bool OutputsDistinct(const BatchJob& job, const std::vector<std::string>& outputs) {
  std::map<std::string, size_t> first;
  for (size_t i = 0; i < outputs.size(); ++i) {
    // An existing key is left untouched by emplace, so `seen` leads to the first input that gave
    // this name.
    const auto [seen, added] = first.emplace(outputs[i], i);
    if (added) continue;
    std::cerr << "\"" << job.inputs[seen->second] << "\" and \"" << job.inputs[i] << "\" would both be written as \""
              << outputs[i] << "\": nothing written\n";
    return false;
  }
  return true;
}

unsigned ThreadCount(const BatchJob& job) {
  // hardware_concurrency may answer 0 when the core count is unknown, hence the floor of 1; the
  // cap below then gives 3 inputs on 8 cores just 3 threads.
  const unsigned wanted = job.threads ? job.threads : std::max(1u, std::thread::hardware_concurrency());
  return std::min<unsigned>(wanted, static_cast<unsigned>(job.inputs.size()));
}

// Each line of an input's warnings and errors names the input.
std::string Named(const std::string& input, const std::string& problems) {
  std::istringstream lines(problems);
  std::string named, line;
  while (std::getline(lines, line)) named += input + ": " + line + "\n";
  return named;
}

class Progress {
public:
  explicit Progress(size_t total) : total_(total), terminal_(::isatty(STDERR_FILENO) == 1) {}

  // One input's lines, whole, then its progress line on a terminal.
  void Done(const std::string& input, int status, const std::string& out, const std::string& err) {
    const std::lock_guard lock(mutex_);
    std::cout << out << std::flush;
    std::cerr << Named(input, err);
    ++done_;
    // Failures are listed in the order they finish, not in input order.
    if (status != 0) failed_.push_back(input);
    if (terminal_)
      std::cerr << "[" << done_ << "/" << total_ << "] " << input << (status == 0 ? "" : " failed") << '\n';
    std::cerr.flush();
  }

  // Called once the threads are joined.
  int Summary(const std::string& outDir) const {
    std::ostream& stream = failed_.empty() ? std::cout : std::cerr;
    if (failed_.empty() && Quiet()) return 0;
    stream << total_ - failed_.size() << " of " << total_ << " files converted into " << outDir;
    if (!failed_.empty()) stream << "; failed: " << FailedList();
    stream << '\n';
    return failed_.empty() ? 0 : 1;
  }

private:
  std::string FailedList() const {
    std::string list;
    for (const std::string& input : failed_) list += (list.empty() ? "" : ", ") + input;
    return list;
  }

  std::mutex mutex_;
  const size_t total_;
  const bool terminal_;
  size_t done_ = 0;
  std::vector<std::string> failed_;
};

}  // namespace

int RunBatch(const BatchJob& job) {
  // The error_code overload answers false for a missing folder instead of throwing.
  if (std::error_code error; !std::filesystem::is_directory(job.outDir, error)) {
    std::cerr << "No folder \"" << job.outDir << "\" to write into: nothing written\n";
    return 2;
  }
  std::vector<std::string> outputs;
  for (const std::string& input : job.inputs) outputs.push_back(OutputFor(job, input));
  if (!OutputsDistinct(job, outputs)) return 2;

  Progress progress(job.inputs.size());
  std::atomic<size_t> next = 0;
  const auto work = [&] {
    for (size_t i = next++; i < job.inputs.size(); i = next++) {
      std::ostringstream out, err;
      Session session(Quiet() ? Printing::Problems : Printing::Everything, out, err);
      const int status = job.convert(session, job.inputs[i], outputs[i]);
      progress.Done(job.inputs[i], status, out.str(), err.str());
    }
  };
  std::vector<std::jthread> threads;
  // Counting starts at 1 because the calling thread works too: a count of 4 starts three helpers.
  for (unsigned t = 1; t < ThreadCount(job); ++t) threads.emplace_back(work);
  work();
  // Destroying a jthread joins it, so the summary can read the failures without the lock, after
  // the last Done.
  threads.clear();
  return progress.Summary(job.outDir);
}

}  // namespace cli
