#pragma once
// The one way from a texture name, as a material library or a .p3d file
// wrote it, to a decoded picture, or to the reason there is none.
//
// Names are looked for where the old reader looked first, so every texture
// that loaded then loads the same file now; only when nothing is there do the
// ways people actually write names come in: absolute paths, names of another
// machine's folders (the file name alone is looked for in each folder), and
// letter case that differs from the file's.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap24.h"

struct TMmapK;

// The file that `nameAsWritten` (with '\' as a folder separator) stands for,
// looked for in `folders` in their order: first the name below each folder
// (the first of these is the old reader's place), then the absolute name as
// it stands, then its file name alone in each folder; when none of these
// exists, the same places again with the file name's letter case ignored.
// Empty when nothing is found.
std::string ResolveModelFile(const std::string& nameAsWritten, const std::vector<std::string>& folders);

class TTextureLoader {
public:
  // A picture of more than Texture pixels is refused, and so is one that
  // would take the pictures of one scene past Scene pixels.
  struct TBudget {
    int64_t Texture = int64_t{64} << 20;
    int64_t Scene = int64_t{256} << 20;
  };
  TBudget Budget;

  // Fills the map from the picture its FileName names: Bitmap, Width,
  // Height, SourcePath (absolute) and Loaded true; or Loaded false, no
  // bitmap and no source (Width and Height stay as they were). True when it
  // loaded.
  bool LoadMap(TMmapK& map, const std::vector<std::string>& folders);
  // Why the last load of this name gave no picture; empty when it gave one.
  std::string Reason(const std::string& nameAsWritten) const;
  // Forgets every picture and reason: the next scene starts.
  void Clear();

private:
  struct TDecoded {
    std::shared_ptr<const TBitmap24> Bitmap;
    std::string Reason;
  };

  // `found`: the absolute path of the file decoded.
  TDecoded Load(const std::string& nameAsWritten, const std::vector<std::string>& folders, std::string& found);
  const TDecoded& DecodeOnce(const std::string& path);
  TDecoded DecodeFile(const std::string& path) const;

  // By the file's canonical path, so that every spelling of one file is
  // decoded once.
  std::map<std::string, TDecoded> files_;
  std::map<std::string, std::string> reasons_;
  // Pixels of the pictures handed out since Clear, each map's counted as if
  // it held a copy, so that a scene's budget does not depend on sharing.
  int64_t scenePixels_ = 0;
};
