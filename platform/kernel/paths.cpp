#include "kernel/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kernel/drive_wait.h"
#include "kernel/drives.h"
#include "kernel/names.h"

namespace host {

namespace {

using TNames = std::vector<String>;

// ---- drive roots ----

std::mutex gRootsLock;
std::unordered_map<String, String> gCanonicalRoots;  // drive folder -> its physical path

// The physical path of a drive's folder, or empty when the drive has no medium. The file system
// is asked outside the lock, so that a drive that does not answer holds up no other drive.
// rootStat, when given, receives what the root's check found.
String CanonicalRoot(const TDriveEntry& drive, struct stat* rootStat = nullptr) {
    if (drive.Folder.empty()) return String();
    String cached;
    {
        std::lock_guard<std::mutex> guard(gRootsLock);
        auto found = gCanonicalRoots.find(drive.Folder);
        if (found != gCanonicalRoots.end()) cached = found->second;
    }
    struct stat own;
    struct stat& st = rootStat ? *rootStat : own;
    if (!cached.empty() && stat(cached.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return cached;
    char resolved[PATH_MAX];
    const bool found =
        realpath(drive.Folder.c_str(), resolved) && stat(resolved, &st) == 0 && S_ISDIR(st.st_mode);
    std::lock_guard<std::mutex> guard(gRootsLock);
    if (!found) {
        gCanonicalRoots.erase(drive.Folder);
        return String();
    }
    gCanonicalRoots[drive.Folder] = resolved;
    return resolved;
}

// CanonicalRoot within the bound of a drive that can hang; false when the drive did not answer.
// rootStat is set to what the check of a drive asked directly found (null otherwise).
bool CanonicalRootWithin(const TDriveEntry& drive, String& root, struct stat& st,
                         const struct stat*& rootStat) {
    rootStat = nullptr;
    if (!DriveMayHang(drive)) {
        root = CanonicalRoot(drive, &st);
        if (!root.empty()) rootStat = &st;
        return true;
    }
    auto answer = std::make_shared<String>();
    if (!RunOnDrive(drive, [answer, drive] { *answer = CanonicalRoot(drive); })) return false;
    root = std::move(*answer);
    return true;
}

// The root to compare the working directory with: no file system is asked when the drive's
// physical path is known already, and never a network drive's (a server that does not answer
// would hang every relative path).
String RootForMatching(const TDriveEntry& drive) {
    if (drive.Folder.empty()) return String();
    {
        std::lock_guard<std::mutex> guard(gRootsLock);
        auto cached = gCanonicalRoots.find(drive.Folder);
        if (cached != gCanonicalRoots.end()) return cached->second;
    }
    if (drive.Type == DRIVE_REMOTE) return drive.Folder;
    return CanonicalRoot(drive);
}

String Join(const String& root, const TNames& names, size_t count) {
    // Measured first and written in place: a deep folder's path costs a copy of each name.
    size_t length = root.size();
    for (size_t i = 0; i < count; ++i) length += names[i].size() + 1;
    String path(length, '\0');
    char* const start = path.data();
    char* at = start + root.size();
    root.copy(start, root.size());
    for (size_t i = 0; i < count; ++i) {
        if (at == start || at[-1] != '/') *at++ = '/';
        at += names[i].copy(at, names[i].size());
    }
    path.resize(static_cast<size_t>(at - start));
    return path;
}

// The host path of name in folder.
String ChildPath(const String& folder, const String& name) {
    String path;
    path.reserve(folder.size() + 1 + name.size());
    path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

TNames SplitHostPath(const String& path) {
    TNames names;
    size_t at = 0;
    while (at < path.size()) {
        size_t next = path.find('/', at);
        if (next == String::npos) next = path.size();
        if (next > at) names.push_back(path.substr(at, next - at));
        at = next + 1;
    }
    return names;
}

// ---- the current directory ----

std::mutex gHintLock;
char gPreferredDrive = 0;  // the drive last made current, preferred among equal matches

String HostWorkingDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? String(buffer) : String();
}

struct TPlace {
    bool Known = true;  // false when the working directory cannot be read (it was removed)
    char Drive = 0;     // 0: on no drive
    String Root;        // the drive's physical root, or "/"
    TNames Names;       // below Root, as spelled on disk
};

// Where the host's working directory lies: the drive with the longest folder holding it.
TPlace CurrentPlace() {
    TPlace place;
    const String cwd = HostWorkingDirectory();
    place.Root = "/";
    if (cwd.empty()) {
        place.Known = false;
        return place;
    }
    place.Names = SplitHostPath(cwd);
    char preferred;
    {
        std::lock_guard<std::mutex> guard(gHintLock);
        preferred = gPreferredDrive;
    }
    size_t bestLength = 0;
    for (const TDriveEntry& drive : DriveTable()) {
        String root = RootForMatching(drive);
        if (root.empty()) continue;
        bool holds = root == "/" || cwd == root ||
                     (cwd.compare(0, root.size(), root) == 0 && cwd.size() > root.size() &&
                      cwd[root.size()] == '/');
        if (!holds) continue;
        size_t length = root == "/" ? 0 : root.size();
        bool better = place.Drive == 0 || length > bestLength ||
                      (length == bestLength && drive.Letter == preferred);
        if (!better) continue;
        place.Drive = drive.Letter;
        place.Root = root;
        place.Names = SplitHostPath(cwd.substr(root == "/" ? 0 : root.size()));
        bestLength = length;
    }
    return place;
}

// ---- case-insensitive lookup ----

String FoldName(const String& name) {
    return AnsiLowerCaseFileName(name);
}

// The folded names of one folder, keyed by the folder's identity and change time.
struct TFolderIndex {
    String Folder;
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
    time_t BuiltAt = 0;  // wall-clock second the scan began
    // folded -> as spelled: a name that keeps its own name in a search, else the smallest
    std::unordered_map<String, String> Names;
    std::unordered_map<String, String> Substitutes;  // order key of a substitute -> its entry
    std::unordered_map<String, String> Backslashed;  // a name holding a backslash -> substitute
    std::unordered_set<String> Twinned;              // folded names that more than one entry has
};

class TFolderIndexCache {
  public:
    // The entry of folder that a substitute name stands for, or the name in folder that equals
    // name apart from case, or empty.
    String Find(const String& folder, const String& name) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return String();
        const String folded = FoldName(name);
        const String key = NameKey(name);
        std::lock_guard<std::mutex> guard(FLock);
        TFolderIndex& index = Current(folder, st);
        String found = Lookup(index, key, folded);
        // A change made during or right after the scan can leave the folder's time stamp as it
        // was; an index built that close to the stamp is read again before a name is missing.
        if (found.empty() && index.BuiltAt <= st.st_mtim.tv_sec + 1) {
            Rebuild(index, st);
            found = Lookup(index, key, folded);
        }
        return found;
    }

    // Find for a folder whose index is at hand and current, answered from the index alone when
    // it can tell: name has no twin there that differs from it only in case, and the index is
    // not so young that a change in the same second could be missing from it. False when the
    // caller has to look at the file system.
    // folderStat, when given, is what a look at folder just found.
    bool FindKnown(const String& folder, const String& name, String& spelled,
                   const struct stat* folderStat) {
        if (name.find('\\') != String::npos) return false;
        {
            std::lock_guard<std::mutex> guard(FLock);
            if (std::none_of(FIndexes.begin(), FIndexes.end(),
                             [&](const TFolderIndex& i) { return i.Folder == folder; }))
                return false;
        }
        struct stat st;
        if (folderStat)
            st = *folderStat;
        else if (stat(folder.c_str(), &st) != 0)
            return false;
        if (!S_ISDIR(st.st_mode)) return false;
        const String folded = FoldName(name);
        const String key = NameKey(name);
        std::lock_guard<std::mutex> guard(FLock);
        for (const TFolderIndex& index : FIndexes) {
            if (index.Folder != folder) continue;
            if (!Describes(index, st) || index.BuiltAt <= st.st_mtim.tv_sec + 1 ||
                index.Twinned.count(folded))
                return false;
            spelled = Lookup(index, key, folded);
            return !spelled.empty();
        }
        return false;
    }

    // The substitute of an entry of folder whose name holds a backslash, or empty.
    String SubstituteOf(const String& folder, const String& name) {
        struct stat st;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return String();
        std::lock_guard<std::mutex> guard(FLock);
        const TFolderIndex& index = Current(folder, st);
        auto found = index.Backslashed.find(name);
        return found != index.Backslashed.end() ? found->second : String();
    }

  private:
    static constexpr size_t kFolders = 16;

    // Whether index was built from the folder as st finds it now: the same one, unchanged since.
    static bool Describes(const TFolderIndex& index, const struct stat& st) {
        return index.Device == st.st_dev && index.Inode == st.st_ino &&
               index.Modified.tv_sec == st.st_mtim.tv_sec &&
               index.Modified.tv_nsec == st.st_mtim.tv_nsec;
    }

    TFolderIndex& Current(const String& folder, const struct stat& st) {
        for (auto it = FIndexes.begin(); it != FIndexes.end(); ++it) {
            if (it->Folder != folder) continue;
            if (!Describes(*it, st)) Rebuild(*it, st);
            FIndexes.splice(FIndexes.begin(), FIndexes, it);
            return FIndexes.front();
        }
        if (FIndexes.size() >= kFolders) FIndexes.pop_back();
        FIndexes.emplace_front();
        FIndexes.front().Folder = folder;
        Rebuild(FIndexes.front(), st);
        return FIndexes.front();
    }

    static String Lookup(const TFolderIndex& index, const String& key, const String& folded) {
        auto substitute = index.Substitutes.find(key);
        if (substitute != index.Substitutes.end()) return substitute->second;
        auto found = index.Names.find(folded);
        return found != index.Names.end() ? found->second : String();
    }

    static void Rebuild(TFolderIndex& index, const struct stat& st) {
        index.Device = st.st_dev;
        index.Inode = st.st_ino;
        index.Modified = st.st_mtim;
        index.BuiltAt = std::time(nullptr);
        index.Names.clear();
        index.Substitutes.clear();
        index.Backslashed.clear();
        index.Twinned.clear();
        TNames names;
        DIR* dir = opendir(index.Folder.c_str());
        if (!dir) return;
        while (const dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            names.emplace_back(name);
        }
        closedir(dir);

        // The same substitutes as the file search gives, from the same names.
        TNames keys(names.size());
        std::vector<std::string_view> nameViews(names.begin(), names.end());
        std::vector<std::string_view> keyViews(names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            AppendNameKey(names[i], keys[i]);
            keyViews[i] = keys[i];
        }
        std::vector<bool> renamed(names.size(), false);
        for (TSubstitute& s : SubstituteNames(nameViews, keyViews)) {
            renamed[s.Index] = true;
            index.Substitutes.emplace(NameKey(s.Name), names[s.Index]);
            if (names[s.Index].find('\\') != String::npos)
                index.Backslashed.emplace(names[s.Index], s.Name);
        }
        // Of names equal apart from case, a plain name goes to one that keeps its own name in a
        // search, the smallest of them.
        std::unordered_map<String, size_t> chosen;
        for (size_t i = 0; i < names.size(); ++i) {
            auto [slot, inserted] = chosen.try_emplace(FoldName(names[i]), i);
            const size_t held = slot->second;
            if (inserted) continue;
            index.Twinned.insert(slot->first);
            const bool mine = renamed[i], theirs = renamed[held];
            if (mine != theirs ? theirs : names[i] < names[held]) slot->second = i;
        }
        for (auto& [folded, i] : chosen) index.Names.emplace(folded, names[i]);
    }

    std::mutex FLock;
    std::list<TFolderIndex> FIndexes;  // most recently used first
};

// A drive that can hang has its own cache on its helper thread, so that a lookup blocked there
// holds no lock that lookups on other drives need.
TFolderIndexCache& FolderIndexCache() {
    if (OnDriveHelperThread()) {
        thread_local TFolderIndexCache own;
        return own;
    }
    static TFolderIndexCache cache;
    return cache;
}

bool Exists(const String& path) {
    struct stat st;
    return fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A caller that opens the folder it resolves at once: its opening of the path as given stands
// in for the check that the path is spelled as on disk, so that a path spelled right is walked
// once, not twice.
struct TOpenFirst {
    const std::function<int(const String&)>& Open;
    String Tried;         // the host path opened, empty before
    int Result = -1;      // what Open answered for it
    bool Direct = false;  // spelled here, not on the helper of a drive that can hang
};

// Spells names[from...] as they are on disk below root + names[0, from): each name exactly
// when it exists, else case-insensitively; below a name that matches nothing the rest stay as
// given. rootStat, when given, is what a look at root has just found; openFirst, when given,
// is tried on the path as given once the folder indexes cannot answer.
void MatchSpelling(const String& root, TNames& names, size_t from,
                   const struct stat* rootStat = nullptr, TOpenFirst* openFirst = nullptr) {
    if (from >= names.size()) return;
    // A child of a folder just read (a tree filling a folder's folders) is answered by its
    // folder's index: one look at the folder, none at the name.
    const String parent = Join(root, names, names.size() - 1);
    String known;
    if (FolderIndexCache().FindKnown(parent, names.back(), known,
                                     names.size() == 1 ? rootStat : nullptr)) {
        names.back() = known;
        return;
    }
    // One lookup of the whole path settles the common case of a path spelled as on disk.
    if (openFirst) {
        openFirst->Tried = ChildPath(parent, names.back());
        openFirst->Result = openFirst->Open(openFirst->Tried);
        if (openFirst->Result != ENOENT) return;  // there, or there and not to be opened
    }
    if (names.size() - from > 1) {
        if (!openFirst && Exists(ChildPath(parent, names.back()))) return;
        // Next most common: only the last name is spelled otherwise (a folder's child, named as
        // a tree shows it). Its folder found means every name before it is spelled as on disk.
        const String spelled = FolderIndexCache().Find(parent, names.back());
        if (!spelled.empty()) {
            names.back() = spelled;
            return;
        }
    }
    String folder = Join(root, names, from);
    for (size_t i = from; i < names.size(); ++i) {
        String exact = ChildPath(folder, names[i]);
        if (!Exists(exact)) {
            String spelled = FolderIndexCache().Find(folder, names[i]);
            if (spelled.empty()) return;
            names[i] = spelled;
        }
        folder = ChildPath(folder, names[i]);
    }
}

// MatchSpelling on the drive of the letter, within its bound; false when the drive did not
// answer.
bool MatchSpellingOnDrive(char letter, const String& root, TNames& names, size_t from,
                          const struct stat* rootStat, TOpenFirst* openFirst) {
    const TDriveEntry* drive = letter ? FindDrive(letter) : nullptr;
    if (!drive || !DriveMayHang(*drive)) {
        if (openFirst) openFirst->Direct = true;
        MatchSpelling(root, names, from, rootStat, openFirst);
        return true;
    }
    auto spelled = std::make_shared<TNames>(names);
    if (!RunOnDrive(*drive, [root, spelled, from] { MatchSpelling(root, *spelled, from); }))
        return false;
    names = std::move(*spelled);
    return true;
}

// Makes the host folder of a resolved path the working directory. On a drive that can hang the
// folder is opened within the bound and then made current from the open folder.
int ChangeWorkingDirectory(const THostPath& target) {
    const TDriveEntry* drive = target.Drive ? FindDrive(target.Drive) : nullptr;
    if (!drive || !DriveMayHang(*drive)) return chdir(target.Path.c_str()) == 0 ? 0 : errno;
    struct TOpened {
        int Fd = -1;
        int Error = 0;
        ~TOpened() {
            if (Fd >= 0) close(Fd);  // opened after the caller stopped waiting
        }
    };
    auto opened = std::make_shared<TOpened>();
    if (!RunOnDrive(*drive, [opened, path = target.Path] {
            opened->Fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (opened->Fd < 0) opened->Error = errno;
        }))
        return ETIMEDOUT;
    if (opened->Fd < 0) return opened->Error;
    return fchdir(opened->Fd) == 0 ? 0 : errno;
}

// The drive path of names below a drive's root: a name holding a backslash is written as its
// substitute, so that the path leads back to the same folder.
String DrivePathOf(char drive, const String& root, const TNames& names) {
    size_t length = 3;
    for (const String& name : names) length += name.size() + 1;
    String path;
    path.reserve(length);
    path += drive;
    path += ":\\";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) path += '\\';
        String substitute;
        if (names[i].find('\\') != String::npos)
            substitute = FolderIndexCache().SubstituteOf(Join(root, names, i), names[i]);
        path += substitute.empty() ? names[i] : substitute;
    }
    return path;
}

// Appends the names of a drive path's rest ("a\b\..\c") to names: "." and ".." lexically,
// never above the root. Returns how many of the names at the start were kept.
size_t AppendLexically(TNames& names, const String& rest) {
    size_t kept = names.size();
    names.reserve(names.size() + static_cast<size_t>(std::count(rest.begin(), rest.end(), '\\')) +
                  1);
    size_t at = 0;
    while (at <= rest.size()) {
        size_t next = rest.find('\\', at);
        if (next == String::npos) next = rest.size();
        const std::string_view name(rest.data() + at, next - at);
        at = next + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (!names.empty()) names.pop_back();
            kept = std::min(kept, names.size());
            continue;
        }
        names.emplace_back(name);
    }
    return kept;
}

}  // namespace

