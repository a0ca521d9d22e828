// Constructing the scene, empty and filled to every capacity, with the
// memory it takes. The arrays grow with what is added, so an empty scene
// costs next to nothing; a full one (every coordinate array at 100000
// entries, 5000 elements and 100 materials) must stay under 48 MB of
// resident memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "scene/Structure3D.h"

namespace {

constexpr int VerticesPerElement = MaxVertices / MaxElements;

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// Highest resident size of the process so far (ru_maxrss is in KiB on Linux).
double PeakResidentMB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return Megabytes(static_cast<double>(usage.ru_maxrss) * 1024.0);
}

// Taken when the program starts, before any scene exists.
const double StartPeakMB = PeakResidentMB();

void FillToCapacity(T3DScene& scene) {
  for (int i = 0; i < MaxVertices; ++i) {
    const T3DVector v{i * 0.001, (i % 97) * 0.01, (i % 89) * -0.01, 1.0};
    scene.AddVertex(v);
    scene.AddNormal(v);
    scene.AddTexCoord(v);
    scene.AddParamVertex(v);
  }
  while (scene.MaterialCount < MaxMaterials) scene.AddMaterial(std::to_string(scene.MaterialCount));
  for (int e = 0; e < MaxElements; ++e) {
    scene.AddElement(ekFace);
    TElement& element = *scene.CurrentElement;
    element.HasNormals = element.HasTexCoords = true;
    for (int k = 0; k < VerticesPerElement; ++k) {
      const int index = e * VerticesPerElement + k;
      element.AddVertexIndex(index, index, index);
    }
    element.MaterialIndex = e % MaxMaterials;
  }
}

void BM_SceneConstruct(benchmark::State& state) {
  for (auto _ : state) {
    T3DScene scene;
    benchmark::DoNotOptimize(scene.VertexCount);
  }
  state.counters["peak_resident_MB"] = PeakResidentMB();
}
BENCHMARK(BM_SceneConstruct)->Unit(benchmark::kMillisecond);

void BM_SceneFilledToCapacity(benchmark::State& state) {
  for (auto _ : state) {
    T3DScene scene;
    FillToCapacity(scene);
    benchmark::DoNotOptimize(scene.ElementCount);
  }
  state.counters["peak_resident_MB"] = PeakResidentMB();
  // One scene lives at a time, so the growth of the peak is the full scene.
  state.counters["scene_MB"] = PeakResidentMB() - StartPeakMB;
}
BENCHMARK(BM_SceneFilledToCapacity)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
