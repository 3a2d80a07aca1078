/*
 * Checks the Windows-style drive calls against a drive table that the tests supply: the list of
 * root strings, the type of a drive, the data of its volume, and the process error mode. In the
 * drive tests a DriveTableGuard comes first, and the calls after it answer from its entries.
 * Folders of a TempDir serve as the media, while an empty or nonexistent folder makes a drive
 * without one. The error mode test needs no table and puts back the mode it found.
 */
#include "kernel/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/drives.h"
#include "support/fixtures.h"

namespace {

using host::DWORD;
using host::TDriveEntry;

TEST(LogicalDrives, TwentySixDrivesTake105Bytes) {
    std::vector<TDriveEntry> drives;
    // Filled from Z down to A, so the A to Z order expected below cannot come from the order of
    // the table.
    for (char c = 'Z'; c >= 'A'; --c) drives.push_back({c, host::DRIVE_FIXED, "/", ""});
    testsupport::DriveTableGuard guard(drives);

    char buffer[256];
    std::memset(buffer, 0x55, sizeof buffer);
    // A drive takes four bytes, as in "A:\" and its NUL, so 26 drives give 104. The result leaves
    // out the closing NUL, which makes 105 bytes written.
    EXPECT_EQ(host::GetLogicalDriveStringsA(sizeof buffer, buffer), 104u);
    std::string expected;
    for (char c = 'A'; c <= 'Z'; ++c) expected += std::string(1, c) + ":\\" + '\0';
    expected += '\0';
    // The length is given because the text holds NULs; byte 105 after it must keep its fill
    // pattern.
    EXPECT_EQ(std::string(buffer, 105), expected);
    EXPECT_EQ(buffer[105], 0x55);

    // Too small, even by one byte: untouched, and the size needed with the final NUL.
    char small[105];
    std::memset(small, 0x55, sizeof small);
    EXPECT_EQ(host::GetLogicalDriveStringsA(104, small), 105u);
    for (char c : small) ASSERT_EQ(c, 0x55);
    EXPECT_EQ(host::GetLogicalDriveStringsA(105, small), 104u);
    EXPECT_EQ(host::GetLogicalDriveStringsA(0, nullptr), 105u);
}

TEST(LogicalDrives, FewDrivesInLetterOrder) {
    testsupport::DriveTableGuard guard(
        {{'D', host::DRIVE_CDROM, "", ""}, {'C', host::DRIVE_FIXED, "/", ""}});
    char buffer[16];
    EXPECT_EQ(host::GetLogicalDriveStringsA(sizeof buffer, buffer), 8u);
    // Two drives of four bytes and the closing NUL make nine. D: is listed although it has no
    // medium.
    EXPECT_EQ(std::string(buffer, 9), std::string("C:\\\0D:\\\0\0", 9));
}

TEST(DriveType, AcceptedForms) {
    testsupport::TempDir dir;
    testsupport::DriveTableGuard guard({{'C', host::DRIVE_FIXED, dir.str(), ""},
                                        {'E', host::DRIVE_CDROM, "", ""},
                                        {'N', host::DRIVE_REMOTE, dir.str(), ""}});
    struct Case {
        const char* root;
        host::UINT type;
    };
    // Either case and either slash will do, but a bare letter, a path beyond the root, a digit or
    // a letter missing from the table counts as no root.
    const Case cases[] = {
        {"C:", host::DRIVE_FIXED},          {"C:\\", host::DRIVE_FIXED},
        {"c:", host::DRIVE_FIXED},          {"c:/", host::DRIVE_FIXED},
        {"E:", host::DRIVE_CDROM},          {"n:\\", host::DRIVE_REMOTE},
        {"D:", host::DRIVE_NO_ROOT_DIR},    {"C", host::DRIVE_NO_ROOT_DIR},
        {"C:\\x", host::DRIVE_NO_ROOT_DIR}, {"1:", host::DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) EXPECT_EQ(host::GetDriveTypeA(c.root), c.type) << c.root;
    // No root: the current directory's drive.
    ASSERT_EQ(chdir(dir.str().c_str()), 0);
    // C: and N: share this folder; the type expected is that of C:, the earlier entry.
    EXPECT_EQ(host::GetDriveTypeA(nullptr), host::DRIVE_FIXED);
    EXPECT_EQ(host::GetDriveTypeA(""), host::DRIVE_FIXED);
    // The root folder lies under no drive of this table.
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_EQ(host::GetDriveTypeA(nullptr), host::DRIVE_NO_ROOT_DIR);
}

TEST(VolumeInformation, LabelSerialAndMissingMedia) {
    testsupport::TempDir dir;
    dir.mkdir("c");
    testsupport::DriveTableGuard guard(
        {{'C', host::DRIVE_FIXED, dir.str() + "/c", "System"},
         {'D', host::DRIVE_CDROM, "", "Disc"},
         {'E', host::DRIVE_REMOVABLE, dir.str() + "/gone", "Stick"},
         {'F', host::DRIVE_FIXED, dir.str() + "/c", "Caf\xC3\xA9 Label"},
         {'N', host::DRIVE_REMOTE, dir.str() + "/c", "Share"},
         {'O', host::DRIVE_REMOTE, dir.str() + "/offline", "Gone"}});
    char label[host::MAX_PATH + 1] = "";
    // flags starts at 7, so the 0 expected later has to be written by the call.
    DWORD serial = 0, serialAgain = 0, maxComponent = 0, flags = 7;
    char fsName[32] = "";
    ASSERT_NE(host::GetVolumeInformationA("C:\\", label, sizeof label, &serial, &maxComponent,
                                          &flags, fsName, sizeof fsName),
              0);
    EXPECT_STREQ(label, "System");
    EXPECT_EQ(maxComponent, 255u);
    EXPECT_EQ(flags, 0u);
    EXPECT_STRNE(fsName, "");
    // Outputs that are not wanted may be null; the serial must be the same on a second call.
    ASSERT_NE(
        host::GetVolumeInformationA("c:", nullptr, 0, &serialAgain, nullptr, nullptr, nullptr, 0),
        0);
    EXPECT_EQ(serial, serialAgain);

    // The component's call: no serial, no file-system name.
    DWORD length, fsFlags;
    label[0] = '\0';
    EXPECT_EQ(host::GetVolumeInformationA("D:\\", label, sizeof label, nullptr, &length, &fsFlags,
                                          nullptr, 0),
              0);
    EXPECT_EQ(host::GetVolumeInformationA("E:\\", label, sizeof label, nullptr, &length, &fsFlags,
                                          nullptr, 0),
              0);
    EXPECT_EQ(host::GetVolumeInformationA("Q:\\", label, sizeof label, nullptr, &length, &fsFlags,
                                          nullptr, 0),
              0);

    // Network drives are asked on a thread of their own, so an unanswering server cannot hang the
    // caller; the answer is the same.
    label[0] = '\0';
    EXPECT_NE(host::GetVolumeInformationA("N:\\", label, sizeof label, nullptr, &length, &fsFlags,
                                          fsName, sizeof fsName),
              0);
    EXPECT_STREQ(label, "Share");
    EXPECT_EQ(host::GetVolumeInformationA("O:\\", label, sizeof label, nullptr, &length, &fsFlags,
                                          nullptr, 0),
              0);

    // A label longer than the buffer is cut, NUL-terminated, never inside a character.
    char small[5];
    ASSERT_NE(host::GetVolumeInformationA("C:\\", small, sizeof small, nullptr, nullptr, nullptr,
                                          nullptr, 0),
              0);
    EXPECT_STREQ(small, "Syst");
    ASSERT_NE(host::GetVolumeInformationA("F:\\", small, sizeof small, nullptr, nullptr, nullptr,
                                          nullptr, 0),
              0);
    // Four bytes would fit before the NUL, but the fourth is the first half of the two-byte "é",
    // so the cut falls after "Caf".
    EXPECT_STREQ(small, "Caf");
}

TEST(ErrorMode, ReturnsThePreviousMode) {
    const host::UINT original = host::SetErrorMode(host::SEM_FAILCRITICALERRORS);
    EXPECT_EQ(host::SetErrorMode(host::SEM_NOOPENFILEERRORBOX), host::SEM_FAILCRITICALERRORS);
    EXPECT_EQ(host::SetErrorMode(original), host::SEM_NOOPENFILEERRORBOX);
}

}  // namespace
