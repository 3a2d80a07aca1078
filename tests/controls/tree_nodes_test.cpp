// Nodes, their collection, the model the view reads, selection bookkeeping and images.
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "classes/typinfo.h"
#include "controls/graphics.h"
#include "controls/qt/qtcontrols.h"
#include "tree_fixture.h"

using namespace controlstest;

namespace {

// Fails the test on every complaint of Qt's model checker.
class ModelChecker {
  public:
    explicit ModelChecker(QAbstractItemModel* model)
        : FTester(model, QAbstractItemModelTester::FailureReportingMode::Warning) {
        Failures() = 0;
        // The handler is a plain function pointer, so the lambda cannot capture the checker. That
        // is why the count sits in a static, which the constructor resets.
        FPrevious = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& text) {
                // Everything above debug level counts, including Qt messages that have nothing to
                // do with the model.
                if (type != QtDebugMsg) {
                    ++Failures();
                    ADD_FAILURE() << text.toStdString();
                }
            });
    }
    // The previous handler comes back before FTester is destroyed, since the destructor body runs
    // ahead of the members.
    ~ModelChecker() { qInstallMessageHandler(FPrevious); }
    static int& Failures() {
        static int failures = 0;
        return failures;
    }

  private:
    QAbstractItemModelTester FTester;
    QtMessageHandler FPrevious;
};

QImage Solid(QColor color) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QColor IconColor(const QIcon& icon, QIcon::Mode mode) {
    // The middle pixel stands for the whole icon, as the images from Solid have one color
    // throughout.
    return icon.pixmap(QSize(16, 16), mode).toImage().pixelColor(8, 8);
}

}  // namespace

TEST_F(ShownTree, NodesKnowTheirPlace) {
    AddSampleNodes();
    host::TTreeNodes* items = Tree->Items();
    host::TTreeNode* a = Node("A");
    // A, A1, A1a, A2, B, B1 and C.
    EXPECT_EQ(items->Count(), 7);
    EXPECT_EQ(items->TopLevelCount(), 3);
    EXPECT_EQ(items->TopLevel(1), Node("B"));  // Add(sibling) appends at the sibling's level
    EXPECT_EQ(Node("A1a")->Level(), 2);
    EXPECT_EQ(Node("A1a")->Parent(), Node("A1"));
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(a->getFirstChild(), Node("A1"));
    EXPECT_EQ(a->GetNextChild(Node("A1")), Node("A2"));
    EXPECT_EQ(a->GetNextChild(Node("A2")), nullptr);
    EXPECT_EQ(a->GetNextChild(Node("B1")), nullptr);  // not its child
    EXPECT_TRUE(a->HasChildren());
    EXPECT_FALSE(Node("C")->HasChildren());
    host::TTreeNode* fresh = items->AddChild(Node("C"), "C1");
    EXPECT_EQ(fresh->ImageIndex(), 0);
    EXPECT_EQ(fresh->SelectedIndex(), 0);
    EXPECT_EQ(fresh->Index(), 0);
    // A has two children, at 0 and 1, so 2 is the first index out of range.
    EXPECT_THROW(a->Item(2), host::Exception);
}

TEST_F(ShownTree, ModelSignalsStayConsistentOutsideALock) {
    // The checker must exist before the nodes are added, or it would miss the signals of the first
    // insertions.
    ModelChecker checker(host::qt::ViewOf(Tree)->model());
    AddSampleNodes();
    Node("A")->Expand(true);
    Node("A1")->SetText("Renamed");
    Node("A2")->SetImageIndex(3);
    // This is the former A1. Its text is now "Renamed", so Node("A1") would return null here. A1a
    // goes with it.
    Node("A")->getFirstChild()->Delete();
    Node("B")->DeleteChildren();
    Tree->Items()->AddChild(Node("B"), "B9");
    // Inside the lock the view's model hides the nodes, so taking and ending it must also look
    // consistent to the checker.
    Tree->Items()->BeginUpdate();
    Tree->Items()->AddChild(Node("C"), "C1");
    Tree->Items()->EndUpdate();
    Tree->Items()->Clear();
    Tree->Items()->Add(nullptr, "Z");
    EXPECT_EQ(ModelChecker::Failures(), 0);
    EXPECT_EQ(host::qt::ViewOf(Tree)->model()->rowCount({}), 1);
}

