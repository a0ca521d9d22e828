#pragma once
// Reads the model formats Assimp knows (glTF and GLB, FBX, COLLADA, PLY,
// STL, 3DS ...) into a TMesh: node transforms applied, the node tree as the
// group tree, materials with their colour and texture, texture coordinates
// in the OBJ convention (origin bottom-left) with the import options applied
// as the OBJ parser applies them.
//
// The import runs in this process; IsolatedReader runs it in a child, which
// opens it as a module of its own (AssimpModule), so that no other process
// loads Assimp. ExternalTexturePath and ReadError use no Assimp and are the
// core library's.
#include <string>
#include <vector>

#include "import/ImportOptions.h"
#include "scene/Mesh.h"

struct aiScene;

// A model as a reader hands it over: the mesh and what it could not keep.
struct TMeshRead {
  TMesh Mesh;
  std::vector<std::string> Warnings;
};

namespace AssimpReader {

// Deepest node tree taken; a deeper one fails the read.
constexpr int MaxGroupDepth = 1000;

// Fills `read` from a scene Assimp made (or a test or fuzzer built).
// External textures are looked for from `folder` (with its separator).
// False with `reason` when the scene cannot be used; nothing is thrown.
bool ConvertScene(const aiScene& scene, const std::string& folder, const TImportOptions& options, TMeshRead& read,
                  std::string& reason);

// Imports a file in this process. False with a one-line `error` naming the
// file and the reason; Assimp's log stays silent. A text model saved as
// UTF-16 is read as UTF-8, with a warning; lights, cameras, animations and
// meshes without faces are dropped before Assimp checks the scene.
bool ReadFile(const std::string& path, const TImportOptions& options, TMeshRead& read, std::string& error);

// The file that an external texture named `name` in a model of `folder`
// is read from.
std::string ExternalTexturePath(const std::string& folder, const std::string& name);

// The one-line message of a failed read of `path`.
std::string ReadError(const std::string& path, const std::string& reason);

}  // namespace AssimpReader
