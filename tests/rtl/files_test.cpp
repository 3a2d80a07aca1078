/*
 * Runs the drive-letter file functions against real temporary folders on a Unix system and checks
 * what a program written for DOS-style paths would see. The fixture maps drive X: to such a
 * folder, the tests fill it through ordinary Unix paths, and then search it through masks such as
 * X:\Work\*.*. Scan gathers a search by name with attributes, while Delivered keeps the order of
 * arrival. A search begins with FindFirst, goes on with FindNext until that returns an error, and
 * ends with FindClose. The drive table, the current directory, the time zone and the FindFirst
 * observer belong to the whole process, so tests that change them affect whatever runs next.
 */
#include "rtl/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/names.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "support/fixtures.h"
#include "support/locales.h"

namespace fs = std::filesystem;

namespace {

using host::TDriveEntry;
using host::TSearchRec;

// name -> attributes of every entry FindFirst/FindNext yield.
std::map<std::string, int> Scan(const std::string& mask, int attr) {
    // The map sorts by name, so this helper says nothing about delivery order; Delivered is there
    // for that.
    std::map<std::string, int> found;
    TSearchRec f;
    int result = host::FindFirst(mask, attr, f);
    while (result == 0) {
        // emplace reports false for a name already present, which catches an entry delivered
        // twice; the map alone would hide it.
        EXPECT_TRUE(found.emplace(f.Name, f.Attr).second) << "twice: " << f.Name;
        result = host::FindNext(f);
    }
    // ENOENT is both the normal end and the answer when nothing matches, so an empty map is a
    // valid result. Any other code is a failed search.
    EXPECT_EQ(result, ENOENT);
    host::FindClose(f);
    return found;
}

// Drops the attributes, for tests that only ask which entries came.
std::set<std::string> Names(const std::map<std::string, int>& entries) {
    std::set<std::string> names;
    for (const auto& [name, attr] : entries) names.insert(name);
    return names;
}

// Sets access and modification time alike, and on a link itself, not its target. The ASSERT leaves
// only this helper on failure; the calling test goes on.
void SetModified(const fs::path& path, time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Turns local calendar time into a time_t under the time zone in force at the call.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime find out for itself whether summer time applied on that date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// A drive X: on a temporary folder holding Work\ with a mix of entries.
class FileSearch : public testing::Test {
  protected:
    // Uses FDir to initialize FGuard, which works only because FDir is declared first.
    FileSearch() : FGuard({{'X', host::DRIVE_FIXED, FDir.str(), "Test"}}) {
        FDir.file("Work/plain.txt", 10);
        FDir.file("Work/.dotfile", 3);
        FDir.mkdir("Work/Sub");
        FDir.mkdir("Work/.hiddendir");
        FDir.mkdir("Work/DosHidden");
        FDir.file("Work/dossystem.sys", 1);
        FDir.file("Work/readonly.txt", 1);
        // Without write permission the file is expected to show faReadOnly.
        chmod((FDir.path() / "Work/readonly.txt").c_str(), 0444);
        // 0x2 marks an entry hidden and 0x4 marks it system. FHaveDos is true only if both marks
        // could be stored; otherwise the tests expect these entries to look like ordinary ones.
        FHaveDos = testsupport::SetDosAttributes(FDir.path() / "Work/DosHidden", 0x2) &&
                   testsupport::SetDosAttributes(FDir.path() / "Work/dossystem.sys", 0x4);
    }

    // The order of these members matters: the folder is created before the drive that points to
    // it, and destroyed after the guard.
    testsupport::TempDir FDir;
    testsupport::DriveTableGuard FGuard;
    bool FHaveDos = false;
};

TEST_F(FileSearch, DirectoryScanSkipsHiddenAndSystem) {
    // A search for folders tests plain files by their names only: a system file comes, and
    // says what it is when asked.
    std::set<std::string> expected = {".",   "..",           "plain.txt",
                                      "Sub", "readonly.txt", "dossystem.sys"};
    // Without its mark DosHidden is an ordinary folder and has to appear. The dot names stay out
    // in either case, since a leading dot alone makes an entry hidden.
    if (!FHaveDos) expected.insert("DosHidden");
    const std::map<std::string, int> folders = Scan("X:\\Work\\*.*", host::faDirectory);
    EXPECT_EQ(Names(folders), expected);
    EXPECT_EQ(folders.at("dossystem.sys"), host::faArchive | (FHaveDos ? host::faSysFile : 0));
    // So do the dot entries of a hidden folder.
    EXPECT_EQ(
        Scan("X:\\Work\\DosHidden\\*.*", host::faDirectory),
        (std::map<std::string, int>{{".", host::faDirectory | (FHaveDos ? host::faHidden : 0)},
                                    {"..", host::faDirectory}}));
    // Without the directory bit, folders (and the dots) go too, and so do system files.
    expected = {"plain.txt", "readonly.txt"};
    // Without its mark dossystem.sys is a plain file, and an attribute mask of 0 lets it through.
    if (!FHaveDos) expected.insert("dossystem.sys");
    EXPECT_EQ(Names(Scan("X:\\Work\\*.*", 0)), expected);
}

TEST_F(FileSearch, AnyFileYieldsEverythingWithItsAttributes) {
    std::map<std::string, int> entries = Scan("X:\\Work\\*.*", host::faAnyFile);
    // One or zero, so that multiplying switches a flag on or off in the expected values below.
    const int dos = FHaveDos ? 1 : 0;
    std::map<std::string, int> expected = {
        {".", host::faDirectory},
        {"..", host::faDirectory},
        {"plain.txt", host::faArchive},
        {".dotfile", host::faArchive | host::faHidden},
        {"Sub", host::faDirectory},
        {".hiddendir", host::faDirectory | host::faHidden},
        {"DosHidden", host::faDirectory | dos * host::faHidden},
        {"dossystem.sys", host::faArchive | dos * host::faSysFile},
        {"readonly.txt", host::faArchive | host::faReadOnly},
    };
    // Compares names and attributes together. Files carry faArchive and folders do not, whatever
    // other flags they have.
    EXPECT_EQ(entries, expected);
    // Hidden alone lets hidden entries through, but not system ones.
    std::set<std::string> hiddenToo =
        Names(Scan("X:\\Work\\*", host::faDirectory | host::faHidden));
    EXPECT_TRUE(hiddenToo.count(".hiddendir") && hiddenToo.count(".dotfile"));
    std::set<std::string> hiddenFiles = Names(Scan("X:\\Work\\*", host::faHidden));
    EXPECT_TRUE(hiddenFiles.count(".dotfile"));
    // Checked on the scan without faDirectory. With that bit set, a system file comes by its name
    // alone, so the earlier scan could not show that faHidden does not admit it.
    EXPECT_EQ(hiddenFiles.count("dossystem.sys"), FHaveDos ? 0u : 1u);
}

// The DOS attribute as text (with or without a final NUL) and in the binary record forms.
TEST_F(FileSearch, DosAttributeForms) {
    struct Case {
        const char* name;
        std::string value;
        int expected;
    };
    // The explicit lengths keep the NUL bytes inside the values; a string built from the bare
    // literal would end at the first one. The last two cases cannot be read as attributes and must
    // leave the file an ordinary one.
    const Case cases[] = {
        {"text", "0x2", host::faHidden},
        {"textnul", std::string("0x24\0", 5), host::faSysFile},
        {"upper", "0X6", host::faHidden | host::faSysFile},
        {"archiveonly", "0x20", 0},
        {"v1", std::string("\x01\x00\x01\x00\x02\x00\x00\x00", 8) + std::string(32, '\0'),
         host::faHidden},
        {"v3",
         std::string("\x03\x00\x03\x00\x01\x00\x00\x00\x04\x00\x00\x00", 12) +
             std::string(32, '\0'),
         host::faSysFile},
        {"v5",
         std::string("\x05\x00\x05\x00\x01\x00\x00\x00\x26\x00\x00\x00", 12) + std::string(8, '\0'),
         host::faHidden | host::faSysFile},
        {"bare", std::string("\x02\x00\x00\x00", 4), host::faHidden},
        {"long",
         std::string("\x02\x00\x02\x00\x00\x00\x00\x00\x02\x00\x00\x00", 12) +
             std::string(300, 'n'),
         host::faHidden},  // a record larger than the usual buffer
        {"garbage", "hello", 0},
        {"short", std::string("\x03\x00", 2), 0},
    };
    for (const Case& c : cases) {
        const fs::path file = FDir.file(std::string("Dos/") + c.name, 1);
        // User attributes depend on the file system under the temporary folder, so their absence
        // skips the test and does not fail it.
        if (setxattr(file.c_str(), "user.DOSATTRIB", c.value.data(), c.value.size(), 0) != 0)
            GTEST_SKIP() << "no user attributes here";
    }
    const std::map<std::string, int> entries = Scan("X:\\Dos\\*", host::faAnyFile);
    for (const Case& c : cases) {
        auto found = entries.find(c.name);
        ASSERT_NE(found, entries.end()) << c.name;
        // Only hidden and system are taken from the stored value. The file has faArchive in any
        // case, so "0x20" adds nothing and "0x24" adds just faSysFile.
        EXPECT_EQ(found->second, host::faArchive | c.expected) << c.name;
    }
}

TEST_F(FileSearch, DriveRootHasNoDotEntries) {
    std::set<std::string> root = Names(Scan("X:\\*.*", host::faAnyFile));
    EXPECT_EQ(root, (std::set<std::string>{"Work"}));
    // A lower-case drive letter and a forward slash must reach the same root.
    EXPECT_EQ(Names(Scan("x:/*.*", host::faDirectory)), root);
}

TEST_F(FileSearch, NameMasks) {
    // Both the folding of case and the meaning of '?' for non-ASCII names depend on the locale, so
    // the test cannot go on unless this one is active.
    testsupport::LocaleGuard utf8("C.UTF-8");  // É folds to é
    ASSERT_TRUE(utf8.Active()) << utf8.Error();
    FDir.file("Masks/README", 1);
    FDir.file("Masks/notes.TXT", 1);
    FDir.file("Masks/abc.txt", 1);
    FDir.file("Masks/aXc.dat", 1);
    FDir.file("Masks/caf\xC3\xA9.txt", 1);
    FDir.file("Masks/back\\slash.txt", 1);  // comes under its substitute name
    // The backslash separates folders in these paths, so it cannot stand in a name. It becomes an
    // underscore, and a '~' with a number follows the stem; spelling the name out pins that number
    // as well.
    const char* const backslash = "back_slash~9213.txt";
    struct Case {
        const char* mask;
        std::set<std::string> expected;
    };
    // A mask ending in ".*" also matches names without any dot: "*.*" yields README and so does
    // "readme.*". "BACK_*" matches the substitute, not the name on disk, which has no underscore.
    const Case cases[] = {
        {"*.*", {"README", "notes.TXT", "abc.txt", "aXc.dat", "caf\xC3\xA9.txt", backslash}},
        {"*", {"README", "notes.TXT", "abc.txt", "aXc.dat", "caf\xC3\xA9.txt", backslash}},
        {"*.txt", {"notes.TXT", "abc.txt", "caf\xC3\xA9.txt", backslash}},
        {"BACK_*", {backslash}},
        {"A?C.*", {"abc.txt", "aXc.dat"}},
        {"readme.*", {"README"}},
        {"caf?.txt", {"caf\xC3\xA9.txt"}},  // '?' is one character, not one byte
        {"CAF\xC3\x89.TXT", {"caf\xC3\xA9.txt"}},
        {"*x*", {"notes.TXT", "abc.txt", "aXc.dat", "caf\xC3\xA9.txt", backslash}},
        {"nothing*", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(Scan(std::string("X:\\Masks\\") + c.mask, 0)), c.expected) << c.mask;
}

TEST_F(FileSearch, SizesAreTheFullByteSize) {
    struct Case {
        const char* name;
        unsigned long long bytes;
        int64_t expected;
    };
    // The sizes lie around the limits of 32 bits. 1 << 31 no longer fits a signed integer and 4 <<
    // 30 is exactly 2^32, which would become 0 if cut to 32 bits.
    const Case cases[] = {
        {"two.bin", 2147483648ull, int64_t{1} << 31},
        {"three.bin", 3ull << 30, int64_t{3} << 30},
        {"four.bin", 4ull << 30, int64_t{4} << 30},
        {"huge.bin", 5ull << 40, int64_t{5} << 40},
        {"small.bin", 1234, 1234},
    };
    for (const Case& c : cases) {
        FDir.mkdir("Big");
        FDir.file(std::string("Big/") + c.name, c.bytes);
        TSearchRec f;
        // The mask names a single file, so FindFirst delivers it without any FindNext.
        ASSERT_EQ(host::FindFirst(std::string("X:\\Big\\") + c.name, 0, f), 0) << c.name;
        EXPECT_EQ(f.Size, c.expected) << c.name;
        host::FindClose(f);
    }
}

TEST_F(FileSearch, TimesArePackedLocalTimes) {
    const fs::path file = FDir.file("Times/when.txt", 1);
    struct Case {
        time_t modified;
        int32_t expected;
    };
    // The packed form counts seconds in twos and years from 1980 to 2107. So 14:05:09 becomes
    // 14:05:08, while 1975 and the time_t 0 move up to the first moment of 1980 and the year 2200
    // moves down to the last even second of 2107.
    const Case cases[] = {
        {LocalTime(1999, 3, 7, 14, 5, 9), host::PackFileDate(1999, 3, 7, 14, 5, 8)},
        {LocalTime(2024, 2, 29, 23, 59, 59), host::PackFileDate(2024, 2, 29, 23, 59, 58)},
        {LocalTime(1975, 5, 1, 12, 0, 0), host::PackFileDate(1980, 1, 1, 0, 0, 0)},
        {0, host::PackFileDate(1980, 1, 1, 0, 0, 0)},
        {LocalTime(2200, 1, 1, 0, 0, 0), host::PackFileDate(2107, 12, 31, 23, 59, 58)},
    };
    for (const Case& c : cases) {
        // One file is stamped anew for each case, so every search has to read the time afresh.
        SetModified(file, c.modified);
        TSearchRec f;
        ASSERT_EQ(host::FindFirst("X:\\Times\\when.txt", 0, f), 0);
        EXPECT_EQ(f.Time, c.expected) << c.modified;
        host::FindClose(f);
    }
    SetModified(file, LocalTime(1999, 3, 7, 14, 5, 9));
    TSearchRec f;
    ASSERT_EQ(host::FindFirst("X:\\Times\\*.*", 0, f), 0);
    // Follows the whole path from file to text: the packed time becomes a date and then a string.
    // In the format, "mm" first means the month, 03, but after "hh" the minutes, 05.
    host::TFormatSettings slashes;
    EXPECT_EQ(
        host::FormatDateTime("mm/dd/yyyy hh:mm:ss", host::FileDateToDateTime(f.Time), slashes),
        "03/07/1999 14:05:08");
    host::FindClose(f);
}

// Files on both sides of a change to summer time, read in one search: each gets its own offset.
TEST_F(FileSearch, TimesAcrossASummerTimeChange) {
    // The value is copied into a string at once, because setenv may invalidate the pointer getenv
    // returned.
    const char* savedTz = std::getenv("TZ");
    const std::string saved = savedTz ? savedTz : "";
    // A POSIX rule, so no time zone database is needed. The sign is reversed: CET-1 lies one hour
    // ahead of UTC. Summer time runs from the last Sunday in March to the last Sunday in October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // 28 March 2021: 02:00 CET became 03:00 CEST, at 01:00 UTC.
    const time_t change = 1616893200;
    // An offset kept for the whole search would show. With winter time "after" would read
    // 02:00:00, and with summer time "before" would read 02:59:58. The times fall on even seconds,
    // so packing does not change them.
    SetModified(FDir.file("Dst/before.txt", 1), change - 2);
    SetModified(FDir.file("Dst/after.txt", 1), change);
    SetModified(FDir.file("Dst/later.txt", 1), change + 1800);
    TSearchRec f;
    std::map<std::string, int32_t> times;
    for (int r = host::FindFirst("X:\\Dst\\*.*", 0, f); r == 0; r = host::FindNext(f))
        times[f.Name] = f.Time;
    host::FindClose(f);
    // The zone is put back before the expectations run. A variable that was unset is removed
    // again, since an empty TZ is not the same as none.
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(times["before.txt"], host::PackFileDate(2021, 3, 28, 1, 59, 58));
    EXPECT_EQ(times["after.txt"], host::PackFileDate(2021, 3, 28, 3, 0, 0));
    EXPECT_EQ(times["later.txt"], host::PackFileDate(2021, 3, 28, 3, 30, 0));
}

TEST_F(FileSearch, DanglingLinkIsAnEmptyFile) {
    ASSERT_EQ(symlink("/nonexistent/target", (FDir.path() / "Work/broken").c_str()), 0);
    // A relative target counts from the link's own folder, so this one leads to Work/Sub.
    ASSERT_EQ(symlink("Sub", (FDir.path() / "Work/linkdir").c_str()), 0);
    std::map<std::string, int> entries = Scan("X:\\Work\\*", host::faAnyFile);
    // Looking up a missing name would insert 0, which differs from the expected flags, so an entry
    // that did not come fails here too.
    EXPECT_EQ(entries["broken"], host::faArchive);
    EXPECT_EQ(entries["linkdir"], host::faDirectory);  // links are followed
    TSearchRec f;
    ASSERT_EQ(host::FindFirst("X:\\Work\\broken", 0, f), 0);
    EXPECT_EQ(f.Size, 0);
    host::FindClose(f);
}

TEST_F(FileSearch, FailuresReportAnErrorAndNoEntry) {
    FDir.mkdir("Empty");
    // Replaces the fixture's table with three kinds of drive: one that works, one without any
    // folder behind it and one whose folder does not exist.
    host::SetDriveTable({{'X', host::DRIVE_FIXED, FDir.str(), ""},
                         {'Y', host::DRIVE_CDROM, "", ""},
                         {'Z', host::DRIVE_REMOVABLE, FDir.str() + "/gone", ""}});
    struct Case {
        const char* mask;
        int attr;
        int expected;
    };
    // Y: and Z: are known drives with nothing to read and give ENOMEDIUM, whereas Q: is not in the
    // table and gives ENOENT. A path that ends in a backslash has no name to look for, so it finds
    // nothing.
    const Case cases[] = {
        {"X:\\Missing\\*.*", host::faAnyFile, ENOENT},
        {"X:\\Work\\plain.txt\\*.*", host::faAnyFile, ENOTDIR},
        {"X:\\Empty\\*.*", 0, ENOENT},  // only the dots, and they are not wanted
        {"Y:\\*.*", host::faAnyFile, ENOMEDIUM},
        {"Z:\\*.*", host::faAnyFile, ENOMEDIUM},
        {"Q:\\*.*", host::faAnyFile, ENOENT},
        {"X:\\Work\\", host::faAnyFile, ENOENT},
    };
    for (const Case& c : cases) {
        TSearchRec f;
        // A record used before must not keep its old name after a failure, or a caller could take
        // it for a result.
        f.Name = "stale";
        EXPECT_EQ(host::FindFirst(c.mask, c.attr, f), c.expected) << c.mask;
        EXPECT_EQ(f.Name, "") << c.mask;
        EXPECT_FALSE(f.FindHandle) << c.mask;
        host::FindClose(f);  // harmless after a failure, and twice
        host::FindClose(f);
        // Asking for more after a failed and closed search must give an error again, though which
        // one is left open.
        EXPECT_NE(host::FindNext(f), 0);
    }
}

TEST_F(FileSearch, SearchEndsAndStaysEnded) {
    TSearchRec f;
    ASSERT_EQ(host::FindFirst("X:\\Work\\plain.txt", 0, f), 0);
    EXPECT_EQ(f.Name, "plain.txt");
    EXPECT_EQ(f.Size, 10);
    // Asked twice: the end is a lasting state, and a further call must not start the search over.
    EXPECT_EQ(host::FindNext(f), ENOENT);
    EXPECT_EQ(host::FindNext(f), ENOENT);
    host::FindClose(f);
    host::FindClose(f);
}

// Enough entries for the search to put them in order in several steps.
TEST_F(FileSearch, LargeFolderYieldsEveryEntryOnceInNameOrder) {
    const fs::path many = FDir.mkdir("Many");
    std::set<std::string> expected;
    int dosMarked = 0;
    // Each file's size is its number, so the sum of sizes found later shows a lost or repeated
    // entry. Every seventh name ends in .log, to vary the names.
    for (int i = 0; i < 3000; ++i) {
        std::string name = "f" + std::to_string(i) + (i % 7 == 0 ? ".log" : ".txt");
        FDir.file("Many/" + name, static_cast<size_t>(i));
        // Marks 5, 105, 205 and so on up to 2905 as hidden, 30 files in all. They stay out of the
        // expected set, which is compared with a search for ordinary files. Where the mark cannot
        // be set, the file remains expected.
        if (i % 100 == 5 && testsupport::SetDosAttributes(many / name, 0x2)) {
            ++dosMarked;
            continue;
        }
        expected.insert(name);
    }
    EXPECT_EQ(Names(Scan("X:\\Many\\*.*", 0)), expected);
    TSearchRec f;
    long long total = 0;
    int count = 0;
    std::vector<std::string> keys;
    for (int r = host::FindFirst("X:\\Many\\*.*", host::faAnyFile, f); r == 0;
         r = host::FindNext(f)) {
        // faAnyFile also yields "." and "..", which must not enter the count or the sum.
        if (f.Attr & host::faDirectory) continue;
        total += f.Size;
        ++count;
        keys.push_back(host::NameKey(f.Name));
        // Works out from the name whether the file was marked: "f105.txt" gives 105, and 105 % 100
        // is 5. If no mark could be set, no file may be hidden.
        EXPECT_EQ((f.Attr & host::faHidden) != 0, f.Name.size() > 0 && [&] {
            int i = std::atoi(f.Name.c_str() + 1);
            return dosMarked > 0 && i % 100 == 5;
        }()) << f.Name;
    }
    host::FindClose(f);
    EXPECT_EQ(count, 3000);
    // The sum of 0 to 2999, which is 4498500.
    EXPECT_EQ(total, 2999LL * 3000 / 2);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

// A folder far larger than the first chunks is ordered at once by its key prefixes; names that
// share those bytes (a long common stretch, mixed case) are still ordered by their whole keys.
TEST_F(FileSearch, VeryLargeFolderComesInKeyOrderThroughSharedPrefixes) {
    FDir.mkdir("Huge");
    std::vector<std::string> expected;
    // The names begin with "a" or "B" and then run alike up to the number, so a short prefix of
    // the key cannot order them. The numbers keep the keys distinct, although the case of "Summer"
    // varies.
    for (int i = 0; i < 6000; ++i) {
        std::string name = std::string(i % 2 ? "a" : "B") + "_holiday_pictures_" +
                           (i % 3 ? "Summer" : "summeR") + std::to_string(i) + ".jpg";
        FDir.file("Huge/" + name, 0);
        expected.push_back(host::NameKey(name));
    }
    // Plain string comparison of the keys is the order the search must deliver. Comparing the
    // vectors afterwards checks order, number and names at once.
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> keys;
    TSearchRec f;
    for (int r = host::FindFirst("X:\\Huge\\*.*", host::faAnyFile, f); r == 0;
         r = host::FindNext(f))
        if (!(f.Attr & host::faDirectory)) keys.push_back(host::NameKey(f.Name));
    host::FindClose(f);
    EXPECT_EQ(keys, expected);
}

// Random names of mixed case, some beyond ASCII, some equal apart from case, long and short,
// most sharing a start: a large folder ordered by its key prefixes yields every entry once, in
// the order of the keys, each key once (twins under substitute names).
TEST_F(FileSearch, LargeFolderOfMixedNamesComesInStrictKeyOrder) {
    const std::vector<std::string> letters = {
        "a", "B", "q", "Q", "_", "7", "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xCE\xA3", "\xCF\x83"};
    // A fixed seed makes each run create the same names, so a failure can be repeated.
    unsigned seed = 2026;
    // A linear congruential generator; unsigned overflow wraps by definition. The shift drops the
    // low bits, which repeat soonest in such a generator.
    auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    FDir.mkdir("Mixed");
    std::set<std::string> created;
    // Loops until there are 5000 different names, not 5000 attempts, since the generator may
    // repeat one.
    while (created.size() < 5000) {
        std::string name = next(8) ? "Img_" : "";
        const unsigned length = 1 + next(14);
        for (unsigned i = 0; i < length; ++i) name += letters[next(letters.size())];
        if (created.insert(name).second) FDir.file("Mixed/" + name, name.size());
    }
    std::vector<std::string> keys;
    size_t own = 0;
    TSearchRec f;
    for (int r = host::FindFirst("X:\\Mixed\\*", 0, f); r == 0; r = host::FindNext(f)) {
        keys.push_back(host::NameKey(f.Name));
        // Counts the entries that came under the name they were created with. A substitute
        // contains '~', which is not among the letters, so it cannot be mistaken for one.
        own += created.count(f.Name);
    }
    host::FindClose(f);
    EXPECT_EQ(keys.size(), created.size());
    // Guards against handing out substitutes too freely: of 5000 names more than 4500 must come
    // unchanged.
    EXPECT_GT(own, created.size() * 9 / 10);  // substitutes only where keys are shared
    // Looks for a neighbour that is not greater. With >= in place of >, equal keys fail as well,
    // so reaching the end proves that the keys rise strictly.
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end(),
                                 [](const std::string& a, const std::string& b) { return a >= b; }),
              keys.end());
}

// Searches nested inside a search, some abandoned half-way, as event handlers run them while a
// large folder is being read: each yields its own entries, none disturbs the other.
TEST_F(FileSearch, NestedAndAbandonedSearchesOfLargeFolders) {
    // Letter and size both tell the folders apart, so an entry that strayed from one search into
    // another is noticed.
    for (int i = 0; i < 2000; ++i) {
        FDir.file("Outer/o" + std::to_string(i), 1);
        FDir.file("Inner/i" + std::to_string(i), 2);
    }
    TSearchRec outer;
    int outerCount = 0;
    for (int r = host::FindFirst("X:\\Outer\\*", 0, outer); r == 0; r = host::FindNext(outer)) {
        ASSERT_EQ(outer.Name[0], 'o');
        ASSERT_EQ(outer.Size, 1);
        // The inner searches run at entries 400, 800 and so on to 2000, five times in all, while
        // the outer one is still open.
        if (++outerCount % 400 != 0) continue;
        int innerCount = 0;
        for (const auto& [name, attr] : Scan("X:\\Inner\\*", 0)) innerCount += name[0] == 'i';
        EXPECT_EQ(innerCount, 2000);
        TSearchRec abandoned;
        ASSERT_EQ(host::FindFirst("X:\\Inner\\*", 0, abandoned), 0);
        // With the one from FindFirst this takes 101 of 2000 entries, so the search is closed long
        // before its end.
        for (int k = 0; k < 100; ++k) ASSERT_EQ(host::FindNext(abandoned), 0);
        host::FindClose(abandoned);  // while entries are still being examined
    }
    host::FindClose(outer);
    EXPECT_EQ(outerCount, 2000);
}

// Names in delivery order.
std::vector<std::string> Delivered(const std::string& mask, int attr) {
    // A vector, unlike the map in Scan, keeps the entries in the order they came and keeps
    // repeated names.
    std::vector<std::string> names;
    TSearchRec f;
    for (int r = host::FindFirst(mask, attr, f); r == 0; r = host::FindNext(f))
        names.push_back(f.Name);
    host::FindClose(f);
    return names;
}

// The order of an NTFS directory index: names compared after upper-casing, code point by code
// point, after "." and "..".
TEST_F(FileSearch, EntriesComeInNameOrder) {
    // Upper-casing decides where the signs between the two alphabets go: "aZ" comes before "a_b",
    // because Z is 0x5A and the underscore 0x5F. Compared in lower case they would change places.
    // A shorter name precedes a longer one that begins with it, as "b" does "B2.txt".
    const std::vector<std::string> sorted = {"!a",
                                             "1q",
                                             "A",
                                             "a.b",
                                             "a1",
                                             "aY",
                                             "aZ",
                                             "a_b",
                                             "b",
                                             "B2.txt",
                                             "C",
                                             "Hf",
                                             "Zz",
                                             "z\xC3\xA8"
                                             "bre",
                                             "[x",
                                             "^c",
                                             "_x",
                                             "{y",
                                             "~t",
                                             "\xC3\x84rger",
                                             "\xC3\x89"
                                             "cole",
                                             "\xC3\xA9t\xC3\xA9"};
    // Created in reverse, so that a search merely passing on the order of creation cannot succeed
    // by luck.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        if (*it == "aY")
            FDir.mkdir("Order/aY/inner");  // folders take their place among the files
        else
            FDir.file("Order/" + *it, 1);
    }
    std::vector<std::string> expected = {".", ".."};
    expected.insert(expected.end(), sorted.begin(), sorted.end());
    EXPECT_EQ(Delivered("X:\\Order\\*.*", host::faAnyFile), expected);
    // On a drive's root too, without the dots.
    testsupport::DriveTableGuard root(
        {{'R', host::DRIVE_FIXED, (FDir.path() / "Order").string(), ""}});
    EXPECT_EQ(Delivered("R:\\*.*", host::faAnyFile), sorted);
}

// Twins found late in a large folder still come in order, each under a name of its own.
TEST_F(FileSearch, TwinsComeUnderSubstituteNamesInOrder) {
    // Makes f1000 to f2999. The next file, F2500, has the same key as f2500 but size 2 instead of
    // 1, which later tells which of the two got the substitute.
    for (int i = 0; i < 2000; ++i) FDir.file("Late/f" + std::to_string(1000 + i), 1);
    FDir.file("Late/F2500", 2);
    FDir.mkdir("Late/a\\b");
    const std::vector<std::string> names = Delivered("X:\\Late\\*", 0);
    // 2000 files and the twin; the folder stays out, since the attribute mask is 0.
    ASSERT_EQ(names.size(), 2001u);
    std::vector<std::string> keys;
    for (const std::string& n : names) keys.push_back(host::NameKey(n));
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Sorted keys could still repeat. A set of the same size shows that each name can be told from
    // the others when case is ignored.
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    const std::string twin = *std::find_if(names.begin(), names.end(), [](const std::string& n) {
        return n.find('~') != std::string::npos;
    });
    // Either twin may keep its own name, so both spellings of the substitute are accepted.
    EXPECT_EQ(twin.rfind("f2500~", 0) == 0 || twin.rfind("F2500~", 0) == 0, true) << twin;
    // The substitute reaches its own file, whatever the case it is written in.
    TSearchRec f;
    ASSERT_EQ(host::FindFirst("X:\\Late\\" + host::UpperCase(twin), 0, f), 0);
    EXPECT_EQ(f.Name, twin);
    // The substitute keeps the spelling of its own file: a capital F means F2500, which holds 2
    // bytes.
    EXPECT_EQ(f.Size, twin[0] == 'F' ? 2 : 1);
    host::FindClose(f);
    // A folder named with a backslash is entered through its substitute.
    const std::vector<std::string> folders = Delivered("X:\\Late\\A*", host::faDirectory);
    // "A*" can match only the folder here, in its substitute form, as the other names begin with
    // f.
    ASSERT_EQ(folders.size(), 1u);
    // Written by its real path on disk, then found through the substitute path, so both must mean
    // the same folder.
    FDir.file("Late/a\\b/inside.txt", 3);
    EXPECT_EQ(Delivered("X:\\Late\\" + folders[0] + "\\*.txt", 0),
              std::vector<std::string>{"inside.txt"});
}

TEST_F(FileSearch, ObserverSeesEveryFindFirst) {
    std::vector<std::pair<std::string, int>> seen;
    // The observer refers to a local vector, so it has to be removed before the test returns.
    host::SetFindFirstObserver(
        [&](const std::string& mask, int attr) { seen.emplace_back(mask, attr); });
    TSearchRec f;
    host::FindFirst("X:\\Work\\*.*", host::faDirectory, f);
    host::FindClose(f);
    host::FindFirst("Q:\\*.*", host::faAnyFile, f);
    // An empty function takes the observer away, and the search that follows must leave no trace.
    host::SetFindFirstObserver({});
    host::FindFirst("X:\\*.*", host::faAnyFile, f);
    host::FindClose(f);
    // Masks and attributes arrive as the caller wrote them, and the failed search on Q: is
    // reported too.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"X:\\Work\\*.*", host::faDirectory},
                                                              {"Q:\\*.*", host::faAnyFile}}));
}

