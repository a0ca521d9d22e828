#pragma once
// The messages a reader child sends its parent through a pipe: a whole
// TMeshRead (mesh, materials with their texture bitmaps, warnings), or the
// one-line error of a failed read.
//
// The parent cannot trust what arrives, since a child that went wrong may
// send anything: decoding checks every length against the bytes left and
// every index against its array, and refuses trailing bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/AssimpReader.h"

namespace MeshPipe {

std::vector<uint8_t> EncodeMesh(const TMeshRead& read);
std::vector<uint8_t> EncodeError(const std::string& error);

enum class TMessage { Mesh, Error, Malformed };

// Mesh: `read` holds the model, its corners indexed. Error: `text` is the
// reader's error. Malformed: `text` says what is wrong and `read` is empty.
TMessage Decode(const uint8_t* bytes, size_t count, TMeshRead& read, std::string& text);

}  // namespace MeshPipe
