// Serves an in-memory tree as a FUSE mount whose requests can be held on demand. The constructor
// clears mounts of dead processes, mounts a fresh folder and starts a thread running the libfuse
// loop, which calls the static handlers; these find their object through the session's user data.
// Handlers that read the tree first pass WaitWhileBlocked, then copy what they need through Find,
// Lookup or Children, and reply. FLock guards the tree and the counters, shared by test and loop
// threads; FLoopLock guards only the news that the loop has ended, which the destructor waits for.
#define FUSE_USE_VERSION 312
#include "support/blocking_fs.h"

#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace testsupport {

namespace {

constexpr const char* kPrefix = "blocking-fs-";

std::string MountPrefix() {
    return (std::filesystem::temp_directory_path() / kPrefix).string();
}

// Lazy (-z) detaches the mount point at once even while something still uses it. The quotes keep a
// path with spaces one shell argument.
void LazyUnmount(const std::string& mountPoint) {
    std::string command = "fusermount3 -uz '" + mountPoint + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        // Not mounted (any more); nothing to do.
    }
}

// The mount points in the mount table that start with prefix.
std::vector<std::string> MountsBelow(const std::string& prefix) {
    std::vector<std::string> found;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string skip, mountPoint;
        // The mount point is the fifth field: in "36 35 0:52 / /tmp/blocking-fs-42-1 rw" the four
        // skips drop 36, 35, 0:52 and the root "/".
        fields >> skip >> skip >> skip >> skip >> mountPoint;
        if (mountPoint.compare(0, prefix.size(), prefix) == 0) found.push_back(mountPoint);
    }
    return found;
}

// Mounts of test processes that died without unmounting: their folder names hold their pid.
void UnmountLeftovers() {
    const std::string prefix = MountPrefix();
    for (const std::string& mountPoint : MountsBelow(prefix)) {
        // strtol stops at the dash before the serial number, so "blocking-fs-42-1" gives 42.
        const long pid = std::strtol(mountPoint.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 only probes whether the process exists. A failure other than ESRCH, such as
        // EPERM for another user's process, means it lives and keeps its mount. The test for pid
        // <= 0 comes first because kill would take such a value as a process group.
        if (pid <= 0 || (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)) {
            LazyUnmount(mountPoint);
            rmdir(mountPoint.c_str());
        }
    }
}

}  // namespace

// Measured on the steady clock, so a change of the system time cannot distort it. Fractions are
// cut off: 1.9 ms counts as 1.
std::chrono::milliseconds TimeOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// The libfuse callbacks, static because the operations table takes plain function pointers. Being
// a friend of BlockingFileSystem lets them use its private lookups. None may hold FLock while
// calling these, since each locks it itself.
struct BlockingFsOps {
    using TNode = BlockingFileSystem::TNode;

    static BlockingFileSystem& Fs(fuse_req_t req) {
        return *static_cast<BlockingFileSystem*>(fuse_req_userdata(req));
    }

    static void Attributes(uint64_t ino, const TNode& node, struct stat& st) {
        st = {};
        st.st_ino = ino;
        st.st_mode = node.IsFolder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        st.st_nlink = node.IsFolder ? 2 : 1;
        st.st_size = static_cast<off_t>(node.Size);
        st.st_uid = getuid();
        st.st_gid = getgid();
        st.st_mtime = 1577880000;  // 1 January 2020, 12:00 UTC
    }

    // Without readdirplus the kernel lists names through ReadDir and asks for an entry's
    // attributes separately, so those requests can be held and counted too.
    static void Init(void*, fuse_conn_info* conn) { conn->want &= ~FUSE_CAP_READDIRPLUS; }

