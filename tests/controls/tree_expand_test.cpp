// The expansion hooks: once per expansion, after it, whatever the route.
#include <QCoreApplication>
#include <QPointer>

#include "controls/qt/qtcontrols.h"
#include "tree_fixture.h"

using namespace controlstest;
using Hooks = std::vector<std::string>;

// Each entry in Hooks ends with the state at the time of the call, so "flag view" proves that both
// the node's flag and the Qt view were already open when the hook ran.
TEST_F(ShownTree, ExpandingByCodeCallsTheHookOnceAfterwards) {
    AddSampleNodes();
    host::TTreeNode* a = Node("A");
    int raised = 0;
    // The comparison adds 1 only for A, so an event for another node would leave the count short.
    Tree->OnExpanded = [&](host::TObject*, host::TTreeNode* node) { raised += node == a; };
    a->Expand(false);
    a->SetExpanded(true);  // already open: nothing
    EXPECT_EQ(Tree->Hooks, Hooks{"expand A flag view"});
    EXPECT_EQ(raised, 1);  // the inherited hook raises OnExpanded
    a->Collapse(false);
    EXPECT_EQ(Tree->Hooks.back(), "collapse A");
    EXPECT_FALSE(a->Expanded());
}

TEST_F(ShownTree, ExpandingRecursivelyOpensEveryNodeWithChildren) {
    AddSampleNodes();
    // The order is parent first: A, then A1. A1a and A2 have no children and so leave no entry.
    Node("A")->Expand(true);
    EXPECT_EQ(Tree->Hooks, (Hooks{"expand A flag view", "expand A1 flag view"}));
    Node("C")->Expand(false);  // no children: nothing to open
    EXPECT_FALSE(Node("C")->Expanded());
    EXPECT_EQ(Tree->Hooks.size(), 2u);
}

TEST_F(ShownTree, ClickOnTheIndicatorExpandsAndCollapses) {
    AddSampleNodes();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, IndicatorOf(Node("B")));
    EXPECT_EQ(Tree->Hooks, Hooks{"expand B flag view"});
    EXPECT_TRUE(Node("B")->Expanded());
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, IndicatorOf(Node("B")));
    // "collapse B" carries neither suffix: flag and view were both closed before the hook ran.
    EXPECT_EQ(Tree->Hooks, (Hooks{"expand B flag view", "collapse B"}));
    EXPECT_FALSE(Node("B")->Expanded());
}

TEST_F(ShownTree, KeysExpandAndCollapse) {
    AddSampleNodes();
    // The keys act on the view's current row, so A must be selected and the view focused before
    // the first one.
    Tree->SetSelected(Node("A"));
    Tree->SetFocus();
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Right);
    EXPECT_EQ(Tree->Hooks, Hooks{"expand A flag view"});
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Left);
    EXPECT_EQ(Tree->Hooks, (Hooks{"expand A flag view", "collapse A"}));
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Plus);
    // Two entries were there before, so 3 means that Plus opened A exactly once more.
    EXPECT_EQ(Tree->Hooks.size(), 3u);
    EXPECT_TRUE(Node("A")->Expanded());
}

TEST_F(ShownTree, DoubleClickExpands) {
    AddSampleNodes();
    QPoint at = CenterOf(Node("B"));
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, at);
    // A single entry shows that the first click alone opens nothing and that the last release does
    // not close B again.
    EXPECT_EQ(Tree->Hooks, Hooks{"expand B flag view"});
    EXPECT_EQ(Tree->Count(host::WM_LBUTTONDBLCLK), 1);
}

TEST_F(ShownTree, AFailingHookByTheUserGoesToTheApplication) {
    AddSampleNodes();
    ExceptionCatcher caught;
    Tree->AfterExpand = [](host::TTreeNode*) { throw host::Exception("cannot list"); };
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, IndicatorOf(Node("A")));
    EXPECT_EQ(caught.Messages, std::vector<std::string>{"cannot list"});
    // AfterExpand runs behind the inherited Expand, so A is already open when the exception leaves
    // the hook, and it stays open.
    EXPECT_TRUE(Node("A")->Expanded());
    // By code the failure reaches the caller.
    EXPECT_THROW(Node("B")->Expand(false), host::Exception);
}

// Handlers run from the hooks rebuild or destroy the tree while Qt is inside its own
// expansion code.
TEST_F(ShownTree, AHookThatClearsTheTreeDuringAUserExpansionIsSafe) {
    AddSampleNodes();
    // The clicked node is gone when this handler returns into Qt's mouse handling, so nothing on
    // the way back may use it.
    Tree->AfterExpand = [this](host::TTreeNode*) {
        Tree->Items()->Clear();
        Tree->Items()->Add(nullptr, "Fresh");
    };
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, IndicatorOf(Node("A")));
    Tree->SetSelected(Node("Fresh"));
    Tree->SetFocus();
    // With one row left, Down has nowhere to go. The key only shows that the view still takes
    // input after the rebuild.
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Down);
    EXPECT_EQ(Tree->Items()->Count(), 1);
    EXPECT_EQ(Tree->Selected(), Node("Fresh"));
}

TEST_F(ShownTree, AHookThatClearsTheTreeDuringAKeyExpansionIsSafe) {
    AddSampleNodes();
    Tree->SetSelected(Node("A"));
    Tree->SetFocus();
    // Unlike the click case, no node is added back, so the key event ends on an empty tree.
    Tree->AfterExpand = [this](host::TTreeNode*) { Tree->Items()->Clear(); };
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Right);
    EXPECT_EQ(Tree->Items()->Count(), 0);
    EXPECT_EQ(Tree->Selected(), nullptr);
}

TEST_F(ShownTree, AHookThatDestroysTheTreeDuringAUserExpansionIsSafe) {
    AddSampleNodes();
    // The QPointer turns null when the widget dies, so it can be asked after the control is gone.
    QPointer<QTreeView> view = host::qt::ViewOf(Tree);
    Tree->AfterExpand = [this](host::TTreeNode*) {
        // TProbeTree::Expand calls a local copy of AfterExpand. Without it, this delete would
        // destroy the function while it runs.
        delete Tree;
        Tree = nullptr;
    };
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, IndicatorOf(Node("A")));
    EXPECT_EQ(Tree, nullptr);
    // No event loop runs here, so the deferred deletion of the widget has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(ShownTree, ARecursiveExpandStopsWhenAHookDeletesNodes) {
    AddSampleNodes();
    Tree->AfterExpand = [this](host::TTreeNode* node) {
        // The hook also runs for A, so the test on the text holds the deletion back until the
        // recursion has reached A1.
        if (node->Text() == "A1") Node("B")->Delete();
    };
    Node("A")->Expand(true);
    EXPECT_EQ(Node("B"), nullptr);
    EXPECT_EQ(Tree->Hooks, (Hooks{"expand A flag view", "expand A1 flag view"}));
}
