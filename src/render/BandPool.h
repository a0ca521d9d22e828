#pragma once
// A small pool of threads that stay for the renderer's life, so that a
// frame drawn in bands starts no thread and allocates nothing. A frame
// hands the pool one job of several bands; the calling thread and the
// pool's threads take bands one at a time until none is left, so a thread
// the system is slow to wake costs the frame no more than the bands it
// takes.
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

  // Runs job(band, thread) for every band of 0 to bands - 1 on `threads`
  // threads, at most Reserve's count: `thread` is 0 for the calling thread
  // and 1 to threads - 1 for the others. Returns when all bands have ended.
  template <class TJob>
  void Run(int bands, int threads, TJob& job) {
    RunJobs(bands, threads, [](void* context, int band, int thread) { (*static_cast<TJob*>(context))(band, thread); },
            &job);
  }

private:
  using TJobFunction = void (*)(void* context, int band, int thread);

  void RunJobs(int bands, int threads, TJobFunction function, void* context);
  // Runs the bands left of the current job; called and returns with the
  // lock held.
  void TakeBands(std::unique_lock<std::mutex>& lock, int thread);
  void Work(int thread, uint64_t seen);

  std::vector<std::thread> Workers;  // Workers[k] is thread k + 1
  std::mutex Lock;
  std::condition_variable Started, Ended;
  // The current job, all under Lock.
  uint64_t Generation = 0;
  int Bands = 0, Threads = 0, Next = 0, Done = 0;
  TJobFunction Function = nullptr;
  void* Context = nullptr;
  bool Stopping = false;
};