std::optional<THostPath> ResolveDrivePath(const String& path) {
    int error;
    return ResolveDrivePath(path, error);
}

namespace {

std::optional<THostPath> Resolve(const String& path, int& error, TOpenFirst* openFirst) {
    error = 0;
    if (path.find('\0') != String::npos) {
        error = EINVAL;
        return std::nullopt;
    }
    String p = path;
    for (char& c : p)
        if (c == '/') c = '\\';

    TPlace place;
    String rest;
    struct stat rootChecked;
    const struct stat* rootStat = nullptr;  // the drive root's check, when it just ran
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        const TDriveEntry* drive = FindDrive(p[0]);
        if (!drive) {
            error = ENOENT;
            return std::nullopt;
        }
        place.Drive = drive->Letter;
        if (!CanonicalRootWithin(*drive, place.Root, rootChecked, rootStat)) {
            error = ETIMEDOUT;
            return std::nullopt;
        }
        if (place.Root.empty()) {
            error = ENOMEDIUM;
            return std::nullopt;
        }
        rest = p.substr(2);
        if (!rest.empty() && rest[0] != '\\') {
            // "C:name" is relative to the current directory when that lies on the drive.
            TPlace current = CurrentPlace();
            if (current.Drive == place.Drive) place.Names = current.Names;
        }
    } else {
        place = CurrentPlace();
        rest = p;
        if (!rest.empty() && rest[0] == '\\') {
            place.Names.clear();
        } else if (!place.Known) {
            error = ENOENT;
            return std::nullopt;
        }
    }

