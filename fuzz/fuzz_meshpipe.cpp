// Any bytes as the answer of a reader child: the decoder gives a mesh that
// holds together, the child's error, or names what is malformed, and a mesh
// it accepts encodes back to the same bytes.
#include <cstdlib>
#include <string>
#include <vector>

#include "import/MeshPipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMeshRead read;
  std::string text;
  switch (MeshPipe::Decode(data, size, read, text)) {
    case MeshPipe::TMessage::Mesh:
      if (MeshPipe::EncodeMesh(read) != std::vector<uint8_t>(data, data + size)) std::abort();
      break;
    case MeshPipe::TMessage::Error: break;
    case MeshPipe::TMessage::Malformed:
      if (text.empty()) std::abort();
  }
  return 0;
}
