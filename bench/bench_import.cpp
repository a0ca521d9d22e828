// OBJ import of a file at the scene's capacity, against tinyobjloader and a
// plain read of the same file, measured side by side in one run.
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "import/WaveFrontParser.h"
#include "platform/FileSystem.h"
#include "scene/Structure3D.h"

namespace {

// 100000 v, vt and vn with six decimals and 5000 triangles v/vt/vn: about 8.8 MB.
class CapacityFile {
public:
  CapacityFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vu3d-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir_ = tmpl;
    path_ = (dir_ / "capacity.obj").string();
    Write();
  }
  ~CapacityFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& Path() const { return path_; }

private:
  void Write() const {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) std::abort();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-1.0, 1.0), unit(0.0, 1.0);
    for (int i = 0; i < MaxVertices; ++i)
      std::fprintf(f, "v %.6f %.6f %.6f\n", coordinate(random), coordinate(random), coordinate(random));
    for (int i = 0; i < MaxVertices; ++i) std::fprintf(f, "vt %.6f %.6f\n", unit(random), unit(random));
    for (int i = 0; i < MaxVertices; ++i)
      std::fprintf(f, "vn %.6f %.6f %.6f\n", coordinate(random), coordinate(random), coordinate(random));
    std::uniform_int_distribution<int> index(1, MaxVertices);
    for (int i = 0; i < MaxElements; ++i) {
      std::fputs("f", f);
      for (int k = 0; k < 3; ++k) std::fprintf(f, " %d/%d/%d", index(random), index(random), index(random));
      std::fputs("\n", f);
    }
    std::fclose(f);
  }

  std::filesystem::path dir_;
  std::string path_;
};

const CapacityFile& File() {
  static const CapacityFile file;
  return file;
}

// By one thread, and with the v, vt and vn statements read ahead on as
// many threads as the parser takes by default.
void BM_TObjParser(benchmark::State& state, int threads) {
  auto scene = std::make_unique<T3DScene>();
  TObjParser parser;
  parser.Chunks.Threads = threads;
  for (auto _ : state) {
    if (!parser.ParseFile(File().Path(), *scene)) state.SkipWithError(parser.ErrorMessage.c_str());
    parser.ReleaseText();
    benchmark::DoNotOptimize(scene->VertexCount);
  }
  state.SetBytesProcessed(state.iterations() * FileSystem::FileSize(File().Path()));
}

// The tokenizer alone over the same text, to tell its share from the
// parser's; with the window scan of numbers or with the automaton alone.
void Tokenize(benchmark::State& state, bool automatonOnly) {
  std::vector<uint8_t> bytes;
  if (!FileSystem::ReadFile(File().Path(), bytes)) state.SkipWithError("cannot read");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  TTokenizer tokenizer(ObjSyntax);
  if (automatonOnly) tokenizer.UseAutomatonOnly();
  int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    tokenizer.SetText(text);
    state.ResumeTiming();
    do {
      tokenizer.NextToken();
      ++tokens;
    } while (tokenizer.TokenType != tkEndOfFile);
    benchmark::DoNotOptimize(tokenizer.TokenValue);
  }
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Tokenizer(benchmark::State& state) { Tokenize(state, false); }
void BM_TokenizerAutomatonOnly(benchmark::State& state) { Tokenize(state, true); }

void BM_TinyObjLoader(benchmark::State& state) {
  for (auto _ : state) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, File().Path().c_str(), nullptr, false))
      state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(attrib.vertices.data());
  }
  state.SetBytesProcessed(state.iterations() * FileSystem::FileSize(File().Path()));
}

void BM_ReadFile(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<uint8_t> bytes;
    if (!FileSystem::ReadFile(File().Path(), bytes)) state.SkipWithError("cannot read");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * FileSystem::FileSize(File().Path()));
}

// The text as the parser loads it, mapped, against a plain read into fresh storage.
void BM_ReadText(benchmark::State& state) {
  for (auto _ : state) {
    FileSystem::TFileBytes text;
    if (!FileSystem::ReadText(File().Path(), text, 64)) state.SkipWithError("cannot read");
    benchmark::DoNotOptimize(text.Storage.get());
  }
  state.SetBytesProcessed(state.iterations() * FileSystem::FileSize(File().Path()));
}

BENCHMARK_CAPTURE(BM_TObjParser, OneThread, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_TObjParser, Chunks, 0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizerAutomatonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyObjLoader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
