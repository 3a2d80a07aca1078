#pragma once
// Shared set-up of the TSorvane suites: a working folder holding the five images and made
// current, drives of temporary folders, and small views of the tree that show the test's own
// drives under the test's own letters (sorvane_platform.h says why they can differ).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ludrane.h"
#include "controls/controls.h"
#include "controls/forms.h"
#include "kernel/drives.h"
#include "rtl/files.h"
#include "sorvane_platform.h"
#include "support/fixtures.h"

namespace sorvanetest {

namespace fs = std::filesystem;
using Ludrane::TSorvane;

inline const char* const ImageFileNames[] = {"folderclosed.bmp", "folderopen.bmp", "harddisk.bmp",
                                             "shareddrive.bmp", "cdrom.bmp"};

// Copies the image files (all, or all but one) into Folder.
inline void CopyImages(const fs::path& folder, const std::string& leaveOut = "") {
    fs::create_directories(folder);
    for (const char* name : ImageFileNames)
        if (name != leaveOut)
            fs::copy_file(testsupport::AssetsDir() / name, folder / name,
                          fs::copy_options::overwrite_existing);
}

inline host::TDriveEntry Drive(char letter, host::UINT type, const fs::path& folder,
                               const std::string& label = "") {
    host::TDriveEntry entry;
    entry.Letter = letter;
    entry.Type = type;
    entry.Folder = folder.string();
    entry.Label = label;
    return entry;
}

// The test's drive nodes, in the tree's order.
inline std::vector<host::TTreeNode*> TestDriveNodes(const host::TCustomTreeView& tree) {
    std::vector<host::TTreeNode*> nodes;
    for (int i = 0; i < tree.Items()->TopLevelCount(); ++i)
        if (IsTestDrive(tree.Items()->TopLevel(i))) nodes.push_back(tree.Items()->TopLevel(i));
    return nodes;
}
inline int TopLevelCount(const host::TCustomTreeView& tree) {
    return static_cast<int>(TestDriveNodes(tree).size());
}
// The test's I-th drive node, or none.
inline host::TTreeNode* TopLevel(const host::TCustomTreeView& tree, int i) {
    const auto nodes = TestDriveNodes(tree);
    return i >= 0 && i < static_cast<int>(nodes.size()) ? nodes[i] : nullptr;
}
// A node's caption under the test's letters.
inline std::string Caption(const host::TTreeNode* node) {
    return node->Level() == 0 ? InTestLetters(node->Text()) : node->Text();
}
// The working directory under the test's letters.
inline std::string CurrentDir() {
    return InTestLetters(host::GetCurrentDir());
}

// The tree as indented captions, one node a line; "+" marks a node that has children.
inline std::string Dump(const host::TCustomTreeView& tree) {
    std::string out;
    std::function<void(host::TTreeNode*)> walk = [&](host::TTreeNode* node) {
        out += std::string(2 * node->Level(), ' ') + Caption(node);
        if (node->HasChildren()) out += " +";
        out += '\n';
        for (auto* c = node->getFirstChild(); c; c = node->GetNextChild(c)) walk(c);
    };
    for (host::TTreeNode* drive : TestDriveNodes(tree)) walk(drive);
    return out;
}

// The node reached through captions from the top ("C: ", "Aaa", "Bbb"), or none.
inline host::TTreeNode* FindNode(const host::TCustomTreeView& tree,
                                 const std::vector<std::string>& captions) {
    host::TTreeNode* node = nullptr;
    for (const std::string& caption : captions) {
        host::TTreeNode* next = nullptr;
        if (!node) {
            for (host::TTreeNode* drive : TestDriveNodes(tree))
                if (!next && Caption(drive) == caption) next = drive;
        } else {
            for (auto* c = node->getFirstChild(); c && !next; c = node->GetNextChild(c))
                if (c->Text() == caption) next = c;
        }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// Records every search the component starts, for the lifetime of the object.
class SearchLog {
  public:
    SearchLog() {
        host::SetFindFirstObserver([this](const host::String& mask, int attr) {
            Masks.push_back(InTestLetters(mask));
            Attrs.push_back(attr);
            if (OnSearch) OnSearch(Masks.back());
        });
    }
    ~SearchLog() { host::SetFindFirstObserver(nullptr); }
    SearchLog(const SearchLog&) = delete;
    SearchLog& operator=(const SearchLog&) = delete;

    int CountOf(const std::string& mask) const {
        int n = 0;
        for (const auto& m : Masks) n += m == mask;
        return n;
    }

    std::vector<std::string> Masks;
    std::vector<int> Attrs;
    std::function<void(const std::string&)> OnSearch;
};

class SorvaneTest : public ::testing::Test {
  protected:
    SorvaneTest() {
        ImagesDir = Temp.path() / "images";
        CopyImages(ImagesDir);
        fs::current_path(ImagesDir);
        host::Screen->SetCursor(host::crDefault);
    }
    ~SorvaneTest() override {
        host::Screen->SetCursor(host::crDefault);
        host::SetFindFirstObserver(nullptr);
    }

    void UseDrives(std::vector<host::TDriveEntry> drives) { Drives.Use(std::move(drives)); }
    // A folder below the temporary folder, for a drive or a tree of folders.
    fs::path Folder(const std::string& relative) const { return Temp.mkdir(relative); }
    fs::path File(const std::string& relative, size_t bytes = 0) const {
        return Temp.file(relative, bytes);
    }

    testsupport::TempDir Temp;
    TestDrives Drives;
    fs::path ImagesDir;
};

// A shown form holding a TSorvane and a list view, for real mouse and key input.
class ShownSorvaneTest : public SorvaneTest {
  protected:
    ShownSorvaneTest() {
        Form = std::make_unique<host::TForm>(nullptr);
        Form->SetBounds(0, 0, 640, 480);
        Tree = new TSorvane(Form.get());
        Tree->SetParent(Form.get());
        Tree->SetBounds(0, 0, 300, 480);
        List = new host::TListView(Form.get());
        List->SetParent(Form.get());
        List->SetBounds(300, 0, 340, 480);
        Tree->SetListView(List);
        Form->Show();
        EXPECT_TRUE(WaitShown(Form.get()));
    }
    ~ShownSorvaneTest() override { Form.reset(); }

    // Left click in the middle of a node's row; the node is made visible first.
    void Click(host::TTreeNode* node, TButton button = TButton::Left, bool control = false) {
        ASSERT_NE(node, nullptr);
        for (auto* p = node->Parent(); p; p = p->Parent()) p->Expand(false);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(Tree->NodeRect(node, x, y, w, h)) << node->Text();
        ClickAt(Tree, x + w / 2, y + h / 2, button, control);
    }
    // A click below the last row: no node under the pointer.
    void ClickEmptyArea() {
        int width = 0, height = 0;
        ClientSize(Tree, width, height);
        ClickAt(Tree, width / 2, height - 5);
    }
    // A left release below the last row, with no press before it.
    void ReleaseInEmptyArea() {
        int width = 0, height = 0;
        ClientSize(Tree, width, height);
        ReleaseAt(Tree, width / 2, height - 5);
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < List->Items()->Count(); ++i)
            rows.push_back(List->Items()->Item(i)->Caption());
        return rows;
    }

    std::unique_ptr<host::TForm> Form;
    TSorvane* Tree = nullptr;
    host::TListView* List = nullptr;
};

}  // namespace sorvanetest
