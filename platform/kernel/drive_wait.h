#pragma once
// Bounded waits on drives whose file system can stop answering (a network server that has gone
// away, a user-space file system that hangs).
//
// Which drives: those of type remote (DRIVE_REMOTE) with a folder. Every host operation that
// touches such a drive's folder (path resolution, the file search, the directory change, the
// volume query) runs on the drive's one helper thread while the caller waits. The caller gives
// up when the work has shown no progress for kDriveAnswerBound (500 ms): a single request that
// does not answer within that time makes the drive not ready, and the operation fails as it
// does for a drive without a medium. Work that reports progress (a folder read entry by entry)
// is waited for as long as the server keeps answering.
//
// A drive that did not answer is not asked again for a back-off: 2 s after the first timeout,
// doubled after each further one up to 32 s, and forgotten after an answer; meanwhile, and while
// its helper is still blocked in the unanswered request, every operation on it fails at once.
// So a rebuild pays the bound once, not once per entry, and the drive comes back by itself once
// the server answers and the back-off has passed. There is never more than one helper per drive:
// a blocked helper is not replaced, it is used again when its request returns.
//
// Other drives run their operations directly on the caller's thread, without a thread hop.
// Linux only: on Windows nothing bounds a drive that does not answer; the system decides.
#include <chrono>
#include <functional>

#include "rtl/strings.h"

namespace host {

struct TDriveEntry;

constexpr std::chrono::milliseconds kDriveAnswerBound{500};
constexpr std::chrono::milliseconds kDriveFirstBackOff{2000};
constexpr std::chrono::milliseconds kDriveLongestBackOff{32000};

// True for a drive whose operations run on its helper with a bound.
bool DriveMayHang(const TDriveEntry& drive);

// Runs work for the drive and returns true when it ran to its end: directly for a drive that
// cannot hang, else on the drive's helper within the bound. False when the drive is not ready
// (no answer within the bound, backing off, or its helper could not be started); work given up
// on may still run to its end later, so it must own everything it touches (copies and shared
// pointers, never references to the caller's variables), and the caller must not read what it
// writes.
bool RunOnDrive(const TDriveEntry& drive, std::function<void()> work);

// Called by work between the requests it makes: the caller keeps waiting while work goes on.
void NoteDriveProgress();

// True on a drive's helper thread.
bool OnDriveHelperThread();

// The number of helper threads started so far (one per drive at the most).
size_t DriveHelperCount();

// Test seam: when set, starting a helper thread fails as it does when the system has no thread
// left to give.
void SetDriveHelperStartFailsForTesting(bool fails);

}  // namespace host
