// Building the tree: drive captions and images, folder nodes, the node path rule, the
// subfolder probe and the one-level-ahead loading.
#include <algorithm>

#include "kernel/windows.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

using TreeTest = SorvaneTest;

// Each row becomes one drive and must come back as the top-level node at the same index, so the
// row order is part of the expectation. Types below DRIVE_REMOTE get a space and the upper-cased
// label after the colon, "Stick" giving "E: Removable Disk STICK". The others ignore the label,
// and the out-of-range types 7 and 200 fall back to the letter and colon with image 0.
TEST_F(TreeTest, DriveCaptionsAndImagesFollowTheDriveType) {
    struct Row {
        char letter;
        host::UINT type;
        bool medium;
        std::string label;
        std::string caption;
        int image;  // both indexes
    } rows[] = {
        {'A', host::DRIVE_REMOVABLE, false, "", "A: Floppy Disk ", 2},
        {'B', host::DRIVE_REMOVABLE, true, "Backup", "B: Removable Disk BACKUP", 2},
        {'C', host::DRIVE_FIXED, true, "System", "C: SYSTEM", 2},
        {'D', host::DRIVE_FIXED, true, "", "D: ", 2},
        {'E', host::DRIVE_REMOVABLE, true, "Stick", "E: Removable Disk STICK", 2},
        {'F', host::DRIVE_CDROM, true, "Disc", "F: CD-ROM", 4},
        {'G', host::DRIVE_CDROM, false, "", "G: CD-ROM", 4},
        {'H', host::DRIVE_UNKNOWN, true, "MixedCase", "H: MIXEDCASE", 2},
        {'I', host::DRIVE_NO_ROOT_DIR, false, "Gone", "I: ", 2},
        {'J', host::DRIVE_RAMDISK, true, "Ram", "J:", 0},
        {'K', 7, true, "Seven", "K:", 0},
        {'L', 200, true, "Big", "L:", 0},
        {'Z', host::DRIVE_REMOTE, true, "Share", "Z:", 3},
    };
    std::vector<host::TDriveEntry> drives;
    // A row without a medium gets an empty path instead of a folder. That is why the label "Gone"
    // of I: is expected to vanish and leave "I: ", with the trailing space still there.
    for (const Row& r : rows)
        drives.push_back(Drive(r.letter, r.type,
                               r.medium ? Folder(std::string(1, r.letter)) : fs::path(), r.label));
    UseDrives(drives);

    TSorvane tree(nullptr);
    tree.execute();
    // Has to stop the test on a mismatch: the loop below indexes rows by node number and would run
    // past the array if the tree had more nodes than rows.
    ASSERT_EQ(TopLevelCount(tree), static_cast<int>(std::size(rows)));
    for (int i = 0; i < TopLevelCount(tree); ++i) {
        host::TTreeNode* node = TopLevel(tree, i);
        SCOPED_TRACE(rows[i].letter);
        EXPECT_EQ(Caption(node), rows[i].caption);
        EXPECT_EQ(node->ImageIndex(), rows[i].image);
        EXPECT_EQ(node->SelectedIndex(), rows[i].image);
    }
}

// The two drives share a type in every round, so B: shows what the letter A alone changes. With
// DRIVE_FIXED, for instance, A: still reads "Floppy Disk" while B: has nothing but its empty
// label.
TEST_F(TreeTest, DriveAIsAFloppyDiskForEveryTypeBelowRemote) {
    TSorvane tree(nullptr);
    for (host::UINT type :
         {host::DRIVE_UNKNOWN, host::DRIVE_NO_ROOT_DIR, host::DRIVE_REMOVABLE, host::DRIVE_FIXED}) {
        UseDrives({Drive('A', type, Folder("a"), "boot"), Drive('B', type, Folder("b"), "")});
        tree.execute();
        // The same tree is built again for each type, so a count of two also shows that execute
        // drops the nodes of the round before.
        ASSERT_EQ(TopLevelCount(tree), 2);
        EXPECT_EQ(Caption(TopLevel(tree, 0)), "A: Floppy Disk BOOT") << type;
        EXPECT_EQ(Caption(TopLevel(tree, 1)),
                  type == host::DRIVE_REMOVABLE ? "B: Removable Disk " : "B: ")
            << type;
    }
}

