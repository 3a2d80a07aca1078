#include "kernel/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/drives.h"
#include "kernel/names.h"
#include "rtl/strings.h"
#include "support/fixtures.h"
#include "support/locales.h"

namespace fs = std::filesystem;

namespace {

// X: is a temporary folder's Drive\ subfolder (so that ".." could otherwise leave it).
class DrivePaths : public testing::Test {
  protected:
    DrivePaths()
        : FRoot((FDir.mkdir("Drive"), FDir.str() + "/Drive")),
          FGuard({{'X', host::DRIVE_FIXED, FRoot, ""},
                  {'Y', host::DRIVE_FIXED, FRoot + "/Windows/Inner", ""},
                  {'N', host::DRIVE_CDROM, "", ""},
                  {'M', host::DRIVE_REMOVABLE, FDir.str() + "/missing", ""}}) {
        FDir.mkdir("Drive/Windows/System32");
        FDir.mkdir("Drive/Windows/Inner");
        FDir.file("Drive/Windows/Win.ini", 1);
        FDir.mkdir("Outside");
    }

    std::string Host(const std::string& drivePath) {
        std::optional<host::THostPath> p = host::ResolveDrivePath(drivePath);
        return p ? p->Path : "<none>";
    }

    testsupport::TempDir FDir;
    std::string FRoot;
    testsupport::DriveTableGuard FGuard;
};

TEST_F(DrivePaths, ResolvesCaseInsensitivelyAndLexically) {
    struct Case {
        const char* drivePath;
        std::string host;
    };
    const Case cases[] = {
        {"X:\\Windows\\System32", FRoot + "/Windows/System32"},
        {"X:\\Windows\\System32", FRoot + "/Windows/System32"},
        {"x:\\windows\\system32", FRoot + "/Windows/System32"},  // a caption-cased path
        {"X:/WINDOWS/win.INI", FRoot + "/Windows/Win.ini"},
        {"X:\\Windows\\..\\..\\..\\Windows", FRoot + "/Windows"},  // never above the root
        {"X:\\..", FRoot},
        {"X:\\.\\Windows\\.\\", FRoot + "/Windows"},
        {"X:", FRoot},
        {"X:\\", FRoot},
        {"X:\\Windows\\NoSuch\\deeper", FRoot + "/Windows/NoSuch/deeper"},  // kept as given
        {"Y:\\..\\..", FRoot + "/Windows/Inner"},
    };
    for (const Case& c : cases) EXPECT_EQ(Host(c.drivePath), c.host) << c.drivePath;

    // Letters beyond ASCII fold by the locale.
    {
        testsupport::LocaleGuard utf8("C.UTF-8");
        ASSERT_TRUE(utf8.Active()) << utf8.Error();
        FDir.mkdir("Drive/Caf\xC3\xA9");
        EXPECT_EQ(Host("X:\\CAF\xC3\x89"), FRoot + "/Caf\xC3\xA9");
    }

    std::optional<host::THostPath> p = host::ResolveDrivePath("x:\\windows\\system32");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Drive, 'X');
    EXPECT_EQ(p->DrivePath, "X:\\Windows\\System32");
    EXPECT_FALSE(p->IsRoot);
    EXPECT_TRUE(host::ResolveDrivePath("x:\\windows\\..")->IsRoot);
}

