/*
 * Checks how models become a TMesh on two levels: whole files go through AssimpReader::ReadFile,
 * and aiScene trees built in memory go through ConvertScene. Files are written into a temporary
 * directory per test, many from the shared quad in AssimpModels.h, or come from the fixtures
 * folder. Read and TBuiltScene::Convert expect success and hand back the mesh with its warnings,
 * which the tests then compare; refusals are checked by their error text and an empty mesh. Tests
 * follow a corner through its indexes to the positions and materials it names, and assert counts
 * before they index.
 */
#include <gtest/gtest.h>

#include <assimp/material.h>
#include <assimp/scene.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AssimpModels.h"
#include "TestSupport.h"
#include "import/AssimpReader.h"
#include "import/WaveFrontParser.h"
#include "scene/Structure3D.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;
using testsupport::WriteText;

// A failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value. The test goes on with whatever was read, so callers assert the counts before they look
// inside.
TMeshRead Read(const std::string& path, const TImportOptions& options = {}) {
  TMeshRead read;
  std::string error;
  EXPECT_TRUE(AssimpReader::ReadFile(path, options, read, error)) << error;
  return read;
}

// Resolves each corner to its point, in corner order, so corner k of element e sits at
// CornerStarts()[e] + k. Tests can then compare shapes without depending on how the reader numbers
// or merges positions.
std::vector<T3DVector> CornerPositions(const TMesh& mesh) {
  std::vector<T3DVector> positions;
  for (const TMeshCorner& c : mesh.Corners) positions.push_back(mesh.Positions[c.Position]);
  return positions;
}

// Coordinates pass through 32-bit floats or decimal text on the way, so they are compared within
// 1e-5. The fourth component is left out.
void ExpectNear(const T3DVector& a, const T3DVector& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5);
  EXPECT_NEAR(a.y, b.y, 1e-5);
  EXPECT_NEAR(a.z, b.z, 1e-5);
}

// ---- files ----

void ExpectTexturedQuad(const TMeshRead& read, const std::string& textureName,
                        const std::vector<std::string>& warnings = {}) {
  const TMesh& m = read.Mesh;
  // ASSERT leaves only this helper, not the calling test. It comes first because the lines below
  // read the material of element 0.
  ASSERT_EQ(m.ElementCount(), 2);
  EXPECT_EQ(m.CornerCounts, (std::vector<int32_t>{3, 3}));
  ASSERT_EQ(m.Groups.Children.size(), 1u);
  EXPECT_EQ(m.Groups.Children[0].Name, "quad");
  EXPECT_EQ(m.Groups.Children[0].Elements, (std::vector<int32_t>{0, 1}));
  const TMaterial& paint = *m.Materials[m.ElementMaterials[0]];
  EXPECT_EQ(paint.Name, "paint");
  // The base colour 0.8, 0.4, 0.2 times 255 gives 204, 102 and 51; the unrounded value is kept
  // beside it in Rf.
  EXPECT_EQ(paint.Kd.R, 204);
  EXPECT_EQ(paint.Kd.G, 102);
  EXPECT_EQ(paint.Kd.B, 51);
  EXPECT_NEAR(paint.Kd.Rf, 0.8, 1e-6);
  EXPECT_EQ(paint.MapKd.FileName, textureName);
  ASSERT_TRUE(paint.MapKd.Loaded);
  // Compared by content, not by pointer. The six pixels of the 2 x 3 picture all differ, so a flip
  // or swapped channels would show.
  EXPECT_EQ(*paint.MapKd.Bitmap, assimpmodels::Texture());
  EXPECT_EQ(paint.MapKd.Width, 2);
  EXPECT_EQ(paint.MapKd.Height, 3);
  // The whole list must match, so an unexpected extra warning fails as well; by default none is
  // allowed.
  EXPECT_EQ(read.Warnings, warnings);
}

TEST(AssimpFile, GltfWithBufferAndPngTexture) {
  TempDir dir;
  ExpectTexturedQuad(Read(assimpmodels::WriteGltf(dir)), "tex.png");
}

