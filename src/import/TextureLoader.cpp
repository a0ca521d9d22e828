#include "import/TextureLoader.h"

#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "scene/Structure3D.h"

namespace {

namespace fs = std::filesystem;

// The places a name may stand for, in the order they are tried.
std::vector<std::string> Places(const std::string& name, const std::vector<std::string>& folders) {
  std::vector<std::string> places;
  auto add = [&places](const std::string& place) {
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  };
  for (const std::string& folder : folders) add(folder + name);
  if (name.front() == '/') add(name);
  // A Windows path such as C:\Users\me\wood.png names a folder of another
  // machine; the picture usually travelled beside the model.
  const std::string file = FileSystem::FileName(name);
  if (!file.empty() && file != name)
    for (const std::string& folder : folders) add(folder + file);
  return places;
}

// The names in each folder, listed once a lookup needs them, in byte order.
class TListings {
public:
  const std::vector<std::string>& Of(const std::string& folder) {
    auto [it, added] = names_.try_emplace(folder);
    if (added) {
      std::error_code ec;
      for (fs::directory_iterator entry(folder.empty() ? "." : folder, ec), end; !ec && entry != end;
           entry.increment(ec))
        it->second.push_back(entry->path().filename().string());
      std::sort(it->second.begin(), it->second.end());
    }
    return it->second;
  }

private:
  std::map<std::string, std::vector<std::string>> names_;
};

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// `parts` (folders, then a file) below `base` as the disk spells them: each
// part as written where that exists, else the first name of its folder that
// differs from it only in letter case. Empty when a part has neither.
std::string AnyCasePath(std::string base, std::span<const std::string> parts, TListings& listings) {
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const bool last = i + 1 == parts.size();
    const auto fits = [last](const std::string& path) { return last ? FileSystem::FileExists(path) : IsFolder(path); };
    std::string path = base + part;
    if (part != "." && part != ".." && !fits(path)) {
      const std::vector<std::string>& names = listings.Of(base);
      const auto same = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
        return strcasecmp(name.c_str(), part.c_str()) == 0 && fits(base + name);
      });
      if (same == names.end()) return {};
      path = base + *same;
    }
    base = last ? path : path + "/";
  }
  return base;
}

// The parts of a name between its slashes, empty ones left out.
std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (end > start) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Folders above the model's that a picture named by another machine's path
// is looked for in, and the most trailing parts of that path looked for.
constexpr int FoldersUp = 2;
constexpr size_t LongestTail = 8;

// A path of another machine (D:\work\car\maps\paint.png) whose end names
// a folder and file below or above the model's folders: maps/paint.png below
// a folder, its parent or its grandparent, the nearest first and the
// longest end first. One part alone, the file name, is never enough.
std::string ByEndOfPath(const std::string& name, const std::vector<std::string>& folders,
                        TListings& listings) {
  const std::vector<std::string> parts = Parts(name);
  size_t first = parts.size();
  while (first > 0 && parts[first - 1] != "." && parts[first - 1] != ".." && parts[first - 1].back() != ':') --first;
  const size_t tail = std::min(parts.size() - first, LongestTail);
  std::string up;
  for (int level = 0; level <= FoldersUp; ++level, up += "../")
    for (const std::string& folder : folders)
      for (size_t count = tail; count >= 2; --count)
        if (std::string found = AnyCasePath(folder + up, std::span(parts).last(count), listings); !found.empty())
          return fs::path(found).lexically_normal().string();
  return {};
}

std::string NotFound(const std::string& name, const std::vector<std::string>& folders) {
  std::string reason = "no such file in ";
  for (size_t i = 0; i < folders.size(); ++i) reason += (i ? " or " : "") + (folders[i].empty() ? "./" : folders[i]);
  const std::string file = FileSystem::FileName(name);
  if (file != name) reason += ", nor " + file + " there";
  return reason;
}

std::string Sides(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// The name a file is known by, whichever way it was reached.
std::string FileKey(const std::string& path) {
  std::error_code ec;
  std::string key = fs::canonical(path, ec).string();
  return ec ? path : key;
}

template <class T>
std::shared_future<T> Decoded(T value) {
  std::promise<T> promise;
  promise.set_value(std::move(value));
  return promise.get_future().share();
}

std::string TooLarge(const std::string& path, int64_t width, int64_t height, int64_t limit) {
  return path + " is too large: " + Sides(width, height) + " = " + std::to_string(width * height) +
         " pixels, more than the " + std::to_string(limit) + " a texture may have";
}

}  // namespace

// Threads started as pictures come, up to a bound, each ending when no
// picture waits. A picture decodes once its header's pixels fit beside those
// decoding already, or at once when none are: a library naming many large
// pictures then takes little more memory than decoding them in turn.
class TTextureLoader::TDecodePool {
public:
  TDecodePool(int threads, int64_t pixelsAtOnce) : threads_(threads), pixelsAtOnce_(pixelsAtOnce) {}
  // The pictures not begun are dropped; those begun are decoded to the end.
  ~TDecodePool() {
    {
      const std::lock_guard lock(mutex_);
      waiting_.clear();
    }
    for (std::thread& thread : started_) thread.join();
  }
  TDecodePool(const TDecodePool&) = delete;
  TDecodePool& operator=(const TDecodePool&) = delete;

