/*
 * Compares the scene's two textual views, the tree and the element list, with complete expected
 * output. The tree tests fill a scene, let UpdateTreeScene build the nodes and flatten them into
 * indented lines, so that order, depth, icon and caption are checked in one comparison. The list
 * test does the same with the lines for vertices, normals, texture coordinates and faces.
 */
#include <gtest/gtest.h>

#include "scene/Structure3D.h"
#include "shell/ElementList.h"
#include "shell/SceneTree.h"

namespace {

// Text and icon of every node, depth first, indented by level.
void Flatten(const TSceneTree& nodes, std::vector<std::string>& out, const std::string& indent = "") {
  for (const auto& node : nodes) {
    out.push_back(indent + std::to_string(node.ImageIndex) + " " + node.Text);
    Flatten(node.Children, out, indent + "  ");
  }
}

void SetRGB(TMColor& color, double r, double g, double b) {
  color.RGB.x = r;
  color.RGB.y = g;
  color.RGB.z = b;
}

// Two materials from a library, the first textured; a group with a subgroup.
void FillTwoMaterialScene(T3DScene& scene) {
  // A new scene already holds the default material at index 0, so this one becomes Materials[1].
  scene.AddMaterial("red");
  TMaterial& red = *scene.CurrentMaterial;
  SetRGB(red.Ka, 0.2, 0, 0);
  SetRGB(red.Kd, 0.8, 0.1, 0.05);
  SetRGB(red.Ks, 1, 1, 1);
  red.MapKd.FileName = "tex\\brick.bmp";
  // The bitmap is left without pixels, because the test compares just its address.
  red.MapKd.Bitmap = std::make_unique<TBitmap24>();
  red.MapKd.Loaded = true;
  red.MapKs.FileName = "unused.bmp";  // named but not loaded: no node
  scene.AddMaterial("blue");
  for (int i = 0; i < 4; ++i) scene.AddVertex(T3DVector{double(i), 0, 0, 1});
  scene.AddNormal(T3DVector{0, 0, 1, 0});
  // True starts a group at the top level, false one inside the current group. So wheel lands under
  // body, and roof is back beside body.
  scene.MainGroup.SelectGroup(true, "body");
  scene.AddElement(ekFace);
  scene.MainGroup.SelectGroup(false, "wheel");
  scene.AddElement(ekFace);
  scene.AddElement(ekLine);
  scene.MainGroup.SelectGroup(true, "roof");
  scene.AddElement(ekFace);
}

TEST(SceneTree, CaptionsAndIconsOfATwoMaterialScene) {
  T3DScene scene;
  FillTwoMaterialScene(scene);
  TSceneTree tree;
  UpdateTreeScene(scene, tree);
  std::vector<std::string> lines;
  Flatten(tree, lines);
  // A group's count covers its own elements alone: body shows 1 although wheel below it holds 2
  // more. The scene's total of 4 is 1 + 2 + 1.
  const std::vector<std::string> expected{
      "0 Scene",
      "  2 (4) Elements",
      "  4 (3) Materials",
      "    5 default",
      "      7 Ambiant rgb =(0,0,0)",
      "      7 Diffuse rgb =(0,0,1)",
      "      7 Specular rgb =(0,0,0)",
      "    5 red",
      "      7 Ambiant rgb =(0.2,0,0)",
      "      7 Diffuse rgb =(0.8,0.1,0.05)",
      "      7 Specular rgb =(1,1,1)",
      "      6 Diffuse Texture = \"tex\\brick.bmp\"",
      "    5 blue",
      "      7 Ambiant rgb =(0,0,0)",
      "      7 Diffuse rgb =(0,0,0)",
      "      7 Specular rgb =(0,0,0)",
      "  3 (4) Vertices",
      "  3 (1) Normal Vertices",
      "  3 (0) Texture Vertices",
      "  3 (0) Param Space Vertices",
      "  1 body",
      "    2 (1) element(s)",
      "    1 wheel",
      "      2 (2) element(s)",
      "  1 roof",
      "    2 (1) element(s)",
  };
  EXPECT_EQ(lines, expected);

  const TTreeNode& root = tree.at(0);
  EXPECT_TRUE(root.Expanded);
  const TTreeNode& red = root.Children.at(1).Children.at(1);
  // The nodes point at the scene's own material and bitmap, not at copies. Child 3 is the texture
  // node, after the three colour nodes.
  EXPECT_EQ(red.Material, scene.Materials[1].get());
  EXPECT_EQ(red.Children.at(3).Bitmap, scene.Materials[1]->MapKd.Bitmap.get());
}

TEST(SceneTree, RebuildingReplacesTheOldNodes) {
  T3DScene scene;
  TSceneTree tree;
  UpdateTreeScene(scene, tree);
  // The second call gets a tree that is already filled. If it only appended, there would be two
  // roots.
  UpdateTreeScene(scene, tree);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0].Children.at(1).Text, "(1) Materials");
}

TEST(SceneTree, BoldNodesAndViewTextureFollowTheIcon) {
  for (int icon = tiScene; icon <= tiColor; ++icon) {
    TTreeNode node;
    node.ImageIndex = icon;
    EXPECT_EQ(IsBoldTreeNode(node), icon == tiScene || icon == tiGroup || icon == tiMaterial) << icon;
    EXPECT_EQ(CanViewTexture(node), icon == tiTexture) << icon;
  }
}

TEST(ElementList, LinesUseTheGivenDecimalSeparator) {
  T3DScene scene;
  scene.AddVertex(T3DVector{1234.5, -0.25, 3, 1});
  scene.AddVertex(T3DVector{0, 1, 2, 1});
  scene.AddVertex(T3DVector{1, 1, 1, 1});
  scene.AddNormal(T3DVector{0, 0, 1, 0});
  scene.AddTexCoord(T3DVector{0.5, 0.75, 0, 0});
  scene.AddElement(ekLine);  // polylines are not listed and not numbered
  scene.CurrentElement->AddVertexIndex(0, 0, 0);
  scene.AddElement(ekFace);
  TElement& face = *scene.CurrentElement;
  face.HasNormals = true;
  // The arguments are the vertex, texture and normal index. Normals 4 to 6 do not exist in this
  // scene, which shows that the list prints indices without looking them up.
  for (int i = 0; i < 3; ++i) face.AddVertexIndex(i, 0, 4 + i);
  scene.AddElement(ekFace);
  scene.CurrentElement->AddVertexIndex(2, 0, 0);

  const std::vector<std::string> expected{
      "Vertices list:",
      "",
      "V(0)=1234,5, -0,25, 3",
      "V(1)=0, 1, 2",
      "V(2)=1, 1, 1",
      "",
      "Normal Vertices list:",
      "",
      "VN(0)=0, 0, 1",
      "",
      "Texture Vertices list:",
      "",
      "VT(0)=0,5, 0,75, 0",
      "",
      "Face list:",
      "(V list, Vn list, Vt list)",
      "",
      "FACE(0) => 3 vertices.",
      "  V(): 0, 1, 2",
      "  Vn(): 4, 5, 6",
      "  Vt(): 0, 0, 0",
      "FACE(1) => 1 vertices.",
      "  V(): 2",
      "  Vn(): 0",
      "  Vt(): 0",
  };
  EXPECT_EQ(ElementListLines(scene, ','), expected);
  // Index 2 is the first vertex, after the title and the blank line.
  EXPECT_EQ(ElementListLines(scene, '.')[2], "V(0)=1234.5, -0.25, 3");
}

}  // namespace
