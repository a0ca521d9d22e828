#include "shell/PalmPreview.h"

#include <utility>

#include "export/ZO3VStreamDB.h"
#include "platform/Color565.h"
#include "render/Renderer.h"
#include "scene/Structure3D.h"

namespace {

// The handheld's low-density screen.
constexpr int32_t LowDensitySide = 160;

// A map the renderer draws with; a damaged one it leaves out is left alone.
bool Sampled(const TMmapK& map) {
  return map.Loaded && map.Bitmap && map.Width > 0 && map.Height > 0 && map.Bitmap->Width() == map.Width &&
         map.Bitmap->Height() == map.Height;
}

// Swaps the exported textures into the scene's diffuse maps for as long as
// it lives, so the renderer samples them as the handheld would.
class TLentTextures {
public:
  explicit TLentTextures(T3DScene& scene) : scene_(scene) {}
  ~TLentTextures() {
    for (auto& [material, texture] : lent_) Swap(material, texture);
  }
  TLentTextures(const TLentTextures&) = delete;
  TLentTextures& operator=(const TLentTextures&) = delete;

  void Lend(int32_t material, std::shared_ptr<const TBitmap24>& texture) {
    Swap(material, texture);
    lent_.emplace_back(material, std::ref(texture));
  }

private:
  void Swap(int32_t material, std::shared_ptr<const TBitmap24>& texture) {
    TMmapK& map = scene_.Materials[material]->MapKd;
    std::swap(map.Bitmap, texture);
    map.Width = map.Bitmap->Width();
    map.Height = map.Bitmap->Height();
  }

  T3DScene& scene_;
  std::vector<std::pair<int32_t, std::reference_wrapper<std::shared_ptr<const TBitmap24>>>> lent_;
};

}  // namespace

int32_t TPalmPreview::DensityFor(int32_t width, int32_t height) {
  return width <= LowDensitySide && height <= LowDensitySide ? 72 : 144;
}

TPalmPreview::TExported& TPalmPreview::Exported(const TBitmap24& source, int32_t material, int32_t density,
                                                bool forceEven) {
  TExported& exported = textures_[material];
  if (exported.Source != &source || exported.Density != density || exported.ForceEven != forceEven ||
      !exported.Texture) {
    exported = {&source, density, forceEven,
                std::make_shared<const TBitmap24>(TextureAsExported(source, density, forceEven))};
  }
  return exported;
}

void TPalmPreview::Render(TRenderer& renderer, T3DScene& scene, bool forceEven) {
  const int32_t density = DensityFor(renderer.ViewWidth, renderer.ViewHeight);
  {
    TLentTextures lent(scene);
    // Sized before the loans: they point into it.
    if (textures_.size() < static_cast<size_t>(scene.MaterialCount)) textures_.resize(scene.MaterialCount);
    for (int32_t m = 0; m < scene.MaterialCount; ++m)
      if (Sampled(scene.Materials[m]->MapKd))
        lent.Lend(m, Exported(*scene.Materials[m]->MapKd.Bitmap, m, density, forceEven).Texture);
    renderer.Render(scene);
  }
  ReduceToRGB565(renderer.FrameBuffer);
}
