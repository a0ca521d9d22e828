#pragma once
// Reads a Wavefront MTL material library into the scene's material table,
// with the pictures of its texture maps. As for OBJ files, a library that
// the exact reading refuses for its syntax is read once more by the tolerant
// rules, which take names as the rest of their line.
#include <string>
#include <vector>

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
  // `tolerant` goes to the tolerant rules at once, for the library of an OBJ
  // file that is read by them, so that the names on both sides agree.
  bool ParseFile(const std::string& fileName, T3DScene& scene, bool tolerant = false);
  using TTokenizer::ReleaseText;
  // Directory of the library being (or last) read, with its separator.
  using TTokenizer::FileDir;

  T3DScene* Scene = nullptr;
  std::string ErrorMessage;
  // Why the last parse failed: the library could not be read, it holds more
  // materials than the scene (the message then has the figures), or one of
  // its statements is wrong.
  enum class TFailure { None, Unreadable, Capacity, Statement };
  TFailure Failure = TFailure::None;
  // What the last parse could not read, one line each.
  std::vector<std::string> Warnings;
  // Folder of the model that names the library, with its separator: maps
  // are looked for there after the library's own folder. Empty: only there.
  std::string ModelDir;
  // The pictures of the last library read, and why the others did not load.
  TTextureLoader Textures;
  // False leaves the pictures of the maps decoding when ParseFile returns:
  // the caller reads on and calls Textures.Finish() before anything reads,
  // moves or drops a map of the scene.
  bool FinishPictures = true;

private:
  bool Parse(const std::string& fileName, T3DScene& scene, bool tolerant);
  void ReadText();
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
  // The map's file name on the tolerant reading: the rest of the line from
  // the current token, without a comment.
  bool TolerantFileName(TMmapK& map);
  void LoadMap(TMmapK& map);
  void SkipUnusable();
  bool UnknownOption() const;

  double ExpectNumber(int32_t mark);
  [[noreturn]] void Fail(const char* message, int32_t mark) const;

  bool tolerant_ = false;
  std::string fileName_;  // without its folder, for warnings
  bool found_ = false;
};
