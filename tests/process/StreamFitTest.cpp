/*
 * Checks that models are brought within what the export stream can hold: at most 65535 entries of
 * a kind per object, triangles, and no texture coordinates below zero. FitMeshToStream works on
 * the mesh in place and throws EQV3DStreamFileDB when it may not or cannot make it fit.
 * FitSceneToStream leaves the scene alone and returns a fitted mesh with its notes, or nothing if
 * the scene can be exported as it stands.
 */
#include "process/StreamFit.h"

#include <gtest/gtest.h>

#include "MeshFixture.h"
#include "platform/Exception.h"
#include "process/MeshToScene.h"
#include "process/Triangulate.h"

using namespace meshtest;

namespace {
// A textured quad whose coordinates run from `from` to `from` + 1.
void FillQuadScene(T3DScene& scene, double from) {
  TMesh mesh = Polygon({P(0, 0), P(1, 0), P(1, 1), P(0, 1)});
  const int32_t textured = AddTexturedMaterial(mesh);
  mesh.ElementMaterials[0] = textured;
  for (int32_t i = 0; i < 4; ++i) {
    // Positions run 0..1, so adding `from` gives the wanted range: -0.5 leads to -0.5..0.5.
    mesh.TexCoords.push_back(P(from + mesh.Positions[i].x, from + mesh.Positions[i].y));
    mesh.Corners[i].TexCoord = i;
  }
  MoveMeshToScene(mesh, scene);
}

// Callers go on with the same mesh after the refusal, so they also rely on it being still usable
// then.
void Refused(TMesh& mesh, bool reduce, const std::string& message) {
  try {
    FitMeshToStream(mesh, reduce);
    FAIL() << "no refusal";
  } catch (const EQV3DStreamFileDB& e) {
    EXPECT_EQ(e.Message(), message);
  }
}

// Gives n × n vertices and 2 × (n − 1)² triangles.
TMesh TriangleGrid(int n) {
  TMesh mesh = Grid(n, 1.0);
  TriangulateFaces(mesh);
  return mesh;
}
}  // namespace

// Triangles with coordinates that only exceed 1 export as they are.
TEST(FitSceneToStream, SceneThatExportsTodayIsLeftAlone) {
  T3DScene scene;
  TMesh mesh = QuadCube();
  TriangulateFaces(mesh);
  MoveMeshToScene(mesh, scene);
  EXPECT_FALSE(FitSceneToStream(scene, true).has_value());
  T3DScene above;
  FillQuadScene(above, 0.5);
  // The filled scene holds a quad, which would need splitting by itself. It is triangulated first
  // so that only the coordinates 0.5..1.5 are put to the test.
  TMesh triangles = SceneToMesh(above);
  TriangulateFaces(triangles);
  MoveMeshToScene(triangles, above);
  EXPECT_FALSE(FitSceneToStream(above, true).has_value());
}

TEST(FitSceneToStream, PolygonsAndCoordinatesBelowZeroAreFitted) {
  T3DScene scene;
  FillQuadScene(scene, -0.5);
  const std::optional<TStreamFit> fit = FitSceneToStream(scene, true);
  ASSERT_TRUE(fit.has_value());
  ASSERT_EQ(fit->Notes.size(), 2u);
  EXPECT_EQ(fit->Notes[0], (TFitNote{TFitNote::Report, "1 polygons split into 2 triangles"}));
  // Both triangles have coordinates on either side of 0, so no shift by a whole tile can bring
  // them into 0..1. They are cut instead, which is why more than 2 faces are expected below.
  EXPECT_EQ(fit->Notes[1].Text.rfind("texture coordinates brought into 0..1: 0 faces moved by whole tiles, 2 faces", 0),
            0u);
  const TMesh& mesh = fit->Mesh;
  EXPECT_GT(mesh.ElementCount(), 2);
  EXPECT_NEAR(TotalArea(mesh), 1.0, 1e-12);
  for (const TMeshCorner& c : mesh.Corners) {
    const T3DVector& t = mesh.TexCoords[c.TexCoord];
    EXPECT_TRUE(t.x >= 0 && t.x <= 1 && t.y >= 0 && t.y <= 1);
  }
  EXPECT_EQ(scene.ElementCount, 1) << "the scene itself is not changed";
}

TEST(FitMeshToStream, UnusedEntriesOverTheCountAreDropped) {
  TMesh mesh = QuadCube();
  // 65545 positions less the 8 of the cube leave 65537 unused. The cube has no texture
  // coordinates, so all 65536 of those go, while its 6 normals are in use. Dropping them needs no
  // leave to reduce.
  mesh.Positions.resize(MaxStreamCount + 10, P(3, 3, 3));
  mesh.TexCoords.resize(MaxStreamCount + 1);
  const std::vector<TFitNote> notes = FitMeshToStream(mesh, false);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], (TFitNote{TFitNote::Warning, "65537 unused vertices, 65536 texture coordinates and 0 normals "
                                                   "dropped"}));
  EXPECT_EQ(StreamCountExcess(mesh), "");
  EXPECT_EQ(mesh.ElementCount(), 6);
}

TEST(FitMeshToStream, FacesOverTheCountAreReducedOrRefused) {
  // 2 × 187² = 69938 triangles over only 188² = 35344 vertices, so the face count alone is too
  // high.
  TMesh mesh = TriangleGrid(188);
  ASSERT_EQ(mesh.ElementCount(), 69938);
  Refused(mesh, false, "Processus aborted: Faces: the object has 69938, the stream holds 65535; reduce the object "
                       "to fit");
  const std::vector<TFitNote> notes = FitMeshToStream(mesh, true);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].Text.rfind("reduced from 69938 to ", 0), 0u) << notes[0].Text;
  EXPECT_LE(mesh.ElementCount(), MaxStreamCount);
  EXPECT_EQ(StreamCountExcess(mesh), "");
  EXPECT_NEAR(TotalArea(mesh), 1.0, 1e-9);
}

// Entries in use over the count: the faces come down until their corners
// fit.
TEST(FitMeshToStream, EntriesInUseOverTheCountAreReduced) {
  // 260² = 67600 vertices, all in use, and 2 × 259² = 134162 faces are both over the limit; the
  // refusal names the vertices.
  TMesh mesh = TriangleGrid(260);
  ASSERT_GT(mesh.Positions.size(), size_t(MaxStreamCount));
  Refused(mesh, false, "Processus aborted: Vertices: the object has 67600, the stream holds 65535; reduce the "
                       "object to fit");
  FitMeshToStream(mesh, true);
  EXPECT_EQ(StreamCountExcess(mesh), "");
}

TEST(FitMeshToStream, SegmentsOverTheCountAreRefused) {
  TMesh mesh;
  mesh.Positions = {P(0, 0), P(1, 0)};
  // A polyline of 40000 corners has 39999 segments, two of them 79998. Reduction is allowed but
  // works on faces, so the object is still refused.
  for (int i = 0; i < 2; ++i) AddFace(mesh, std::vector<TMeshCorner>(40000, TMeshCorner{i}), 0, ekLine);
  mesh.IndexCorners();
  Refused(mesh, true, "Processus aborted: Segments: the object has 79998, the stream holds 65535");
}
