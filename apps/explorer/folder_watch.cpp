/*
 * Collapses a burst of directory notifications into one delayed callback. Notifications restart a
 * single-shot timer until the burst has lasted kLongestWaitMs; after that the running timer is
 * left to expire. Watch moves the watch from one folder to another, and Stop also drops a report
 * still pending for the old one.
 */
#include "folder_watch.h"

#include "kernel/drives.h"
#include "kernel/paths.h"

namespace explorer {

namespace {
constexpr qint64 kLongestWaitMs = 1000;
}

FolderWatch::FolderWatch(std::function<void()> changed, int delayMs, QObject* parent)
    : QObject(parent), FChanged(std::move(changed)) {
    FDelay.setSingleShot(true);
    FDelay.setInterval(delayMs);
    connect(&FDelay, &QTimer::timeout, this, [this] {
        if (FChanged) FChanged();
    });
    // A burst of changes (a copy of many files) restarts the delay each time, up to a limit.
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!FDelay.isActive()) FBurst.start();
        if (FBurst.elapsed() < kLongestWaitMs) FDelay.start();
    });
}

bool FolderWatch::Watch(const std::string& drivePath) {
    if (drivePath == FWatched && !FWatched.empty()) return true;
    // From here on a failure leaves nothing watched: the old folder is already given up and
    // FWatched stays empty.
    Stop();
    const host::TDriveEntry* drive =
        drivePath.size() >= 2 && drivePath[1] == ':' ? host::FindDrive(drivePath[0]) : nullptr;
    if (!drive || drive->Type == host::DRIVE_REMOTE) return false;
    const auto resolved = host::ResolveDrivePath(drivePath);
    if (!resolved) return false;
    if (!FWatcher.addPath(QString::fromStdString(resolved->Path))) return false;
    FWatched = drivePath;
    return true;
}

void FolderWatch::Stop() {
    FDelay.stop();
    const QStringList watched = FWatcher.directories();
    if (!watched.isEmpty()) FWatcher.removePaths(watched);
    FWatched.clear();
}

}  // namespace explorer