TEST(AssimpFile, GlbWithEmbeddedTexture) {
  TempDir dir;
  // Assimp names embedded textures by a star and their number, and that name is kept as the file
  // name.
  ExpectTexturedQuad(Read(assimpmodels::WriteGlb(dir)), "*0");
}

TEST(AssimpFile, TextureThatDoesNotLoadIsAWarningNamingIt) {
  TempDir dir;
  // WriteGltf still puts tex.png beside the model, so this also shows that another picture in the
  // folder is not taken in place of the one named.
  const TMeshRead read = Read(assimpmodels::WriteGltf(dir, true, "absent.png"));
  ASSERT_EQ(read.Warnings.size(), 1u);
  EXPECT_NE(read.Warnings[0].find("absent.png"), std::string::npos);
  const TMmapK& map = read.Mesh.Materials[read.Mesh.ElementMaterials[0]]->MapKd;
  // The name survives the failed load, so the material still says which texture it wanted, while
  // the bitmap stays null.
  EXPECT_EQ(map.FileName, "absent.png");
  EXPECT_FALSE(map.Loaded);
  EXPECT_EQ(map.Bitmap, nullptr);
}

// A texture named by another machine's path, found by the path's end, is
// read and named in a warning with the file it was taken from.
TEST(AssimpFile, TextureFoundByTheEndOfItsPathSaysWhichFile) {
  TempDir dir;
  const std::string name = "D:/art/car/maps/tex.png";
  const std::string model = assimpmodels::WriteGltf(dir, true, name);
  std::filesystem::create_directory(dir.Path() / "maps");
  // The picture is moved, not copied: only the ending maps/tex.png of the stored path can lead to
  // it now, and nothing is left beside the model.
  std::filesystem::rename(dir.File("tex.png"), dir.File("maps/tex.png"));
  // The material keeps the path as the file wrote it; the place the picture was taken from appears
  // only in the warning.
  ExpectTexturedQuad(Read(model), name,
                     {"texture \"" + name + "\" of material \"paint\" not found where named: taken from " +
                      dir.File("maps/tex.png")});
}

// Every import option gives the glTF quad the corners and texture
// coordinates the OBJ parser gives the same quad.
TEST(AssimpFile, ImportOptionsMeanWhatTheyMeanForObj) {
  // The first case is the base, and each of the others changes one value of it, so a failure
  // points to a single option.
  const TImportOptions cases[] = {{true, false, 2}, {false, false, 2}, {true, true, 2}, {true, false, 1}};
  TempDir dir;
  const std::string gltf = assimpmodels::WriteGltf(dir);
  // The glTF buffer stores 1 - v where the OBJ text stores v. Equal results therefore need the
  // reader to undo that difference before it applies the options.
  WriteText(dir.File("quad.obj"), assimpmodels::ObjText());
  for (const TImportOptions& options : cases) {
    SCOPED_TRACE(testing::Message() << "reverse v " << options.ReverseV << ", reverse u " << options.ReverseU
                                    << ", order " << int(options.VertexOrder));
    T3DScene scene;
    TObjParser parser;
    parser.ReverseV = options.ReverseV;
    parser.ReverseU = options.ReverseU;
    parser.VertexOrder = options.VertexOrder;
    ASSERT_TRUE(parser.ParseFile(dir.File("quad.obj"), scene)) << parser.ErrorMessage;
    const TMeshRead read = Read(gltf, options);
    const TMesh& m = read.Mesh;
    ASSERT_EQ(m.ElementCount(), scene.ElementCount);
    for (int32_t e = 0; e < scene.ElementCount; ++e) {
      const TElement& element = *scene.Elements[e];
      ASSERT_EQ(m.CornerCounts[e], element.VertexCount);
      for (int32_t c = 0; c < element.VertexCount; ++c) {
        // CornerStarts gives the first corner of an element. Both sides are followed through their
        // indexes to the values, since the two readers may order their pools differently.
        const TMeshCorner& corner = m.Corners[m.CornerStarts()[e] + c];
        ExpectNear(m.Positions[corner.Position], scene.Vertices[element.VertexIndex(c)]);
        ExpectNear(m.TexCoords[corner.TexCoord], scene.TexCoords[element.TexCoordIndex(c)]);
      }
    }
  }
}

