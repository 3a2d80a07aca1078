// Handlers of the tree's own events that delete nodes, change the selection, destroy the tree
// or raise; the selection a click relies on. Under the sanitizers a touch of freed memory fails.
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalBlocker>

#include "controls/qt/qtcontrols.h"
#include "tree_fixture.h"

using namespace controlstest;

namespace {

// The node the view shows as selected, or none.
host::TTreeNode* ViewSelected(const QTreeView* view) {
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr
                              : static_cast<host::TTreeNode*>(selected[0].internalPointer());
}

}  // namespace

TEST_F(ShownTree, SelectionHandlersThatDeleteOrReselectDecideTheSelection) {
    AddSampleNodes();
    std::vector<std::string> changes;
    bool deleteOnA = true;
    Tree->OnChange = [&](host::TObject*, host::TTreeNode* node) {
        changes.push_back(node ? node->Text() : "none");
        if (node && node->Text() == "A") {
            if (deleteOnA)
                node->Delete();
            else
                Tree->SetSelected(Node("B"));
        }
    };
    Tree->SetSelected(Node("A"));
    EXPECT_EQ(Node("A"), nullptr);
    EXPECT_EQ(Tree->Selected(), nullptr);
    EXPECT_EQ(ViewSelected(host::qt::ViewOf(Tree)), nullptr);
    EXPECT_EQ(changes, (std::vector<std::string>{"A", "none"}));

    Tree->Items()->Clear();
    AddSampleNodes();
    changes.clear();
    deleteOnA = false;
    Tree->SetSelected(Node("A"));
    EXPECT_EQ(Tree->Selected(), Node("B"));
    EXPECT_EQ(ViewSelected(host::qt::ViewOf(Tree)), Node("B"));
    EXPECT_EQ(changes, (std::vector<std::string>{"A", "B"}));

    // The tree is usable afterwards.
    Click(Node("C"));
    EXPECT_EQ(Tree->Selected(), Node("C"));
}

TEST_F(ShownTree, RemovingRowsHoldingOnlyTheViewsSelectionRaisesNothing) {
    AddSampleNodes();
    Tree->SetSelected(Node("A"));
    {
        // The view's selection moves without the tree being told (an application working on
        // the view directly).
        QSignalBlocker quiet(host::qt::ViewOf(Tree)->selectionModel());
        host::qt::ViewOf(Tree)->selectionModel()->select(
            IndexOfNode(host::qt::ViewOf(Tree), Node("B1")), QItemSelectionModel::ClearAndSelect);
    }
    int changes = 0;
    Tree->OnChange = [&](host::TObject*, host::TTreeNode*) {
        ++changes;
        Tree->Items()->Clear();  // would free the rows being removed
    };
    Node("B")->Delete();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Tree->Selected(), Node("A"));
    EXPECT_EQ(Tree->Items()->Count(), 5);
    EXPECT_EQ(ViewSelected(host::qt::ViewOf(Tree)), nullptr);
}

// Every base event, with a handler that destroys the tree and then reads its own closure.
TEST_F(ShownTree, HandlersThatDestroyTheTreeOutliveTheirOwnEvent) {
    enum class Event { Change, Click, Expanded, Collapsed };
    for (Event event : {Event::Change, Event::Click, Event::Expanded, Event::Collapsed}) {
        SCOPED_TRACE(static_cast<int>(event));
        if (!Tree) {
            Tree = new TProbeTree(Form);
            Tree->SetParent(Form);
            Tree->SetBounds(0, 0, 300, 400);
            Tree->SetVisible(true);
        }
        AddSampleNodes();
        if (event == Event::Collapsed) Node("A")->Expand(false);
        QPointer<QTreeView> view = host::qt::ViewOf(Tree);
        std::string seen;
        auto destroy = [this, &seen, name = std::string(64, 'x')](host::TObject*) {
            delete Tree;
            Tree = nullptr;
            seen = name;  // the closure is still there
        };
        auto destroyWithNode = [destroy](host::TObject* sender, host::TTreeNode*) {
            destroy(sender);
        };
        switch (event) {
            case Event::Change:
                Tree->OnChange = destroyWithNode;
                Click(Node("B"));
                break;
            case Event::Click:
                Tree->OnClick = destroy;
                Click(Node("B"));
                break;
            case Event::Expanded:
                Tree->OnExpanded = destroyWithNode;
                QTest::mouseClick(Viewport(), Qt::LeftButton, {}, IndicatorOf(Node("A")));
                break;
            case Event::Collapsed:
                Tree->OnCollapsed = destroyWithNode;
                QTest::mouseClick(Viewport(), Qt::LeftButton, {}, IndicatorOf(Node("A")));
                break;
        }
        EXPECT_EQ(Tree, nullptr);
        EXPECT_EQ(seen, std::string(64, 'x'));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(view.isNull());
    }
}

