// The plain programs the control is measured against: the same file-system work with no GUI,
// written directly on readdir and stat.
//
//   bench_plain execute ROOT     the folder tree of a drive root, two levels deep
//   bench_plain countfiles DIR   the number of files in a folder and the sum of their sizes
//   bench_plain listfiles DIR    one formatted row per file (name, size, date) in memory
//   bench_plain expand DIR       the subfolders of every subfolder of DIR that has one (the
//                                subfolders of DIR themselves are read before the clock starts)
//   bench_plain chain DIR        down a chain of folders from DIR, the subfolders of the
//                                subfolder of each level
//
// Each prints key=value lines: seconds, the result's size, a digest of the result (the control
// prints the same digest for the same result) and the growth of resident memory.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "measure.h"

namespace {

// ---- execute: drive root, first level sorted, second level below folders that have one ----

struct FolderNode {
    std::string caption;
    std::string name;  // as spelled on disk
    std::vector<FolderNode> children;
};

// Hidden or system by the DOS attribute extended attribute ("0x2", "0x4" ...).
bool DosHiddenOrSystem(const std::string& path) {
    char value[32];
    ssize_t length = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    if (length <= 0) return false;
    value[length] = '\0';
    long bits = std::strtol(value, nullptr, 0);
    return (bits & 0x6) != 0;
}

// A folder the tree shows: not a dot name, a directory (following links), not hidden or system.
bool IsVisibleFolder(const std::string& parent, int parentFd, const dirent* entry) {
    if (entry->d_name[0] == '.') return false;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        struct stat st;
        isDir = fstatat(parentFd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    return isDir && !DosHiddenOrSystem(parent + "/" + entry->d_name);
}

// Calls visit(entry) for each visible subfolder until it returns false.
template <class Visit>
void ForEachVisibleFolder(const std::string& path, Visit visit) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        if (IsVisibleFolder(path, dirfd(dir), entry) && !visit(entry)) break;
    }
    closedir(dir);
}

bool HasVisibleSubfolder(const std::string& path) {
    bool found = false;
    ForEachVisibleFolder(path, [&](const dirent*) {
        found = true;
        return false;  // the first one answers the question
    });
    return found;
}

// The order the file search delivers a folder's entries in: names compared byte by byte with
// ASCII letters made capitals (the fixtures' names are ASCII).
bool NameKeyLess(const std::string& a, const std::string& b) {
    auto key = [](char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&key](char x, char y) { return key(x) < key(y); });
}

// The visible subfolders of a folder, in the order of the file search.
void ListSubfolders(const std::string& path, std::vector<FolderNode>& into) {
    ForEachVisibleFolder(path, [&](const dirent* entry) {
        into.push_back({bench::FolderCaption(entry->d_name), entry->d_name, {}});
        return true;
    });
    std::sort(into.begin(), into.end(),
              [](const FolderNode& a, const FolderNode& b) { return NameKeyLess(a.name, b.name); });
}

std::vector<FolderNode> BuildFolderTree(const std::string& root) {
    std::vector<FolderNode> firstLevel;
    ListSubfolders(root, firstLevel);
    auto lessIgnoringCase = [](const FolderNode& a, const FolderNode& b) {
        return strcasecmp(a.caption.c_str(), b.caption.c_str()) < 0;
    };
    auto sameIgnoringCase = [](const FolderNode& a, const FolderNode& b) {
        return strcasecmp(a.caption.c_str(), b.caption.c_str()) == 0;
    };
    std::stable_sort(firstLevel.begin(), firstLevel.end(), lessIgnoringCase);
    firstLevel.erase(std::unique(firstLevel.begin(), firstLevel.end(), sameIgnoringCase),
                     firstLevel.end());
    for (FolderNode& folder : firstLevel) {
        std::string path = root + "/" + folder.name;
        if (HasVisibleSubfolder(path)) ListSubfolders(path, folder.children);
    }
    return firstLevel;
}

int RunExecute(const std::string& root) {
    long long residentBefore = bench::ResidentBytes();
    long long heapBefore = bench::HeapInUseBytes();
    bench::Timing timing;
    std::vector<FolderNode> tree = BuildFolderTree(root);
    timing.Stop();
    long long residentGrowth = bench::ResidentBytes() - residentBefore;
    long long heapGrowth = bench::HeapInUseBytes() - heapBefore;

    long long nodes = 1;  // the drive
    bench::Digest digest;
    for (const FolderNode& folder : tree) {
        nodes += 1 + static_cast<long long>(folder.children.size());
        digest.Add(folder.caption);
        digest.Add(static_cast<long long>(folder.children.size()));
        for (const FolderNode& child : folder.children) digest.Add(child.caption);
    }
    bench::Report(timing);
    bench::Report("nodes", nodes);
    bench::Report("digest", digest.Hex());
    bench::Report("rss_growth", residentGrowth);
    bench::Report("heap_growth", heapGrowth);
    return 0;
}

// ---- expand: the level below every child of a folder whose children are known ----

