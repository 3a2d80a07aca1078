#pragma once
// A small user-space file system of the tests' own, served by threads of the test process, whose
// requests can be held on demand: a network server that stops answering, for real.
//
// It is mounted on a fresh folder below the temporary folder and unmounted (lazily) when it
// goes, on failure too; mounts left behind by a test process that died are unmounted when the
// next one is created. Nothing is cached by the kernel, so every lookup, attribute read, folder
// read and volume query reaches the file system.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct fuse_session;

namespace testsupport {

// How long action took.
std::chrono::milliseconds TimeOf(const std::function<void()>& action);

class BlockingFileSystem {
  public:
    // Why no such file system can be mounted here (no /dev/fuse), or empty when one can.
    static std::string Unavailable();

    BlockingFileSystem();  // mounts an empty tree; Error() tells why it is not mounted
    ~BlockingFileSystem();
    BlockingFileSystem(const BlockingFileSystem&) = delete;
    BlockingFileSystem& operator=(const BlockingFileSystem&) = delete;

    bool Mounted() const { return FSession != nullptr; }
    const std::string& Error() const { return FError; }
    const std::string& MountPoint() const { return FMountPoint; }

    // Adds a folder or a file (and the folders above it); "a/b" is below the root.
    void AddFolder(const std::string& path);
    void AddFile(const std::string& path, uint64_t size);

    // From Block until Release, every request waits.
    void Block();
    void Release();
    int Waiting() const;      // requests waiting now
    int MostWaiting() const;  // the most requests that waited at once since Block
    uint64_t Requests() const;

  private:
    struct TNode {
        uint64_t Parent = 0;
        std::string Name;
        bool IsFolder = true;
        uint64_t Size = 0;
    };
    friend struct BlockingFsOps;

    uint64_t Add(const std::string& path, bool isFolder, uint64_t size);
    void WaitWhileBlocked();
    bool Find(uint64_t ino, TNode& node) const;
    uint64_t Lookup(uint64_t parent, const std::string& name) const;
    std::map<std::string, uint64_t> Children(uint64_t parent) const;

    mutable std::mutex FLock;
    std::condition_variable FReleased;
    std::map<uint64_t, TNode> FNodes;
    bool FBlocked = false;
    int FWaiting = 0;
    int FMostWaiting = 0;
    uint64_t FRequests = 0;

    std::string FMountPoint;
    std::string FError;
    fuse_session* FSession = nullptr;
    std::thread FLoop;
    std::mutex FLoopLock;
    std::condition_variable FLoopEnded;
    bool FLoopDone = false;
};

}  // namespace testsupport