TEST_F(ShownTree, DeletingTheSelectedSubtreeClearsTheSelection) {
    AddSampleNodes();
    // A1 needs a visible row, or CenterOf would find no rectangle to click.
    Node("A")->Expand(false);
    std::vector<host::TTreeNode*> changes;
    Click(Node("A1"));
    // Set after the click, so that the list holds only what the deletion causes.
    Tree->OnChange = [&](host::TObject*, host::TTreeNode* node) { changes.push_back(node); };
    uint64_t stamp = Tree->Items()->DeletionStamp();
    Node("A")->Delete();
    EXPECT_GT(Tree->Items()->DeletionStamp(), stamp);
    EXPECT_EQ(Tree->Selected(), nullptr);
    // Qt does not move the selection onto a neighbour.
    EXPECT_TRUE(host::qt::ViewOf(Tree)->selectionModel()->selectedIndexes().isEmpty());
    // One call with null, although four nodes were deleted.
    EXPECT_EQ(changes, std::vector<host::TTreeNode*>{nullptr});
    // A took A1, A1a and A2 along: 7 - 4 leaves B, B1 and C.
    EXPECT_EQ(Tree->Items()->Count(), 3);

    Tree->SetSelected(Node("B1"));
    Node("C")->Delete();  // elsewhere: the selection stays
    EXPECT_EQ(Tree->Selected(), Node("B1"));
    // Read again after C went, so that the comparison below measures Clear alone.
    stamp = Tree->Items()->DeletionStamp();
    Tree->Items()->Clear();
    EXPECT_EQ(Tree->Selected(), nullptr);
    EXPECT_GT(Tree->Items()->DeletionStamp(), stamp);
    EXPECT_EQ(Tree->Items()->Count(), 0);
}

