#include "rtl/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "kernel/drive_wait.h"
#include "kernel/drives.h"
#include "kernel/names.h"
#include "kernel/paths.h"
#include "rtl/calendar.h"
#include "rtl/exceptions.h"
#include "rtl/find_observer.h"
#include "rtl/format.h"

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

void RefreshTimeZone();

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

enum class TEntryKind : uint8_t { Named, Self, Parent };

// One entry of the folder. What stat and the DOS attribute say is found out when first needed.
// A plain aggregate, made as TEntry{} (all zero: a named entry of unknown type): the entries of
// a large folder are moved as bytes when their vector grows.
struct TEntry {
    uint32_t NameOffset;  // the name it is delivered under (its own or its substitute)
    uint32_t NameLength;
    uint32_t HostOffset;  // its own name, NUL-terminated
    uint32_t HostLength;
    uint32_t KeyOffset;  // the order key of the delivered name, when it is kept (StoredKey)
    uint32_t KeyLength;
    unsigned char Type;  // from the directory entry
    TEntryKind Kind;
    bool Visible;  // passes the filters that the name and the entry type decide
    bool HiddenByName;
    bool Examined;  // stat asked
    bool IsDirectory;
    bool ReadOnly;
    bool DosKnown;
    // The delivered name holds bytes beyond ASCII, so its key is kept in Keys; an ASCII name is
    // its own key once its small letters are read as capitals, and keeps none.
    bool StoredKey;
    int Dos;
    int64_t Size;
    time_t Modified;
};
static_assert(std::is_trivial_v<TEntry> && DT_UNKNOWN == 0 && TEntryKind{} == TEntryKind::Named);

constexpr size_t kFirstChunks[] = {4, 60, 1000};  // then the rest at once
constexpr size_t kTrimFrom = 20000;               // entries
constexpr size_t kRadixFrom = 4096;               // entries left to order at once
constexpr size_t kSmallFolder = 16;               // entries
constexpr size_t kFetchAhead = 8;                 // entries
// A directory's size on disk per entry, at the least that file systems take (a guess at a large
// folder's entries from its size), and the most entries a guess reserves room for.
constexpr size_t kDiskBytesPerEntry = 24;
constexpr size_t kMostReserved = size_t{1} << 22;

// A large folder is put in order at once by the first kRadixDigits * kRadixBits bits of its
// prefixes that vary.
constexpr int kRadixBits = 11;
constexpr int kRadixDigits = 3;

// A named entry in the order: the eight key bytes after the folder's common key prefix, as one
// number, decide most comparisons without reading the keys.
struct TSortItem {
    uint64_t Prefix;
    uint32_t Index;
};

// An entry's order key, read in place: the kept key, or an ASCII name whose small letters are
// read as capitals (Fold).
struct TKeyText {
    const char* Data;
    size_t Length;
    bool Fold;
    unsigned char operator[](size_t i) const {
        const auto c = static_cast<unsigned char>(Data[i]);
        return Fold && c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
    }
};

// How many of their first limit bytes keys a and b share.
size_t SharedStart(const TKeyText& a, const TKeyText& b, size_t limit) {
    size_t same = 0;
    while (same < limit && a[same] == b[same]) ++same;
    return same;
}

// -1, 0 or 1 as key a sorts before, with or after key b, which agree in their first from bytes.
int CompareKeysFrom(const TKeyText& a, const TKeyText& b, size_t from) {
    const size_t common = std::min(a.Length, b.Length);
    for (size_t i = std::min(from, common); i < common; ++i) {
        const unsigned x = a[i];
        const unsigned y = b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.Length < b.Length ? -1 : a.Length > b.Length ? 1 : 0;
}

constexpr unsigned kBeyondAscii = 1;
constexpr unsigned kBackslash = 2;

// Whether a name holds bytes beyond ASCII (kBeyondAscii) or a backslash (kBackslash), read eight
// bytes at a time.
unsigned ScanName(const char* name, size_t length) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    uint64_t any = 0;
    uint64_t slash = 0;
    if (length >= 8) {
        const char* const last = name + length - 8;  // the last word may overlap the one before
        for (const char* at = name;; at += 8) {
            if (at > last) at = last;
            uint64_t word;
            std::memcpy(&word, at, 8);
            any |= word;
            const uint64_t x = word ^ (kOnes * '\\');  // a zero byte where a backslash is
            slash |= (x - kOnes) & ~x;
            if (at == last) break;
        }
    } else {
        for (size_t at = 0; at < length; ++at) {
            const auto c = static_cast<unsigned char>(name[at]);
            any |= c;
            slash |= c == '\\' ? kHigh : 0;
        }
    }
    return ((any & kHigh) != 0 ? kBeyondAscii : 0) | ((slash & kHigh) != 0 ? kBackslash : 0);
}

}  // namespace

