// Drives whose file system stops answering: every operation gives up within the bound, the drive
// is not ready meanwhile, and it comes back once its server answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "kernel/drive_wait.h"
#include "kernel/drives.h"
#include "kernel/paths.h"
#include "kernel/windows.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"
#include "support/blocking_fs.h"
#include "support/fixtures.h"

namespace {

using testsupport::BlockingFileSystem;
using testsupport::TimeOf;
using TMillis = std::chrono::milliseconds;

constexpr TMillis kLimit{1000};                           // what every operation must stay within
constexpr TMillis kAtOnce = host::kDriveAnswerBound / 2;  // no wait at all

host::TDriveEntry Entry(char letter, host::UINT type, const std::string& folder,
                        const std::string& label = "") {
    return host::TDriveEntry{letter, type, folder, label};
}

std::string Label(char letter) {
    char root[] = {letter, ':', '\\', '\0'};
    char label[host::MAX_PATH + 1] = "unchanged";
    host::DWORD length = 0, flags = 0;
    if (!host::GetVolumeInformationA(root, label, sizeof label, nullptr, &length, &flags, nullptr,
                                     0))
        return "(not ready)";
    return label;
}

std::set<std::string> Names(const std::string& mask, int& result) {
    std::set<std::string> names;
    host::TSearchRec rec;
    for (result = host::FindFirst(mask, host::faAnyFile, rec); result == 0;
         result = host::FindNext(rec))
        names.insert(rec.Name);
    host::FindClose(rec);
    return names;
}

// C: is a local folder; N: to S: are remote drives on folders of one blocking file system, each
// with Docs (a.txt and the folder Old) in it. Each remote drive has a helper of its own.
class UnansweringDriveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = BlockingFileSystem::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        Fs = std::make_unique<BlockingFileSystem>();
        ASSERT_TRUE(Fs->Mounted()) << Fs->Error();
        Local.mkdir("Alpha");
        std::vector<host::TDriveEntry> drives{Entry('C', host::DRIVE_FIXED, Local.str())};
        for (char letter = 'N'; letter <= 'S'; ++letter) {
            const std::string folder(1, static_cast<char>(letter - 'A' + 'a'));
            Fs->AddFile(folder + "/Docs/a.txt", 10);
            Fs->AddFolder(folder + "/Docs/Old");
            drives.push_back(Entry(letter, host::DRIVE_REMOTE, Fs->MountPoint() + "/" + folder,
                                   std::string("Share ") + letter));
        }
        Guard = std::make_unique<testsupport::DriveTableGuard>(drives);
    }
    void TearDown() override {
        Guard.reset();  // leaves the file system's folders first
        Fs.reset();
    }

    // The local drive still answers at once.
    void ExpectLocalDriveWorks() {
        int result = -1;
        std::set<std::string> names;
        EXPECT_LT(TimeOf([&] { names = Names("C:\\*.*", result); }), kAtOnce);
        EXPECT_EQ(names, std::set<std::string>{"Alpha"});
    }

    testsupport::TempDir Local;
    std::unique_ptr<BlockingFileSystem> Fs;
    std::unique_ptr<testsupport::DriveTableGuard> Guard;
};

TEST_F(UnansweringDriveTest, AnsweringDriveWorksThroughItsHelper) {
    EXPECT_EQ(Label('N'), "Share N");
    int result = -1;
    EXPECT_EQ(Names("n:\\DOCS\\*.*", result), (std::set<std::string>{".", "..", "a.txt", "Old"}));
    EXPECT_EQ(result, ENOENT);
    EXPECT_TRUE(host::DirectoryExists("N:\\docs\\old"));
    EXPECT_TRUE(host::FileExists("N:\\Docs\\A.TXT"));
    host::ChDir("N:\\docs");
    EXPECT_EQ(host::GetCurrentDir(), "N:\\Docs");
    EXPECT_EQ(Names("*.txt", result), std::set<std::string>{"a.txt"});
    host::ChDir("C:\\");  // leaves the file system, and N: as the preferred drive
}

