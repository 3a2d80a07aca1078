/*
 * Checks how the table of drive letters is built: parsed from text, loaded from the file that
 * LUDRANE_DRIVES names, or derived from the system's mounts. Most tests turn a table into text
 * with Describe and compare it as one string, so order, types, folders and labels are checked
 * together. The tests that use the environment change state of the whole process, namely the
 * variable, the remembered table and in one case the working directory. They set the variable
 * first and then call ResetDriveTable, since the table is otherwise kept from an earlier read. The
 * mount tests work on invented mount lines and folders in a temporary directory, while the last
 * two read the real machine.
 */
#include "kernel/drives.h"

#include <gtest/gtest.h>
#include <libgen.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kernel/mounts.h"
#include "rtl/exceptions.h"
#include "support/fixtures.h"

namespace {

using host::TDriveEntry;

// Writes one line per drive in table order, such as "D 5 [] []" for a drive of type 5 without
// folder or label. The brackets keep an empty field visible.
std::string Describe(const std::vector<TDriveEntry>& drives) {
    std::string out;
    for (const TDriveEntry& d : drives)
        out += std::string(1, d.Letter) + " " + std::to_string(d.Type) + " [" + d.Folder + "] [" +
               d.Label + "]\n";
    return out;
}

// The lines are out of order on purpose, since the table must come out sorted by letter. Types may
// be words in either case or numbers, "-" gives an empty folder, and the slash at the end of
// /media/stick/ is dropped. A # inside a word or inside quotes is text, so /mnt/ram#1 and "Team #
// 2" stay whole, and an unquoted label may contain spaces.
TEST(DriveTable, ParsesTheFileFormat) {
    const char* text =
        "# letter  type       folder           label\n"
        "E:        removable  /media/stick/    Stick   # trailing comment\n"
        "c:        FIXED      /                System Disk\r\n"
        "\n"
        "   D:     cdrom      -\n"
        "F:        4          \"/srv/my share\" \"Team # 2\"\n"
        "G:        ramdisk    /mnt/ram#1\n";
    EXPECT_EQ(Describe(host::ParseDriveTable(text, "drives.txt")),
              "C 3 [/] [System Disk]\n"
              "D 5 [] []\n"
              "E 2 [/media/stick] [Stick]\n"
              "F 4 [/srv/my share] [Team # 2]\n"
              "G 6 [/mnt/ram#1] []\n");
}

TEST(DriveTable, ErrorsNameTheFileAndLine) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"C: floppy /", "drives.txt:3: unknown drive type 'floppy'"},
        {"C: fixed", "drives.txt:3: missing folder (write - for a drive without medium)"},
        {"C:", "drives.txt:3: missing drive type"},
        {"CD: fixed /", "drives.txt:3: bad drive letter 'CD:' (expected a letter and ':')"},
        {"1: fixed /", "drives.txt:3: bad drive letter '1:' (expected a letter and ':')"},
        {"C fixed /", "drives.txt:3: bad drive letter 'C' (expected a letter and ':')"},
        {"C: fixed relative/dir", "drives.txt:3: folder 'relative/dir' is not an absolute path"},
        {"C: 99999999999 /", "drives.txt:3: unknown drive type '99999999999'"},
        {"A: fixed /tmp", "drives.txt:3: drive A: given twice"},
        {"C: fixed \"/srv/open", "drives.txt:3: unterminated quote"},
        {"C: fixed / \"Label", "drives.txt:3: unterminated quote"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("# header\nA: fixed /\n") + c.line + "\n";
        try {
            host::ParseDriveTable(text, "drives.txt");
            // Reached when the parser did not throw. ADD_FAILURE does not leave the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const host::EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(DriveTable, LoadsFromTheEnvironmentOnce) {
    testsupport::TempDir dir;
    testsupport::DriveTableGuard guard({});
    const std::string file = dir.str() + "/drives.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    std::ofstream(file) << "Q: remote " << dir.str() << " Share\n";
    const char* saved = std::getenv("LUDRANE_DRIVES");
    // Copied because setenv may invalidate the text getenv returned. The pointer itself is later
    // tested just for null, to tell an unset variable from an empty one.
    const std::string savedValue = saved ? saved : "";
    setenv("LUDRANE_DRIVES", file.c_str(), 1);

    host::ResetDriveTable();
    EXPECT_EQ(Describe(host::DriveTable()), "Q 4 [" + dir.str() + "] [Share]\n");
    std::ofstream(file) << "R: fixed /\n";  // read once: a later change is not seen
    EXPECT_EQ(host::DriveTable().front().Letter, 'Q');
    // The lookup takes a lower-case letter too. ASSERT leaves the test on null, before the next
    // line dereferences the result.
    ASSERT_NE(host::FindDrive('q'), nullptr);
    EXPECT_EQ(host::FindDrive('q')->Label, "Share");
    // R stands in the rewritten file alone, so finding it would mean the file had been read again.
    EXPECT_EQ(host::FindDrive('R'), nullptr);

    // A broken file is reported and the mounts are used instead.
    std::ofstream(file) << "Q: floppy /\n";
    // Without this reset the remembered Q table would be returned and the broken file would never
    // be read.
    host::ResetDriveTable();
    // Capturing starts before DriveTable because the file is read, and the error printed, inside
    // that call.
    testing::internal::CaptureStderr();
    const std::vector<TDriveEntry>& drives = host::DriveTable();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(file + ":1: unknown drive type 'floppy'"), std::string::npos) << err;
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().Letter, 'C');
    EXPECT_EQ(drives.front().Folder, "/");

    // Loading a file directly throws when it cannot be opened, unlike DriveTable above, which
    // reports a bad file and carries on.
    EXPECT_THROW(host::LoadDriveTableFile(dir.str() + "/none.txt"), host::EFOpenError);
    if (saved)
        setenv("LUDRANE_DRIVES", savedValue.c_str(), 1);
    else
        unsetenv("LUDRANE_DRIVES");
}