TEST_F(FileSearch, ChDirChangesTheProcessDirectory) {
    // Written in lower case, yet the folder is found and is reported below with the spelling it
    // has on disk.
    host::ChDir("x:\\work\\sub");
    EXPECT_EQ(fs::current_path(), FDir.path() / "Work/Sub");
    EXPECT_EQ(host::GetCurrentDir(), "X:\\Work\\Sub");
    host::ChDir("..");
    EXPECT_EQ(host::GetCurrentDir(), "X:\\Work");
    // Relative searches go from the current directory.
    EXPECT_EQ(Names(Scan("*.txt", 0)), (std::set<std::string>{"plain.txt", "readonly.txt"}));
    // A drive letter without a backslash means the current directory of that drive, so this equals
    // the plain relative mask.
    EXPECT_EQ(Names(Scan("x:*.txt", 0)), (std::set<std::string>{"plain.txt", "readonly.txt"}));
    // W: now points straight at the folder that was X:\Work. The process has not moved, but its
    // directory is counted as lying on W:.
    host::SetDriveTable({{'X', host::DRIVE_FIXED, FDir.str(), ""},
                         {'W', host::DRIVE_FIXED, (FDir.path() / "Work").string(), ""}});
    EXPECT_EQ(Names(Scan("X:*.*", host::faDirectory)), (std::set<std::string>{"Work"}))
        << "the current directory lies on W:, so X: is searched from its root";
    // Relative names are looked up without regard to case. Each of the two functions answers false
    // for the other's kind of entry, so neither serves as a general test for existence.
    EXPECT_TRUE(host::FileExists("PLAIN.TXT"));
    EXPECT_FALSE(host::FileExists("Sub"));
    EXPECT_TRUE(host::DirectoryExists("sub"));
    EXPECT_FALSE(host::DirectoryExists("plain.txt"));
    EXPECT_FALSE(host::FileExists("Q:\\plain.txt"));
}

