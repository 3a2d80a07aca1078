// Builds the benchmark fixtures once; bench/run keeps them under the build folder.
//
//   bench_fixture tree DIR    a drive root: 2,000 first-level folders of 50 subfolders each,
//                             mixed-case names, a few hidden and system folders, some files
//   bench_fixture files DIR   a drive root holding Many\, a folder of 200,000 files of varied
//                             sizes (sparse) and dates
//   bench_fixture wide DIR    a drive root of 200,000 first-level folders, mixed-case names,
//                             every 1,000th with two subfolders
//   bench_fixture expand DIR  a drive root holding Big\, whose 5,000 folders have three
//                             subfolders each
//   bench_fixture chain DIR   a drive root holding Chain\, a chain of 200 nested folders
//
// A fixture is built under DIR.partial and renamed into place, then DIR.stamp is written, so a
// run cut short never leaves a half-built fixture that looks complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStampText = "bench fixture v1\n";
constexpr int kFirstLevelFolders = 2000;
constexpr int kSubfoldersEach = 50;
constexpr int kManyFiles = 200000;
constexpr int kWideFolders = 200000;
constexpr int kBigChildren = 5000;
constexpr int kBigGrandchildren = 3;
constexpr int kChainLevels = 200;

std::mt19937_64 rng(20261222);

int Uniform(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Letters of random case: "tReEs".
std::string MixedCaseWord(int minLength, int maxLength) {
    std::string word;
    int length = Uniform(minLength, maxLength);
    for (int i = 0; i < length; ++i) {
        char c = static_cast<char>('a' + Uniform(0, 25));
        if (Uniform(0, 2) == 0) c = static_cast<char>(c - 'a' + 'A');
        word += c;
    }
    return word;
}

std::string Numbered(const std::string& prefix, int number, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", digits, number);
    return prefix + buffer;
}

void MakeDir(const fs::path& path) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        throw std::runtime_error("mkdir " + path.string() + ": " + std::strerror(errno));
}

// A file of the given size (sparse) and last-write time.
void MakeFile(int dirFd, const std::string& name, off_t size, time_t mtime) {
    int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("create " + name + ": " + std::strerror(errno));
    bool ok = ftruncate(fd, size) == 0;
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ok = ok && futimens(fd, times) == 0;
    close(fd);
    if (!ok) throw std::runtime_error("size or time of " + name + ": " + std::strerror(errno));
}

void MakeFiles(const fs::path& dir, const std::string& stem, int count) {
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) throw std::runtime_error("open " + dir.string());
    for (int i = 0; i < count; ++i)
        MakeFile(dirFd, Numbered(stem, i, 2) + ".TXT", Uniform(0, 4000), 1600000000 + i * 7);
    close(dirFd);
}

// Marks a folder hidden (2) or system (4) the way Windows-compatible servers do.
bool SetDosAttributes(const fs::path& path, int attributes) {
    char value[8];
    std::snprintf(value, sizeof value, "0x%x", attributes);
    return setxattr(path.c_str(), "user.DOSATTRIB", value, std::strlen(value), 0) == 0;
}

// A folder that the tree must never show, with a subfolder so that showing it would matter.
void MakeInvisibleFolder(const fs::path& path, int dosAttributes, bool& xattrWarned) {
    MakeDir(path);
    MakeDir(path / "Inside");
    if (dosAttributes && !SetDosAttributes(path, dosAttributes) && !xattrWarned) {
        std::fprintf(stderr, "note: no user.DOSATTRIB here; those folders stay visible\n");
        xattrWarned = true;
    }
}

void BuildTree(const fs::path& root) {
    bool xattrWarned = false;
    MakeDir(root);
    MakeFiles(root, "Readme", 25);
    for (int i = 0; i < 4; ++i) {
        MakeInvisibleFolder(root / Numbered(".Config", i, 1), 0, xattrWarned);
        MakeInvisibleFolder(root / Numbered("Secret", i, 1), 0x2, xattrWarned);
    }
    for (int i = 0; i < 2; ++i)
        MakeInvisibleFolder(root / Numbered("System", i, 1), 0x4, xattrWarned);

    for (int f = 0; f < kFirstLevelFolders; ++f) {
        fs::path folder = root / Numbered(MixedCaseWord(3, 9), f, 4);
        MakeDir(folder);
        for (int s = 0; s < kSubfoldersEach; ++s)
            MakeDir(folder / Numbered(MixedCaseWord(2, 10), s, 2));
        MakeFiles(folder, "Notes", 3);
        if (f % 40 == 0) {
            MakeInvisibleFolder(folder / ".git", 0, xattrWarned);
            MakeInvisibleFolder(folder / "Hidden", 0x2, xattrWarned);
        }
    }
}

