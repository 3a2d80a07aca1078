#pragma once
// File search and the current directory, over drive paths (C:\Windows\*.*). Paths are turned
// into host paths by the kernel's path resolution (kernel/paths.h).
// On Windows (rtl/win32/files.cpp) the search and the directory change are the system's own:
// its order, its names and its error codes (GetLastError), with the filters and fields below.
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
struct TSearchRec;

// Fields of a search record that are read from the file system when the caller reads them, so
// that a search costs only what its caller looks at. Each reads the record's current entry.
class TSearchAttr {
  public:
    operator int32_t() const;  // every bit
    // Only the bits in mask are found out: Attr & faDirectory costs nothing where the folder's
    // entries carry their type, the read-only bit a stat, the hidden and system bits the DOS
    // attribute.
    int32_t operator&(int32_t mask) const;
    TSearchAttr(const TSearchAttr&) = delete;  // read through the record, never kept apart
    TSearchAttr& operator=(const TSearchAttr&) = delete;

  private:
    friend struct TSearchRec;
    explicit TSearchAttr(const TSearchRec* rec) : FRec(rec) {}
    int32_t Read(int32_t mask) const;
    const TSearchRec* FRec;
};

// Size (int64_t, the byte size) and Time (int32_t, packed local date and time) of the record's
// entry, found out by one stat when first read.
template <class T, int Field>
class TSearchValue {
  public:
    operator T() const;
    TSearchValue(const TSearchValue&) = delete;
    TSearchValue& operator=(const TSearchValue&) = delete;

  private:
    friend struct TSearchRec;
    explicit TSearchValue(const TSearchRec* rec) : FRec(rec) {}
    const TSearchRec* FRec;
};
using TSearchSize = TSearchValue<int64_t, 0>;
using TSearchTime = TSearchValue<int32_t, 1>;
template <>
TSearchSize::operator int64_t() const;
template <>
TSearchTime::operator int32_t() const;

struct TSearchRec {
    TSearchRec() : Time(this), Size(this), Attr(this) {}
    TSearchRec(const TSearchRec& other);
    TSearchRec& operator=(const TSearchRec& other);

    TSearchTime Time;  // packed local last-write date and time (high word date, low word time)
    TSearchSize Size;  // the byte size (0 for a folder)
    TSearchAttr Attr;  // fa* bits
    String Name;       // name without folder
    int32_t ExcludeAttr = 0;
    std::shared_ptr<TSearchState> FindHandle;

  private:
    friend class TSearchAttr;
    template <class T, int Field>
    friend class TSearchValue;
    friend struct TSearchAccess;
    // The entries of the search, kept after FindClose so that the last entry stays readable.
    std::shared_ptr<TSearchState> FEntries;
    uint32_t FEntry = 0;
    int32_t FTypeBits = 0;  // faDirectory or faArchive of the entry, known once it is delivered
};

inline int32_t TSearchAttr::operator&(int32_t mask) const {
    if ((mask & ~(faDirectory | faArchive)) == 0) return FRec->FTypeBits & mask;
    return Read(mask);
}

// 0 when an entry is in F; otherwise an error code (ENOENT when no entry is left or the folder
// is missing, ENOMEDIUM for a drive without medium, ETIMEDOUT for a drive that did not answer
// within its bound (kernel/drive_wait.h), ENOTDIR, EACCES ...), and F holds no entry.
// Path is a folder, a backslash (or slash) and a name mask of '*' and '?' matched without regard
// to case ("*.*" matches every name, names without a dot too).
// Order: a folder below a drive's root yields "." and ".." first, as directories (read-only and
// the DOS hidden and system bits from the folder and its parent); a root yields neither. Then
// the entries follow in the order of their names' keys (kernel/names.h): upper-cased code point
// by code point, as an NTFS directory index orders them. The order is found out as the caller
// reads on, so the first entries of a large folder cost no full sort.
// Names: a name that a drive path cannot tell apart from another one in the folder (equal apart
// from case), or cannot express (it holds a backslash), comes under its substitute name
// (kernel/names.h), which every file operation given a drive path maps back to that entry.
// Filter: an entry whose hidden, system, volume-label or directory bit is not in Attr is
// skipped. Hidden by name needs no look at the entry; the DOS attribute is read to decide on a
// folder, and on a plain file when Attr leaves folders out; a search that takes folders
// (faDirectory) but not hidden or system entries tests plain files and "." and ".." by their
// name alone, so that a search for folders costs one read of the directory.
// Attributes: directory from the file type (links followed; a link to nothing is an empty plain
// file), read-only without the owner's write permission, hidden for a name starting with '.',
// hidden and system also from user.DOSATTRIB, archive for every plain file. Time is the packed
// local time (1 January 1980 00:00:00 for anything earlier, 31 December 2107 23:59:58 for
// anything later). Size, Time and Attr are read when the caller reads them, as they are then;
// an entry removed meanwhile reads as an empty plain file.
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
