#pragma once
// Several inputs converted at once, one output each in one folder, on a
// few threads: each input has a session of its own, and what it prints is
// held until it is done, so that the lines of two inputs never mix.
#include <functional>
#include <string>
#include <vector>

#include "Session.h"

namespace cli {

struct BatchJob {
  std::vector<std::string> inputs;
  std::string outDir;
  // The outputs' extension, with its dot.
  std::string extension;
  // 0: one thread per core.
  unsigned threads = 0;
  // Converts one input into one output on the session given; answers an
  // exit status.
  std::function<int(Session&, const std::string& input, const std::string& output)> convert;
};

// 0 when every input was written, 1 when any failed (the others are still
// written), 2 when two inputs would give one output name (nothing written).
int RunBatch(const BatchJob& job);

}  // namespace cli
