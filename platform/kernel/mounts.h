#pragma once
// The default drive table from the system's mount table: which mounts a user would call a drive.
// Linux only: on Windows the system itself knows its drives.
#include <optional>
#include <vector>

#include "kernel/drives.h"
#include "rtl/strings.h"

namespace host {

struct TMount {
    String MountPoint;  // with the mount table's octal escapes decoded
    String FsType;
    String Source;
    String Device;  // "major:minor"
};

// The lines of a /proc/<pid>/mountinfo text; malformed lines are left out.
std::vector<TMount> ParseMountInfo(const String& text);
std::vector<TMount> ReadMountTable(const String& mountInfoFile);

// The system's own places: the mount table, the "<major:minor>" folders of the block devices
// and the label links to devices.
constexpr const char* kMountInfoFile = "/proc/self/mountinfo";
constexpr const char* kSysDevBlock = "/sys/dev/block";
constexpr const char* kByLabel = "/dev/disk/by-label";

// The kernel's removable flag of a block device ("major:minor") below sysDevBlock; for a
// partition, the flag of the disk it belongs to. None when sysDevBlock knows no such device.
std::optional<bool> RemovableFlag(const String& sysDevBlock, const String& device);

// The label the file system on a device (or image file) carries, read from the file system
// itself; empty when it has none or the device cannot be read.
String FileSystemLabel(const String& device);

// "//server/share/dir" -> "share", "server:/export/projects" -> "projects", "host:" -> "host".
String ShareName(const String& source);

// Where the removable flags and volume labels are read: sysDevBlock holds "<major:minor>"
// folders (kSysDevBlock), byLabel the label links to devices (kByLabel).
// C: is the root mount; every removable, optical or network mount, and every disk or RAM disk
// mounted below /media, /run/media or /mnt, takes the next letter from D:. Pseudo and system
// file systems are left out. A device's label is its by-label name, else the one its file system
// carries; a network drive is labelled with its share.
std::vector<TDriveEntry> DrivesFromMounts(const std::vector<TMount>& mounts,
                                          const String& sysDevBlock, const String& byLabel);

}  // namespace host
