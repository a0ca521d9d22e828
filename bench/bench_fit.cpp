// The fitting steps at their sizes of use: triangulation of a scene at
// full capacity, reduction of a million triangles to the scene's budget,
// and the fit and move of a 20000-face textured model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "MeshFixture.h"
#include "process/MeshToScene.h"
#include "process/Reduce.h"
#include "process/SceneFit.h"
#include "process/Triangulate.h"
#include "scene/Mesh.h"

namespace {
TMesh Copy(const TMesh& mesh) {
  TMesh copy;
  copy.Positions = mesh.Positions;
  copy.TexCoords = mesh.TexCoords;
  copy.Kinds = mesh.Kinds;
  copy.CornerCounts = mesh.CornerCounts;
  copy.ElementMaterials = mesh.ElementMaterials;
  copy.Corners = mesh.Corners;
  copy.IndexCorners();
  return copy;
}

// MaxElements hexagons side by side, each with its own six corners.
TMesh Hexagons() {
  TMesh mesh;
  for (int32_t h = 0; h < MaxElements; ++h) {
    const double cx = 2.0 * (h % 100), cy = 2.0 * (h / 100);
    mesh.AddElement(ekFace, 6, 0);
    for (int k = 0; k < 6; ++k) {
      const double a = std::numbers::pi * k / 3;
      mesh.Corners.push_back({static_cast<int32_t>(mesh.Positions.size())});
      mesh.Positions.push_back({cx + std::cos(a), cy + std::sin(a), 0, 0});
    }
  }
  mesh.IndexCorners();
  return mesh;
}

void BM_TriangulateCapacityOfHexagons(benchmark::State& state) {
  const TMesh hexagons = Hexagons();
  for (auto _ : state) {
    state.PauseTiming();
    TMesh mesh = Copy(hexagons);
    state.ResumeTiming();
    benchmark::DoNotOptimize(TriangulateFaces(mesh));
  }
}
BENCHMARK(BM_TriangulateCapacityOfHexagons)->Unit(benchmark::kMillisecond);

void BM_ReduceMillionTrianglesTo5000(benchmark::State& state) {
  // A textured unit sphere of 2 × slices × (stacks − 1) triangles.
  const TMesh sphere = meshtest::Sphere(708, 707, 0);
  for (auto _ : state) {
    state.PauseTiming();
    TMesh mesh = Copy(sphere);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ReduceFaces(mesh, MaxElements));
  }
  state.counters["triangles"] = static_cast<double>(sphere.ElementCount());
}
BENCHMARK(BM_ReduceMillionTrianglesTo5000)->Unit(benchmark::kMillisecond);

void BM_Fit20000FacesIntoTheScene(benchmark::State& state) {
  const TMesh sphere = meshtest::Sphere(100, 101, 0);
  auto scene = std::make_unique<T3DScene>();
  for (auto _ : state) {
    state.PauseTiming();
    TMesh mesh = Copy(sphere);
    state.ResumeTiming();
    FitMeshToScene(mesh, {});
    MoveMeshToScene(mesh, *scene);
  }
}
BENCHMARK(BM_Fit20000FacesIntoTheScene)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
