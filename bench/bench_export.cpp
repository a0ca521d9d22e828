// Converting a scene at the limits of the object stream (65535 vertices,
// normals and texture coordinates, 5000 triangles, four 512 x 512 textures)
// to a Palm database, and the three parts of that work on their own: the
// geometry with the database around it, the half-size resizes, and the
// conversion of the textures to Palm bitmaps; and a model the export fits
// to the stream first.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "export/QVBitmap.h"
#include "export/ResizeBitmapBilinear.h"
#include "export/ZO3VStreamDB.h"
#include "platform/ByteStream.h"
#include "platform/Report.h"
#include "scene/Structure3D.h"

namespace {

// Builds scenes in memory from fixed random seeds and times their export to a file, then times the
// texture work alone on the same kind of noise image. ConvertToPDB holds the timed loop for the
// three export benchmarks, which differ in the scene they pass; the scenes are built before the
// loop and so stay out of the time. The resize and bitmap benchmarks handle Textures images per
// iteration, so their times can be set against the full export.
constexpr int32_t Entries = 65535;
constexpr int32_t Faces = 5000;
constexpr int32_t Textures = 4;
constexpr int TextureSide = 512;

TBitmap24 NoiseTexture(std::mt19937& rng) {
  TBitmap24 bitmap(TextureSide, TextureSide);
  for (int y = 0; y < TextureSide; ++y)
    for (int x = 0; x < TextureSide * 3; ++x) bitmap.ScanLine(y)[x] = static_cast<uint8_t>(rng());
  return bitmap;
}

std::unique_ptr<T3DScene> LimitScene(bool textured) {
  auto scene = std::make_unique<T3DScene>();
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int32_t i = 0; i < Entries; ++i) {
    scene->AddVertex({unit(rng), unit(rng), unit(rng), 0});
    scene->AddNormal({unit(rng), unit(rng), unit(rng), 0});
    scene->AddTexCoord({unit(rng), unit(rng), 0, 0});
  }
  for (int32_t t = 0; t < Textures; ++t) {
    scene->AddMaterial("texture" + std::to_string(t));
    scene->CurrentMaterial->MapKd.Loaded = textured;
    // The noise comes from the generator that next picks the face indices, so the textured and the
    // plain scene share their vertices, normals and coordinates but not their faces' corners.
    if (textured) scene->CurrentMaterial->MapKd.Bitmap = std::make_unique<TBitmap24>(NoiseTexture(rng));
  }
  std::uniform_int_distribution<int32_t> entry(0, Entries - 1);
  for (int32_t f = 0; f < Faces; ++f) {
    scene->AddElement(ekFace);
    TElement& face = *scene->CurrentElement;
    face.HasNormals = face.HasTexCoords = true;
    for (int v = 0; v < 3; ++v) face.AddVertexIndex(entry(rng), entry(rng), entry(rng));
    // Material numbers count from 1 here: face 0 takes 1, face 3 takes 4 and face 4 takes 1 again,
    // which gives each texture 1250 faces.
    face.MaterialIndex = 1 + f % Textures;
    face.ComputeNormal();
  }
  return scene;
}

std::string OutputPath() { return "/tmp/vu3d-bench-export-" + std::to_string(::getpid()); }

void ConvertToPDB(benchmark::State& state, const T3DScene& scene) {
  TQVConvInfo settings = InitialConvInfo();
  settings.FileName = OutputPath();
  settings.MakePDB = true;
  TQV3DStreamDB exporter;
  for (auto _ : state) {
    VectorReport report;
    if (!exporter.ConvertScene(scene, settings, report)) state.SkipWithError("conversion failed");
  }
  ::unlink((settings.FileName + ".pdb").c_str());
}

// The temporary scene lives until the call returns, so the reference stays valid through the loop.
void BM_ConvertToPDB(benchmark::State& state) { ConvertToPDB(state, *LimitScene(true)); }
void BM_GeometryAndDatabase(benchmark::State& state) { ConvertToPDB(state, *LimitScene(false)); }

// A model of 5000 hexagons, textured with coordinates from -1 to 1: the
// export splits them into 20000 triangles, cuts those that cross a tile
// border, and writes the result.
std::unique_ptr<T3DScene> HexagonScene() {
  auto scene = std::make_unique<T3DScene>();
  std::mt19937 rng(11);
  scene->AddMaterial("texture");
  scene->CurrentMaterial->MapKd.Loaded = true;
  scene->CurrentMaterial->MapKd.Bitmap = std::make_unique<TBitmap24>(NoiseTexture(rng));
  constexpr int Columns = 100;
  for (int32_t f = 0; f < Faces; ++f) {
    // f / Columns is a whole-number division: face 250 stands in column 50 of row 2, centred on
    // (150, 4). Radius 1 on a pitch of 3 by 2 keeps neighbours apart.
    const double cx = 3.0 * (f % Columns), cy = 2.0 * (f / Columns);
    scene->AddElement(ekFace);
    TElement& face = *scene->CurrentElement;
    face.HasTexCoords = true;
    face.MaterialIndex = 1;
    for (int k = 0; k < 6; ++k) {
      const double angle = k * 3.14159265358979 / 3;
      const T3DVector corner{cx + std::cos(angle), cy + std::sin(angle), 0, 0};
      scene->AddVertex(corner);
      // Maps the 300 by 100 grid to -1..1. Face 250 reaches from x 149 to 151, so its first
      // coordinate runs from about -0.007 to 0.007 and crosses the tile border at 0.
      scene->AddTexCoord({corner.x / (3 * Columns) * 2 - 1, corner.y / (2.0 * Faces / Columns) * 2 - 1, 0, 0});
      face.AddVertexIndex(scene->VertexCount - 1, scene->TexCoordCount - 1, 0);
    }
    face.ComputeNormal();
  }
  return scene;
}

void BM_ConvertHexagonsFittedToPDB(benchmark::State& state) { ConvertToPDB(state, *HexagonScene()); }

void BM_ResizeToHalf(benchmark::State& state) {
  std::mt19937 rng(11);
  const TBitmap24 texture = NoiseTexture(rng);
  for (auto _ : state)
    for (int32_t t = 0; t < Textures; ++t) {
      // ResizeBitmap works in place, so every pass needs a full-size copy; the copying is part of
      // the measured time.
      TBitmap24 work = texture;
      ResizeBitmap(work, TextureSide / 2, TextureSide / 2);
      benchmark::DoNotOptimize(work.Bits());
    }
}

void BM_PalmBitmaps(benchmark::State& state) {
  std::mt19937 rng(11);
  const TBitmap24 texture = NoiseTexture(rng);
  TBitmap24 resized = texture;
  ResizeBitmap(resized, TextureSide / 2, TextureSide / 2);
  // A const name for the same bitmap: both pairs in the list below must have one type, and
  // &resized would give a pointer to non-const.
  const TBitmap24& half = resized;
  TQVBitmap converter;
  ByteStream stream;
  for (auto _ : state) {
    // Without this the stream would grow with each iteration.
    stream.Clear();
    for (int32_t t = 0; t < Textures; ++t)
      for (const auto& [source, density] : {std::pair{&texture, int32_t{144}}, std::pair{&half, int32_t{72}}}) {
        converter.SetSource(*source);
        converter.SetOptions({16, density, 0xFFFFFFFF});
        converter.SaveToStream(&stream);
      }
    benchmark::DoNotOptimize(stream.Bytes().data());
  }
}

BENCHMARK(BM_ConvertToPDB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeometryAndDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertHexagonsFittedToPDB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeToHalf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PalmBitmaps)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
