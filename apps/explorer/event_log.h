#pragma once
// The --log file: one tab-separated line per event, appended and flushed at once so that a
// watching process sees each line as soon as it happens.
#include <cstdio>
#include <string>
#include <vector>

namespace explorer {

class EventLog {
  public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Opens FileName for appending; false (with errno set) when it cannot be opened.
    bool Open(const std::string& FileName);
    bool IsOpen() const { return FFile != nullptr; }
    // Writes the fields separated by tabs; tabs and line breaks inside a field become spaces,
    // so that every event stays one line. Does nothing when no log is open.
    void Write(const std::vector<std::string>& fields);

  private:
    std::FILE* FFile = nullptr;
};

}  // namespace explorer
