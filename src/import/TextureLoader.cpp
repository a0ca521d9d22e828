#include "import/TextureLoader.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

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

// A file in the place's folder whose name differs from the place's only in
// letter case; of several, the first in byte order, so that the choice
// does not depend on the order the folder lists them in.
std::string CaseInsensitiveMatch(const std::string& place) {
  const std::string folder = FileSystem::FileDir(place), file = FileSystem::FileName(place);
  if (file.empty()) return {};
  std::string found;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (strcasecmp(entry.c_str(), file.c_str()) == 0 && (found.empty() || entry < found) &&
        FileSystem::FileExists(folder + entry))
      found = entry;
  }
  return found.empty() ? found : folder + found;
}

std::string NotFound(const std::string& name, const std::vector<std::string>& folders) {
  std::string reason = "no such file in ";
  for (size_t i = 0; i < folders.size(); ++i) reason += (i ? " or " : "") + (folders[i].empty() ? "./" : folders[i]);
  const std::string file = FileSystem::FileName(name);
  if (file != name) reason += ", nor " + file + " there";
  return reason;
}

std::string Sides(int64_t width, int64_t height) { return std::to_string(width) + " x " + std::to_string(height); }

std::string TooLarge(const std::string& path, int64_t width, int64_t height, int64_t limit) {
  return path + " is too large: " + Sides(width, height) + " = " + std::to_string(width * height) +
         " pixels, more than the " + std::to_string(limit) + " a texture may have";
}

}  // namespace

std::string ResolveModelFile(const std::string& nameAsWritten, const std::vector<std::string>& folders) {
  if (nameAsWritten.empty()) return {};
  const std::vector<std::string> places = Places(FileSystem::NativePath(nameAsWritten), folders);
  for (const std::string& place : places)
    if (FileSystem::FileExists(place)) return place;
  for (const std::string& place : places)
    if (std::string found = CaseInsensitiveMatch(place); !found.empty()) return found;
  return {};
}

bool TTextureLoader::LoadMap(TMmapK& map, const std::vector<std::string>& folders) {
  std::string& reason = reasons_[map.FileName];
  try {
    std::string found;
    const TDecoded texture = Load(map.FileName, folders, found);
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
    reason = map.FileName + " cannot be loaded: " + e.what();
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

void TTextureLoader::Clear() {
  files_.clear();
  reasons_.clear();
  scenePixels_ = 0;
}

TTextureLoader::TDecoded TTextureLoader::Load(const std::string& nameAsWritten,
                                              const std::vector<std::string>& folders, std::string& found) {
  const std::string path = ResolveModelFile(nameAsWritten, folders);
  if (path.empty()) return {nullptr, NotFound(FileSystem::NativePath(nameAsWritten), folders)};
  const TDecoded& decoded = DecodeOnce(path);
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

const TTextureLoader::TDecoded& TTextureLoader::DecodeOnce(const std::string& path) {
  std::error_code ec;
  std::string key = fs::canonical(path, ec).string();
  if (ec) key = path;
  const auto found = files_.find(key);
  if (found != files_.end()) return found->second;
  return files_.emplace(key, DecodeFile(path)).first->second;
}

TTextureLoader::TDecoded TTextureLoader::DecodeFile(const std::string& path) const {
  std::vector<uint8_t> bytes;
  if (!FileSystem::ReadFile(path, bytes)) return {nullptr, path + " cannot be read"};
  // Refused from the header, before the picture takes its memory.
  int64_t width = 0, height = 0;
  if (ImageFile::ImageSize(bytes.data(), bytes.size(), width, height) && width * height > Budget.Texture)
    return {nullptr, TooLarge(path, width, height, Budget.Texture)};
  auto bitmap = std::make_shared<TBitmap24>();
  std::string why;
  if (!ImageFile::Decode(bytes.data(), bytes.size(), *bitmap, &why))
    return {nullptr, path + " is not a readable image: " + why};
  if (int64_t{bitmap->Width()} * bitmap->Height() > Budget.Texture)
    return {nullptr, TooLarge(path, bitmap->Width(), bitmap->Height(), Budget.Texture)};
  return {std::move(bitmap), {}};
}
