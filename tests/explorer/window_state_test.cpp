// The explorer's window keeps the user's place: Refresh puts back the open folders, the
// selection and the list, a change in the listed folder lists it again, the settings file
// brings a window back as it was left, and files open from the list and the context menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>

#include "context_menu.h"
#include "controls/qt/qtcontrols.h"
#include "explorer_session.h"
#include "explorer_window.h"
#include "folder_watch.h"
#include "kernel/drives.h"
#include "scripted_click.h"
#include "settings_store.h"
#include "tree_state.h"

namespace explorertest {
namespace {

// Enough rows to make the list scroll. The names run from file1000.txt to file1299.txt, all with
// four digits, so sorting by name is also sorting by number.
constexpr int kManyFiles = 300;

// Holds a real explorer window in the test's own process, on the drives of a TwoDriveMachine plus
// a folder with many empty files. Tests reach the window through the helpers below, which look it
// up in FWindow at each call, so they keep working after a test replaces the window.
class WindowStateTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(FMachine.File("c/Many"));
        for (int i = 0; i < kManyFiles; ++i) {
            std::ofstream(FMachine.File("c/Many/file" + std::to_string(1000 + i) + ".txt"));
        }
        // The drive table has to be in place before the window is refreshed, since the tree is
        // filled from it.
        FDrives = std::make_unique<testsupport::DriveTableGuard>(
            host::LoadDriveTableFile(FMachine.TableFile()));
        FWindow = NewWindow();
        FWindow->Refresh();
    }
    void TearDown() override {
        // The window goes first, while its drives are still defined; the temporary folders go
        // last, with FMachine.
        FWindow.reset();
        FDrives.reset();
    }

