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
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "controls/forms.h"
#include "controls/qt/qtcontrols.h"
#include "explorer_session.h"
#include "explorer_window.h"
#include "kernel/drives.h"
#include "rtl/format.h"
#include "selection_follower.h"
#include "tree_state.h"

namespace explorertest {
namespace {

// Fixture for the tests that drive a real window by mouse and keyboard events. Tests reach nodes,
// rows and actions by their visible texts through the helpers below, so a renamed menu item or
// drive label makes a lookup return null.
class ExplorerWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // The machine's drive table goes in before the window is built, and the window is filled
        // by Refresh only after it is on screen. A failed ASSERT in this method makes GoogleTest
        // skip the test body but still run TearDown, where resetting an empty pointer does
        // nothing.
        FDrives = std::make_unique<testsupport::DriveTableGuard>(
            host::LoadDriveTableFile(FMachine.TableFile()));
        std::filesystem::current_path(testsupport::AssetsDir());  // the control's pictures
        ASSERT_TRUE(FLog.Open(FMachine.File("events.log")));
        FWindow = std::make_unique<explorer::ExplorerWindow>(
            FLog, [](host::TComponent* owner) { return new Ludrane::TSorvane(owner); });
        FWindow->show();
        // Clicks are aimed at rectangles the views report, so the window has to be laid out and
        // exposed first. The call gives false on a timeout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
        FWindow->Refresh();
    }
    void TearDown() override {
        // The window goes first, while the drive table and the open log still exist. The log and
        // the machine's files are members and outlive this method.
        FWindow.reset();
        FDrives.reset();
    }

    host::TTreeNode* TopNode(const std::string& caption) const {
        // Walks the top level by sibling links, without looking into children. The caption must
        // match in full, drive letter and label together.
        for (host::TTreeNode* n = FWindow->Tree()->Items()->GetFirstNode(); n;
             n = n->getNextSibling()) {
            if (n->Text() == caption) return n;
        }
        return nullptr;
    }
    // A folder of drive C: by its caption, the drive opened; none when there is none.
    host::TTreeNode* FolderOfC(const std::string& caption) const {
        host::TTreeNode* drive = TopNode("C: WORK");
        if (!drive) return nullptr;
        // The drive is opened before its children are read, so callers need no earlier click on
        // it. Only direct children are compared, not deeper folders.
        drive->Expand(false);
        for (host::TTreeNode* n = drive->getFirstChild(); n; n = n->getNextSibling()) {
            if (n->Text() == caption) return n;
        }
        return nullptr;
    }
    // Looked up anew on each call, so no test has to keep a node pointer across a Refresh that
    // rebuilds the tree.
    host::TTreeNode* Alpha() const { return FolderOfC("Alpha"); }
    void Click(host::TTreeNode* node) {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // after the failure is recorded.
        ASSERT_NE(node, nullptr);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(FWindow->Tree()->NodeRect(node, x, y, w, h)) << node->Text();
        // The event goes to the viewport because the node's rectangle is used in viewport
        // coordinates. Eight pixels in from the left edge and half the height down, a node at y 40
        // with height 20 is clicked at y 50.
        QTest::mouseClick(host::qt::ViewOf(FWindow->Tree())->viewport(), Qt::LeftButton, {},
                          QPoint(x + 8, y + h / 2));
    }
    QAction* Action(const QString& text) const {
        // The text is compared with its ampersand, so moving a mnemonic to another letter breaks
        // the lookup just as renaming the action does.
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
        // setText replaces the old mask as a whole instead of adding to it. The Return key that
        // follows is what confirms the new one.
        mask->setText(text);
        QTest::keyClick(mask, Qt::Key_Return);
    }
    // Names in the order the list holds them, which is what the sorting tests compare.
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        host::TListItems* items = FWindow->List()->Items();
        for (int i = 0; i < items->Count(); ++i) names.push_back(items->Item(i)->Caption());
        return names;
    }
    host::TListItem* Row(const std::string& caption) const {
        // A negative row means the caption is not listed. It is turned into null here so that
        // tests can assert on the pointer.
        const int row = explorer::RowOfCaption(*FWindow->List(), caption);
        return row < 0 ? nullptr : FWindow->List()->Items()->Item(row);
    }

    // Declared first and so destroyed last: the table file, the log file and the folders shown in
    // the window all lie in this machine.
    TwoDriveMachine FMachine;
    std::unique_ptr<testsupport::DriveTableGuard> FDrives;
    explorer::EventLog FLog;
    std::unique_ptr<explorer::ExplorerWindow> FWindow;
};

