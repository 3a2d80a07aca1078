#pragma once
// The --screenshot run: open the first drive, click its first folder with real mouse events,
// wait for the list, save the window as a PNG picture.
#include <functional>
#include <string>

namespace explorer {

class ExplorerWindow;

// Runs an event loop until done() or the time is up; true when done() came true.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs);

// 0 when the picture was written; 1 (with a message on standard error) when it was not.
int TakeScreenshot(ExplorerWindow& window, const std::string& fileName);

}  // namespace explorer
