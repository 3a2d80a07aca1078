// Filling the linked list view with the selected folder's files.
#include <ctime>
#include <map>

#include "LudraneDetail.h"
#include "kernel/windows.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

using Ludrane::doShowFileDate;
using Ludrane::doShowFileList;
using Ludrane::doShowFileName;
using Ludrane::doShowFileSize;
using Ludrane::doShowFileSizeInKB;
using Ludrane::TLudraneOptions;

// Takes the year and month as a person writes them; std::tm counts years from 1900 and months from
// 0, so 1999 and 3 are stored as 99 and 2. A failed ASSERT_TRUE leaves only this helper: the
// calling test is marked failed but carries on.
void SetLocalMTime(const fs::path& path, int year, int month, int day, int hour, int min, int sec) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    ASSERT_TRUE(SetLocalModifiedTime(path, t));
}

class ListingTest : public SorvaneTest {
  protected:
    // The separators are fixed because the tests compare formatted text such as "1,023" and
    // "03/07/1999". Drive D gets an empty folder path, which the failed directory change test
    // relies on.
    ListingTest() : Owner(nullptr) {
        host::FormatSettings().ThousandSeparator = ",";
        host::FormatSettings().DateSeparator = "/";
        host::FormatSettings().TimeSeparator = ":";
        C = Folder("c");
        UseDrives({Drive('C', host::DRIVE_FIXED, C), Drive('D', host::DRIVE_FIXED, fs::path())});
        Tree = new TSorvane(&Owner);
        List = new host::TListView(&Owner);
        Tree->SetListView(List);
        // A row left from before: a listing has to remove it, and a call that does nothing has to
        // leave it.
        List->Items()->Add()->SetCaption("old");
    }
    // The format settings are shared by the whole process, so the copy goes back for the tests
    // that follow.
    ~ListingTest() override { host::FormatSettings() = Saved; }

    // Rebuilds the tree and lists the folder of the node reached through Captions.
    void ListNode(const std::vector<std::string>& captions) {
        Tree->execute();
        // Fills each ancestor in turn, since a node can only be found once its parent has
        // children. For {"C: ", "Sizes"} the single pass fills {"C: "}; the last node is looked up
        // but not filled. A parent that already has children is skipped, so nothing is added
        // twice.
        for (size_t i = 1; i < captions.size(); ++i) {
            std::vector<std::string> parent(captions.begin(), captions.begin() + i);
            if (auto* p = FindNode(*Tree, parent); p && !p->HasChildren())
                Tree->AddSubDirectoriesToTree(p);
        }
        host::TTreeNode* node = FindNode(*Tree, captions);
        ASSERT_NE(node, nullptr);
        // ListFiles works on the selected node, so the selection has to come first.
        Tree->SetSelected(node);
        Tree->ListFiles();
    }
    // Caption -> sub-items of every row.
    std::map<std::string, std::vector<std::string>> Rows() const {
        // The map sorts by caption and keeps one entry per caption, so neither the order of the
        // rows nor a repeated caption can be seen through it.
        std::map<std::string, std::vector<std::string>> rows;
        for (int i = 0; i < List->Items()->Count(); ++i) {
            host::TListItem* item = List->Items()->Item(i);
            std::vector<std::string> sub;
            for (int j = 0; j < item->SubItems().Count(); ++j)
                sub.push_back(item->SubItems().Strings(j));
            rows[item->Caption()] = sub;
        }
        return rows;
    }

    // Initialised before the constructor's body runs, so it holds the settings as they were before
    // the separators changed.
    host::TFormatSettings Saved = host::FormatSettings();
    host::TComponent Owner;
    fs::path C;
    TSorvane* Tree = nullptr;
    host::TListView* List = nullptr;
};

