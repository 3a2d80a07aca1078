/*
 * Maps drive letters onto host folders by sending requests to Wine's mount manager device, and
 * turns Windows paths into host paths through a function that the kernel exports under Wine. The
 * presence of that export doubles as the test for Wine, which the guard's constructor makes before
 * it writes a label or sends a request. Constructor and destructor share one request function: the
 * first passes a type and a folder, the second DRIVE_NO_ROOT_DIR and no folder, which takes the
 * letter away again.
 */
#include "wine_drives.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

// The request that defines a drive letter, in the layout of Wine 8's mount manager; a mount
// point offset of 0 with the type DRIVE_NO_ROOT_DIR removes the letter.
struct TUnixDrive {
    ULONG Size;
    ULONG Type;
    ULONG FsType;
    DWORD Serial;
    ULONGLONG UnixDevice;
    WCHAR Letter;
    USHORT MountPointOffset;
    USHORT DeviceOffset;
    USHORT LabelOffset;
};

constexpr DWORD kDefineUnixDrive =
    CTL_CODE(static_cast<ULONG>('m'), 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

using TUnixFileName = char*(__cdecl*)(const WCHAR*);

TUnixFileName UnixFileNameFunction() {
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<TUnixFileName>(
                        reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                  : nullptr;
}

// Sends the definition; the system's error code, 0 on success.
DWORD DefineUnixDrive(char letter, unsigned type, const std::string& hostFolder) {
    HANDLE manager =
        CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) return GetLastError();
    // The path travels with its terminating null: "/tmp" adds 5 bytes behind the 32 of the
    // structure, so the request is 37 bytes long and the path starts at offset 32. An empty folder
    // adds nothing and leaves the offset at 0, as a removal needs.
    const size_t pathBytes = hostFolder.empty() ? 0 : hostFolder.size() + 1;
    std::vector<char> request(sizeof(TUnixDrive) + pathBytes);
    TUnixDrive drive{};
    drive.Size = static_cast<ULONG>(request.size());
    drive.Type = type;
    // Setting bit 0x20 makes the letter lower case, 'R' (0x52) becoming 'r' (0x72), whichever case
    // the caller passed.
    drive.Letter = static_cast<WCHAR>(letter | 0x20);
    drive.MountPointOffset = pathBytes ? static_cast<USHORT>(sizeof drive) : 0;
    std::memcpy(request.data(), &drive, sizeof drive);
    if (pathBytes) std::memcpy(request.data() + sizeof drive, hostFolder.c_str(), pathBytes);
    DWORD returned = 0;
    const BOOL ok =
        DeviceIoControl(manager, kDefineUnixDrive, request.data(),
                        static_cast<DWORD>(request.size()), nullptr, 0, &returned, nullptr);
    // Read before CloseHandle, which may replace the thread's last error.
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(manager);
    return error;
}

}  // namespace

bool RunningUnderWine() {
    return UnixFileNameFunction() != nullptr;
}

std::string HostPathOf(const std::filesystem::path& windowsPath) {
    TUnixFileName unixFileName = UnixFileNameFunction();
    if (!unixFileName) return {};
    char* name = unixFileName(windowsPath.wstring().c_str());
    if (!name) return {};
    std::string result(name);
    // The returned name is a process heap block that the caller owns, so it is freed once copied.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

WineDrive::WineDrive(char letter, unsigned type, const std::string& hostFolder,
                     const std::string& label)
    : FLetter(static_cast<char>(letter & ~0x20)) {
    if (!RunningUnderWine()) throw std::runtime_error("drive letters are mapped under Wine only");
    if (!label.empty()) {
        // Z: is Wine's usual letter for the host's root, so the Unix folder "/tmp/x" is reached as
        // "Z:/tmp/x". The label file is in place before the letter exists.
        const std::string labelFile = std::string("Z:") + hostFolder + "/.windows-label";
        std::ofstream(labelFile, std::ios::binary) << label << '\n';
    }
    if (DWORD error = DefineUnixDrive(FLetter, type, hostFolder)) {
        // The request's layout is Wine 8's; another version answers an invalid parameter.
        const std::string why = error == ERROR_INVALID_PARAMETER
                                    ? "its mount manager takes another request layout than Wine 8's"
                                    : "error " + std::to_string(error);
        throw std::runtime_error(std::string("Wine refused to map the drive ") + FLetter + ": " +
                                 why);
    }
}

WineDrive::~WineDrive() {
    DefineUnixDrive(FLetter, DRIVE_NO_ROOT_DIR, "");
}

}  // namespace testsupport