    static void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name) {
        BlockingFileSystem& fs = Fs(req);
        fs.WaitWhileBlocked();
        TNode node;
        const uint64_t ino = fs.Lookup(parent, name);
        // Lookup and Find lock separately, which is fine because nodes are never removed: an inode
        // number once found stays valid. 0 means no such name, as numbers start at the root's.
        if (!ino || !fs.Find(ino, node)) {
            fuse_reply_err(req, ENOENT);
            return;
        }
        fuse_entry_param entry{};
        entry.ino = ino;
        Attributes(ino, node, entry.attr);
        fuse_reply_entry(req, &entry);  // timeouts 0: nothing is cached
    }

    static void GetAttr(fuse_req_t req, fuse_ino_t ino, fuse_file_info*) {
        BlockingFileSystem& fs = Fs(req);
        fs.WaitWhileBlocked();
        TNode node;
        if (!fs.Find(ino, node)) {
            fuse_reply_err(req, ENOENT);
            return;
        }
        struct stat st;
        Attributes(ino, node, st);
        fuse_reply_attr(req, &st, 0);
    }

    static void OpenDir(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi) {
        BlockingFileSystem& fs = Fs(req);
        fs.WaitWhileBlocked();
        TNode node;
        if (!fs.Find(ino, node) || !node.IsFolder) {
            fuse_reply_err(req, ENOTDIR);
            return;
        }
        fuse_reply_open(req, fi);
    }

    // The kernel calls this repeatedly, passing the offset of the last entry it took, until a
    // reply is empty. The list is rebuilt on each call; Children sorts by name, so positions agree
    // between calls as long as the folder does not change.
    static void ReadDir(fuse_req_t req, fuse_ino_t ino, size_t size, off_t offset,
                        fuse_file_info*) {
        BlockingFileSystem& fs = Fs(req);
        fs.WaitWhileBlocked();
        TNode self;
        if (!fs.Find(ino, self)) {
            fuse_reply_err(req, ENOENT);
            return;
        }
        std::vector<std::pair<std::string, uint64_t>> entries{{".", ino}, {"..", self.Parent}};
        for (const auto& [name, child] : fs.Children(ino)) entries.emplace_back(name, child);
        std::vector<char> buffer(size);
        size_t used = 0;
        // An entry's offset is the index of the one after it: "." carries 1 and ".." carries 2, so
        // a call with offset 2 resumes at the first child.
        for (size_t i = static_cast<size_t>(offset); i < entries.size(); ++i) {
            struct stat st {};
            TNode node;
            st.st_ino = entries[i].second;
            st.st_mode = fs.Find(entries[i].second, node) && !node.IsFolder ? S_IFREG : S_IFDIR;
            size_t need =
                fuse_add_direntry(req, buffer.data() + used, size - used, entries[i].first.c_str(),
                                  &st, static_cast<off_t>(i + 1));
            // An entry that does not fit is not written; fuse_add_direntry only returns the size
            // it needs. It then opens the next call's reply.
            if (need > size - used) break;
            used += need;
        }
        fuse_reply_buf(req, buffer.data(), used);
    }

    // OpenDir allocates nothing, so only the reply is due. This neither waits nor counts as a
    // request: closing a folder goes through even while blocked.
    static void ReleaseDir(fuse_req_t req, fuse_ino_t, fuse_file_info*) { fuse_reply_err(req, 0); }

    static void StatFs(fuse_req_t req, fuse_ino_t) {
        Fs(req).WaitWhileBlocked();
        // The block counts stay 0, so the volume reports neither total nor free space.
        struct statvfs st {};
        st.f_bsize = 4096;
        st.f_namemax = 255;
        fuse_reply_statfs(req, &st);
    }

    static void GetXattr(fuse_req_t req, fuse_ino_t, const char*, size_t) {
        Fs(req).WaitWhileBlocked();
        fuse_reply_err(req, ENOSYS);  // keeps no user attributes
    }

    static fuse_lowlevel_ops Table() {
        fuse_lowlevel_ops ops{};
        ops.init = Init;
        ops.lookup = Lookup;
        ops.getattr = GetAttr;
        ops.opendir = OpenDir;
        ops.readdir = ReadDir;
        ops.releasedir = ReleaseDir;
        ops.statfs = StatFs;
        ops.getxattr = GetXattr;
        return ops;
    }
};

std::string BlockingFileSystem::Unavailable() {
    // Only opening the device is tried here. The mount itself can still fail, which Mounted() and
    // Error() tell after construction.
    int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::string("FUSE is not available here (/dev/fuse: ") + std::strerror(errno) + ")";
    close(fd);
    return std::string();
}

BlockingFileSystem::BlockingFileSystem() {
    // The root is its own parent. Searches by parent therefore leave it out, or it would show up
    // as a nameless child of itself.
    FNodes[FUSE_ROOT_ID] = TNode{FUSE_ROOT_ID, "", true, 0};
    UnmountLeftovers();
    // Tells apart several file systems of one process, whose folders share the pid: "42-1", then
    // "42-2".
    static std::atomic<int> serial{0};
    FMountPoint = MountPrefix() + std::to_string(getpid()) + "-" + std::to_string(++serial);
    std::error_code ignored;
    std::filesystem::create_directories(FMountPoint, ignored);

    const char* argv[] = {"blocking-fs", "-o", "fsname=blocking-fs"};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(argv));
    const fuse_lowlevel_ops ops = BlockingFsOps::Table();
    fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, this);
    fuse_opt_free_args(&args);  // the session keeps its own copies of what it parsed
    if (!session) {
        FError = "cannot create the FUSE session";
        return;
    }
    if (fuse_session_mount(session, FMountPoint.c_str()) != 0) {
        FError = "cannot mount the FUSE file system on " + FMountPoint;
        fuse_session_destroy(session);
        return;
    }
    // Set only once mounted, so that Mounted() and the destructor can rely on it, and before the
    // thread starts, because the loop reads it.
    FSession = session;
    FLoop = std::thread([this] {
        fuse_loop_config* config = fuse_loop_cfg_create();
        // A held request keeps its loop thread, so this limit also bounds how many requests can
        // wait at once.
        fuse_loop_cfg_set_max_threads(config, 32);
        fuse_session_loop_mt(FSession, config);
        fuse_loop_cfg_destroy(config);
        std::lock_guard<std::mutex> guard(FLoopLock);
        // Set under the lock, so the destructor cannot miss the notification between testing the
        // flag and going to sleep.
        FLoopDone = true;
        FLoopEnded.notify_all();
    });
}

