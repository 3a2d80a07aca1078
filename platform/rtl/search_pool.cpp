#include "rtl/search_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

namespace {

constexpr size_t kParallelFrom = 8;  // fewer items are not worth waking the threads
constexpr size_t kChunk = 8;

class TThreadedSearchPool : public TSearchPool {
  public:
    TThreadedSearchPool() {
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        FWorkerCount = std::min(3u, cores > 1 ? cores - 1 : 1u);
    }

    ~TThreadedSearchPool() override {
        {
            std::lock_guard<std::mutex> guard(FLock);
            FStop = true;
        }
        FWake.notify_all();
        for (std::thread& t : FWorkers) t.join();
    }

    void ForEach(size_t count, const std::function<void(size_t)>& work) override {
        std::unique_lock<std::mutex> busy(FBusy, std::try_to_lock);
        if (count < kParallelFrom || !busy.owns_lock()) {
            for (size_t i = 0; i < count; ++i) work(i);
            return;
        }
        StartWorkers();
        TJob job;
        job.Work = &work;
        job.Count = count;
        job.Chunks = (count + kChunk - 1) / kChunk;
        {
            std::lock_guard<std::mutex> guard(FLock);
            FJob = &job;
            ++FGeneration;
        }
        FWake.notify_all();
        Finish(job, RunChunks(job));
        std::unique_lock<std::mutex> lock(FLock);
        FJob = nullptr;  // no worker joins any more
        FDone.wait(lock, [&] { return job.DoneChunks == job.Chunks && job.Active == 0; });
    }

  private:
    struct TJob {
        const std::function<void(size_t)>* Work = nullptr;
        size_t Count = 0;
        size_t Chunks = 0;
        std::atomic<size_t> NextChunk{0};
        size_t DoneChunks = 0;  // guarded by FLock
        int Active = 0;         // workers inside the job; guarded by FLock
    };

    void StartWorkers() {
        if (!FWorkers.empty()) return;
        for (unsigned i = 0; i < FWorkerCount; ++i) FWorkers.emplace_back([this] { WorkerLoop(); });
    }

    // Takes chunks of the job until none is left; returns how many it did.
    static size_t RunChunks(TJob& job) {
        size_t finished = 0;
        for (;;) {
            size_t chunk = job.NextChunk.fetch_add(1);
            if (chunk >= job.Chunks) break;
            size_t end = std::min(job.Count, (chunk + 1) * kChunk);
            for (size_t i = chunk * kChunk; i < end; ++i) (*job.Work)(i);
            ++finished;
        }
        return finished;
    }

    void Finish(TJob& job, size_t finished) {
        std::lock_guard<std::mutex> guard(FLock);
        job.DoneChunks += finished;
        if (job.DoneChunks == job.Chunks) FDone.notify_all();
    }

    void WorkerLoop() {
        unsigned long long seen = 0;
        for (;;) {
            TJob* job;
            {
                std::unique_lock<std::mutex> lock(FLock);
                FWake.wait(lock, [&] { return FStop || (FJob && FGeneration != seen); });
                if (FStop) return;
                seen = FGeneration;
                job = FJob;
                ++job->Active;
            }
            size_t finished = RunChunks(*job);
            std::lock_guard<std::mutex> guard(FLock);
            job->DoneChunks += finished;
            --job->Active;
            if (job->DoneChunks == job->Chunks && job->Active == 0) FDone.notify_all();
        }
    }

    std::mutex FBusy;  // one job at a time; a second caller works alone
    std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDone;
    std::vector<std::thread> FWorkers;
    unsigned FWorkerCount = 1;
    bool FStop = false;
    unsigned long long FGeneration = 0;
    TJob* FJob = nullptr;
};
}  // namespace

TSearchPool& SearchPool() {
    static TThreadedSearchPool pool;
    return pool;
}

}  // namespace host
