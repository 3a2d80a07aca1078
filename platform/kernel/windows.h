#pragma once
// Drive, volume and error-mode services of the kernel, mapped onto the Linux file system
// through the drive table (kernel/drives.h).
#include <cstdint>

namespace host {

using BOOL = int;
using UINT = uint32_t;
using DWORD = uint32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPDWORD = DWORD*;

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

constexpr DWORD MAX_PATH = 260;

// Per drive "X:\\" and a NUL, ascending letters, then a final NUL. Returns the length written
// without the final NUL; when the buffer is too small, the size needed (with the final NUL) and
// the buffer untouched.
DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer);

// "X:" or "X:\\"; DRIVE_NO_ROOT_DIR for a letter without a drive.
UINT GetDriveTypeA(LPCSTR lpRootPathName);

// Nonzero with the label in lpVolumeNameBuffer; zero for a missing drive or medium. Never
// prompts, never blocks on an absent medium. Null pointers are allowed for every output.
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                           DWORD nFileSystemNameSize);

// Process-wide; returns the previous mode.
UINT SetErrorMode(UINT uMode);

}  // namespace host