  // Throws when no thread would decode the picture.
  void Submit(std::packaged_task<TDecoded()> task) {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(task));
    if (working_ == threads_) return;
    try {
      started_.emplace_back([this] { Work(); });
      ++working_;
    } catch (...) {
      if (working_ > 0) return;
      waiting_.pop_back();
      throw;
    }
  }

  // A picture's pixels, counted among those decoding while it lives; none
  // without a pool.
  class TPixels {
  public:
    TPixels(TDecodePool* pool, int64_t pixels) : pool_(pool), pixels_(pixels) {
      if (pool_) pool_->Enter(pixels_);
    }
    ~TPixels() {
      if (pool_) pool_->Leave(pixels_);
    }
    TPixels(const TPixels&) = delete;
    TPixels& operator=(const TPixels&) = delete;

  private:
    TDecodePool* pool_;
    int64_t pixels_;
  };

private:
  void Enter(int64_t pixels) {
    std::unique_lock lock(mutex_);
    pixelsFreed_.wait(lock, [&] { return decoding_ == 0 || decoding_ + pixels <= pixelsAtOnce_; });
    decoding_ += pixels;
  }

  void Leave(int64_t pixels) {
    {
      const std::lock_guard lock(mutex_);
      decoding_ -= pixels;
    }
    pixelsFreed_.notify_all();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    while (!waiting_.empty()) {
      std::packaged_task<TDecoded()> task = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
    --working_;
  }

  const int threads_;
  const int64_t pixelsAtOnce_;
  std::mutex mutex_;
  std::condition_variable pixelsFreed_;
  std::deque<std::packaged_task<TDecoded()>> waiting_;
  std::vector<std::thread> started_;
  int working_ = 0;
  int64_t decoding_ = 0;
};

std::string ResolveModelFile(const std::string& nameAsWritten, const std::vector<std::string>& folders,
                             bool* byEnd) {
  if (byEnd) *byEnd = false;
  if (nameAsWritten.empty()) return {};
  const std::string name = FileSystem::NativePath(nameAsWritten);
  const std::vector<std::string> places = Places(name, folders);
  for (const std::string& place : places)
    if (FileSystem::FileExists(place)) return place;
  // Of several files whose names differ from the place's only in letter
  // case, the first in byte order, whatever order the folder lists them in.
  TListings listings;
  for (const std::string& place : places) {
    const std::string file = FileSystem::FileName(place);
    if (std::string found = file.empty() ? "" : AnyCasePath(FileSystem::FileDir(place), std::span(&file, 1), listings);
        !found.empty())
      return found;
  }
  for (const std::string& place : places) {
    const std::vector<std::string> parts = Parts(place);
    if (std::string found = AnyCasePath(place.front() == '/' ? "/" : "", parts, listings); !found.empty())
      return found;
  }
  if (!byEnd) return {};
  std::string found = ByEndOfPath(name, folders, listings);
  *byEnd = !found.empty();
  return found;
}

TTextureLoader::TTextureLoader()
    : Threads(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned{MaxThreads}))) {}

TTextureLoader::~TTextureLoader() = default;

bool TTextureLoader::LoadMap(TMmapK& map, const std::vector<std::string>& folders) {
  Finish();
  return Fill(map, map.FileName, folders);
}

void TTextureLoader::StartMap(TMmapK& map, const std::vector<std::string>& folders) {
  if (Threads <= 1) {
    LoadMap(map, folders);
    return;
  }
  TStarted& started = started_.emplace_back(TStarted{&map, map.FileName, folders, std::nullopt});
  try {
    started.Place = Find(started.Name, folders);
    Prefetch(*started.Place);
  } catch (const std::exception&) {
    // Short of memory or threads: the map's fill looks the name up or
    // decodes the picture itself.
  }
}

void TTextureLoader::Finish() {
  const std::vector<TStarted> started = std::move(started_);
  started_.clear();
  for (const TStarted& map : started) Fill(*map.Map, map.Name, map.Folders, map.Place ? &*map.Place : nullptr);
  pool_.reset();
}

TTextureLoader::TPlace TTextureLoader::Find(const std::string& nameAsWritten, const std::vector<std::string>& folders) {
  TPlace place;
  place.Path = ResolveModelFile(nameAsWritten, folders, &place.ByEnd);
  if (!place.Path.empty()) place.Key = FileKey(place.Path);
  return place;
}