TEST(DisplayFileSize, BytesExactKilobytesTruncatedWithAMinimumOfOne) {
    // Kilobytes are whole units of 1024 bytes with the remainder dropped: 2047 gives 1, 2048 gives
    // 2, and 0 is raised to 1. The last two cases check sizes beyond 32 bits; the extra 1023 bytes
    // must not add a kilobyte.
    struct Case {
        int64_t size;
        bool inKB;
        int64_t shown;
    } cases[] = {
        {0, false, 0},
        {0, true, 1},
        {1, true, 1},
        {2047, true, 1},
        {2048, true, 2},
        {int64_t{3} << 30, false, int64_t{3} << 30},
        {int64_t{3} << 30, true, 3 << 20},
        {(int64_t{5} << 40) + 1023, true, int64_t{5} << 30},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ludrane::detail::DisplayFileSize(c.size, c.inKB), c.shown)
            << c.size << (c.inKB ? " KB" : "");
}

TEST_F(ListingTest, SizesInBytesAndKilobytes) {
    // 1234567 / 1024 is about 1205.6, shown as "1,205". The 3 GB file checks that a size above the
    // signed 32-bit range survives both the listing and the formatting.
    struct Case {
        std::string name;
        size_t bytes;
        std::string inBytes, inKB;
    } cases[] = {
        {"e0", 0, "0", "1"},
        {"e1", 1, "1", "1"},
        {"e1023", 1023, "1,023", "1"},
        {"e1024", 1024, "1,024", "1"},
        {"e2047", 2047, "2,047", "1"},
        {"e2048", 2048, "2,048", "2"},
        {"e1234567", 1234567, "1,234,567", "1,205"},
        {"sparse", size_t{3} << 30, "3,221,225,472", "3,145,728"},
    };
    for (const Case& c : cases) File("c/Sizes/" + c.name, c.bytes);
    for (bool inKB : {false, true}) {
        SCOPED_TRACE(inKB ? "KB" : "bytes");
        // The kilobyte option only changes the unit, so the size option has to be set with it for
        // a column to appear.
        Tree->SetListOptions(inKB ? TLudraneOptions{doShowFileSize, doShowFileSizeInKB}
                                  : TLudraneOptions{doShowFileSize});
        ListNode({"C: ", "Sizes"});
        auto rows = Rows();
        ASSERT_EQ(rows.size(), std::size(cases));
        // A missing file fails here too, as rows[c.name] then makes an empty list that matches no
        // expected value.
        for (const Case& c : cases)
            EXPECT_EQ(rows[c.name], std::vector<std::string>{inKB ? c.inKB : c.inBytes}) << c.name;
    }
}

