#pragma once
// Building small scenes for the optimizer and recording everything a run
// shows outside the scene: events, report lines, message processing.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/MessagePump.h"
#include "platform/Report.h"
#include "process/VertexOptimizer.h"
#include "scene/Structure3D.h"

namespace optimizertest {

inline T3DVector Vec(double x, double y = 0, double z = 0, double w = 0) { return {x, y, z, w}; }

inline void SetTextured(TMaterial& material, bool textured) {
  material.MapKd.Loaded = textured;
  material.MapKd.Bitmap = textured ? std::make_unique<TBitmap24>(1, 1) : nullptr;
  material.MapKd.Width = material.MapKd.Height = textured ? 1 : 0;
}

// Material 1, with a loaded diffuse map.
inline int32_t AddTexturedMaterial(T3DScene& scene) {
  scene.AddMaterial("textured");
  SetTextured(*scene.CurrentMaterial, true);
  return scene.MaterialCount - 1;
}

// An element whose flags are on exactly for the lists given; its vertex
// count is that of the longer list, and an absent list keeps its zeros.
inline TElement& AddElement(T3DScene& scene, uint8_t kind, int32_t material, const std::vector<int32_t>& tex,
                            const std::vector<int32_t>& normals = {}) {
  scene.AddElement(kind);
  TElement& element = *scene.CurrentElement;
  element.MaterialIndex = material;
  element.HasTexCoords = !tex.empty();
  element.HasNormals = !normals.empty();
  for (size_t i = 0; i < std::max(tex.size(), normals.size()); ++i)
    element.AddVertexIndex(0, i < tex.size() ? tex[i] : 0, i < normals.size() ? normals[i] : 0);
  return element;
}

inline std::vector<int32_t> Slots(const TElement& element, TCornerList list) {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < element.VertexCount; ++i) slots.push_back(element.Index(list, i));
  return slots;
}
inline std::vector<int32_t> TexSlots(const TElement& element) { return Slots(element, TCornerList::TexCoord); }
inline std::vector<int32_t> NormalSlots(const TElement& element) { return Slots(element, TCornerList::Normal); }

inline std::vector<double> LiveX(const std::vector<T3DVector>& entries, int32_t count) {
  std::vector<double> x;
  for (int32_t i = 0; i < count; ++i) x.push_back(entries[i].x);
  return x;
}

// Everything the optimizer may change, exact to the bit (so -0.0 and NaN
// compare as what they are); entries past the counts and slots past an
// element's vertex count are not part of it.
inline std::string Digest(const T3DScene& scene) {
  std::ostringstream d;
  d << "opt=" << scene.Optimized;
  auto entries = [&d](const char* name, const std::vector<T3DVector>& array, int32_t count) {
    d << " " << name << "=" << count << ":";
    for (int32_t i = 0; i < count; ++i)
      for (double c : {array[i].x, array[i].y, array[i].z, array[i].w}) d << std::bit_cast<uint64_t>(c) << ",";
  };
  entries("tex", scene.TexCoords, scene.TexCoordCount);
  entries("nrm", scene.Normals, scene.NormalCount);
  for (int32_t e = 0; e < scene.ElementCount; ++e) {
    const TElement& element = *scene.Elements[e];
    d << " e" << e << "[" << element.HasTexCoords << element.HasNormals;
    for (int32_t s = 0; s < element.VertexCount; ++s)
      d << " " << element.VertexIndex(s) << "/" << element.TexCoordIndex(s) << "/" << element.NormalIndex(s);
    d << "]";
  }
  return d.str();
}

// Records, in order, every event (of the run given Events), report change and
// message processing of a run; with `snapshots`, the scene's digest at each
// message processing and at the end event.
class Recorder : public Report {
public:
  explicit Recorder(T3DScene& scene, bool snapshots = false) {
    Events.OnOptimizationStart = [this](int32_t min, int32_t max) {
      Log.push_back("start " + std::to_string(min) + " " + std::to_string(max));
    };
    Events.OnOptimizationProgress = [this](int32_t position) { Log.push_back("progress " + std::to_string(position)); };
    Events.OnOptimizationEnd = [this, &scene, snapshots] { Log.push_back(snapshots ? "end " + Digest(scene) : "end"); };
    MessagePump::SetHandler([this, &scene, snapshots] { Log.push_back(snapshots ? "pump " + Digest(scene) : "pump"); });
  }
  ~Recorder() override { MessagePump::SetHandler(nullptr); }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  using Report::Add;
  void Add(TLineKind, const std::string& line) override {
    Lines.push_back(line);
    Log.push_back("add " + line);
  }
  void Clear() override {
    Lines.clear();
    Log.push_back("clear");
  }

  std::vector<std::string> Lines;
  std::vector<std::string> Log;
  TOptimizerEvents Events;
};

}  // namespace optimizertest
