#pragma once
// Little-endian byte strings written field by field, to state .p3d files
// exactly, and a small scene that uses every part of the format.
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "packed/OptimizedParser.h"
#include "scene/Structure3D.h"

namespace packedtest {

struct Bytes {
  std::vector<uint8_t> data;

  Bytes& Raw(const std::string& text) {
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
  Bytes& U8(uint8_t v) {
    data.push_back(v);
    return *this;
  }
  Bytes& I32(std::initializer_list<int32_t> values) {
    for (int32_t v : values)
      for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    return *this;
  }
  Bytes& F64(std::initializer_list<double> values) {
    for (double v : values)
      for (int shift = 0; shift < 64; shift += 8)
        data.push_back(static_cast<uint8_t>(std::bit_cast<uint64_t>(v) >> shift));
    return *this;
  }
  Bytes& CString(const std::string& text) { return Raw(text).U8(0); }
};

inline T3DVector Vec(double x, double y, double z, double w = 0) { return {x, y, z, w}; }

inline TElement& AddElement(T3DScene& scene, uint8_t kind, int32_t material, std::initializer_list<int32_t> vertices) {
  scene.AddElement(kind);
  TElement& element = *scene.CurrentElement;
  element.MaterialIndex = material;
  for (int32_t v : vertices) element.AddVertexIndex(v, 0, 0);
  return element;
}

// Vertices (0,0,0), (1,0,0), (0,1,0) and one face on them, default material.
inline void AddTriangle(T3DScene& scene) {
  scene.AddVertex(Vec(0, 0, 0));
  scene.AddVertex(Vec(1, 0, 0));
  scene.AddVertex(Vec(0, 1, 0));
  AddElement(scene, ekFace, 0, {0, 1, 2}).ComputeNormal();
}

// Writes the one-triangle scene as a .p3d file.
inline void SaveTriangle(const std::string& path) {
  auto scene = std::make_unique<T3DScene>();
  AddTriangle(*scene);
  TOptimizedParser parser;
  ASSERT_TRUE(parser.SaveToFile(path, *scene));
}

}  // namespace packedtest