TEST_F(ExplorerWindowTest, OptionsAndTheDateMaskRelistTheFolderAtOnce) {
    Click(Alpha());
    using Captions = std::vector<std::string>;
    // The parentheses around the braced list are needed, because the macro would otherwise take
    // the commas inside it as separate arguments.
    ASSERT_EQ(ColumnCaptions(), (Captions{"Name", "Size", "Modified"}));
    ASSERT_NE(Row("notes.txt"), nullptr);
    // The name is the row's caption, so sub-item 0 belongs to column 1, the size.
    EXPECT_EQ(Row("notes.txt")->SubItems().Strings(0), "100");
    // The tree always fills the names; sizes in kilobytes mean nothing without sizes.
    EXPECT_FALSE(Action("&Names")->isEnabled());
    EXPECT_TRUE(Action("&Names")->isChecked());
    // A disabled action can still be changed by code. The check mark must spring back, so that the
    // tree's need for names holds on that path too.
    Action("&Names")->setChecked(false);  // as settings written by hand would
    EXPECT_TRUE(Action("&Names")->isChecked());
    EXPECT_TRUE(Action("Sizes in &KB")->isEnabled());

    // The actions are toggles and their state carries through the test: this turns sizes off, and
    // the second trigger further down turns them on again.
    Action("&Sizes")->trigger();
    EXPECT_FALSE(Action("Sizes in &KB")->isEnabled());
    // Without sizes the date is the rows' first sub-item, under the Modified column.
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name", "Modified"}));
    ASSERT_NE(Row("notes.txt"), nullptr);
    ASSERT_EQ(Row("notes.txt")->SubItems().Count(), 1);

    SetDateMask("yyyy");
    // The expected year is read from the file itself, so the test does not depend on the day it
    // runs. On disk the name has capitals, while the list shows it in lower case.
    const int year = QFileInfo(QString::fromStdString(FMachine.File("c/Alpha/Notes.TXT")))
                         .lastModified()
                         .date()
                         .year();
    EXPECT_EQ(Row("notes.txt")->SubItems().Strings(0), std::to_string(year));

    Action("&Dates")->trigger();
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name"}));
    EXPECT_EQ(Row("notes.txt")->SubItems().Count(), 0);
    // Sizes come back first, because the kilobyte option is enabled only along with them. data.bin
    // has 5,000 bytes, which is 4 whole kilobytes of 1,024 and 904 left over, so the 4 shows that
    // the size is rounded down.
    Action("&Sizes")->trigger();
    Action("Sizes in &KB")->trigger();
    EXPECT_EQ(ColumnCaptions(), (Captions{"Name", "Size (KB)"}));
    EXPECT_EQ(Row("data.bin")->SubItems().Strings(0), "4");
}

TEST_F(ExplorerWindowTest, ColumnsFitTheirTextsAndTheLastTakesTheRest) {
    Click(Alpha());
    QTreeView* view = host::qt::ViewOf(FWindow->List());
    QHeaderView* header = view->header();
    const int last = FWindow->List()->ColumnCount() - 1;
    // The right edge of the last column must meet the right edge of the viewport. It is polled
    // because column widths may settle only after further events are processed.
    QTRY_COMPARE_WITH_TIMEOUT(header->sectionViewportPosition(last) + header->sectionSize(last),
                              view->viewport()->width(), 3000);

    const std::string name = "a file whose name is longer than the name column is wide.txt";
    std::ofstream(FMachine.File("c/Alpha/" + name)).close();
    // Alpha is already selected, and clicking it again must still list the new file.
    Click(Alpha());
    const int nameWidth = view->fontMetrics().horizontalAdvance(QString::fromStdString(name));
    // The column must be wider than the bare text, since a cell also needs room for its margins.
    QTRY_VERIFY_WITH_TIMEOUT(header->sectionSize(0) > nameWidth, 3000);
}