    // Shows a new window but does not refresh it, so a test can load settings first. The working
    // folder is changed for the whole process and not put back.
    std::unique_ptr<explorer::ExplorerWindow> NewWindow() {
        std::filesystem::current_path(testsupport::AssetsDir());  // the control's pictures
        auto window = std::make_unique<explorer::ExplorerWindow>(
            FLog, [](host::TComponent* owner) { return new Ludrane::TSorvane(owner); });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // The reference is good only as long as the present window; call again after FWindow is
    // replaced.
    Ludrane::TSorvane& Tree() const { return *FWindow->Tree(); }
    std::function<void()> Enter() const {
        // Captures the fixture, not the window, so it acts on whichever window FWindow holds when
        // it is called.
        return [this] { FWindow->EnterSelected(); };
    }
    // Opens the tree down to the folder and clicks it as a user does.
    void ClickFolder(const std::string& drivePath) {
        // A failed ASSERT here leaves only this helper, not the test that called it. The checks in
        // order tell a folder that was not found from one that was found but could not be clicked.
        host::TTreeNode* node = explorer::OpenTo(Tree(), explorer::PathOfDrivePath(drivePath));
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(Tree().GetFullTreePathName(node), drivePath);
        ASSERT_TRUE(explorer::ClickNode(Tree(), node)) << drivePath << " is not on screen";
        ASSERT_EQ(Tree().CurrentDirectory(), drivePath);
    }
    int RowOf(const std::string& caption) const {
        return explorer::RowOfCaption(*FWindow->List(), caption);
    }
    void SelectRow(const std::string& caption) {
        const int row = RowOf(caption);
        ASSERT_GE(row, 0) << caption;
        // Passes the present scroll value along, so that selecting a row is not meant to move the
        // list.
        explorer::RestoreListPlace(*FWindow->List(), {caption, ListScroll()});
        ASSERT_NE(FWindow->List()->Selected(), nullptr);
    }
    std::string SelectedRow() const {
        host::TListItem* row = FWindow->List()->Selected();
        return row ? row->Caption() : "";
    }
    int ListScroll() const {
        return host::qt::ViewOf(FWindow->List())->verticalScrollBar()->value();
    }
    bool Expanded(const std::string& drivePath) const {
        const explorer::NodePath path = explorer::PathOfDrivePath(drivePath);
        host::TTreeNode* node = explorer::FindNearest(Tree(), path);
        // FindNearest may stop at a parent when the folder itself is missing, so the found node's
        // path is compared with the one asked for before its state counts.
        return node && explorer::PathOf(node) == path && node->Expanded();
    }
    QAction* Action(const QString& text) const {
        for (QAction* a : FWindow->OptionActions()) {
            // The text includes the ampersand of the shortcut key, as in "&Sizes". Null when no
            // action has it.
            if (a->text() == text) return a;
        }
        return nullptr;
    }

    TwoDriveMachine FMachine;
    std::unique_ptr<testsupport::DriveTableGuard> FDrives;
    explorer::EventLog FLog;
    std::unique_ptr<explorer::ExplorerWindow> FWindow;
};

TEST_F(WindowStateTest, RefreshPutsBackTheFoldersTheSelectionAndTheListsPlace) {
    // Visited only to leave Beta open in the tree before the selection moves to Many.
    ClickFolder("C:\\Beta\\Inner");
    ClickFolder("C:\\Many");
    SelectRow("file1200.txt");
    // Set after the row is selected, so that the selection cannot move it again. The scroll bar
    // limits the value to its range, so the value it really took is read back for the comparison.
    host::qt::ViewOf(FWindow->List())->verticalScrollBar()->setValue(150);
    const int scroll = ListScroll();
    ASSERT_GT(scroll, 0);
    std::ofstream(FMachine.File("c/Many/added.txt")).close();  // seen only by the new listing

    FWindow->Refresh();

    EXPECT_TRUE(Expanded("C:\\"));
    EXPECT_TRUE(Expanded("C:\\Beta"));  // opened on the way to Inner
    EXPECT_EQ(Tree().GetFullTreePathName(Tree().Selected()), "C:\\Many");
    EXPECT_EQ(Tree().CurrentDirectory(), "C:\\Many");
    // The 300 files made in SetUp and added.txt, all of them empty, hence 301 files and 0 bytes in
    // the status text.
    EXPECT_EQ(FWindow->List()->Items()->Count(), kManyFiles + 1);
    EXPECT_EQ(SelectedRow(), "file1200.txt");
    EXPECT_EQ(ListScroll(), scroll);
    EXPECT_EQ(FWindow->StatusText().toStdString(), "C:\\Many: 301 files, 0 bytes");
}

TEST_F(WindowStateTest, RefreshFallsBackToTheNearestFolderThatStillExists) {
    ClickFolder("C:\\Beta\\Inner");
    // Inner is empty, so a plain remove is enough. The tree still shows the folder until Refresh.
    std::filesystem::remove(FMachine.File("c/Beta/Inner"));

    FWindow->Refresh();

    EXPECT_EQ(Tree().GetFullTreePathName(Tree().Selected()), "C:\\Beta");
    EXPECT_EQ(Tree().CurrentDirectory(), "C:\\Beta");
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);  // Beta holds no files
    EXPECT_EQ(FWindow->StatusText().toStdString(), "C:\\Beta: 0 files, 0 bytes");
}

TEST_F(WindowStateTest, RefreshListsTheListedFolderWhenTheSelectionHasMovedOn) {
    // With this action off, moving the selection to Beta leaves Alpha in the list, so the listed
    // folder and the selected one differ when Refresh runs.
    FWindow->findChild<QAction*>("FollowSelection")->setChecked(false);
    ClickFolder("C:\\Alpha");
    std::ofstream(FMachine.File("c/Alpha/added.txt")).close();
    FWindow->Watch().Stop();  // Refresh, not the watch, is to find it
    Tree().SetSelected(explorer::FindNearest(Tree(), explorer::PathOfDrivePath("C:\\Beta")));

    FWindow->Refresh();

    EXPECT_EQ(Tree().GetFullTreePathName(Tree().Selected()), "C:\\Beta");
    // Four rows can only be Alpha's: Beta has no files.
    EXPECT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles + 1);
    EXPECT_GE(RowOf("added.txt"), 0);

    // Once the listed folder has gone, the list says so instead of showing its old rows.
    std::filesystem::remove_all(FMachine.File("c/Alpha"));
    FWindow->Refresh();
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
    EXPECT_FALSE(FWindow->ListMessage().isEmpty());
}