TEST_F(UnansweringDriveTest, EveryOperationGivesUpWithinTheBoundAndThenAtOnce) {
    // A search that has begun, on S:, before the server stops answering.
    host::TSearchRec begun;
    ASSERT_EQ(host::FindFirst("S:\\Docs\\*.*", host::faAnyFile, begun), 0);
    ASSERT_EQ(chdir(Local.str().c_str()), 0);
    const size_t helpersBefore = host::DriveHelperCount();
    Fs->Block();

    struct Case {
        char letter;
        const char* what;
        std::function<bool()> notReady;  // the operation, true when it reports not ready
    };
    const Case cases[] = {
        {'N', "volume query", [] { return Label('N') == "(not ready)"; }},
        {'O', "path resolution",
         [] {
             int error = 0;
             return !host::ResolveDrivePath("O:\\Docs\\Old", error) && error == ETIMEDOUT;
         }},
        {'P', "search",
         [] {
             host::TSearchRec rec;
             return host::FindFirst("P:\\Docs\\*.*", host::faDirectory, rec) == ETIMEDOUT;
         }},
        {'Q', "directory change",
         [] {
             try {
                 host::ChDir("Q:\\Docs");
             } catch (const host::EInOutError&) {
                 return host::GetCurrentDir() == "C:\\";
             }
             return false;
         }},
        {'R', "existence test", [] { return !host::DirectoryExists("R:\\Docs"); }},
        // A search reads its whole folder when it begins (it delivers the entries in name
        // order): one begun before the server stopped answering ends as it would have.
        {'S', "search read on",
         [&begun] {
             int result = 0;
             while ((result = host::FindNext(begun)) == 0) {
             }
             return result == ENOENT;
         }},
    };
    for (const Case& c : cases) {
        bool notReady = false;
        EXPECT_LT(TimeOf([&] { notReady = c.notReady(); }), kLimit) << c.what;
        EXPECT_TRUE(notReady) << c.what;
        // Asked again while it backs off: not ready at once, and no new request is sent.
        EXPECT_LT(TimeOf([&] { notReady = c.notReady(); }), kAtOnce) << c.what;
        EXPECT_TRUE(notReady) << c.what;
        ExpectLocalDriveWorks();
    }
    host::FindClose(begun);
    // One helper per drive, none replaced, and asking again sends no more requests: each helper
    // is blocked in one (the kernel may also hold a helper back behind another's request).
    EXPECT_EQ(host::DriveHelperCount() - helpersBefore, 5u);  // S: had its helper already
    const int waiting = Fs->Waiting();
    EXPECT_GE(waiting, 1);
    EXPECT_LE(waiting, 6);
    for (const Case& c : cases) c.notReady();
    EXPECT_EQ(Fs->Waiting(), waiting);
    EXPECT_EQ(host::DriveHelperCount() - helpersBefore, 5u);
}

TEST_F(UnansweringDriveTest, ComesBackByItselfAfterTheBackOff) {
    Fs->Block();
    EXPECT_EQ(Label('N'), "(not ready)");
    Fs->Release();
    // The server answers again, but the drive is not asked before its back-off has passed.
    EXPECT_EQ(Label('N'), "(not ready)");
    usleep(std::chrono::duration_cast<std::chrono::microseconds>(host::kDriveFirstBackOff).count() +
           100000);
    EXPECT_EQ(Label('N'), "Share N");
    int result = -1;
    EXPECT_EQ(Names("N:\\Docs\\*.*", result).size(), 4u);
}

TEST(DriveHelper, AThreadThatCannotStartMakesTheDriveNotReady) {
    testsupport::TempDir dir;
    testsupport::DriveTableGuard guard({Entry('N', host::DRIVE_REMOTE, dir.str(), "Share")});
    host::SetDriveHelperStartFailsForTesting(true);
    std::string label;
    EXPECT_NO_THROW(label = Label('N'));
    host::SetDriveHelperStartFailsForTesting(false);
    EXPECT_EQ(label, "(not ready)");
}

}  // namespace
