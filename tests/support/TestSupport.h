#pragma once
// Small helpers shared by the test programs: a scratch folder per test,
// whole-file reads and writes, and running the command-line tool.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vu3d-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A single-object file of one triangle on the default material, without
// normals or texture coordinates: 137 bytes with an empty name, one more for
// each character of the name.
inline std::vector<uint8_t> TriangleObject(const std::string& name) {
  std::vector<uint8_t> bytes(name.begin(), name.end());
  const auto put = [&bytes](uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const auto real = [&put](double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put(bits, 8);
  };
  put(0, 1);
  put(132, 4);  // body size
  for (const int word : {1, 1, 3}) put(static_cast<uint64_t>(word), 2);  // constant, pixel per unit, vertices
  for (int i = 0; i < 9; ++i) real(i == 3 || i == 7 ? 1 : 0);
  for (const int word : {0, 0, 1, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0xFFFF}) put(static_cast<uint64_t>(word), 2);
  for (const double n : {0.0, 0.0, 1.0}) real(n);
  put(0, 2);  // segments
  put(0, 2);  // materials
  return bytes;
}

// A path quoted for the shell command line.
inline std::string Quote(const std::string& path) {
  std::string quoted(1, '\'');
  quoted += path;
  quoted += '\'';
  return quoted;
}

// The text with each "%" replaced by the folder: arguments and messages of
// a table of cases, written before the scratch folder is known.
inline std::string InFolder(std::string text, const std::string& folder) {
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + folder.size()))
    text.replace(at, 1, folder);
  return text;
}

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command line, capturing standard output and standard error.
inline CommandResult RunCommand(const std::string& commandLine) {
  TempDir dir;
  const std::string outFile = dir.File("out"), errFile = dir.File("err");
  const std::string full = commandLine + " >'" + outFile + "' 2>'" + errFile + "'";
  const int raw = std::system(full.c_str());
  CommandResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadText(outFile);
  r.err = ReadText(errFile);
  return r;
}

#ifdef VU3D_CLI
// Runs the vu3d tool with the given (already quoted) arguments.
inline CommandResult RunCli(const std::string& args) {
  return RunCommand(std::string("'") + VU3D_CLI + "' " + args);
}
#endif

}  // namespace testsupport