TEST_F(ExplorerWindowTest, AMaskThatShowsNothingIsRefusedAndTheOneInEffectStays) {
    Click(Alpha());
    SetDateMask("yyyy-mm-dd");
    // With sizes and dates both shown, sub-item 1 is the date. Its text is kept to prove that a
    // refused mask leaves the rows as they were.
    const std::string listed = Row("notes.txt")->SubItems().Strings(1);
    QLineEdit* mask = FWindow->findChild<QLineEdit*>("DateMask");
    QLabel* message = FWindow->findChild<QLabel*>("DateMaskMessage");
    ASSERT_NE(message, nullptr);
    // None of these holds a date field outside quotes: quoted letters are literal text, and blanks
    // and dashes are separators. Such a mask would give the same text for every file.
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
    // An accepted mask also has to clear the border and the message left by the last refused one.
    EXPECT_EQ(FWindow->Tree()->FileDateTimeMask(), "dddd");
    EXPECT_FALSE(mask->styleSheet().contains("border"));
    EXPECT_TRUE(message->text().isEmpty());
}

TEST_F(ExplorerWindowTest, TheListFollowsTheKeyboardAndSaysWhyItIsEmpty) {
    Click(Alpha());
    ASSERT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles);
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "");
    QWidget* tree = host::qt::ViewOf(FWindow->Tree());

    // Alpha's next sibling is Beta, which holds no files: listed after the pause.
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(FWindow->Tree()->Selected()->Text(), "Beta");
    // Checked before the pause is over: the selection has moved to Beta, but the rows are still
    // Alpha's.
    EXPECT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles) << "not yet";
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->ListMessage(), QString("This folder is empty"), 3000);
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    EXPECT_EQ(FWindow->Tree()->CurrentDirectory(), "C:\\Beta");

    // Without following, arrows only select; Enter and Space enter at once.
    Action("List &follows selection")->trigger();
    QTest::keyClick(tree, Qt::Key_Up);
    // Twice the follower's pause is long enough for a wrongly started follow to show up, which
    // makes the unchanged directory meaningful.
    QTest::qWait(2 * explorer::SelectionFollower::kPauseMs);
    EXPECT_EQ(FWindow->Tree()->CurrentDirectory(), "C:\\Beta");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        // The rows are cleared before each key, because on the second round C:\Alpha is already
        // the current directory and a full list would otherwise prove nothing.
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
    QTest::mouseClick(host::qt::ViewOf(FWindow->Tree())->viewport(), Qt::RightButton, {},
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
    // The folder disappears from disk while its node stays selected, so Return tries to enter a
    // path that no longer exists.
    std::filesystem::remove_all(FMachine.File("c/Alpha"));
    QTest::keyClick(host::qt::ViewOf(FWindow->Tree()), Qt::Key_Return);
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "C:\\Alpha: folder not found");

    // Switched off, the list says so instead of keeping rows that no click refreshes.
    Action("File &list")->trigger();
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "The file list is off (View, File list)");
    Click(TopNode("C: WORK"));
    // Pending events run first, so that a listing put off to the message loop would be caught too.
    QCoreApplication::processEvents();
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    Action("File &list")->trigger();
    EXPECT_EQ(FWindow->ListMessage().toStdString(), "");
    EXPECT_NE(Row("root.txt"), nullptr) << "switched on, the folder entered meanwhile is listed";
}

