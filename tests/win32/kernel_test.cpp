// The kernel's drive functions are the system's: drives mapped through Wine's mount manager
// come back with their letters, types and labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/windows.h"
#include "support/fixtures.h"
#include "support/win32/wine_drives.h"

namespace {

std::vector<std::string> LogicalDrives() {
    // A root such as "R:\" takes 4 bytes with its null, so 26 letters and the closing null need
    // 105; the buffer's 109 hold them all.
    char buffer[27 * 4 + 1];
    const host::DWORD length = host::GetLogicalDriveStringsA(sizeof buffer, buffer);
    std::vector<std::string> drives;
    // The roots lie one behind the other, each ended by a null, and an empty string ends the list.
    // A returned length of 0 stops the loop before the buffer, which is not initialised, is read.
    for (const char* p = buffer; p < buffer + length && *p; p += std::strlen(p) + 1)
        drives.emplace_back(p);
    return drives;
}

class WineDrives : public testing::Test {
  protected:
    void SetUp() override {
        if (!testsupport::RunningUnderWine()) GTEST_SKIP() << "drive letters are mapped under Wine";
        FHost = testsupport::HostPathOf(FDir.path());
        // An empty host path would send a request without a folder, which is not a mapping, so the
        // test stops here instead.
        ASSERT_FALSE(FHost.empty()) << FDir.str();
    }
    testsupport::TempDir FDir;
    std::string FHost;
};

TEST_F(WineDrives, MappedLettersAreListedInOrderWithTheirTypes) {
    // The letters are defined out of alphabetical order, so a sorted list cannot come from the
    // order of definition. All three share one host folder, as only the letters and types matter.
    testsupport::WineDrive fixed('R', host::DRIVE_FIXED, FHost);
    testsupport::WineDrive cdrom('P', host::DRIVE_CDROM, FHost);
    testsupport::WineDrive remote('S', host::DRIVE_REMOTE, FHost);
    const std::vector<std::string> drives = LogicalDrives();
    EXPECT_TRUE(std::is_sorted(drives.begin(), drives.end()));
    for (const char* root : {"P:\\", "R:\\", "S:\\"})
        EXPECT_NE(std::find(drives.begin(), drives.end(), root), drives.end()) << root;

    struct Case {
        const char* root;
        host::UINT type;
    };
    // The second entry checks that a lower-case letter without a backslash names the same drive.
    const Case cases[] = {
        {"R:\\", host::DRIVE_FIXED},
        {"r:", host::DRIVE_FIXED},
        {"P:\\", host::DRIVE_CDROM},
        {"S:\\", host::DRIVE_REMOTE},
    };
    for (const Case& c : cases) EXPECT_EQ(host::GetDriveTypeA(c.root), c.type) << c.root;
}

// The inner block ends the guard's life, and with it the mapping, before the drives are listed.
TEST_F(WineDrives, ARemovedLetterIsGone) {
    { testsupport::WineDrive drive('Q', host::DRIVE_FIXED, FHost); }
    const std::vector<std::string> drives = LogicalDrives();
    EXPECT_EQ(std::find(drives.begin(), drives.end(), "Q:\\"), drives.end());
    EXPECT_EQ(host::GetDriveTypeA("Q:\\"), host::DRIVE_NO_ROOT_DIR);
}

TEST_F(WineDrives, TooSmallABufferIsUntouchedAndTheSizeNeededReturned) {
    // The size needed counts the closing null, the length returned on success does not. With two
    // drives the first is 9 and the second 8, which is why the last check expects needed - 1. More
    // than 4 means that at least one drive is listed.
    const host::DWORD needed = host::GetLogicalDriveStringsA(0, nullptr);
    ASSERT_GT(needed, 4u);
    // One byte too short, and filled with a pattern so that any write by the failing call shows.
    std::vector<char> small(needed - 1, 0x55);
    EXPECT_EQ(host::GetLogicalDriveStringsA(needed - 1, small.data()), needed);
    for (char c : small) ASSERT_EQ(c, 0x55);
    std::vector<char> exact(needed);
    EXPECT_EQ(host::GetLogicalDriveStringsA(needed, exact.data()), needed - 1);
}

TEST_F(WineDrives, VolumeLabelAndAMissingMedium) {
    testsupport::WineDrive labelled('R', host::DRIVE_FIXED, FHost, "Holidays");
    char label[host::MAX_PATH + 1] = "";
    host::DWORD serial = 0, longest = 0, flags = 0;
    char fsName[32] = "";
    ASSERT_TRUE(host::GetVolumeInformationA("R:\\", label, sizeof label, &serial, &longest, &flags,
                                            fsName, sizeof fsName));
    EXPECT_STREQ(label, "Holidays");
    EXPECT_GT(longest, 0u);
    // Null outputs are allowed, and a short buffer fails rather than overrunning.
    EXPECT_TRUE(
        host::GetVolumeInformationA("R:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    // "Holidays" needs 9 bytes with its null, so 4 cannot hold it.
    char small[4] = "xyz";
    EXPECT_FALSE(host::GetVolumeInformationA("R:\\", small, sizeof small, nullptr, nullptr, nullptr,
                                             nullptr, 0));

    // Wine's drive without a medium: its folder is missing. The letter and its type stay.
    testsupport::WineDrive empty('P', host::DRIVE_CDROM, FHost + "/no-medium");
    EXPECT_EQ(host::GetDriveTypeA("P:\\"), host::DRIVE_CDROM);
    // Windows fails the query of an empty drive; Wine 8 answers it, with an empty label. Either
    // way no label shows.
    char emptyLabel[32] = "unchanged";
    const host::BOOL answered = host::GetVolumeInformationA("P:\\", emptyLabel, sizeof emptyLabel,
                                                            nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(!answered || emptyLabel[0] == '\0') << emptyLabel;
    // Q: is not mapped in this test, so the query has to fail.
    EXPECT_EQ(host::GetVolumeInformationA("Q:\\", label, sizeof label, nullptr, nullptr, nullptr,
                                          nullptr, 0),
              0);
}

// Each call installs a mode and returns the one before it, so a mode is checked by the call that
// replaces it. Only the bit in question is compared, since the system may report others with it.
// The last call checks the second mode and puts the original back in one step.
TEST(ErrorMode, ReturnsThePreviousMode) {
    const host::UINT original = host::SetErrorMode(host::SEM_FAILCRITICALERRORS);
    EXPECT_EQ(host::SetErrorMode(host::SEM_NOOPENFILEERRORBOX) & host::SEM_FAILCRITICALERRORS,
              host::SEM_FAILCRITICALERRORS);
    EXPECT_EQ(host::SetErrorMode(original) & host::SEM_NOOPENFILEERRORBOX,
              host::SEM_NOOPENFILEERRORBOX);
}

}  // namespace
