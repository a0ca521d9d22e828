#pragma once
// Reads a Wavefront OBJ file, with the material library it names, into the
// scene, with the import options, the bounding box and the face normals.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "import/MtlParser.h"
#include "import/Tokenizer.h"

class T3DScene;
class TElement;

class TObjParser : private TTokenizer {
public:
  TObjParser();

  // True when the whole file was read. On false ErrorMessage says why and
  // the scene has been cleared.
  bool ParseFile(const std::string& fileName, T3DScene& scene);
  using TTokenizer::ReleaseText;
  using TTokenizer::UseAutomatonOnly;

  T3DScene* Scene = nullptr;
  TMtlParser MaterialParser;
  std::string CurrentMaterialName = "default";
  int32_t CurrentMaterialIndex = 0;
  std::string ErrorMessage;
  // Texture-coordinate flips, applied as the entries are read.
  bool ReverseV = true;
  bool ReverseU = false;
  // 1: the file's faces run clockwise, 2: counter-clockwise.
  uint8_t VertexOrder = 2;

private:
  void ParseStatement();
  void ReadVertex();
  void ReadNormal();
  void ReadTexCoord();
  void ReadParamVertex();
  // Reads the numbers after the keyword, the missing ones from `defaults`,
  // and hands them to `add`; fails with `message` for fewer than `least` or
  // more than `Most`.
  template <int Most, class TAdd>
  void ReadNumbers(const std::array<double, Most>& defaults, int least, const char* message, TAdd add);
  void MaterialLibrary();
  void UseMaterial();
  void SetCurrentMaterial(const std::string& name);
  void Group();
  void Element(uint8_t kind);

  // A `mark` is a read position (ReadPosition) whose line a failure names.

  // A vertex's "/" index parts after its vertex index, in the element's form.
  struct TVertexForm {
    bool texCoord;
    bool normal;
  };
  TVertexForm FirstElementVertex(int32_t& v, int32_t& t, int32_t& n, int32_t mark);
  void ReadElementVertex(TVertexForm form, int32_t& v, int32_t& t, int32_t& n, int32_t mark);
  static int32_t FileIndex(double value, int32_t count);
  int32_t ExpectIndex(int32_t count, int32_t mark);
  void ExpectSlash(int32_t mark);

  void Finish();
  void CheckIndexes(const TElement& element, int32_t mark) const;
  static void ReverseWinding(TElement& element);
  void ReverseNormals();

  [[noreturn]] void Fail(const char* message, int32_t mark) const;

  // Name of the last usemtl, looked up again once a library is read.
  std::string selectedMaterial_;
  // Where each element's keyword was read, for the line of an index error.
  std::vector<int32_t> elementMarks_;
};