TEST(DriveTable, ARelativeTableFileIsInTheDirectoryTheProgramStartedIn) {
    testsupport::TempDir dir;
    testsupport::DriveTableGuard guard({});
    const std::string file = dir.str() + "/drives.txt";
    std::ofstream(file) << "Q: remote " << dir.str() << " Share\n";
    // Expressed from the start directory, while the chdir below moves the process elsewhere. The
    // name therefore leads to the file just when it is resolved against StartDirectory and not
    // against the current directory.
    const std::string relative = std::filesystem::relative(file, host::StartDirectory()).string();
    ASSERT_NE(relative[0], '/');
    const char* saved = std::getenv("LUDRANE_DRIVES");
    const std::string savedValue = saved ? saved : "";
    setenv("LUDRANE_DRIVES", relative.c_str(), 1);
    ASSERT_EQ(chdir(dir.mkdir("elsewhere").c_str()), 0);

    host::ResetDriveTable();
    testing::internal::CaptureStderr();
    const std::string table = Describe(host::DriveTable());
    // Silence shows that the file was found, as a failed load would have been reported here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(table, "Q 4 [" + dir.str() + "] [Share]\n");
    if (saved)
        setenv("LUDRANE_DRIVES", savedValue.c_str(), 1);
    else
        unsetenv("LUDRANE_DRIVES");
}

