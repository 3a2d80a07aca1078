// The file search, the directory change and the existence tests over the system's functions,
// on folders of a drive mapped through Wine.
#include "rtl/files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "support/fixtures.h"
#include "support/win32/wine_drives.h"

namespace fs = std::filesystem;

namespace {

// The names FindFirst and FindNext yield, in their order.
std::vector<std::string> Names(const std::string& mask, int attr) {
    // A FindFirst that fails skips the loop, so a missing folder and a mask without a match both
    // give an empty list. FindClose is called in either case.
    std::vector<std::string> names;
    host::TSearchRec f;
    for (int r = host::FindFirst(mask, attr, f); r == 0; r = host::FindNext(f))
        names.push_back(f.Name);
    host::FindClose(f);
    return names;
}

// For tests in which the order does not matter; a name delivered twice would not show here, as a
// set keeps one of it.
std::set<std::string> NameSet(const std::string& mask, int attr) {
    const std::vector<std::string> names = Names(mask, attr);
    return {names.begin(), names.end()};
}

// Each test gets a fresh folder as the root of R:, holding two subfolders, an ordinary file, a
// hidden one and a system one. GTEST_SKIP returns from SetUp at once, so without Wine nothing is
// created or mapped, and the test body does not run.
class FileSearch : public testing::Test {
  protected:
    void SetUp() override {
        if (!testsupport::RunningUnderWine()) GTEST_SKIP() << "drive letters are mapped under Wine";
        FDir.mkdir("sub");
        FDir.mkdir("Beta");
        FDir.file("plain.txt", 3);
        FDir.file("hidden.txt");
        FDir.file("system.sys");
        FDir.file("sub/inner.txt");
        ASSERT_TRUE(testsupport::SetDosAttributes(FDir.path() / "hidden.txt", 2));
        ASSERT_TRUE(testsupport::SetDosAttributes(FDir.path() / "system.sys", 4));
        FDrive.emplace('R', DRIVE_FIXED, testsupport::HostPathOf(FDir.path()));
        FSavedDir = host::GetCurrentDir();
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the process has left R: by the time
        // the letter is removed. After a skipped SetUp the saved directory is still empty and
        // there is nothing to restore.
        if (!FSavedDir.empty()) SetCurrentDirectoryA(FSavedDir.c_str());
    }
    // Members are destroyed in reverse order, so FDrive must stay declared after FDir: the letter
    // then goes before the folder it maps.
    testsupport::TempDir FDir;
    std::optional<testsupport::WineDrive> FDrive;
    std::string FSavedDir;
};

// The attributes add special entries to the ordinary files; they do not select by kind. With 0
// only plain.txt is found, and faHidden adds hidden.txt but still leaves out system.sys and the
// folders.
TEST_F(FileSearch, AttributesFilterTheSpecialEntries) {
    struct Case {
        int attr;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {host::faDirectory, {"Beta", "plain.txt", "sub"}},
        {0, {"plain.txt"}},
        {host::faHidden, {"hidden.txt", "plain.txt"}},
        {host::faAnyFile, {"Beta", "hidden.txt", "plain.txt", "sub", "system.sys"}},
    };
    for (const Case& c : cases) EXPECT_EQ(NameSet("R:\\*.*", c.attr), c.names) << c.attr;

    host::TSearchRec f;
    ASSERT_EQ(host::FindFirst("R:\\sys*", host::faAnyFile, f), 0);
    EXPECT_EQ(f.Name, "system.sys");
    EXPECT_TRUE(f.Attr & host::faSysFile);
    EXPECT_FALSE(f.Attr & host::faDirectory);
    host::FindClose(f);
    // A mask without wildcards that names a folder finds the folder's own entry, not its contents.
    ASSERT_EQ(host::FindFirst("R:\\Beta", host::faDirectory, f), 0);
    EXPECT_TRUE(f.Attr & host::faDirectory);
    EXPECT_EQ(static_cast<int64_t>(f.Size), 0);
}

// The root is checked for the absence of the dot entries, while the subfolder is compared as a
// whole list, which also pins "." and ".." to the front.
TEST_F(FileSearch, OnlyAFolderBelowTheRootHasDotEntries) {
    const std::vector<std::string> root = Names("R:\\*.*", host::faDirectory);
    EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
    EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
    const std::vector<std::string> sub = Names("R:\\sub\\*.*", host::faAnyFile);
    EXPECT_EQ(sub, (std::vector<std::string>{".", "..", "inner.txt"}));
}

// Wine orders a folder as an NTFS directory index does, by upper-cased names, code point by code
// point; the tree relies on the order the search delivers.
TEST_F(FileSearch, EntriesComeInTheOrderOfUpperCasedNames) {
    testsupport::TempDir dir;
    for (const char* name :
         {"{y", "a1", "aZ", "[x", "C", "zeta", "_x", "B2.txt", "Alpha", "~t", "a.b"})
        dir.file(name);
    testsupport::WineDrive drive('S', DRIVE_FIXED, testsupport::HostPathOf(dir.path()));
    // The expected order tells upper-casing from lower-casing: '[' (0x5B) and '_' (0x5F) follow
    // 'Z' (0x5A) and so come after "zeta", but would precede it if names were lowered, 'z' being
    // 0x7A. "Alpha" comes before "aZ" because 'L' is less than 'Z', and "a.b" before "a1" because
    // '.' (0x2E) is less than '1' (0x31).
    EXPECT_EQ(Names("S:\\*.*", host::faAnyFile),
              (std::vector<std::string>{"a.b", "a1", "Alpha", "aZ", "B2.txt", "C", "zeta", "[x",
                                        "_x", "{y", "~t"}));
}

// Masks match without regard to case, in the ANSI code page (1252: 0xE9 is é, 0xC9 É).
TEST_F(FileSearch, MasksIgnoreCaseInTheAnsiCodePage) {
    // The name holds the single byte 0xE9, so the file is created through the ANSI function, which
    // reads it in the same code page as the masks below.
    HANDLE file = CreateFileA((FDir.str() + "\\caf\xE9.txt").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(file);
    EXPECT_EQ(NameSet("R:\\CAF\xC9.*", 0), std::set<std::string>{"caf\xE9.txt"});
    EXPECT_EQ(NameSet("R:\\P?AIN.TXT", 0), std::set<std::string>{"plain.txt"});
    EXPECT_EQ(NameSet("R:\\*.sys", host::faAnyFile), std::set<std::string>{"system.sys"});
}

TEST_F(FileSearch, SizesAndTimes) {
    // Past 4 GiB, so that the size needs its high word; sparse on the host, so it costs nothing.
    const int64_t size = (int64_t{5} << 30) + 7;
    // The third field is the day of the week, not the day: this is Tuesday, 15 June 2021,
    // 13:45:30. The conversion to a file time ignores the weekday.
    SYSTEMTIME local{2021, 6, 2, 15, 13, 45, 30, 0};
    FILETIME localTime, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    // File times are set in UTC, while the search is expected to report local time, so the wall
    // clock time is converted first.
    ASSERT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    HANDLE file = CreateFileA((FDir.str() + "\\big.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    LARGE_INTEGER end;
    end.QuadPart = size;
    ASSERT_TRUE(SetFilePointerEx(file, end, nullptr, FILE_BEGIN));
    // Extends the file to the pointer's position without writing data. The size is 5368709127,
    // that is a high word of 1 and a low word of 1073741831. The time is set afterwards, as
    // changing the size can update it.
    ASSERT_TRUE(SetEndOfFile(file));
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &utc));
    CloseHandle(file);

    host::TSearchRec f;
    ASSERT_EQ(host::FindFirst("R:\\big.bin", 0, f), 0);
    EXPECT_EQ(static_cast<int64_t>(f.Size), size);
    EXPECT_EQ(static_cast<int32_t>(f.Time), host::PackFileDate(2021, 6, 15, 13, 45, 30));
    // The archive attribute is reported although the search asked for 0, so it does not keep a
    // file out of the results.
    EXPECT_EQ(f.Attr & host::faArchive, host::faArchive);
}

TEST_F(FileSearch, RecordsKeepTheirEntryAndAnEndedSearchStaysEnded) {
    host::TSearchRec f;
    ASSERT_EQ(host::FindFirst("R:\\plain.txt", 0, f), 0);
    // Copied while the record still describes plain.txt. The search then ends and clears the name
    // in f, and the copy must keep both name and size.
    const host::TSearchRec copy = f;
    // The mask matches one file, so this first FindNext already ends the search. Asking again must
    // fail again, and closing twice must be harmless.
    EXPECT_NE(host::FindNext(f), 0);
    EXPECT_TRUE(f.Name.empty());
    EXPECT_NE(host::FindNext(f), 0);
    host::FindClose(f);
    host::FindClose(f);
    EXPECT_EQ(copy.Name, "plain.txt");
    EXPECT_EQ(static_cast<int64_t>(copy.Size), 3);

    // A record that no FindFirst has filled must make FindNext fail too. The same record then
    // serves two failing searches, one in a missing folder and one without a match.
    host::TSearchRec fresh;
    EXPECT_NE(host::FindNext(fresh), 0);
    EXPECT_NE(host::FindFirst("R:\\missing\\*.*", host::faAnyFile, fresh), 0);
    EXPECT_TRUE(fresh.Name.empty());
    EXPECT_NE(host::FindFirst("R:\\none*", host::faAnyFile, fresh), 0);
}

TEST_F(FileSearch, ObserverSeesEveryFindFirst) {
    std::vector<std::pair<std::string, int>> seen;
    // The observer holds a reference to the local vector, so it has to be removed before the test
    // returns. It is told of the search in the missing folder as well, which shows that the call
    // is reported whether or not it succeeds; the search after the removal leaves no trace.
    host::SetFindFirstObserver(
        [&](const host::String& mask, int attr) { seen.emplace_back(mask, attr); });
    Names("R:\\*.*", host::faDirectory);
    Names("R:\\missing\\*", 0);
    host::SetFindFirstObserver({});
    Names("R:\\*.*", 0);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"R:\\*.*", host::faDirectory},
                                                              {"R:\\missing\\*", 0}}));
}

