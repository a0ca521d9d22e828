// The threads of a banded frame wait on a condition between frames: a
// frame takes milliseconds, so the wake-up costs little of it, and idle
// threads cost nothing. Bands are claimed under the lock, with the job they
// belong to, so that a thread that wakes late can never take a band of a
// later job with the function of an earlier one.
#include "render/BandPool.h"

#include <system_error>

TBandPool::~TBandPool() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Stopping = true;
  }
  Started.notify_all();
  for (std::thread& worker : Workers) worker.join();
}

int TBandPool::Reserve(int count) {
  while (static_cast<int>(Workers.size()) + 1 < count) {
    try {
      // The thread takes the jobs handed out after it was made; only this
      // thread hands them out, so Generation is read here unlocked.
      Workers.emplace_back(&TBandPool::Work, this, static_cast<int>(Workers.size()) + 1, Generation);
    } catch (const std::system_error&) {
      break;
    }
  }
  return static_cast<int>(Workers.size()) + 1;
}

void TBandPool::RunJobs(int bands, int threads, TJobFunction function, void* context) {
  std::unique_lock<std::mutex> lock(Lock);
  Function = function, Context = context;
  Bands = bands, Threads = threads, Next = 0, Done = 0;
  ++Generation;
  lock.unlock();
  if (threads > 1) Started.notify_all();
  lock.lock();
  TakeBands(lock, 0);
  Ended.wait(lock, [this] { return Done == Bands; });
}

void TBandPool::TakeBands(std::unique_lock<std::mutex>& lock, int thread) {
  while (Next < Bands) {
    const int band = Next++;
    const TJobFunction function = Function;
    void* const context = Context;
    lock.unlock();
    function(context, band, thread);
    lock.lock();
    if (++Done == Bands) Ended.notify_one();
  }
}

void TBandPool::Work(int thread, uint64_t seen) {
  std::unique_lock<std::mutex> lock(Lock);
  for (;;) {
    Started.wait(lock, [&] { return Stopping || Generation != seen; });
    if (Stopping) return;
    seen = Generation;
    if (thread < Threads) TakeBands(lock, thread);
  }
}
