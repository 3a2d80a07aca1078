// On Windows the kernel's drive, volume and error-mode services are the system's own: each
// function hands its arguments to the function of the same name. Nothing here bounds a wait; a
// drive that does not answer blocks its caller as it does every other program.
#include "kernel/windows.h"

// After the class library's header: <windows.h> defines the drive types and error modes as
// macros, which would rewrite the header's constants of the same names.
#include <windows.h>

namespace host {

DWORD GetLogicalDriveStringsA(DWORD nBufferLength, LPSTR lpBuffer) {
    return ::GetLogicalDriveStringsA(nBufferLength, lpBuffer);
}

UINT GetDriveTypeA(LPCSTR lpRootPathName) {
    return ::GetDriveTypeA(lpRootPathName);
}

BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer,
                           DWORD nFileSystemNameSize) {
    return ::GetVolumeInformationA(lpRootPathName, lpVolumeNameBuffer, nVolumeNameSize,
                                   reinterpret_cast<::LPDWORD>(lpVolumeSerialNumber),
                                   reinterpret_cast<::LPDWORD>(lpMaximumComponentLength),
                                   reinterpret_cast<::LPDWORD>(lpFileSystemFlags),
                                   lpFileSystemNameBuffer, nFileSystemNameSize);
}

UINT SetErrorMode(UINT uMode) {
    return ::SetErrorMode(uMode);
}

static_assert(sizeof(DWORD) == sizeof(::DWORD) && sizeof(UINT) == sizeof(::UINT));

}  // namespace host