TEST_F(WindowStateTest, AChangeInTheListedFolderListsItAgainKeepingTheSelectedRow) {
    ClickFolder("C:\\Alpha");
    SelectRow("data.bin");
    // Makes sure the watch is on Alpha before the change is made, or the wait below would fail for
    // another reason.
    ASSERT_EQ(FWindow->Watch().Watched(), "C:\\Alpha");

    // The five bytes written turn Alpha's 5,107 bytes into the 5,112 expected below.
    std::ofstream(FMachine.File("c/Alpha/new.txt")) << "12345";

    // qWaitFor runs the event loop while it waits, which the watch needs to report the change; a
    // plain sleep would hold its events back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowOf("new.txt") >= 0; }, 5000))
        << "the new file was not listed";
    EXPECT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles + 1);
    EXPECT_EQ(SelectedRow(), "data.bin");
    EXPECT_EQ(FWindow->StatusText().toStdString(), "C:\\Alpha: 4 files, 5,112 bytes");

    // A folder that is no longer selected is not listed over the selection's rows.
    ClickFolder("C:\\Beta");
    ASSERT_EQ(FWindow->Watch().Watched(), "C:\\Beta");
    std::ofstream(FMachine.File("c/Alpha/later.txt")).close();
    // Longer than the watch's 200 ms pause, so a late listing of Alpha would have appeared by now.
    // Beta is empty, so a single row would give it away.
    QTest::qWait(400);
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);
}

TEST(FolderWatch, WatchesFoldersOnLocalDrivesOnly) {
    testsupport::TempDir dir;
    dir.mkdir("c/Sub");
    dir.mkdir("net");
    testsupport::DriveTableGuard drives({{'C', host::DRIVE_FIXED, dir.str() + "/c", ""},
                                         {'D', host::DRIVE_CDROM, "", ""},
                                         {'N', host::DRIVE_REMOTE, dir.str() + "/net", ""}});
    explorer::FolderWatch watch([] {});
    struct Case {
        const char* DrivePath;
        bool Watched;
    };
    for (const Case& c : {Case{"C:\\Sub", true}, Case{"C:\\", true}, Case{"C:\\Gone", false},
                          Case{"D:\\", false}, Case{"N:\\", false}, Case{"Q:\\", false}}) {
        EXPECT_EQ(watch.Watch(c.DrivePath), c.Watched) << c.DrivePath;
        EXPECT_EQ(watch.Watched(), c.Watched ? c.DrivePath : "") << c.DrivePath;
    }
}

TEST(FolderWatch, AFolderThatKeepsChangingIsStillReported) {
    testsupport::TempDir dir;
    dir.mkdir("c");
    testsupport::DriveTableGuard drives({{'C', host::DRIVE_FIXED, dir.str() + "/c", ""}});
    int reported = 0;
    explorer::FolderWatch watch([&] { ++reported; });
    ASSERT_TRUE(watch.Watch("C:\\"));
    // A change every 50 ms for 2.5 s never leaves the 200 ms pause quiet.
    for (int i = 0; i < 50 && reported == 0; ++i) {
        std::ofstream(dir.str() + "/c/part" + std::to_string(i)).close();
        QTest::qWait(50);
    }
    EXPECT_GT(reported, 0) << "nothing reported while the changes went on";
}

