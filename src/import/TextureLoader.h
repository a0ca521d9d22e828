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
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Bitmap24.h"

struct TMmapK;

// The file that `nameAsWritten` (with '\' as a folder separator) stands for,
// looked for in `folders` in their order: first the name below each folder
// (the first of these is the old reader's place), then the absolute name as
// it stands, then its file name alone in each folder; when none of these
// exists, the same places again with the file name's letter case ignored,
// then with the letter case of its folders ignored too. With `byEnd`, the
// end of the name (a folder and the file at least) is looked for last,
// below each folder and the two above it, and *byEnd tells whether the
// file was found so. Empty when nothing is found.
std::string ResolveModelFile(const std::string& nameAsWritten, const std::vector<std::string>& folders,
                             bool* byEnd = nullptr);

class TTextureLoader {
public:
  TTextureLoader();
  ~TTextureLoader();
  TTextureLoader(const TTextureLoader&) = delete;
  TTextureLoader& operator=(const TTextureLoader&) = delete;

  // A picture of more than Texture pixels is refused, and so is one that
  // would take the pictures of one scene past Scene pixels.
  struct TBudget {
    int64_t Texture = int64_t{64} << 20;
    int64_t Scene = int64_t{256} << 20;
  };
  TBudget Budget;
  // Pictures StartMap decodes at once beside its caller, at most
  // MaxThreads; 1 decodes each at its map, on the caller's thread.
  static constexpr int MaxThreads = 8;
  int Threads;

  // Fills the map from the picture its FileName names: Bitmap, Width,
  // Height, SourcePath (absolute) and Loaded true; or Loaded false, no
  // bitmap and no source (Width and Height stay as they were). True when it
  // loaded. Maps started before are filled first.
  bool LoadMap(TMmapK& map, const std::vector<std::string>& folders);
  // The same fill, but the picture decodes beside the caller and the map is
  // filled by Finish, which fills every started map in the order they were
  // started, with the budgets, reasons and pictures LoadMap would have given
  // them then. The map must stay where it is until Finish.
  void StartMap(TMmapK& map, const std::vector<std::string>& folders);
  void Finish();
  // Why the last load of this name gave no picture; empty when it gave one.
  // A started map has its reason once finished.
  std::string Reason(const std::string& nameAsWritten) const;
  // The file the name's picture was taken from when only the end of the
  // name found it (see ResolveModelFile); empty otherwise.
  std::string TakenFrom(const std::string& nameAsWritten) const;
  // Forgets every picture and reason, and drops the maps started and not
  // finished: the next scene starts.
  void Clear();

private:
  struct TDecoded {
    std::shared_ptr<const TBitmap24> Bitmap;
    std::string Reason;
  };
  struct TFile {
    std::shared_future<TDecoded> Decoded;
    // Whether this thread's record of the command's inputs has the file: a
    // file read on another thread is entered when its picture is first used,
    // read or not, so that no output replaces it.
    bool Entered;
  };
  class TDecodePool;
  // The file a name stands for (none: empty Path), and the key of files_.
  struct TPlace {
    std::string Path;
    std::string Key;
    bool ByEnd = false;
  };
  struct TStarted {
    TMmapK* Map;
    std::string Name;  // the map's FileName when started
    std::vector<std::string> Folders;
    // Looked up when started, unless that failed.
    std::optional<TPlace> Place;
  };

  static TPlace Find(const std::string& nameAsWritten, const std::vector<std::string>& folders);
  bool Fill(TMmapK& map, const std::string& nameAsWritten, const std::vector<std::string>& folders,
            const TPlace* place = nullptr);
  // `place`: where the name was looked up already, if it was. `found`: the
  // absolute path of the file decoded.
  TDecoded Load(const std::string& nameAsWritten, const std::vector<std::string>& folders, const TPlace* place,
                std::string& found);
  const TDecoded& DecodeOnce(const TPlace& place);
  // Begins decoding the file, unless it is known.
  void Prefetch(const TPlace& place);
  // `pool`, when given, bounds the pixels decoded at once.
  static TDecoded DecodeFile(const std::string& path, int64_t textureLimit, TDecodePool* pool);
  static TDecoded DecodeBytes(const std::string& path, const std::vector<uint8_t>& bytes, int64_t textureLimit,
                              TDecodePool* pool);

  // By the file's canonical path, so that every spelling of one file is
  // decoded once; a file being decoded beside the caller is here too.
  std::map<std::string, TFile> files_;
  std::map<std::string, std::string> reasons_;
  std::map<std::string, std::string> takenFrom_;
  // Pixels of the pictures handed out since Clear, each map's counted as if
  // it held a copy, so that a scene's budget does not depend on sharing.
  int64_t scenePixels_ = 0;
  std::vector<TStarted> started_;
  // Last: its threads end before the rest goes.
  std::unique_ptr<TDecodePool> pool_;
};
