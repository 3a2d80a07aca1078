/*
 * Splits a job's index range into chunks of eight that the submitting thread and up to three pool
 * threads claim from one atomic counter. Submit queues the job, idle threads join the one at the
 * front, and Wait makes the caller take chunks too before it sleeps until the others are through.
 * Once a job is queued, its done and active counts change under the pool's lock, while the work
 * itself runs outside it. The queue holds bare pointers to jobs that belong to their callers.
 */
#include "rtl/search_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

namespace {

constexpr size_t kParallelFrom = 8;  // fewer items are not worth waking the threads
constexpr size_t kChunk = 8;

}  // namespace

struct TSearchPool::TState {
    std::mutex Lock;
    std::condition_variable Wake;
    std::condition_variable Done;
    std::deque<TSearchJob*> Queue;  // jobs with chunks still to take
    std::vector<std::thread> Workers;
    unsigned WorkerCount = 1;
    bool Stop = false;
};

TSearchPool::TSearchPool() : FState(new TState) {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // One core is left to the caller: four cores give three threads, two give one, and a single or
    // unknown count still gives one.
    FState->WorkerCount = std::min(3u, cores > 1 ? cores - 1 : 1u);
}

TSearchPool::~TSearchPool() {
    {
        // Setting Stop under the lock keeps a thread from missing it between testing its condition
        // and going to sleep.
        std::lock_guard<std::mutex> guard(FState->Lock);
        FState->Stop = true;
    }
    FState->Wake.notify_all();
    for (std::thread& t : FState->Workers) t.join();
    delete FState;
}

size_t TSearchPool::RunChunks(TSearchJob& job) {
    size_t finished = 0;
    for (;;) {
        // Each chunk goes to one thread. With 20 items there are three chunks, and the last covers
        // 16 to 19.
        size_t chunk = job.FNextChunk.fetch_add(1);
        if (chunk >= job.FChunks) break;
        size_t end = std::min(job.Count, (chunk + 1) * kChunk);
        for (size_t i = chunk * kChunk; i < end; ++i) job.Work(i);
        ++finished;
    }
    return finished;
}

void TSearchPool::Submit(TSearchJob& job) {
    job.FChunks = (job.Count + kChunk - 1) / kChunk;
    job.FNextChunk.store(0);
    job.FDoneChunks = 0;
    job.FActive = 0;
    job.FPending = true;
    if (job.Count < kParallelFrom) {
        // FPending stays true, so a later Wait finds no chunk left and returns without sleeping.
        job.FDoneChunks = RunChunks(job);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(FState->Lock);
        if (FState->Workers.empty())
            for (unsigned i = 0; i < FState->WorkerCount; ++i)
                FState->Workers.emplace_back([this] { WorkerLoop(); });
        FState->Queue.push_back(&job);
    }
    FState->Wake.notify_all();
}

void TSearchPool::Wait(TSearchJob& job) {
    if (!job.FPending) return;
    const size_t finished = RunChunks(job);
    std::unique_lock<std::mutex> lock(FState->Lock);
    job.FDoneChunks += finished;
    auto queued = std::find(FState->Queue.begin(), FState->Queue.end(), &job);
    if (queued != FState->Queue.end()) FState->Queue.erase(queued);  // no thread joins any more
    FState->Done.wait(lock, [&] { return job.FDoneChunks == job.FChunks && job.FActive == 0; });
    job.FPending = false;
}

void TSearchPool::Run(TSearchJob& job) {
    Submit(job);
    Wait(job);
}

void TSearchPool::WorkerLoop() {
    std::unique_lock<std::mutex> lock(FState->Lock);
    for (;;) {
        FState->Wake.wait(lock, [&] { return FState->Stop || !FState->Queue.empty(); });
        if (FState->Stop) return;
        TSearchJob* job = FState->Queue.front();
        // Keeps the owner in Wait while this thread still touches the job, even if it gets no
        // chunk.
        ++job->FActive;
        lock.unlock();
        const size_t finished = RunChunks(*job);
        lock.lock();
        job->FDoneChunks += finished;
        --job->FActive;
        // Every chunk is taken: the job leaves the queue (unless its owner took it out).
        if (job->FNextChunk.load() >= job->FChunks) {
            auto queued = std::find(FState->Queue.begin(), FState->Queue.end(), job);
            if (queued != FState->Queue.end()) FState->Queue.erase(queued);
        }
        if (job->FDoneChunks == job->FChunks && job->FActive == 0) FState->Done.notify_all();
    }
}

TSearchPool& SearchPool() {
    static TSearchPool pool;
    return pool;
}

}  // namespace host
