// A frame hands out its jobs back to back (project, find rows, draw), so a
// thread that has ended its bands spins a short while before it sleeps: it
// then takes the next job at once, where waking it from sleep would cost
// more than many a band takes. Between frames the threads sleep, and idle
// ones cost nothing. Bands are taken without a lock, by moving the job's
// cursor on.
#include "render/BandPool.h"

#include <system_error>

namespace {

// About fifty microseconds of spinning.
constexpr int SpinRounds = 2000;

void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// The cursor: the job's number, its band count and the next band to take.
constexpr uint64_t CursorOf(uint32_t job, uint64_t bands, uint64_t next) {
  return uint64_t{job} << 32 | bands << 16 | next;
}
constexpr uint32_t JobOf(uint64_t cursor) { return static_cast<uint32_t>(cursor >> 32); }
constexpr int BandsOf(uint64_t cursor) { return static_cast<int>(cursor >> 16 & 0xFFFF); }
constexpr int NextOf(uint64_t cursor) { return static_cast<int>(cursor & 0xFFFF); }

// Waits until `value` is no longer `old`: a short spin, then sleep.
template <class T>
T WaitWhile(const std::atomic<T>& value, T old) {
  for (int round = 0; round < SpinRounds; ++round) {
    const T now = value.load(std::memory_order_acquire);
    if (now != old) return now;
    Relax();
  }
  value.wait(old, std::memory_order_acquire);
  return value.load(std::memory_order_acquire);
}

}  // namespace

TBandPool::~TBandPool() {
  Stopping.store(true, std::memory_order_release);
  Posted.fetch_add(1, std::memory_order_release);
  Posted.notify_all();
  for (std::thread& worker : Workers) worker.join();
}

int TBandPool::Reserve(int count) {
  while (static_cast<int>(Workers.size()) + 1 < count) {
    try {
      // The thread takes the jobs handed out after it was made; only this
      // thread hands them out, so the job number is read here as it stands.
      Workers.emplace_back(&TBandPool::Work, this, static_cast<int>(Workers.size()) + 1,
                           Posted.load(std::memory_order_relaxed));
    } catch (const std::system_error&) {
      break;
    }
  }
  return static_cast<int>(Workers.size()) + 1;
}

void TBandPool::RunJobs(int bands, int threads, TJobFunction function, void* context) {
  if (bands <= 0) return;
  const uint32_t job = Posted.load(std::memory_order_relaxed) + 1;
  Function.store(function, std::memory_order_relaxed);
  Context.store(context, std::memory_order_relaxed);
  Threads.store(threads, std::memory_order_relaxed);
  Done.store(0, std::memory_order_relaxed);
  Cursor.store(CursorOf(job, static_cast<uint64_t>(bands), 0), std::memory_order_release);
  Posted.store(job, std::memory_order_release);
  if (threads > 1) Posted.notify_all();
  TakeBands(job, 0);
  for (int done = Done.load(std::memory_order_acquire); done != bands;) done = WaitWhile(Done, done);
}

// A band taken is one of this job's: the cursor still held the job's
// number when it moved on. The job cannot end before that band has, so
// its function and context are still the job's when read after the taking.
void TBandPool::TakeBands(uint32_t job, int thread) {
  uint64_t cursor = Cursor.load(std::memory_order_acquire);
  for (;;) {
    if (JobOf(cursor) != job || NextOf(cursor) >= BandsOf(cursor)) return;
    if (!Cursor.compare_exchange_weak(cursor, cursor + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      continue;
    const int band = NextOf(cursor), bands = BandsOf(cursor);
    Function.load(std::memory_order_relaxed)(Context.load(std::memory_order_relaxed), band, thread);
    if (Done.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) Done.notify_all();
    cursor = Cursor.load(std::memory_order_acquire);
  }
}

// A thread that sees the job's number late may read the thread count of a
// later job; the earlier job has then ended and none of its bands is left
// to take.
void TBandPool::Work(int thread, uint32_t seen) {
  for (;;) {
    const uint32_t job = WaitWhile(Posted, seen);
    if (job == seen) continue;
    if (Stopping.load(std::memory_order_acquire)) return;
    seen = job;
    if (thread < Threads.load(std::memory_order_relaxed)) TakeBands(job, thread);
  }
}
