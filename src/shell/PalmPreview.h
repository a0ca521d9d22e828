#pragma once
// The picture as the handheld shows it: the scene drawn with its textures as
// an export writes them for the screen's density, then every pixel at the
// screen's 16-bit colour.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap24.h"

class T3DScene;
class TRenderer;

class TPalmPreview {
public:
  // The density of the bitmaps a picture of this size shows: a screen of
  // 160 × 160 or less takes the low-density ones, any larger the double.
  static int32_t DensityFor(int32_t width, int32_t height);

  // Draws the scene into the renderer's frame. The scene's textures are
  // lent to the drawing and back in place when it returns.
  void Render(TRenderer& renderer, T3DScene& scene, bool forceEven);
  // The textures made for the scene on view are dropped: a new scene's
  // bitmaps may sit where the old ones were.
  void Forget() { textures_.clear(); }

private:
  // One texture as exported, made once for its source and settings.
  struct TExported {
    const TBitmap24* Source = nullptr;
    int32_t Density = 0;
    bool ForceEven = false;
    std::shared_ptr<const TBitmap24> Texture;
  };
  TExported& Exported(const TBitmap24& source, int32_t material, int32_t density, bool forceEven);

  std::vector<TExported> textures_;  // by material index
};