struct TSearchState {
    ~TSearchState() {
        Close();
        // Once the allocator has seen large blocks freed it keeps such blocks in its heap: the
        // entries of a large folder are given back to the system when the search ends, so that
        // they do not stay in the process's memory.
        if (Entries.size() < kTrimFrom) return;
        std::vector<TEntry>().swap(Entries);
        std::vector<TSortItem>().swap(Order);
        String().swap(Names);
        String().swap(Keys);
        malloc_trim(0);
    }
    void Close() {
        if (Dir) closedir(Dir);
        Dir = nullptr;
        Fd = AT_FDCWD;
    }

    DIR* Dir = nullptr;
    int Fd = AT_FDCWD;
    String Folder;        // host path of the folder
    String ParentFolder;  // host path of its parent, for ".."
    TNameMask Mask{"*"};
    int Attr = 0;
    // Whether the folder's file system can hold the DOS attribute, found out with the folder's
    // own DOS bits (for ".") when the first DOS bits are asked for.
    bool DosProbed = false;
    bool ReadDos = false;
    int FolderDos = 0;

    String Names;  // names and substitutes, one after the other, each NUL-terminated
    String Keys;   // order keys of the names beyond ASCII, one after the other
    std::vector<TEntry> Entries;
    std::vector<uint32_t> Dots;  // "." and ".." (indexes into Entries) still to come, in order
    size_t DotsDone = 0;
    // Indexes of the named entries: [0, Next) delivered, [Next, SortedEnd) in order, the rest in
    // no order yet but each after every one before SortedEnd.
    std::vector<TSortItem> Order;
    size_t CommonPrefix = 0;  // key bytes that every named entry shares
    size_t Next = 0;
    size_t SortedEnd = 0;
    size_t Chunks = 0;
    bool Substituted = false;

    TLocalTimePacker Times;
    bool ZoneChecked = false;

    // A folder on a drive that can hang is read, and every entry examined, on that drive's
    // helper in one request when the search starts, so that nothing later asks the file system.
    // Once the drive has not answered, the caller no longer touches the state: the helper may
    // still be using it.
    std::optional<TDriveEntry> HangingDrive;

    TKeyText KeyOf(const TEntry& e) const {
        if (e.StoredKey) return {Keys.data() + e.KeyOffset, e.KeyLength, false};
        return {Names.data() + e.NameOffset, e.NameLength, true};
    }
    // Keys of items with equal prefixes agree up to the prefix's end.
    int CompareKeys(const TSortItem& a, const TSortItem& b) const {
        return CompareKeysFrom(KeyOf(Entries[a.Index]), KeyOf(Entries[b.Index]), CommonPrefix + 8);
    }
    std::string_view HostNameOf(const TEntry& e) const {
        return {Names.data() + e.HostOffset, e.HostLength};
    }
    bool Before(const TSortItem& a, const TSortItem& b) const {
        if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
        const int byKey = CompareKeys(a, b);
        return byKey != 0 ? byKey < 0 : HostNameOf(Entries[a.Index]) < HostNameOf(Entries[b.Index]);
    }
    bool SameKey(const TSortItem& a, const TSortItem& b) const {
        return a.Prefix == b.Prefix && CompareKeys(a, b) == 0;
    }
    // Gives e the key of its delivered name: kept only for a name beyond ASCII.
    void SetKey(TEntry& e, bool ascii) {
        e.StoredKey = !ascii;
        if (ascii) return;
        e.KeyOffset = static_cast<uint32_t>(Keys.size());
        AppendNameKey(std::string_view(Names.data() + e.NameOffset, e.NameLength), Keys);
        e.KeyLength = static_cast<uint32_t>(Keys.size() - e.KeyOffset);
    }
    uint64_t PrefixOf(const TKeyText& key) const;
    void ComputePrefixes();

