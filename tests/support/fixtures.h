#pragma once
// Temporary folders and drive tables for tests.
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/drives.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return FPath; }
    std::string str() const { return FPath.string(); }
    // Creates a folder (with its parents) below the temporary folder; returns its path.
    std::filesystem::path mkdir(const std::string& relative) const;
    // Creates a file with the given number of bytes below the temporary folder.
    std::filesystem::path file(const std::string& relative, size_t bytes = 0) const;

private:
    std::filesystem::path FPath;
};

// Installs a drive table for the lifetime of the guard, then restores the earlier one, and
// the process's current directory.
class DriveTableGuard {
public:
    explicit DriveTableGuard(std::vector<host::TDriveEntry> drives);
    ~DriveTableGuard();

private:
    std::vector<host::TDriveEntry> FSaved;
    std::filesystem::path FSavedCwd;
};

// Sets the DOS attribute extended attribute (user.DOSATTRIB) that marks hidden (2) and system
// (4) entries; returns false where the file system has no user attributes.
bool SetDosAttributes(const std::filesystem::path& path, int attributes);

// The folder that holds the five bitmap files of the source tree.
std::filesystem::path AssetsDir();

}  // namespace testsupport