struct TStlCase {
  // Serves as the file name too, extension included, from which the format can be told.
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> BinaryStl() {
  // The layout is an 80-byte header, a 32-bit count, then per triangle twelve floats (normal,
  // three corners) and a 16-bit field: 80 + 4 + 50 = 134 bytes. A header of blanks keeps it from
  // starting with "solid", the mark of the text form.
  std::vector<uint8_t> bytes(80, ' ');
  assimpmodels::Append(bytes, uint32_t{1});
  const float triangle[4][3] = {{0, 0, 1}, {0, 0, 0}, {3, 0, 0}, {0, 2, 0}};
  assimpmodels::Append(bytes, triangle);
  assimpmodels::Append(bytes, uint16_t{0});
  return bytes;
}

std::vector<uint8_t> AsciiStl() {
  // The same triangle as the binary form, so one set of expected corners serves both.
  const std::string text =
      "solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 3 0 0\nvertex 0 2 0\nendloop\nendfacet\n"
      "endsolid part\n";
  return {text.begin(), text.end()};
}

TEST(AssimpFile, StlAsciiAndBinaryGiveTheirTriangle) {
  for (const TStlCase& stl : {TStlCase{"ascii.stl", AsciiStl()}, TStlCase{"binary.stl", BinaryStl()}}) {
    SCOPED_TRACE(stl.name);
    TempDir dir;
    WriteBytes(dir.File(stl.name), stl.bytes);
    const TMeshRead read = Read(dir.File(stl.name));
    ASSERT_EQ(read.Mesh.ElementCount(), 1);
    // A triangle must arrive as a face, not as a line of three corners.
    EXPECT_EQ(read.Mesh.Kinds[0], ekFace);
    const std::vector<T3DVector> corners = CornerPositions(read.Mesh);
    ASSERT_EQ(corners.size(), 3u);
    ExpectNear(corners[0], {0, 0, 0, 0});
    ExpectNear(corners[1], {3, 0, 0, 0});
    ExpectNear(corners[2], {0, 2, 0, 0});
  }
}

// Polygons stay whole (triangulation is the export's), and colours per
// vertex are named as dropped.
TEST(AssimpFile, PlyQuadKeptWholeAndVertexColoursWarned) {
  TempDir dir;
  // The 4 that opens the last row is the length of the index list, so the face has the four
  // corners 0 to 3. The three uchar properties after each position are the colours that get
  // dropped.
  WriteText(dir.File("quad.ply"),
            "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
            "property list uchar int vertex_indices\nend_header\n"
            "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 9 9 9\n4 0 1 2 3\n");
  const TMeshRead read = Read(dir.File("quad.ply"));
  EXPECT_EQ(read.Mesh.CornerCounts, (std::vector<int32_t>{4}));
  ASSERT_EQ(read.Warnings.size(), 1u);
  EXPECT_NE(read.Warnings[0].find("vertex colours"), std::string::npos);
}

// Node "body" moved by 10 along x holds a triangle and node "arm", moved by
// 5 along y from there, which holds the same triangle.
TEST(AssimpFile, ColladaNodeTreeIsTheGroupTreeWithTransformsApplied) {
  TempDir dir;
  // A COLLADA matrix is written row by row, so the 10 in fourth place is the shift along x. "arm"
  // is nested inside "body", so both shifts apply to it.
  WriteText(dir.File("two.dae"), R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit meter="1"/><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="tri"><mesh>
<source id="p"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="scene">
<node id="body" name="body"><matrix>1 0 0 10 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry url="#tri"/>
<node id="arm" name="arm"><translate>0 5 0</translate><instance_geometry url="#tri"/></node>
</node></visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#scene"/></scene></COLLADA>)");
  const TMeshRead read = Read(dir.File("two.dae"));
  const TMesh& m = read.Mesh;
  // The scene's own root does not appear as a group; its child "body" is the first level.
  ASSERT_EQ(m.Groups.Children.size(), 1u);
  const TMeshGroup& body = m.Groups.Children[0];
  EXPECT_EQ(body.Name, "body");
  ASSERT_EQ(body.Children.size(), 1u);
  const TMeshGroup& arm = body.Children[0];
  EXPECT_EQ(arm.Name, "arm");
  // A group lists only its own elements: the arm's triangle must not be counted again in the body.
  ASSERT_EQ(body.Elements.size(), 1u);
  ASSERT_EQ(arm.Elements.size(), 1u);
  const std::vector<T3DVector> corners = CornerPositions(m);
  const auto corner = [&](int32_t element, int c) { return corners[m.CornerStarts()[element] + c]; };
  // Point 1 of the triangle is (1, 0, 0): moved by 10 it is (11, 0, 0), and with the arm's 5 along
  // y (11, 5, 0). Point 2, (0, 1, 0), ends at (10, 6, 0) in the arm.
  ExpectNear(corner(body.Elements[0], 1), {11, 0, 0, 0});
  ExpectNear(corner(arm.Elements[0], 1), {11, 5, 0, 0});
  ExpectNear(corner(arm.Elements[0], 2), {10, 6, 0, 0});
}

struct TBrokenCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing. It gets a
  // fresh directory and writes the file to be read, or nothing for the missing file.
  void (*write)(const TempDir& dir);
  const char* file;
  const char* reasonMentions;
};

const TBrokenCase BrokenCases[] = {
    {"truncated glb",
     [](const TempDir& d) {
       std::vector<uint8_t> glb = assimpmodels::Glb();
       // The header keeps the full length, so it promises twice the bytes that are there.
       glb.resize(glb.size() / 2);
       WriteBytes(d.File("quad.glb"), glb);
     },
     "quad.glb", ""},
    {"gltf without its bin", [](const TempDir& d) { assimpmodels::WriteGltf(d, false); }, "quad.gltf", "quad.bin"},
    {"unknown extension", [](const TempDir& d) { WriteText(d.File("model.xyz"), "nothing a reader knows\n"); },
     "model.xyz", ""},
    {"missing file", [](const TempDir&) {}, "absent.glb", ""},
    {"lines of text as STL", [](const TempDir& d) { WriteText(d.File("bad.stl"), "solid x\nfacet nonsense\n"); },
     "bad.stl", ""},
    {"points only",
     [](const TempDir& d) {
       // This file is well formed and parses; it is refused because two points leave nothing to
       // draw.
       WriteText(d.File("points.ply"), "ply\nformat ascii 1.0\nelement vertex 2\nproperty float x\nproperty float y\n"
                                       "property float z\nend_header\n0 0 0\n1 1 1\n");
     },
     "points.ply", "no faces"},
};

TEST(AssimpFile, BrokenFilesGiveOneLineNamingTheFileAndWhy) {
  for (const TBrokenCase& c : BrokenCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.write(dir);
    TMeshRead read;
    std::string error;
    // Stops the test if the read succeeds, since the error text checked below only means something
    // after a failure.
    ASSERT_FALSE(AssimpReader::ReadFile(dir.File(c.file), {}, read, error));
    const std::string prefix = "cannot read " + dir.File(c.file) + ": ";
    ASSERT_EQ(error.substr(0, prefix.size()), prefix);
    // Something must follow the prefix, and in one line, so that the message can be shown as it
    // is. A failed read must also leave no elements behind.
    EXPECT_GT(error.size(), prefix.size());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find(c.reasonMentions), std::string::npos) << error;
    EXPECT_EQ(read.Mesh.ElementCount(), 0);
  }
}

