/*
 * Settings travel between an INI file and the plain structs the caller owns. The load and the save
 * each open the file anew and share no state except what is on disk. A load that meets a damaged
 * file renames it, and that clears the way for a later save; if the rename failed, the save meets
 * the same damage and refuses to write.
 */
#include "shell/Config.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace Config {
namespace {

// Index 3 gives "F03". Load and save both build their keys here, so a change would orphan the
// entries in existing files.
std::string RecentFileKey(int index) { return "F0" + std::to_string(index); }

bool DirectoryWritable(const std::string& dir) { return !dir.empty() && access(dir.c_str(), W_OK) == 0; }

// An empty name stays empty instead of becoming "/", which would turn a relative path into one at
// the root.
std::string WithSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// An empty XDG_CONFIG_HOME counts as unset. With HOME=/home/a the result is /home/a/.config/vu3d/;
// without HOME it is relative to the working directory.
std::string UserConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return WithSeparator(xdg) + "vu3d/";
  const char* home = std::getenv("HOME");
  return WithSeparator(home ? home : "") + ".config/vu3d/";
}

}  // namespace

std::string DefaultConfigFile() {
  const char* override = std::getenv("VU3D_CONFIG_DIR");
  if (override && *override) return WithSeparator(override) + ConfigFileName;
  const std::string appDir = FileSystem::ExecutableDir();
  // appDir is joined as it stands, so ExecutableDir has to end in a separator.
  if (DirectoryWritable(appDir)) return appDir + ConfigFileName;
  return UserConfigDir() + ConfigFileName;
}

namespace {

// The damaged file kept for the user under NAME.bad, so that the next save
// starts a fresh one; the line that says so.
std::string SetAside(const std::string& path, const std::string& why) {
  const std::string bad = path + ".bad";
  const std::string what = "WARNING: The configuration " + path + " could not be read (" + why + ")";
  // rename replaces an existing .bad file, so only the latest damaged one is kept.
  if (std::rename(path.c_str(), bad.c_str()) != 0)
    return what + " nor set aside (" + std::strerror(errno) + "); the default settings are used, and it is kept.";
  return what + "; it was kept as " + bad + " and the default settings are used.";
}

}  // namespace

std::string LoadConfigFile(const std::string& path, TConfig& config, TRecentFiles& recentFiles) {
  const TConfig defaults;
  // A damaged file reads as empty.
  IniFile ini(path);
  const std::string notice = ini.ReadError().empty() ? std::string() : SetAside(path, ini.ReadError());
  config.RealTimeDepthUpdate = ini.ReadBool("Config", "RealTimeDepthUpdate", defaults.RealTimeDepthUpdate);
  config.InvertCamMovement = ini.ReadBool("Config", "InvertCamMovement", defaults.InvertCamMovement);
  config.WiredWhileMoving = ini.ReadBool("Config", "WiredWhileMoving", defaults.WiredWhileMoving);
  config.ZoomAutoAfterLoading = ini.ReadBool("Config", "ZoomAutoAfterLoading", defaults.ZoomAutoAfterLoading);
  config.FirstLaunch = ini.ReadBool("Global", "FirstLaunch", defaults.FirstLaunch);
  config.BackColor = static_cast<TColor>(ini.ReadInteger("Config", "BackColor", defaults.BackColor));
  config.WireColor = static_cast<TColor>(ini.ReadInteger("Config", "WireColor", defaults.WireColor));
  // A missing key hands on an empty name and the loop continues, so a gap does not hide later
  // entries.
  for (int i = 0; i < MaxRecentFiles; ++i)
    recentFiles.ConfigAddRecentFile(ini.ReadString("Files", RecentFileKey(i), ""), false);
  return notice;
}

bool SaveConfigFile(const std::string& path, const TConfig& config, const TRecentFiles& recentFiles) {
  // The per-user folder may not exist yet on a first start.
  std::error_code ignored;
  // The error is dropped because a folder that could not be made shows up as a failed write at the
  // end.
  std::filesystem::create_directories(FileSystem::FileDir(path), ignored);

  IniFile ini(path);
  if (!ini.ReadError().empty()) return false;
  ini.WriteBool("Global", "FirstLaunch", false);
  ini.WriteBool("Config", "RealTimeDepthUpdate", config.RealTimeDepthUpdate);
  ini.WriteBool("Config", "InvertCamMovement", config.InvertCamMovement);
  ini.WriteBool("Config", "WiredWhileMoving", config.WiredWhileMoving);
  ini.WriteBool("Config", "ZoomAutoAfterLoading", config.ZoomAutoAfterLoading);
  ini.WriteInteger("Config", "BackColor", config.BackColor);
  ini.WriteInteger("Config", "WireColor", config.WireColor);
  // Old keys go first: after a list of five shrinks to two, F02 to F04 would otherwise come back
  // at the next load.
  for (int i = 0; i < MaxRecentFiles; ++i) ini.DeleteKey("Files", RecentFileKey(i));
  const auto& entries = recentFiles.Entries();
  for (size_t i = 0; i < entries.size(); ++i) ini.WriteString("Files", RecentFileKey(static_cast<int>(i)), entries[i]);
  return ini.UpdateFile();
}

}  // namespace Config
