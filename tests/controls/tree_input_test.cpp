// Real input on a shown tree: what WndProc sees, and in which state of the selection.
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

#include "controls/qt/qtcontrols.h"
#include "tree_fixture.h"

using namespace controlstest;
using host::TMessage;

namespace {

constexpr host::LPARAM Packed(QPoint p) {
    return p.x() | (p.y() << 16);
}

}  // namespace

TEST_F(ShownTree, ClickedNodeIsSelectedBeforeTheButtonUpArrives) {
    AddSampleNodes();
    host::TTreeNode* b = Node("B");
    QPoint at = CenterOf(b);
    Click(b);
    const TLoggedMessage* up = Tree->Last(host::WM_LBUTTONUP);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->Selected, b);
    EXPECT_EQ(up->WParam & host::MK_LBUTTON, 0u);  // the button is up by now
    EXPECT_EQ(up->LParam, Packed(at));
    EXPECT_EQ(Tree->Count(host::WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Tree->Count(host::WM_LBUTTONUP), 1);  // once, not again from the frame

    // The release was handed on: the next click selects again.
    Click(Node("C"));
    EXPECT_EQ(Tree->Selected(), Node("C"));
    EXPECT_EQ(Tree->Count(host::WM_LBUTTONUP), 2);
}

TEST_F(ShownTree, RightClickIsNotALeftButtonUp) {
    AddSampleNodes();
    Click(Node("A"), Qt::RightButton);
    EXPECT_EQ(Tree->Count(host::WM_RBUTTONDOWN), 1);
    EXPECT_EQ(Tree->Count(host::WM_RBUTTONUP), 1);
    EXPECT_EQ(Tree->Count(host::WM_LBUTTONUP), 0);
}

TEST_F(ShownTree, KeyboardMovesTheSelectionWithoutAButtonUp) {
    AddSampleNodes();
    std::vector<host::TTreeNode*> changes;
    Tree->OnChange = [&](host::TObject*, host::TTreeNode* node) { changes.push_back(node); };
    Tree->SetSelected(Node("A"));
    Tree->SetFocus();
    Tree->Messages.clear();
    QTest::keyClick(host::qt::ViewOf(Tree), Qt::Key_Down);
    EXPECT_EQ(Tree->Selected(), Node("B"));
    EXPECT_EQ(Tree->Count(host::WM_KEYDOWN), 1);
    EXPECT_EQ(Tree->Last(host::WM_KEYDOWN)->WParam, host::VK_DOWN);
    EXPECT_EQ(Tree->Count(host::WM_LBUTTONUP), 0);
    EXPECT_EQ(changes, (std::vector<host::TTreeNode*>{Node("A"), Node("B")}));
}

// The hit test and the row rectangles agree; a node out of sight and a locked tree have none.
TEST_F(ShownTree, GetNodeAtFindsTheNodeOfEachRow) {
    AddSampleNodes();
    Node("A")->Expand(false);
    for (const char* text : {"A", "A1", "A2", "B", "C"}) {
        const QPoint center = CenterOf(Node(text));
        EXPECT_EQ(Tree->GetNodeAt(center.x(), center.y()), Node(text)) << text;
    }
    int x, y, w, h;
    EXPECT_FALSE(Tree->NodeRect(Node("A1a"), x, y, w, h));  // under a collapsed node
    ASSERT_TRUE(Tree->NodeRect(Node("C"), x, y, w, h));
    const QPoint inC(x + 1, y + 1);
    EXPECT_EQ(Tree->GetNodeAt(x + 1, y + h + 5), nullptr);  // below the last row
    Tree->Items()->BeginUpdate();
    EXPECT_EQ(Tree->GetNodeAt(inC.x(), inC.y()), nullptr);
    EXPECT_FALSE(Tree->NodeRect(Node("C"), x, y, w, h));
    Tree->Items()->EndUpdate();
    EXPECT_EQ(Tree->GetNodeAt(inC.x(), inC.y()), Node("C"));
}

