#pragma once
// Reads a Wavefront MTL material library into the scene's material table,
// with the pictures of its texture maps.
#include <string>

#include "import/TextureLoader.h"
#include "import/Tokenizer.h"

class T3DScene;
class TMaterial;
struct TMColor;
struct TMmapK;
struct TUVW;

class TMtlParser : private TTokenizer {
public:
  TMtlParser();

  // Clears the scene, then adds one material per newmtl statement. False
  // with ErrorMessage set on failure; the materials read so far stay.
  bool ParseFile(const std::string& fileName, T3DScene& scene);
  using TTokenizer::ReleaseText;
  // Directory of the library being (or last) read, with its separator.
  using TTokenizer::FileDir;

  T3DScene* Scene = nullptr;
  std::string ErrorMessage;
  // Folder of the model that names the library, with its separator: maps
  // are looked for there after the library's own folder. Empty: only there.
  std::string ModelDir;
  // The pictures of the last library read, and why the others did not load.
  TTextureLoader Textures;

private:
  void ParseStatement();
  void NewMaterial();
  void Colour(TMColor& colour);
  // The number after the keyword; missing, it fails naming its own line.
  double SingleNumber();
  void Dissolve(TMaterial& m);
  void TextureMap(TMmapK& map);
  // A `mark` is a read position (ReadPosition) whose line a failure names.
  // True when the current token was an option of the map and has been read.
  bool MapOption(TMmapK& map, int32_t mark);
  void SwitchOption(bool& field, int32_t mark);
  void TripleOption(TUVW& field, int32_t mark);
  void LoadMap(TMmapK& map);
  void SkipUnusable();
  bool UnknownOption() const;

  double ExpectNumber(int32_t mark);
  [[noreturn]] void Fail(const char* message, int32_t mark) const;
};