// The case of the letter picks the case of the label: 'C' gives "SYSTEM" and 'c' gives "system".
// D: has a label but no folder behind it, and Q: is not in the table at all; both yield an empty
// string.
TEST_F(TreeTest, VolumeIDFollowsTheLetterCaseAndLeavesTheErrorModeAlone) {
    UseDrives({Drive('C', host::DRIVE_FIXED, Folder("c"), "System"),
               Drive('D', host::DRIVE_FIXED, fs::path(), "Absent")});
    TSorvane tree(nullptr);
    const host::UINT before = host::SEM_NOOPENFILEERRORBOX;
    // SetErrorMode returns the mode it replaces. Setting the same value again inside the loop
    // therefore reads what VolumeID left behind without changing it, and the saved mode goes back
    // at the end.
    const host::UINT saved = host::SetErrorMode(before);
    struct Case {
        char letter;
        std::string label;
    } cases[] = {{'C', "SYSTEM"}, {'c', "system"}, {'D', ""}, {'d', ""}, {'Q', ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(tree.VolumeID(InSystemLetters(c.letter)), c.label) << c.letter;
        EXPECT_EQ(host::SetErrorMode(before), before) << c.letter;
    }
    host::SetErrorMode(saved);
}

// The rule works on ASCII letters only: the first character is raised and the rest lowered. A name
// that begins with a non-ASCII letter keeps that letter and still has its later ASCII letters
// lowered, as "COLE Normale" after the accented E shows.
TEST_F(TreeTest, FolderCaptionsAreNormalised) {
    const fs::path c = Folder("c");
    struct Case {
        std::string name, caption;
    } cases[] = {
        {"Program Files", "Program files"},
        {"WINDOWS", "Windows"},
        {"my docs", "My docs"},
        {"2001 Photos", "2001 photos"},
        {"\xC3\x89"
         "COLE Normale",
         "\xC3\x89"
         "cole normale"},  // capital E acute stays
        {"\xC3\xB1"
         "and\xC3\x9A",
         "\xC3\xB1"
         "and\xC3\x9A"},  // non-ASCII keeps its case
    };
    for (const Case& cs : cases) fs::create_directory(c / cs.name);
    UseDrives({Drive('C', host::DRIVE_FIXED, c)});
    TSorvane tree(nullptr);
    tree.execute();

    // Both lists are sorted before comparing, so this test checks the captions and not the order
    // of the nodes.
    std::vector<std::string> got, want;
    host::TTreeNode* drive = TopLevel(tree, 0);
    for (auto* n = drive->getFirstChild(); n; n = drive->GetNextChild(n)) got.push_back(n->Text());
    for (const Case& cs : cases) want.push_back(cs.caption);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

// The order in which the file search delivers the subfolders of Folder, normalised.
std::vector<std::string> SearchOrder(const std::string& mask) {
    std::vector<std::string> names;
    host::TSearchRec rec;
    // A result of 0 means an entry was found. The entry's own attribute is tested as well, so that
    // an ordinary file among the results is passed over.
    for (int r = host::FindFirst(InSystemLetters(mask), host::faDirectory, rec); r == 0;
         r = host::FindNext(rec))
        if ((rec.Attr & host::faDirectory) && rec.Name != "." && rec.Name != "..") {
            // Repeats the caption rule of the tree, "DOCS" becoming "Docs", so that the names can
            // be put straight into an expected dump. Hidden and system folders are not filtered
            // here; callers must use a folder without them or pick out the names they want.
            std::string n = host::LowerCase(rec.Name);
            n[0] = host::UpCase(n[0]);
            names.push_back(n);
        }
    host::FindClose(rec);
    return names;
}

// The plus sign in the dump marks a node that has children. Folders directly under the drive are
// expected in alphabetical order, those one level further down in the order of the search.
TEST_F(TreeTest, FolderNodesTwoLevelsDeepWithoutHiddenOrSystemFolders) {
    const fs::path c = Folder("c");
    for (const char* dir : {"banana/Seed", "Apple", "cherry/.git", "cherry/Sys", "Docs", "DOCS",
                            ".hidden/inner", "Hid", "Deep/x", "Deep/X", "Deep/Mid/Leaf",
                            "Deep/Mid/.h", "Deep/Mid/Sys", "Deep/Zed", "Deep/Alpha"})
        fs::create_directories(c / dir);
    File("c/Apple/a.txt", 3);
    ASSERT_TRUE(testsupport::SetDosAttributes(c / "cherry/Sys", 4));
    ASSERT_TRUE(testsupport::SetDosAttributes(c / "Hid", 2));
    ASSERT_TRUE(testsupport::SetDosAttributes(c / "Deep/Mid/Sys", 4));
    UseDrives({Drive('C', host::DRIVE_FIXED, c, "")});

    TSorvane tree(nullptr);
    tree.execute();
    // Cherry has no plus sign because both of its subfolders, .git and Sys, are left out, and
    // .hidden and Hid do not appear at all.
    std::string expected = "C:  +\n  Apple\n  Banana +\n    Seed\n  Cherry\n  Deep +\n";
    // Mid is expected without a plus sign although Leaf lies inside it: its own subfolders are not
    // looked for until Deep is expanded. Deep directly holds no hidden or system folder, so the
    // unfiltered SearchOrder fits here.
    for (const std::string& name : SearchOrder("C:\\Deep\\*.*")) expected += "    " + name + "\n";
    // Docs and DOCS both: one under its own name, one under its substitute, sorted after it.
    for (const std::string& name : SearchOrder("C:\\*.*"))
        if (name.rfind("Docs", 0) == 0) expected += "  " + name + "\n";
    EXPECT_EQ(Dump(tree), expected);
    host::TTreeNode* deep = FindNode(tree, {"C: ", "Deep"});
    ASSERT_NE(deep, nullptr);
    std::vector<std::string> xs;
    for (auto* n = deep->getFirstChild(); n; n = deep->GetNextChild(n))
        if (n->Text()[0] == 'X') xs.push_back(n->Text());
    ASSERT_EQ(xs.size(), 2u);  // names differing in case stay apart, each with a path of its own
    EXPECT_EQ(xs[0], "X");
    EXPECT_EQ(xs[1].rfind("X~", 0), 0u) << xs[1];
    for (auto* n = deep->getFirstChild(); n; n = deep->GetNextChild(n)) {
        EXPECT_EQ(n->ImageIndex(), 0);
        EXPECT_EQ(n->SelectedIndex(), 1);
    }

    // A third level appears on expansion, again without hidden or system folders.
    deep->Expand(false);
    host::TTreeNode* mid = FindNode(tree, {"C: ", "Deep", "Mid"});
    ASSERT_NE(mid, nullptr);
    ASSERT_EQ(mid->Count(), 1);
    EXPECT_EQ(mid->Item(0)->Text(), "Leaf");

    // A second build gives the same tree, collapsed and with nothing selected.
    const std::string before = Dump(tree);
    tree.SetSelected(mid);
    tree.execute();
    // Nodes are looked up afresh after the rebuild; deep and mid from before it must not be used
    // any more.
    deep = FindNode(tree, {"C: ", "Deep"});
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(Dump(tree), expected);
    EXPECT_EQ(tree.Selected(), nullptr);
    EXPECT_FALSE(deep->Expanded());
    EXPECT_FALSE(TopLevel(tree, 0)->Expanded());
    EXPECT_NE(before, expected);  // the expansion had added Leaf

    // With no drives left, execute has to empty the tree and not keep the last good contents.
    UseDrives({});
    tree.execute();
    EXPECT_EQ(tree.Items()->Count(), 0);
}

TEST_F(TreeTest, LoadsDriveRootsAndFirstLevelFoldersOnly) {
    const fs::path c = Folder("c");
    for (const char* dir : {"One/Two/Three", "One/Other", "Flat", "Big/A/B/C"})
        fs::create_directories(c / dir);
    File("c/Flat/file.txt", 1);
    UseDrives({Drive('C', host::DRIVE_FIXED, c), Drive('D', host::DRIVE_FIXED, Folder("d"))});
    TSorvane tree(nullptr);
    SearchLog log;
    std::vector<std::pair<std::string, host::TCursor>> cursors;  // at the start of each search
    // Runs as each search starts, so the cursor stored with a mask is the one the user would see
    // during that search.
    log.OnSearch = [&](const std::string& mask) {
        cursors.emplace_back(mask, host::Screen->Cursor());
    };
    // The arrow is neither the busy nor the default cursor, so finding it at the first two
    // searches proves that nothing has touched the cursor up to then.
    host::Screen->SetCursor(host::crArrow);
    tree.execute();
    // execute sets no cursor of its own: the busy cursor belongs to each fill, which ends with
    // the default one. Big comes first: probed, filled, then Flat is probed.
    ASSERT_GE(cursors.size(), 4u);
    EXPECT_EQ(cursors[0], std::make_pair(std::string("C:\\*.*"), host::crArrow));
    EXPECT_EQ(cursors[1], std::make_pair(std::string("C:\\Big\\*.*"), host::crArrow));
    EXPECT_EQ(cursors[2], std::make_pair(std::string("C:\\Big\\*.*"), host::crHourGlass));
    EXPECT_EQ(cursors[3], std::make_pair(std::string("C:\\Flat\\*.*"), host::crDefault));
    EXPECT_EQ(host::Screen->Cursor(), host::crDefault);

    for (size_t i = 0; i < log.Masks.size(); ++i) {
        EXPECT_EQ(log.Attrs[i], host::faDirectory) << log.Masks[i];
        // Counting backslashes gives the depth of a search: "C:\Big\*.*" has two, while
        // "C:\Big\A\*.*" would have three and mean that a second-level folder was read too early.
        const auto backslashes = std::count(log.Masks[i].begin(), log.Masks[i].end(), '\\');
        EXPECT_LE(backslashes, 2) << "searched below the first level: " << log.Masks[i];
    }
    EXPECT_EQ(log.CountOf("C:\\*.*"), 1);
    EXPECT_EQ(log.CountOf("D:\\*.*"), 1);
    EXPECT_EQ(log.CountOf("C:\\One\\*.*"), 2);  // the probe, then the fill
    EXPECT_EQ(log.CountOf("C:\\Big\\*.*"), 2);
    EXPECT_EQ(log.CountOf("C:\\Flat\\*.*"), 1);  // the probe found no subfolder
    EXPECT_EQ(FindNode(tree, {"C: ", "One"})->Count(), 2);
    EXPECT_EQ(FindNode(tree, {"C: ", "Big"})->Count(), 1);
    // A does contain B on disk. It reports no children because nothing has searched it yet, which
    // is the price of loading only this far.
    EXPECT_FALSE(FindNode(tree, {"C: ", "Big", "A"})->HasChildren());
    EXPECT_FALSE(FindNode(tree, {"C: ", "Flat"})->HasChildren());
    EXPECT_FALSE(FindNode(tree, {"D: "})->HasChildren());
}

TEST_F(TreeTest, AddSubDirectoriesToTree) {
    const fs::path c = Folder("c");
    fs::create_directories(c / "Top/Sub");
    UseDrives({Drive('C', host::DRIVE_FIXED, c)});
    TSorvane tree(nullptr);
    tree.execute();
    host::TTreeNode* top = FindNode(tree, {"C: ", "Top"});
    ASSERT_NE(top, nullptr);

    // Set to a value that a real fill would replace with the default, so the call with a null node
    // can be seen to do nothing.
    host::Screen->SetCursor(host::crHourGlass);
    tree.AddSubDirectoriesToTree(nullptr);  // nothing, not even the cursor
    EXPECT_EQ(host::Screen->Cursor(), host::crHourGlass);

    // execute has already added Sub, so this second fill leaves two nodes of that name. The method
    // does not look for existing children; a caller that wants no duplicates must clear them
    // first.
    tree.AddSubDirectoriesToTree(top);  // appended after the children it has
    EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
    ASSERT_EQ(top->Count(), 2);
    EXPECT_EQ(top->Item(1)->Text(), "Sub");

    // Created only now, so the searches made by execute are not in it. The single mask below also
    // shows that filling the drive does not probe Top.
    SearchLog log;
    host::TTreeNode* drive = TopLevel(tree, 0);
    tree.AddSubDirectoriesToTree(drive);
    EXPECT_EQ(log.Masks, std::vector<std::string>{"C:\\*.*"});  // no doubled backslash
    ASSERT_EQ(drive->Count(), 2);
    EXPECT_EQ(drive->Item(1)->Text(), "Top");
}

// The nodes are put in by hand and execute is never called, so the paths can come from nothing but
// the captions. For a drive only the letter and colon count: "C: SYSTEM", "D: " and "Z:" each turn
// into a root ending in a backslash, and deeper paths have none at the end.
TEST_F(TreeTest, PathsAreBuiltFromCaptions) {
    TSorvane tree(nullptr);
    host::TTreeNodes* items = tree.Items();
    host::TTreeNode* c = items->Add(nullptr, "C: SYSTEM");
    host::TTreeNode* windows = items->AddChild(c, "Windows");
    host::TTreeNode* system = items->AddChild(windows, "System");
    host::TTreeNode* drivers = items->AddChild(system, "Drivers");
    host::TTreeNode* d = items->Add(nullptr, "D: ");
    host::TTreeNode* temp = items->AddChild(d, "Temp");
    host::TTreeNode* z = items->Add(nullptr, "Z:");

    struct Case {
        host::TTreeNode* node;
        std::string path;
    } cases[] = {{c, "C:\\"},
                 {windows, "C:\\Windows"},
                 {system, "C:\\Windows\\System"},
                 {drivers, "C:\\Windows\\System\\Drivers"},
                 {d, "D:\\"},
                 {temp, "D:\\Temp"},
                 {z, "Z:\\"}};
    for (const Case& cs : cases) EXPECT_EQ(tree.GetFullTreePathName(cs.node), cs.path);

    windows->SetText("Winnt");  // a caption changed later changes every path below it
    EXPECT_EQ(tree.GetFullTreePathName(drivers), "C:\\Winnt\\System\\Drivers");
    // A top-level node is its own ultimate parent, and null gives null instead of failing.
    EXPECT_EQ(tree.GetUltimateParent(drivers), c);
    EXPECT_EQ(tree.GetUltimateParent(c), c);
    EXPECT_EQ(tree.GetUltimateParent(nullptr), nullptr);
    EXPECT_EQ(tree.GetFullTreePathName(nullptr), "");
}

// Needs no built tree, as the answer comes from the path alone. A trailing backslash and the case
// of the path make no difference, while files, hidden or system folders, missing folders, a drive
// without a folder and an empty path all count as no subfolder.
TEST_F(TreeTest, HasSubDirectories) {
    const fs::path c = Folder("c");
    fs::create_directories(c / "Parent/Child");
    fs::create_directories(c / "Secret/.hidden");
    fs::create_directories(c / "Secret/Sys");
    ASSERT_TRUE(testsupport::SetDosAttributes(c / "Secret/Sys", 4));
    File("c/Files/one.txt", 1);
    File("c/Files/two.txt", 2);
    UseDrives({Drive('C', host::DRIVE_FIXED, c), Drive('D', host::DRIVE_FIXED, fs::path())});
    TSorvane tree(nullptr);
    struct Case {
        std::string path;
        bool answer;
    } cases[] = {
        {"C:\\", true},        {"C:\\Parent", true},   {"C:\\Parent\\", true},
        {"c:\\parent", true},  {"C:\\Files", false},   {"C:\\Files\\", false},
        {"C:\\Secret", false}, {"C:\\Missing", false}, {"C:\\Parent\\Child", false},
        {"D:\\", false},       {"D:\\Any", false},     {"", false},
    };
    for (const Case& cs : cases)
        EXPECT_EQ(tree.HasSubDirectories(InSystemLetters(cs.path)), cs.answer) << cs.path;
}

}  // namespace
}  // namespace sorvanetest
