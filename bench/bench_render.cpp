// Frames of the software renderer: the bundled example and a capacity scene
// of 5000 textured triangles covering the whole frame, in the three drawing
// modes, on one thread and on all, next to the floors of clearing the frame
// buffer and z-buffer and of a memset of both. Capacity frames also count
// how many memsets of the same buffers, timed in the same run, a frame
// takes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "import/WaveFrontParser.h"
#include "render/BandPool.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"

namespace {

enum Mode { SolidFlat, SolidInterpolated, Wired };

const char* ModeName(int mode) {
  static const char* names[] = {"solid flat", "solid interpolated", "wired"};
  return names[mode];
}

struct Bench {
  std::unique_ptr<T3DScene> scene = std::make_unique<T3DScene>();
  TRenderer renderer;
  TViewer viewer{renderer, *scene};

  Bench(int width, int height) {
    viewer.InitCamera();
    renderer.SetViewport(width, height);
  }

  void SetMode(int mode) {
    renderer.SetDiffuseModel(mode == SolidInterpolated ? dmInterpolated : dmFlat);
    renderer.SetRenderMode(mode == Wired ? rmWired : rmSolid);
  }
};

T3DVector Vec(double x, double y, double z) {
  T3DVector v;
  MakeVector(v, x, y, z);
  return v;
}

std::unique_ptr<TBitmap24> Checker(int size) {
  auto bitmap = std::make_unique<TBitmap24>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      bitmap->SetPixel(x, y, ((x / 16 + y / 16) % 2) ? MakeColor(230, 180, 40) : MakeColor(40, 90, 200));
  return bitmap;
}

// A 50 × 50 grid of quads, each cut into two triangles, filling the frame of
// the reset view (2 pixels per unit at the origin), one texture over all,
// with gently varying vertex normals.
void BuildCapacityScene(Bench& b, int width, int height) {
  T3DScene& s = *b.scene;
  s.AddMaterial("checker");
  TMmapK& map = s.CurrentMaterial->MapKd;
  map.Bitmap = Checker(256);
  map.Width = map.Height = 256;
  map.Loaded = true;
  const int cells = 50;
  const double w = width / 2.0, h = height / 2.0;
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i) {
      const double u = static_cast<double>(i) / cells, v = static_cast<double>(j) / cells;
      s.AddVertex(Vec(-w / 2 + u * w, -h / 2 + v * h, std::sin(6 * u) * std::cos(4 * v)));
      s.AddTexCoord(Vec(u * 4, v * 4, 0));
      T3DVector n = Vec(0.3 * std::sin(7 * u), 0.3 * std::cos(5 * v), 1);
      NormalizeVector(n);
      s.AddNormal(n);
    }
  auto corner = [&](int i, int j) { return j * (cells + 1) + i; };
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      const int quad[2][3] = {{corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)},
                              {corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)}};
      for (const auto& triangle : quad) {
        s.AddElement(ekFace);
        TElement& e = *s.CurrentElement;
        e.MaterialIndex = 1;
        e.HasNormals = e.HasTexCoords = true;
        for (int k : triangle) e.AddVertexIndex(k, k, k);
        e.ComputeNormal();
      }
    }
}

// The threads of a frame on all processors, as the renderer takes them.
int AllThreads() {
  return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, TRenderer::MaxThreads));
}

void RenderFrames(benchmark::State& state, Bench& b) {
  b.SetMode(static_cast<int>(state.range(2)));
  state.SetLabel(ModeName(static_cast<int>(state.range(2))));
  for (auto _ : state) {
    b.renderer.Render(*b.scene);
    benchmark::DoNotOptimize(b.renderer.FrameBuffer.Bits());
  }
}

// The least the buffers of a frame cost: one memset of each, whatever the
// bytes (the z-buffer's clear value is no repeated byte).
void MemsetBuffers(TRenderer& r) {
  std::memset(r.FrameBuffer.Bits(), 0x80, static_cast<size_t>(r.FrameBuffer.Stride()) * r.FrameBuffer.Height());
  std::memset(r.ZBuffer.data(), 0x7F, r.ZBuffer.size() * sizeof(int64_t));
  benchmark::ClobberMemory();
}

