// The explorer's window in the test's own process: its columns follow the options on the next
// click, the date mask edit reaches the tree, and the status bar reports what happened.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "controls/forms.h"
#include "explorer_session.h"
#include "explorer_window.h"
#include "kernel/drives.h"
#include "rtl/format.h"

namespace explorertest {
namespace {

class ExplorerWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        FDrives = std::make_unique<testsupport::DriveTableGuard>(
            host::LoadDriveTableFile(FMachine.TableFile()));
        std::filesystem::current_path(testsupport::AssetsDir());  // the control's pictures
        ASSERT_TRUE(FLog.Open(FMachine.File("events.log")));
        FWindow = std::make_unique<explorer::ExplorerWindow>(
            FLog, [](host::TComponent* owner) { return new Ludrane::TSorvane(owner); });
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
        FWindow->Refresh();
    }
    void TearDown() override {
        FWindow.reset();
        FDrives.reset();
    }

    host::TTreeNode* TopNode(const std::string& caption) const {
        for (host::TTreeNode* n = FWindow->Tree()->Items()->GetFirstNode(); n;
             n = n->getNextSibling()) {
            if (n->Text() == caption) return n;
        }
        return nullptr;
    }
    host::TTreeNode* Alpha() const {
        host::TTreeNode* drive = TopNode("C: WORK");
        if (!drive) return nullptr;
        drive->Expand(false);
        for (host::TTreeNode* n = drive->getFirstChild(); n; n = n->getNextSibling()) {
            if (n->Text() == "Alpha") return n;
        }
        return nullptr;
    }
    void Click(host::TTreeNode* node) {
        ASSERT_NE(node, nullptr);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(FWindow->Tree()->NodeRect(node, x, y, w, h)) << node->Text();
        QTest::mouseClick(FWindow->Tree()->View()->viewport(), Qt::LeftButton, {},
                          QPoint(x + 8, y + h / 2));
    }
    QAction* Action(const QString& text) const {
        for (QAction* a : FWindow->findChildren<QAction*>()) {
            if (a->text() == text) return a;
        }
        return nullptr;
    }
    std::vector<std::string> ColumnCaptions() const {
        std::vector<std::string> captions;
        for (int i = 0; i < FWindow->List()->ColumnCount(); ++i) {
            captions.push_back(FWindow->List()->Column(i).Caption);
        }
        return captions;
    }
    host::TListItem* Row(const std::string& caption) const {
        host::TListItems* items = FWindow->List()->Items();
        for (int i = 0; i < items->Count(); ++i) {
            if (items->Item(i)->Caption() == caption) return items->Item(i);
        }
        return nullptr;
    }

    TwoDriveMachine FMachine;
    std::unique_ptr<testsupport::DriveTableGuard> FDrives;
    explorer::EventLog FLog;
    std::unique_ptr<explorer::ExplorerWindow> FWindow;
};

TEST_F(ExplorerWindowTest, ColumnsAndDateMaskChangeWithTheNextClick) {
    Click(Alpha());
    using Captions = std::vector<std::string>;
    ASSERT_EQ(ColumnCaptions(), (Captions{"Name", "Size", "Modified"}));
    ASSERT_NE(Row("notes.txt"), nullptr);
    EXPECT_EQ(Row("notes.txt")->SubItems().Strings(0), "100");

    QAction* sizes = Action("&Sizes");
    ASSERT_NE(sizes, nullptr);
    sizes->trigger();
    QLineEdit* mask = FWindow->findChild<QLineEdit*>();
    ASSERT_NE(mask, nullptr);
    mask->setText("yyyy");
    // Only the properties changed: the list keeps its columns and rows until the next click.
    EXPECT_FALSE(FWindow->Tree()->ListOptions().Contains(Ludrane::doShowFileSize));
    EXPECT_EQ(FWindow->Tree()->FileDateTimeMask(), "yyyy");
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name", "Size", "Modified"}));

    Click(Alpha());
    // Without sizes the date is the rows' first sub-item, under the Modified column.
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name", "Modified"}));
    host::TListItem* notes = Row("notes.txt");
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->SubItems().Count(), 1);
    const int year = QFileInfo(QString::fromStdString(FMachine.File("c/Alpha/Notes.TXT")))
                         .lastModified()
                         .date()
                         .year();
    EXPECT_EQ(notes->SubItems().Strings(0), std::to_string(year));
}

TEST_F(ExplorerWindowTest, StatusBarShowsStatisticsAndProblems) {
    const host::String savedSeparator = host::FormatSettings().ThousandSeparator;
    host::FormatSettings().ThousandSeparator = ".";
    Click(Alpha());
    host::FormatSettings().ThousandSeparator = savedSeparator;
    EXPECT_EQ(FWindow->StatusText().toStdString(), "C:\\Alpha: 3 files, 5.107 bytes");

    Click(TopNode("D: CD-ROM"));
    EXPECT_EQ(FWindow->StatusText().toStdString(), "Drive not available: D:\\");
    EXPECT_FALSE(FindLine(FMachine.File("events.log"), {"OnDriveNotAvailable", "D:\\"}).empty());

    // An exception that reached the message loop goes to the status bar, not to a dialog.
    host::Application->HandleException(host::Exception("disk on fire"));
    EXPECT_EQ(FWindow->StatusText().toStdString(), "Error: disk on fire");
}

TEST_F(ExplorerWindowTest, SizesPastFourGiBAreExactInTheStatusBarTheLogAndTheList) {
    const std::string large = FMachine.File("c/Large");
    std::filesystem::create_directories(large);
    for (const auto& [name, bytes] : {std::pair{"three.bin", uintmax_t{3} << 30},
                                      std::pair{"one.bin", (uintmax_t{1} << 30) + 1}}) {
        std::ofstream(large + "/" + name).close();
        std::filesystem::resize_file(large + "/" + name, bytes);  // sparse: costs no space
    }
    FWindow->Refresh();
    host::TTreeNode* drive = TopNode("C: WORK");
    ASSERT_NE(drive, nullptr);
    drive->Expand(false);
    host::TTreeNode* node = drive->getFirstChild();
    while (node && node->Text() != "Large") node = node->getNextSibling();
    Click(node);

    EXPECT_EQ(FWindow->StatusText().toStdString(), "C:\\Large: 2 files, 4,294,967,297 bytes");
    EXPECT_FALSE(
        FindLine(FMachine.File("events.log"), {"OnChangeDirectory", "C:\\Large", "2", "4294967297"})
            .empty());
    ASSERT_NE(Row("three.bin"), nullptr);
    EXPECT_EQ(Row("three.bin")->SubItems().Strings(0), "3,221,225,472");
}

}  // namespace
}  // namespace explorertest