TEST_F(FileSearch, ChDirFailureRaisesAndKeepsTheDirectory) {
    host::SetDriveTable({{'X', host::DRIVE_FIXED, FDir.str(), ""},
                         {'Y', host::DRIVE_CDROM, "", ""},
                         {'Z', host::DRIVE_REMOVABLE, FDir.str() + "/gone", ""}});
    // Starts from a folder other than the root, so that a failure which moved the process would be
    // noticed.
    host::ChDir("X:\\Work");
    const fs::path before = fs::current_path();
    struct Case {
        const char* dir;
        int error;
    };
    // The same codes FindFirst reports for such paths: a missing folder, a file in place of a
    // folder, drives with nothing in them and an unknown letter.
    const Case cases[] = {
        {"X:\\Work\\Nowhere", ENOENT},
        {"X:\\Work\\plain.txt", ENOTDIR},
        {"Y:\\", ENOMEDIUM},
        {"Z:\\", ENOMEDIUM},
        {"Q:\\", ENOENT},
    };
    for (const Case& c : cases) {
        try {
            host::ChDir(c.dir);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception for " << c.dir;
        } catch (const host::EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), c.error) << c.dir;
            // The message must contain the path just as the caller gave it.
            EXPECT_NE(e.Message().find(c.dir), std::string::npos) << e.Message();
        }
        // Checked after each case and not once at the end, so a directory changed by one failure
        // is reported with the path that caused it.
        EXPECT_EQ(fs::current_path(), before) << c.dir;
    }
}

}  // namespace
