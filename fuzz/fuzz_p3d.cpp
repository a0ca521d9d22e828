// Any byte sequence as a .p3d file: the reader loads a scene or fails
// cleanly, and what it loads can be saved again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "packed/OptimizedParser.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"

namespace {

// The reader takes a file name; one scratch folder per fuzzing process.
const std::string& InputPath() {
  static const std::string path = [] {
    char folder[] = "/tmp/fuzz_p3d_XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    return std::string(folder) + "/input.p3d";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static T3DScene scene;
  TOptimizedParser parser;
  if (!FileSystem::WriteFileAtomic(InputPath(), data, size)) return 0;
  if (parser.LoadFromFile(InputPath(), scene) && scene.VertexCount > 0)
    parser.SaveToFile(InputPath(), scene);
  return 0;
}
