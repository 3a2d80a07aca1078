#pragma once
// Shared set-up of the TSorvane suites: a working folder holding the five images and made
// current, a drive table of temporary folders, and small views of the tree.
#include <gtest/gtest.h>

#include <QPoint>
#include <QTreeView>
#include <QtTest/QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Ludrane.h"
#include "controls/controls.h"
#include "controls/forms.h"
#include "controls/qt/qtcontrols.h"
#include "kernel/drives.h"
#include "rtl/files.h"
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

// The tree as indented captions, one node a line; "+" marks a node that has children.
inline std::string Dump(const host::TCustomTreeView& tree) {
    std::string out;
    std::function<void(host::TTreeNode*)> walk = [&](host::TTreeNode* node) {
        out += std::string(2 * node->Level(), ' ') + node->Text();
        if (node->HasChildren()) out += " +";
        out += '\n';
        for (auto* c = node->getFirstChild(); c; c = node->GetNextChild(c)) walk(c);
    };
    for (int i = 0; i < tree.Items()->TopLevelCount(); ++i) walk(tree.Items()->TopLevel(i));
    return out;
}

// The node reached through captions from the top ("C: ", "Aaa", "Bbb"), or none.
inline host::TTreeNode* FindNode(const host::TCustomTreeView& tree,
                                 const std::vector<std::string>& captions) {
    host::TTreeNode* node = nullptr;
    for (const std::string& caption : captions) {
        host::TTreeNode* next = nullptr;
        if (!node) {
            for (int i = 0; i < tree.Items()->TopLevelCount() && !next; ++i)
                if (tree.Items()->TopLevel(i)->Text() == caption) next = tree.Items()->TopLevel(i);
        } else {
            for (auto* c = node->getFirstChild(); c && !next; c = node->GetNextChild(c))
                if (c->Text() == caption) next = c;
        }
        if (!next) return nullptr;
        node = next;
    }
    return node;
}

// Runs Action at the next turn of the message loop (inside the component's work, when the
// component is what turns it).
inline void Post(std::function<void()> action) {
    QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

// Records every search the component starts, for the lifetime of the object.
class SearchLog {
  public:
    SearchLog() {
        host::SetFindFirstObserver([this](const host::String& mask, int attr) {
            Masks.push_back(mask);
            Attrs.push_back(attr);
            if (OnSearch) OnSearch(mask);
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
    SorvaneTest() : Guard(std::vector<host::TDriveEntry>{}) {
        ImagesDir = Temp.path() / "images";
        CopyImages(ImagesDir);
        fs::current_path(ImagesDir);
        host::Screen->SetCursor(host::crDefault);
    }
    ~SorvaneTest() override {
        host::Screen->SetCursor(host::crDefault);
        host::SetFindFirstObserver(nullptr);
    }

    void UseDrives(std::vector<host::TDriveEntry> drives) {
        host::SetDriveTable(std::move(drives));
    }
    // A folder below the temporary folder, for a drive or a tree of folders.
    fs::path Folder(const std::string& relative) const { return Temp.mkdir(relative); }
    fs::path File(const std::string& relative, size_t bytes = 0) const {
        return Temp.file(relative, bytes);
    }

    testsupport::TempDir Temp;
    testsupport::DriveTableGuard Guard;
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
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host::qt::WidgetOf(Form.get())));
    }
    ~ShownSorvaneTest() override { Form.reset(); }

    // Left click in the middle of a node's row; the node is made visible first.
    void Click(host::TTreeNode* node, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(node, nullptr);
        for (auto* p = node->Parent(); p; p = p->Parent()) p->Expand(false);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(Tree->NodeRect(node, x, y, w, h)) << node->Text();
        QTest::mouseClick(host::qt::ViewOf(Tree)->viewport(), button, {},
                          QPoint(x + w / 2, y + h / 2));
    }
    // A click below the last row: no node under the pointer.
    void ClickEmptyArea() {
        QWidget* viewport = host::qt::ViewOf(Tree)->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {},
                          QPoint(viewport->width() / 2, viewport->height() - 5));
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
