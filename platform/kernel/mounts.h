#pragma once
// The default drive table from the system's mount table: which mounts a user would call a drive.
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

// Where the removable flags and volume labels are read: sysDevBlock holds "<major:minor>"
// folders (/sys/dev/block), byLabel the label links to devices (/dev/disk/by-label).
// C: is the root mount; every removable, optical or network mount, and every disk or RAM disk
// mounted below /media, /run/media or /mnt, takes the next letter from D:. Pseudo and system
// file systems are left out.
std::vector<TDriveEntry> DrivesFromMounts(const std::vector<TMount>& mounts,
                                          const String& sysDevBlock, const String& byLabel);

}  // namespace host
