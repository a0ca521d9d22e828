#pragma once
// "RenderingConfig.ini": the four viewer options, the two display colours,
// the first-launch mark and the recent-file list. Read once at start-up,
// written once when the main window closes.
#include <string>

#include "scene/Structure3D.h"
#include "shell/RecentFiles.h"

// What the configuration file holds, with the values of a first start.
struct TConfig {
  bool RealTimeDepthUpdate = false;
  bool InvertCamMovement = false;
  bool WiredWhileMoving = true;
  bool ZoomAutoAfterLoading = true;
  bool FirstLaunch = true;
  TColor BackColor = 0x808080;
  TColor WireColor = 0xFFFFFF;
};

namespace Config {

constexpr const char* ConfigFileName = "RenderingConfig.ini";

// Where the file lives: $VU3D_CONFIG_DIR when set; else the folder of the
// executable when it is writable; else $XDG_CONFIG_HOME/vu3d/ (by default
// ~/.config/vu3d/).
std::string DefaultConfigFile();

// A missing file, a missing key or a value that is no integer reads as the
// first-start value. The recent files are entered in the file's order after
// the list's present entries. A file that cannot be read, is no INI text or
// is larger than IniFile::MaxSize is set aside as NAME.bad and read as
// missing; the result is then the one line that says so, else empty.
std::string LoadConfigFile(const std::string& path, TConfig& config, TRecentFiles& recentFiles);

// Writes the settings into the file, keeping its other sections and keys;
// "FirstLaunch" is always written as 0 and the recent-file keys are rewritten
// from the list. False when the file cannot be written (the old one stays),
// and when it is damaged but could not be set aside: what the user had is
// not overwritten with defaults.
bool SaveConfigFile(const std::string& path, const TConfig& config, const TRecentFiles& recentFiles);

}  // namespace Config
