// What the tree draws: expand buttons on request, the selection hidden in an inactive window.
#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScrollBar>

#include "controls/qt/qtcontrols.h"
#include "tree_fixture.h"

using namespace controlstest;

namespace {

// Pixels of the rectangle that differ from the background colour.
int InkIn(const QImage& image, QRect rect, QColor background) {
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ink += image.pixelColor(x, y) != background;
    return ink;
}

// The region every paint of a widget covered.
class PaintedRegion : public QObject {
  public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion Painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) Painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

}  // namespace

TEST_F(ShownTree, InvalidatePaintsTheTreeOnceMore) {
    AddSampleNodes();
    QTest::qWait(50);
    controlstest::PaintCounter counter(Viewport());
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 0);  // nothing asks for a paint by itself
    Tree->Invalidate();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
}

TEST_F(ShownTree, ExpandButtonsCanBeHidden) {
    AddSampleNodes();
    int x, y, w, h;
    ASSERT_TRUE(Tree->NodeRect(Node("A"), x, y, w, h));
    QRect button(0, y, x, h);
    QColor base = host::qt::ViewOf(Tree)->palette().color(QPalette::Base);
    EXPECT_GT(InkIn(Viewport()->grab().toImage(), button, base), 0);
    Tree->SetShowButtons(false);
    EXPECT_FALSE(Tree->ShowButtons());
    EXPECT_EQ(InkIn(Viewport()->grab().toImage(), button, base), 0);
}

TEST_F(ShownTree, HideSelectionDrawsNoSelectionInAnInactiveWindow) {
    AddSampleNodes();
    Tree->SetSelected(Node("C"));
    int x, y, w, h;
    ASSERT_TRUE(Tree->NodeRect(Node("C"), x, y, w, h));
    QRect row(x + w - 30, y + 1, 20, h - 2);  // right of the caption: highlight or background
    QColor base = host::qt::ViewOf(Tree)->palette().color(QPalette::Base);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(host::qt::WidgetOf(Form)->isActiveWindow());
    Tree->SetHideSelection(true);
    EXPECT_EQ(InkIn(Viewport()->grab().toImage(), row, base), 0);
    Tree->SetHideSelection(false);
    EXPECT_GT(InkIn(Viewport()->grab().toImage(), row, base), 0);
}

// A fill gives one node after another their first child, handling messages after each: the
// viewport paints while they come a few times a second, not once a node, and paints what they
// became once they stop.
TEST_F(ShownTree, AFillBelowAShownNodePaintsAFewTimesASecondNotOnceANode) {
    host::TTreeNodes* items = Tree->Items();
    host::TTreeNode* top = items->Add(nullptr, "Top");
    for (int i = 0; i < 300; ++i) items->AddChild(top, "Child" + std::to_string(i));
    top->Expand(false);
    QTest::qWait(50);
    PaintCounter direct(Viewport());
    items->AddChild(top, "Late");
    Viewport()->repaint();
    EXPECT_EQ(direct.Paints, 1) << "no message pump ran since the change: nothing is held";
    PaintCounter counter(Viewport());
    for (host::TTreeNode* child = top->getFirstChild(); child; child = top->GetNextChild(child)) {
        host::TTreeNode* grandchild = items->AddChild(child, "Grandchild");
        grandchild->SetImageIndex(1);
        host::Application->ProcessMessages();
    }
    EXPECT_LE(counter.Paints, 10);
    QTest::qWait(100);
    EXPECT_GE(counter.Paints, 1);
    int x, y, w, h;
    ASSERT_TRUE(Tree->NodeRect(top->getFirstChild(), x, y, w, h));
    QColor base = host::qt::ViewOf(Tree)->palette().color(QPalette::Base);
    EXPECT_GT(InkIn(Viewport()->grab().toImage(), QRect(x - 16, y, 14, h), base), 0)
        << "the first child's expand button";

    // Removing them one by one shrinks the scroll range each time: neither the rows nor the
    // scroll bar repaint for each.
    ASSERT_TRUE(host::qt::ViewOf(Tree)->verticalScrollBar()->isVisible());
    PaintCounter rows(Viewport());
    PaintCounter bar(host::qt::ViewOf(Tree)->verticalScrollBar());
    while (top->GetLastChild()) {
        top->GetLastChild()->Delete();
        host::Application->ProcessMessages();
    }
    EXPECT_LE(rows.Paints, 10);
    EXPECT_LE(bar.Paints, 10);
    QTest::qWait(100);
    EXPECT_FALSE(host::qt::ViewOf(Tree)->verticalScrollBar()->isVisible());
}

// Giving collapsed nodes their first children changes only those nodes' expand buttons: a fill
// repaints the rows in sight that got one, and nothing for the rows out of sight.
TEST_F(ShownTree, FirstChildrenOfCollapsedNodesRepaintOnlyTheirRowsInSight) {
    host::TTreeNodes* items = Tree->Items();
    host::TTreeNode* top = items->Add(nullptr, "Top");
    for (int i = 0; i < 300; ++i) items->AddChild(top, "Child" + std::to_string(i));
    top->Expand(false);
    QTest::qWait(50);
    int x, y, w, h;
    ASSERT_TRUE(Tree->NodeRect(top->getFirstChild(), x, y, w, h));

    PaintedRegion outOfSight(Viewport());
    for (int i = 200; i < 300; ++i) {
        items->AddChild(top->Item(i), "Grandchild");
        host::Application->ProcessMessages();
    }
    QTest::qWait(100);
    EXPECT_TRUE(outOfSight.Painted.isEmpty()) << outOfSight.Painted.boundingRect().height();

    PaintedRegion inSight(Viewport());
    items->AddChild(top->getFirstChild(), "Grandchild");
    host::Application->ProcessMessages();
    QTest::qWait(100);
    const QRect painted = inSight.Painted.boundingRect();
    EXPECT_TRUE(painted.contains(QRect(0, y, Viewport()->width(), h))) << painted.y();
    EXPECT_LE(painted.height(), 2 * h) << "one row, not the viewport";
    QColor base = host::qt::ViewOf(Tree)->palette().color(QPalette::Base);
    EXPECT_GT(InkIn(Viewport()->grab().toImage(), QRect(x - 16, y, 14, h), base), 0)
        << "the first child's expand button";
}

// Opening a chain one level after another, handling messages after each, relays the tree out
// each time: it paints a few times a second, not once a level.
TEST_F(ShownTree, OpeningAChainLevelByLevelPaintsAFewTimesASecond) {
    host::TTreeNodes* items = Tree->Items();
    host::TTreeNode* level = items->Add(nullptr, "Level0");
    std::vector<host::TTreeNode*> chain{level};
    for (int i = 1; i < 200; ++i)
        chain.push_back(level = items->AddChild(level, "Level" + std::to_string(i)));
    QTest::qWait(50);
    PaintCounter counter(Viewport());
    for (host::TTreeNode* node : chain) {
        node->Expand(false);
        host::Application->ProcessMessages();
    }
    EXPECT_LE(counter.Paints, 10);
    QTest::qWait(100);
    int x, y, w, h;
    EXPECT_TRUE(Tree->NodeRect(chain[10], x, y, w, h)) << "shown once the levels are open";
}