bool TTextureLoader::Fill(TMmapK& map, const std::string& nameAsWritten, const std::vector<std::string>& folders,
                          const TPlace* place) {
  std::string& reason = reasons_[nameAsWritten];
  try {
    std::string found;
    const TDecoded texture = Load(nameAsWritten, folders, place, found);
    reason = texture.Reason;
    if (texture.Bitmap) {
      map.Bitmap = texture.Bitmap;
      map.Width = map.Bitmap->Width();
      map.Height = map.Bitmap->Height();
      map.SourcePath = found;
      map.Loaded = true;
      return true;
    }
  } catch (const std::exception& e) {
    // Short of memory: the texture is lost, not the model.
    reason = nameAsWritten + " cannot be loaded: " + e.what();
  }
  map.Bitmap.reset();
  map.SourcePath.clear();
  map.Loaded = false;
  return false;
}

std::string TTextureLoader::Reason(const std::string& nameAsWritten) const {
  const auto it = reasons_.find(nameAsWritten);
  return it == reasons_.end() ? std::string() : it->second;
}

std::string TTextureLoader::TakenFrom(const std::string& nameAsWritten) const {
  const auto it = takenFrom_.find(nameAsWritten);
  return it == takenFrom_.end() || !Reason(nameAsWritten).empty() ? std::string() : it->second;
}

void TTextureLoader::Clear() {
  pool_.reset();
  started_.clear();
  files_.clear();
  reasons_.clear();
  takenFrom_.clear();
  scenePixels_ = 0;
}

TTextureLoader::TDecoded TTextureLoader::Load(const std::string& nameAsWritten,
                                              const std::vector<std::string>& folders, const TPlace* known,
                                              std::string& found) {
  const TPlace place = known ? *known : Find(nameAsWritten, folders);
  const std::string& path = place.Path;
  if (path.empty()) return {nullptr, NotFound(FileSystem::NativePath(nameAsWritten), folders)};
  if (place.ByEnd) takenFrom_[nameAsWritten] = path;
  const TDecoded& decoded = DecodeOnce(place);
  if (!decoded.Bitmap) return decoded;
  const int64_t pixels = int64_t{decoded.Bitmap->Width()} * decoded.Bitmap->Height();
  if (scenePixels_ + pixels > Budget.Scene)
    return {nullptr, path + " is too large: its " + Sides(decoded.Bitmap->Width(), decoded.Bitmap->Height()) +
                         " pixels would bring the scene's textures to " + std::to_string(scenePixels_ + pixels) +
                         " pixels, more than the " + std::to_string(Budget.Scene) + " a scene may hold"};
  scenePixels_ += pixels;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  found = ec ? path : absolute.string();
  return decoded;
}

// A failed decode leaves no entry, so that the next map naming the file
// tries again, as it would after a decode on this thread.
const TTextureLoader::TDecoded& TTextureLoader::DecodeOnce(const TPlace& place) {
  auto found = files_.find(place.Key);
  if (found == files_.end())
    found = files_.emplace(place.Key, TFile{Decoded(DecodeFile(place.Path, Budget.Texture, nullptr)), true}).first;
  try {
    const TDecoded& decoded = found->second.Decoded.get();
    if (!std::exchange(found->second.Entered, true)) FileSystem::NoteInput(place.Path);
    return decoded;
  } catch (...) {
    files_.erase(found);
    throw;
  }
}

void TTextureLoader::Prefetch(const TPlace& place) {
  if (place.Path.empty() || files_.count(place.Key) > 0) return;
  if (!pool_) pool_ = std::make_unique<TDecodePool>(std::min(Threads, MaxThreads), Budget.Texture);
  std::packaged_task<TDecoded()> decode(
      [path = place.Path, limit = Budget.Texture, pool = pool_.get()] { return DecodeFile(path, limit, pool); });
  std::shared_future<TDecoded> decoded = decode.get_future().share();
  pool_->Submit(std::move(decode));
  files_.emplace(place.Key, TFile{std::move(decoded), false});
}

TTextureLoader::TDecoded TTextureLoader::DecodeFile(const std::string& path, int64_t textureLimit,
                                                    TDecodePool* pool) {
  std::vector<uint8_t> bytes;
  if (!FileSystem::ReadFile(path, bytes)) return {nullptr, path + " cannot be read"};
  return DecodeBytes(path, bytes, textureLimit, pool);
}

TTextureLoader::TDecoded TTextureLoader::DecodeBytes(const std::string& path, const std::vector<uint8_t>& bytes,
                                                     int64_t textureLimit, TDecodePool* pool) {
  // Refused from the header, before the picture takes its memory.
  int64_t width = 0, height = 0;
  const bool sized = ImageFile::ImageSize(bytes.data(), bytes.size(), width, height);
  if (sized && width * height > textureLimit) return {nullptr, TooLarge(path, width, height, textureLimit)};
  const TDecodePool::TPixels decoding(pool, sized ? width * height : textureLimit);
  auto bitmap = std::make_shared<TBitmap24>();
  std::string why;
  if (!ImageFile::Decode(bytes.data(), bytes.size(), *bitmap, &why))
    return {nullptr, path + " is not a readable image: " + why};
  if (int64_t{bitmap->Width()} * bitmap->Height() > textureLimit)
    return {nullptr, TooLarge(path, bitmap->Width(), bitmap->Height(), textureLimit)};
  return {std::move(bitmap), {}};
}
