// The pool that draws a frame's bands: every band of every job runs once,
// on one of the threads the job asked for, and the job has ended when Run
// returns, over many jobs in a row as a renderer hands them out frame
// after frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "render/BandPool.h"

namespace {

TEST(BandPool, EveryBandOfEveryJobRunsOnceOnAThreadItAskedFor) {
  struct Case {
    int bands, threads;
  };
  const Case cases[] = {{1, 1}, {5, 2}, {3, 8}, {32, 8}, {7, 3}, {2, 5}};
  TBandPool pool;
  ASSERT_GE(pool.Reserve(8), 1);
  for (int round = 0; round < 200; ++round)
    for (const Case& c : cases) {
      const int threads = std::min(c.threads, pool.Reserve(c.threads));
      std::vector<std::atomic<int>> runs(c.bands);
      std::atomic<bool> strayThread = false;
      auto job = [&](int band, int thread) {
        runs[band].fetch_add(1);
        if (thread < 0 || thread >= threads) strayThread = true;
      };
      pool.Run(c.bands, threads, job);
      for (int band = 0; band < c.bands; ++band)
        ASSERT_EQ(runs[band].load(), 1) << "band " << band << " of " << c.bands << " on " << threads << " threads";
      ASSERT_FALSE(strayThread) << c.bands << " bands on " << threads << " threads";
    }
}

}  // namespace
