#include "platform/IniFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

// Values are kept as the bytes of the file: no conversion to wide strings.
// The packaged header keeps its template bodies behind SI_IMPLEMENTATION;
// compiling them here spares a link against the library and ICU.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "platform/FileSystem.h"
#include "platform/NumberFormat.h"

// CSimpleIniA compares section and key names without letter case (the
// "Case" variant is the case-sensitive one).
struct IniFile::Impl {
  CSimpleIniA Ini{false, false, false};
};

namespace {

bool Missing(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// Text, as a user or this program writes it: control characters other
// than tabs and line ends, and the NULs of UTF-16 above all, mean the bytes
// are no INI text, and a save would lose whatever they held. A line that is
// text but no INI statement is ignored, as it always was.
bool IsIniText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') || byte == 0x7F;
  });
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)), impl_(std::make_unique<Impl>()) {
  impl_->Ini.SetSpaces(false);
  std::vector<uint8_t> bytes;
  std::string why;
  if (!FileSystem::ReadFile(path_, bytes, &why, MaxSize)) {
    if (!Missing(path_)) readError_ = why;
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!IsIniText(text) || impl_->Ini.LoadData(text.data(), text.size()) < 0) {
    readError_ = "not a settings file";
    impl_->Ini.Reset();
  }
}

IniFile::~IniFile() = default;

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  const char* value = impl_->Ini.GetValue(section.c_str(), key.c_str(), nullptr);
  return value ? std::string(value) : defaultValue;
}

long long IniFile::ReadInteger(const std::string& section, const std::string& key,
                               long long defaultValue) const {
  const char* value = impl_->Ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!value) return defaultValue;
  return NumberFormat::ParseInteger(value).value_or(defaultValue);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  impl_->Ini.SetValue(section.c_str(), key.c_str(), value.c_str());
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
  impl_->Ini.Delete(section.c_str(), key.c_str());
}

bool IniFile::KeyExists(const std::string& section, const std::string& key) const {
  return impl_->Ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

bool IniFile::UpdateFile() {
  std::string text;
  if (impl_->Ini.Save(text) < 0) return false;
  return FileSystem::WriteFileAtomic(path_, text.data(), text.size());
}
