// Case mapping and comparison by the user's locale through the system's own functions, on
// strings in the ANSI code page.
#include <windows.h>

#include <climits>

#include "rtl/strings.h"

namespace host {

namespace {

DWORD LengthOf(const String& s) {
    return static_cast<DWORD>(std::min<size_t>(s.size(), INT_MAX));
}

}  // namespace

// The system's functions always follow the user's locale: there is nothing to select.
void EnsureUserLocale() {}

String AnsiUpperCaseFileName(const String& s) {
    String out(s);
    if (!out.empty()) CharUpperBuffA(out.data(), LengthOf(out));
    return out;
}

String AnsiLowerCaseFileName(const String& s) {
    String out(s);
    if (!out.empty()) CharLowerBuffA(out.data(), LengthOf(out));
    return out;
}

int AnsiCompareText(const String& a, const String& b) {
    const int result =
        CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(),
                       static_cast<int>(LengthOf(a)), b.data(), static_cast<int>(LengthOf(b)));
    return result == CSTR_LESS_THAN ? -1 : result == CSTR_GREATER_THAN ? 1 : 0;
}

// The system's sort key, whose byte order is the order CompareStringA gives; each byte becomes
// one character of the key.
std::wstring AnsiCompareTextKey(const String& s) {
    const int length = static_cast<int>(LengthOf(s));
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    std::wstring key;
    if (length == 0) return key;
    const int needed = LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), length, nullptr, 0);
    if (needed <= 0) return key;
    String bytes(static_cast<size_t>(needed), '\0');
    const int written =
        LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), length, bytes.data(), needed);
    key.reserve(static_cast<size_t>(written));
    for (int i = 0; i < written; ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
        if (byte == 0 && i == written - 1) break;  // the key's terminating zero
        key += static_cast<wchar_t>(byte);
    }
    return key;
}

}  // namespace host
