#pragma once
// File search and the current directory, over drive paths (C:\Windows\*.*). Paths are turned
// into host paths by the kernel's path resolution (kernel/paths.h).
#include <cstdint>
#include <functional>
#include <memory>

#include "rtl/strings.h"

namespace host {

constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

struct TSearchState;  // the open search; private to the run-time library

struct TSearchRec {
    int32_t Time = 0;  // packed local last-write date and time (high word date, low word time)
    int64_t Size = 0;  // the byte size (0 for a folder)
    int32_t Attr = 0;  // fa* bits
    String Name;       // name without folder
    int32_t ExcludeAttr = 0;
    std::shared_ptr<TSearchState> FindHandle;
};

// 0 when an entry is in F; otherwise an error code (ENOENT when no entry is left or the folder
// is missing, ENOMEDIUM for a drive without medium, ETIMEDOUT for a drive that did not answer
// within its bound (kernel/drive_wait.h), ENOTDIR, EACCES ...), and F holds no entry.
// Path is a folder, a backslash (or slash) and a name mask of '*' and '?' matched without regard
// to case ("*.*" matches every name, names without a dot too).
// An entry whose hidden, system, volume-label or directory bit is not in Attr is skipped.
// A folder below a drive's root yields "." and ".." first, as directories (read-only and the DOS
// hidden and system bits from the folder and its parent); a root yields neither.
// Attributes: directory from the file type (links followed; a link to nothing is an empty plain
// file), read-only without the owner's write permission, hidden for a name starting with '.',
// hidden and system also from user.DOSATTRIB, archive for every plain file. Time is the packed
// local time (1 January 1980 00:00:00 for anything earlier, 31 December 2107 23:59:58 for
// anything later). Names with a backslash in them are not delivered.
// FindNext on a record without a search (never started, failed or closed) returns EBADF.
int FindFirst(const String& Path, int Attr, TSearchRec& F);
int FindNext(TSearchRec& F);
void FindClose(TSearchRec& F);  // harmless after a failed FindFirst or a second call

// Test hook: called with the mask and attribute of every FindFirst; empty to remove.
void SetFindFirstObserver(std::function<void(const String& mask, int attr)> observer);

// Makes Dir the process's current directory, with the I/O check: raises EInOutError, the
// current directory unchanged, when it cannot be made current.
void ChDir(const String& Dir);
// The current directory as a drive path (C:\Windows) when it lies on a drive, else the host path.
String GetCurrentDir();

bool FileExists(const String& FileName);
bool DirectoryExists(const String& Directory);

}  // namespace host
