#pragma once
// Reads a Wavefront OBJ file, with the material library it names, into the
// scene, with the import options, the bounding box and the face normals.
//
// The exact reading runs first. Only when it refuses a file for its syntax
// does a second, tolerant reading of the same text take names as the rest of
// their line, go on without a missing library, drop texture coordinates and
// normals that faces name but the file lacks, and skip vertex colours; each
// mend that changes or drops something is one line of Warnings.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "import/EntryChunks.h"
#include "import/MtlParser.h"
#include "import/Tokenizer.h"
#include "platform/Exception.h"
#include "scene/MathTools.h"

class T3DScene;
class TElement;
class TMesh;

class TObjParser : private TTokenizer {
public:
  TObjParser();

  // True when the whole file was read. On false ErrorMessage says why and
  // the scene has been cleared.
  bool ParseFile(const std::string& fileName, T3DScene& scene);
  // The same reading into `mesh`, where no capacity bounds the entries, the
  // elements or their corners: for a file the scene refused. The library's
  // materials pass through `scene`, which is left cleared; face normals and
  // the bounding box are the scene's to compute when the mesh moves in.
  bool ParseFile(const std::string& fileName, T3DScene& scene, TMesh& mesh);
  using TTokenizer::ReleaseText;
  using TTokenizer::UseAutomatonOnly;

  T3DScene* Scene = nullptr;
  TMtlParser MaterialParser;
  std::string CurrentMaterialName = "default";
  int32_t CurrentMaterialIndex = 0;
  std::string ErrorMessage;
  // The last failure was a capacity of the scene, which a mesh reading
  // does not have.
  bool CapacityExceeded = false;
  // What the last successful parse mended or could not read, its libraries'
  // included, one line each.
  std::vector<std::string> Warnings;
  // Where a library named as written is read from, given the OBJ file's
  // folder: a path, or empty when it does not resolve. By default the name
  // after its last backslash or colon, beside the OBJ file.
  std::function<std::string(const std::string& folder, const std::string& written)> ResolveLibrary;
  // Texture-coordinate flips, applied as the entries are read.
  bool ReverseV = true;
  bool ReverseU = false;
  // 1: the file's faces run clockwise, 2: counter-clockwise.
  uint8_t VertexOrder = 2;
  // How the v, vt and vn statements of a long text are read ahead on the
  // exact reading.
  TEntryChunks Chunks;

private:
  bool Parse(const std::string& fileName, T3DScene& scene);
  void ReadText();
  // Where entries and elements go: the scene, or the mesh of a reading
  // without capacity.
  int32_t VertexTotal() const;
  int32_t TexCoordTotal() const;
  int32_t NormalTotal() const;
  int32_t ElementTotal() const;
  void AddToCurrentGroup(int32_t element);
  void ClearModel();
  void ParseStatement();
  void ReadVertex();
  void ReadNormal();
  void ReadTexCoord();
  void ReadParamVertex();
  // Reads the numbers after the keyword and adds the entries they make.
  // False for fewer or more numbers than the statement takes, with the
  // first ones it takes at most in `k`.
  template <int32_t Keyword>
  bool ReadNumbers(double* k);
  // The entries of statements of `Keyword`, into the scene or the mesh.
  template <int32_t Keyword>
  void AddEntries(std::span<const T3DVector> entries);
  // Entries read ahead that start at the current token, added as their
  // statements would add them; the token after them is then the current
  // one. False when none are ready there.
  bool TakeStretch();
  // Past the capacity of the entries of `keyword`: the error says how many
  // the file holds.
  [[noreturn]] void EntriesFull(const ELoaderError& e, int32_t keyword) const;
  bool ColouredVertex(const double* k);
  void MaterialLibrary();
  void TolerantLibrary();
  void ReadLibrary(const std::string& path, const std::string& written);
  void UseMaterial();
  void SetCurrentMaterial(const std::string& name);
  void Group();
  void Object();
  void GroupByObjects();
  // The name after a keyword on the tolerant reading: the rest of the line,
  // or, when the line holds none, the name token after it as the exact
  // reading takes it, failing with `message` at its line without one.
  std::string LineNameOrToken(const char* message);
  int32_t MaterialNamed(const std::string& name) const;
  void Element(uint8_t kind);
  void MeshElement(uint8_t kind, int32_t mark);
  [[noreturn]] void ElementsFull(const ELoaderError& e) const;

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
  void FinishElements();
  void FinishMeshElements();
  void CheckIndexes(TElement& element, int32_t mark);
  void CheckCorners(int32_t e, int32_t mark);
  // Whether a face whose lists are in range as said may be read: fails at
  // `mark` when not, counts the mend when a list is to be dropped.
  void MendIndexes(bool vertices, bool texCoords, bool normals, int32_t mark);
  void MoveLibraryIntoMesh();
  void WarnUnknownMaterials();
  static void ReverseWinding(TElement& element);
  void ReverseNormals();

  [[noreturn]] void Fail(const char* message, int32_t mark) const;
  void Warn(std::string line) { Warnings.push_back(std::move(line)); }

  bool tolerant_ = false;
  TMesh* mesh_ = nullptr;
  std::string fileName_;
  // A statement this reader knows was met.
  bool found_ = false;
  bool groupSeen_ = false;
  // Each "o" statement: the element count when it came and its name.
  struct TObject {
    int32_t firstElement;
    std::string name;
  };
  std::vector<TObject> objects_;
  // Names of the usemtl statements, each once, and whether a library was
  // read, or failed to load (which is said once for all its materials).
  std::vector<std::string> usedMaterials_;
  bool libraryRead_ = false;
  bool libraryMissing_ = false;
  // Faces that lost their texture coordinates or normals, and vertices
  // whose colours were skipped.
  int32_t mendedFaces_ = 0;
  int32_t colouredVertices_ = 0;
  // Where the statements that fill the scene start: after the last library.
  int32_t countFrom_ = 0;

  // Name of the last usemtl, looked up again once a library is read.
  std::string selectedMaterial_;
  // Where each element's keyword was read, for the line of an index error.
  std::vector<int32_t> elementMarks_;
};
