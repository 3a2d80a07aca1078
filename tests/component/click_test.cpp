// The click handling with real mouse and key input, and the folder statistics.
#include <algorithm>
#include <set>
#include <utility>

#include "controls/forms.h"
#include "kernel/windows.h"
#include "rtl/exceptions.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

using Ludrane::doShowFileList;
using Ludrane::TLudraneOptions;

// The shift runs in size_t, so the sizes built from it keep their full value: 3 * GiB is
// 3,221,225,472, more than a signed 32-bit integer holds.
constexpr size_t GiB = size_t{1} << 30;

// C: holds Windows (two files, 30 bytes, and System with one file), Empty and Mixed; D: has
// no medium.
class ClickTest : public ShownSorvaneTest {
  protected:
    // The folders must be on disk and the drives set before execute, which builds the nodes from
    // what it finds. A test that adds folders later has to call execute again and expand the drive
    // once more.
    ClickTest() {
        C = Folder("c");
        File("c/Windows/a.txt", 10);
        File("c/Windows/b.txt", 20);
        File("c/Windows/System/f.txt", 5);
        Folder("c/Empty");
        UseDrives({Drive('C', host::DRIVE_FIXED, C), Drive('D', host::DRIVE_FIXED, fs::path())});
        Tree->execute();
        TopLevel(*Tree, 0)->Expand(false);
        // This row marks a list that has not been refilled. A test that still finds "old" knows no
        // listing took place, and one that finds file names knows the list was emptied first.
        List->Items()->Add()->SetCaption("old");
        Tree->SetOnChangeDirectory(
            [this](host::String dir) { Changed.push_back(InTestLetters(dir)); });
        Tree->SetOnDriveNotAvailable(
            [this](host::String dir) { Failed.push_back(InTestLetters(dir)); });
    }
    // A missing node is reported but does not stop the test, since an ASSERT cannot be used in a
    // function that returns a value. The caller then goes on with a null pointer.
    host::TTreeNode* Node(const std::vector<std::string>& captions) {
        host::TTreeNode* node = FindNode(*Tree, captions);
        EXPECT_NE(node, nullptr);
        return node;
    }
    // Sorting a copy keeps the expected rows independent of the order in which the folder delivers
    // its files.
    std::vector<std::string> SortedRows() const {
        auto rows = Rows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    fs::path C;
    std::vector<std::string> Changed, Failed;
};

TEST_F(ClickTest, OnChangeDirectorySeesTheNewFolderCountedAndTheOldRows) {
    // Without this option a click changes the folder and counts, but leaves the rows as they are.
    Tree->SetListOptions({doShowFileList});
    struct Seen {
        std::string cwd, current;
        int32_t files;
        int64_t bytes;
        std::vector<std::string> rows;
    };
    // The state is copied while the event runs. Reading it after the click would be too late for
    // the rows, because the listing has replaced them by then.
    std::vector<Seen> seen;
    // This replaces the fixture's handler, so it has to fill Changed itself. One entry goes into
    // each vector per event, which lets the size check on Changed below also cover the access to
    // seen[0].
    Tree->SetOnChangeDirectory([&](host::String dir) {
        Changed.push_back(InTestLetters(dir));
        seen.push_back({CurrentDir(), InTestLetters(Tree->CurrentDirectory()), Tree->FileCount(),
                        Tree->TotalSize(), Rows()});
    });
    // Created after the fixture's execute, so the searches of the tree's construction are not in
    // the log and the count below comes from the two clicks.
    SearchLog log;
    Click(Node({"C: ", "Windows"}));

    ASSERT_EQ(Changed, std::vector<std::string>{"C:\\Windows"});
    EXPECT_EQ(seen[0].cwd, "C:\\Windows");
    EXPECT_EQ(seen[0].current, "C:\\Windows");
    EXPECT_EQ(seen[0].files, 2);
    EXPECT_EQ(seen[0].bytes, 30);
    // The row is still "old" while the folder is already current and counted: the order is change
    // folder, count, event, listing.
    EXPECT_EQ(seen[0].rows, std::vector<std::string>{"old"});
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(Failed.empty());

    // Every release runs the whole handling again: count and listing, two searches each time.
    Click(Node({"C: ", "Windows"}));
    EXPECT_EQ(Changed.size(), 2u);
    // Two clicks with one count and one listing each make 2 * 2 = 4 searches with this mask. A
    // result kept from the first click would give fewer.
    EXPECT_EQ(log.CountOf("C:\\Windows\\*.*"), 4);
    EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
}

TEST_F(ClickTest, ReleasesWithoutSelectionOrInDesignModeOnlyPassOn) {
    // The release in the empty area tests the case without a selection only if nothing is selected
    // beforehand.
    ASSERT_EQ(Tree->Selected(), nullptr);
    ClickEmptyArea();
    Click(Node({"C: ", "Windows"}), TButton::Right);  // neither selects nor is a left release
    EXPECT_TRUE(Changed.empty());

    Tree->SetDesigning(true);
    Click(Node({"C: ", "Empty"}));
    EXPECT_EQ(Tree->Selected(), Node({"C: ", "Empty"}));  // Qt still handled the click
    EXPECT_TRUE(Changed.empty());
    EXPECT_TRUE(Failed.empty());
    // The path stays empty because no release has been handled yet; the design mode click moved
    // the selection and nothing else.
    EXPECT_EQ(InTestLetters(Tree->CurrentDirectory()), "");

    // The same node is clicked again and is already selected, so the event comes from the release
    // and does not need a change of selection.
    Tree->SetDesigning(false);
    Click(Node({"C: ", "Empty"}));
    EXPECT_EQ(Changed, std::vector<std::string>{"C:\\Empty"});
}

// An application hands the control a left release through Perform (on Enter, say): the
// selected folder is made current and listed as on a click; without a selection nothing is.
TEST_F(ClickTest, ALeftReleaseSentThroughPerformActsOnTheSelectedFolder) {
    Tree->SetListOptions({doShowFileList});
    // Sent first without a selection, where the release must find nothing to act on.
    Tree->Perform(host::WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(Changed.empty());
    Tree->SetSelected(Node({"C: ", "Windows"}));
    EXPECT_TRUE(Changed.empty());  // selecting alone does nothing
    Tree->Perform(host::WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(Changed, std::vector<std::string>{"C:\\Windows"});
    EXPECT_EQ(InTestLetters(Tree->CurrentDirectory()), "C:\\Windows");
    EXPECT_EQ(Tree->FileCount(), 2);
    EXPECT_EQ(SortedRows(), (std::vector<std::string>{"a.txt", "b.txt"}));

    Tree->SetSelected(Node({"C: ", "Empty"}));
    // The handler destroys the form, and the tree with it, while Perform is still running on that
    // tree. Perform must not touch its object after the event, and the test uses neither Tree nor
    // List from here on.
    Tree->SetOnChangeDirectory([this](host::String) { Form.reset(); });  // the window goes
    Tree->Perform(host::WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(Form, nullptr);
    // Deletions that were put off are carried out inside the test, so that an error in them shows
    // up here and not in a later test.
    DeliverDeferredDeletes();
}

TEST_F(ClickTest, KeyboardSelectionWaitsForTheNextRelease) {
    Click(Node({"C: ", "Empty"}));
    ASSERT_EQ(Changed.size(), 1u);
    // Windows follows Empty in the tree, so one step down selects it. The selection moves, yet the
    // event count and the current directory below stay those of the click on Empty.
    PressKey(Tree, host::VK_DOWN);
    ASSERT_EQ(Tree->Selected(), Node({"C: ", "Windows"}));
    EXPECT_EQ(Changed.size(), 1u);
    EXPECT_EQ(InTestLetters(Tree->CurrentDirectory()), "C:\\Empty");

    // The selected node counts, not the one under the pointer (here: none). A press there
    // would clear the selection, so the release comes alone.
    ReleaseInEmptyArea();
    ASSERT_EQ(Tree->Selected(), Node({"C: ", "Windows"}));
    EXPECT_EQ(Changed, (std::vector<std::string>{"C:\\Empty", "C:\\Windows"}));
}

// The folder a left release acts on is the one last chosen with the left button or the keys:
// a right click elsewhere, or a Ctrl+click on it, leaves it chosen.
TEST_F(ClickTest, RightAndCtrlClicksKeepTheFolderALeftReleaseActsOn) {
    Click(Node({"C: ", "Empty"}));
    Click(Node({"C: ", "Windows"}), TButton::Right);
    ReleaseInEmptyArea();
    // The Ctrl+click needs coordinates, so it aims at the middle of the node's rectangle. The last
    // argument of ClickAt holds Ctrl down.
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(Tree->NodeRect(Node({"C: ", "Empty"}), x, y, w, h));
    ClickAt(Tree, x + w / 2, y + h / 2, TButton::Left, true);
    EXPECT_EQ(Tree->Selected(), Node({"C: ", "Empty"}));
    // Three left releases give three events: the first click, the lone release after the right
    // click on Windows, and the Ctrl+click. Windows must not appear, although it was the last node
    // under the right button.
    EXPECT_EQ(Changed, (std::vector<std::string>{"C:\\Empty", "C:\\Empty", "C:\\Empty"}));
}

TEST_F(ClickTest, DriveWithoutMediumReportsItsRootAndChangesNothing) {
    Tree->SetListOptions({doShowFileList});
    // A successful click comes first, so there is a folder, a count and a listing that the failing
    // click could spoil. With the initial zeros, lost values would not be noticed.
    Click(Node({"C: ", "Windows"}));
    const auto rows = Rows();
    // Drops the event of the preparing click, so that an empty vector below speaks for the click
    // on D: alone.
    Changed.clear();

    Click(Node({"D: "}));
    EXPECT_EQ(Failed, std::vector<std::string>{"D:\\"});
    EXPECT_TRUE(Changed.empty());
    EXPECT_EQ(InTestLetters(Tree->CurrentDirectory()), "C:\\Windows");
    EXPECT_EQ(Tree->FileCount(), 2);
    EXPECT_EQ(Tree->TotalSize(), 30);
    EXPECT_EQ(CurrentDir(), "C:\\Windows");
    EXPECT_EQ(Rows(), rows);
}

TEST_F(ClickTest, RaisingOnChangeDirectoryGivesBothEventsAndNoListing) {
    Tree->SetListOptions({doShowFileList});
    // The folder is already current and counted when the handler throws. The exception is turned
    // into OnDriveNotAvailable with the same path, the count of 2 stays, and the listing that
    // would have followed is skipped, so "old" remains.
    Tree->SetOnChangeDirectory([this](host::String dir) {
        Changed.push_back(InTestLetters(dir));
        throw host::Exception("handler failed");
    });
    Click(Node({"C: ", "Windows"}));
    EXPECT_EQ(Changed, std::vector<std::string>{"C:\\Windows"});
    EXPECT_EQ(Failed, std::vector<std::string>{"C:\\Windows"});
    EXPECT_EQ(InTestLetters(Tree->CurrentDirectory()), "C:\\Windows");
    EXPECT_EQ(Tree->FileCount(), 2);
    EXPECT_EQ(Rows(), std::vector<std::string>{"old"});
}

TEST_F(ClickTest, RaisingOnDriveNotAvailableReachesTheApplication) {
    std::vector<std::string> reported;
    // An exception from OnChangeDirectory leads to the other event, but one from
    // OnDriveNotAvailable has no further event to go to and ends up here.
    host::Application->OnException = [&](host::TObject*, const std::exception& e) {
        reported.push_back(e.what());
    };
    Tree->SetOnDriveNotAvailable(
        [](host::String dir) { throw host::Exception("no " + InTestLetters(dir)); });
    Click(Node({"D: "}));
    // The handler refers to the local vector, so it is removed before that vector goes out of
    // scope.
    host::Application->OnException = nullptr;
    EXPECT_EQ(reported, std::vector<std::string>{"no D:\\"});
}

// What a handler does to the selection, the link or the options decides the listing.
TEST_F(ClickTest, ListingFollowsWhatTheHandlerLeaves) {
    // Each case starts with a click on Windows and lets the handler change one thing. The rows and
    // cwd show what the listing then did; the folder and count checked at the end of the loop stay
    // those of Windows in each case.
    struct Case {
        const char* name;
        TLudraneOptions options;
        std::function<void(TSorvane&, host::TTreeNode* system)> action;
        std::vector<std::string> rows;  // sorted
        std::string cwd;
    } cases[] = {
        {"selects another node",
         {doShowFileList},
         [](TSorvane& t, host::TTreeNode* system) { t.SetSelected(system); },
         {"f.txt"},
         "C:\\Windows\\System"},
        {"clears the selection",
         {doShowFileList},
         [](TSorvane& t, host::TTreeNode*) { t.SetSelected(nullptr); },
         {"old"},
         "C:\\Windows"},
        {"unlinks the list",
         {doShowFileList},
         [](TSorvane& t, host::TTreeNode*) { t.SetListView(nullptr); },
         {"old"},
         "C:\\Windows"},
        {"removes doShowFileList",
         {doShowFileList},
         [](TSorvane& t, host::TTreeNode*) { t.SetListOptions({}); },
         {"old"},
         "C:\\Windows"},
        {"adds doShowFileList",
         {},
         [](TSorvane& t, host::TTreeNode*) { t.SetListOptions({doShowFileList}); },
         {"a.txt", "b.txt"},
         "C:\\Windows"},
        {"replaces the handler",
         {doShowFileList},
         [](TSorvane& t, host::TTreeNode*) { t.SetOnChangeDirectory(nullptr); },
         {"a.txt", "b.txt"},
         "C:\\Windows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one tree, so link, rows, options and selection are put back before each
        // click; the case that unlinks the list would otherwise spoil those after it.
        Tree->SetListView(List);
        List->Items()->Clear();
        List->Items()->Add()->SetCaption("old");
        Tree->SetListOptions(c.options);
        Tree->SetSelected(nullptr);
        int calls = 0;
        Tree->SetOnChangeDirectory([&](host::String) {
            ++calls;
            // System can be found although Windows is not expanded, because the tree is loaded one
            // level ahead.
            c.action(*Tree, Node({"C: ", "Windows", "System"}));
        });
        Click(Node({"C: ", "Windows"}));
        // One call per click, even where the handler changes the selection or replaces itself
        // while it is running.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(SortedRows(), c.rows);
        // In the first case the listing moves on to System, so the process's current directory
        // differs from the tree's CurrentDirectory, which still names the clicked folder.
        EXPECT_EQ(CurrentDir(), c.cwd);
        EXPECT_EQ(InTestLetters(Tree->CurrentDirectory()), "C:\\Windows");
        EXPECT_EQ(Tree->FileCount(), 2);
    }
}

TEST_F(ClickTest, HandlerThatDestroysTheControl) {
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "OnDriveNotAvailable" : "OnChangeDirectory");
        // The first pass leaves no tree, so the second builds one by hand in the same form.
        if (!Tree) {
            // The constructor reads its image files from the current folder, and the click of the
            // first pass has changed that folder.
            fs::current_path(ImagesDir);
            Tree = new TSorvane(Form.get());
            Tree->SetParent(Form.get());
            Tree->SetBounds(0, 0, 300, 480);
            Tree->SetVisible(true);
            Tree->execute();
        }
        Tree->SetListView(List);
        Tree->SetListOptions({doShowFileList});
        // The note is stored in the closure itself. Reading it after the delete works only if the
        // running handler outlives the control that called it.
        auto destroy = [this, note = std::string(failing ? "failed" : "changed")](host::String) {
            delete Tree;
            Tree = nullptr;
            Changed.push_back(note);  // the handler goes on after destroying the control
        };
        Tree->SetOnChangeDirectory(destroy);
        Tree->SetOnDriveNotAvailable(destroy);
        // Taken before the click, so that a result one lower proves the tree left its form exactly
        // once and took no other component with it.
        const int components = Form->ComponentCount();
        Click(FindNode(*Tree, {failing ? "D: " : "C: "}));
        DeliverDeferredDeletes();
        EXPECT_EQ(Tree, nullptr);
        EXPECT_EQ(Changed.back(), failing ? "failed" : "changed");
        EXPECT_EQ(Form->ComponentCount(), components - 1);
        // The list view survives and keeps its row: with the control gone, the listing must not
        // start, although doShowFileList is set.
        EXPECT_EQ(Rows(), std::vector<std::string>{"old"});
    }
}

TEST_F(ClickTest, CountsEveryFileButNoFolder) {
    // Mixed gets three files of 3, 5 and 7 bytes, which gives the 15 expected below. The 100 bytes
    // in its subfolder Sub must not be added.
    File("c/Mixed/.dot", 3);
    ASSERT_TRUE(testsupport::SetDosAttributes(File("c/Mixed/sys.dat", 5), 4));
    fs::permissions(File("c/Mixed/ro.txt", 7),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    File("c/Mixed/Sub/deeper.txt", 100);
    // Each of these files has 1,610,612,736 bytes and fits a signed 32-bit integer, but their sum
    // does not. The single file in Alone exceeds it by itself, so both the adding and the reading
    // of a size are tested.
    File("c/Huge/one.bin", 3 * GiB / 2);
    File("c/Huge/two.bin", 3 * GiB / 2);
    File("c/Huge/Alone/three.bin", 3 * GiB);
    // The new folders get nodes only through a rebuild, after which the drive has to be expanded
    // again.
    Tree->execute();
    TopLevel(*Tree, 0)->Expand(false);

    struct Case {
        std::vector<std::string> node;
        int32_t files;
        int64_t bytes;
    } cases[] = {
        {{"C: ", "Empty"}, 0, 0},
        {{"C: ", "Mixed"}, 3, 15},
        {{"C: ", "Huge"}, 2, int64_t{3} << 30},  // past what 32 bits hold
        {{"C: ", "Huge", "Alone"}, 1, int64_t{3} << 30},
        {{"C: "}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.back());
        Click(Node(c.node));
        EXPECT_EQ(Tree->FileCount(), c.files);
        EXPECT_EQ(Tree->TotalSize(), c.bytes);
    }

    // A later count recounts the folder of the last click, wherever the selection and the
    // current directory are by then.
    Click(Node({"C: ", "Mixed"}));
    File("c/Mixed/new.txt", 1);
    // Selection and current directory both point to Windows, whose count would be 2 files and 30
    // bytes. The expected 4 and 16 are Mixed with the new one-byte file: 3 + 1 and 15 + 1.
    Tree->SetSelected(Node({"C: ", "Windows"}));
    host::ChDir(InSystemLetters("C:\\Windows"));
    Tree->CountFiles();
    EXPECT_EQ(Tree->FileCount(), 4);
    EXPECT_EQ(Tree->TotalSize(), 16);
}

TEST_F(ClickTest, CountsNothingBeforeTheFirstClick) {
    host::ChDir(InSystemLetters("C:\\Windows"));  // files here, but no click has chosen a folder
    Tree->CountFiles();
    EXPECT_EQ(Tree->FileCount(), 0);
    EXPECT_EQ(Tree->TotalSize(), 0);
}

// Folders whose names differ only in case, or hold a backslash, each get a node of their own,
// and a click on it counts and lists that folder.
TEST_F(ClickTest, EveryFolderIsReachableCaseTwinsAndBackslashesToo) {
    // Each name gets a different number of files, each of 100 bytes times that number: 1 * 100, 2
    // * 200 and 3 * 300. The pair of count and total therefore tells which of the three folders a
    // click reached.
    const std::pair<const char*, int> twins[] = {{"Holiday", 1}, {"HOLIDAY", 2}, {"holiday", 3}};
    for (const auto& [name, files] : twins)
        for (int i = 0; i < files; ++i)
            File("c/Trips/" + std::string(name) + "/f" + std::to_string(i), 100 * files);
    File("c/Trips/back\\slash/inside.TXT", 7);
    File("c/Photos/one", 1);
    File("c/photos/one", 1);
    File("c/photos/two", 1);
    Tree->SetListOptions({doShowFileList});
    Tree->execute();
    TopLevel(*Tree, 0)->Expand(false);

    host::TTreeNode* trips = Node({"C: ", "Trips"});
    ASSERT_NE(trips, nullptr);
    // Three spellings of Holiday and the folder with the backslash; a smaller count would mean
    // that names had been merged.
    ASSERT_EQ(trips->Count(), 4);
    std::set<std::pair<int32_t, int64_t>> counted;
    for (int i = 0; i < trips->Count(); ++i) {
        host::TTreeNode* node = trips->Item(i);
        Click(node);
        EXPECT_EQ(InTestLetters(Tree->CurrentDirectory()), "C:\\Trips\\" + node->Text());
        // One file of 7 bytes can only be the folder with the backslash, since the Holiday folder
        // with one file has 100 bytes.
        if (Tree->FileCount() == 1 && Tree->TotalSize() == 7) {
            // Searching backwards from position 0 matches at the start or not at all, so this
            // tests for a prefix. The backslash appears as an underscore, and the text after the
            // tilde is left open.
            EXPECT_EQ(node->Text().rfind("Back_slash~", 0), 0u) << node->Text();
            EXPECT_EQ(Rows(), std::vector<std::string>{"inside.txt"});
            continue;
        }
        counted.emplace(Tree->FileCount(), Tree->TotalSize());
        EXPECT_EQ(node->Text().rfind("Holiday", 0), 0u) << node->Text();
        EXPECT_EQ(static_cast<int>(Rows().size()), Tree->FileCount());
    }
    // A set ignores the order of the nodes, and two nodes leading to the same folder would leave
    // it with fewer than three pairs.
    EXPECT_EQ(counted, (std::set<std::pair<int32_t, int64_t>>{{1, 100}, {2, 400}, {3, 900}}));
    Click(Node({"C: ", "Trips", "Holiday"}));  // the exact spelling keeps its own name
    EXPECT_EQ(Tree->FileCount(), 1);

    // At the first level, where the sorted list folds names equal apart from case, too.
    host::TTreeNode* drive = TopLevel(*Tree, 0);
    // Photos holds one file and photos two, so the set contains both numbers only if both folders
    // were reached.
    std::set<int32_t> photoCounts;
    for (host::TTreeNode* n = drive->getFirstChild(); n; n = drive->GetNextChild(n)) {
        if (n->Text().rfind("Photos", 0) != 0) continue;
        Click(n);
        photoCounts.insert(Tree->FileCount());
    }
    EXPECT_EQ(photoCounts, (std::set<int32_t>{1, 2}));
    EXPECT_TRUE(Failed.empty());
}

}  // namespace
}  // namespace sorvanetest
