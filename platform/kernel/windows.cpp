/*
 * Answers drive and volume questions from the drive table. A root path is first reduced to a drive
 * letter, 0 standing for no drive; the letter is looked up with FindDrive, and the entry found
 * supplies the type, label and folder. Only the volume query examines that folder, and it does so
 * through RunOnDrive, so a drive that does not answer counts as not ready. The error mode stands
 * apart from all this: it is a process-wide value that is stored and handed back.
 */
#include "kernel/windows.h"

#include <sys/stat.h>
#include <sys/statfs.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>

#include "kernel/drive_wait.h"
#include "kernel/drives.h"
#include "kernel/paths.h"

namespace host {

namespace {

// Swapped in one atomic step by SetErrorMode, so of two threads setting it at once each gets back
// the mode it really replaced.
std::atomic<UINT> gErrorMode{0};

// The drive of a root path: "X:" or "X:\" (either slash, either case); a null or empty path is
// the current directory's drive. 0 for anything else.
char DriveOfRoot(LPCSTR root) {
    if (!root || !*root) {
        // A current directory that lies on no drive gives 0 just as one that cannot be resolved
        // does; callers then report a missing drive.
        std::optional<THostPath> current = ResolveDrivePath(".");
        return current ? current->Drive : 0;
    }
    // The tests stop at the first mismatch, so no byte behind the terminating NUL is read. The
    // cast matters because isalpha is undefined for negative char values.
    if (!std::isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':') return 0;
    // A longer path is refused, not shortened: "C:\Windows" fails on its fourth character and
    // gives 0.
    if (root[2] != '\0' && !((root[2] == '\\' || root[2] == '/') && root[3] == '\0')) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(root[0])));
}

// Copies text into a buffer of size bytes, NUL-terminated, cut before a partial UTF-8
// character.
void CopyTruncated(const String& text, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return;
    size_t length = std::min<size_t>(text.size(), size - 1);
    // text[length] is the first byte left out; while it is a continuation byte, the cut would
    // split a character. "aé" is 61 C3 A9: with size 3 the length starts at 2, A9 moves it to 1,
    // C3 ends the loop, and "a" is copied.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

struct TFsName {
    long Magic;
    const char* Name;
};

constexpr TFsName kFsNames[] = {
    {0xEF53, "ext4"},        {0x01021994, "tmpfs"},
    {0x9123683E, "btrfs"},   {0x58465342, "xfs"},
    {0x4D44, "vfat"},        {0x2011BAB0, "exfat"},
    {0x9660, "iso9660"},     {0x15013346, "udf"},
    {0x6969, "nfs"},         {0xFF534D42, "cifs"},
    {0xFE534D42, "smb3"},    {0x65735546, "fuse"},
    {0x5346544E, "ntfs"},    {0x01021997, "9p"},
    {0x794C7630, "overlay"}, {static_cast<long>(0xF15F), "ecryptfs"},
};

String FileSystemName(const String& folder) {
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) == 0)
        for (const TFsName& n : kFsNames)
            if (static_cast<long>(fs.f_type) == n.Magic) return n.Name;
    // Reached when statfs fails or its type is not in the table, so the name is never empty.
    return "ludrane";
}

}  // namespace

DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
    const std::vector<TDriveEntry>& drives = DriveTable();
    // Each drive takes four bytes, "C:\" and its NUL. Two drives need 9 bytes with the final NUL,
    // and a successful call returns 8.
    const DWORD needed = static_cast<DWORD>(drives.size() * 4 + 1);
    // A null buffer is a size query whatever length is passed with it.
    if (!lpBuffer || nBufferLength < needed) return needed;
    char* p = lpBuffer;
    for (const TDriveEntry& d : drives) {
        *p++ = d.Letter;
        *p++ = ':';
        *p++ = '\\';
        *p++ = '\0';
    }
    *p = '\0';
    return needed - 1;
}

// The type comes from the table entry alone, so a drive without medium still reports its type.
UINT GetDriveTypeA(LPCSTR lpRootPathName) {
    char letter = DriveOfRoot(lpRootPathName);
    const TDriveEntry* drive = letter ? FindDrive(letter) : nullptr;
    return drive ? drive->Type : DRIVE_NO_ROOT_DIR;
}

// The outputs are written only after the folder has been examined successfully; when the result is
// 0 they are all left as they were.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                           DWORD nFileSystemNameSize) {
    char letter = DriveOfRoot(lpRootPathName);
    const TDriveEntry* drive = letter ? FindDrive(letter) : nullptr;
    if (!drive || drive->Folder.empty()) return 0;  // nothing is touched for a drive without medium
    // A drive whose server does not answer is not ready: no label.
    struct TAnswer {
        bool IsFolder = false;
        struct stat St {};
        String FsName;
    };
    // The closure shares ownership of the answer and carries its own copy of the folder. It refers
    // to nothing on this stack frame, so it stays valid even if it is still running when this call
    // has returned.
    auto answer = std::make_shared<TAnswer>();
    // Decided up front so that statfs is skipped when the caller has no room for the name.
    const bool wantFsName = lpFileSystemNameBuffer && nFileSystemNameSize;
    if (!RunOnDrive(*drive,
                    [answer, folder = drive->Folder, wantFsName] {
                        answer->IsFolder =
                            stat(folder.c_str(), &answer->St) == 0 && S_ISDIR(answer->St.st_mode);
                        if (answer->IsFolder && wantFsName) answer->FsName = FileSystemName(folder);
                    }) ||
        !answer->IsFolder)
        return 0;
    const struct stat& st = answer->St;
    CopyTruncated(drive->Label, lpVolumeNameBuffer, nVolumeNameSize);
    if (lpVolumeSerialNumber) {
        // The serial number is derived from the folder's device and inode, so it stays the same as
        // long as those do. The upper half is folded into the lower to keep both in 32 bits:
        // device 1 and inode 2 give 0x9E3779B97F4A7C17, and then 0xE17D05AE.
        uint64_t device = static_cast<uint64_t>(st.st_dev) * 0x9E3779B97F4A7C15ull ^
                          static_cast<uint64_t>(st.st_ino);
        *lpVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    }
    if (lpMaximumComponentLength) *lpMaximumComponentLength = 255;
    if (lpFileSystemFlags) *lpFileSystemFlags = 0;
    if (wantFsName) CopyTruncated(answer->FsName, lpFileSystemNameBuffer, nFileSystemNameSize);
    return 1;
}

UINT SetErrorMode(UINT uMode) {
    return gErrorMode.exchange(uMode);
}

}  // namespace host