// Keys arrive as virtual-key codes, the keypad's own where it has them.
TEST_F(ShownTree, KeysArriveAsVirtualKeyCodes) {
    AddSampleNodes();
    Tree->SetFocus();
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        host::WPARAM Expected;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, host::VK_RETURN},
        {Qt::Key_Enter, Qt::KeypadModifier, host::VK_RETURN},
        {Qt::Key_Space, Qt::NoModifier, host::VK_SPACE},
        {Qt::Key_Left, Qt::NoModifier, host::VK_LEFT},
        {Qt::Key_PageDown, Qt::NoModifier, host::VK_NEXT},
        {Qt::Key_F5, Qt::NoModifier, host::VK_F5},
        {Qt::Key_A, Qt::ControlModifier, 'A'},
        {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_Plus, Qt::KeypadModifier, host::VK_ADD},
        {Qt::Key_Plus, Qt::NoModifier, host::VK_OEM_PLUS},
        {Qt::Key_Minus, Qt::KeypadModifier, host::VK_SUBTRACT},
        {Qt::Key_Asterisk, Qt::KeypadModifier, host::VK_MULTIPLY},
    };
    for (const auto& c : cases) {
        Tree->Messages.clear();
        QTest::keyClick(host::qt::ViewOf(Tree), c.Key, c.Modifiers);
        const TLoggedMessage* down = Tree->Last(host::WM_KEYDOWN);
        ASSERT_NE(down, nullptr) << c.Key;
        EXPECT_EQ(down->WParam, c.Expected) << c.Key;
        // A modifier's own release may come last.
        const bool released =
            std::any_of(Tree->Messages.begin(), Tree->Messages.end(), [&](const TLoggedMessage& m) {
                return m.Msg == host::WM_KEYUP && m.WParam == c.Expected;
            });
        EXPECT_TRUE(released) << c.Key;
    }
}

TEST_F(ShownTree, SwallowedMessagesDoNotReachQt) {
    AddSampleNodes();
    Tree->BeforeInherited = [](TMessage& m) { return m.Msg == host::WM_LBUTTONDOWN; };
    Click(Node("B"));
    EXPECT_EQ(Tree->Selected(), nullptr);  // Qt never saw the press
    EXPECT_EQ(Tree->Count(host::WM_LBUTTONUP), 1);
}

// An exception leaving WndProc goes to the application; the event it came with is not handed
// on, and the control keeps working.
class ThrowingWndProc : public ShownTree, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ThrowingWndProc, ReachesHandleExceptionAndTheNextClickStillWorks) {
    AddSampleNodes();
    ExceptionCatcher caught;
    uint32_t failing = GetParam();
    bool armed = true;
    Tree->BeforeInherited = [&](TMessage& m) {
        if (armed && m.Msg == failing) {
            armed = false;
            throw host::Exception("handler failed");
        }
        return false;
    };
    Click(Node("B"));
    ASSERT_EQ(caught.Messages, std::vector<std::string>{"handler failed"});
    if (failing == host::WM_LBUTTONDOWN) {
        EXPECT_EQ(Tree->Selected(), nullptr);
    }

    Click(Node("C"));
    EXPECT_EQ(Tree->Selected(), Node("C"));
    EXPECT_EQ(Tree->Last(host::WM_LBUTTONUP)->Selected, Node("C"));
    Click(Node("A"));
    EXPECT_EQ(Tree->Selected(), Node("A"));
}

INSTANTIATE_TEST_SUITE_P(Messages, ThrowingWndProc,
                         ::testing::Values(host::WM_LBUTTONDOWN, host::WM_LBUTTONUP));

