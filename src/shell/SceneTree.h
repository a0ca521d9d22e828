#pragma once
// The scene tree of the main window as plain data: each node has its text,
// the index of its icon in the window's eight-icon image list and, for
// materials and loaded textures, what it stands for. The window mirrors the
// nodes into its tree view.
#include <string>
#include <vector>

#include "platform/Bitmap24.h"

class T3DScene;
class TMaterial;
class TGroup;

// Icon indexes of the tree's image list.
enum TTreeIcon : int {
  tiScene = 0,
  tiGroup = 1,
  tiElementCount = 2,
  tiVertexCount = 3,
  tiMaterialCount = 4,
  tiMaterial = 5,
  tiTexture = 6,
  tiColor = 7,
};

struct TTreeNode {
  std::string Text;
  int ImageIndex = tiScene;
  const TMaterial* Material = nullptr;  // material nodes
  const TBitmap24* Bitmap = nullptr;    // texture nodes
  bool Expanded = false;
  std::vector<TTreeNode> Children;
};

// The top-level nodes; empty right after start-up and after "Clear".
using TSceneTree = std::vector<TTreeNode>;

// Rebuilds the tree from the scene: the root "Scene" with element and
// material counts, materials with their colours (always written with ".")
// and loaded textures, the four coordinate counts and the group tree. An
// error while building leaves the tree as far as it got.
void UpdateTreeScene(const T3DScene& scene, TSceneTree& tree);

// Root, groups and materials are drawn in bold black.
bool IsBoldTreeNode(const TTreeNode& node);
// "View texture" applies to texture nodes only.
bool CanViewTexture(const TTreeNode& node);
