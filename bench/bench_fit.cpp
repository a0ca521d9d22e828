// The fitting steps at their sizes of use: triangulation of a scene at
// full capacity, reduction of a million triangles to the scene's budget,
// and the fit and move of a 20000-face textured model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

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

// A textured unit sphere of 2 × slices × (stacks − 1) triangles.
TMesh Sphere(int slices, int stacks) {
  TMesh mesh;
  for (int j = 0; j <= stacks; ++j)
    for (int i = 0; i <= slices; ++i) {
      const double theta = std::numbers::pi * j / stacks, phi = 2 * std::numbers::pi * (i % slices) / slices;
      mesh.Positions.push_back({std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta), 0});
      mesh.TexCoords.push_back({double(i) / slices, double(j) / stacks, 0, 0});
    }
  const auto triangle = [&](int32_t a, int32_t b, int32_t c) {
    mesh.AddElement(ekFace, 3, 0);
    for (const int32_t v : {a, b, c}) mesh.Corners.push_back({v, v});
  };
  const auto at = [&](int i, int j) { return j * (slices + 1) + i; };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      if (j > 0) triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      if (j + 1 < stacks) triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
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
  const TMesh sphere = Sphere(708, 707);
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
  const TMesh sphere = Sphere(100, 101);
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