// Mostly small files, some large, a few of 2 GiB and more (their 32-bit size is negative).
off_t VariedSize(int index) {
    if (index % 50000 == 7) return (off_t{1} << 31) + Uniform(0, 1 << 30);
    int bucket = Uniform(0, 99);
    if (bucket < 4) return 0;
    if (bucket < 70) return Uniform(1, 8191);
    if (bucket < 95) return Uniform(8192, 999999);
    return Uniform(1000000, 99999999);
}

void BuildFiles(const fs::path& root) {
    static const char* const extensions[] = {"TXT", "dat", "Log", "jpg", "CPP", "h", "md"};
    MakeDir(root);
    fs::path many = root / "Many";
    MakeDir(many);
    int dirFd = open(many.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) throw std::runtime_error("open " + many.string());
    const time_t from = 788918400;  // 1995-01-01
    const time_t to = 1767139200;   // 2025-12-31
    for (int i = 0; i < kManyFiles; ++i) {
        std::string name = Numbered(MixedCaseWord(3, 10), i, 6) + "." + extensions[i % 7];
        if (i % 1000 == 999) name = "." + name;  // hidden files are counted and listed too
        time_t mtime = from + static_cast<time_t>(rng() % static_cast<uint64_t>(to - from));
        MakeFile(dirFd, name, VariedSize(i), mtime);
        if (i % 50000 == 49999) std::fprintf(stderr, "  %d files\n", i + 1);
    }
    close(dirFd);
}

void BuildWide(const fs::path& root) {
    MakeDir(root);
    for (int f = 0; f < kWideFolders; ++f) {
        fs::path folder = root / Numbered(MixedCaseWord(3, 9), f, 6);
        MakeDir(folder);
        if (f % 1000 == 0)
            for (int s = 0; s < 2; ++s) MakeDir(folder / Numbered(MixedCaseWord(2, 8), s, 1));
    }
}

void BuildExpand(const fs::path& root) {
    MakeDir(root);
    MakeDir(root / "Other");
    fs::path big = root / "Big";
    MakeDir(big);
    for (int c = 0; c < kBigChildren; ++c) {
        fs::path child = big / Numbered(MixedCaseWord(3, 9), c, 4);
        MakeDir(child);
        for (int g = 0; g < kBigGrandchildren; ++g)
            MakeDir(child / Numbered(MixedCaseWord(2, 8), g, 1));
    }
}

void BuildChain(const fs::path& root) {
    MakeDir(root);
    fs::path level = root / "Chain";
    MakeDir(level);
    for (int i = 1; i <= kChainLevels; ++i) {
        level /= Numbered("L", i, 3);
        MakeDir(level);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "tree" && kind != "files" && kind != "wide" && kind != "expand" &&
        kind != "chain") {
        std::fprintf(stderr, "usage: %s tree|files|wide|expand|chain DIR\n", argv[0]);
        return 2;
    }
    const fs::path target = argv[2];
    const fs::path stamp = target.string() + ".stamp";
    const fs::path partial = target.string() + ".partial";
    {
        std::ifstream in(stamp);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text == kStampText && fs::is_directory(target)) return 0;
    }
    try {
        std::fprintf(stderr, "building the %s fixture in %s\n", kind.c_str(), target.c_str());
        fs::remove_all(partial);
        fs::remove_all(target);
        fs::remove(stamp);
        fs::create_directories(partial.parent_path());
        if (kind == "tree")
            BuildTree(partial);
        else if (kind == "files")
            BuildFiles(partial);
        else if (kind == "wide")
            BuildWide(partial);
        else if (kind == "chain")
            BuildChain(partial);
        else
            BuildExpand(partial);
        fs::rename(partial, target);
        std::ofstream(stamp) << kStampText;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_fixture: %s\n", e.what());
        return 1;
    }
    return 0;
}
