/*
 * Builds the window that the tree tests run on and turns nodes into things a test can click or
 * query. Tests name a node by its text; the lookup walks the node tree, and the node then becomes
 * a model index or a point in the viewport. SetUp must have shown the form before any point is
 * asked for, and the sample nodes must be added by the test itself.
 */
#include "tree_fixture.h"

#include <QAbstractItemModel>
#include <QCoreApplication>

#include "controls/qt/qtcontrols.h"

namespace controlstest {

namespace {

// Depth first, each node before its children, so the first of several equal texts wins. A null
// start, as for an empty tree, gives null.
host::TTreeNode* FindNode(host::TTreeNode* node, const std::string& text) {
    for (; node; node = node->getNextSibling()) {
        if (node->Text() == text) return node;
        if (auto* found = FindNode(node->getFirstChild(), text)) return found;
    }
    return nullptr;
}

}  // namespace

QModelIndex IndexOfNode(const QTreeView* view, host::TTreeNode* node) {
    // The invalid index stands for the root and ends the recursion. For A1a the calls resolve A,
    // then A1 below it, then A1a.
    if (!node) return {};
    QModelIndex parent = IndexOfNode(view, node->Parent());
    return view->model()->index(node->Index(), 0, parent);
}

bool TProbeTree::ViewExpanded(host::TTreeNode* node) const {
    const QTreeView* view = host::qt::ViewOf(this);
    return view->isExpanded(IndexOfNode(view, node));
}

void ShownTree::SetUp() {
    Form = new host::TForm(nullptr);
    Form->SetBounds(100, 100, 300, 400);
    Tree = new TProbeTree(Form);
    Tree->SetParent(Form);
    Tree->SetBounds(0, 0, 300, 400);
    Form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host::qt::WidgetOf(Form)));
}

void ShownTree::TearDown() {
    delete Form;
    // Widgets released with deleteLater go now, not during a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ShownTree::AddSampleNodes() {
    host::TTreeNodes* items = Tree->Items();
    host::TTreeNode* a = items->Add(nullptr, "A");
    host::TTreeNode* a1 = items->AddChild(a, "A1");
    items->AddChild(a1, "A1a");
    items->AddChild(a, "A2");
    host::TTreeNode* b = items->Add(a, "B");
    items->AddChild(b, "B1");
    items->Add(nullptr, "C");
}

host::TTreeNode* ShownTree::Node(const std::string& text) const {
    return FindNode(Tree->Items()->GetFirstNode(), text);
}

QPoint ShownTree::CenterOf(host::TTreeNode* node) const {
    int x, y, w, h;
    EXPECT_TRUE(Tree->NodeRect(node, x, y, w, h)) << node->Text();
    return QPoint(x + w / 2, y + h / 2);
}

QPoint ShownTree::IndicatorOf(host::TTreeNode* node) const {
    int x, y, w, h;
    EXPECT_TRUE(Tree->NodeRect(node, x, y, w, h)) << node->Text();
    // The indicator lies left of the node's rectangle: with x = 40 and an indentation of 20, the
    // click lands at 30.
    return QPoint(x - host::qt::ViewOf(Tree)->indentation() / 2, y + h / 2);
}

void ShownTree::Click(host::TTreeNode* node, Qt::MouseButton button) {
    QTest::mouseClick(Viewport(), button, {}, CenterOf(node));
}

ExceptionCatcher::ExceptionCatcher() {
    host::Application->OnException = [this](host::TObject*, const std::exception& e) {
        Messages.push_back(e.what());
    };
}

ExceptionCatcher::~ExceptionCatcher() {
    host::Application->OnException = nullptr;
}

}  // namespace controlstest