TEST(DefaultDrives, FromTheMountTable) {
    testsupport::TempDir dir;
    // A fake /sys/dev/block: 8:16 is a removable stick with partition 8:17; 8:0 a fixed disk.
    dir.file("block/8:16/removable");
    std::ofstream(dir.path() / "block/8:16/removable") << "1\n";
    // The partition's folder lies inside its disk's folder, and the link block/8:17 made below
    // points into it. The flag "1" is thus found one level above the link's target, which makes
    // the stick removable (type 2).
    dir.mkdir("block/8:16/8:17");
    std::ofstream(dir.path() / "block/8:16/8:17/partition") << "1\n";
    ASSERT_EQ(symlink("8:16/8:17", (dir.str() + "/block/8:17").c_str()), 0);
    dir.file("block/8:0/removable");
    std::ofstream(dir.path() / "block/8:0/removable") << "0\n";
    // This folder gets no removable file, and 8:5 gets no folder at all. Both drives are still
    // expected as fixed (type 3).
    dir.mkdir("block/8:1");
    // by-label links: the stick's partition is labelled "MY STICK".
    dir.file("dev/sdb1");
    dir.file("dev/sda1");
    dir.mkdir("labels");
    // The link name holds the four characters \x20 where the label has a space, while the mount
    // lines below write a space as \040. Both escapes have to be decoded.
    ASSERT_EQ(
        symlink((dir.str() + "/dev/sdb1").c_str(), (dir.str() + "/labels/MY\\x20STICK").c_str()),
        0);
    ASSERT_EQ(symlink((dir.str() + "/dev/sda1").c_str(), (dir.str() + "/labels/root").c_str()), 0);
    const std::string sdb1 = dir.str() + "/dev/sdb1";
    const std::string sda1 = dir.str() + "/dev/sda1";
    const std::string mountinfo =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "28 1 8:1 / / rw,relatime - ext4 " +
        sda1 +
        " rw\n"
        "29 28 0:26 / /dev/shm rw - tmpfs tmpfs rw\n"
        "30 28 0:30 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "31 28 8:2 / /boot rw - ext4 /dev/sda2 rw\n"
        "32 28 8:3 / /home rw - ext4 /dev/sda3 rw\n"
        "33 28 8:17 / /run/media/me/MY\\040STICK rw shared:1 - vfat " +
        sdb1 +
        " rw\n"
        "34 28 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "35 28 0:40 / /net/projects rw - nfs4 server:/export/projects rw\n"
        "36 28 0:41 / /mnt/ram rw - tmpfs none rw\n"
        "37 28 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
        "38 28 0:42 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
        "39 28 8:5 / /mnt/data rw - ext4 /dev/sda5 rw\n"
        "40 28 0:43 / /srv/share rw - cifs //fileserver/Public rw\n"
        "41 28 0:44 / /media/cdrom ro - udf /dev/sr0 ro\n"             // mounted over the first
        "42 28 0:45 / /mnt/tools/env/v1/python ro - tmpfs tools ro\n"  // a program's own
        "garbage line\n";
    std::vector<host::TMount> mounts = host::ParseMountInfo(mountinfo);
    // Seventeen lines go in, and the garbage line is dropped without an error.
    ASSERT_EQ(mounts.size(), 16u);
    EXPECT_EQ(mounts[6].MountPoint, "/run/media/me/MY STICK");
    // Seven drives remain of sixteen mounts. System places such as /proc, /boot, /home and /snap
    // are left out, and the two mounts on /media/cdrom give one drive. A tmpfs counts as a RAM
    // disk (type 6) at /mnt/ram but not at /dev/shm or deep under /mnt/tools. Root comes first as
    // C, and the others get the next letters in the order of their lines.
    EXPECT_EQ(Describe(host::DrivesFromMounts(mounts, dir.str() + "/block", dir.str() + "/labels")),
              "C 3 [/] [root]\n"
              "D 2 [/run/media/me/MY STICK] [MY STICK]\n"
              "E 5 [/media/cdrom] []\n"
              "F 4 [/net/projects] [projects]\n"
              "G 6 [/mnt/ram] []\n"
              "H 3 [/mnt/data] []\n"
              "I 4 [/srv/share] [Public]\n");
}

// Runs "mke2fs" to make a small file-system image with a label; false where it is missing.
// It lives in /usr/sbin, which a normal user's PATH often lacks.
bool MakeLabelledImage(const std::string& file, const std::string& label) {
    // truncate creates the file at its full size first, since mke2fs takes the size from it, and
    // -F lets mke2fs work on a plain file. The names stand in single quotes, so they must not
    // contain one themselves.
    const std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\"; truncate -s 1M '" + file +
                                "' && mke2fs -q -t ext2 -L '" + label + "' -F '" + file +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(DefaultDrives, LabelsFromByLabelElseFromTheFileSystemAndSharesForNetworkDrives) {
    testsupport::TempDir dir;
    const std::string image = dir.str() + "/stick.img";
    if (!MakeLabelledImage(image, "Holiday Pics")) GTEST_SKIP() << "mke2fs cannot make an image";
    const std::string other = dir.str() + "/other.img";
    // The label inside this image differs from its link name "By Name", so the result shows which
    // of the two sources was used.
    ASSERT_TRUE(MakeLabelledImage(other, "Ignored"));
    dir.mkdir("labels");
    ASSERT_EQ(symlink(other.c_str(), (dir.str() + "/labels/By\\x20Name").c_str()), 0);
    dir.file("blank.img", 4096);
    // No block folder is made in this test, so no removable flag can be found and the four local
    // drives are expected as fixed. The missing device /nonexistent/sdz1 costs drive F its label
    // but not its place in the table.
    const std::string mountinfo = "28 1 8:1 / / rw - ext4 " + dir.str() +
                                  "/blank.img rw\n"
                                  "33 28 8:17 / /media/usb rw - ext2 " +
                                  image +
                                  " rw\n"
                                  "34 28 8:18 / /media/other rw - ext2 " +
                                  other +
                                  " rw\n"
                                  "35 28 8:19 / /media/gone rw - ext2 /nonexistent/sdz1 rw\n"
                                  "40 28 0:43 / /srv/dept rw - cifs //fileserver/Public/Dept rw\n";
    const auto mounts = host::ParseMountInfo(mountinfo);
    const std::string expected =
        "C 3 [/] []\n"
        "D 3 [/media/usb] [Holiday Pics]\n"
        "E 3 [/media/other] [By Name]\n"
        "F 3 [/media/gone] []\n"
        "G 4 [/srv/dept] [Public]\n";
    EXPECT_EQ(Describe(host::DrivesFromMounts(mounts, dir.str() + "/block", dir.str() + "/labels")),
              expected);
    // Without by-label links every label comes from its file system.
    std::string unlinked = expected;
    // Both labels are seven characters long, and drive E is the one line that changes. The other
    // labels did not come from links.
    unlinked.replace(unlinked.find("By Name"), 7, "Ignored");
    EXPECT_EQ(Describe(host::DrivesFromMounts(mounts, dir.str() + "/block", dir.str() + "/none")),
              unlinked);
}

// For //server/share forms, with either slash, the name is the part after the server, and deeper
// folders are ignored. For host:/path forms it is the last folder, so server:/export/projects
// gives "projects". With nothing after the host, the host itself is used, without the user before
// the @.
TEST(DefaultDrives, ShareNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"//fileserver/Public", "Public"},
        {"//fileserver/Public/Dept/", "Public"},
        {"\\\\srv\\share\\sub", "share"},
        {"//server", "server"},
        {"server:/export/projects", "projects"},
        {"me@host:", "host"},
        {"host:/", "host"},
    };
    for (const auto& [source, share] : cases) EXPECT_EQ(host::ShareName(source), share) << source;
}

