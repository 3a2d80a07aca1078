#pragma once
// What the fuzz targets share: a failed check aborts with a message, so that libFuzzer reports
// the input that broke it, and an input is split into a number and text.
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

}  // namespace fuzz
