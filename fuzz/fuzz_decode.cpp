// Any bytes as the .q3d, .bin and .pdb files that `vu3d inspect` decodes:
// the decoder prints their structure or names what breaks it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "export/StreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const char* extension : {".q3d", ".bin", ".pdb"}) {
    std::ostringstream out;
    std::string error;
    if (!StreamDecoder::Decode(extension, std::vector<uint8_t>(data, data + size), out, error) && error.empty())
      std::abort();
  }
  return 0;
}
