// The scene tree of the main window: a mirror of the workbench's tree data,
// with its popup menu and the texture preview.
#include <QMenu>
#include <QTreeWidget>

#include "Glyphs.h"
#include "MainForm.h"

namespace {

// Mirrors the workbench's scene tree in a tree widget, where each item stores the address of its
// node and not a copy. The nodes must therefore stay in place as long as the items are used, and a
// changed tree needs ShowSceneTree to rebuild them. Click and popup handlers remember an item in
// SelectedTreeNode, from which the texture command finds the node.
const TTreeNode* NodeOf(const QTreeWidgetItem* item) {
  return item ? static_cast<const TTreeNode*>(item->data(0, Qt::UserRole).value<const void*>()) : nullptr;
}

void AddNode(QTreeWidgetItem* item, const TTreeNode& node) {
  item->setText(0, QString::fromStdString(node.Text));
  item->setIcon(0, Glyphs::TreeIcon(node.ImageIndex));
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<const void*>(&node)));
  if (IsBoldTreeNode(node)) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setForeground(0, Qt::black);
  }
  // The new item belongs to its parent, which deletes it.
  for (const TTreeNode& child : node.Children) AddNode(new QTreeWidgetItem(item), child);
  item->setExpanded(node.Expanded);
}

}  // namespace

void TMainForm::ShowSceneTree(const TSceneTree& tree) {
  // Reset first, since clearing deletes the item it points to.
  SelectedTreeNode = nullptr;
  TreeScene->clear();
  for (const TTreeNode& node : tree) {
    // The item joins the widget before it is filled: setExpanded has no effect on an item outside
    // a tree.
    auto* item = new QTreeWidgetItem(TreeScene);
    AddNode(item, node);
  }
}

void TMainForm::TreeSceneClick() {
  if (QTreeWidgetItem* item = TreeScene->currentItem()) {
    SelectedTreeNode = item;
    item->setSelected(true);
  }
}

void TMainForm::TreeSceneContextMenu(const QPoint& position) {
  // A right click selects the node under the pointer first.
  if (QTreeWidgetItem* item = TreeScene->itemAt(position)) TreeScene->setCurrentItem(item);
  PopupMenuTreeScenePopup();
  PopupMenuTreeScene->popup(TreeScene->viewport()->mapToGlobal(position));
}

void TMainForm::PopupMenuTreeScenePopup() {
  // Everything starts disabled, so without a current item the menu offers nothing.
  for (QAction* item : PopupMenuTreeScene->actions()) item->setEnabled(false);
  if (QTreeWidgetItem* item = TreeScene->currentItem()) {
    PMN_Viewtexture->setEnabled(CanViewTexture(*NodeOf(item)));
    SelectedTreeNode = item;
    item->setSelected(true);
  }
}

// With nothing selected, NodeOf passes on a null node.
void TMainForm::PMN_ViewtextureClick() { Workbench->ViewTexture(NodeOf(SelectedTreeNode)); }
