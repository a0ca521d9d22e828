#pragma once
// Reduction of a model's faces to a budget of triangles with
// meshoptimizer. Each part of the model (its faces of one material and one
// set of groups) is reduced apart with its border locked, so borders and
// material and group boundaries stay where they are; texture seams stay
// because the simplifier sees the corners that share a position as one
// vertex whose attributes differ. A part that cannot reach its share that
// way is finished by the coarse simplifier, which keeps none of them.
#include <cstdint>
#include <functional>
#include <string>

#include "process/Triangulate.h"
#include "scene/Mesh.h"

struct TReduction {
  TTriangulation Triangulation;
  int64_t FacesBefore = 0;
  int64_t FacesAfter = 0;
  // The largest displacement, relative to the model's extent.
  double Error = 0;
  // Some part was finished by the coarse simplifier.
  bool Coarse = false;
  // "reduced from 20000 to 4990 faces, error 0.4 %", and what the coarse
  // simplifier may have moved when it ran.
  std::string ReportLine() const;
};

// Triangulates the faces and reduces them so that the mesh holds at most
// `budget` elements: lines (and faces of fewer than three corners) are kept
// as they are and count against it; the triangles share the rest among the
// parts in proportion to their faces, at least one each while it allows.
// Entries no element uses any more are dropped. The elements come out part
// by part, then the kept ones; each group holds what became of its own.
// `keepGoing`, when given, is asked before each part; false raises
// ECancelled and leaves the mesh unusable.
TReduction ReduceFaces(TMesh& mesh, int64_t budget, const std::function<bool()>& keepGoing = {});