// Changes one setting of each kind, saves, and loads the file into a new window. The config folder
// does not exist yet, so saving has to create it as well.
TEST_F(WindowStateTest, SettingsBringTheWindowBackAsItWasLeft) {
    const std::string file = FMachine.File("config/explorer.ini");
    ClickFolder("C:\\Alpha");
    // Turns the sizes off and leaves the dates on, so the checks below can tell a restored option
    // from a default one.
    Action("&Sizes")->trigger();
    FWindow->DateMaskEdit()->setText("yyyy-mm-dd");
    FWindow->SetSort(explorer::SortChoice{explorer::SortKey::Time, false});
    FWindow->findChild<QAction*>("FollowSelection")->setChecked(false);
    FWindow->resize(720, 480);
    FWindow->Splitter()->setSizes({200, 500});
    // The splitter fits the sizes asked for to the room it has, so the real ones are read back for
    // the comparison.
    const QList<int> splitter = FWindow->Splitter()->sizes();
    // The user drags the Name column's right edge 60 pixels to the right.
    QHeaderView* header = host::qt::ViewOf(FWindow->List())->header();
    // The last pixel inside the column, where the header takes a press as the start of a resize. A
    // column at 0 that is 100 wide is gripped at 99, and dragging 60 pixels makes it 160.
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int chosen = header->sectionSize(0) + 60;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
    QTest::mouseMove(header->viewport(), QPoint(edge + 30, 5));
    QTest::mouseMove(header->viewport(), QPoint(edge + 60, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, 5));
    ASSERT_EQ(header->sectionSize(0), chosen);
    ClickFolder("C:\\Alpha");  // the listing fits the columns: the user's width stays
    // Lets the fitting of the columns run, which comes through the event loop after the listing;
    // checked at once, the width would prove nothing.
    QTest::qWait(0);
    ASSERT_EQ(header->sectionSize(0), chosen);
    ASSERT_EQ(explorer::SaveSettings(file, *FWindow), "");
    // The old window is destroyed first, so what the new one shows can only come from the file.
    FWindow.reset();

    FWindow = NewWindow();
    FWindow->hide();  // as at start: the settings come before the window shows
    const explorer::LoadedSettings loaded = explorer::LoadSettings(file, *FWindow);
    FWindow->show();
    ASSERT_EQ(loaded.Problem, "");
    EXPECT_FALSE(Tree().ListOptions().Contains(Ludrane::doShowFileSize));
    EXPECT_TRUE(Tree().ListOptions().Contains(Ludrane::doShowFileDate));
    EXPECT_FALSE(Action("&Sizes")->isChecked());
    EXPECT_EQ(Tree().FileDateTimeMask(), "yyyy-mm-dd");
    EXPECT_EQ(FWindow->size(), QSize(720, 480));
    EXPECT_EQ(FWindow->Splitter()->sizes(), splitter);
    // Loading only reports the folder; ReopenFolder opens it below, after Refresh has filled the
    // tree.
    EXPECT_EQ(loaded.LastFolder, "C:\\Alpha");
    EXPECT_FALSE(FWindow->findChild<QAction*>("FollowSelection")->isChecked());
    // Tested for a value first, since the next checks read through the optional.
    ASSERT_TRUE(FWindow->Sort().has_value());
    EXPECT_EQ(FWindow->Sort()->Key, explorer::SortKey::Time);
    EXPECT_FALSE(FWindow->Sort()->Ascending);

    FWindow->Refresh();
    ASSERT_TRUE(explorer::ReopenFolder(Tree(), loaded.LastFolder, Enter()));
    EXPECT_EQ(Tree().CurrentDirectory(), "C:\\Alpha");
    EXPECT_EQ(FWindow->List()->Items()->Count(), TwoDriveMachine::kAlphaFiles);
    QTest::qWait(0);  // the columns are fitted after the listing
    EXPECT_EQ(host::qt::ViewOf(FWindow->List())->header()->sectionSize(0), chosen);
}

TEST_F(WindowStateTest, SettingsThatCannotBeReadAreReportedAndKept) {
    const std::string folder = FMachine.File("a-folder.ini");
    // A folder in the file's place cannot be read as settings, whatever rights the tester has,
    // which taking away read permission would not ensure for root.
    std::filesystem::create_directory(folder);
    const explorer::LoadedSettings loaded = explorer::LoadSettings(folder, *FWindow);
    EXPECT_NE(loaded.Problem.find(folder), std::string::npos) << loaded.Problem;
    EXPECT_FALSE(loaded.Writable);
    EXPECT_TRUE(Tree().ListOptions().Contains(Ludrane::doShowFileSize));  // the defaults stay

    // A remembered folder that has gone opens its nearest parent; a gone drive opens nothing.
    ASSERT_TRUE(explorer::ReopenFolder(Tree(), "C:\\Beta\\Gone", Enter()));
    EXPECT_EQ(Tree().CurrentDirectory(), "C:\\Beta");
    EXPECT_FALSE(explorer::ReopenFolder(Tree(), "Q:\\Alpha", Enter()));
}

