#pragma once
// What the fuzz targets share: one scratch folder per fuzzing process, in
// memory when the system has a memory file system, and plain file writes
// (nothing here has to survive a crash, so nothing is synced).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/ImageFile.h"

namespace fuzz {

// With trailing separator. Removed when the process ends normally; the
// name outlives every static so that the removal can still read it.
inline const std::string& ScratchDir() {
  static const std::string* const dir = [] {
    struct stat st {};
    std::string folder = (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp");
    folder += "/vu3d_fuzz_XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return new std::string(folder + "/");
  }();
  return *dir;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) std::abort();
    data += n;
    size -= static_cast<size_t>(n);
  }
  ::close(fd);
}

inline void WriteFile(const std::string& path, const std::string& text) {
  WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A small picture as "tex.bmp" and "tex.jpg" in the scratch folder, for
// the material libraries to name.
inline void WriteTextures() {
  TBitmap24 texture(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) texture.SetPixel(x, y, MakeColor(60 * x, 80 * y, 200));
  if (!ImageFile::WriteBMP(ScratchDir() + "tex.bmp", texture) ||
      !ImageFile::WriteJPEG(ScratchDir() + "tex.jpg", texture))
    std::abort();
}

}  // namespace fuzz
