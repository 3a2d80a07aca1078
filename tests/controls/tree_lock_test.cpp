// The update lock: nothing of the nodes reaches Qt while it is held, one repaint when it ends,
// and handlers run meanwhile may delete what they like.
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QTimer>

#include "controls/qt/qtcontrols.h"
#include "tree_fixture.h"

using namespace controlstest;

namespace {

int VisibleRows(QTreeView* view) {
    return view->model()->rowCount({});
}

}  // namespace

TEST_F(ShownTree, NestedLocksReleaseOnTheLastEndUpdate) {
    host::TTreeNodes* items = Tree->Items();
    items->EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(items->UpdateCount(), 0);
    items->BeginUpdate();
    items->BeginUpdate();
    items->Add(nullptr, "A");
    items->EndUpdate();
    EXPECT_EQ(VisibleRows(host::qt::ViewOf(Tree)), 0);  // still locked
    items->EndUpdate();
    EXPECT_EQ(VisibleRows(host::qt::ViewOf(Tree)), 1);
    items->EndUpdate();
    items->BeginUpdate();  // the ignored extra EndUpdate did not unbalance the count
    EXPECT_EQ(VisibleRows(host::qt::ViewOf(Tree)), 0);
    items->EndUpdate();
    EXPECT_EQ(VisibleRows(host::qt::ViewOf(Tree)), 1);
}

TEST_F(ShownTree, ABigRebuildRepaintsOnce) {
    // Enough rows for a scroll bar before and after: the rebuild changes no geometry.
    for (int i = 0; i < 100; ++i) Tree->Items()->Add(nullptr, "Old" + std::to_string(i));
    QTest::qWait(50);
    PaintCounter counter(Viewport());
    host::TTreeNodes* items = Tree->Items();
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < 200; ++i) {
        host::TTreeNode* folder = items->Add(nullptr, "Folder" + std::to_string(i));
        for (int j = 0; j < 50; ++j) items->AddChild(folder, "Sub" + std::to_string(j));
        host::Application->ProcessMessages();
    }
    // A rebuild slower than a frame: the rows added before the lock asked to hold the
    // painting, and that hold's end must not let the locked view paint.
    QTest::qSleep(60);
    host::Application->ProcessMessages();
    EXPECT_EQ(counter.Paints, 0);
    items->EndUpdate();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    EXPECT_EQ(items->Count(), 200 * 51);
}

TEST_F(ShownTree, ExpansionAndSelectionSurviveTheLock) {
    AddSampleNodes();
    Node("A")->Expand(false);
    Node("A1")->Expand(false);
    Node("A")->Collapse(false);  // A1 stays open below the closed A
    Tree->SetSelected(Node("B"));
    Tree->Hooks.clear();
    host::TTreeNodes* items = Tree->Items();
    items->BeginUpdate();
    items->AddChild(Node("C"), "C1");
    Node("C")->Expand(false);  // while locked: the flag and the hook at once
    EXPECT_EQ(Tree->Hooks, std::vector<std::string>{"expand C flag"});
    items->EndUpdate();
    EXPECT_TRUE(Tree->ViewExpanded(Node("C")));
    EXPECT_TRUE(Tree->ViewExpanded(Node("A1")));
    EXPECT_FALSE(Tree->ViewExpanded(Node("A")));
    EXPECT_EQ(Tree->Selected(), Node("B"));
    EXPECT_TRUE(host::qt::ViewOf(Tree)->selectionModel()->isSelected(
        IndexOfNode(host::qt::ViewOf(Tree), Node("B"))));
    EXPECT_EQ(Tree->Hooks.size(), 1u);  // restoring raised no hook
    // Opening A again shows A1 open, and raises A's hook only.
    Node("A")->Expand(false);
    EXPECT_EQ(Tree->Hooks.back(), "expand A flag view");
    EXPECT_TRUE(Tree->ViewExpanded(Node("A1")));
}

TEST_F(ShownTree, HandlersRunInsideALockMayDeleteAndClear) {
    AddSampleNodes();
    Tree->SetSelected(Node("A1"));
    host::TTreeNodes* items = Tree->Items();
    items->BeginUpdate();
    QTimer::singleShot(0, [this] { Node("A")->Delete(); });
    uint64_t stamp = items->DeletionStamp();
    host::Application->ProcessMessages();
    EXPECT_NE(items->DeletionStamp(), stamp);  // the caller can tell that nodes went
    EXPECT_EQ(Tree->Selected(), nullptr);
    items->AddChild(Node("B"), "B2");
    QTimer::singleShot(0, [items] { items->Clear(); });
    host::Application->ProcessMessages();
    items->Add(nullptr, "D");
    items->EndUpdate();
    EXPECT_EQ(items->Count(), 1);
    EXPECT_EQ(VisibleRows(host::qt::ViewOf(Tree)), 1);
}

TEST_F(ShownTree, AClickDuringALockSeesTheHeldSelection) {
    AddSampleNodes();
    Tree->SetSelected(Node("B"));
    Tree->Items()->BeginUpdate();
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_NE(Tree->Last(host::WM_LBUTTONUP), nullptr);
    EXPECT_EQ(Tree->Last(host::WM_LBUTTONUP)->Selected, Node("B"));
    Tree->Items()->EndUpdate();
}
