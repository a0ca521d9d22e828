#include "shell/Config.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/FileSystem.h"
#include "platform/IniFile.h"

namespace Config {
namespace {

std::string RecentFileKey(int index) { return "F0" + std::to_string(index); }

bool DirectoryWritable(const std::string& dir) { return !dir.empty() && access(dir.c_str(), W_OK) == 0; }

std::string WithSeparator(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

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
  if (DirectoryWritable(appDir)) return appDir + ConfigFileName;
  return UserConfigDir() + ConfigFileName;
}

void LoadConfigFile(const std::string& path, TConfig& config, TRecentFiles& recentFiles) {
  const TConfig defaults;
  IniFile ini(path);
  config.RealTimeDepthUpdate = ini.ReadBool("Config", "RealTimeDepthUpdate", defaults.RealTimeDepthUpdate);
  config.InvertCamMovement = ini.ReadBool("Config", "InvertCamMovement", defaults.InvertCamMovement);
  config.WiredWhileMoving = ini.ReadBool("Config", "WiredWhileMoving", defaults.WiredWhileMoving);
  config.ZoomAutoAfterLoading = ini.ReadBool("Config", "ZoomAutoAfterLoading", defaults.ZoomAutoAfterLoading);
  config.FirstLaunch = ini.ReadBool("Global", "FirstLaunch", defaults.FirstLaunch);
  config.BackColor = static_cast<TColor>(ini.ReadInteger("Config", "BackColor", defaults.BackColor));
  config.WireColor = static_cast<TColor>(ini.ReadInteger("Config", "WireColor", defaults.WireColor));
  for (int i = 0; i < MaxRecentFiles; ++i)
    recentFiles.ConfigAddRecentFile(ini.ReadString("Files", RecentFileKey(i), ""), false);
}

bool SaveConfigFile(const std::string& path, const TConfig& config, const TRecentFiles& recentFiles) {
  // The per-user folder may not exist yet on a first start.
  std::error_code ignored;
  std::filesystem::create_directories(FileSystem::FileDir(path), ignored);

  IniFile ini(path);
  ini.WriteBool("Global", "FirstLaunch", false);
  ini.WriteBool("Config", "RealTimeDepthUpdate", config.RealTimeDepthUpdate);
  ini.WriteBool("Config", "InvertCamMovement", config.InvertCamMovement);
  ini.WriteBool("Config", "WiredWhileMoving", config.WiredWhileMoving);
  ini.WriteBool("Config", "ZoomAutoAfterLoading", config.ZoomAutoAfterLoading);
  ini.WriteInteger("Config", "BackColor", config.BackColor);
  ini.WriteInteger("Config", "WireColor", config.WireColor);
  for (int i = 0; i < MaxRecentFiles; ++i) ini.DeleteKey("Files", RecentFileKey(i));
  const auto& entries = recentFiles.Entries();
  for (size_t i = 0; i < entries.size(); ++i) ini.WriteString("Files", RecentFileKey(static_cast<int>(i)), entries[i]);
  return ini.UpdateFile();
}

}  // namespace Config
