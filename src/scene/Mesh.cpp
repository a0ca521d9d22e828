#include "scene/Mesh.h"

TMesh::TMesh() {
  Materials.push_back(std::make_unique<TMaterial>());
  Materials[0]->Name = "default";
  Materials[0]->Kd.RGB.z = 1;
  Groups.Name = "default";
}

void TMesh::IndexCorners() {
  cornerStarts_.resize(CornerCounts.size());
  int64_t start = 0;
  for (size_t e = 0; e < CornerCounts.size(); ++e) {
    cornerStarts_[e] = start;
    start += CornerCounts[e];
  }
}

int32_t TMesh::MaterialIndex(const std::string& name) {
  for (size_t i = 0; i < Materials.size(); ++i)
    if (Materials[i]->Name == name) return static_cast<int32_t>(i);
  Materials.push_back(std::make_unique<TMaterial>());
  Materials.back()->Name = name;
  return static_cast<int32_t>(Materials.size() - 1);
}