std::vector<uint8_t> Utf16(const std::string& text, bool bigEndian) {
  // The byte order mark comes first, then two bytes for each character with the other byte zero:
  // 'A' is 41 00 little-endian and 00 41 big-endian. This holds for ASCII text only.
  std::vector<uint8_t> bytes = bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
  for (const char c : text) {
    const std::initializer_list<uint8_t> unit = {static_cast<uint8_t>(bigEndian ? 0 : c),
                                                 static_cast<uint8_t>(bigEndian ? c : 0)};
    bytes.insert(bytes.end(), unit);
  }
  return bytes;
}

// Text saved as UTF-16, as some editors and exporters save XML: read as the
// same text in UTF-8, with the buffer and the texture it names still found
// beside it.
TEST(AssimpFile, Utf16TextIsReadAsUtf8WithTheFilesBesideIt) {
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    TempDir dir;
    const std::string gltf = assimpmodels::WriteGltf(dir);
    // Overwrites the .gltf in place, so the quad.bin and tex.png it names stay where they were
    // written.
    WriteBytes(gltf, Utf16(testsupport::ReadText(gltf), bigEndian));
    ExpectTexturedQuad(Read(gltf), "tex.png",
                       {std::string("text in UTF-16 ") + (bigEndian ? "big" : "little") + "-endian read as UTF-8"});
  }
}

