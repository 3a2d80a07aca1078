#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "rtl/ascii.h"
#include "rtl/strings.h"

// Case mapping and comparison by the C library's locale (LC_CTYPE, LC_COLLATE).
namespace host {

namespace {

// Maps each character of s through map under the process locale. ASCII bytes map as ASCII (a
// locale such as Turkish would otherwise turn 'I' into a two-byte letter and leave it unchanged);
// a character whose mapped form has another byte length, and every byte that starts no valid
// character, is copied unchanged.
template <class AsciiMap, class WideMap>
String MapByLocale(const String& s, AsciiMap asciiMap, WideMap wideMap) {
    EnsureUserLocale();
    String out;
    out.reserve(s.size());
    std::mbstate_t state{};
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
        if (ascii::IsAscii(static_cast<unsigned char>(*p))) {
            out += asciiMap(*p++);
            continue;
        }
        wchar_t wc;
        size_t length = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &state);
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0) {
            state = std::mbstate_t{};
            out += *p++;
            continue;
        }
        char mapped[MB_LEN_MAX];
        std::mbstate_t outState{};
        size_t mappedLength = std::wcrtomb(mapped, static_cast<wchar_t>(wideMap(wc)), &outState);
        if (mappedLength == length)
            out.append(mapped, mappedLength);
        else
            out.append(p, length);
        p += length;
    }
    return out;
}

// The next character of [p, end) as a lower-case code, advancing p; an invalid byte yields a
// code above every character (0x110000 + byte) so that it sorts after letters but stays
// distinct.
wint_t NextFoldedChar(const char*& p, const char* end, std::mbstate_t& state) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (ascii::IsAscii(c)) {
        ++p;
        return static_cast<wint_t>(ascii::Lower(static_cast<char>(c)));
    }
    wchar_t wc;
    size_t length = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &state);
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0) {
        state = std::mbstate_t{};
        ++p;
        return static_cast<wint_t>(0x110000 + c);
    }
    p += length;
    return std::towlower(static_cast<wint_t>(wc));
}

// True when the collation of the process locale is plain code-point order.
bool CollatesByCodePoint() {
    const char* name = std::setlocale(LC_COLLATE, nullptr);
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strncmp(name, "C.", 2) == 0;
}

int CompareByCodePoint(const String& a, const String& b) {
    const char* pa = a.data();
    const char* ea = pa + a.size();
    const char* pb = b.data();
    const char* eb = pb + b.size();
    std::mbstate_t sa{}, sb{};
    while (pa < ea && pb < eb) {
        wint_t ca = NextFoldedChar(pa, ea, sa);
        wint_t cb = NextFoldedChar(pb, eb, sb);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (pa < ea) return 1;
    if (pb < eb) return -1;
    return 0;
}

void FoldToWide(const String& s, std::wstring& out) {
    out.clear();
    const char* p = s.data();
    const char* end = p + s.size();
    std::mbstate_t state{};
    while (p < end) {
        wint_t c = NextFoldedChar(p, end, state);
        // Invalid bytes are kept apart from letters in the private use area.
        out += static_cast<wchar_t>(c >= 0x110000 ? 0xF700 + (c - 0x110000) : c);
    }
}

}  // namespace

void EnsureUserLocale() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A program that has chosen a locale (Qt's application object selects the user's) keeps
        // it; one still in the start-up "C" locale gets the user's.
        const char* current = std::setlocale(LC_ALL, nullptr);
        if (current && std::strcmp(current, "C") == 0) std::setlocale(LC_ALL, "");
    });
}

String AnsiUpperCaseFileName(const String& s) {
    return MapByLocale(s, ascii::Upper, [](wint_t c) { return std::towupper(c); });
}

String AnsiLowerCaseFileName(const String& s) {
    return MapByLocale(s, ascii::Lower, [](wint_t c) { return std::towlower(c); });
}

int AnsiCompareText(const String& a, const String& b) {
    EnsureUserLocale();
    if (CollatesByCodePoint()) return CompareByCodePoint(a, b);
    thread_local std::wstring wa, wb;
    FoldToWide(a, wa);
    FoldToWide(b, wb);
    int result = std::wcscoll(wa.c_str(), wb.c_str());
    if (result == 0 && wa != wb) result = wa < wb ? -1 : 1;  // strings that collate alike
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

std::wstring AnsiCompareTextKey(const String& s) {
    EnsureUserLocale();
    std::wstring key;
    if (CollatesByCodePoint()) {
        // The folded codes themselves, invalid bytes above every character as in the comparison.
        const char* p = s.data();
        const char* end = p + s.size();
        std::mbstate_t state{};
        while (p < end) key += static_cast<wchar_t>(NextFoldedChar(p, end, state));
        return key;
    }
    // The collation key, then (after a 0 that sorts before every key character) the folded text
    // that breaks ties between strings that collate alike.
    std::wstring folded;
    FoldToWide(s, folded);
    key.resize(std::wcsxfrm(nullptr, folded.c_str(), 0) + 1);
    key.resize(std::wcsxfrm(key.data(), folded.c_str(), key.size()));
    key += L'\0';
    key += folded;
    return key;
}

}  // namespace host