    size_t spelledAlready = AppendLexically(place.Names, rest);
    if (!MatchSpellingOnDrive(place.Drive, place.Root, place.Names, spelledAlready, rootStat,
                              openFirst)) {
        error = ETIMEDOUT;
        return std::nullopt;
    }

    THostPath result;
    // The path opened as given is the path resolved when it was there.
    const bool opened = openFirst && !openFirst->Tried.empty() && openFirst->Result != ENOENT;
    result.Path = opened ? openFirst->Tried : Join(place.Root, place.Names, place.Names.size());
    result.Drive = place.Drive;
    result.IsRoot = place.Names.empty();
    // A caller that opens the folder reads it, not its drive path.
    if (place.Drive && !openFirst)
        result.DrivePath = DrivePathOf(place.Drive, place.Root, place.Names);
    return result;
}

}  // namespace

std::optional<THostPath> ResolveDrivePath(const String& path, int& error) {
    return Resolve(path, error, nullptr);
}

std::optional<THostPath> ResolveDrivePathToOpen(const String& path, int& error,
                                                const std::function<int(const String&)>& open,
                                                int& opened) {
    TOpenFirst openFirst{open, String(), -1, false};
    std::optional<THostPath> result = Resolve(path, error, &openFirst);
    opened = -1;
    if (!result || !openFirst.Direct) return result;
    // Opened already when spelled as given; otherwise now, as spelled on disk.
    opened = openFirst.Tried == result->Path ? openFirst.Result : open(result->Path);
    return result;
}

int SetCurrentDirectoryPath(const String& drivePath) {
    int error;
    std::optional<THostPath> target = ResolveDrivePath(drivePath, error);
    if (!target) return error;
    if (int failed = ChangeWorkingDirectory(*target)) return failed;
    std::lock_guard<std::mutex> guard(gHintLock);
    gPreferredDrive = target->Drive;
    return 0;
}

String CurrentDirectoryPath() {
    TPlace place = CurrentPlace();
    if (!place.Known) return String();
    if (!place.Drive) return Join("/", place.Names, place.Names.size());
    return DrivePathOf(place.Drive, place.Root, place.Names);
}

}  // namespace host
