/*
 * Creates temporary folders and DOS attributes through POSIX calls, and swaps the process-wide
 * drive table for a guard's lifetime.
 */
#include "fixtures.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    // mkdtemp replaces the X's in place, so the pattern must be writable and afterwards holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "ludrane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

DriveTableGuard::DriveTableGuard(std::vector<host::TDriveEntry> drives)
    : FSaved(host::DriveTable()), FSavedCwd(fs::current_path()) {
    host::SetDriveTable(std::move(drives));
}

DriveTableGuard::~DriveTableGuard() {
    std::error_code ec;
    // The error code form keeps the destructor from throwing if the folder is gone.
    fs::current_path(FSavedCwd, ec);
    host::SetDriveTable(std::move(FSaved));
}

bool SetDosAttributes(const fs::path& path, int attributes) {
    char value[8];
    // Written as hex text without a terminator: hidden and system together (6) become "0x6".
    std::snprintf(value, sizeof value, "0x%x", attributes);
    return setxattr(path.c_str(), "user.DOSATTRIB", value, std::char_traits<char>::length(value),
                    0) == 0;
}

}  // namespace testsupport
