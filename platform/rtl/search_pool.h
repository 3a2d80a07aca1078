#pragma once
// A few threads that examine the entries of a folder in parallel with the caller: stat and the
// DOS attribute cost a system call each, and a large folder is read several times faster when
// they overlap with each other and with the caller's own work on the entries already read.
#include <atomic>
#include <cstddef>
#include <functional>

namespace host {

// One batch of work: Work(i) for every i below Count.
class TSearchJob {
  public:
    std::function<void(size_t)> Work;
    size_t Count = 0;

  private:
    friend class TSearchPool;
    size_t FChunks = 0;
    std::atomic<size_t> FNextChunk{0};
    size_t FDoneChunks = 0;  // guarded by the pool's lock
    int FActive = 0;         // pool threads inside the job; guarded by the pool's lock
    bool FPending = false;   // submitted and not yet waited for
};

class TSearchPool {
  public:
    TSearchPool();
    ~TSearchPool();
    TSearchPool(const TSearchPool&) = delete;
    TSearchPool& operator=(const TSearchPool&) = delete;

    // Starts the job and returns; a small job is done before Submit returns. The job must stay
    // alive and unchanged until Wait.
    void Submit(TSearchJob& job);
    // Helps with the job's remaining work and returns when all of it is done. Harmless for a
    // job never submitted or already waited for.
    void Wait(TSearchJob& job);
    // Submit and Wait.
    void Run(TSearchJob& job);

  private:
    struct TState;
    size_t RunChunks(TSearchJob& job);
    void WorkerLoop();
    TState* FState;
};

TSearchPool& SearchPool();

}  // namespace host
