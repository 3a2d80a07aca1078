// libFuzzer target for the drive path resolver with the directory change and the file search
// behind it, on a small folder tree in a temporary folder reached through a drive table.
// The input is a directory to change to, a newline, and a path to resolve and search.
// Checks: a resolved path stays below its drive's root and resolves again to itself; the current
// directory is always one the resolver can name again; every name the search delivers resolves
// to an entry that exists.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fuzz_support.h"
#include "kernel/drives.h"
#include "kernel/paths.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"

namespace {

namespace fs = std::filesystem;
const char* const kTarget = "drive paths";

fs::path gFixture;

void MakeFile(const fs::path& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) fuzz::Fail(kTarget, "cannot create " + path.string());
    std::fclose(f);
}

// C: and D: hold folders spelled in mixed case, names differing only in case, a name holding a
// backslash, links inside, out of the drive and in a loop; E: has no medium, F:'s folder is
// missing.
std::vector<host::TDriveEntry> MakeFixture() {
    char name[] = "/tmp/ludrane-fuzz-paths-XXXXXX";
    if (!mkdtemp(name)) fuzz::Fail(kTarget, "cannot create the fixture folder");
    gFixture = name;
    const fs::path c = gFixture / "c", d = gFixture / "d";
    fs::create_directories(c / "Windows" / "System");
    fs::create_directories(c / "Program Files" / "Kit");
    fs::create_directories(c / "Dup");
    fs::create_directories(c / "dup");
    fs::create_directories(d / "Data" / "deep" / "deeper");
    MakeFile(c / "Windows" / "win.ini");
    MakeFile(c / "a\\b.txt");
    MakeFile(c / "DUP.txt");
    MakeFile(d / "Data" / "read me");
    fs::create_symlink("Windows", c / "link");
    fs::create_symlink(d, c / "out");
    fs::create_symlink("loop", c / "loop");
    fs::create_symlink("..", c / "Windows" / "up");
    std::atexit([] { fs::remove_all(gFixture); });
    return {{'C', host::DRIVE_FIXED, c.string(), "SYSTEM"},
            {'D', host::DRIVE_REMOTE, d.string(), "DATA"},
            {'E', host::DRIVE_CDROM, "", ""},
            {'F', host::DRIVE_REMOVABLE, (gFixture / "missing").string(), ""}};
}

bool Below(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string RootOf(char letter) {
    const host::TDriveEntry* drive = host::FindDrive(letter);
    if (!drive) fuzz::Fail(kTarget, std::string("no drive ") + letter);
    return fs::weakly_canonical(drive->Folder).string();
}

void CheckResolved(const std::string& path, const host::THostPath& r) {
    if (!r.Drive) return;
    if (!Below(r.Path, RootOf(r.Drive)))
        fuzz::Fail(kTarget, "'" + path + "' resolves outside its drive: " + r.Path);
    if (r.IsRoot != (r.Path == RootOf(r.Drive)))
        fuzz::Fail(kTarget, "'" + path + "' is a root or not, wrongly: " + r.Path);
    std::optional<host::THostPath> again = host::ResolveDrivePath(r.DrivePath);
    if (!again || again->Path != r.Path)
        fuzz::Fail(kTarget, "'" + r.DrivePath + "' (from '" + path + "') resolves to " +
                                (again ? again->Path : std::string("nothing")) + ", not " + r.Path);
}

void CheckCurrentDirectory() {
    const std::string current = host::CurrentDirectoryPath();
    std::optional<host::THostPath> r = host::ResolveDrivePath(current);
    char cwd[4096];
    if (!r || !getcwd(cwd, sizeof cwd) || fs::weakly_canonical(r->Path) != fs::path(cwd))
        fuzz::Fail(kTarget, "the current directory '" + current + "' does not name itself");
}

// The folder part of a search path, with its trailing separator.
std::string FolderOf(const std::string& path) {
    const size_t at = path.find_last_of("\\/");
    if (at != std::string::npos) return path.substr(0, at + 1);
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return std::string();
}

void Search(const std::string& path) {
    host::TSearchRec f;
    int entries = 0;
    for (int rc = host::FindFirst(path, host::faAnyFile, f); rc == 0 && entries < 32;
         rc = host::FindNext(f), ++entries) {
        if (f.Name.empty() || f.Name.find('\\') != std::string::npos)
            fuzz::Fail(kTarget, "the search of '" + path + "' delivers the name '" + f.Name + "'");
        if (f.Name == "." || f.Name == "..") continue;
        const std::string entry = FolderOf(path) + f.Name;
        std::optional<host::THostPath> r = host::ResolveDrivePath(entry);
        struct stat st;
        if (!r || lstat(r->Path.c_str(), &st) != 0)
            fuzz::Fail(kTarget, "'" + entry + "' from the search of '" + path + "' is not there");
    }
    host::FindClose(f);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    host::SetDriveTable(MakeFixture());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024) return 0;
    const std::string input = fuzz::Text(data, size);
    const size_t newline = input.find('\n');
    const std::string directory = input.substr(0, newline);
    const std::string path =
        newline == std::string::npos ? std::string() : input.substr(newline + 1);
    if (host::SetCurrentDirectoryPath("C:\\") != 0) fuzz::Fail(kTarget, "cannot return to C:\\");
    try {
        host::ChDir(directory);
    } catch (const host::EInOutError&) {
    } catch (const std::exception& e) {
        fuzz::Fail(kTarget, e.what());
    }
    CheckCurrentDirectory();
    int error = 0;
    std::optional<host::THostPath> r = host::ResolveDrivePath(path, error);
    if (r)
        CheckResolved(path, *r);
    else if (error == 0)
        fuzz::Fail(kTarget, "'" + path + "' fails without an error code");
    Search(path);
    return 0;
}
