#pragma once
// Clicks a tree node the way a user does: a left-button press and release at the middle of the
// node's row, delivered to the top-level window as real mouse events, so that Qt picks the
// widget under the pointer, selects on the press and passes the release through the tree's
// window procedure.
namespace host {
class TTreeNode;
}
namespace Ludrane {
class TSorvane;
}

namespace explorer {

// False when the node's row is not on screen.
bool ClickNode(Ludrane::TSorvane& tree, host::TTreeNode* node);

}  // namespace explorer