// Names a drive path cannot tell apart or express resolve through their substitutes, in any
// letter case, and a plain name to the twin that keeps it.
TEST_F(DrivePaths, SubstituteNamesReachTheirOwnEntries) {
    for (const char* name : {"holiday", "HOLIDAY", "Holiday", "a\\b"})
        FDir.mkdir("Drive/Twins/" + std::string(name));
    FDir.mkdir("Drive/Pair/PHOTOS");
    FDir.mkdir("Drive/Pair/photos");
    auto substituteOf = [&](const std::string& folder, const std::string& name) {
        std::vector<std::string> names, keys;
        for (const auto& e : fs::directory_iterator(FRoot + "/" + folder)) {
            names.push_back(e.path().filename().string());
            keys.push_back(host::NameKey(names.back()));
        }
        std::vector<std::string_view> n(names.begin(), names.end()), k(keys.begin(), keys.end());
        for (const host::TSubstitute& s : host::SubstituteNames(n, k))
            if (names[s.Index] == name) return s.Name;
        return std::string("<none>");
    };
    const std::string lower = substituteOf("Twins", "holiday");
    const std::string upper = substituteOf("Twins", "HOLIDAY");
    const std::string backslash = substituteOf("Twins", "a\\b");
    std::string captioned = host::LowerCase(upper);  // as a folder caption writes it
    captioned[0] = 'H';
    struct Case {
        std::string drivePath, host;
    } cases[] = {
        {"X:\\Twins\\Holiday", FRoot + "/Twins/Holiday"},
        {"X:\\Twins\\holiday", FRoot + "/Twins/holiday"},  // its own name, spelled exactly
        {"X:\\Twins\\hOLIDAY", FRoot + "/Twins/Holiday"},
        {"X:\\Twins\\" + lower, FRoot + "/Twins/holiday"},
        {"X:\\Twins\\" + upper, FRoot + "/Twins/HOLIDAY"},
        {"X:\\Twins\\" + captioned + "\\..\\" + captioned, FRoot + "/Twins/HOLIDAY"},
        {"X:\\Twins\\" + host::LowerCase(backslash), FRoot + "/Twins/a\\b"},
        {"X:\\Pair\\Photos", FRoot + "/Pair/PHOTOS"},  // no exact match: the one that keeps it
        {"X:\\Pair\\" + substituteOf("Pair", "photos"), FRoot + "/Pair/photos"},
    };
    for (const Case& c : cases) EXPECT_EQ(Host(c.drivePath), c.host) << c.drivePath;
    EXPECT_EQ(host::SetCurrentDirectoryPath("X:\\Twins\\" + captioned), 0);
    EXPECT_EQ(fs::current_path(), FRoot + "/Twins/HOLIDAY");
    // The current directory, given back as a drive path, leads to the same folder.
    EXPECT_EQ(host::SetCurrentDirectoryPath("X:\\Twins\\" + backslash), 0);
    EXPECT_EQ(host::CurrentDirectoryPath(), "X:\\Twins\\" + backslash);
    EXPECT_EQ(host::ResolveDrivePath(host::CurrentDirectoryPath())->Path, FRoot + "/Twins/a\\b");
}

TEST_F(DrivePaths, MissingDrivesAndMedia) {
    struct Case {
        const char* drivePath;
        int error;
    };
    const Case cases[] = {
        {"Q:\\", ENOENT},
        {"N:\\", ENOMEDIUM},
        {"M:\\x", ENOMEDIUM},
    };
    for (const Case& c : cases) {
        int error = 0;
        EXPECT_FALSE(host::ResolveDrivePath(c.drivePath, error)) << c.drivePath;
        EXPECT_EQ(error, c.error) << c.drivePath;
    }
    int error = 0;
    EXPECT_FALSE(host::ResolveDrivePath(std::string("X:\\a\0b", 6), error));
    EXPECT_EQ(error, EINVAL);
    // A medium that appears later is found.
    FDir.mkdir("missing");
    EXPECT_EQ(Host("M:\\"), FDir.str() + "/missing");
}

