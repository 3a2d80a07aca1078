/*
 * Records the user's place as captions and scroll values instead of node pointers, so that it can
 * be found again once the nodes have been replaced. PathOf turns a node into a path, FindNearest
 * follows a path through the nodes present, and OpenTo expands its ancestors level by level.
 * RestoreTree opens folders first, then selects, then scrolls, since the later steps need the rows
 * the earlier ones bring. It leaves the list's place alone; that takes a separate call of
 * RestoreListPlace.
 */
#include "tree_state.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTreeView>

#include "Ludrane.h"
#include "controls/qt/qtcontrols.h"

namespace explorer {

namespace {

// A drive node's caption starts with its drive name ("C: WORK").
std::string DriveName(const host::TTreeNode& node) {
    return node.Text().substr(0, 2);
}

host::TTreeNode* ChildCalled(host::TTreeNode* parent, const std::string& caption) {
    for (host::TTreeNode* n = parent->getFirstChild(); n; n = n->getNextSibling()) {
        if (n->Text() == caption) return n;
    }
    return nullptr;
}

host::TTreeNode* DriveCalled(const Ludrane::TSorvane& tree, const std::string& name) {
    for (host::TTreeNode* n = tree.Items()->GetFirstNode(); n; n = n->getNextSibling()) {
        if (DriveName(*n) == name) return n;
    }
    return nullptr;
}

void CollectExpanded(host::TTreeNode* node, std::vector<NodePath>& out) {
    for (; node; node = node->getNextSibling()) {
        // A closed node ends the descent, so folders left open beneath it are not recorded.
        if (!node->Expanded()) continue;
        out.push_back(PathOf(node));
        CollectExpanded(node->getFirstChild(), out);
    }
}

// Scroll ranges follow the rows only once the view has laid them out.
void ScrollTo(QTreeView& view, int value) {
    view.doItemsLayout();
    view.verticalScrollBar()->setValue(value);
}

}  // namespace

NodePath PathOf(host::TTreeNode* node) {
    NodePath path;
    for (; node; node = node->Parent()) {
        // The walk goes upwards, so each name is put in front: Sub in Alpha on "C: WORK" gives
        // "C:", "Alpha", "Sub".
        path.insert(path.begin(), node->Parent() ? node->Text() : DriveName(*node));
    }
    return path;
}

NodePath PathOfDrivePath(const std::string& drivePath) {
    if (drivePath.size() < 2 || drivePath[1] != ':') return {};
    NodePath path{drivePath.substr(0, 2)};
    // For "C:\Alpha\Sub" the scan skips the backslash at 2, takes "Alpha" from 3 to 8, skips again
    // and takes "Sub" from 9. Doubled or trailing backslashes add no empty names.
    size_t start = 2;
    while (start < drivePath.size()) {
        if (drivePath[start] == '\\') {
            ++start;
            continue;
        }
        const size_t end = drivePath.find('\\', start);
        // For the last name end is npos; the count is then too large and substr stops at the end
        // of the string.
        path.push_back(drivePath.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end;
    }
    return path;
}

host::TTreeNode* FindNearest(const Ludrane::TSorvane& tree, const NodePath& path) {
    if (path.empty()) return nullptr;
    host::TTreeNode* node = DriveCalled(tree, path[0]);
    for (size_t i = 1; node && i < path.size(); ++i) {
        host::TTreeNode* child = ChildCalled(node, path[i]);
        // node still holds the last match, which is the nearest existing ancestor.
        if (!child) break;
        node = child;
    }
    return node;
}

host::TTreeNode* OpenTo(Ludrane::TSorvane& tree, const NodePath& path) {
    // Opening a node lets the host handle pending messages, which may rebuild the tree: each
    // step looks the nodes up afresh instead of holding on to them.
    for (size_t depth = 1; depth < path.size(); ++depth) {
        const NodePath parentPath(path.begin(), path.begin() + depth);
        host::TTreeNode* parent = FindNearest(tree, parentPath);
        // FindNearest may answer with a higher ancestor; comparing paths shows that this level has
        // gone, and nothing deeper can be opened.
        if (!parent || PathOf(parent) != parentPath) break;
        if (!parent->Expanded()) parent->Expand(false);
    }
    return FindNearest(tree, path);
}

TreeState CaptureTreeState(const Ludrane::TSorvane& tree, const host::TListView& list) {
    TreeState state;
    CollectExpanded(tree.Items()->GetFirstNode(), state.Expanded);
    state.Selected = PathOf(tree.Selected());
    state.TreeScroll = host::qt::ViewOf(&tree)->verticalScrollBar()->value();
    state.List = CaptureListPlace(list);
    return state;
}

host::TTreeNode* RestoreTree(Ludrane::TSorvane& tree, const TreeState& state) {
    for (const NodePath& path : state.Expanded) {
        host::TTreeNode* node = OpenTo(tree, path);
        // The path is compared so that an ancestor standing in for a vanished folder is not opened
        // in its place.
        if (node && PathOf(node) == path && !node->Expanded()) node->Expand(false);
    }
    host::TTreeNode* selected = nullptr;
    if (!state.Selected.empty()) {
        selected = OpenTo(tree, state.Selected);
        tree.SetSelected(selected);
    }
    ScrollTo(*host::qt::ViewOf(&tree), state.TreeScroll);
    return selected;
}

bool ReopenFolder(Ludrane::TSorvane& tree, const std::string& drivePath,
                  const std::function<void()>& enterSelected) {
    host::TTreeNode* node = OpenTo(tree, PathOfDrivePath(drivePath));
    if (!node) return false;
    // enterSelected acts on the tree's selection, so the node must be selected before the call.
    tree.SetSelected(node);
    enterSelected();
    return true;
}

ListPlace CaptureListPlace(const host::TListView& list) {
    ListPlace place;
    if (host::TListItem* row = list.Selected()) place.Row = row->Caption();
    place.Scroll = host::qt::ViewOf(&list)->verticalScrollBar()->value();
    return place;
}

int RowOfCaption(const host::TListView& list, const std::string& caption) {
    host::TListItems* items = list.Items();
    for (int i = 0; i < items->Count(); ++i) {
        if (items->Item(i)->Caption() == caption) return i;
    }
    return -1;
}

void RestoreListPlace(host::TListView& list, const ListPlace& place) {
    QTreeView* view = host::qt::ViewOf(&list);
    // An empty caption means no row was selected; searching for it could match a row whose caption
    // is empty.
    const int row = place.Row.empty() ? -1 : RowOfCaption(list, place.Row);
    if (row >= 0) {
        view->selectionModel()->setCurrentIndex(
            view->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Scrolling comes last, because making a row current can itself scroll the view to it.
    ScrollTo(*view, place.Scroll);
}

}  // namespace explorer