// The real default table on this machine's own /proc, /sys and devices.
TEST(DefaultDrives, ThisMachinesRootDeviceIsFoundAndClassified) {
    const std::vector<host::TMount> mounts = host::ReadMountTable(host::kMountInfoFile);
    const host::TMount* root = nullptr;
    // There is no break, so the last mount on "/" is kept, which is the one that covers any
    // earlier ones.
    for (const host::TMount& m : mounts)
        if (m.MountPoint == "/") root = &m;
    ASSERT_NE(root, nullptr);
    // In a container, for example, the root may be an overlay, whose source is no device path.
    if (root->Source.empty() || root->Source[0] != '/')
        GTEST_SKIP() << "the root file system (" << root->FsType << " from " << root->Source
                     << ") lies on no block device here";
    // An empty result means the device is unknown, which is different from a device known not to
    // be removable.
    const std::optional<bool> removable = host::RemovableFlag(host::kSysDevBlock, root->Device);
    ASSERT_TRUE(removable.has_value()) << root->Device << " is not in " << host::kSysDevBlock;
    // The same device found by its name: the disk's flag, for a partition its disk's.
    char device[PATH_MAX];
    // The source may be a symbolic link, while /sys/class/block lists devices by their real names.
    ASSERT_NE(realpath(root->Source.c_str(), device), nullptr) << root->Source;
    const std::string byName = std::string("/sys/class/block/") + basename(device);
    std::string flag;
    std::ifstream(byName + "/removable") >> flag;
    // A partition's folder has no such file, so the first read leaves the flag empty. The entry in
    // /sys/class/block is a link, so ".." leads from the partition's real folder to its disk's.
    if (flag.empty()) std::ifstream(byName + "/../removable") >> flag;
    EXPECT_EQ(*removable, flag == "1") << byName;
    // /sys/block lists disks by name, so looking up a device number there must give no answer
    // instead of a false "not removable".
    EXPECT_FALSE(host::RemovableFlag("/sys/block", root->Device).has_value());

    std::vector<TDriveEntry> drives = host::DefaultDriveTable();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().Folder, "/");
    // Where by-label links exist, a link's name takes precedence over the label in the file
    // system, so the two are compared just where there are none.
    if (access(host::kByLabel, F_OK) != 0) {
        EXPECT_EQ(drives.front().Label, host::FileSystemLabel(device));
    }
}

TEST(DefaultDrives, ThisMachineHasItsRootAsC) {
    std::vector<TDriveEntry> drives = host::DefaultDriveTable();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.front().Letter, 'C');
    EXPECT_EQ(drives.front().Folder, "/");
    // Letters follow C without gaps: the entry at index 1 must be D, the one at index 2 E.
    for (size_t i = 1; i < drives.size(); ++i) EXPECT_EQ(drives[i].Letter, 'C' + i);
}

}  // namespace
