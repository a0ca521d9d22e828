/*
 * Turns a scene into nested text nodes, walking its materials and then its groups depth first.
 * UpdateTreeScene empties the old tree and BuildTree fills it, with AddNode appending each node
 * below the root. Nodes point at the scene's materials and bitmaps without owning them, so those
 * pointers are good only while the scene keeps the objects. IsBoldTreeNode and CanViewTexture
 * decide by the icon index alone.
 */
#include "shell/SceneTree.h"

#include <exception>

#include "platform/NumberFormat.h"
#include "scene/Structure3D.h"

namespace {

// The returned reference points into parent.Children and holds only until the next node is added
// to the same parent, since the vector may then move its elements.
TTreeNode& AddNode(TTreeNode& parent, std::string text, int imageIndex) {
  TTreeNode node;
  node.Text = std::move(text);
  node.ImageIndex = imageIndex;
  parent.Children.push_back(std::move(node));
  return parent.Children.back();
}

std::string CountText(int32_t count, const char* what) {
  std::string text = "(";
  text += std::to_string(count);
  text += ") ";
  text += what;
  return text;
}

// Colour lines use "." whatever the user's locale.
std::string ColorLine(const char* label, const TMColor& color) {
  auto number = [](double value) { return NumberFormat::FormatGeneral(value, '.'); };
  return std::string(label) + " rgb =(" + number(color.RGB.x) + "," + number(color.RGB.y) + "," +
         number(color.RGB.z) + ")";
}

void AddTextureNode(TTreeNode& parent, const char* label, const TMmapK& map) {
  if (!map.Loaded) return;
  AddNode(parent, std::string(label) + " Texture = \"" + map.FileName + "\"", tiTexture).Bitmap = map.Bitmap.get();
}

void AddMaterialNode(TTreeNode& parent, const TMaterial& material) {
  TTreeNode& node = AddNode(parent, material.Name, tiMaterial);
  node.Material = &material;
  AddNode(node, ColorLine("Ambiant", material.Ka), tiColor);
  AddNode(node, ColorLine("Diffuse", material.Kd), tiColor);
  AddNode(node, ColorLine("Specular", material.Ks), tiColor);
  AddTextureNode(node, "Ambiant", material.MapKa);
  AddTextureNode(node, "Diffuse", material.MapKd);
  AddTextureNode(node, "Specular", material.MapKs);
}

// Subgroups follow their group's element count.
void UpdateGroup(TTreeNode& parent, const TGroup& group) {
  // The reference stays valid through the recursion, which adds nodes below it and none to parent.
  TTreeNode& node = AddNode(parent, group.Name, tiGroup);
  AddNode(node, CountText(group.IndexCount, "element(s)"), tiElementCount);
  for (const auto& child : group.Items) UpdateGroup(node, *child);
}

void BuildTree(const T3DScene& scene, TSceneTree& tree) {
  tree.emplace_back();
  TTreeNode& root = tree.back();
  root.Text = "Scene";
  root.ImageIndex = tiScene;
  root.Expanded = true;
  AddNode(root, CountText(scene.ElementCount, "Elements"), tiElementCount);
  // The materials are filled in before root gets its next child, which could move the node this
  // reference names.
  TTreeNode& materials = AddNode(root, CountText(scene.MaterialCount, "Materials"), tiMaterialCount);
  for (int32_t i = 0; i < scene.MaterialCount; ++i) AddMaterialNode(materials, *scene.Materials[i]);
  AddNode(root, CountText(scene.VertexCount, "Vertices"), tiVertexCount);
  AddNode(root, CountText(scene.NormalCount, "Normal Vertices"), tiVertexCount);
  AddNode(root, CountText(scene.TexCoordCount, "Texture Vertices"), tiVertexCount);
  AddNode(root, CountText(scene.ParamVertexCount, "Param Space Vertices"), tiVertexCount);
  for (const auto& group : scene.MainGroup.Items) UpdateGroup(root, *group);
}

}  // namespace

void UpdateTreeScene(const T3DScene& scene, TSceneTree& tree) {
  // Cleared before the build, so a failure leaves part of the new tree and nothing of the old one.
  tree.clear();
  try {
    BuildTree(scene, tree);
  } catch (const std::exception&) {
    // The tree keeps what was added; a tree view is no reason to stop a command.
  }
}

bool IsBoldTreeNode(const TTreeNode& node) {
  return node.ImageIndex == tiScene || node.ImageIndex == tiGroup || node.ImageIndex == tiMaterial;
}

bool CanViewTexture(const TTreeNode& node) { return node.ImageIndex == tiTexture; }