TEST_F(DrivePaths, RelativePathsFollowTheCurrentDirectory) {
    ASSERT_EQ(host::SetCurrentDirectoryPath("x:\\WINDOWS"), 0);
    EXPECT_EQ(fs::current_path(), FRoot + "/Windows");
    EXPECT_EQ(host::CurrentDirectoryPath(), "X:\\Windows");
    EXPECT_EQ(Host("system32"), FRoot + "/Windows/System32");
    EXPECT_EQ(Host("..\\..\\Windows"), FRoot + "/Windows");
    EXPECT_EQ(Host("\\"), FRoot);
    EXPECT_EQ(Host("\\windows\\win.ini"), FRoot + "/Windows/Win.ini");
    EXPECT_EQ(Host("X:system32"), FRoot + "/Windows/System32");

    // The current directory is read from the process each time: a plain chdir is seen, and the
    // drive with the longest folder holding it wins.
    ASSERT_EQ(chdir((FRoot + "/Windows/Inner").c_str()), 0);
    EXPECT_EQ(host::CurrentDirectoryPath(), "Y:\\");
    ASSERT_EQ(chdir((FRoot + "/Windows/System32").c_str()), 0);
    EXPECT_EQ(host::CurrentDirectoryPath(), "X:\\Windows\\System32");

    // Off every drive, relative paths are host paths.
    ASSERT_EQ(chdir((FDir.str() + "/Outside").c_str()), 0);
    EXPECT_EQ(host::CurrentDirectoryPath(), FDir.str() + "/Outside");
    std::optional<host::THostPath> p = host::ResolveDrivePath("..\\drive\\windows");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Path, FRoot + "/Windows");
    EXPECT_EQ(p->Drive, 0);

    // A removed working directory: relative paths have nothing to resolve against.
    FDir.mkdir("Doomed");
    ASSERT_EQ(chdir((FDir.str() + "/Doomed").c_str()), 0);
    ASSERT_EQ(rmdir((FDir.str() + "/Doomed").c_str()), 0);
    int error = 0;
    EXPECT_FALSE(host::ResolveDrivePath("sub", error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(host::CurrentDirectoryPath(), "");
    EXPECT_EQ(Host("X:\\Windows"), FRoot + "/Windows");
    ASSERT_EQ(chdir((FDir.str() + "/Outside").c_str()), 0);

    EXPECT_EQ(host::SetCurrentDirectoryPath("X:\\Windows\\Win.ini"), ENOTDIR);
    EXPECT_EQ(host::SetCurrentDirectoryPath("N:\\"), ENOMEDIUM);
    EXPECT_EQ(fs::current_path(), FDir.str() + "/Outside");
}

TEST_F(DrivePaths, CaseInsensitiveLookupSeesFolderChanges) {
    const int folders = 5000;
    for (int i = 0; i < folders; ++i) FDir.mkdir("Drive/Big/Folder" + std::to_string(i));
    EXPECT_EQ(Host("X:\\big\\FOLDER4999"), FRoot + "/Big/Folder4999");
    EXPECT_EQ(Host("X:\\big\\folder0"), FRoot + "/Big/Folder0");
    // A folder created or renamed afterwards is found under its new spelling.
    FDir.mkdir("Drive/Big/LateComer");
    EXPECT_EQ(Host("X:\\BIG\\latecomer"), FRoot + "/Big/LateComer");
    fs::rename(FRoot + "/Big/Folder7", FRoot + "/Big/SEVEN");
    EXPECT_EQ(Host("X:\\BIG\\seven"), FRoot + "/Big/SEVEN");
    EXPECT_EQ(Host("X:\\BIG\\folder7"), FRoot + "/Big/folder7");
    // Two spellings of one name: the exact one when it exists.
    FDir.mkdir("Drive/Big/folder1");
    EXPECT_EQ(Host("X:\\big\\folder1"), FRoot + "/Big/folder1");
    EXPECT_EQ(Host("X:\\big\\Folder1"), FRoot + "/Big/Folder1");
}

// A caller that opens what it resolves: a path spelled as on disk is opened once and looked at
// no further; any other spelling is opened again as spelled on disk, or answered as missing.
TEST_F(DrivePaths, ResolvingToOpenTriesThePathAsGivenFirst) {
    struct Case {
        const char* drivePath;
        std::vector<std::string> opens;
        int opened;
    } cases[] = {
        {"X:\\Windows\\System32", {FRoot + "/Windows/System32"}, 0},
        {"X:\\windows\\system32", {FRoot + "/windows/system32", FRoot + "/Windows/System32"}, 0},
        {"X:\\Windows\\NoSuch", {FRoot + "/Windows/NoSuch"}, ENOENT},
        {"X:\\Windows\\Win.ini", {FRoot + "/Windows/Win.ini"}, ENOTDIR},
    };
    for (const Case& c : cases) {
        std::vector<std::string> opens;
        int error = 0, opened = -2;
        auto open = [&](const std::string& hostPath) {
            opens.push_back(hostPath);
            struct stat st;
            if (stat(hostPath.c_str(), &st) != 0) return errno;
            return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        };
        std::optional<host::THostPath> p =
            host::ResolveDrivePathToOpen(c.drivePath, error, open, opened);
        ASSERT_TRUE(p) << c.drivePath;
        EXPECT_EQ(p->Path, c.opens.back()) << c.drivePath;
        EXPECT_EQ(opens, c.opens) << c.drivePath;
        EXPECT_EQ(opened, c.opened) << c.drivePath;
    }
}

// A folder whose index is older than its last change by more than a second answers a name's
// spelling from the index: twins still go by the exact name, and a change is seen.
TEST_F(DrivePaths, SettledFolderIndexKeepsExactTwinsAndSeesChanges) {
    for (const char* name : {"Summer", "Holiday", "HOLIDAY"})
        FDir.mkdir("Drive/Old/" + std::string(name));
    const fs::path old = FRoot + "/Old";
    auto settle = [&] {
        fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::seconds(10));
    };
    settle();
    EXPECT_EQ(Host("X:\\old\\summer"), FRoot + "/Old/Summer");  // builds the index
    struct Case {
        const char* drivePath;
        std::string host;
    } cases[] = {
        {"X:\\old\\SUMMER", FRoot + "/Old/Summer"},
        {"X:\\Old\\HOLIDAY", FRoot + "/Old/HOLIDAY"},
        {"X:\\Old\\Holiday", FRoot + "/Old/Holiday"},
        {"X:\\Old\\Missing", FRoot + "/Old/Missing"},
    };
    for (const Case& c : cases) EXPECT_EQ(Host(c.drivePath), c.host) << c.drivePath;
    fs::rename(old / "Summer", old / "WINTER");
    settle();
    EXPECT_EQ(Host("X:\\old\\winter"), FRoot + "/Old/WINTER");
    EXPECT_EQ(Host("X:\\old\\summer"), FRoot + "/Old/summer");
}

}  // namespace