    // The filters that the name and the entry type decide.
    bool Admits(const TEntry& e) const {
        return !(e.HiddenByName && !(Attr & faHidden)) &&
               !(e.Type == DT_DIR && !(Attr & faDirectory)) &&
               Mask.Matches(Names.data() + e.NameOffset, e.NameLength);
    }
    void Examine(TEntry& e);
    bool IsDirectory(TEntry& e);
    void ProbeDos();
    int DosOf(TEntry& e);
    int AttrOf(TEntry& e, int mask);
    bool Wanted(TEntry& e);
    void SortNextChunk();
    TSortItem MoveSmallestFirst(std::vector<TSortItem>::iterator from, size_t want);
    void RadixSort(std::vector<TSortItem>::iterator from, std::vector<TSortItem>::iterator to);
    void GiveSubstitutes();
    int NextEntry();  // index of the next wanted entry, or -1
};

// The record's access to its entry.
struct TSearchAccess {
    static TEntry* EntryOf(const TSearchRec& rec) {
        if (!rec.FEntries) return nullptr;
        return &rec.FEntries->Entries[rec.FEntry];
    }
    static TSearchState* StateOf(const TSearchRec& rec) { return rec.FEntries.get(); }
    static void Set(TSearchRec& rec, const std::shared_ptr<TSearchState>& state, uint32_t entry,
                    bool directory) {
        if (rec.FEntries != state) rec.FEntries = state;  // FindNext keeps its search's reference
        rec.FEntry = entry;
        rec.FTypeBits = directory ? faDirectory : faArchive;
    }
    static void Clear(TSearchRec& rec) {
        rec.FEntries.reset();
        rec.FEntry = 0;
        rec.FTypeBits = 0;
    }
};

TSearchAttr::operator int32_t() const {
    return *this & 0x7FFFFFFF;
}

int32_t TSearchAttr::Read(int32_t mask) const {
    TEntry* e = TSearchAccess::EntryOf(*FRec);
    return e ? TSearchAccess::StateOf(*FRec)->AttrOf(*e, mask) & mask : 0;
}

template <>
TSearchSize::operator int64_t() const {
    TEntry* e = TSearchAccess::EntryOf(*FRec);
    if (!e) return 0;
    TSearchAccess::StateOf(*FRec)->Examine(*e);
    return e->IsDirectory ? 0 : e->Size;
}

template <>
TSearchTime::operator int32_t() const {
    TEntry* e = TSearchAccess::EntryOf(*FRec);
    if (!e) return 0;
    TSearchState* s = TSearchAccess::StateOf(*FRec);
    s->Examine(*e);
    if (!s->ZoneChecked) {  // a search that reads no time never looks at the time zone
        RefreshTimeZone();
        s->ZoneChecked = true;
    }
    return s->Times.Pack(e->Modified);
}