// Seconds of the fastest of a few memsets of the renderer's buffers.
double MemsetSeconds(TRenderer& r) {
  using Clock = std::chrono::steady_clock;
  double best = 1e9;
  for (int k = 0; k < 50; ++k) {
    const Clock::time_point start = Clock::now();
    MemsetBuffers(r);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

// Frames timed one by one, their mean reported next to the memset floor
// measured just before and after them.
void RenderFramesAgainstMemset(benchmark::State& state, Bench& b) {
  using Clock = std::chrono::steady_clock;
  b.SetMode(static_cast<int>(state.range(2)));
  b.renderer.SetThreads(static_cast<int32_t>(state.range(3)));
  state.SetLabel(ModeName(static_cast<int>(state.range(2))));
  double memset = MemsetSeconds(b.renderer), frames = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    b.renderer.Render(*b.scene);
    benchmark::DoNotOptimize(b.renderer.FrameBuffer.Bits());
    frames += std::chrono::duration<double>(Clock::now() - start).count();
  }
  memset = std::min(memset, MemsetSeconds(b.renderer));
  state.counters["memsets"] = frames / static_cast<double>(state.iterations()) / memset;
}

void BM_ClearBuffers(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TRenderer& s = b.renderer;
  for (auto _ : state) {
    s.FrameBuffer.Fill(s.BackColor);
    std::fill(s.ZBuffer.begin(), s.ZBuffer.end(), TRenderer::ZBufferClear);
    benchmark::DoNotOptimize(s.FrameBuffer.Bits());
    benchmark::DoNotOptimize(s.ZBuffer.data());
  }
}

void BM_MemsetBuffers(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) MemsetBuffers(b.renderer);
}

void BM_CapacityScene(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Bench b(width, height);
  BuildCapacityScene(b, width, height);
  RenderFramesAgainstMemset(state, b);
}

// The same frames with every span filled one pixel at a time, as on a
// processor without AVX2.
void BM_CapacitySceneOnePixelSpans(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
  Bench b(width, height);
  BuildCapacityScene(b, width, height);
  b.renderer.SetWideSpans(false);
  RenderFramesAgainstMemset(state, b);
}

void BM_BundledExample(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TObjParser parser;
  if (!parser.ParseFile(VU3D_SOURCE_DIR "/examples/tower.obj", *b.scene)) {
    state.SkipWithError(("examples/tower.obj: " + parser.ErrorMessage).c_str());
    return;
  }
  b.viewer.ViewLoadedScene();
  RenderFrames(state, b);
}

// The pool's own cost: a job of as many empty bands as a frame hands it, on
// every thread; a frame hands it three such jobs.
void BM_BandPoolJob(benchmark::State& state) {
  TBandPool pool;
  const int threads = pool.Reserve(AllThreads());
  int64_t ran = 0;
  auto job = [&ran](int, int) { benchmark::DoNotOptimize(ran); };
  for (auto _ : state) pool.Run(4 * threads, threads, job);
}

const std::pair<int, int> FrameSizes[] = {{640, 480}, {1280, 720}, {1920, 1080}};

void Sizes(benchmark::internal::Benchmark* bench) {
  for (auto [w, h] : FrameSizes) bench->Args({w, h, 0});
}

void SizesModesAndThreads(benchmark::internal::Benchmark* bench) {
  for (auto [w, h] : FrameSizes)
    for (int mode : {SolidFlat, SolidInterpolated, Wired})
      for (int threads : {1, AllThreads()}) bench->Args({w, h, mode, threads});
}

void SizesAndModes(benchmark::internal::Benchmark* bench) {
  for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}})
    for (int mode : {SolidFlat, SolidInterpolated, Wired}) bench->Args({w, h, mode});
}

BENCHMARK(BM_ClearBuffers)->Apply(Sizes)->ArgNames({"w", "h", ""})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetBuffers)->Apply(Sizes)->ArgNames({"w", "h", ""})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapacityScene)
    ->Apply(SizesModesAndThreads)
    ->ArgNames({"w", "h", "mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(0.5);  // the first frames on new threads fault in their stacks and storage
BENCHMARK(BM_CapacitySceneOnePixelSpans)
    ->Args({1920, 1080, SolidFlat, 1})
    ->Args({1920, 1080, SolidInterpolated, 1})
    ->ArgNames({"w", "h", "mode", "threads"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandPoolJob)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Real time: a frame's bands run on other threads besides this one.
BENCHMARK(BM_BundledExample)
    ->Apply(SizesAndModes)
    ->ArgNames({"w", "h", "mode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
