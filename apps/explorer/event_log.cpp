/*
 * Keeps one stdio file in append mode and turns a list of fields into a single line, handed over
 * in one write and flushed.
 */
#include "event_log.h"

namespace explorer {

EventLog::~EventLog() {
    if (FFile) std::fclose(FFile);
}

bool EventLog::Open(const std::string& FileName) {
    // A repeated Open drops the earlier file first; if the new one fails, the log is left closed.
    if (FFile) std::fclose(FFile);
    // Binary, so that every system ends the lines alike.
    FFile = std::fopen(FileName.c_str(), "ab");
    return FFile != nullptr;
}

void EventLog::Write(const std::vector<std::string>& fields) {
    if (!FFile) return;
    std::string line;
    bool first = true;
    for (const auto& field : fields) {
        if (!first) line += '\t';
        first = false;
        for (char c : field) line += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), FFile);
    std::fflush(FFile);
}

}  // namespace explorer
