// Hostile folders: whatever lies on disk, execute, a click, the count, the listing and the file
// search finish without a crash or a hang, and a click makes current the folder the clicked node
// names or none at all.
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>

#include "controls/qt/qtcontrols.h"
#include "kernel/paths.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/strings.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

using Ludrane::doShowFileDate;
using Ludrane::doShowFileList;
using Ludrane::doShowFileSize;

constexpr uid_t NobodyId = 65534;
// A plain pointer to a literal, which the signal handler can read without allocating. It is set
// before the alarm of its case is started.
const char* gCaseName = "";

// A hang shows up as the case that did not finish, not as the suite's time-out.
void OnAlarm(int) {
    // A signal handler may call write and _exit, but not stream output or exit. The length leaves
    // out the terminating zero.
    const char prefix[] = "hostile folder case hangs: ";
    [[maybe_unused]] ssize_t n = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    n = write(STDERR_FILENO, gCaseName, std::strlen(gCaseName));
    n = write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

// Calls Visit(parent folder, name, is a folder) for everything below the folder Fd, deepest
// first, without building paths, so that chains longer than PATH_MAX are reached too. Opening
// up gives every folder mode 755 before it is entered.
template <typename F>
void WalkBelow(int fd, bool openUp, F&& visit) {
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // fd stays usable for the calls below.
    DIR* dir = fdopendir(dup(fd));
    if (!dir) return;
    // The names are collected and the stream closed before going deeper. Visit can then delete
    // entries without disturbing the reading, and a deep chain keeps fewer descriptors open.
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        struct stat st;
        // Links are not followed, so a link to a folder counts as a plain entry and the walk
        // neither leaves the tree nor runs in circles.
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            entries.emplace_back(e->d_name, S_ISDIR(st.st_mode));
    }
    closedir(dir);
    for (const auto& [name, isDir] : entries) {
        if (isDir) {
            if (openUp) fchmodat(fd, name.c_str(), 0755, 0);
            int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (child >= 0) {
                WalkBelow(child, openUp, visit);
                close(child);
            }
        }
        // Called after the level below is done, so a folder is already empty when it is to be
        // removed. A folder that could not be opened is still visited.
        visit(fd, name, isDir);
    }
}

void RemoveBelow(const fs::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    // Removes what lies below the folder and leaves the folder itself. unlinkat needs AT_REMOVEDIR
    // for a folder and refuses it for other entries.
    WalkBelow(fd, true, [](int parent, const std::string& name, bool isDir) {
        unlinkat(parent, name.c_str(), isDir ? AT_REMOVEDIR : 0);
    });
    close(fd);
}

// Hands a tree to the unprivileged user (modes are kept: a folder of mode 000 stays closed).
void GiveToNobody(const fs::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // For a link the owner of the link itself changes, not that of its target.
    WalkBelow(fd, false, [](int parent, const std::string& name, bool) {
        fchownat(parent, name.c_str(), NobodyId, NobodyId, AT_SYMLINK_NOFOLLOW);
    });
    // The walk visits what lies below, so the top folder needs a call of its own.
    fchown(fd, NobodyId, NobodyId);
    close(fd);
}

// Permissions bind root only when it acts as another user: as root, the effective user becomes
// nobody for the guard's lifetime (every thread, through the C library), and root again after.
class WithoutPrivileges {
  public:
    WithoutPrivileges() : FWasRoot(geteuid() == 0) {
        // The group goes first, because after giving up the user the process may no longer change
        // its group.
        if (FWasRoot && (setegid(NobodyId) != 0 || seteuid(NobodyId) != 0))
            ADD_FAILURE() << "cannot act as nobody: " << std::strerror(errno);
    }
    ~WithoutPrivileges() {
        // The reverse order: being root again is what allows the group to be restored. If that
        // fails the program ends, since the remaining tests would run as the wrong user.
        if (FWasRoot && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
    }
    // A copy would restore root when it is destroyed, while the first guard is still in use.
    WithoutPrivileges(const WithoutPrivileges&) = delete;
    WithoutPrivileges& operator=(const WithoutPrivileges&) = delete;

  private:
    bool FWasRoot;
};

// Works from one descriptor to the next, since a path to the lower levels would be too long for
// the system. With 24 levels and 240 letters, a name has 241 or 242 bytes, within the limit of
// 255, and the chain comes to more than 5,800 bytes against a PATH_MAX of 4096.
void MakeDeepChain(const fs::path& top, int levels, size_t nameLength) {
    int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < levels; ++i) {
        const std::string name = std::to_string(i) + std::string(nameLength, 'd');
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0) << std::strerror(errno);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        // Closed before the check, so the parent is not left open when the check ends the
        // function.
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);
}

