// The folder tree on Windows: drives of the system, the native tree control's own input
// handling between the user's click and the component's reaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Ludrane.h"
#include "controls/comctrls.h"
#include "controls/controls.h"
#include "controls/forms.h"
#include "rtl/files.h"
#include "support/fixtures.h"
#include "support/win32/input.h"
#include "support/win32/wine_drives.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport::win32input;

constexpr unsigned kFixed = 3;  // DRIVE_FIXED
constexpr unsigned kCdrom = 5;  // DRIVE_CDROM

class ShownSorvane : public testing::Test {
  protected:
    ShownSorvane()
        : Disk('P', kFixed, testsupport::HostPathOf(Temp.mkdir("disk"))),
          NoMedium('N', kCdrom, testsupport::HostPathOf(Temp.path() / "missing")) {
        Temp.mkdir("disk/Alpha/Inner/Deep");
        Temp.mkdir("disk/Beta");
        std::ofstream(Temp.path() / "disk/Alpha/a.txt") << "hello";
        std::ofstream(Temp.path() / "disk/Alpha/b.txt") << "x";
        // The control reads its pictures from the current folder when it is made.
        const fs::path images = Temp.mkdir("images");
        for (const char* name :
             {"folderclosed.bmp", "folderopen.bmp", "harddisk.bmp", "shareddrive.bmp", "cdrom.bmp"})
            fs::copy_file(testsupport::AssetsDir() / name, images / name);
        fs::current_path(images);

        Form = std::make_unique<host::TForm>(nullptr);
        Form->SetBounds(20, 20, 640, 400);
        Tree = new Ludrane::TSorvane(Form.get());
        Tree->SetParent(Form.get());
        Tree->SetBounds(0, 0, 300, 400);
        List = new host::TListView(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(300, 0, 340, 400);
        Tree->SetListView(List);
        Tree->SetListOptions({Ludrane::doShowFileList, Ludrane::doShowFileName});
        Tree->SetOnChangeDirectory([this](host::String dir) { Events.push_back("change " + dir); });
        Tree->SetOnDriveNotAvailable(
            [this](host::String dir) { Events.push_back("not available " + dir); });
        Form->Show();
        Tree->execute();
        Pump();
    }
    ~ShownSorvane() override {
        Form.reset();
        fs::current_path(Temp.path().root_path());  // the folder goes with Temp
    }

    // The node under a drive (its caption starts with the letter) reached through captions.
    host::TTreeNode* Node(char letter, const std::vector<std::string>& path = {}) const {
        host::TTreeNodes* items = Tree->Items();
        host::TTreeNode* node = nullptr;
        for (int i = 0; i < items->TopLevelCount() && !node; ++i)
            if (items->TopLevel(i)->Text().rfind(std::string(1, letter) + ":", 0) == 0)
                node = items->TopLevel(i);
        for (const std::string& caption : path) {
            if (!node) return nullptr;
            node->Expand(false);
            host::TTreeNode* child = node->getFirstChild();
            while (child && child->Text() != caption) child = node->GetNextChild(child);
            node = child;
        }
        return node;
    }
    void Click(host::TTreeNode* node, bool real = false) {
        ASSERT_NE(node, nullptr);
        int x = 0, y = 0;
        ASSERT_TRUE(NodeCentre(Tree, node, x, y)) << node->Text();
        real ? RealClick(Tree, x, y) : PostClick(Tree, x, y);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < List->Items()->Count(); ++i)
            rows.push_back(List->Items()->Item(i)->Caption());
        return rows;
    }

    testsupport::TempDir Temp;
    testsupport::WineDrive Disk;
    testsupport::WineDrive NoMedium;
    std::unique_ptr<host::TForm> Form;
    Ludrane::TSorvane* Tree = nullptr;
    host::TListView* List = nullptr;
    std::vector<std::string> Events;
};

// A plain click on a folder: the native control selects it, then the release makes it the
// current folder and lists it, whether the click was posted or came through the input queue.
TEST_F(ShownSorvane, AClickOnAFolderMakesItCurrentAndListsIt) {
    for (bool real : {false, true}) {
        SCOPED_TRACE(real ? "through the input queue" : "posted");
        Events.clear();
        Click(Node('P', {"Beta"}), real);
        Click(Node('P', {"Alpha"}), real);
        EXPECT_EQ(Events, (std::vector<std::string>{"change P:\\Beta", "change P:\\Alpha"}));
        EXPECT_EQ(Rows(), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(host::GetCurrentDir(), "P:\\Alpha");
    }
}

TEST_F(ShownSorvane, ADriveWithoutAMediumIsReportedAndChangesNothing) {
    Click(Node('P', {"Alpha"}));
    Events.clear();
    Click(Node('N'));
    EXPECT_EQ(Events, std::vector<std::string>{"not available N:\\"});
    EXPECT_EQ(host::GetCurrentDir(), "P:\\Alpha");
}

// Expanding a folder by the keyboard loads its subfolders' children, so their expand signs
// are right before they are opened.
TEST_F(ShownSorvane, ExpandingByTheKeyboardLoadsOneLevelAhead) {
    host::TTreeNode* alpha = Node('P', {"Alpha"});
    ASSERT_NE(alpha, nullptr);
    Click(alpha);
    ASSERT_EQ(Tree->Selected(), alpha);
    Tree->SetFocus();
    PostKey(Tree, host::VK_RIGHT);
    ASSERT_TRUE(alpha->Expanded());
    host::TTreeNode* inner = alpha->getFirstChild();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Text(), "Inner");
    EXPECT_TRUE(inner->HasChildren());                                // Deep, loaded ahead
    EXPECT_EQ(Events, std::vector<std::string>{"change P:\\Alpha"});  // keys change no folder
}

TEST_F(ShownSorvane, AHandlerMayDestroyTheControlDuringAClick) {
    Tree->SetOnChangeDirectory([this](host::String) {
        delete Tree;
        Tree = nullptr;
    });
    host::TTreeNode* alpha = Node('P', {"Alpha"});
    ASSERT_NE(alpha, nullptr);
    int x = 0, y = 0;
    ASSERT_TRUE(NodeCentre(Tree, alpha, x, y));
    PostClick(Tree, x, y);
    EXPECT_EQ(Tree, nullptr);
    Pump();
    EXPECT_EQ(Rows(), std::vector<std::string>{});  // the list was never filled
}

}  // namespace
