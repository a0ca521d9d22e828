#pragma once
// The vertex optimizer: drops the texture coordinates and normals that only
// lines or untextured faces use and merges equal ones that faces use, once
// per scene (until the scene is cleared).
#include <cstdint>
#include <functional>

class Report;
class T3DScene;

// Progress of the passes; an empty event is skipped.
struct TOptimizerEvents {
  // Each pass, and each step of a merge pass, announces its range.
  std::function<void(int32_t min, int32_t max)> OnOptimizationStart;
  std::function<void(int32_t position)> OnOptimizationProgress;
  std::function<void()> OnOptimizationEnd;
};

// Writes the passes' headings to the report; a scene without vertices is
// left alone.
void OptimizeVertices(T3DScene& scene, Report& report, const TOptimizerEvents& events = {});