TEST_F(ShownTree, SelectingByCodeSelectsInTheView) {
    AddSampleNodes();
    Tree->SetSelected(Node("B"));
    EXPECT_TRUE(Node("B")->Selected());
    EXPECT_TRUE(host::qt::ViewOf(Tree)->selectionModel()->isSelected(
        IndexOfNode(host::qt::ViewOf(Tree), Node("B"))));
    // Deselecting the selected node must empty both the tree's own record and Qt's selection
    // model.
    Node("B")->SetSelected(false);
    EXPECT_EQ(Tree->Selected(), nullptr);
    EXPECT_TRUE(host::qt::ViewOf(Tree)->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(ShownTree, LastChildGoneMeansCollapsed) {
    AddSampleNodes();
    Node("B")->Expand(false);
    Node("B1")->Delete();
    EXPECT_FALSE(Node("B")->Expanded());
    // A new child must not bring back the old expansion: B stays closed until it is opened again.
    Tree->Items()->AddChild(Node("B"), "B2");
    EXPECT_FALSE(Tree->ViewExpanded(Node("B")));
}

TEST_F(ShownTree, IconsShowTheImageIndexAndTheSelectedIndex) {
    host::TImageList images(nullptr);
    // The order fixes the indexes used below: red is 0, green 1, blue 2.
    for (QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        host::TBitmap bitmap;
        host::qt::SetImage(bitmap, Solid(c));
        images.Add(&bitmap, nullptr);
    }
    Tree->SetImages(&images);
    host::TTreeNode* node = Tree->Items()->Add(nullptr, "Folder");
    node->SetImageIndex(1);
    node->SetSelectedIndex(2);
    QAbstractItemModel* model = host::qt::ViewOf(Tree)->model();
    // Asks the model afresh at each call, so every check sees the indexes and the list as they are
    // then.
    auto icon = [&] { return model->data(model->index(0, 0, {}), Qt::DecorationRole); };
    ASSERT_TRUE(icon().canConvert<QIcon>());
    EXPECT_EQ(IconColor(icon().value<QIcon>(), QIcon::Normal), QColor(Qt::green));
    // The selected index is served as the icon's Selected mode, so one icon carries both images.
    EXPECT_EQ(IconColor(icon().value<QIcon>(), QIcon::Selected), QColor(Qt::blue));
    node->SetImageIndex(0);
    EXPECT_EQ(IconColor(icon().value<QIcon>(), QIcon::Normal), QColor(Qt::red));
    // Three images end at index 2. One past it gives no icon at all, not a blank or neighbouring
    // one.
    node->SetImageIndex(3);  // outside the list
    EXPECT_FALSE(icon().isValid());
    Tree->SetImages(nullptr);
    // Index 0 was valid with the list, so only the missing list can explain the empty result.
    node->SetImageIndex(0);
    EXPECT_FALSE(icon().isValid());
}

TEST_F(ShownTree, DestroyingTheImageListClearsImages) {
    auto* images = new host::TImageList(Form);
    Tree->SetImages(images);
    Tree->Items()->Add(nullptr, "Folder");
    // The tree still refers to the list at this point and has to drop the reference by itself.
    delete images;
    EXPECT_EQ(Tree->Images(), nullptr);
    QCoreApplication::processEvents();  // a repaint must not reach the freed list
}

TEST(TreeViewClass, ClassInfo) {
    const host::TClassInfo& tree = host::TTreeView::StaticClassType();
    EXPECT_EQ(tree.ClassName, "TTreeView");
    EXPECT_EQ(tree.UnitName, "ComCtrls");
    EXPECT_TRUE(tree.InheritsFrom(host::TCustomTreeView::StaticClassType()));
    EXPECT_TRUE(tree.InheritsFrom(host::TComponent::StaticClassType()));
    // The custom base class cannot be created through its class info, whereas the four classes
    // below can.
    EXPECT_EQ(host::TCustomTreeView::StaticClassType().Create, nullptr);
    host::TComponent owner(nullptr);
    for (const host::TClassInfo* info :
         {&tree, &host::TListView::StaticClassType(), &host::TImageList::StaticClassType(),
          &host::TForm::StaticClassType()}) {
        ASSERT_NE(info->Create, nullptr) << info->ClassName;
        host::TComponent* made = info->Create(&owner);
        // Compares addresses: an object must return the very class info it was made from, not an
        // equal copy.
        EXPECT_EQ(&made->ClassType(), info);
        EXPECT_EQ(made->Owner(), &owner);
    }
    // One component for each class in the loop, all registered with the owner that was passed to
    // Create.
    EXPECT_EQ(owner.ComponentCount(), 4);
}

TEST_F(ShownTree, CaptionsAreEditedOnlyWhenNotReadOnly) {
    AddSampleNodes();
    QAbstractItemModel* model = host::qt::ViewOf(Tree)->model();
    // The index stays usable through the test because no rows are added or removed, only the flag
    // and the text change.
    QModelIndex a = IndexOfNode(host::qt::ViewOf(Tree), Node("A"));
    EXPECT_TRUE(Tree->ReadOnly());
    EXPECT_FALSE(model->flags(a) & Qt::ItemIsEditable);
    Tree->SetReadOnly(false);
    ASSERT_TRUE(model->flags(a) & Qt::ItemIsEditable);
    // Writes through the model with the edit role, the way an item editor commits its text.
    EXPECT_TRUE(model->setData(a, QString("Renamed"), Qt::EditRole));
    // Fetched by position, since a search for "A" would no longer find the renamed node.
    EXPECT_EQ(Tree->Items()->GetFirstNode()->Text(), "Renamed");
}
