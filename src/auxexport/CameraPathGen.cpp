/*
 * Turns the first line element of a scene into a run of doubles and stores it as one file.
 * SaveLineAsPath fetches each point through a range check and collects everything in memory, so a
 * bad index ends the save before any file is written. Exceptions end there too, as ErrorMessage
 * and false.
 */
#include "auxexport/CameraPathGen.h"

#include <exception>

#include "platform/ByteStream.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"

namespace {

const TElement* FirstLine(const T3DScene& scene) {
  for (int32_t e = 0; e < scene.ElementCount; ++e)
    if (scene.Elements[e]->Kind == ekLine) return scene.Elements[e].get();
  return nullptr;
}

// The scene store does not check the indexes its elements hold.
const T3DVector& VertexAt(const T3DScene& scene, int32_t index) {
  if (index < 0 || index >= scene.VertexCount)
    throw ELoaderError("Vertex index " + std::to_string(index) + " out of range");
  return scene.Vertices[index];
}

}  // namespace

bool TCamPathGen::SaveLineAsPath(const std::string& fileName, bool reversed, const T3DScene& scene, TOutputName naming) {
  try {
    ByteStream stream;
    const TElement* line = FirstLine(scene);
    if (!line) {
      ErrorMessage = "the scene has no line";
      return false;
    }
    const int32_t n = line->VertexCount;
    // The number written after each point counts the points in the order
    // written, also when reversed.
    for (int32_t k = 0; k < n; ++k) {
      // With n = 3 and reversed, k = 0, 1, 2 reads corners 2, 1, 0.
      const T3DVector& p = VertexAt(scene, line->VertexIndex(reversed ? n - 1 - k : k));
      WriteDouble(stream, p.x);
      WriteDouble(stream, p.y);
      WriteDouble(stream, p.z);
      WriteDouble(stream, k);
    }
    // Three points give 3 * 4 + 1 = 13 doubles, 104 bytes.
    WriteDouble(stream, n);
    return FileSystem::WriteFileAtomic(OutputPath(fileName, ".bin", naming), stream.Bytes(), &ErrorMessage);
  } catch (const std::exception& e) {
    ErrorMessage = e.what();
    return false;
  }
}

void TCamPathGen::WriteDouble(ByteStream& stream, double value) { stream.WriteBEDouble(value); }
