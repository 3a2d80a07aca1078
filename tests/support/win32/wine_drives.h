#pragma once
// Drive letters for tests under Wine. A letter is defined through Wine's mount manager, the way
// Wine's own configuration tool does it: the letter, its drive type and its host folder take
// effect at once for every program of the Wine prefix, and are removed again with the guard.
//
// What Wine makes of it (Wine 8, measured):
//   - GetLogicalDriveStringsA lists the letter, GetDriveTypeA gives the type defined;
//   - the volume label is the first line of the file .windows-label in the folder, which a
//     search of the root then lists as a hidden file; without it the label is empty;
//   - a folder that does not exist is Wine's only drive without a medium: the letter is listed
//     with its type, but FindFirstFileA and SetCurrentDirectoryA fail with
//     ERROR_PATH_NOT_FOUND; GetVolumeInformationA still succeeds, with an empty label;
//   - a drive root yields no "." and ".." entries, a folder below it does.
// Drive letters belong to the whole prefix: suites that define them hold the ctest resource
// lock "wine_drives" (tests/windows.cmake), so that no two of them run at once.
// Without <windows.h>, whose drive-type macros would rewrite the kernel header's constants.
#include <filesystem>
#include <string>

namespace testsupport {

// True when the program runs under Wine (its kernel exports wine_get_unix_file_name).
bool RunningUnderWine();

// The host (Unix) path of a Windows path, as Wine maps it; empty when there is none.
std::string HostPathOf(const std::filesystem::path& windowsPath);

class WineDrive {
  public:
    // Maps letter onto hostFolder (a Unix path; missing for a drive without a medium) as a
    // drive of the given type (DRIVE_FIXED, DRIVE_CDROM ...); a label is written into the
    // folder's .windows-label. Throws std::runtime_error when Wine refuses.
    WineDrive(char letter, unsigned type, const std::string& hostFolder,
              const std::string& label = "");
    ~WineDrive();
    WineDrive(const WineDrive&) = delete;
    WineDrive& operator=(const WineDrive&) = delete;

    // "X:\".
    std::string Root() const { return std::string(1, FLetter) + ":\\"; }

  private:
    char FLetter;
};

}  // namespace testsupport
