#pragma once
// A shown form holding a probe tree view that logs its messages and expansion hooks.
#include <gtest/gtest.h>

#include <QEvent>
#include <QPoint>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "controls/comctrls.h"
#include "controls/controls.h"
#include "controls/forms.h"
#include "controls/qt/qtcontrols.h"

namespace controlstest {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        Paints += e->type() == QEvent::Paint;
        return false;
    }
};

struct TLoggedMessage {
    uint32_t Msg;
    host::WPARAM WParam;
    host::LPARAM LParam;
    host::TTreeNode* Selected;  // the tree's selection when the message arrived
};

class TProbeTree : public host::TTreeView {
  public:
    using TTreeView::TTreeView;

    std::vector<TLoggedMessage> Messages;
    // Runs before the inherited WndProc; returning true skips it (the event is swallowed).
    // It may throw or destroy the tree.
    std::function<bool(host::TMessage&)> BeforeInherited;
    // "expand Text" / "collapse Text", with the node's flag and the view's state at the call.
    std::vector<std::string> Hooks;
    std::function<void(host::TTreeNode*)> AfterExpand;

    void WndProc(host::TMessage& m) override {
        Messages.push_back({m.Msg, m.WParam, m.LParam, Selected()});
        auto before = BeforeInherited;  // a copy: the handler may destroy this tree
        if (before && before(m)) return;
        TTreeView::WndProc(m);
    }

    int Count(uint32_t msg) const {
        int n = 0;
        for (const auto& m : Messages) n += m.Msg == msg;
        return n;
    }
    const TLoggedMessage* Last(uint32_t msg) const {
        for (auto it = Messages.rbegin(); it != Messages.rend(); ++it)
            if (it->Msg == msg) return &*it;
        return nullptr;
    }

    bool ViewExpanded(host::TTreeNode* node) const;

  protected:
    void Expand(host::TTreeNode* node) override {
        Hooks.push_back(Describe("expand", node));
        auto after = AfterExpand;
        TTreeView::Expand(node);
        if (after) after(node);
    }
    void Collapse(host::TTreeNode* node) override {
        Hooks.push_back(Describe("collapse", node));
        TTreeView::Collapse(node);
    }

  private:
    std::string Describe(const char* what, host::TTreeNode* node) const {
        return std::string(what) + " " + node->Text() + (node->Expanded() ? " flag" : "") +
               (ViewExpanded(node) ? " view" : "");
    }
};

// The index of a node in the view, found through the model by walking from the top.
QModelIndex IndexOfNode(const QTreeView* view, host::TTreeNode* node);

class ShownTree : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Roots "A" (children A1, A2; A1 has A1a) and "B" (child B1), and "C" without children.
    void AddSampleNodes();
    host::TTreeNode* Node(const std::string& text) const;

    QWidget* Viewport() const { return host::qt::ViewOf(Tree)->viewport(); }
    QPoint CenterOf(host::TTreeNode* node) const;
    QPoint IndicatorOf(host::TTreeNode* node) const;
    void Click(host::TTreeNode* node, Qt::MouseButton button = Qt::LeftButton);

    host::TForm* Form = nullptr;
    TProbeTree* Tree = nullptr;  // owned by the form
};

// Replaces Application->OnException for a test and collects the messages.
class ExceptionCatcher {
  public:
    ExceptionCatcher();
    ~ExceptionCatcher();
    std::vector<std::string> Messages;
};

}  // namespace controlstest
