#pragma once
// Drive, volume and error-mode services of the kernel, mapped onto the Linux file system
// through the drive table (kernel/drives.h); on Windows they are the system's own functions.
#include <cstdint>

namespace host {

using BOOL = int;
using UINT = uint32_t;
using DWORD = uint32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPDWORD = DWORD*;

// On Windows <windows.h> defines these names as macros with the same values; a file that
// includes both headers compiles in either order and uses the macros after them.
#pragma push_macro("DRIVE_UNKNOWN")
#pragma push_macro("DRIVE_NO_ROOT_DIR")
#pragma push_macro("DRIVE_REMOVABLE")
#pragma push_macro("DRIVE_FIXED")
#pragma push_macro("DRIVE_REMOTE")
#pragma push_macro("DRIVE_CDROM")
#pragma push_macro("DRIVE_RAMDISK")
#pragma push_macro("SEM_FAILCRITICALERRORS")
#pragma push_macro("SEM_NOGPFAULTERRORBOX")
#pragma push_macro("SEM_NOOPENFILEERRORBOX")
#pragma push_macro("MAX_PATH")
#undef DRIVE_UNKNOWN
#undef DRIVE_NO_ROOT_DIR
#undef DRIVE_REMOVABLE
#undef DRIVE_FIXED
#undef DRIVE_REMOTE
#undef DRIVE_CDROM
#undef DRIVE_RAMDISK
#undef SEM_FAILCRITICALERRORS
#undef SEM_NOGPFAULTERRORBOX
#undef SEM_NOOPENFILEERRORBOX
#undef MAX_PATH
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
#pragma pop_macro("DRIVE_UNKNOWN")
#pragma pop_macro("DRIVE_NO_ROOT_DIR")
#pragma pop_macro("DRIVE_REMOVABLE")
#pragma pop_macro("DRIVE_FIXED")
#pragma pop_macro("DRIVE_REMOTE")
#pragma pop_macro("DRIVE_CDROM")
#pragma pop_macro("DRIVE_RAMDISK")
#pragma pop_macro("SEM_FAILCRITICALERRORS")
#pragma pop_macro("SEM_NOGPFAULTERRORBOX")
#pragma pop_macro("SEM_NOOPENFILEERRORBOX")
#pragma pop_macro("MAX_PATH")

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
