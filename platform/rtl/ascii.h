#pragma once
// ASCII case mapping, shared by the run-time's portable and locale-dependent string routines.

namespace host::ascii {

constexpr bool IsAscii(unsigned char c) {
    return c < 0x80;
}
constexpr char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace host::ascii
