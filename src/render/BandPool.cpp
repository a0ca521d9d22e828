// The threads of a banded frame wait on a condition between frames: a
// frame takes milliseconds, so the wake-up costs little of it, and idle
// threads cost nothing.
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
      // The worker takes the jobs handed out after it was made; only this
      // thread hands them out.
      Workers.emplace_back(&TBandPool::Work, this, static_cast<int>(Workers.size()) + 1, Generation);
    } catch (const std::system_error&) {
      break;
    }
  }
  return static_cast<int>(Workers.size()) + 1;
}

void TBandPool::RunJobs(int count, TJobFunction function, void* context) {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Function = function, Context = context, Count = count;
    Pending = count - 1;
    ++Generation;
  }
  if (count > 1) Started.notify_all();
  function(context, 0);
  std::unique_lock<std::mutex> lock(Lock);
  Ended.wait(lock, [this] { return Pending == 0; });
}

void TBandPool::Work(int band, uint64_t seen) {
  std::unique_lock<std::mutex> lock(Lock);
  for (;;) {
    Started.wait(lock, [&] { return Stopping || Generation != seen; });
    if (Stopping) return;
    seen = Generation;
    if (band >= Count) continue;
    const TJobFunction function = Function;
    void* const context = Context;
    lock.unlock();
    function(context, band);
    lock.lock();
    if (--Pending == 0) Ended.notify_one();
  }
}
