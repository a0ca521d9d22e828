#pragma once
// Fitting a model read into a TMesh to the scene it moves into: the step
// that runs where the scene would refuse it (too many faces or entries, a
// polygon of too many corners) or where the user set a smaller face budget.
#include <cstdint>
#include <functional>
#include <vector>

#include "process/FitNote.h"
#include "scene/Mesh.h"
#include "scene/Structure3D.h"

struct TSceneFitOptions {
  // Elements the scene may hold after the fit; above MaxElements the
  // scene's own capacity still bounds it.
  int64_t MaxFaces = MaxElements;
  // Off: a model that does not fit is refused, with its figures.
  bool Reduce = true;
};

// Leaves a mesh that fits as it is and says nothing. Otherwise, in this
// order and only as far as needed: parameter-space vertices over the
// capacity dropped (no element uses them), polygons over the corner limit
// triangulated, unused entries dropped, the faces reduced to the budget.
// Raises ELoaderError for a mesh with an IndexError, for a model that does
// not fit when Reduce is off, and for one that no reduction fits (too many
// materials or lines). `keepGoing`, when given, is asked between the parts
// of a reduction, the one long step; false raises ECancelled ("Load
// cancelled.").
std::vector<TFitNote> FitMeshToScene(TMesh& mesh, const TSceneFitOptions& options,
                                     const std::function<bool()>& keepGoing = {});
