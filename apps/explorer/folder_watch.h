#pragma once
// Watches the listed folder and reports, shortly after the last of a burst of changes, that it
// should be listed again. Folders on network drives are not watched: a server that stops
// answering would block the watch, and with it the whole window.
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

namespace explorer {

class FolderWatch : public QObject {
  public:
    // changed runs on the user-interface thread, delayMs after the last change seen, or at
    // the latest a second after the first change of a burst (a folder that keeps changing is
    // still listed now and then).
    FolderWatch(std::function<void()> changed, int delayMs = 200, QObject* parent = nullptr);

    // Watches the drive path's folder instead of the one watched so far; false when it is not
    // watched (no such folder, a network drive, or the system refused the watch).
    bool Watch(const std::string& drivePath);
    void Stop();
    const std::string& Watched() const { return FWatched; }  // the drive path; empty: none

  private:
    std::function<void()> FChanged;
    QFileSystemWatcher FWatcher;
    QTimer FDelay;
    QElapsedTimer FBurst;  // since the first change not yet reported
    std::string FWatched;
};

}  // namespace explorer