void TSearchState::Examine(TEntry& e) {
    if (e.Examined) return;
    e.Examined = true;
    struct stat st;
    bool found;
    if (e.Kind == TEntryKind::Self) {
        found = (Dir ? fstat(Fd, &st) : stat(Folder.c_str(), &st)) == 0;
    } else if (e.Kind == TEntryKind::Parent) {
        found = stat(ParentFolder.c_str(), &st) == 0;
    } else {
        // The folder's descriptor while the search is open, its path after FindClose.
        const char* name = Names.data() + e.HostOffset;
        if (!Dir) {
            thread_local String path;  // here, so that an open search pays no per-entry TLS look
            path.assign(Folder);
            if (path.empty() || path.back() != '/') path += '/';
            path += name;
            name = path.c_str();
        }
        found = fstatat(Fd, name, &st, 0) == 0;
        if (!found && fstatat(Fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // A link whose target is gone (or unreachable) is an empty plain file.
            st.st_mode = S_IFREG | (st.st_mode & 07777);
            st.st_size = 0;
            found = true;
        }
    }
    if (!found) {
        // Removed since the folder was read: an empty plain file, unless its entry said more.
        e.IsDirectory = e.Kind != TEntryKind::Named || e.Type == DT_DIR;
        return;
    }
    e.IsDirectory = S_ISDIR(st.st_mode);
    e.ReadOnly = (st.st_mode & S_IWUSR) == 0;
    e.Size = e.IsDirectory ? 0 : st.st_size;
    e.Modified = st.st_mtim.tv_sec;
}

bool TSearchState::IsDirectory(TEntry& e) {
    if (e.Kind != TEntryKind::Named) return true;
    switch (e.Type) {
        case DT_DIR:
            return true;
        case DT_UNKNOWN:
        case DT_LNK:  // links are followed
            Examine(e);
            return e.IsDirectory;
        default:
            return false;
    }
}

void TSearchState::ProbeDos() {
    if (DosProbed) return;
    DosProbed = true;
    if (Dir) {
        FolderDos = DosAttributesOfFd(Fd, ReadDos);
        return;
    }
    const int fd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    FolderDos = DosAttributesOfFd(fd, ReadDos);
    close(fd);
}

int TSearchState::DosOf(TEntry& e) {
    ProbeDos();
    if (!ReadDos) return 0;
    if (e.DosKnown) return e.Dos;
    e.DosKnown = true;
    if (e.Kind == TEntryKind::Self) {
        e.Dos = FolderDos;
    } else if (e.Kind == TEntryKind::Parent) {
        e.Dos = DosAttributesOf(AT_FDCWD, String(), ParentFolder.c_str());
    } else if (Dir) {
        e.Dos = DosAttributesOf(Fd, Folder, Names.data() + e.HostOffset);
    } else {
        const String path = Folder + '/' + (Names.data() + e.HostOffset);
        e.Dos = DosAttributesOf(AT_FDCWD, String(), path.c_str());
    }
    return e.Dos;
}

int TSearchState::AttrOf(TEntry& e, int mask) {
    int attr = 0;
    if (mask & (faDirectory | faArchive)) attr |= IsDirectory(e) ? faDirectory : faArchive;
    if (mask & faReadOnly) {
        Examine(e);
        if (e.ReadOnly) attr |= faReadOnly;
    }
    if ((mask & faHidden) && e.HiddenByName) attr |= faHidden;
    if (mask & (faHidden | faSysFile)) attr |= DosOf(e);
    return attr;
}

// The filters that need more than the name and the entry type.
bool TSearchState::Wanted(TEntry& e) {
    const bool directory = IsDirectory(e);
    if (directory && !(Attr & faDirectory)) return false;
    const int unwanted = (faHidden | faSysFile) & ~Attr;
    // A search that takes folders is a search for the folders in the folder: its plain files and
    // its dot entries are not asked for their DOS bits (a large folder of files, or a probe of
    // every folder of a drive, would cost a system call each).
    const bool byNameOnly = !directory || e.Kind != TEntryKind::Named;
    if (!unwanted || (byNameOnly && (Attr & faDirectory))) return true;
    return (DosOf(e) & unwanted) == 0;
}

// Puts the next few entries in order (more each time the caller reads on, then all the rest):
// a probe for the first entries of a large folder costs a linear pass, not a full sort. A chunk
// always ends after the last entry with its key, so entries that share a key stay together.
void TSearchState::SortNextChunk() {
    auto before = [this](const TSortItem& a, const TSortItem& b) { return Before(a, b); };
    const auto from = Order.begin() + static_cast<ptrdiff_t>(Next);
    const size_t left = Order.size() - Next;
    // Past the first few entries a large folder is ordered at once: its linear radix passes
    // cost less than a selection pass for each further chunk.
    const bool atOnce = Chunks >= std::size(kFirstChunks) || (Chunks > 0 && left >= kRadixFrom);
    const size_t want = atOnce ? left : kFirstChunks[Chunks];
    ++Chunks;
    auto to = Order.end();
    if (want < left) {
        const auto last = from + static_cast<ptrdiff_t>(want - 1);
        TSortItem lastItem;
        if (want * 16 <= left) {
            lastItem = MoveSmallestFirst(from, want);
        } else {
            std::nth_element(from, last, Order.end(), before);
            lastItem = *last;
        }
        to = std::partition(last + 1, Order.end(),
                            [&](const TSortItem& i) { return SameKey(i, lastItem); });
    }
    if (to == Order.end() && left >= kRadixFrom)
        RadixSort(from, to);
    else
        std::sort(from, to, before);
    SortedEnd = static_cast<size_t>(to - Order.begin());
    if (Substituted) return;
    for (auto it = from + 1; it < to; ++it) {
        if (!SameKey(*it, *(it - 1))) continue;
        GiveSubstitutes();  // names a drive path cannot tell apart: order again with substitutes
        SortNextChunk();
        return;
    }
}

// Moves the want first items of [from, end) in the order to the front, in no order of their own,
// and returns the last of them. One pass keeps the first ones so far in a small sorted buffer:
// for a chunk far smaller than what is left, most items cost one comparison.
TSortItem TSearchState::MoveSmallestFirst(std::vector<TSortItem>::iterator from, size_t want) {
    auto before = [this](const TSortItem& a, const TSortItem& b) { return Before(a, b); };
    std::vector<TSortItem> first(from, from + static_cast<ptrdiff_t>(want));
    std::sort(first.begin(), first.end(), before);
    for (auto it = from + static_cast<ptrdiff_t>(want); it != Order.end(); ++it) {
        if (!Before(*it, first.back())) continue;
        const auto at = std::upper_bound(first.begin(), first.end() - 1, *it, before);
        std::move_backward(at, first.end() - 1, first.end());
        *at = *it;
    }
    const TSortItem last = first.back();
    std::partition(from, Order.end(), [&](const TSortItem& i) { return !Before(last, i); });
    return last;
}

// Orders [from, to) by the first bits in which the prefixes differ, kRadixDigits digits of
// kRadixBits in as many linear passes, then each run that agrees in those bits by the whole
// comparison: a large folder costs a few passes and tiny sorts instead of a comparison sort with
// its log factor.
void TSearchState::RadixSort(std::vector<TSortItem>::iterator from,
                             std::vector<TSortItem>::iterator to) {
    auto before = [this](const TSortItem& a, const TSortItem& b) { return Before(a, b); };
    const size_t count = static_cast<size_t>(to - from);
    uint64_t all = ~uint64_t{0};
    uint64_t any = 0;
    for (auto it = from; it != to; ++it) {
        all &= it->Prefix;
        any |= it->Prefix;
    }
    const uint64_t varying = all ^ any;
    if (varying == 0) {  // one prefix for all: the keys decide
        std::sort(from, to, before);
        return;
    }
    // The bits above the highest one that varies are the same in every item. Digit d starts at
    // shifts[d], the lowest digit last.
    const int top = 64 - std::countl_zero(varying);
    int shifts[kRadixDigits];
    for (int d = 0; d < kRadixDigits; ++d) shifts[d] = std::max(0, top - (d + 1) * kRadixBits);
    constexpr uint64_t kMask = (uint64_t{1} << kRadixBits) - 1;
    constexpr size_t kBuckets = size_t{1} << kRadixBits;
    std::vector<uint32_t> counts(kRadixDigits * kBuckets, 0);
    for (auto it = from; it != to; ++it)
        for (int d = 0; d < kRadixDigits; ++d)
            ++counts[d * kBuckets + (it->Prefix >> shifts[d] & kMask)];
    std::vector<TSortItem> spare(count);
    TSortItem* source = &*from;
    TSortItem* target = spare.data();
    for (int d = kRadixDigits; d-- > 0;) {
        uint32_t* bucket = &counts[d * kBuckets];
        uint32_t at = 0;
        for (size_t v = 0; v < kBuckets; ++v) {
            const uint32_t n = bucket[v];
            bucket[v] = at;
            at += n;
        }
        const int shift = shifts[d];
        for (size_t i = 0; i < count; ++i)
            target[bucket[source[i].Prefix >> shift & kMask]++] = source[i];
        std::swap(source, target);
    }
    if (source != &*from) std::copy(source, source + count, from);
    const int low = shifts[kRadixDigits - 1];
    for (auto run = from; run != to;) {
        auto end = run + 1;
        while (end != to && end->Prefix >> low == run->Prefix >> low) ++end;
        if (end - run > 1) std::sort(run, end, before);
        run = end;
    }
}

// Gives every entry that needs one its substitute name; the entries not yet delivered are then
// ordered again (a substitute sorts after its entry's own name, so none goes before what the
// caller has seen).
void TSearchState::GiveSubstitutes() {
    Substituted = true;
    String allKeys;  // every entry's key, written out for the substitution alone
    std::vector<size_t> ends;
    ends.reserve(Order.size());
    for (const TSortItem& item : Order) {
        const TEntry& e = Entries[item.Index];
        const TKeyText key = KeyOf(e);
        if (key.Fold)
            AppendNameKey(std::string_view(key.Data, key.Length), allKeys);
        else
            allKeys.append(key.Data, key.Length);
        ends.push_back(allKeys.size());
    }
    std::vector<std::string_view> names, keys;
    names.reserve(Order.size());
    keys.reserve(Order.size());
    for (size_t i = 0; i < Order.size(); ++i) {
        names.push_back(HostNameOf(Entries[Order[i].Index]));
        const size_t start = i == 0 ? 0 : ends[i - 1];
        keys.emplace_back(allKeys.data() + start, ends[i] - start);
    }
    std::vector<TSubstitute> substitutes = SubstituteNames(names, keys);
    for (const TSubstitute& s : substitutes) {
        TEntry& e = Entries[Order[s.Index].Index];
        e.NameOffset = static_cast<uint32_t>(Names.size());
        e.NameLength = static_cast<uint32_t>(s.Name.size());
        Names.append(s.Name.c_str(), s.Name.size() + 1);
        SetKey(e, (ScanName(s.Name.data(), s.Name.size()) & kBeyondAscii) == 0);
        e.Visible = Admits(e);  // the mask applies to the name delivered
    }
    ComputePrefixes();
    SortedEnd = Next;
}

// The eight key bytes after the common prefix, the first one highest, zeros past the end.
uint64_t TSearchState::PrefixOf(const TKeyText& key) const {
    uint64_t prefix = 0;
    if (key.Length >= CommonPrefix + 8) {
        std::memcpy(&prefix, key.Data + CommonPrefix, 8);
        if (key.Fold) prefix = AsciiKeyWord(prefix);
        if constexpr (std::endian::native == std::endian::little)
            prefix = __builtin_bswap64(prefix);
        return prefix;
    }
    for (size_t at = CommonPrefix; at < CommonPrefix + 8; ++at)
        prefix = prefix << 8 | (at < key.Length ? key[at] : 0u);
    return prefix;
}

void TSearchState::ComputePrefixes() {
    if (Order.empty()) return;
    const TKeyText first = KeyOf(Entries[Order.front().Index]);
    size_t common = first.Length;
    for (const TSortItem& item : Order) {
        const TKeyText key = KeyOf(Entries[item.Index]);
        common = SharedStart(key, first, std::min(common, key.Length));
    }
    CommonPrefix = common;
    for (TSortItem& item : Order) item.Prefix = PrefixOf(KeyOf(Entries[item.Index]));
}

int TSearchState::NextEntry() {
    while (DotsDone < Dots.size()) {
        const uint32_t i = Dots[DotsDone++];
        if (Wanted(Entries[i])) return static_cast<int>(i);
    }
    for (;;) {
        if (Next == SortedEnd) {
            if (Next == Order.size()) return -1;
            SortNextChunk();
        }
        // The entries come in key order, scattered over a large folder's memory: the entry a few
        // ahead is fetched while this one is delivered, and the name of the one after it.
        if (Next + kFetchAhead < SortedEnd) {
            __builtin_prefetch(&Entries[Order[Next + kFetchAhead].Index]);
            __builtin_prefetch(Names.data() +
                               Entries[Order[Next + kFetchAhead / 2].Index].NameOffset);
        }
        const uint32_t i = Order[Next++].Index;
        TEntry& e = Entries[i];
        if (e.Visible && Wanted(e)) return static_cast<int>(i);
    }
}

namespace {

void ClearRecord(TSearchRec& F) {
    F.Name.clear();
    TSearchAccess::Clear(F);
    F.FindHandle.reset();
}

// A folder found large gets room for as many entries as its size on disk suggests, so that its
// entries are not copied again and again as their vectors grow. The guess may be high: room
// never touched costs no memory.
void ReserveForLargeFolder(TSearchState& s) {
    struct stat st;
    if (fstat(s.Fd, &st) != 0 || st.st_size <= 0) return;
    const size_t guess =
        std::min(static_cast<size_t>(st.st_size) / kDiskBytesPerEntry, kMostReserved);
    if (guess <= s.Order.capacity()) return;
    const size_t nameBytes = s.Names.size() / s.Order.size() + 1;
    s.Order.reserve(guess);
    s.Entries.reserve(guess + s.Dots.size());
    s.Names.reserve(guess * nameBytes);
}

// Reads every entry of the open folder; false with errno when the folder cannot be read.
// Each entry's prefix is taken from the start of its key as it is read, while its name is at
// hand; only a folder whose keys all share a start (the common prefix) needs a second pass.
bool ReadEntries(TSearchState& s) {
    bool backslash = false;
    size_t common = 0;  // key bytes every entry so far shares with the first
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(s.Dir);
        if (!entry) {
            if (errno) return false;
            break;
        }
        if (s.HangingDrive) NoteDriveProgress();
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        const size_t length = std::strlen(name);
        if (s.Order.empty()) {  // the folder holds more than its dots
            s.Order.reserve(kSmallFolder);
            s.Names.reserve(s.Names.size() + kSmallFolder * 16);
        } else if (s.Order.size() == kRadixFrom) {
            ReserveForLargeFolder(s);
        }
        TEntry e{};
        e.Type = entry->d_type;
        e.HiddenByName = name[0] == '.';
        const unsigned scan = ScanName(name, length);
        backslash |= (scan & kBackslash) != 0;
        e.HostOffset = e.NameOffset = static_cast<uint32_t>(s.Names.size());
        e.HostLength = e.NameLength = static_cast<uint32_t>(length);
        s.Names.append(name, length + 1);
        // Entries the search leaves out still count for the order and the substitute names.
        e.Visible = s.Admits(e);
        s.SetKey(e, (scan & kBeyondAscii) == 0);
        const TKeyText key = s.KeyOf(e);
        if (s.Order.empty()) {
            common = key.Length;
        } else if (common > 0) {
            const TKeyText first = s.KeyOf(s.Entries[s.Order.front().Index]);
            common = SharedStart(key, first, std::min(common, key.Length));
        }
        s.Order.push_back({s.PrefixOf(key), static_cast<uint32_t>(s.Entries.size())});
        s.Entries.push_back(e);
    }
    if (backslash)
        s.GiveSubstitutes();
    else if (common > 0)
        s.ComputePrefixes();  // the prefixes start after the common prefix
    return true;
}

void AddDot(TSearchState& s, TEntryKind kind) {
    const char* name = kind == TEntryKind::Self ? "." : "..";
    if (!s.Mask.Matches(name, std::strlen(name))) return;
    TEntry e{};
    e.Kind = kind;
    e.Visible = true;
    e.NameOffset = e.HostOffset = static_cast<uint32_t>(s.Names.size());
    e.NameLength = e.HostLength = static_cast<uint32_t>(std::strlen(name));
    s.Names.append(name, e.NameLength + 1);
    s.Dots.push_back(static_cast<uint32_t>(s.Entries.size()));
    s.Entries.push_back(e);
}

// Opens the folder and reads its entries; 0 or an errno value.
int ReadFolder(TSearchState& s, bool isRoot) {
    if (!s.Dir) s.Dir = opendir(s.Folder.c_str());  // not opened as its path was resolved
    if (!s.Dir) return errno;
    s.Fd = dirfd(s.Dir);
    if (!isRoot) {
        AddDot(s, TEntryKind::Self);
        AddDot(s, TEntryKind::Parent);
    }
    if (!ReadEntries(s)) return errno ? errno : EIO;
    if (s.HangingDrive) {
        for (TEntry& e : s.Entries) {
            NoteDriveProgress();
            s.Examine(e);
            s.DosOf(e);
        }
        s.Close();
    }
    return 0;
}

// ReadFolder, within the bound of a drive that can hang; ETIMEDOUT when it did not answer.
int LoadFolder(const std::shared_ptr<TSearchState>& state, bool isRoot) {
    if (!state->HangingDrive) return ReadFolder(*state, isRoot);
    auto result = std::make_shared<int>(0);
    if (!RunOnDrive(*state->HangingDrive,
                    [state, result, isRoot] { *result = ReadFolder(*state, isRoot); }))
        return ETIMEDOUT;
    return *result;
}

// The record's name, written into the buffer it had for the entry before: a search of a large
// folder copies each name once, without the general replacement's checks.
void SetName(String& to, const char* name, size_t length) {
    if (length > to.capacity()) {
        to.assign(name, length);
        return;
    }
    to.resize(length);
    std::memcpy(to.data(), name, length);
}

// Puts the next wanted entry into F: 0, or ENOENT with F emptied.
int Deliver(const std::shared_ptr<TSearchState>& state, TSearchRec& F) {
    const int i = state->NextEntry();
    if (i < 0) {
        F.Name.clear();
        TSearchAccess::Clear(F);
        return ENOENT;
    }
    TEntry& e = state->Entries[static_cast<size_t>(i)];
    SetName(F.Name, state->Names.data() + e.NameOffset, e.NameLength);
    TSearchAccess::Set(F, state, static_cast<uint32_t>(i), state->IsDirectory(e));
    return 0;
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
        // "C:*.*" searches the current directory when it lies on C:, as "C:name" names an
        // entry there; "C:" alone would be the root.
        folder = path.substr(0, 2) + ".";
        pattern = path.substr(2);
    } else {
        folder = ".";
        pattern = path;
    }
}

}  // namespace