BlockingFileSystem::~BlockingFileSystem() {
    // Held handlers must answer first: as long as one waits, its loop thread cannot finish.
    Release();
    if (FSession) {
        // Unmounted lazily first: once nothing uses it the kernel ends the connection, which ends
        // the loop's reads; the session's own unmount then only closes its device.
        fuse_session_exit(FSession);
        // umount2 needs privileges; without them the fusermount3 helper does the same.
        if (umount2(FMountPoint.c_str(), MNT_DETACH) != 0) LazyUnmount(FMountPoint);
        std::unique_lock<std::mutex> lock(FLoopLock);
        const bool ended =
            FLoopEnded.wait_for(lock, std::chrono::seconds(5), [this] { return FLoopDone; });
        lock.unlock();
        if (ended) {
            FLoop.join();
            fuse_session_unmount(FSession);
            fuse_session_destroy(FSession);
        } else {
            FLoop.detach();  // still serving a user that holds on; the process end ends it
        }
    }
    // MountsBelow matches prefixes, so "blocking-fs-42-1" would also find "blocking-fs-42-10";
    // hence the exact comparison. A folder that is still a mount point cannot be removed by rmdir.
    for (const std::string& left : MountsBelow(FMountPoint))
        if (left == FMountPoint) LazyUnmount(left);
    rmdir(FMountPoint.c_str());
}

// Walks the path from the root, creating what is missing, and returns the last part's inode. In an
// empty tree "a/b" gives folder a the number 2 and b the number 3. Empty parts are skipped, so
// "/a//b" is the same path and "" yields the root. An existing entry keeps its kind and size.
uint64_t BlockingFileSystem::Add(const std::string& path, bool isFolder, uint64_t size) {
    std::lock_guard<std::mutex> guard(FLock);
    uint64_t parent = FUSE_ROOT_ID;
    std::istringstream names(path);
    std::string name;
    std::vector<std::string> parts;
    while (std::getline(names, name, '/'))
        if (!name.empty()) parts.push_back(name);
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        uint64_t found = 0;
        for (const auto& [ino, node] : FNodes)
            if (node.Parent == parent && node.Name == parts[i] && ino != FUSE_ROOT_ID) found = ino;
        if (!found) {
            // The map is ordered by inode, so its last key is the highest number in use.
            found = FNodes.rbegin()->first + 1;
            FNodes[found] = TNode{parent, parts[i], last ? isFolder : true, last ? size : 0};
        }
        parent = found;
    }
    return parent;
}

void BlockingFileSystem::AddFolder(const std::string& path) {
    Add(path, true, 0);
}

void BlockingFileSystem::AddFile(const std::string& path, uint64_t size) {
    Add(path, false, size);
}

void BlockingFileSystem::Block() {
    std::lock_guard<std::mutex> guard(FLock);
    FBlocked = true;
    // Starts a new measurement: MostWaiting covers the time since the latest Block.
    FMostWaiting = 0;
}

void BlockingFileSystem::Release() {
    std::lock_guard<std::mutex> guard(FLock);
    FBlocked = false;
    FReleased.notify_all();
}

int BlockingFileSystem::Waiting() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FWaiting;
}

int BlockingFileSystem::MostWaiting() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FMostWaiting;
}

uint64_t BlockingFileSystem::Requests() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FRequests;
}

// Counts the request whether or not it is held. Waiting gives up FLock, so Release, Add and the
// counters stay usable meanwhile; the caller must not hold FLock.
void BlockingFileSystem::WaitWhileBlocked() {
    std::unique_lock<std::mutex> lock(FLock);
    ++FRequests;
    if (!FBlocked) return;
    ++FWaiting;
    FMostWaiting = std::max(FMostWaiting, FWaiting);
    FReleased.wait(lock, [this] { return !FBlocked; });
    --FWaiting;
}

// Hands out a copy, so a handler can go on using the node without the lock while a test adds
// others.
bool BlockingFileSystem::Find(uint64_t ino, TNode& node) const {
    std::lock_guard<std::mutex> guard(FLock);
    auto found = FNodes.find(ino);
    if (found == FNodes.end()) return false;
    node = found->second;
    return true;
}

uint64_t BlockingFileSystem::Lookup(uint64_t parent, const std::string& name) const {
    std::lock_guard<std::mutex> guard(FLock);
    for (const auto& [ino, node] : FNodes)
        if (ino != FUSE_ROOT_ID && node.Parent == parent && node.Name == name) return ino;
    return 0;
}

std::map<std::string, uint64_t> BlockingFileSystem::Children(uint64_t parent) const {
    std::lock_guard<std::mutex> guard(FLock);
    std::map<std::string, uint64_t> children;
    for (const auto& [ino, node] : FNodes)
        if (ino != FUSE_ROOT_ID && node.Parent == parent) children[node.Name] = ino;
    return children;
}

}  // namespace testsupport
