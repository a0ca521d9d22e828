#pragma once
// A whole INI file in memory. Section and key names compare without letter
// case; sections and keys this program does not know are kept on save.
#include <memory>
#include <string>

class IniFile {
public:
  // More than any settings file holds: a larger file is taken for damaged.
  static constexpr size_t MaxSize = size_t{1} << 20;

  // Reads the file; a missing file reads as empty, and so does one that
  // cannot be read or is no INI text, with ReadError saying why.
  explicit IniFile(std::string path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // A value that does not read as a decimal integer gives the default.
  long long ReadInteger(const std::string& section, const std::string& key,
                        long long defaultValue) const;
  // Any integer other than 0 reads as true.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, long long value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void DeleteKey(const std::string& section, const std::string& key);
  bool KeyExists(const std::string& section, const std::string& key) const;

  // Writes the whole file atomically; false when it cannot be written.
  bool UpdateFile();
  const std::string& Path() const { return path_; }
  // Why an existing file was not read; empty when it was, or is missing.
  const std::string& ReadError() const { return readError_; }

private:
  struct Impl;
  std::string path_;
  std::string readError_;
  std::unique_ptr<Impl> impl_;
};
