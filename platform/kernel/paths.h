#pragma once
// The one place that turns a drive path into a host path.
//
// "C:\Windows\System" on a drive mapped onto /srv/c gives /srv/c/windows/system when that is
// how the folders are spelled: each name is looked up exactly first, then case-insensitively.
// "." and ".." are resolved lexically and never climb above the drive's root. A path without a
// drive ("sub\file.txt", "\dir") resolves against the current directory; "C:" alone is the
// drive's root, "C:name" is relative to the current directory when that lies on C:. '/' separates
// names as '\' does. Names that match nothing are kept as given. When the current directory
// lies on no drive, such paths are host paths below it (and "\dir" below "/").
// A substitute name that the file search delivers for an entry a drive path cannot tell apart
// or express (kernel/names.h) resolves to exactly that entry, whatever its letter case; a
// drive path given back (DrivePath, the current directory) writes a name holding a backslash
// as its substitute.
// Linux only: on Windows the system resolves drive paths itself.
#include <functional>
#include <optional>

#include "rtl/strings.h"

namespace host {

struct THostPath {
    String Path;          // the host path
    char Drive = 0;       // the drive letter, or 0 when the path lies on no drive
    String DrivePath;     // the normalised drive path (C:\Windows), empty when Drive is 0
    bool IsRoot = false;  // the drive's root (or the host's "/" when Drive is 0)
};

// None when the path names a drive that does not exist or has no medium.
std::optional<THostPath> ResolveDrivePath(const String& path);
// The same; on failure error is ENOENT for a letter without a drive, ENOMEDIUM for a drive
// without medium (no folder, or its folder is missing), ETIMEDOUT for a drive that did not answer
// within its bound (kernel/drive_wait.h) and EINVAL for a path holding a NUL.
std::optional<THostPath> ResolveDrivePath(const String& path, int& error);

// ResolveDrivePath for a caller that opens the host path at once: open(hostPath) gives 0 or an
// errno value. It is tried on the path as spelled before other spellings are looked for, so a
// path spelled as on disk is looked up once. opened is open's answer for the path returned, or
// -1 when open was not called (a drive that can hang is resolved as ResolveDrivePath does, on
// its helper, and the caller opens the path itself). The result's DrivePath stays empty.
std::optional<THostPath> ResolveDrivePathToOpen(const String& path, int& error,
                                                const std::function<int(const String&)>& open,
                                                int& opened);

// The process's current directory. Changing it also changes the host process's own working
// directory, so relative host paths agree. Returns an errno value, 0 on success.
int SetCurrentDirectoryPath(const String& drivePath);
// The current directory as a drive path, or the host path when no drive holds it.
String CurrentDirectoryPath();

}  // namespace host
