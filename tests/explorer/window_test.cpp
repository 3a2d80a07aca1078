// The explorer's window in the test's own process: options and the date mask take effect at
// once, the list follows the keyboard and says why it is empty, and the status bar reports what
// happened.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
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
#include "selection_follower.h"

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
    // Types the mask and confirms it with Enter, as a user does.
    void SetDateMask(const QString& text) {
        QLineEdit* mask = FWindow->findChild<QLineEdit*>("DateMask");
        ASSERT_NE(mask, nullptr);
        mask->setText(text);
        QTest::keyClick(mask, Qt::Key_Return);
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

TEST_F(ExplorerWindowTest, OptionsAndTheDateMaskRelistTheFolderAtOnce) {
    Click(Alpha());
    using Captions = std::vector<std::string>;
    ASSERT_EQ(ColumnCaptions(), (Captions{"Name", "Size", "Modified"}));
    ASSERT_NE(Row("notes.txt"), nullptr);
    EXPECT_EQ(Row("notes.txt")->SubItems().Strings(0), "100");
    // The tree always fills the names; sizes in kilobytes mean nothing without sizes.
    EXPECT_FALSE(Action("&Names")->isEnabled());
    EXPECT_TRUE(Action("&Names")->isChecked());
    EXPECT_TRUE(Action("Sizes in &KB")->isEnabled());

    Action("&Sizes")->trigger();
    EXPECT_FALSE(Action("Sizes in &KB")->isEnabled());
    // Without sizes the date is the rows' first sub-item, under the Modified column.
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name", "Modified"}));
    ASSERT_NE(Row("notes.txt"), nullptr);
    ASSERT_EQ(Row("notes.txt")->SubItems().Count(), 1);

    SetDateMask("yyyy");
    const int year = QFileInfo(QString::fromStdString(FMachine.File("c/Alpha/Notes.TXT")))
                         .lastModified()
                         .date()
                         .year();
    EXPECT_EQ(Row("notes.txt")->SubItems().Strings(0), std::to_string(year));

    Action("&Dates")->trigger();
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name"}));
    EXPECT_EQ(Row("notes.txt")->SubItems().Count(), 0);
    Action("&Sizes")->trigger();
    Action("Sizes in &KB")->trigger();
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name", "Size (KB)"}));
    EXPECT_EQ(Row("data.bin")->SubItems().Strings(0), "4");
}

TEST_F(ExplorerWindowTest, ColumnsFitTheirTextsAndTheLastTakesTheRest) {
    Click(Alpha());
    QTreeView* view = FWindow->List()->View();
    QHeaderView* header = view->header();
    const int last = FWindow->List()->ColumnCount() - 1;
    QTRY_COMPARE_WITH_TIMEOUT(header->sectionViewportPosition(last) + header->sectionSize(last),
                              view->viewport()->width(), 3000);

    const std::string name = "a file whose name is longer than the name column is wide.txt";
    std::ofstream(FMachine.File("c/Alpha/" + name)).close();
    Click(Alpha());
    const int nameWidth = view->fontMetrics().horizontalAdvance(QString::fromStdString(name));
    QTRY_VERIFY_WITH_TIMEOUT(header->sectionSize(0) > nameWidth, 3000);
}

TEST_F(ExplorerWindowTest, AMaskThatShowsNothingIsRefusedAndTheOneInEffectStays) {
    Click(Alpha());
    SetDateMask("yyyy-mm-dd");
    const std::string listed = Row("notes.txt")->SubItems().Strings(1);
    QLineEdit* mask = FWindow->findChild<QLineEdit*>("DateMask");
    QLabel* message = FWindow->findChild<QLabel*>("DateMaskMessage");
    ASSERT_NE(message, nullptr);
    for (const char* bad : {"", "'yyyy'", " -- ", "\"dd\""}) {
        SCOPED_TRACE(bad);
        SetDateMask(bad);
        EXPECT_EQ(FWindow->Tree()->FileDateTimeMask(), "yyyy-mm-dd");
        EXPECT_EQ(Row("notes.txt")->SubItems().Strings(1), listed);
        EXPECT_TRUE(mask->styleSheet().contains("border")) << mask->styleSheet().toStdString();
        EXPECT_FALSE(message->text().isEmpty());
        EXPECT_TRUE(mask->toolTip().contains("yyyy")) << "the mask language is summarised";
    }
    // A weekday alone tells the dates apart too.
    SetDateMask("dddd");
    EXPECT_EQ(FWindow->Tree()->FileDateTimeMask(), "dddd");
    EXPECT_FALSE(mask->styleSheet().contains("border"));
    EXPECT_TRUE(message->text().isEmpty());
}

TEST_F(ExplorerWindowTest, TheListFollowsTheKeyboardAndSaysWhyItIsEmpty) {
    Click(Alpha());
    ASSERT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles);
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "");
    QWidget* tree = FWindow->Tree()->View();

    // Alpha's next sibling is Beta, which holds no files: listed after the pause.
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(FWindow->Tree()->Selected()->Text(), "Beta");
    EXPECT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles) << "not yet";
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->ListMessage(), QString("This folder is empty"), 3000);
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    EXPECT_EQ(FWindow->Tree()->CurrentDirectory(), "C:\\Beta");

    // Without following, arrows only select; Enter and Space enter at once.
    Action("List &follows selection")->trigger();
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::qWait(2 * explorer::SelectionFollower::kPauseMs);
    EXPECT_EQ(FWindow->Tree()->CurrentDirectory(), "C:\\Beta");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        FWindow->List()->Items()->Clear();
        QTest::keyClick(tree, key);
        EXPECT_EQ(FWindow->Tree()->CurrentDirectory(), "C:\\Alpha");
        EXPECT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles) << key;
    }

    // A right click leaves the selection, so nothing is followed and the next release acts on
    // the folder still selected.
    Action("List &follows selection")->trigger();
    host::TTreeNode* beta = Alpha()->getNextSibling();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(FWindow->Tree()->NodeRect(beta, x, y, w, h));
    QTest::mouseClick(FWindow->Tree()->View()->viewport(), Qt::RightButton, {},
                      QPoint(x + 8, y + h / 2));
    QTest::qWait(2 * explorer::SelectionFollower::kPauseMs);
    EXPECT_EQ(FWindow->Tree()->Selected()->Text(), "Alpha");
    EXPECT_EQ(FWindow->Tree()->CurrentDirectory(), "C:\\Alpha");
}

TEST_F(ExplorerWindowTest, AFolderThatCannotBeEnteredEmptiesTheList) {
    Click(Alpha());
    ASSERT_GT(FWindow->List()->Items()->Count(), 0);
    Click(TopNode("D: CD-ROM"));
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "D:\\ has no medium");

    Click(Alpha());
    ASSERT_GT(FWindow->List()->Items()->Count(), 0);
    std::filesystem::remove_all(FMachine.File("c/Alpha"));
    QTest::keyClick(FWindow->Tree()->View(), Qt::Key_Return);
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "C:\\Alpha: folder not found");

    // Switched off, the list says so instead of keeping rows that no click refreshes.
    Action("File &list")->trigger();
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "The file list is off (View, File list)");
    Click(TopNode("C: WORK"));
    QCoreApplication::processEvents();
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    Action("File &list")->trigger();
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "");
    EXPECT_NE(Row("root.txt"), nullptr) << "switched on, the folder entered meanwhile is listed";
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
