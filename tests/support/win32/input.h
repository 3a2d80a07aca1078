#pragma once
// Input for the Win32 widget set's tests: real window messages posted to a control's native
// window (or real input through the system's input queue), pumped until the queue is empty,
// so that a call returns once the control has handled everything the input caused.
#include <cstdint>

#include "controls/comctrls.h"
#include "controls/controls.h"

namespace testsupport::win32input {

enum class TButton { Left, Right };

// Handles every message that is waiting, then returns.
void Pump();
// A press and a release at client coordinates of the control, posted to its window.
void PostClick(host::TControl* control, int x, int y, TButton button = TButton::Left);
void PostDoubleClick(host::TControl* control, int x, int y);
// A press, a move of dx/dy (far enough to start a drag) and a release, posted.
void PostDrag(host::TControl* control, int x, int y, int dx, int dy);
// The same click through the system's input queue (the pointer moves there first); the
// control's top-level window is brought to the front. Suites that use it share the display's
// pointer: they hold the ctest resource lock "desktop_input" (tests/windows.cmake).
void RealClick(host::TControl* control, int x, int y, TButton button = TButton::Left);
// A key press and release with a virtual-key code, posted to the control's window.
void PostKey(host::TControl* control, uint32_t virtualKey);
// The centre of a node's row, in the tree's client coordinates; false when not in sight.
bool NodeCentre(host::TCustomTreeView* tree, host::TTreeNode* node, int& x, int& y);
// A click on the middle of a column's header; false when the list shows no such column.
bool ClickHeader(host::TListView* list, int column);

}  // namespace testsupport::win32input
