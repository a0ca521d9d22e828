#pragma once
// The packed scene file (.p3d): the optimized scene in a compact
// little-endian form that loads again without the OBJ and MTL files. Texture
// images are not embedded; their names are resolved against the folder of
// the .p3d file, so a save names each picture from there, and writes the
// pictures embedded in the model as PNG files beside it.
#include <string>
#include <vector>

#include "import/TextureLoader.h"
#include "platform/OutputName.h"

class ByteStream;
class T3DScene;
struct TMmapK;

class TOptimizedParser {
public:
  // Writes the scene under FileName with the extension ".p3d". False with
  // ErrorMessage "Nothing to save." when the scene has no vertex; false when
  // the file cannot be written (a previous file of that name stays as it was).
  bool SaveToFile(const std::string& fileName, T3DScene& scene, TOutputName naming = TOutputName::TargetExtension);
  // Replaces the scene's content by that of FileName with the extension
  // ".p3d". On any failure the scene is left empty and the result is false.
  bool LoadFromFile(const std::string& fileName, T3DScene& scene);

  T3DScene* Scene = nullptr;
  // Directory of the file being loaded, with trailing separator.
  std::string FileDir;
  // Text of the last refusal.
  std::string ErrorMessage;
  // Why the last save or load failed, which the commands show after their
  // own texts.
  std::string FailureReason;
  // The pictures of the last load, and why the others did not load.
  TTextureLoader Textures;
  // The PNG files the last save wrote for pictures embedded in the model.
  std::vector<std::string> WrittenTextures;

private:
  static void WriteSignature(ByteStream& stream, const std::string& text);
  static std::string ReadSignature(ByteStream& stream);
  static void WriteCString(ByteStream& stream, const std::string& text);
  static std::string ReadCString(ByteStream& stream);

  void WriteMaterials(ByteStream& stream, const std::vector<std::string>& textures) const;
  void WriteCoordinates(ByteStream& stream) const;
  void WriteElements(ByteStream& stream) const;
  void ReadMaterials(ByteStream& stream);
  void AttachTexture(TMmapK& map, const std::string& texture);
  void ReadCoordinates(ByteStream& stream);
  void ReadFaces(ByteStream& stream);
  void ReadLines(ByteStream& stream);
  void FinishLoad();
};
