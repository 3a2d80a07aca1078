// Construction, destruction, the list view link and the class's type information.
#include "classes/typinfo.h"
#include "controls/graphics.h"
#include "rtl/exceptions.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

using ConstructionTest = SorvaneTest;

TEST_F(ConstructionTest, StartsWithDefaultsAndTheFiveImagesInOrder) {
    host::TComponent owner(nullptr);
    auto* tree = new TSorvane(&owner);
    EXPECT_EQ(tree->Version(), "1.0");
    EXPECT_EQ(tree->FileDateTimeMask(), "mm/dd/yyyy hh:mm:ss");
    EXPECT_TRUE(tree->ListOptions().Empty());
    EXPECT_EQ(tree->ListView(), nullptr);
    EXPECT_FALSE(tree->OnChangeDirectory());
    EXPECT_FALSE(tree->OnDriveNotAvailable());
    EXPECT_EQ(tree->CurrentDirectory(), "");
    EXPECT_EQ(tree->FileCount(), 0);
    EXPECT_EQ(tree->TotalSize(), 0);
    EXPECT_EQ(tree->Items()->Count(), 0);

    host::TImageList* images = tree->Images();
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(images->Owner(), tree);
    ASSERT_EQ(images->Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(PixelsOf(*images, i), PixelsOfFile(ImagesDir / ImageFileNames[i]))
            << ImageFileNames[i];
    }
}

TEST_F(ConstructionTest, DesignModeReadsNoFileAndKeepsItsEmptyImageList) {
    fs::current_path(Folder("empty"));  // none of the five files here
    host::TComponent designer(nullptr);
    designer.SetDesigning(true);
    auto* tree = new TSorvane(&designer);
    EXPECT_TRUE(tree->ComponentState().Contains(host::csDesigning));
    ASSERT_NE(tree->Images(), nullptr);
    EXPECT_EQ(tree->Images()->Owner(), tree);
    EXPECT_EQ(tree->Images()->Count(), 0);
}

// Which folder is current when the component is made decides where the files are read.
TEST_F(ConstructionTest, ReadsTheFilesFromTheFolderCurrentAtConstruction) {
    struct Case {
        std::string leaveOut;     // the image file missing from the folder, if any
        std::string failingFile;  // named by the failure, empty when construction succeeds
    } cases[] = {
        {"", ""},
        {"cdrom.bmp", "cdrom.bmp"},
        {"folderclosed.bmp", "folderclosed.bmp"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaveOut);
        const fs::path folder = Temp.path() / ("work" + std::to_string(n++));
        CopyImages(folder, c.leaveOut);
        fs::current_path(folder);
        host::TComponent owner(nullptr);
        if (c.failingFile.empty()) {
            EXPECT_NO_THROW(new TSorvane(&owner));
            EXPECT_EQ(owner.ComponentCount(), 1);
            continue;
        }
        try {
            new TSorvane(&owner);
            ADD_FAILURE() << "construction succeeded";
        } catch (const host::EFOpenError& e) {
            EXPECT_NE(std::string(e.what()).find(c.failingFile), std::string::npos) << e.what();
        }
        EXPECT_EQ(owner.ComponentCount(), 0);  // nothing of the failed component remains
    }
}

TEST_F(ConstructionTest, DestroyedListViewUnlinksItself) {
    host::TComponent owner(nullptr);
    auto* tree = new TSorvane(&owner);
    auto* first = new host::TListView(&owner);
    auto* second = new host::TListView(&owner);
    first->Items()->Add()->SetCaption("kept");

    tree->SetListView(first);
    EXPECT_EQ(tree->ListView(), first);
    EXPECT_EQ(first->Items()->Count(), 1);  // linking neither clears nor fills
    tree->SetListView(second);
    delete first;  // no longer linked: must not reach the tree
    EXPECT_EQ(tree->ListView(), second);
    delete second;
    EXPECT_EQ(tree->ListView(), nullptr);
    tree->ListFiles();  // nothing linked: nothing happens
}

TEST_F(ConstructionTest, TreeDestroyedBeforeItsListView) {
    host::TComponent owner(nullptr);
    auto* tree = new TSorvane(&owner);
    auto* list = new host::TListView(&owner);
    tree->SetListView(list);
    delete tree;  // the list view must not notify a destroyed tree
    delete list;
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(ConstructionTest, TypeInformationAndVirtualConstructor) {
    const host::TClassInfo& info = TSorvane::StaticClassType();
    EXPECT_EQ(info.ClassName, "TSorvane");
    EXPECT_EQ(info.UnitName, "Ludrane");
    EXPECT_EQ(info.Parent, &host::TTreeView::StaticClassType());
    EXPECT_TRUE(info.InheritsFrom(host::TTreeView::StaticClassType()));

    host::TComponent owner(nullptr);
    ASSERT_NE(info.Create, nullptr);
    host::TComponent* made = info.Create(&owner);
    ASSERT_NE(dynamic_cast<TSorvane*>(made), nullptr);
    EXPECT_EQ(made->Owner(), &owner);
    EXPECT_EQ(&made->ClassType(), &info);
}

}  // namespace
}  // namespace sorvanetest
