#pragma once
// Watches the program's requests to operator new, so that a test can show a
// reader refusing a file before it asks for a picture's worth of memory.
#include <cstddef>

class LargestAllocation {
public:
  // Watches from construction to destruction; one at a time.
  LargestAllocation();
  ~LargestAllocation();
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  // The largest single request seen, in bytes.
  size_t Bytes() const;
};
