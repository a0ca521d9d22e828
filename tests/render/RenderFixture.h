#pragma once
// A scene in the running viewer's reset view (camera and light at
// (0, 0, 300) looking at the origin, 40 pixels per unit, focal distance 15)
// on a 400 × 300 viewport, with helpers that place vertices on chosen
// screen pixels so that tests can speak in pixels.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "render/Renderer.h"
#include "render/Viewer.h"
#include "scene/Structure3D.h"

namespace rendertest {

struct Pixel {
  int x, y;
};

// Colour channels as stored: blue, green, red.
struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Bgr& c) {
  return out << "(r " << c.r << ", g " << c.g << ", b " << c.b << ")";
}

class RenderScene {
public:
  explicit RenderScene(int width = 400, int height = 300)
      : scene(std::make_unique<T3DScene>()), renderer(std::make_unique<TRenderer>()), viewer(*renderer, *scene) {
    viewer.InitCamera();
    renderer->SetViewport(width, height);
    viewer.PaintTarget = [this](const TBitmap24&) { ++paints; };
  }

  T3DScene& Scene() { return *scene; }
  TRenderer& Renderer() { return *renderer; }

  // A world point at camera-space depth `depth` that projects onto screen
  // pixel (sx, sy) of the reset view. Each coordinate is a quarter pixel
  // inside the pixel's rounding interval.
  T3DVector Point(int sx, int sy, double depth = 300) const {
    const double factor = depth / (renderer->PixelPerUnit * renderer->FocalDistance);
    auto offset = [](int k) { return k >= 0 ? k - 0.25 : k - 0.75; };
    T3DVector v;
    MakeVector(v, offset(sx - renderer->CenterX) * factor, -offset(sy - renderer->CenterY) * factor, 300 - depth);
    return v;
  }

  int AddVertex(const T3DVector& v) {
    scene->AddVertex(v);
    return scene->VertexCount - 1;
  }

  // A material of the given colour; returns its index.
  int AddMaterial(int r, int g, int b) {
    scene->AddMaterial(std::to_string(scene->MaterialCount));
    scene->CurrentMaterial->Kd.R = r;
    scene->CurrentMaterial->Kd.G = g;
    scene->CurrentMaterial->Kd.B = b;
    return scene->MaterialCount - 1;
  }

  // A material textured with the bitmap (which it then owns).
  int AddTexturedMaterial(std::unique_ptr<TBitmap24> bitmap) {
    const int m = AddMaterial(0, 0, 0);
    TMmapK& map = scene->Materials[m]->MapKd;
    map.Width = bitmap->Width();
    map.Height = bitmap->Height();
    map.Bitmap = std::move(bitmap);
    map.Loaded = true;
    return m;
  }

  // A face or polyline through the given world points, facing +z (towards
  // the reset camera and light) unless a normal is set afterwards.
  TElement& AddElement(uint8_t kind, const std::vector<T3DVector>& points, int material = 0) {
    scene->AddElement(kind);
    TElement& e = *scene->CurrentElement;
    e.MaterialIndex = material;
    for (const T3DVector& p : points) e.AddVertexIndex(AddVertex(p), 0, 0);
    MakeVector(e.Normal, 0, 0, 1);
    return e;
  }

  // A face through screen pixels, all at one depth.
  TElement& AddFace(const std::vector<Pixel>& corners, int material = 0, double depth = 300) {
    std::vector<T3DVector> points;
    for (const Pixel& p : corners) points.push_back(Point(p.x, p.y, depth));
    return AddElement(ekFace, points, material);
  }

  TElement& AddLine(const std::vector<Pixel>& corners, int material = 0, double depth = 300) {
    std::vector<T3DVector> points;
    for (const Pixel& p : corners) points.push_back(Point(p.x, p.y, depth));
    return AddElement(ekLine, points, material);
  }

  // Texture coordinates for the vertices of the element, in order.
  void SetTexCoords(TElement& e, const std::vector<std::pair<double, double>>& uv) {
    e.HasTexCoords = true;
    for (size_t k = 0; k < uv.size(); ++k) {
      T3DVector t;
      MakeVector(t, uv[k].first, uv[k].second, 0);
      scene->AddTexCoord(t);
      e.SetTexCoordIndex(k, scene->TexCoordCount - 1);
    }
  }

  Bgr ColorAt(int x, int y) {
    const uint8_t* p = renderer->FrameBuffer.ScanLine(y) + 3 * x;
    return {p[0], p[1], p[2]};
  }
  Bgr Back() const { return {ColorB(renderer->BackColor), ColorG(renderer->BackColor), ColorR(renderer->BackColor)}; }
  int64_t Depth(int x, int y) const { return renderer->ZBuffer[static_cast<size_t>(y) * renderer->ViewWidth + x]; }

  // Pixels that differ from the background.
  std::vector<std::pair<int, int>> Drawn() {
    std::vector<std::pair<int, int>> drawn;
    for (int y = 0; y < renderer->ViewHeight; ++y)
      for (int x = 0; x < renderer->ViewWidth; ++x)
        if (!(ColorAt(x, y) == Back())) drawn.emplace_back(x, y);
    return drawn;
  }

  void Render() { renderer->Render(*scene); }

  std::unique_ptr<T3DScene> scene;
  std::unique_ptr<TRenderer> renderer;
  TViewer viewer;
  int paints = 0;
};

inline T3DVector Vec(double x, double y, double z) {
  T3DVector v;
  MakeVector(v, x, y, z);
  return v;
}

// Camera-space depth in 16.16 at the reset view's 40 pixels per unit.
inline int64_t DepthValue(double depth) { return static_cast<int64_t>(40 * depth * 65536); }

}  // namespace rendertest
