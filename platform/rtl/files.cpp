#include "rtl/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kernel/drive_wait.h"
#include "kernel/drives.h"
#include "kernel/paths.h"
#include "rtl/calendar.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/search_pool.h"

namespace host {

namespace {

constexpr int kFilteredBits = faHidden | faSysFile | faVolumeID | faDirectory;
constexpr const char* kDosAttributeName = "user.DOSATTRIB";

// ---- the DOS attribute extended attribute ----

// Hidden and system bits of a user.DOSATTRIB value: the text form "0x22" or a binary record
// (a 16-bit version and its 16-bit copy, then the attribute word at offset 4 for versions 1 and
// 0xFFFF, at offset 8 after a flags word for versions 2 to 5; a bare 32-bit word also counts).
int ParseDosAttributes(const unsigned char* value, size_t length) {
    unsigned long bits = 0;
    if (length >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        for (size_t i = 2; i < length; ++i) {
            unsigned char c = value[i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0 || i > 10) break;
            bits = bits * 16 + static_cast<unsigned long>(digit);
        }
    } else {
        auto word32 = [&](size_t at) {
            return static_cast<unsigned long>(value[at]) |
                   static_cast<unsigned long>(value[at + 1]) << 8 |
                   static_cast<unsigned long>(value[at + 2]) << 16 |
                   static_cast<unsigned long>(value[at + 3]) << 24;
        };
        unsigned version = length >= 2 ? (value[0] | value[1] << 8) : 0;
        if (length == 4)
            bits = word32(0);
        else if ((version == 1 || version == 0xFFFF) && length >= 8)
            bits = word32(4);
        else if (version >= 2 && version <= 5 && length >= 12)
            bits = word32(8);
    }
    return static_cast<int>(bits) & (faHidden | faSysFile);
}

#if defined(__x86_64__) || defined(__aarch64__)
constexpr long kGetXattrAt = 464;  // getxattrat(2), Linux 6.13
#else
constexpr long kGetXattrAt = -1;
#endif

struct TXattrArgs {
    uint64_t Value;
    uint32_t Size;
    uint32_t Flags;
};

std::atomic<bool> gHaveGetXattrAt{kGetXattrAt > 0};

// Reads the attribute through read(buffer, size) (a getxattr call); a value too large for
// the usual buffer (a record with a long name in it) is read again at its full size.
template <class Read>
int ReadDosAttributes(Read read) {
    unsigned char value[128];
    long length = read(value, sizeof value);
    if (length >= 0 || errno != ERANGE)
        return length > 0 ? ParseDosAttributes(value, static_cast<size_t>(length)) : 0;
    long needed = read(nullptr, 0);
    if (needed <= 0 || needed > 65536) return 0;
    std::vector<unsigned char> large(static_cast<size_t>(needed));
    length = read(large.data(), large.size());
    return length > 0 ? ParseDosAttributes(large.data(), static_cast<size_t>(length)) : 0;
}

// The DOS bits of an entry of an open folder (following links), 0 when it has none.
int DosAttributesOf(int folderFd, const String& folder, const char* name) {
    if (gHaveGetXattrAt.load(std::memory_order_relaxed)) {
        bool unavailable = false;
        int bits = ReadDosAttributes([&](unsigned char* buffer, size_t size) -> long {
            TXattrArgs args{reinterpret_cast<uintptr_t>(buffer), static_cast<uint32_t>(size), 0};
            long r = syscall(kGetXattrAt, folderFd, name, 0, kDosAttributeName, &args, sizeof args);
            // An older kernel, or a sandbox that refuses system calls it does not know.
            if (r < 0 && (errno == ENOSYS || errno == EPERM)) unavailable = true;
            return r;
        });
        if (!unavailable) return bits;
        gHaveGetXattrAt = false;
    }
    thread_local String path;
    path.assign(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return ReadDosAttributes([&](unsigned char* buffer, size_t size) -> long {
        return getxattr(path.c_str(), kDosAttributeName, buffer, size);
    });
}

// The DOS bits of an open file; supported is false where its file system keeps no user
// attributes at all.
int DosAttributesOfFd(int fd, bool& supported) {
    supported = true;
    return ReadDosAttributes([&](unsigned char* buffer, size_t size) -> long {
        long r = fgetxattr(fd, kDosAttributeName, buffer, size);
        if (r < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) supported = false;
        return r;
    });
}

// ---- names and masks ----

void FoldInto(const char* name, size_t length, String& out) {
    out.assign(name, length);
    bool ascii = true;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    if (!ascii) out = AnsiLowerCaseFileName(out);
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// '*' any run, '?' one character; both already folded.
bool WildcardMatch(const char* p, const char* pe, const char* s, const char* se) {
    const char* starP = nullptr;
    const char* starS = nullptr;
    while (s < se) {
        if (p < pe && *p == '*') {
            starP = ++p;
            starS = s;
        } else if (p < pe && *p == '?') {
            ++p;
            ++s;
            while (s < se && IsContinuationByte(*s)) ++s;
        } else if (p < pe && *p == *s) {
            ++p;
            ++s;
        } else if (starP) {
            p = starP;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < pe && *p == '*') ++p;
    return p == pe;
}

class TNameMask {
  public:
    explicit TNameMask(const String& pattern) {
        FMatchAll = pattern == "*" || pattern == "*.*";
        if (!FMatchAll) FoldInto(pattern.data(), pattern.size(), FPattern);
    }
    bool Matches(const char* name, size_t length) const {
        if (FMatchAll) return true;
        thread_local String folded;
        FoldInto(name, length, folded);
        const char* p = FPattern.data();
        const char* pe = p + FPattern.size();
        const char* s = folded.data();
        const char* se = s + folded.size();
        if (WildcardMatch(p, pe, s, se)) return true;
        // A trailing ".*" also matches a name without an extension, as "*.*" does.
        return FPattern.size() >= 2 && pe[-2] == '.' && pe[-1] == '*' &&
               std::memchr(s, '.', folded.size()) == nullptr && WildcardMatch(p, pe - 2, s, se);
    }

  private:
    bool FMatchAll = false;
    String FPattern;
};

// ---- packed local times ----

// Local time conversion is costly; the offset from UTC is kept per day (a day whose two ends
// have different offsets, a change of summer time inside it, is converted directly). A folder
// of files from many years repeats its days far more often than its hours.
class TLocalTimePacker {
  public:
    int32_t Pack(time_t t) {
        const long long day = FloorDiv(static_cast<long long>(t), 86400);
        long offset;
        auto known = FOffsets.find(day);
        if (known != FOffsets.end()) {
            offset = known->second;
        } else {
            const long start = OffsetAt(static_cast<time_t>(day * 86400));
            const long end = OffsetAt(static_cast<time_t>(day * 86400 + 86399));
            offset = start == end ? start : OffsetAt(t);
            if (start == end) FOffsets.emplace(day, start);
        }
        long long local = static_cast<long long>(t) + offset;
        long long days = FloorDiv(local, 86400);
        long long seconds = local - days * 86400;
        int year, month, dayOfMonth;
        calendar::CivilFromDays(days, year, month, dayOfMonth);
        return PackFileDate(year, month, dayOfMonth, static_cast<int>(seconds / 3600),
                            static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    }

  private:
    static long long FloorDiv(long long a, long long b) {
        long long q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }
    static long OffsetAt(time_t t) {
        std::tm tm{};
        return localtime_r(&t, &tm) ? tm.tm_gmtoff : 0;
    }
    std::unordered_map<long long, long> FOffsets;  // by day since 1970, in UTC
};

// ---- the open search ----

// One directory entry read ahead, with what stat and the DOS attribute said of it.
struct TCandidate {
    uint32_t NameOffset = 0;
    uint32_t NameLength = 0;
    bool HiddenByName = false;
    bool Found = false;  // stat or lstat succeeded
    bool IsDirectory = false;
    bool Writable = false;
    int Dos = 0;
    int64_t Size = 0;
    time_t Modified = 0;
};

}  // namespace

// Entries read from the folder, examined by the search pool.
struct TBatch {
    std::vector<TCandidate> Items;
    String Names;  // NUL-terminated names, one after the other
    size_t Next = 0;
    TSearchJob Job;
};

struct TSearchState {
    ~TSearchState() {
        SearchPool().Wait(Ahead->Job);  // the pool's threads may still use the folder
        if (Dir) closedir(Dir);
    }

    DIR* Dir = nullptr;
    int Fd = -1;
    String Folder;        // host path of the folder
    String ParentFolder;  // host path of its parent, for ".."
    TNameMask Mask{"*"};
    int Attr = 0;
    bool ReadDos = false;  // the folder's file system can hold the DOS attribute
    int FolderDos = 0;     // the folder's own DOS bits, for "."
    int DotsPending = 0;   // 2: "." and ".." still to come, 1: "..", 0: none
    bool AtEnd = false;
    int ReadError = 0;

    // The batch being delivered, and the next one, examined while the caller works.
    TBatch Batches[2];
    TBatch* Current = &Batches[0];
    TBatch* Ahead = &Batches[1];
    bool AheadFilled = false;
    size_t BatchLimit = 2;  // grows while the caller keeps reading

    TLocalTimePacker Times;

    // A folder on a drive that can hang is read on that drive's helper, and never on the search
    // pool, whose threads every search shares. Once the drive has not answered, the caller no
    // longer touches the state: the helper may still be using it.
    std::optional<TDriveEntry> HangingDrive;
    bool GaveUp = false;
};

namespace {

std::mutex gObserverLock;
std::function<void(const String&, int)> gObserver;

void NotifyObserver(const String& mask, int attr) {
    std::function<void(const String&, int)> observer;
    {
        std::lock_guard<std::mutex> guard(gObserverLock);
        observer = gObserver;
    }
    if (observer) observer(mask, attr);
}

void ClearRecord(TSearchRec& F) {
    F.Time = 0;
    F.Size = 0;
    F.Attr = 0;
    F.Name.clear();
    F.FindHandle.reset();
}

// Fills in stat and DOS attribute of one candidate; runs on the search pool's threads.
void Examine(const TSearchState& s, const TBatch& batch, TCandidate& c) {
    const char* name = batch.Names.data() + c.NameOffset;
    struct stat st;
    if (fstatat(s.Fd, name, &st, 0) == 0) {
        c.Found = true;
        c.IsDirectory = S_ISDIR(st.st_mode);
        c.Size = c.IsDirectory ? 0 : st.st_size;
    } else if (fstatat(s.Fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A link whose target is gone (or unreachable) is listed as an empty plain file.
        c.Found = true;
        c.IsDirectory = false;
        c.Size = 0;
    } else {
        return;  // removed since the folder was read
    }
    c.Writable = (st.st_mode & S_IWUSR) != 0;
    c.Modified = st.st_mtim.tv_sec;
    if (s.ReadDos) c.Dos = DosAttributesOf(s.Fd, s.Folder, name);
}

// Reads the next names that can still qualify into batch and starts examining them.
void FillBatch(TSearchState& s, TBatch& batch) {
    batch.Items.clear();
    batch.Names.clear();
    batch.Next = 0;
    while (batch.Items.size() < s.BatchLimit && !s.AtEnd) {
        errno = 0;
        const dirent* entry = readdir(s.Dir);
        if (!entry) {
            s.ReadError = errno;
            s.AtEnd = true;
            break;
        }
        if (s.HangingDrive) NoteDriveProgress();
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const size_t length = std::strlen(name);
        if (std::memchr(name, '\\', length)) continue;  // no drive path can name it
        const bool hiddenByName = name[0] == '.';
        if (hiddenByName && !(s.Attr & faHidden)) continue;
        if (entry->d_type == DT_DIR && !(s.Attr & faDirectory)) continue;
        if (!s.Mask.Matches(name, length)) continue;
        TCandidate c;
        c.NameOffset = static_cast<uint32_t>(batch.Names.size());
        c.NameLength = static_cast<uint32_t>(length);
        c.HiddenByName = hiddenByName;
        batch.Names.append(name, length + 1);
        batch.Items.push_back(c);
    }
    // A caller that reads past the first entries (not just probing for one) reads on.
    s.BatchLimit = s.BatchLimit < 64 ? 64 : 512;
    if (s.HangingDrive) {
        for (TCandidate& c : batch.Items) {
            NoteDriveProgress();
            Examine(s, batch, c);
        }
        return;
    }
    batch.Job.Count = batch.Items.size();
    batch.Job.Work = [&s, &batch](size_t i) { Examine(s, batch, batch.Items[i]); };
    SearchPool().Submit(batch.Job);
}

// Makes the next examined batch current; false at the end of the folder.
bool NextBatch(TSearchState& s) {
    const bool probing = s.BatchLimit <= 2;  // the first few entries only
    if (s.AheadFilled) {
        SearchPool().Wait(s.Ahead->Job);
        std::swap(s.Current, s.Ahead);
        s.AheadFilled = false;
    } else if (!s.AtEnd) {
        FillBatch(s, *s.Current);
        SearchPool().Wait(s.Current->Job);
    } else {
        return false;
    }
    // Past the first probe, the next batch is examined while the caller takes this one.
    if (!s.AtEnd && !probing && !s.HangingDrive) {
        FillBatch(s, *s.Ahead);
        s.AheadFilled = true;
    }
    return true;
}

int AttributesOf(const TCandidate& c) {
    int attr = c.IsDirectory ? faDirectory : faArchive;
    if (!c.Writable) attr |= faReadOnly;
    if (c.HiddenByName) attr |= faHidden;
    return attr | c.Dos;
}

bool Wanted(const TSearchState& s, int attr) {
    return (attr & kFilteredBits & ~s.Attr) == 0;
}

// "." (the folder) and ".." (its parent), as directories.
bool NextDot(TSearchState& s, TSearchRec& F) {
    while (s.DotsPending > 0) {
        const bool self = s.DotsPending == 2;
        --s.DotsPending;
        const char* name = self ? "." : "..";
        if (!s.Mask.Matches(name, self ? 1 : 2)) continue;
        struct stat st;
        int dos = 0;
        if (self) {
            if (fstat(s.Fd, &st) != 0) continue;
            dos = s.FolderDos;
        } else {
            if (stat(s.ParentFolder.c_str(), &st) != 0) continue;
            if (s.ReadDos) dos = DosAttributesOf(AT_FDCWD, String(), s.ParentFolder.c_str());
        }
        int attr = faDirectory | dos;
        if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
        if (!Wanted(s, attr)) continue;
        F.Name = name;
        F.Attr = attr;
        F.Size = 0;
        F.Time = s.Times.Pack(st.st_mtim.tv_sec);
        return true;
    }
    return false;
}

// 0 with the next wanted entry in F, else the error code (ENOENT at the end).
int Advance(TSearchState& s, TSearchRec& F) {
    if (NextDot(s, F)) return 0;
    for (;;) {
        TBatch& batch = *s.Current;
        if (batch.Next >= batch.Items.size()) {
            if (!NextBatch(s)) return s.ReadError ? s.ReadError : ENOENT;
            continue;
        }
        const TCandidate& c = batch.Items[batch.Next++];
        if (!c.Found) continue;
        const int attr = AttributesOf(c);
        if (!Wanted(s, attr)) continue;
        F.Name.assign(batch.Names.data() + c.NameOffset, c.NameLength);
        F.Attr = attr;
        F.Size = c.Size;
        F.Time = s.Times.Pack(c.Modified);
        return 0;
    }
}

// Advance on the helper of a drive that can hang; ETIMEDOUT, for this and every later call, when
// the drive does not answer.
int AdvanceOnDrive(const std::shared_ptr<TSearchState>& state, TSearchRec& F) {
    if (state->GaveUp) return ETIMEDOUT;
    struct TAnswer {
        TSearchRec Rec;
        int Result = ENOENT;
    };
    auto answer = std::make_shared<TAnswer>();
    if (!RunOnDrive(*state->HangingDrive,
                    [state, answer] { answer->Result = Advance(*state, answer->Rec); })) {
        state->GaveUp = true;
        return ETIMEDOUT;
    }
    if (answer->Result == 0) {
        F.Name = std::move(answer->Rec.Name);
        F.Attr = answer->Rec.Attr;
        F.Size = answer->Rec.Size;
        F.Time = answer->Rec.Time;
    }
    return answer->Result;
}

int AdvanceSearch(const std::shared_ptr<TSearchState>& state, TSearchRec& F) {
    return state->HangingDrive ? AdvanceOnDrive(state, F) : Advance(*state, F);
}

// Opens the folder and tells whether its file system keeps user attributes; 0 or an errno
// value.
int OpenFolder(TSearchState& s, const String& hostFolder) {
    s.Dir = opendir(hostFolder.c_str());
    if (!s.Dir) return errno;
    s.Fd = dirfd(s.Dir);
    // One probe tells whether the file system keeps user attributes at all; where it cannot,
    // no entry is asked.
    s.FolderDos = DosAttributesOfFd(s.Fd, s.ReadDos);
    return 0;
}

// OpenFolder within the bound of the folder's drive.
int OpenFolderOnDrive(const std::shared_ptr<TSearchState>& state, const String& hostFolder) {
    if (!state->HangingDrive) return OpenFolder(*state, hostFolder);
    auto result = std::make_shared<int>(0);
    if (!RunOnDrive(*state->HangingDrive,
                    [state, result, hostFolder] { *result = OpenFolder(*state, hostFolder); })) {
        state->GaveUp = true;
        return ETIMEDOUT;
    }
    return *result;
}

// Picks up a changed TZ at once, and a changed system time zone within a second, without
// asking the file system on every search.
void RefreshTimeZone() {
    static std::mutex lock;
    static String lastZone;
    static time_t lastCheck = 0;
    const char* zone = std::getenv("TZ");
    const String current = zone ? String(zone) : String("\x01unset");
    const time_t now = std::time(nullptr);
    std::lock_guard<std::mutex> guard(lock);
    if (current == lastZone && now == lastCheck) return;
    tzset();
    lastZone = current;
    lastCheck = now;
}

String ParentOf(const String& hostFolder) {
    size_t cut = hostFolder.find_last_of('/');
    if (cut == String::npos) return ".";
    return cut == 0 ? "/" : hostFolder.substr(0, cut);
}

// Splits "C:\dir\*.*" into the folder ("C:\dir") and the name mask ("*.*").
void SplitMask(const String& path, String& folder, String& pattern) {
    size_t cut = path.find_last_of("\\/");
    if (cut != String::npos) {
        folder = path.substr(0, cut + 1);
        pattern = path.substr(cut + 1);
    } else if (path.size() >= 2 && path[1] == ':') {
        folder = path.substr(0, 2);
        pattern = path.substr(2);
    } else {
        folder = ".";
        pattern = path;
    }
}

}  // namespace

int FindFirst(const String& Path, int Attr, TSearchRec& F) {
    NotifyObserver(Path, Attr);
    ClearRecord(F);
    String folder, pattern;
    SplitMask(Path, folder, pattern);
    if (pattern.empty()) return ENOENT;

    int error = 0;
    std::optional<THostPath> resolved = ResolveDrivePath(folder, error);
    if (!resolved) return error;

    auto state = std::make_shared<TSearchState>();
    const TDriveEntry* drive = resolved->Drive ? FindDrive(resolved->Drive) : nullptr;
    if (drive && DriveMayHang(*drive)) state->HangingDrive = *drive;
    if (int failed = OpenFolderOnDrive(state, resolved->Path)) return failed;
    state->Folder = resolved->Path;
    state->ParentFolder = ParentOf(resolved->Path);
    state->Mask = TNameMask(pattern);
    state->Attr = Attr;
    state->DotsPending = resolved->IsRoot ? 0 : 2;
    RefreshTimeZone();

    F.ExcludeAttr = ~Attr & kFilteredBits;
    error = AdvanceSearch(state, F);
    if (error) {
        ClearRecord(F);
        return error;
    }
    F.FindHandle = std::move(state);
    return 0;
}

int FindNext(TSearchRec& F) {
    if (!F.FindHandle) return EBADF;
    int error = AdvanceSearch(F.FindHandle, F);
    if (error) {
        F.Name.clear();
        F.Attr = 0;
        F.Size = 0;
        F.Time = 0;
    }
    return error;
}

void FindClose(TSearchRec& F) {
    F.FindHandle.reset();
}

void SetFindFirstObserver(std::function<void(const String& mask, int attr)> observer) {
    std::lock_guard<std::mutex> guard(gObserverLock);
    gObserver = std::move(observer);
}

void ChDir(const String& Dir) {
    int error = SetCurrentDirectoryPath(Dir);
    if (error)
        throw EInOutError("Cannot change directory to '" + Dir + "': " + std::strerror(error),
                          error);
}

String GetCurrentDir() {
    return CurrentDirectoryPath();
}

namespace {

bool StatResolved(const String& path, struct stat& st) {
    if (path.empty()) return false;
    std::optional<THostPath> resolved = ResolveDrivePath(path);
    if (!resolved) return false;
    const TDriveEntry* drive = resolved->Drive ? FindDrive(resolved->Drive) : nullptr;
    if (!drive || !DriveMayHang(*drive)) return stat(resolved->Path.c_str(), &st) == 0;
    struct TAnswer {
        bool Found = false;
        struct stat St {};
    };
    auto answer = std::make_shared<TAnswer>();
    if (!RunOnDrive(*drive, [answer, hostPath = resolved->Path] {
            answer->Found = stat(hostPath.c_str(), &answer->St) == 0;
        }))
        return false;
    st = answer->St;
    return answer->Found;
}

}  // namespace

bool FileExists(const String& FileName) {
    struct stat st;
    return StatResolved(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const String& Directory) {
    struct stat st;
    return StatResolved(Directory, st) && S_ISDIR(st.st_mode);
}

}  // namespace host
