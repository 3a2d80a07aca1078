// File search and the current directory through the system's own functions, in the ANSI code
// page: FindFirstFileA and FindNextFileA, SetCurrentDirectoryA, GetCurrentDirectoryA. Entries
// come in the order the file system gives them, "." and ".." among them where it has them.
// Error codes are the system's (GetLastError).
#include "rtl/files.h"

#include <windows.h>

#include <vector>

#include "rtl/exceptions.h"
#include "rtl/find_observer.h"
#include "rtl/win32/system_message.h"

namespace host {

namespace {

constexpr int kFilteredBits = faHidden | faSysFile | faVolumeID | faDirectory;

// What a record reads of an entry, kept for every entry delivered: a copy of a record reads
// its own entry after the search has moved on or been closed. The time stays as the system
// gives it: a search that reads no time pays no conversion per entry.
struct TEntry {
    DWORD Attributes = 0;
    int64_t Size = 0;
    FILETIME Modified{};
};

// Packed local date and time of a file time (high word date, low word time); 0 for a time
// that has no such form.
int32_t PackedLocalTime(const FILETIME& utc) {
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(date) << 16 | time);
}

TEntry EntryOf(const WIN32_FIND_DATAA& data) {
    TEntry e;
    e.Attributes = data.dwFileAttributes;
    e.Size =
        static_cast<int64_t>(static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    e.Modified = data.ftLastWriteTime;
    return e;
}

}  // namespace

struct TSearchState {
    ~TSearchState() { Close(); }
    void Close() {
        if (Handle != INVALID_HANDLE_VALUE) ::FindClose(Handle);
        Handle = INVALID_HANDLE_VALUE;
    }

    HANDLE Handle = INVALID_HANDLE_VALUE;
    int ExcludeAttr = 0;
    std::vector<TEntry> Entries;
};

struct TSearchAccess {
    static const TEntry* EntryOf(const TSearchRec& rec) {
        if (!rec.FEntries || rec.FEntry >= rec.FEntries->Entries.size()) return nullptr;
        return &rec.FEntries->Entries[rec.FEntry];
    }
    static void Set(TSearchRec& rec, const std::shared_ptr<TSearchState>& state, uint32_t entry) {
        if (rec.FEntries != state) rec.FEntries = state;
        rec.FEntry = entry;
        rec.FTypeBits =
            static_cast<int32_t>(state->Entries[entry].Attributes) & (faDirectory | faArchive);
    }
    static void Clear(TSearchRec& rec) {
        rec.FEntries.reset();
        rec.FEntry = 0;
        rec.FTypeBits = 0;
    }
};

TSearchAttr::operator int32_t() const {
    const TEntry* e = TSearchAccess::EntryOf(*FRec);
    return e ? static_cast<int32_t>(e->Attributes) : 0;
}

int32_t TSearchAttr::Read(int32_t mask) const {
    return static_cast<int32_t>(*this) & mask;
}

template <>
TSearchSize::operator int64_t() const {
    const TEntry* e = TSearchAccess::EntryOf(*FRec);
    return e ? e->Size : 0;
}

template <>
TSearchTime::operator int32_t() const {
    const TEntry* e = TSearchAccess::EntryOf(*FRec);
    return e ? PackedLocalTime(e->Modified) : 0;
}

namespace {

// Skips the entries whose filtered bits the search excludes, from data on; puts the first
// other one into F: 0, or the system's error code (ERROR_NO_MORE_FILES when none is left).
int DeliverMatching(const std::shared_ptr<TSearchState>& state, WIN32_FIND_DATAA& data,
                    TSearchRec& F) {
    while (static_cast<int>(data.dwFileAttributes) & state->ExcludeAttr)
        if (!FindNextFileA(state->Handle, &data)) return static_cast<int>(GetLastError());
    state->Entries.push_back(EntryOf(data));
    F.Name = data.cFileName;
    TSearchAccess::Set(F, state, static_cast<uint32_t>(state->Entries.size() - 1));
    return 0;
}

void ClearRecord(TSearchRec& F) {
    F.FindHandle.reset();
    F.Name.clear();
    TSearchAccess::Clear(F);
}

// The system's message for an error code, or its number when the system has none.
String SystemMessage(DWORD code) {
    String text = SystemMessageText(code);
    return text.empty() ? "error " + std::to_string(code) : text;
}

DWORD AttributesOf(const String& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
}

}  // namespace

int FindFirst(const String& Path, int Attr, TSearchRec& F) {
    NotifyFindFirstObserver(Path, Attr);
    ClearRecord(F);
    auto state = std::make_shared<TSearchState>();
    state->ExcludeAttr = ~Attr & kFilteredBits;
    WIN32_FIND_DATAA data;
    state->Handle = FindFirstFileA(Path.c_str(), &data);
    if (state->Handle == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    F.ExcludeAttr = state->ExcludeAttr;
    if (int error = DeliverMatching(state, data, F)) {
        ClearRecord(F);
        return error;
    }
    F.FindHandle = std::move(state);
    return 0;
}

int FindNext(TSearchRec& F) {
    if (!F.FindHandle || F.FindHandle->Handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    WIN32_FIND_DATAA data;
    const std::shared_ptr<TSearchState> state = F.FindHandle;
    const int error = FindNextFileA(state->Handle, &data) ? DeliverMatching(state, data, F)
                                                          : static_cast<int>(GetLastError());
    if (error) {
        F.Name.clear();
        TSearchAccess::Clear(F);
    }
    return error;
}

void FindClose(TSearchRec& F) {
    if (F.FindHandle) F.FindHandle->Close();  // what the record holds stays readable
    F.FindHandle.reset();
}

void ChDir(const String& Dir) {
    if (SetCurrentDirectoryA(Dir.c_str())) return;
    const DWORD error = GetLastError();
    throw EInOutError("Cannot change directory to '" + Dir + "': " + SystemMessage(error),
                      static_cast<int>(error));
}

String GetCurrentDir() {
    const DWORD needed = GetCurrentDirectoryA(0, nullptr);
    if (needed == 0) return String();
    String dir(needed, '\0');
    const DWORD length = GetCurrentDirectoryA(needed, dir.data());
    dir.resize(length < needed ? length : 0);
    return dir;
}

bool FileExists(const String& FileName) {
    const DWORD attributes = AttributesOf(FileName);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const String& Directory) {
    const DWORD attributes = AttributesOf(Directory);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace host
