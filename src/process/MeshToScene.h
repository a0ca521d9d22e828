#pragma once
// The step between the unbounded model and the fixed-capacity scene: the
// one place where a model read into a TMesh meets the scene's capacities,
// and the copy of a scene back into a mesh for the fitting steps of an
// export.
#include <string>

#include "scene/Mesh.h"
#include "scene/Structure3D.h"

// The scene's capacity message for the first limit the mesh exceeds, with
// the model's figure, the limit and how to fit ("Number of Elements out of
// limits: the model has 20000, the scene holds 5000; reduce the model to
// fit"); empty when it fits.
std::string SceneCapacityExcess(const TMesh& mesh);

// Clears the scene and fills it with the mesh: entries, elements with
// their face normals, the group tree and the bounding box grown from the
// origin. The materials, with their bitmaps, move into the scene. Raises
// ELoaderError with the mesh's IndexError or SceneCapacityExcess before the
// scene is touched; a failure while the groups are built (too many, too
// deep) leaves a partly filled scene for the caller to clear.
void MoveMeshToScene(TMesh& mesh, T3DScene& scene);

// The scene's entries in use, elements, groups and materials (bitmaps
// copied) as a mesh.
TMesh SceneToMesh(const T3DScene& scene);