TEST_F(ListingTest, OptionsChooseTheSubItems) {
    const fs::path file = File("c/Dated/report.doc", 2048);
    SetLocalMTime(file, 1999, 3, 7, 14, 5, 9);
    const std::string date = "03/07/1999 14:05:08";  // two-second resolution
    // The size comes before the date whichever option is named first, and an empty mask gives the
    // same text as the full one. In a mask, "mm" after "hh" means minutes, so one mask yields both
    // "03" for March and "05" for the minute.
    struct Case {
        const char* name;
        TLudraneOptions options;
        std::string mask;
        std::vector<std::string> subItems;
    } cases[] = {
        {"none", {}, "mm/dd/yyyy hh:mm:ss", {}},
        {"name only", {doShowFileName, doShowFileList}, "mm/dd/yyyy hh:mm:ss", {}},
        {"KB alone", {doShowFileSizeInKB}, "mm/dd/yyyy hh:mm:ss", {}},
        {"date alone", {doShowFileDate}, "mm/dd/yyyy hh:mm:ss", {date}},
        {"size and date", {doShowFileDate, doShowFileSize}, "mm/dd/yyyy hh:mm:ss", {"2,048", date}},
        {"empty mask", {doShowFileDate}, "", {date}},
        {"own mask",
         {doShowFileDate, doShowFileSize, doShowFileSizeInKB},
         "yyyy-mm-dd hh:nn",
         {"2", "1999-03-07 14:05"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree->SetListOptions(c.options);
        Tree->SetFileDateTimeMask(c.mask);
        ListNode({"C: ", "Dated"});
        EXPECT_EQ(Rows(),
                  (std::map<std::string, std::vector<std::string>>{{"report.doc", c.subItems}}));
    }
}

TEST_F(ListingTest, ListsEveryFileLowerCasedButNoFolder) {
    File("c/Names/README.TXT", 1);
    // The literal is split because a hex escape takes in every hex digit that follows, and B and C
    // are hex digits.
    File(
        "c/Names/\xC3\x84"
        "BC.TXT",
        1);  // a capital outside ASCII keeps its case
    File("c/Names/.profile", 1);
    ASSERT_TRUE(testsupport::SetDosAttributes(File("c/Names/System.DAT", 1), 4));
    fs::permissions(File("c/Names/locked.txt", 1),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Folder("c/Names/Sub");
    ListNode({"C: ", "Names"});
    // Rows come sorted by byte value, so the dot (0x2E) is first and the name starting with 0xC3
    // is last.
    std::vector<std::string> captions;
    for (const auto& [caption, sub] : Rows()) captions.push_back(caption);
    EXPECT_EQ(captions,
              (std::vector<std::string>{".profile", "locked.txt", "readme.txt", "system.dat",
                                        "\xC3\x84"
                                        "bc.txt"}));
}

TEST_F(ListingTest, DirectCallListsAndLeavesTheStatisticsAlone) {
    File("c/Two/x.bin", 10);
    File("c/Two/y.bin", 10);
    Folder("c/None");
    ASSERT_TRUE(Tree->ListOptions().Empty());  // doShowFileList is only the click's concern
    // A cursor other than the default, so that the check below can tell that the work set it.
    host::Screen->SetCursor(host::crArrow);
    ListNode({"C: ", "Two"});
    EXPECT_EQ(Rows().size(), 2u);
    // Listing moves the process's current directory to the folder, while the control's own
    // CurrentDirectory stays empty.
    EXPECT_EQ(CurrentDir(), "C:\\Two");
    EXPECT_EQ(Tree->CurrentDirectory(), "");
    EXPECT_EQ(Tree->FileCount(), 0);
    EXPECT_EQ(Tree->TotalSize(), 0);
    EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
    // Zero means that every BeginUpdate on the rows was matched by an EndUpdate.
    EXPECT_EQ(List->Items()->UpdateCount(), 0);

    ListNode({"C: ", "None"});  // the earlier rows go, and no new ones come
    EXPECT_EQ(List->Items()->Count(), 0);
}

TEST_F(ListingTest, FailedDirectoryChangeKeepsTheRows) {
    // This listing removes "old", so the row added next is the only one.
    ListNode({"C: "});  // C:\ holds no files, only folders
    List->Items()->Add()->SetCaption("kept");
    host::Screen->SetCursor(host::crArrow);
    Tree->SetSelected(FindNode(*Tree, {"D: "}));
    // D: has no folder to change to. The directory change has to come before the rows are cleared,
    // or "kept" would be lost; the update count and cursor must also be restored when the
    // exception leaves ListFiles.
    EXPECT_THROW(Tree->ListFiles(), host::EInOutError);
    ASSERT_EQ(List->Items()->Count(), 1);
    EXPECT_EQ(List->Items()->Item(0)->Caption(), "kept");
    EXPECT_EQ(List->Items()->UpdateCount(), 0);
    EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
    EXPECT_EQ(CurrentDir(), "C:\\");
}

TEST_F(ListingTest, NothingHappensWithoutSelectionOrList) {
    Tree->execute();
    host::Screen->SetCursor(host::crArrow);
    Tree->ListFiles();  // no selection
    Tree->SetSelected(FindNode(*Tree, {"C: "}));
    // Only the link is cut; List itself still exists, so its rows can be counted below.
    Tree->SetListView(nullptr);
    Tree->ListFiles();  // no list
    // The "old" row and the arrow cursor both survive, so each call returned before touching
    // either.
    EXPECT_EQ(List->Items()->Count(), 1);
    EXPECT_EQ(host::Screen->Cursor(), host::crArrow);
}

}  // namespace
}  // namespace sorvanetest
