#pragma once
// Where the user is in the tree and the list, kept across a rebuild of the tree: the open
// folders, the selected folder, the selected row and how far each view was scrolled.
//
// Folders are named by their node path: the drive name ("C:") and then the captions below it,
// so that a drive keeps its place when its volume label changes.
#include <functional>
#include <string>
#include <vector>

namespace host {
class TTreeNode;
class TListView;
}  // namespace host
namespace Ludrane {
class TSorvane;
}

namespace explorer {

using NodePath = std::vector<std::string>;

// The node path of a node; empty for none.
NodePath PathOf(host::TTreeNode* node);
// "C:\Alpha\Sub" (or "C:\", "C:") as a node path; empty when it names no drive.
NodePath PathOfDrivePath(const std::string& drivePath);
// The node for the path, or the nearest of its ancestors that exists; none when not even the
// drive is in the tree. Opens no node.
host::TTreeNode* FindNearest(const Ludrane::TSorvane& tree, const NodePath& path);
// Opens the ancestors of the path's node (loading their subfolders) and returns the node, or
// the nearest existing ancestor when the folder has gone.
host::TTreeNode* OpenTo(Ludrane::TSorvane& tree, const NodePath& path);

// Opens the tree down to the folder (or its nearest existing ancestor), selects it and enters
// it (enterSelected runs the tree's click handling on the selection); false when not even its
// drive is in the tree.
bool ReopenFolder(Ludrane::TSorvane& tree, const std::string& drivePath,
                  const std::function<void()>& enterSelected);

struct ListPlace {
    std::string Row;  // the caption of the selected row; empty: none
    int Scroll = 0;
};
ListPlace CaptureListPlace(const host::TListView& list);
// The index of the first row with that caption, or -1.
int RowOfCaption(const host::TListView& list, const std::string& caption);
// Selects the row with the remembered caption, if the list holds it, and scrolls the list back.
void RestoreListPlace(host::TListView& list, const ListPlace& place);

struct TreeState {
    std::vector<NodePath> Expanded;  // parents before their children
    NodePath Selected;               // empty: nothing was selected
    int TreeScroll = 0;
    ListPlace List;
};

TreeState CaptureTreeState(const Ludrane::TSorvane& tree, const host::TListView& list);
// Opens the folders that still exist and selects the former selection or its nearest existing
// ancestor; returns the node now selected (none when nothing was). The tree's scroll position
// comes back too.
host::TTreeNode* RestoreTree(Ludrane::TSorvane& tree, const TreeState& state);

}  // namespace explorer
