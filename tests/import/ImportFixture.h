#pragma once
// A scratch folder, a scene and an OBJ parser, with the model text written
// to a file as a user would have it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "import/WaveFrontParser.h"
#include "scene/Structure3D.h"

class ImportTest : public testing::Test {
protected:
  bool Parse(const std::string& objText) {
    Write("model.obj", objText);
    return parser.ParseFile(dir.File("model.obj"), *scene);
  }
  void Write(const std::string& name, const std::string& text) { testsupport::WriteText(dir.File(name), text); }

  const TElement& Element(int i) const { return *scene->Elements[i]; }
  static std::vector<int32_t> List(const TElement& element, TCornerList list, int32_t count) {
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < count; ++i) indexes.push_back(element.Index(list, i));
    return indexes;
  }

  testsupport::TempDir dir;
  std::unique_ptr<T3DScene> scene = std::make_unique<T3DScene>();
  TObjParser parser;
};