TEST_F(ExplorerWindowTest, AHeaderClickSortsByNumbersAndTimesAndTheChoiceIsKept) {
    // Names, sizes and days of the month each give another order than the true one.
    const std::string folder = FMachine.File("c/Sorted");
    std::filesystem::create_directories(folder);
    // Noon in UTC keeps the day of the month the same in local zones less than twelve hours away,
    // which the "dd" mask relies on.
    const auto day = [](int month, int mday) {
        const std::chrono::system_clock::time_point noon =
            std::chrono::sys_days{std::chrono::year{2020} / month / mday} + std::chrono::hours{12};
        return std::filesystem::file_time_type::clock::from_sys(noon);
    };
    const struct {
        const char* Name;
        uintmax_t Bytes;
        std::filesystem::file_time_type Written;
    } files[] = {{"a.txt", 10, day(2, 1)}, {"b.txt", 9, day(1, 31)}, {"c.txt", 100, day(3, 2)}};
    for (const auto& f : files) {
        std::ofstream(folder + "/" + f.Name).close();
        std::filesystem::resize_file(folder + "/" + f.Name, f.Bytes);
        // The time is set last, because resizing a file changes its modification time.
        std::filesystem::last_write_time(folder + "/" + f.Name, f.Written);
    }
    FWindow->Refresh();
    Click(FolderOfC("Sorted"));
    SetDateMask("dd");  // text order: 01, 02, 31
    using Names = std::vector<std::string>;
    ASSERT_EQ(RowNames(), (Names{"a.txt", "b.txt", "c.txt"}));

    // The clicks run in this order and build on each other: a new column starts ascending, the
    // same one again reverses. As text, both sizes (10, 100, 9) and days (01, 02, 31) would give
    // a, c, b instead of b, a, c.
    const struct {
        int Column;
        Names Order;
    } clicks[] = {
        {1, {"b.txt", "a.txt", "c.txt"}},  // 9 before 10 before 100 bytes
        {1, {"c.txt", "a.txt", "b.txt"}},  // again: reversed
        {2, {"b.txt", "a.txt", "c.txt"}},  // 31 January, 1 February, 2 March
        {0, {"a.txt", "b.txt", "c.txt"}}, {0, {"c.txt", "b.txt", "a.txt"}},
        {2, {"b.txt", "a.txt", "c.txt"}},
    };
    QHeaderView* header = host::qt::ViewOf(FWindow->List())->header();
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.Column);
        // Ten pixels into the section keeps the press away from the border, where a drag would
        // resize the column. The position is read again for each click.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(click.Column) + 10, header->height() / 2));
        EXPECT_EQ(RowNames(), click.Order);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), click.Column);
    }

    // Kept across listings: another click (sorted before the rows are ever shown), another
    // mask, a switched-off column, and its return.
    std::ofstream(folder + "/0.txt").close();  // the newest, and first by name
    Click(FolderOfC("Sorted"));
    EXPECT_EQ(RowNames(), (Names{"b.txt", "a.txt", "c.txt", "0.txt"}));
    std::filesystem::remove(folder + "/0.txt");
    // The removed file vanishes from the rows only through this new listing, so the result shows
    // both the relisting and the kept order.
    SetDateMask("yyyy-mm-dd");
    EXPECT_EQ(RowNames(), (Names{"b.txt", "a.txt", "c.txt"}));
    Action("&Dates")->trigger();
    EXPECT_FALSE(header->isSortIndicatorShown()) << "no column sorts by time";
    Action("&Dates")->trigger();
    EXPECT_EQ(RowNames(), (Names{"b.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(header->sortIndicatorSection(), 2);
}

TEST(ExplorerSizeText, ReadsTheNumberWhateverTheGrouping) {
    const std::pair<const char*, int64_t> cases[] = {
        {"0", 0},
        {"1,234,567", 1234567},
        {"1.234.567", 1234567},
        {"1\u00a0234\u00a0567", 1234567},  // a no-break space, in UTF-8
        {"-1,536", -1536},
        {"4,294,967,297", 4294967297},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(explorer::SizeOfText(text), value) << text;
}

TEST_F(ExplorerWindowTest, StatusBarShowsStatisticsAndProblems) {
    const host::String savedSeparator = host::FormatSettings().ThousandSeparator;
    // The separator is global to the process and is used while the click builds the status text.
    // It is put back right after, before any check can fail.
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
    // 3,221,225,472 and 1,073,741,825 bytes add up to 4,294,967,297, which a 32-bit sum would turn
    // into 1. The first is also too large for a signed 32-bit number by itself.
    for (const auto& [name, bytes] : {std::pair{"three.bin", uintmax_t{3} << 30},
                                      std::pair{"one.bin", (uintmax_t{1} << 30) + 1}}) {
        std::ofstream(large + "/" + name).close();
        std::filesystem::resize_file(large + "/" + name, bytes);  // sparse: costs no space
    }
    FWindow->Refresh();
    Click(FolderOfC("Large"));

    EXPECT_EQ(FWindow->StatusText().toStdString(), "C:\\Large: 2 files, 4,294,967,297 bytes");
    // The log carries the plain number, while the status bar and the list group its digits.
    EXPECT_FALSE(
        FindLine(FMachine.File("events.log"), {"OnChangeDirectory", "C:\\Large", "2", "4294967297"})
            .empty());
    ASSERT_NE(Row("three.bin"), nullptr);
    EXPECT_EQ(Row("three.bin")->SubItems().Strings(0), "3,221,225,472");
}

}  // namespace
}  // namespace explorertest