TEST_F(FileSearch, ChDirAndTheExistenceTests) {
    host::ChDir("R:\\sub");
    EXPECT_EQ(host::GetCurrentDir(), "R:\\sub");
    EXPECT_TRUE(host::FileExists("inner.txt"));  // relative to the current directory
    EXPECT_TRUE(host::DirectoryExists("R:\\Beta"));
    EXPECT_FALSE(host::FileExists("R:\\Beta"));
    EXPECT_FALSE(host::DirectoryExists("R:\\plain.txt"));
    EXPECT_FALSE(host::FileExists(""));

    try {
        // A failed change must throw, quote the folder in its message and leave the current
        // directory at R:\sub. The code expected here is ERROR_FILE_NOT_FOUND, unlike the
        // ERROR_PATH_NOT_FOUND of a search on a drive without a medium.
        host::ChDir("R:\\missing");
        ADD_FAILURE() << "ChDir to a missing folder returned";
    } catch (const host::EInOutError& e) {
        EXPECT_NE(e.Message().find("'R:\\missing'"), std::string::npos) << e.Message();
        EXPECT_EQ(e.ErrorCode(), ERROR_FILE_NOT_FOUND) << e.Message();
    }
    EXPECT_EQ(host::GetCurrentDir(), "R:\\sub");
}

TEST_F(FileSearch, ADriveWithoutMediumCannotBeSearchedOrEntered) {
    // The fixture creates no folder "gone", and a letter whose host folder is missing is how Wine
    // shows a drive without a medium.
    testsupport::WineDrive empty('P', DRIVE_CDROM, testsupport::HostPathOf(FDir.path()) + "/gone");
    host::TSearchRec f;
    EXPECT_EQ(host::FindFirst("P:\\*.*", host::faDirectory, f), ERROR_PATH_NOT_FOUND);
    EXPECT_THROW(host::ChDir("P:\\"), host::EInOutError);
    EXPECT_FALSE(host::DirectoryExists("P:\\"));
}

}  // namespace