int FindFirst(const String& Path, int Attr, TSearchRec& F) {
    NotifyFindFirstObserver(Path, Attr);
    ClearRecord(F);
    String folder, pattern;
    SplitMask(Path, folder, pattern);
    if (pattern.empty()) return ENOENT;

    auto state = std::make_shared<TSearchState>();
    // The folder is opened as the path is resolved: a path spelled as on disk is walked once.
    int error = 0;
    int opened = -1;
    std::optional<THostPath> resolved = ResolveDrivePathToOpen(
        folder, error,
        [&state](const String& hostPath) {
            state->Dir = opendir(hostPath.c_str());
            return state->Dir ? 0 : errno;
        },
        opened);
    if (!resolved) return error;
    if (opened > 0) return opened;

    // Room for a small folder at once: most folders a tree probes hold a few entries, and
    // growing the containers from nothing costs more allocations than their reading.
    state->Entries.reserve(kSmallFolder);
    state->Dots.reserve(2);
    state->Folder = resolved->Path;
    state->ParentFolder = ParentOf(resolved->Path);
    state->Mask = TNameMask(pattern);
    state->Attr = Attr;
    const TDriveEntry* drive = resolved->Drive ? FindDrive(resolved->Drive) : nullptr;
    if (drive && DriveMayHang(*drive)) state->HangingDrive = *drive;
    if (int failed = LoadFolder(state, resolved->IsRoot)) return failed;

    F.ExcludeAttr = ~Attr & kFilteredBits;
    error = Deliver(state, F);
    if (error) {
        ClearRecord(F);
        return error;
    }
    F.FindHandle = std::move(state);
    return 0;
}

int FindNext(TSearchRec& F) {
    if (!F.FindHandle) return EBADF;
    return Deliver(F.FindHandle, F);
}

void FindClose(TSearchRec& F) {
    if (F.FindHandle) F.FindHandle->Close();  // what the record holds stays readable by path
    F.FindHandle.reset();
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
