// Writing the rendered picture as PNG: the bundled example drawn at 1080p,
// encoded by the program's encoder and, for comparison in the same run, by
// stb_image_write, the encoder it used before. Reading a texture: the
// 768 x 768 JPEG of Assimp's spider model decoded.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "import/WaveFrontParser.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "render/Renderer.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// The example as `vu3d render --size 1920x1080` draws it.
const TBitmap24& ExampleFrame() {
  static const std::unique_ptr<TBitmap24> frame = [] {
    auto scene = std::make_unique<T3DScene>();
    TRenderer renderer;
    TViewer viewer(renderer, *scene);
    viewer.InitCamera();
    renderer.SetViewport(1920, 1080);
    TObjParser parser;
    if (parser.ParseFile(VU3D_SOURCE_DIR "/examples/tower.obj", *scene)) viewer.ViewLoadedScene();
    return std::make_unique<TBitmap24>(renderer.FrameBuffer);
  }();
  return *frame;
}

void BM_EncodePNG(benchmark::State& state) {
  const TBitmap24& frame = ExampleFrame();
  size_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> png = ImageFile::EncodePNG(frame);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_EncodePNG)->Unit(benchmark::kMillisecond);

void Append(void* context, void* data, int size) {
  auto& bytes = *static_cast<std::vector<uint8_t>*>(context);
  bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
}

void BM_StbImageWritePNG(benchmark::State& state) {
  const TBitmap24& frame = ExampleFrame();
  const int width = frame.Width(), height = frame.Height();
  size_t size = 0;
  for (auto _ : state) {
    // The same work as the program's encoder: rows turned from BGR to RGB first.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = frame.ScanLine(y);
      uint8_t* out = rgb.data() + static_cast<size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
      }
    }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(Append, &png, width, height, 3, rgb.data(), width * 3);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_StbImageWritePNG)->Unit(benchmark::kMillisecond);

// drkwood2.jpg of the test models, or without them a JPEG of its size and
// about its detail: wood-like grain with noise, at quality 90.
std::vector<uint8_t> WoodJpeg() {
  std::vector<uint8_t> bytes;
#ifdef VU3D_TESTMODELS
  if (FileSystem::ReadFile(VU3D_TESTMODELS "/OBJ/drkwood2.jpg", bytes)) return bytes;
#endif
  TBitmap24 wood(768, 768);
  uint32_t noise = 12345;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 768; ++x) {
      noise = noise * 1664525u + 1013904223u;
      const int grain = (x * 7 + (y * y) / 97) % 64 + static_cast<int>(noise >> 28);
      wood.SetPixel(x, y, MakeColor(90 + grain, 50 + grain / 2, 20 + grain / 4));
    }
  return ImageFile::EncodeJPEG(wood);
}

void BM_DecodeWoodJpeg(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = WoodJpeg();
  for (auto _ : state) {
    TBitmap24 picture;
    ImageFile::Decode(jpeg.data(), jpeg.size(), picture);
    benchmark::DoNotOptimize(picture.Bits());
  }
  state.counters["bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_DecodeWoodJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