// Binary bytes that happen to start as a mark hold NULs as UTF-16 and are
// handed over as they are.
TEST(AssimpFile, BinaryFileStartingLikeAUtf16MarkStaysBinary) {
  std::vector<uint8_t> stl = BinaryStl();
  // Only the first two bytes of the 80-byte header change, to the little-endian mark. The count
  // and the triangle behind it are untouched, so the file is still a valid binary STL.
  stl[0] = 0xFF;
  stl[1] = 0xFE;
  TempDir dir;
  WriteBytes(dir.File("marked.stl"), stl);
  const TMeshRead read = Read(dir.File("marked.stl"));
  EXPECT_EQ(read.Mesh.ElementCount(), 1);
  // A warning here would mean the bytes had been converted as text.
  EXPECT_TRUE(read.Warnings.empty());
}

// Files of real exporters: UTF-16 COLLADA, and parts Assimp's own check of
// the scene refused although nothing is drawn from them (an empty solid, a
// light and a camera without nodes), before or after what is drawn.
TEST(AssimpFile, WhatIsNotDrawnCostsNothingOfTheRest) {
  struct TCase {
    std::string file;
    int32_t elements;
    std::vector<std::string> warnings;
  };
  TempDir dir;
  const std::vector<uint8_t> triangle = AsciiStl();
  // Two solids in one file, the empty one first, so it must not end the reading before the
  // triangle is reached.
  WriteText(dir.File("empty_first.stl"), "solid none\nendsolid none\n" + std::string(triangle.begin(), triangle.end()));
  const std::string fixtures = std::string(VU3D_FIXTURES) + "/import/assimp/";
  const TCase cases[] = {
      {fixtures + "cube_UTF16LE.dae", 6, {"text in UTF-16 little-endian read as UTF-8"}},
      {fixtures + "triangle_with_empty_solid.stl", 1, {}},
      {dir.File("empty_first.stl"), 1, {}},
      {fixtures + "camera.ogex", 12, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    const TMeshRead read = Read(c.file);
    EXPECT_EQ(read.Mesh.ElementCount(), c.elements);
    // Lists are compared exactly: an empty solid is passed over without a warning, while a
    // conversion from UTF-16 is named.
    EXPECT_EQ(read.Warnings, c.warnings);
  }
}

// A COLLADA colour written with blanks before its numbers, which Assimp
// refuses as it stands: read without the blanks, the colour as written.
TEST(AssimpFile, ColladaNumbersAfterBlanksAreRead) {
  const std::string file = std::string(VU3D_FIXTURES) + "/import/assimp/padded_colour.dae";
  const TMeshRead read = Read(file);
  ASSERT_EQ(read.Mesh.ElementCount(), 1);
  const TMaterial& red = *read.Mesh.Materials[read.Mesh.ElementMaterials[0]];
  EXPECT_EQ(red.Name, "red");
  // The file's colour is 0.8 0.2 0.2, which times 255 gives 204, 51 and 51.
  EXPECT_EQ(red.Kd.R, 204);
  EXPECT_EQ(red.Kd.G, 51);
  EXPECT_EQ(red.Kd.B, 51);
  // The mend is reported, so the user learns that the file was not read quite as written.
  EXPECT_EQ(read.Warnings, std::vector<std::string>{"blanks before the numbers of COLLADA elements dropped"});
}

// A file that fails for another reason after the mend keeps its first
// refusal.
TEST(AssimpFile, AMendThatDoesNotHelpKeepsTheFirstRefusal) {
  TempDir dir;
  std::string text = testsupport::ReadText(std::string(VU3D_FIXTURES) + "/import/assimp/padded_colour.dae");
  // The searched text is 12 characters long. If the fixture loses it, find gives npos and replace
  // throws, so the test cannot pass on an unbroken file. Corner 9 makes the file fail even once
  // the blanks are gone.
  text.replace(text.find("<p>0 1 2</p>"), 12, "<p>0 1 9</p>");
  WriteText(dir.File("broken.dae"), text);
  TMeshRead read;
  std::string error;
  EXPECT_FALSE(AssimpReader::ReadFile(dir.File("broken.dae"), {}, read, error));
  // The quoted colour still has its blanks, so this message can only come from the attempt before
  // the mend.
  EXPECT_NE(error.find("Cannot parse string \"  0.8 0.2 0.2 1.0  \" as a real number"), std::string::npos) << error;
}

// ---- scenes built here ----

// Owns what it builds, as a scene from the importer does.
struct TBuiltScene {
  TBuiltScene() {
    // The scene's destructor deletes the root node, the materials and the arrays that hold them,
    // so everything is made with new or new[]. A fresh mesh has material index 0, which the one
    // material here satisfies.
    scene.mRootNode = new aiNode("root");
    scene.mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene.mNumMaterials = 1;
  }
  // A mesh of `points` and `faces` (lists of indexes) in a child node of the root.
  aiMesh& AddMesh(const std::vector<aiVector3D>& points, const std::vector<std::vector<unsigned>>& faces,
                  const aiMatrix4x4& transform = aiMatrix4x4()) {
    auto* mesh = new aiMesh();
    mesh->mNumVertices = static_cast<unsigned>(points.size());
    mesh->mVertices = new aiVector3D[points.size()];
    std::copy(points.begin(), points.end(), mesh->mVertices);
    mesh->mNumFaces = static_cast<unsigned>(faces.size());
    mesh->mFaces = new aiFace[faces.size()];
    for (size_t f = 0; f < faces.size(); ++f) {
      mesh->mFaces[f].mNumIndices = static_cast<unsigned>(faces[f].size());
      mesh->mFaces[f].mIndices = new unsigned[faces[f].size()];
      std::copy(faces[f].begin(), faces[f].end(), mesh->mFaces[f].mIndices);
    }
    // Grows the pointer array by one; the meshes themselves do not move. On the first call there
    // is no old array: nothing is copied, and delete[] of a null pointer does nothing.
    auto** meshes = new aiMesh*[scene.mNumMeshes + 1];
    std::copy(scene.mMeshes, scene.mMeshes + scene.mNumMeshes, meshes);
    meshes[scene.mNumMeshes] = mesh;
    delete[] scene.mMeshes;
    scene.mMeshes = meshes;
    auto* node = new aiNode("node" + std::to_string(scene.mNumMeshes));
    node->mTransformation = transform;
    node->mNumMeshes = 1;
    // Gives the node the index of the mesh just stored and raises the count in the same step, so
    // the count is still the old one in the node's name: the first node is "node0".
    node->mMeshes = new unsigned[1]{scene.mNumMeshes++};
    scene.mRootNode->addChildren(1, &node);
    // Later calls replace only the array of pointers, so the reference stays valid and tests can
    // add normals or a material index after this call.
    return *mesh;
  }
  TMeshRead Convert(const TImportOptions& options = {}) {
    TMeshRead read;
    std::string reason;
    EXPECT_TRUE(AssimpReader::ConvertScene(scene, "", options, read, reason)) << reason;
    return read;
  }
  // The counterpart of Convert for scenes that must be turned down. It also checks that no element
  // is left, and returns the reason for the caller to compare.
  std::string Refusal() {
    TMeshRead read;
    std::string reason;
    EXPECT_FALSE(AssimpReader::ConvertScene(scene, "", {}, read, reason));
    EXPECT_EQ(read.Mesh.ElementCount(), 0);
    return reason;
  }
  aiScene scene;
};

// Points 0 to 3 are the corners of a unit square; 4 and 5 lie apart from it and serve as loose
// points and as a segment that joins nothing.
const std::vector<aiVector3D> Square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}, {6, 6, 6}};

