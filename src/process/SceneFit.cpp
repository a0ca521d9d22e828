/*
 * Brings a mesh within the scene's capacity and the caller's face budget, or throws ELoaderError
 * with the figure that is over. Excess is the one test of fit: it decides whether anything is
 * done, whether faces must still be reduced after the cheaper steps, and whether the result is
 * accepted. The steps change the mesh in place and leave their notes in the order they ran.
 */
#include "process/SceneFit.h"

#include <algorithm>

#include "platform/Exception.h"
#include "process/MeshToScene.h"
#include "process/Reduce.h"
#include "process/UnusedEntries.h"

namespace {
// The capacity message, or the budget's when only the budget is exceeded.
std::string Excess(const TMesh& mesh, int64_t budget) {
  std::string excess = SceneCapacityExcess(mesh);
  if (excess.empty() && mesh.ElementCount() > budget)
    excess = "Number of Elements over the face budget: the model has " + std::to_string(mesh.ElementCount()) +
             ", the budget is " + std::to_string(budget) + "; reduce the model to fit";
  return excess;
}

bool HasLargePolygon(const TMesh& mesh) {
  for (int32_t e = 0; e < mesh.ElementCount(); ++e)
    if (mesh.Kinds[e] == ekFace && mesh.CornerCounts[e] > MaxElementVertices) return true;
  return false;
}
}  // namespace

std::vector<TFitNote> FitMeshToScene(TMesh& mesh, const TSceneFitOptions& options,
                                     const std::function<bool()>& keepGoing) {
  if (const std::string error = mesh.IndexError(); !error.empty()) throw ELoaderError(error);
  // A budget of 0 or less counts as 1, one above MaxElements as MaxElements.
  const int64_t budget = std::clamp<int64_t>(options.MaxFaces, 1, MaxElements);
  std::vector<TFitNote> notes;
  if (Excess(mesh, budget).empty()) return notes;
  if (!options.Reduce) throw ELoaderError(Excess(mesh, budget));
  if (mesh.ParamVertices.size() > MaxVertices) {
    notes.push_back({TFitNote::Warning, std::to_string(mesh.ParamVertices.size()) +
                                            " parameter-space vertices dropped (no element uses them)"});
    mesh.ParamVertices.clear();
  }
  if (HasLargePolygon(mesh))
    notes.push_back({TFitNote::Report, TriangulateFaces(mesh, MaxElementVertices).ReportLine()});
  if (const TDroppedEntries dropped = DropUnusedEntries(mesh); dropped.Any())
    notes.push_back({TFitNote::Warning, dropped.ReportLine()});
  // Asked again because the figures have moved: a polygon of 100 corners split above now counts as
  // 98 elements, while dropped entries may have brought an array under its limit.
  if (!Excess(mesh, budget).empty()) {
    const TReduction reduction = ReduceFaces(mesh, budget, keepGoing);
    if (reduction.Triangulation.Polygons > 0)
      notes.push_back({TFitNote::Report, reduction.Triangulation.ReportLine()});
    notes.push_back({TFitNote::Warning, reduction.ReportLine()});
  }
  if (const std::string excess = Excess(mesh, budget); !excess.empty()) throw ELoaderError(excess);
  return notes;
}
