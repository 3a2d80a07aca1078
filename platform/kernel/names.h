#pragma once
// How the names of a host folder appear on a drive, where names are compared without regard to
// case and a backslash separates names.
//
// Order key. Two names are compared by their keys: every character lower-cased and then
// upper-cased by Unicode's simple case mapping (bytes that start no valid UTF-8 character stay
// as they are), compared code point by code point. This is the order of an NTFS directory index,
// and names with equal keys are names a drive path cannot tell apart.
//
// Substitute names. A name that a drive path cannot reach (one of several names with equal keys,
// or a name holding a backslash) is delivered by the file search under a substitute name, and
// the path resolver maps that substitute back to exactly that entry:
//   - of names with equal keys, one keeps its own name: the one spelled the way case-folding
//     programs write a name back (a capital first letter, small ASCII letters after it:
//     "Holiday"), else the first in byte order ("HOLIDAY" before "holiday"); a name holding a
//     backslash never keeps its own;
//   - every other one is named STEM~N.EXT: its name with each backslash made '_', split at its
//     last dot (a leading dot starts no extension), and N a decimal number from 1 to 9999 taken
//     from a hash of the whole name, so that it stays the same while the name exists:
//     "HOLIDAY~4711", "holiday~815", "a_b~23.txt" for "a\b.txt";
//   - a substitute whose key equals the key of any name in the folder, or of a substitute given
//     before it (names taken in byte order), takes the next number instead.
// Letter case in a substitute does not matter to the resolver, so "Holiday~4711" reaches the
// entry "HOLIDAY" too.
// Linux only: on Windows the file system itself orders and names a folder's entries.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rtl/strings.h"

namespace host {

// Appends the order key of name to out.
void AppendNameKey(std::string_view name, String& out);

// The key bytes of eight ASCII bytes (none at 0x80 or above): each small letter made capital.
// A byte's high bit below says: at least 'a' and at most 'z' (no carry leaves a byte < 0x80).
inline uint64_t AsciiKeyWord(uint64_t word) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t small =
        (word + kOnes * (0x80 - 'a')) & ~(word + kOnes * (0x80 - 'z' - 1)) & kHigh;
    return word - (small >> 2);  // 0x20 off each small letter
}
String NameKey(std::string_view name);

// -1, 0 or 1 as the first key sorts before, with or after the second.
int CompareNameKeys(std::string_view a, std::string_view b);

struct TSubstitute {
    size_t Index;  // of the name in the list given
    String Name;
};

// The substitute names of a folder's entries (names without "." and ".."; keys[i] the order key
// of names[i]), in the order of the list; entries that keep their own name are not listed.
std::vector<TSubstitute> SubstituteNames(const std::vector<std::string_view>& names,
                                         const std::vector<std::string_view>& keys);

}  // namespace host
