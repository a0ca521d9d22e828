#pragma once
// Fitting a scene to what the object stream holds, at export: the stream
// takes triangles only, texture coordinates within 0..1 and counts of at
// most 65535 (16-bit words). Each step runs only where today's export
// refuses or would write a count it cannot hold, so every scene that
// exports today exports exactly as it does.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process/FitNote.h"
#include "scene/Mesh.h"
#include "scene/Structure3D.h"

constexpr int64_t MaxStreamCount = 65535;

// The first of the stream's counts (vertices, normals, texture
// coordinates, faces, segments) that the mesh exceeds, with its figure and
// the limit ("Vertices: the object has 70000, the stream holds 65535");
// empty when it fits.
std::string StreamCountExcess(const TMesh& mesh);

// Drops unused entries when an array holds more than the stream does; what
// still exceeds it is reduced, or, with `reduce` off, refused with
// EQV3DStreamFileDB and the figures. Segments cannot be reduced and are
// always refused past the limit.
std::vector<TFitNote> FitMeshToStream(TMesh& mesh, bool reduce);

struct TStreamFit {
  TMesh Mesh;
  std::vector<TFitNote> Notes;
};

// The scene as the stream can hold it: polygons triangulated, texture
// coordinates brought into 0..1 where a textured one is below 0, counts
// fitted. Nothing when the scene exports as it is. A scene it cannot fit
// (indexes outside its arrays, a face over too many tiles, counts over the
// stream's) raises EQV3DStreamFileDB with the export's refusal line.
std::optional<TStreamFit> FitSceneToStream(const T3DScene& scene, bool reduce);
