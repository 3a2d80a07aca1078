// The tree view over the native tree control: what the user's clicks and keys deliver to
// WndProc and to the tree's events, with the native control's own input handling in between.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/comctrls.h"
#include "controls/controls.h"
#include "controls/forms.h"
#include "support/win32/input.h"

// clang-format off
// After the library's headers: the message names below are the system's macros from here on,
// with the same values as the library's constants.
#include "controls/win32/window.h"
// clang-format on

namespace {

using namespace testsupport::win32input;

struct TLogged {
    uint32_t Msg;
    std::string Selected;  // the selected node's text when the message arrived
};

class TProbeTree : public host::TTreeView {
  public:
    using TTreeView::TTreeView;
    std::vector<TLogged> Mouse;  // button messages only
    std::vector<std::string> Events;
    std::function<bool(host::TMessage&)> BeforeInherited;  // true swallows the message

    void WndProc(host::TMessage& m) override {
        if (m.Msg >= WM_LBUTTONDOWN && m.Msg <= WM_MBUTTONUP) {
            Mouse.push_back({m.Msg, Selected() ? Selected()->Text() : ""});
            Events.push_back("msg " + std::to_string(m.Msg));
        }
        auto before = BeforeInherited;  // a copy: the handler may destroy the tree
        if (before && before(m)) return;
        TTreeView::WndProc(m);
    }
    int Count(uint32_t msg) const {
        int n = 0;
        for (const TLogged& m : Mouse) n += m.Msg == msg;
        return n;
    }