void MakeSocket(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, which leaves room for the terminating zero that strcpy adds.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The entry made by bind stays in the folder after the descriptor is closed.
    close(fd);
}

// Every entry the file search delivers below a drive path, a bounded number of levels deep.
int SearchAll(const std::string& folder, int depth) {
    int entries = 0;
    host::TSearchRec rec;
    // The limit also counts what the levels below returned, so links in a loop cannot make the
    // search endless. A call adds at most 64 to the result of one deeper level: depth 0 gives up
    // to 64, depth 8 up to 9 * 64 = 576.
    for (int rc = host::FindFirst(folder + "\\*.*", host::faAnyFile, rec); rc == 0 && entries < 64;
         rc = host::FindNext(rec)) {
        // Following these two would search the same folder or its parent again.
        if (rec.Name == "." || rec.Name == "..") continue;
        ++entries;
        if ((rec.Attr & host::faDirectory) && depth > 0)
            entries += SearchAll(folder + "\\" + rec.Name, depth - 1);
    }
    host::FindClose(rec);
    return entries;
}

std::string WorkingDirectory() {
    // Gives an empty string when the path does not fit the buffer, which can happen inside the
    // deep chain. FolderNamed likewise gives an empty string when realpath fails.
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The physical folder a drive path names now, or empty when there is none.
std::string FolderNamed(const std::string& drivePath) {
    std::optional<host::THostPath> host = host::ResolveDrivePath(drivePath);
    if (!host) return "";
    char resolved[PATH_MAX];
    // Links are resolved because getcwd also reports the physical folder; otherwise the two could
    // not be compared for a folder reached through a link.
    return realpath(host->Path.c_str(), resolved) ? resolved : "";
}

class HostileFolderTest : public ShownSorvaneTest {
  protected:
    HostileFolderTest() {
        // Lets other users read and enter the top folder, without which the tests could not reach
        // their folders as nobody.
        fs::permissions(Temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
        Tree->SetListOptions({doShowFileList, doShowFileSize, doShowFileDate});
        host::qt::ViewOf(Tree)->setIndentation(2);  // the deepest node clicked still lies in view
        Tree->SetOnChangeDirectory([this](host::String dir) { Changed.push_back(dir); });
        Tree->SetOnDriveNotAvailable([this](host::String dir) { Failed.push_back(dir); });
        std::signal(SIGALRM, OnAlarm);
    }
    ~HostileFolderTest() override {
        // The alarm is stopped first, so that a slow clean-up is not reported as a hanging case.
        alarm(0);
        std::signal(SIGALRM, SIG_DFL);
        // Removes closed folders and chains too long for a path, which this walk can open up and
        // reach.
        RemoveBelow(Temp.path());
    }

    // The node below "C: " reached through Captions (in any case), expanding on the way; "*" takes
    // the first child, as deep as the tree goes (up to 40 levels).
    host::TTreeNode* Reach(const std::vector<std::string>& captions) {
        host::TTreeNode* node = FindNode(*Tree, {"C: "});
        for (const std::string& caption : captions) {
            if (!node) return nullptr;
            // Expanding loads the next level, so without it the search would run out of nodes
            // after the levels that execute loaded.
            node->Expand(false);
            if (caption == "*") {
                // The limit ends the descent where links in a loop would supply children without
                // end.
                for (int level = 0; level < 40 && node->getFirstChild(); ++level) {
                    node = node->getFirstChild();
                    node->Expand(false);
                }
                return node;
            }
            host::TTreeNode* next = nullptr;
            for (auto* c = node->getFirstChild(); c && !next; c = node->GetNextChild(c))
                if (host::AnsiCompareText(c->Text(), caption) == 0) next = c;
            node = next;
        }
        return node;
    }

    std::vector<std::string> Changed, Failed;
};

struct HostileCase {
    const char* name;
    std::function<void(const fs::path& c, const fs::path& outside)> make;
    std::vector<std::string> click;  // captions below "C: "
    // Without a value both outcomes are accepted; the loop below still checks that the event and
    // the folder agree.
    std::optional<bool> enters;      // whether the click makes the folder current
    // A value of -1 means the number is not checked.
    int files = -1;                  // what the click counts there, when it enters
    std::function<void(const fs::path& c)> between = nullptr;  // after execute, before the click
    int64_t bytes = -1;  // what the click counts in bytes there, when it enters
};

TEST_F(HostileFolderTest, NoCrashNoHangAndNoOtherFolderMadeCurrent) {
    // Asked before the guard takes effect, as the effective user is nobody while it lives.
    const bool root = geteuid() == 0;
    const std::string name255(255, 'n');
    const HostileCase cases[] = {
        {"folder nobody may open",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Locked/Inner");
             // The mode is set last, since Inner could not be created in a closed folder by an
             // ordinary user.
             chmod((c / "Locked").c_str(), 0);
         },
         {"Locked"},
         false},
        {"folder that can be listed but not entered",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Listed/Inner");
             // Read permission without search permission: the names can be read, but the folder
             // cannot be made current.
             chmod((c / "Listed").c_str(), 0444);
         },
         {"Listed"},
         false},
        {"folder that can be entered but not listed",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Blind/Inner");
             // The opposite case: the folder can be made current, but its names cannot be read, so
             // the click succeeds and counts 0.
             chmod((c / "Blind").c_str(), 0111);
         },
         {"Blind"},
         true,
         0},
        {"folder deleted after execute",
         [](const fs::path& c, const fs::path&) { fs::create_directories(c / "Gone/Inner"); },
         {"Gone"},
         false,
         -1,
         [](const fs::path& c) { fs::remove_all(c / "Gone"); }},
        {"folder renamed after execute",
         [](const fs::path& c, const fs::path&) { fs::create_directories(c / "Old/Inner"); },
         {"Old", "Inner"},
         false,
         -1,
         [](const fs::path& c) { fs::rename(c / "Old", c / "New"); }},
        {"links in a loop",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Loop");
             // A link to its own folder, so each step through self leads back to Loop. The other
             // three links never resolve: ping and pong name each other, and Loop/Loop names
             // itself. These three are counted as files, while self is a folder.
             fs::create_symlink(".", c / "Loop/self");
             fs::create_symlink("pong", c / "Loop/ping");
             fs::create_symlink("ping", c / "Loop/pong");
             fs::create_symlink("Loop", c / "Loop/Loop");
         },
         {"Loop", "self", "self", "self"},
         true,
         3},
        {"link that leaves the drive",
         [](const fs::path& c, const fs::path& outside) {
             fs::create_directories(outside / "Elsewhere/Sub");
             std::ofstream(outside / "Elsewhere/far.txt") << "far";
             // The target lies beside the folder that serves as C:, yet the click is expected to
             // enter it. The count of 1 is far.txt, as Sub is a folder.
             fs::create_symlink(outside / "Elsewhere", c / "Away");
         },
         {"Away"},
         true,
         1},
        {"fifo, socket and device node",
         [root](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Special");
             ASSERT_EQ(mkfifo((c / "Special/pipe").c_str(), 0644), 0);
             MakeSocket(c / "Special/sock");
             // Only root may create a device node, so the expected count is 3 as root and 2
             // otherwise.
             if (root) {
                 ASSERT_EQ(mknod((c / "Special/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
             }
         },
         {"Special"},
         true,
         root ? 3 : 2},
        {"invalid UTF-8 in a name",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Names/\xff\xfe\xc3(");
             std::ofstream(c / "Names/\xff\xfe\xc3(/\x80.txt") << "x";
         },
         {"Names", "\xff\xfe\xc3("},
         true,
         1},
        {"control characters in a name",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Names/tab\tline\nescape\x1b[31m");
         },
         {"Names", "tab\tline\nescape\x1b[31m"},
         true,
         0},
        {"a name of 255 bytes",
         [&](const fs::path& c, const fs::path&) {
             fs::create_directories(c / name255 / name255);
             // 251 letters and the four characters of the extension make 255 bytes, the longest
             // name a file may have here.
             std::ofstream(c / name255 / (std::string(251, 'f') + ".txt")) << "x";
         },
         {name255},
         true,
         1},
        {"a chain deeper than PATH_MAX",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Deep");
             MakeDeepChain(c / "Deep", 24, 240);
         },
         {"Deep", "*"},
         std::nullopt},
        {"sparse file over 4 GiB",
         [](const fs::path& c, const fs::path&) {
             fs::create_directories(c / "Sparse");
             int fd = open((c / "Sparse/big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
             ASSERT_GE(fd, 0);
             // Sets the length without writing data, so the file takes hardly any space. The size
             // is 5,368,709,121 bytes; cut to 32 bits it would read 1,073,741,825.
             EXPECT_EQ(ftruncate(fd, (off_t{5} << 30) + 1), 0);
             close(fd);
         },
         {"Sparse"},
         true,
         1,
         nullptr,
         (int64_t{5} << 30) + 1},
    };

    int index = 0;
    for (const HostileCase& cs : cases) {
        SCOPED_TRACE(cs.name);
        gCaseName = cs.name;
        // Each case gets its own pair of folders, numbered alike; the index moves on after the
        // second use.
        const fs::path c = Folder("c" + std::to_string(index));
        const fs::path outside = Folder("outside" + std::to_string(index++));
        cs.make(c, outside);
        // Comes after make and while still root. Nobody then owns the folders, so their owner
        // permissions apply, and the step between execute and click can delete or rename them.
        if (root) GiveToNobody(Temp.path());
        UseDrives({Drive('C', host::DRIVE_FIXED, c)});
        Changed.clear();
        Failed.clear();
        alarm(60);
        {
            // The guard ends with this block, so the next case can again create device nodes and
            // change owners as root.
            WithoutPrivileges nobody;
            Tree->execute();
            // The tree keeps the nodes it read before, so the click meets a folder that is gone or
            // has another name.
            if (cs.between) cs.between(c);
            host::TTreeNode* node = Reach(cs.click);
            ASSERT_NE(node, nullptr) << Dump(*Tree);
            const std::string path = Tree->GetFullTreePathName(node);
            // Starts from the drive's root, which none of the cases click, so an unchanged working
            // directory afterwards means the click entered nothing.
            ASSERT_EQ(host::SetCurrentDirectoryPath("C:\\"), 0);
            const std::string before = WorkingDirectory();
            // Resolved before the click, so the expected folder does not depend on what the click
            // does to the current directory.
            const std::string named = FolderNamed(path);

            Click(node);
            const std::string after = WorkingDirectory();
            // One event must fit the result: the failure event with the clicked path if nothing
            // changed, otherwise the change event and exactly the folder this path named.
            if (after == before) {
                EXPECT_EQ(Failed, std::vector<std::string>{path});
            } else {
                EXPECT_EQ(after, named) << "clicked " << path;
                EXPECT_EQ(Changed, std::vector<std::string>{path});
            }
            if (cs.enters) {
                EXPECT_EQ(after != before, *cs.enters) << "clicked " << path;
            }
            if (cs.enters.value_or(false) && cs.files >= 0) {
                EXPECT_EQ(Tree->FileCount(), cs.files);
                EXPECT_EQ(List->Items()->Count(), cs.files);
            }
            if (cs.bytes >= 0) {
                EXPECT_EQ(Tree->TotalSize(), cs.bytes);
                // Ends the test if the row is missing, because the next check reads the first row.
                ASSERT_EQ(List->Items()->Count(), 1);
                EXPECT_EQ(List->Items()->Item(0)->SubItems().Strings(0),
                          host::FormatFloat("#,##0", static_cast<double>(cs.bytes)));
            }
            Tree->CountFiles();
            // Listing a folder that cannot be entered may raise this exception. Another type is
            // not caught and fails the test.
            try {
                Tree->ListFiles();
            } catch (const host::EInOutError&) {
            }
            SearchAll("C:", 8);
            // Rebuilds once more from wherever the click left the current directory, still under
            // the alarm.
            Tree->execute();
        }
        // Stops the clock before the next case creates its folders and starts its own 60 seconds.
        alarm(0);
    }
}

}  // namespace
}  // namespace sorvanetest
