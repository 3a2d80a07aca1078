#pragma once
// Timing, memory and result digests shared by the benchmark programs. Standard C++ and POSIX
// only, so the plain programs stay free of Qt and of the class library.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Wall time since construction, in seconds.
class Stopwatch {
  public:
    Stopwatch() : FStart(std::chrono::steady_clock::now()) {}
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
    }

  private:
    std::chrono::steady_clock::time_point FStart;
};

// Processor time of the whole process, every thread, user and system, in seconds.
inline double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and processor time of one measured stretch, from construction to Stop.
class Timing {
  public:
    Timing() : FCpuStart(ProcessCpuSeconds()) {}
    void Stop() {
        FSeconds = FWatch.Seconds();
        FCpuSeconds = ProcessCpuSeconds() - FCpuStart;
    }
    double Seconds() const { return FSeconds; }
    double CpuSeconds() const { return FCpuSeconds; }

  private:
    double FCpuStart;
    Stopwatch FWatch;
    double FSeconds = 0;
    double FCpuSeconds = 0;
};

// Resident set size of this process, in bytes (second field of /proc/self/statm, in pages).
inline long long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long sizePages = 0, residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * sysconf(_SC_PAGESIZE);
}

// Bytes the C heap has handed out and not taken back (whatever RSS says about it).
inline long long HeapInUseBytes() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// FNV-1a over a sequence of texts; a separator byte keeps "ab","c" apart from "a","bc".
class Digest {
  public:
    void Add(std::string_view text) {
        for (unsigned char c : text) Mix(c);
        Mix(0x1F);
    }
    void Add(long long value) { Add(std::to_string(value)); }
    std::string Hex() const {
        char buffer[17];
        std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(FHash));
        return buffer;
    }

  private:
    void Mix(unsigned char c) {
        FHash ^= c;
        FHash *= 1099511628211ull;
    }
    uint64_t FHash = 14695981039346656037ull;
};

// A folder's caption, then the number and the captions of its children in byte order, so that
// the digest does not depend on the order in which a directory gives its entries.
inline void AddFolder(Digest& digest, std::string_view caption, std::vector<std::string> children) {
    std::sort(children.begin(), children.end());
    digest.Add(caption);
    digest.Add(static_cast<long long>(children.size()));
    for (const std::string& child : children) digest.Add(child);
}

// One "key=value" line of a run's report; bench/run reads them back.
inline void Report(const char* key, const std::string& value) {
    std::printf("%s=%s\n", key, value.c_str());
}
inline void Report(const char* key, long long value) {
    std::printf("%s=%lld\n", key, value);
}
inline void Report(const char* key, double value) {
    std::printf("%s=%.6f\n", key, value);
}
inline void Report(const Timing& timing) {
    Report("seconds", timing.Seconds());
    Report("cpu_seconds", timing.CpuSeconds());
}

// A folder's name as the tree shows it: ASCII capitals made small, then the first byte made an
// ASCII capital.
inline std::string FolderCaption(std::string_view name) {
    std::string caption(name);
    for (char& c : caption)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!caption.empty() && caption[0] >= 'a' && caption[0] <= 'z')
        caption[0] = static_cast<char>(caption[0] - 'a' + 'A');
    return caption;
}

}  // namespace bench
