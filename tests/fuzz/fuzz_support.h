#pragma once
// What the fuzz targets share: a failed check aborts with a message, so that libFuzzer reports
// the input that broke it, an input is split into a number and text, and targets that read
// files write each input to one temporary file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

[[noreturn]] inline void Fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", target, what.c_str());
    std::abort();
}

// Takes a value of type T from the front of the input (zero-filled when the input is short).
template <typename T>
T Take(const uint8_t*& data, size_t& size) {
    T value{};
    size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Writes the bytes to the target's one temporary file (made at the first call, removed at exit)
// and returns its name.
inline const char* WriteInputFile(const char* target, const char* data, size_t size) {
    static char name[] = "/tmp/ludrane-fuzz-input-XXXXXX";
    static const bool made = [target] {
        int fd = mkstemp(name);
        if (fd < 0) Fail(target, "cannot create a temporary input file");
        close(fd);
        std::atexit([] { unlink(name); });
        return true;
    }();
    (void)made;
    FILE* f = std::fopen(name, "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        Fail(target, "cannot write the input file");
    return name;
}

}  // namespace fuzz
