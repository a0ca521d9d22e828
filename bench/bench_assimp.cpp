// What running the Assimp import in a child process costs: the same files
// read in this process and through the reader child, a small model and one
// of 5000 faces.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "import/AssimpReader.h"
#include "import/IsolatedReader.h"
#include "platform/FileSystem.h"

namespace {

// Writes two STL files to the temp directory and times how long each of two readers takes to load
// them. Model builds both files on its first call and hands out their paths, so InProcess and
// Isolated read the very same bytes. Each iteration starts from an empty TMeshRead, and the files
// are removed when the process exits.
template <class T>
void Append(std::vector<uint8_t>& out, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof value);
}

// A binary STL of a wavy grid of `faces` triangles.
std::string GridStl(int faces) {
  // A cell holds two triangles, so the side is the root of half the count, rounded down: 5000
  // gives 50 and exactly 5000 triangles, 12 gives 2 and so 8.
  const int side = static_cast<int>(std::sqrt(faces / 2.0));
  std::vector<uint8_t> bytes(80, ' ');
  Append(bytes, static_cast<uint32_t>(2 * side * side));
  const auto corner = [](int x, int y) {
    return std::vector<float>{float(x), float(y), std::sin(x * 0.3f) * std::cos(y * 0.2f)};
  };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      for (const auto& triangle : {std::vector{corner(x, y), corner(x + 1, y), corner(x + 1, y + 1)},
                                   std::vector{corner(x, y), corner(x + 1, y + 1), corner(x, y + 1)}}) {
        // Written field by field, so no struct padding gets in: 12 bytes of normal, 36 of corners
        // and 2 of attribute make the 50 that a binary STL needs per triangle.
        Append(bytes, std::array<float, 3>{0, 0, 1});
        for (const auto& c : triangle) Append(bytes, std::array<float, 3>{c[0], c[1], c[2]});
        Append(bytes, uint16_t{0});
      }
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vu3d-bench-" + std::to_string(::getpid()) + "-" + std::to_string(faces) + ".stl"))
                               .string();
  if (!FileSystem::WriteFileAtomic(path, bytes)) std::abort();
  return path;
}

const std::string& Model(int faces) {
  static const std::string small = GridStl(12), large = GridStl(5000);
  // Registered after both strings are built, so at exit the handler runs before their destructors
  // and can still read the paths. Being static, it registers once.
  static const bool removed = [] {
    std::atexit([] {
      std::remove(small.c_str());
      std::remove(large.c_str());
    });
    return true;
  }();
  (void)removed;
  return faces <= 12 ? small : large;
}

void InProcess(benchmark::State& state) {
  const std::string& path = Model(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMeshRead read;
    std::string error;
    if (!AssimpReader::ReadFile(path, {}, read, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(read.Mesh.Positions.data());
  }
}

void Isolated(benchmark::State& state) {
  const std::string& path = Model(static_cast<int>(state.range(0)));
  const IsolatedReader::TReader reader(VU3D_CLI);
  for (auto _ : state) {
    TMeshRead read;
    std::string error;
    if (!reader.Read(path, {}, read, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(read.Mesh.Positions.data());
  }
}

BENCHMARK(InProcess)->Arg(12)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(Isolated)->Arg(12)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