TEST(AssimpScene, SegmentsJoinIntoPolylinesAndPointsAreDroppedWithAWarning) {
  TBuiltScene built;
  // Segments 0-1, 1-2 and 2-3 share ends and become one line of 4 corners. 4-5 touches none of
  // them and stays a line of 2, the triangle gives 3, and the single points 4 and 5 are the two
  // dropped.
  built.AddMesh(Square, {{0, 1}, {1, 2}, {2, 3}, {4}, {5}, {4, 5}, {0, 1, 2}});
  const TMeshRead read = built.Convert();
  const TMesh& m = read.Mesh;
  EXPECT_EQ(m.Kinds, (std::vector<uint8_t>{ekLine, ekLine, ekFace}));
  EXPECT_EQ(m.CornerCounts, (std::vector<int32_t>{4, 2, 3}));
  ASSERT_EQ(read.Warnings.size(), 1u);
  // rfind from position 0 can only match at the start, so this tests for a prefix and leaves the
  // rest of the wording open.
  EXPECT_EQ(read.Warnings[0].rfind("2 points dropped", 0), 0u) << read.Warnings[0];
}

// A clockwise file's faces are turned round (first corner kept) and its
// normals with them; a mirroring transform turns them round as well, so
// the two together leave the order as it was.
TEST(AssimpScene, WindingFollowsVertexOrderAndMirroring) {
  aiMatrix4x4 mirror;
  aiMatrix4x4::Scaling(aiVector3D(-1, 1, 1), mirror);
  struct {
    uint8_t order;
    bool mirrored;
    std::vector<int32_t> corners;
  } cases[] = {{2, false, {0, 1, 2, 3}}, {1, false, {0, 3, 2, 1}}, {2, true, {0, 3, 2, 1}}, {1, true, {0, 1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "order " << int(c.order) << (c.mirrored ? " mirrored" : ""));
    TBuiltScene built;
    aiMesh& mesh = built.AddMesh(Square, {{0, 1, 2, 3}}, c.mirrored ? mirror : aiMatrix4x4());
    // Assimp expects one normal per vertex, so the array has the size of Square, including the two
    // points no face uses. The mesh owns it and deletes it.
    mesh.mNormals = new aiVector3D[Square.size()];
    std::fill(mesh.mNormals, mesh.mNormals + Square.size(), aiVector3D(0, 0, 1));
    TImportOptions options;
    options.VertexOrder = c.order;
    const TMeshRead read = built.Convert(options);
    std::vector<int32_t> corners;
    // Compares the raw indexes, because the mirrored positions differ while the order of the
    // corners is what matters here.
    for (const TMeshCorner& corner : read.Mesh.Corners) corners.push_back(corner.Position);
    EXPECT_EQ(corners, c.corners);
    // Only the vertex order turns the normal. Mirroring along x leaves a normal along z as it is,
    // although it does reverse the corners.
    EXPECT_EQ(read.Mesh.Normals[0].z, c.order == 1 ? -1 : 1);
  }
}

TEST(AssimpScene, NormalsFollowTheNodeRotation) {
  aiMatrix4x4 turn;
  aiMatrix4x4::RotationZ(static_cast<float>(M_PI / 2), turn);
  aiMatrix4x4 stretch;
  aiMatrix4x4::Scaling(aiVector3D(3, 3, 3), stretch);
  TBuiltScene built;
  // The right factor acts first: points are stretched by 3, then turned a quarter round z.
  aiMesh& mesh = built.AddMesh(Square, {{0, 1, 2}}, turn * stretch);
  mesh.mNormals = new aiVector3D[Square.size()];
  std::fill(mesh.mNormals, mesh.mNormals + Square.size(), aiVector3D(1, 0, 0));
  const TMeshRead read = built.Convert();
  // The normal (1, 0, 0) turns to (0, 1, 0) and must keep length 1 despite the stretch, while the
  // point (1, 0, 0) is taken to (3, 0, 0) and then to (0, 3, 0).
  ExpectNear(read.Mesh.Normals[0], {0, 1, 0, 0});
  ExpectNear(read.Mesh.Positions[1], {0, 3, 0, 0});
}

TEST(AssimpScene, MaterialsOfOneNameKeepTheirOwnColours) {
  TBuiltScene built;
  // The constructor's material and its array are freed by hand, since the scene only deletes what
  // its pointers hold at the end.
  delete built.scene.mMaterials[0];
  delete[] built.scene.mMaterials;
  built.scene.mMaterials = new aiMaterial*[2];
  built.scene.mNumMaterials = 2;
  for (unsigned i = 0; i < 2; ++i) {
    auto* material = new aiMaterial();
    const aiString name("same");
    // AddProperty copies the value into the material, so the local name and colour may go out of
    // scope.
    material->AddProperty(&name, AI_MATKEY_NAME);
    // Material 0 is pure red and material 1 pure blue, so merging them by name would lose one of
    // the two colours checked below.
    const aiColor4D colour(i == 0 ? 1.0f : 0.0f, 0, i == 1 ? 1.0f : 0.0f, 1);
    material->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
    built.scene.mMaterials[i] = material;
    built.AddMesh(Square, {{0, 1, 2}}).mMaterialIndex = i;
  }
  const TMeshRead read = built.Convert();
  const TMesh& m = read.Mesh;
  ASSERT_NE(m.ElementMaterials[0], m.ElementMaterials[1]);
  EXPECT_EQ(m.Materials[m.ElementMaterials[0]]->Kd.R, 255);
  EXPECT_EQ(m.Materials[m.ElementMaterials[1]]->Kd.B, 255);
}

TEST(AssimpScene, UncompressedEmbeddedTexelsBecomeTheBitmap) {
  TBuiltScene built;
  built.AddMesh(Square, {{0, 1, 2}});
  auto* texture = new aiTexture();
  texture->mWidth = 2;
  // A height other than zero tells Assimp's users that pcData holds plain texels; with zero it
  // would be a compressed picture of mWidth bytes.
  texture->mHeight = 1;
  // aiTexel stores blue, green, red, alpha, so the first texel has red 30, green 20 and blue 10.
  // The second has alpha 0 and must still keep its colour.
  texture->pcData = new aiTexel[2]{{10, 20, 30, 255}, {40, 50, 60, 0}};
  built.scene.mTextures = new aiTexture*[1]{texture};
  built.scene.mNumTextures = 1;
  const aiString name("*0");
  built.scene.mMaterials[0]->AddProperty(&name, AI_MATKEY_TEXTURE_DIFFUSE(0));
  const TMeshRead read = built.Convert();
  const TMmapK& map = read.Mesh.Materials[read.Mesh.ElementMaterials[0]]->MapKd;
  ASSERT_TRUE(map.Loaded);
  EXPECT_EQ(map.Bitmap->Pixel(0, 0), MakeColor(30, 20, 10));
  EXPECT_EQ(map.Bitmap->Pixel(1, 0), MakeColor(60, 50, 40));
}

TEST(AssimpScene, ScenesThatBreakTheirRulesAreRefused) {
  {
    TBuiltScene built;
    // Square has six points, so 5 is the last valid index.
    built.AddMesh(Square, {{0, 1, 9}});
    EXPECT_EQ(built.Refusal(), "a face names a missing vertex");
  }
  {
    TBuiltScene built;
    built.AddMesh(Square, {{0, 1, 2}});
    // Changed after AddMesh, which had given the node mesh 0, the only one in the scene.
    built.scene.mRootNode->mChildren[0]->mMeshes[0] = 7;
    EXPECT_EQ(built.Refusal(), "a node names a missing mesh");
  }
  {
    TBuiltScene built;
    // A lone point is dropped, and with nothing else in the mesh the scene is refused rather than
    // returned empty.
    built.AddMesh(Square, {{4}});
    EXPECT_EQ(built.Refusal(), "the file holds no faces or lines");
  }
}

}  // namespace