int RunExpand(const std::string& folder) {
    std::vector<FolderNode> children;
    ListSubfolders(folder, children);
    bench::Timing timing;
    for (FolderNode& child : children) {
        std::string path = folder + "/" + child.name;
        if (HasVisibleSubfolder(path)) ListSubfolders(path, child.children);
    }
    timing.Stop();

    long long nodes = 0;
    std::sort(children.begin(), children.end(),
              [](const FolderNode& a, const FolderNode& b) { return a.caption < b.caption; });
    bench::Digest digest;
    for (const FolderNode& child : children) {
        nodes += static_cast<long long>(child.children.size());
        std::vector<std::string> captions;
        for (const FolderNode& grandchild : child.children) captions.push_back(grandchild.caption);
        bench::AddFolder(digest, child.caption, std::move(captions));
    }
    bench::Report(timing);
    bench::Report("nodes", nodes);
    bench::Report("digest", digest.Hex());
    return 0;
}

// ---- chain: one level at a time, the level below the next ----

int RunChain(const std::string& top) {
    std::vector<FolderNode> first;
    ListSubfolders(top, first);  // known before the clock starts, as the tree holds it
    bench::Timing timing;
    long long nodes = 0;
    bench::Digest digest;
    std::string path = top;
    for (std::vector<FolderNode> level = std::move(first); !level.empty();) {
        std::string next = path + "/" + level.front().name;
        std::vector<FolderNode> below;
        if (HasVisibleSubfolder(next)) ListSubfolders(next, below);
        nodes += static_cast<long long>(below.size());
        for (const FolderNode& folder : below) digest.Add(folder.caption);
        path = std::move(next);
        level = std::move(below);
    }
    timing.Stop();
    bench::Report(timing);
    bench::Report("nodes", nodes);
    bench::Report("digest", digest.Hex());
    return 0;
}

// ---- countfiles and listfiles: every entry of one folder that is not a folder ----

// Calls visit(name, stat) for every entry of the folder that is not a directory.
template <class Visit>
bool ForEachFile(const std::string& path, Visit visit) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (fstatat(dirfd(dir), name, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
        visit(name, st);
    }
    closedir(dir);
    return true;
}

int RunCountFiles(const std::string& folder) {
    bench::Timing timing;
    long long count = 0;
    long long total = 0;
    if (!ForEachFile(folder, [&](const char*, const struct stat& st) {
            ++count;
            total += static_cast<long long>(st.st_size);
        }))
        std::fprintf(stderr, "cannot read %s\n", folder.c_str());
    timing.Stop();
    bench::Report(timing);
    bench::Report("files", count);
    bench::Report("total", total);
    return 0;
}

struct FileRow {
    std::string caption;
    std::string size;
    std::string date;
};

std::string AsciiLower(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// 1234567 -> "1,234,567".
std::string GroupedSize(long long size) {
    char digits[24];
    int length = std::snprintf(digits, sizeof digits, "%lld", size);
    std::string text;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// mm/dd/yyyy hh:mm:ss of the local last-write time, at the two-second resolution of the
// packed file date.
std::string FileDate(const struct stat& st) {
    std::tm local{};
    time_t mtime = st.st_mtim.tv_sec;
    localtime_r(&mtime, &local);
    local.tm_sec &= ~1;
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return text;
}

int RunListFiles(const std::string& folder) {
    long long residentBefore = bench::ResidentBytes();
    long long heapBefore = bench::HeapInUseBytes();
    bench::Timing timing;
    std::vector<FileRow> rows;
    if (!ForEachFile(folder, [&](const char* name, const struct stat& st) {
            rows.push_back(
                {AsciiLower(name), GroupedSize(static_cast<long long>(st.st_size)), FileDate(st)});
        }))
        std::fprintf(stderr, "cannot read %s\n", folder.c_str());
    // Rows in the search's order; a caption is its name with ASCII capitals made small, which
    // leaves the order of the names' keys as it is.
    std::sort(rows.begin(), rows.end(),
              [](const FileRow& a, const FileRow& b) { return NameKeyLess(a.caption, b.caption); });
    timing.Stop();
    long long residentGrowth = bench::ResidentBytes() - residentBefore;
    long long heapGrowth = bench::HeapInUseBytes() - heapBefore;

    long long textBytes = 0;
    bench::Digest digest;
    for (const FileRow& row : rows) {
        textBytes += static_cast<long long>(row.caption.size() + row.size.size() + row.date.size());
        digest.Add(row.caption);
        digest.Add(row.size);
        digest.Add(row.date);
    }
    bench::Report(timing);
    bench::Report("rows", static_cast<long long>(rows.size()));
    bench::Report("text_bytes", textBytes);
    bench::Report("digest", digest.Hex());
    bench::Report("rss_growth", residentGrowth);
    bench::Report("heap_growth", heapGrowth);
    if (!rows.empty())
        bench::Report("first_row", rows[0].caption + " | " + rows[0].size + " | " + rows[0].date);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "execute") == 0) return RunExecute(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "countfiles") == 0) return RunCountFiles(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "listfiles") == 0) return RunListFiles(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "expand") == 0) return RunExpand(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "chain") == 0) return RunChain(argv[2]);
    std::fprintf(stderr, "usage: %s execute|countfiles|listfiles|expand|chain PATH\n", argv[0]);
    return 2;
}
