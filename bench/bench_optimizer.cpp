// The vertex optimizer on a scene at full capacity, and the fast and the
// literal optimizer side by side on a scene a hundredth of that size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "ReferenceOptimizer.h"
#include "platform/Report.h"
#include "scene/Structure3D.h"

namespace {

// Times the optimizers on random scenes that hold many duplicate entries. BenchScene builds a
// scene once and keeps a copy of its coordinates, normals and corner indices; Run puts that copy
// back, with the clock stopped, before each iteration, so each run meets the same input. Fast and
// Literal give both optimizers one signature for Run. The two scenes are built on first use and
// shared by the benchmarks that name them, which works only because of that restoring.
constexpr int ElementVertices = MaxElementVertices;

// A scene with `entries` texture coordinates and normals, 30% of them copies
// of earlier ones, and `elements` elements of 300 vertices: 2% lines, 10%
// untextured faces with texture coordinates of their own, the rest textured
// faces. Lines address the lowest entries, untextured faces the highest.
class BenchScene {
public:
  BenchScene(int32_t entries, int32_t elements) : scene_(std::make_unique<T3DScene>()) {
    std::mt19937 rng(7);
    // One vertex is enough: each corner points at it, and only texture coordinates and normals
    // vary.
    scene_->AddVertex({0, 0, 0, 0});
    scene_->AddMaterial("textured");
    scene_->CurrentMaterial->MapKd.Loaded = true;
    scene_->CurrentMaterial->MapKd.Bitmap = std::make_unique<TBitmap24>(1, 1);
    FillEntries(rng, entries);
    // With 1000 entries the lines draw from 0 to 19, textured faces from 20 to 899 and untextured
    // ones from 900 to 999. Below 50 entries the line range would be empty, which AddElement can't
    // draw from.
    const int32_t lineEntries = entries / 50;
    const int32_t untexturedEntries = entries / 10;
    for (int32_t e = 0; e < elements; ++e) {
      if (e % 50 == 0)
        AddElement(rng, ekLine, 0, 0, lineEntries);
      else if (e % 10 == 1)
        AddElement(rng, ekFace, 0, entries - untexturedEntries, entries);
      else
        AddElement(rng, ekFace, 1, lineEntries, entries - untexturedEntries);
    }
    Save();
  }

  T3DScene& Scene() { return *scene_; }

  // Puts back everything a run changes.
  void Restore() {
    T3DScene& s = *scene_;
    std::copy(texCoords_.begin(), texCoords_.end(), s.TexCoords.begin());
    std::copy(normals_.begin(), normals_.end(), s.Normals.begin());
    // One size serves both counts because FillEntries adds a coordinate and a normal at every
    // step. The vertex and element counts are not put back, so an optimizer run here must leave
    // them alone.
    s.TexCoordCount = s.NormalCount = static_cast<int32_t>(texCoords_.size());
    for (int32_t e = 0; e < s.ElementCount; ++e) {
      TElement& element = *s.Elements[e];
      std::ranges::copy(slots_[e].tex, element.Indexes(TCornerList::TexCoord).begin());
      std::ranges::copy(slots_[e].normals, element.Indexes(TCornerList::Normal).begin());
      element.HasTexCoords = element.HasNormals = true;
    }
    s.Optimized = false;
  }

private:
  // Fixed room for ElementVertices indices of each kind. Save copies in without a bounds check, so
  // no element may have more corners than AddElement gives it.
  struct Slots {
    int32_t tex[ElementVertices];
    int32_t normals[ElementVertices];
  };

  void FillEntries(std::mt19937& rng, int32_t entries) {
    std::uniform_real_distribution<double> unit(0, 1);
    for (int32_t i = 0; i < entries; ++i) {
      // Decided once per step for both arrays, though each then draws its own source. Entry 0 has
      // nothing before it to copy, and the range 0 to i - 1 would be invalid.
      bool copy = i > 0 && unit(rng) < 0.3;
      auto pick = [&](const std::vector<T3DVector>& array) {
        return copy ? array[std::uniform_int_distribution<int32_t>(0, i - 1)(rng)]
                    : T3DVector{unit(rng), unit(rng), unit(rng), 0};
      };
      scene_->AddTexCoord(pick(scene_->TexCoords));
      scene_->AddNormal(pick(scene_->Normals));
    }
  }

  void AddElement(std::mt19937& rng, uint8_t kind, int32_t material, int32_t from, int32_t to) {
    std::uniform_int_distribution<int32_t> index(from, to - 1);
    scene_->AddElement(kind);
    TElement& element = *scene_->CurrentElement;
    element.MaterialIndex = material;
    element.HasTexCoords = element.HasNormals = true;
    for (int v = 0; v < ElementVertices; ++v) element.AddVertexIndex(0, index(rng), index(rng));
  }

  void Save() {
    const T3DScene& s = *scene_;
    texCoords_.assign(s.TexCoords.begin(), s.TexCoords.begin() + s.TexCoordCount);
    normals_.assign(s.Normals.begin(), s.Normals.begin() + s.NormalCount);
    slots_.resize(s.ElementCount);
    for (int32_t e = 0; e < s.ElementCount; ++e) {
      std::ranges::copy(s.Elements[e]->Indexes(TCornerList::TexCoord), slots_[e].tex);
      std::ranges::copy(s.Elements[e]->Indexes(TCornerList::Normal), slots_[e].normals);
    }
  }

  std::unique_ptr<T3DScene> scene_;
  std::vector<T3DVector> texCoords_;
  std::vector<T3DVector> normals_;
  std::vector<Slots> slots_;
};

BenchScene& CapacityScene() {
  static BenchScene scene(MaxVertices, MaxElements);
  return scene;
}

// A hundredth of the entries and elements, but still ElementVertices corners each, so an entry is
// used as often on average as in the capacity scene.
BenchScene& SmallScene() {
  static BenchScene scene(MaxVertices / 100, MaxElements / 100);
  return scene;
}

// Runs one optimizer on a fresh copy of the scene per iteration, with events
// bound as a window binds them.
template <typename Optimize>
void Run(benchmark::State& state, BenchScene& bench, Optimize optimize) {
  T3DScene& scene = bench.Scene();
  int64_t progress = 0;
  TOptimizerEvents events;
  events.OnOptimizationStart = [&](int32_t, int32_t) { ++progress; };
  events.OnOptimizationProgress = [&](int32_t) { ++progress; };
  VectorReport report;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Restore();
    state.ResumeTiming();
    optimize(scene, report, events);
    benchmark::DoNotOptimize(scene.TexCoordCount);
  }
  // Read after the last run and before another Restore, so these are the sizes an optimizer left.
  // BM_FastSmall and BM_LiteralSmall start from the same scene, so their counters can be compared.
  state.counters["texcoords_left"] = scene.TexCoordCount;
  state.counters["normals_left"] = scene.NormalCount;
  benchmark::DoNotOptimize(progress);
}

void Fast(T3DScene& scene, Report& report, const TOptimizerEvents& events) {
  OptimizeVertices(scene, report, events);
}
void Literal(T3DScene& scene, Report& report, const TOptimizerEvents& events) {
  reference::OptimizeVertices(scene, report, events);
}

void BM_FastCapacity(benchmark::State& state) { Run(state, CapacityScene(), Fast); }
void BM_FastSmall(benchmark::State& state) { Run(state, SmallScene(), Fast); }
void BM_LiteralSmall(benchmark::State& state) { Run(state, SmallScene(), Literal); }

BENCHMARK(BM_FastCapacity)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralSmall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
