#include "kernel/drive_wait.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "kernel/drives.h"

namespace host {

namespace {

using TClock = std::chrono::steady_clock;

struct TJob {
    std::function<void()> Work;
    std::atomic<uint64_t> Progress{0};
    bool Done = false;  // guarded by the gate's lock
};

// One drive's helper and what it knows of the drive's answers. Gates live as long as the
// process: a helper may still be blocked in a request when everything else has gone.
struct TDriveGate {
    std::mutex Lock;
    std::condition_variable Wake;      // the helper waits for a job
    std::condition_variable Finished;  // callers wait for the job to be done
    std::shared_ptr<TJob> Next;        // handed over, not yet taken by the helper
    bool HelperStarted = false;
    bool Busy = false;   // a job is handed over or running
    bool Stuck = false;  // the running job was given up on
    TClock::time_point RetryAt{};
    std::chrono::milliseconds BackOff{0};
};

std::atomic<bool> gHelperStartFails{false};
std::atomic<size_t> gHelperCount{0};
thread_local TJob* tCurrentJob = nullptr;
thread_local bool tOnHelper = false;

TDriveGate& GateOf(const String& folder) {
    static std::mutex lock;
    static auto* gates = new std::map<String, std::unique_ptr<TDriveGate>>;
    std::lock_guard<std::mutex> guard(lock);
    std::unique_ptr<TDriveGate>& gate = (*gates)[folder];
    if (!gate) gate = std::make_unique<TDriveGate>();
    return *gate;
}

void HelperLoop(TDriveGate& gate) {
    tOnHelper = true;
    std::unique_lock<std::mutex> lock(gate.Lock);
    for (;;) {
        gate.Wake.wait(lock, [&] { return gate.Next != nullptr; });
        std::shared_ptr<TJob> job = std::move(gate.Next);
        lock.unlock();
        tCurrentJob = job.get();
        try {
            job->Work();
        } catch (...) {
            // Work reports through what it writes; a failure leaves that unwritten.
        }
        tCurrentJob = nullptr;
        job->Work = nullptr;  // what the work owned goes here, not on a waiting caller
        lock.lock();
        job->Done = true;
        gate.Busy = false;
        gate.Stuck = false;
        gate.Finished.notify_all();
    }
}

// Starts the gate's helper unless it runs; false when no thread could be started.
bool EnsureHelper(TDriveGate& gate) {
    if (gate.HelperStarted) return true;
    try {
        if (gHelperStartFails.load()) throw std::system_error(EAGAIN, std::generic_category());
        std::thread(HelperLoop, std::ref(gate)).detach();
    } catch (const std::system_error&) {
        return false;
    }
    gate.HelperStarted = true;
    ++gHelperCount;
    return true;
}

void BackOff(TDriveGate& gate) {
    gate.BackOff = gate.BackOff.count() == 0 ? kDriveFirstBackOff
                                             : std::min(gate.BackOff * 2, kDriveLongestBackOff);
    gate.RetryAt = TClock::now() + gate.BackOff;
}

}  // namespace

bool DriveMayHang(const TDriveEntry& drive) {
    return drive.Type == DRIVE_REMOTE && !drive.Folder.empty();
}

bool RunOnDrive(const TDriveEntry& drive, std::function<void()> work) {
    // Work already on a helper asks directly: it is inside a bound of its own.
    if (!DriveMayHang(drive) || tOnHelper) {
        work();
        return true;
    }
    TDriveGate& gate = GateOf(drive.Folder);
    std::unique_lock<std::mutex> lock(gate.Lock);
    if (gate.Stuck || TClock::now() < gate.RetryAt) return false;
    // Another thread's job on the same drive goes first.
    if (!gate.Finished.wait_for(lock, kDriveAnswerBound, [&] { return !gate.Busy; })) return false;
    if (!EnsureHelper(gate)) {
        BackOff(gate);
        return false;
    }
    auto job = std::make_shared<TJob>();
    job->Work = std::move(work);
    gate.Next = job;
    gate.Busy = true;
    gate.Wake.notify_one();
    uint64_t seen = 0;
    while (!gate.Finished.wait_for(lock, kDriveAnswerBound, [&] { return job->Done; })) {
        const uint64_t progress = job->Progress.load(std::memory_order_relaxed);
        if (progress == seen) {
            gate.Stuck = true;
            BackOff(gate);
            return false;
        }
        seen = progress;
    }
    gate.BackOff = std::chrono::milliseconds(0);
    return true;
}

void NoteDriveProgress() {
    if (tCurrentJob) tCurrentJob->Progress.fetch_add(1, std::memory_order_relaxed);
}

bool OnDriveHelperThread() {
    return tOnHelper;
}

size_t DriveHelperCount() {
    return gHelperCount.load();
}

void SetDriveHelperStartFailsForTesting(bool fails) {
    gHelperStartFails = fails;
}

}  // namespace host
