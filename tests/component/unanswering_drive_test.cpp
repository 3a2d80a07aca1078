// A network drive whose server stops answering: execute, clicks and expansions finish within the
// bound, the drive behaves as not ready, the rest of the tree works, and it comes back.
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "kernel/drive_wait.h"
#include "sorvane_fixture.h"
#include "support/blocking_fs.h"

namespace sorvanetest {
namespace {

using testsupport::BlockingFileSystem;
using testsupport::TimeOf;
using TMillis = std::chrono::milliseconds;

constexpr TMillis kLimit{1000};

// C: is local with Alpha (two files); N: to Q: are network drives, each on its own folder of one
// blocking file system (so each meets the server's silence afresh) with Docs (Old, in it Older)
// and Pics.
class UnansweringDriveTreeTest : public ShownSorvaneTest {
  protected:
    void SetUp() override {
        const std::string why = BlockingFileSystem::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        Fs = std::make_unique<BlockingFileSystem>();
        ASSERT_TRUE(Fs->Mounted()) << Fs->Error();
        File("c/Alpha/one.txt", 3);
        File("c/Alpha/two.txt", 4);
        std::vector<host::TDriveEntry> drives{Drive('C', host::DRIVE_FIXED, Temp.path() / "c")};
        for (char letter : {'N', 'O', 'P', 'Q'}) {
            const std::string folder(1, static_cast<char>(letter - 'A' + 'a'));
            Fs->AddFolder(folder + "/Docs/Old/Older");
            Fs->AddFolder(folder + "/Pics");
            drives.push_back(
                Drive(letter, host::DRIVE_REMOTE, Fs->MountPoint() + "/" + folder, "share"));
        }
        UseDrives(drives);
        Tree->SetOnChangeDirectory([this](host::String dir) { Changed.push_back(dir); });
        Tree->SetOnDriveNotAvailable([this](host::String dir) { Failed.push_back(dir); });
    }
    void TearDown() override {
        if (!Fs) return;
        Fs->Release();
        Form.reset();
        fs::current_path(ImagesDir);
    }
    ~UnansweringDriveTreeTest() override { Fs.reset(); }

    void Report(const char* what, TMillis took) {
        std::printf("  %-34s %4lld ms\n", what, static_cast<long long>(took.count()));
        EXPECT_LT(took, kLimit) << what;
    }

    std::unique_ptr<BlockingFileSystem> Fs;
    std::vector<std::string> Changed, Failed;
};

TEST_F(UnansweringDriveTreeTest, EveryStepFinishesWithinTheBoundAndTheDriveComesBack) {
    Tree->execute();
    const std::string answering = Dump(*Tree);
    EXPECT_NE(answering.find("  Docs +\n    Old\n  Pics\n"), std::string::npos) << answering;
    Tree->Items()->TopLevel(1)->Expand(false);
    Tree->Items()->TopLevel(2)->Expand(false);
    Tree->Items()->TopLevel(3)->Expand(false);

    Fs->Block();
    Report("click on N:", TimeOf([&] { Click(FindNode(*Tree, {"N:", "Docs"})->Parent()); }));
    EXPECT_EQ(Failed, std::vector<std::string>{"N:\\"});
    Report("click on O:\\Docs", TimeOf([&] { Click(FindNode(*Tree, {"O:", "Docs"})); }));
    EXPECT_EQ(Failed, (std::vector<std::string>{"N:\\", "O:\\Docs"}));
    EXPECT_TRUE(Changed.empty());

    host::TTreeNode* docs = FindNode(*Tree, {"P:", "Docs"});
    ASSERT_NE(docs, nullptr);
    Report("expansion of P:\\Docs", TimeOf([&] { docs->Expand(false); }));
    EXPECT_FALSE(FindNode(*Tree, {"P:", "Docs", "Old"})->HasChildren());

    // A rebuild meets Q: afresh and the other three still silent: each root yields no folders.
    Report("execute", TimeOf([&] { Tree->execute(); }));
    EXPECT_EQ(Dump(*Tree), "C:  +\n  Alpha\nN:\nO:\nP:\nQ:\n");

    // The rest of the tree works meanwhile.
    Click(FindNode(*Tree, {"C: ", "Alpha"}));
    EXPECT_EQ(Changed, std::vector<std::string>{"C:\\Alpha"});
    EXPECT_EQ(Tree->FileCount(), 2);
    EXPECT_EQ(Tree->TotalSize(), 7);

    // The server answers again: once the back-off has passed, the drives come back by themselves.
    Fs->Release();
    usleep(std::chrono::duration_cast<std::chrono::microseconds>(host::kDriveFirstBackOff).count() +
           100000);
    Tree->execute();
    EXPECT_EQ(Dump(*Tree), answering);
    Failed.clear();
    Click(FindNode(*Tree, {"N:", "Docs"}));
    EXPECT_TRUE(Failed.empty());
    EXPECT_EQ(Changed.back(), "N:\\Docs");
}

TEST(DriveHelperStart, AFailureLeavesVolumeIDWithAnEmptyLabel) {
    testsupport::TempDir dir;
    testsupport::DriveTableGuard guard({Drive('N', host::DRIVE_REMOTE, dir.path(), "share")});
    testsupport::TempDir images;
    CopyImages(images.path());
    fs::current_path(images.path());
    TSorvane tree(nullptr);
    host::SetDriveHelperStartFailsForTesting(true);
    std::string label = "unset";
    EXPECT_NO_THROW(label = tree.VolumeID('N'));
    host::SetDriveHelperStartFailsForTesting(false);
    EXPECT_EQ(label, "");
}

}  // namespace
}  // namespace sorvanetest