TEST_F(ShownTree, AnExceptionHandlerThatRaisesOrReplacesItselfStaysInside) {
    AddSampleNodes();
    Tree->BeforeInherited = [](host::TMessage& m) -> bool {
        if (m.Msg == host::WM_LBUTTONUP) throw host::Exception("no drive");
        return false;
    };
    int calls = 0;
    host::Application->OnException = [&calls, name = std::string(64, 'y')](host::TObject*,
                                                                           const std::exception&) {
        ++calls;
        host::Application->OnException = nullptr;  // frees the handler's own closure
        if (name.size() == 64) throw host::Exception("handler failed too");
    };
    ::testing::internal::CaptureStderr();
    Click(Node("A"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Exception: no drive\nException: handler failed too\n");
    EXPECT_EQ(calls, 1);

    // The router is whole again: the next click is handed on to Qt and selects.
    Tree->BeforeInherited = nullptr;
    Click(Node("C"));
    EXPECT_EQ(Tree->Selected(), Node("C"));
    EXPECT_EQ(Tree->Last(host::WM_LBUTTONUP)->Selected, Node("C"));
}

TEST_F(ShownTree, CtrlClickKeepsTheSelectedNodeSelected) {
    AddSampleNodes();
    int changes = 0;
    Tree->OnChange = [&](host::TObject*, host::TTreeNode*) { ++changes; };
    Click(Node("B"));
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CenterOf(Node("B")));
    EXPECT_EQ(Tree->Selected(), Node("B"));
    EXPECT_EQ(ViewSelected(host::qt::ViewOf(Tree)), Node("B"));
    EXPECT_EQ(Tree->Last(host::WM_LBUTTONUP)->Selected, Node("B"));
    // Ctrl+Space neither.
    Tree->SetFocus();
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Tree->Selected(), Node("B"));
    EXPECT_EQ(changes, 1);
    // Ctrl+click on another node still selects it.
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::ControlModifier, CenterOf(Node("C")));
    EXPECT_EQ(Tree->Selected(), Node("C"));
}

TEST_F(ShownTree, OtherButtonsLeaveTheSelectionALeftReleaseActsOn) {
    AddSampleNodes();
    Click(Node("A"));
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        Click(Node("C"), button);
        QTest::mouseDClick(Viewport(), button, {}, CenterOf(Node("C")));
        EXPECT_EQ(Tree->Selected(), Node("A"));
        EXPECT_EQ(host::qt::ViewOf(Tree)->currentIndex(),
                  IndexOfNode(host::qt::ViewOf(Tree), Node("A")));
    }
    // A right press dragged over the rows selects nothing either.
    QTest::mousePress(Viewport(), Qt::RightButton, {}, CenterOf(Node("B")));
    QMouseEvent move(QEvent::MouseMove, CenterOf(Node("C")),
                     Viewport()->mapToGlobal(CenterOf(Node("C"))), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Viewport(), &move);
    QTest::mouseRelease(Viewport(), Qt::RightButton, {}, CenterOf(Node("C")));
    EXPECT_EQ(Tree->Selected(), Node("A"));

    // The next left release, on no node, acts on the left-clicked one.
    QWidget* viewport = Viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(150, viewport->height() - 5));
    EXPECT_EQ(Tree->Last(host::WM_LBUTTONUP)->Selected, Node("A"));
    // The keyboard goes on from there too.
    Tree->SetFocus();
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Down);
    EXPECT_EQ(Tree->Selected(), Node("B"));
}

// Qt paints the whole window in one pass; a handler of the tree's paint that destroys the form
// (and the other controls on it) must leave every widget of that window to Qt until it is done.
TEST_F(ShownTree, ClosingTheFormWhileItPaintsIsSafe) {
    AddSampleNodes();
    auto* other = new TProbeTree(Form);
    other->SetParent(Form);
    other->SetBounds(150, 0, 150, 400);
    QPointer<QWidget> window = host::qt::WidgetOf(Form);
    QPointer<QTreeView> otherView = host::qt::ViewOf(other);
    bool closed = false;
    Tree->BeforeInherited = [&](host::TMessage& m) {
        if (m.Msg != host::WM_PAINT || closed) return false;
        closed = true;
        delete Form;
        Form = nullptr;
        Tree = nullptr;
        return true;
    };
    window->repaint();
    EXPECT_TRUE(closed);
    ASSERT_FALSE(otherView.isNull());  // deleted once Qt has finished with the window
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(otherView.isNull());
}

// Qt paints a window, or moves the focus between windows, holding on to windows meanwhile:
// events handled there could paint a window inside its own painting or delete one Qt still uses.
TEST_F(ShownTree, ProcessMessagesInsidePaintOrFocusHandlersWaitsUntilQtIsDone) {
    AddSampleNodes();
    for (uint32_t message : {host::WM_PAINT, host::WM_SETFOCUS}) {
        SCOPED_TRACE(message);
        bool ran = false;
        bool ranInside = true;
        bool handled = false;
        Tree->BeforeInherited = [&](host::TMessage& m) {
            if (m.Msg != message || handled) return false;
            handled = true;
            QMetaObject::invokeMethod(
                qApp, [&] { ran = true; }, Qt::QueuedConnection);
            host::Application->ProcessMessages();
            ranInside = ran;
            return false;
        };
        if (message == host::WM_PAINT) {
            host::qt::WidgetOf(Form)->repaint();
        } else {
            host::qt::WidgetOf(Form)->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(host::qt::WidgetOf(Form)));
            host::qt::ViewOf(Tree)->clearFocus();
            Tree->SetFocus();
        }
        ASSERT_TRUE(handled);
        EXPECT_FALSE(ranInside);
        host::Application->ProcessMessages();
        EXPECT_TRUE(ran);
    }
}
