#pragma once
// A small pool of threads that stay for the renderer's life, so that a
// frame drawn in bands starts no thread and allocates nothing. A frame
// hands the pool one job of several bands; the calling thread and the
// pool's threads take bands one at a time until none is left, so a thread
// the system is slow to wake costs the frame no more than the bands it
// takes.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class TBandPool {
public:
  TBandPool() = default;
  ~TBandPool();
  TBandPool(const TBandPool&) = delete;
  TBandPool& operator=(const TBandPool&) = delete;

  // Makes `count` - 1 threads ready beside the caller; returns how many
  // threads can draw at once, fewer where the system refuses a thread.
  int Reserve(int count);

  // Runs job(band, thread) for every band of 0 to bands - 1 (at most
  // MaxBands) on `threads` threads, at most Reserve's count: `thread` is 0
  // for the calling thread and 1 to threads - 1 for the others. Returns
  // when all bands have ended.
  static constexpr int MaxBands = 0xFFFF;
  template <class TJob>
  void Run(int bands, int threads, TJob& job) {
    RunJobs(bands, threads, [](void* context, int band, int thread) { (*static_cast<TJob*>(context))(band, thread); },
            &job);
  }

private:
  using TJobFunction = void (*)(void* context, int band, int thread);

  void RunJobs(int bands, int threads, TJobFunction function, void* context);
  // Runs bands of the job numbered `job` until none is left to take.
  void TakeBands(uint32_t job, int thread);
  // `seen`: the number of the last job handed out before the thread was made.
  void Work(int thread, uint32_t seen);

  std::vector<std::thread> Workers;  // Workers[k] is thread k + 1
  // The number of the last job handed out, which the threads wait on.
  std::atomic<uint32_t> Posted{0};
  // The job's number, its band count and the next band to take: a band is
  // taken by moving the cursor on while the number is still the job's, so
  // a thread that comes late to a job never takes a band of the next one.
  // The job's other fields are written before its cursor.
  std::atomic<uint64_t> Cursor{0};
  std::atomic<int> Threads{0};
  std::atomic<TJobFunction> Function{nullptr};
  std::atomic<void*> Context{nullptr};
  // Bands of the current job that have ended.
  std::atomic<int> Done{0};
  std::atomic<bool> Stopping{false};
};