  protected:
    void Expand(host::TTreeNode* node) override {
        Events.push_back("expand " + node->Text());
        TTreeView::Expand(node);
    }
};

class NativeTree : public testing::Test {
  protected:
    void SetUp() override {
        Form = new host::TForm(nullptr);
        Form->SetBounds(40, 40, 400, 300);
        Tree = new TProbeTree(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(0, 0, 380, 280);
        Tree->OnChange = [this](host::TObject*, host::TTreeNode* node) {
            Tree->Events.push_back("change " + (node ? node->Text() : std::string("none")));
        };
        Tree->OnClick = [this](host::TObject*) { Tree->Events.push_back("click"); };
        host::TTreeNode* a = Tree->Items()->AddChild(nullptr, "A");
        Tree->Items()->AddChild(a, "A1");
        Tree->Items()->AddChild(nullptr, "B");
        Tree->Items()->AddChild(nullptr, "C");
        Form->Show();
        Pump();
        Tree->Mouse.clear();
        Tree->Events.clear();
    }
    void TearDown() override { delete Form; }

    host::TTreeNode* Node(const std::string& text) const {
        for (int i = 0; i < Tree->Items()->TopLevelCount(); ++i) {
            host::TTreeNode* node = Tree->Items()->TopLevel(i);
            if (node->Text() == text) return node;
            for (int j = 0; j < node->Count(); ++j)
                if (node->Item(j)->Text() == text) return node->Item(j);
        }
        return nullptr;
    }
    void Click(const std::string& text, bool real = false) {
        int x = 0, y = 0;
        ASSERT_TRUE(NodeCentre(Tree, Node(text), x, y)) << text;
        real ? RealClick(Tree, x, y) : PostClick(Tree, x, y);
    }

    host::TForm* Form = nullptr;
    TProbeTree* Tree = nullptr;
};

// The native control's drag detection takes the release of a plain click out of the queue;
// WndProc still gets it, once, after the node is selected and OnChange has run.
TEST_F(NativeTree, AClickDeliversTheReleaseAfterTheSelection) {
    for (bool real : {false, true}) {
        SCOPED_TRACE(real ? "through the input queue" : "posted");
        Tree->SetSelected(nullptr);
        Tree->Mouse.clear();
        Tree->Events.clear();
        Click("B", real);
        ASSERT_EQ(Tree->Count(WM_LBUTTONDOWN), 1);
        ASSERT_EQ(Tree->Count(WM_LBUTTONUP), 1);
        EXPECT_EQ(Tree->Mouse.back().Selected, "B");
        const std::vector<std::string> expected{"msg 513", "change B", "msg 514", "click"};
        EXPECT_EQ(Tree->Events, expected);
    }
}

TEST_F(NativeTree, EveryOtherPressDeliversItsReleaseOnce) {
    int x = 0, y = 0;
    ASSERT_TRUE(NodeCentre(Tree, Node("B"), x, y));
    PostDrag(Tree, x, y, 60, 60);  // a drag: the release stays in the queue
    EXPECT_EQ(Tree->Count(WM_LBUTTONUP), 1);
    Tree->Mouse.clear();
    PostDoubleClick(Tree, x, y);
    EXPECT_EQ(Tree->Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(Tree->Count(WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(Tree->Count(WM_LBUTTONUP), 2);
    Tree->Mouse.clear();
    Tree->SetSelected(Node("C"));
    ASSERT_TRUE(NodeCentre(Tree, Node("B"), x, y));
    PostClick(Tree, x, y, TButton::Right);
    EXPECT_EQ(Tree->Count(WM_RBUTTONDOWN), 1);
    EXPECT_EQ(Tree->Count(WM_RBUTTONUP), 1);
    EXPECT_EQ(Tree->Selected(), Node("C"));  // a right click selects nothing
}

// A press that WndProc keeps from the native control selects nothing; its release comes the
// ordinary way.
TEST_F(NativeTree, ASwallowedPressSelectsNothing) {
    Tree->BeforeInherited = [](host::TMessage& m) { return m.Msg == WM_LBUTTONDOWN; };
    Click("B");
    EXPECT_EQ(Tree->Selected(), nullptr);
    EXPECT_EQ(Tree->Count(WM_LBUTTONUP), 1);
}

TEST_F(NativeTree, AHandlerMayDestroyTheTreeInTheMiddleOfAClick) {
    for (const std::string when : {"change", "release"}) {
        SCOPED_TRACE(when);
        auto destroy = [this] {
            delete Tree;
            Tree = nullptr;
        };
        if (when == "change")
            Tree->OnChange = [destroy](host::TObject*, host::TTreeNode*) { destroy(); };
        else
            Tree->BeforeInherited = [destroy](host::TMessage& m) {
                if (m.Msg != WM_LBUTTONUP) return false;
                destroy();
                return true;
            };
        Click("B");
        EXPECT_EQ(Tree, nullptr);
        Pump();  // the window goes through the message loop
        EXPECT_EQ(Form->ControlCount(), 0);
        TearDown();
        SetUp();
    }
}

TEST_F(NativeTree, AnExceptionInWndProcGoesToTheApplication) {
    std::vector<std::string> reported;
    host::Application->OnException = [&](host::TObject*, const std::exception& e) {
        reported.push_back(e.what());
    };
    Tree->BeforeInherited = [](host::TMessage& m) -> bool {
        if (m.Msg == WM_LBUTTONUP) throw std::runtime_error("in WndProc");
        return false;
    };
    Click("B");
    Tree->BeforeInherited = nullptr;
    Click("C");
    host::Application->OnException = nullptr;
    EXPECT_EQ(reported, std::vector<std::string>{"in WndProc"});
    EXPECT_EQ(Tree->Selected(), Node("C"));
    EXPECT_EQ(Tree->Count(WM_LBUTTONUP), 2);
}

// Expanding by the keyboard raises the hook once the key is handled; by code, inside the call.
TEST_F(NativeTree, ExpansionRaisesTheHook) {
    Tree->SetFocus();
    Tree->SetSelected(Node("A"));
    Tree->Events.clear();
    PostKey(Tree, VK_RIGHT);
    EXPECT_TRUE(Node("A")->Expanded());
    EXPECT_EQ(Tree->Events, std::vector<std::string>{"expand A"});
    int x = 0, y = 0;
    EXPECT_TRUE(NodeCentre(Tree, Node("A1"), x, y));  // now in sight
    Node("A")->Collapse(false);
    EXPECT_FALSE(NodeCentre(Tree, Node("A1"), x, y));
    Tree->Events.clear();
    Node("A")->Expand(false);
    EXPECT_EQ(Tree->Events, std::vector<std::string>{"expand A"});
}

// Nodes added, renamed and removed show in the native control, also through an update lock;
// the children of a node get items once it opens.
TEST_F(NativeTree, TheNativeItemsFollowTheNodes) {
    HWND tree = host::widgetset::win32::HandleOf(Tree->Window());
    EXPECT_EQ(TreeView_GetCount(tree), 3u);  // A1 waits for A to open
    Tree->Items()->BeginUpdate();
    for (int i = 0; i < 1000; ++i) Tree->Items()->AddChild(Node("C"), "c" + std::to_string(i));
    Node("B")->Delete();
    Tree->Items()->EndUpdate();
    EXPECT_EQ(TreeView_GetCount(tree), 2u);
    Node("C")->Expand(false);
    EXPECT_EQ(TreeView_GetCount(tree), 1002u);
    Tree->Items()->AddChild(Node("C"), "last");
    EXPECT_EQ(TreeView_GetCount(tree), 1003u);
    EXPECT_EQ(Tree->Items()->GetFirstNode()->getNextSibling()->GetLastChild()->Text(), "last");
    int x = 0, y = 0;
    EXPECT_FALSE(NodeCentre(Tree, Node("A1"), x, y));
    Tree->SetSelected(Node("A1"));  // its parent opens to show it
    EXPECT_EQ(TreeView_GetCount(tree), 1004u);
    Node("A1")->SetText("renamed");
    char text[32] = {};
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetSelection(tree);
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(TreeView_GetItem(tree, &item));
    EXPECT_STREQ(text, "renamed");
    Tree->SetSelected(Node("C"));
    Node("C")->Delete();  // the selection goes with it, no neighbour is chosen
    EXPECT_EQ(Tree->Selected(), nullptr);
    EXPECT_EQ(TreeView_GetSelection(tree), nullptr);
    Tree->Items()->Clear();
    EXPECT_EQ(TreeView_GetCount(tree), 0u);
}

}  // namespace