TEST_F(WindowStateTest, DoubleClickAndEnterOpenTheFileWithTheDesktop) {
    std::vector<QUrl> opened;
    // Takes the place of the desktop, so no application starts during the test. It refers to a
    // local vector, which the window outlives; it is replaced below before the test ends.
    FWindow->Actions().OpenUrl = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    ClickFolder("C:\\Alpha");
    QTreeView* list = host::qt::ViewOf(FWindow->List());
    const QModelIndex notes = list->model()->index(RowOf("notes.txt"), 0);
    // A row out of view has its rectangle outside the viewport, and the clicks would miss it.
    list->scrollTo(notes);
    const QRect rect = list->visualRect(notes);
    // A double click as the window system delivers it: a click, then a press that Qt turns
    // into the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    SelectRow("data.bin");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);

    const QString c = QString::fromStdString(FMachine.File("c"));
    // Exactly two: the single click that comes before the double click must not open the file as
    // well.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(c + "/Alpha/Notes.TXT"));  // as the disk spells it
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(c + "/Alpha/data.bin"));

    // No application for it: the status bar says so.
    FWindow->Actions().OpenUrl = [](const QUrl&) { return false; };
    // The list's caption is in lower case, while the path handed to the desktop keeps the spelling
    // on disk.
    EXPECT_FALSE(FWindow->Actions().OpenFile(RowOf("notes.txt")));
    EXPECT_EQ(FWindow->StatusText().toStdString(), "no application opened C:\\Alpha\\notes.txt");
}

// The actions of a menu by their text before any tab (the shortcut column holds the path).
QAction* MenuAction(QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions()) {
        // An action reading "Copy &path", tab, a path is found as "Copy &path". Null when there is
        // none, so a caller that triggers the result at once relies on the action being there.
        if (a->text().section('\t', 0, 0) == text) return a;
    }
    return nullptr;
}

TEST_F(WindowStateTest, ContextMenusOpenCopyBothPathsAndRefresh) {
    ClickFolder("C:\\Alpha");
    const std::string c = FMachine.File("c");

    // The test owns the menus it asks for directly, so they are held in unique_ptr.
    std::unique_ptr<QMenu> file(FWindow->Actions().FileMenu(RowOf("notes.txt")));
    ASSERT_NE(MenuAction(*file, "Copy &path"), nullptr);
    // Triggered without showing the menu. Each copy replaces the clipboard's text, so it is
    // checked before the next one.
    MenuAction(*file, "Copy &path")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "C:\\Alpha\\notes.txt");
    MenuAction(*file, "Copy &host path")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c + "/Alpha/Notes.TXT");
    EXPECT_NE(MenuAction(*file, "&Open"), nullptr);

    // A right click on a folder of the tree offers it; Open makes it current and lists it.
    host::TTreeNode* beta = explorer::FindNearest(Tree(), explorer::PathOfDrivePath("C:\\Beta"));
    int x = 0, y = 0, w = 0, h = 0;
    // Fails when the node is not on screen. The event is placed 4 pixels in and at half the row's
    // height: a row at y 40 that is 18 high is hit at 49.
    ASSERT_TRUE(Tree().NodeRect(beta, x, y, w, h));
    QWidget* viewport = host::qt::ViewOf(&Tree())->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(x + 4, y + h / 2),
                            viewport->mapToGlobal(QPoint(x + 4, y + h / 2)));
    // sendEvent returns only when the event has been handled, so the menu must be opened without
    // waiting for a choice; it is then the active popup.
    QApplication::sendEvent(viewport, &event);
    auto* folder = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(folder, nullptr) << "no menu on the folder";
    MenuAction(*folder, "Copy &host path")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c + "/Beta");
    MenuAction(*folder, "&Open")->trigger();
    // Triggering an action from code does not close its menu, and an open popup would keep taking
    // the input.
    folder->close();
    EXPECT_EQ(Tree().CurrentDirectory(), "C:\\Beta");
    EXPECT_EQ(FWindow->List()->Items()->Count(), 0);

    std::ofstream(FMachine.File("c/Beta/fresh.txt")).close();
    FWindow->Watch().Stop();  // the menu's Refresh, not the watch, is to list it
    std::unique_ptr<QMenu> again(FWindow->Actions().FolderMenu(Tree().Selected()));
    MenuAction(*again, "&Refresh")->trigger();
    // Beta was empty, so its one file is the first row; -1 would mean that it was not listed.
    EXPECT_EQ(RowOf("fresh.txt"), 0);
}

}  // namespace
}  // namespace explorertest
