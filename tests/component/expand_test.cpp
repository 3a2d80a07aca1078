// Expansion keeps the tree one level ahead of what is open.
#include "kernel/windows.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

class ExpandTest : public ShownSorvaneTest {
  protected:
    ExpandTest() {
        const fs::path c = Folder("c");
        for (const char* dir : {"Top/Loaded/Next", "Top/Filled/Deeper/Deepest", "Top/Bare"})
            fs::create_directories(c / dir);
        File("c/Top/Bare/only-a-file.txt", 4);
        File("c/Top/Filled/also.txt", 4);
        UseDrives({Drive('C', host::DRIVE_FIXED, c)});
        Tree->execute();
    }
};

TEST_F(ExpandTest, DriveNodeAddsNothing) {
    const std::string before = Dump(*Tree);
    SearchLog log;
    TopLevel(*Tree, 0)->Expand(false);
    EXPECT_TRUE(TopLevel(*Tree, 0)->Expanded());
    EXPECT_EQ(Dump(*Tree), before);
    EXPECT_TRUE(log.Masks.empty());
}

TEST_F(ExpandTest, FolderNodeLoadsTheLevelBelowItsChildrenOnce) {
    host::TTreeNode* top = FindNode(*Tree, {"C: ", "Top"});
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->Count(), 3);
    int childrenSeenByOnExpanded = -1;
    Tree->OnExpanded = [&](host::TObject*, host::TTreeNode* node) {
        if (node == top)
            childrenSeenByOnExpanded = FindNode(*Tree, {"C: ", "Top", "Filled"})->Count();
    };
    top->Expand(false);
    EXPECT_EQ(childrenSeenByOnExpanded, 0);  // the application hears of it before loading
    EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
    const std::string once = Dump(*Tree);
    EXPECT_NE(once.find("      Next\n"), std::string::npos) << once;
    EXPECT_NE(once.find("      Deeper\n"), std::string::npos) << once;
    EXPECT_NE(once.find("    Bare\n"), std::string::npos) << once;  // files only: no button

    // A folder added below a loaded node shows only after a rebuild: nothing is reloaded.
    fs::create_directories(Temp.path() / "c/Top/Loaded/Later");
    top->Collapse(false);
    top->Expand(false);
    EXPECT_EQ(Dump(*Tree), once);

    // A child that has children already is left alone: expanding Loaded adds Next's level.
    host::TTreeNode* loaded = FindNode(*Tree, {"C: ", "Top", "Loaded"});
    SearchLog log;
    loaded->Expand(false);
    EXPECT_EQ(log.Masks, std::vector<std::string>{"C:\\Top\\Loaded\\Next\\*.*"});
    EXPECT_EQ(loaded->Count(), 1);
}

}  // namespace
}  // namespace sorvanetest