TEST_F(ShownTree, WithoutAHandlerTheExceptionIsWrittenToStandardError) {
    AddSampleNodes();
    Tree->BeforeInherited = [](TMessage& m) -> bool {
        if (m.Msg == host::WM_LBUTTONUP) throw host::Exception("no drive");
        return false;
    };
    ::testing::internal::CaptureStderr();
    Click(Node("A"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Exception: no drive\n");
}

// A handler destroys the control from inside its own message; under the sanitizer any touch
// of the freed control or a premature delete of the widget shows up.
TEST_F(ShownTree, DestroyingTheControlFromItsOwnWndProcIsSafe) {
    AddSampleNodes();
    QPointer<QTreeView> view = host::qt::ViewOf(Tree);
    Tree->BeforeInherited = [this](TMessage& m) {
        if (m.Msg != host::WM_LBUTTONUP) return false;
        delete Tree;
        Tree = nullptr;
        return true;  // nothing of the dead control may run any more
    };
    Click(Node("A"));
    EXPECT_EQ(Tree, nullptr);
    EXPECT_EQ(Form->ComponentCount(), 0);
    ASSERT_FALSE(view.isNull());  // deleted later, not inside its own event
    EXPECT_TRUE(view->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

// Perform hands the message to WndProc as Qt's events arrive there, and returns its result; a
// handler destroying the control meanwhile leaves its widget to the event loop.
TEST_F(ShownTree, PerformSendsAMessageThroughWndProc) {
    AddSampleNodes();
    Tree->SetSelected(Node("B"));
    Tree->BeforeInherited = [](TMessage& m) {
        m.Result = static_cast<host::LRESULT>(m.WParam + 1);
        return m.Msg == host::WM_KEYDOWN;
    };
    EXPECT_EQ(Tree->Perform(host::WM_KEYDOWN, host::VK_F5, 0x00140010), host::VK_F5 + 1);
    const TLoggedMessage* key = Tree->Last(host::WM_KEYDOWN);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->WParam, host::VK_F5);
    EXPECT_EQ(key->LParam, 0x00140010);
    EXPECT_EQ(key->Selected, Node("B"));
    EXPECT_EQ(Tree->Perform(host::WM_LBUTTONUP, 0, 0), 1);  // the inherited one ran too

    // A control without a window of its own takes messages as well.
    struct TPlain : host::TControl {
        using TControl::TControl;
        void WndProc(TMessage& m) override { m.Result = m.Msg == host::WM_NULL ? 5 : 0; }
    };
    auto* plain = new TPlain(Form);
    EXPECT_EQ(plain->Perform(host::WM_NULL, 0, 0), 5);

    QPointer<QTreeView> view = host::qt::ViewOf(Tree);
    Tree->BeforeInherited = [this](TMessage&) {
        delete Tree;
        Tree = nullptr;
        return true;
    };
    EXPECT_EQ(Form->ComponentCount(), 2);
    Tree->Perform(host::WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(Tree, nullptr);
    ASSERT_FALSE(view.isNull());
    EXPECT_TRUE(view->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(ShownTree, ClosingTheWholeFormFromTheTreesWndProcIsSafe) {
    AddSampleNodes();
    QPointer<QWidget> window = host::qt::WidgetOf(Form);
    Tree->BeforeInherited = [this](TMessage& m) {
        if (m.Msg != host::WM_LBUTTONUP) return false;
        delete Form;  // the tree goes with it
        Form = nullptr;
        Tree = nullptr;
        return true;
    };
    Click(Node("B"));
    EXPECT_EQ(Form, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ShownTree, DestroyingTheControlFromASelectionHandlerIsSafe) {
    AddSampleNodes();
    QPointer<QTreeView> view = host::qt::ViewOf(Tree);
    Tree->OnChange = [this](host::TObject*, host::TTreeNode*) {
        delete Tree;
        Tree = nullptr;
    };
    Click(Node("B"));
    EXPECT_EQ(Tree, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

TEST_F(ShownTree, ClickOutsideAnyNodeStillArrives) {
    AddSampleNodes();
    Tree->SetSelected(Node("A"));
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, QPoint(150, 390));
    const TLoggedMessage* up = Tree->Last(host::WM_LBUTTONUP);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->LParam, Packed(QPoint(150, 390)));
}
