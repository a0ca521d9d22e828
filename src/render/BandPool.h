#pragma once
// A small pool of threads that stay for the renderer's life, so that a
// frame drawn in bands starts no thread and allocates nothing: each frame
// hands the pool one job, which runs once for every band, the first band on
// the calling thread.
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
  // bands can run at once, fewer where the system refuses a thread.
  int Reserve(int count);

  // Runs job(k) for every k in 0 to count - 1, count at most what Reserve
  // returned, and returns when all have ended.
  template <class TJob>
  void Run(int count, TJob& job) {
    RunJobs(count, [](void* context, int k) { (*static_cast<TJob*>(context))(k); }, &job);
  }

private:
  using TJobFunction = void (*)(void* context, int band);

  void RunJobs(int count, TJobFunction function, void* context);
  void Work(int band, uint64_t seen);

  std::vector<std::thread> Workers;  // Workers[k] runs band k + 1
  std::mutex Lock;
  std::condition_variable Started, Ended;
  uint64_t Generation = 0;  // of the job last handed out
  int Pending = 0;          // workers still running it
  int Count = 0;
  TJobFunction Function = nullptr;
  void* Context = nullptr;
  bool Stopping = false;
};
