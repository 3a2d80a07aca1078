#pragma once
// Byte strings and case mapping. Strings are UTF-8 byte strings on Linux.
#include <cstdint>
#include <string>

namespace host {

using String = std::string;

// ASCII letters only; every other byte is unchanged.
String UpperCase(const String& s);
String LowerCase(const String& s);
char UpCase(char c);

// Letters by the user's locale (UTF-8 aware); multi-byte characters keep their length where the
// locale's mapping would change it, and invalid byte sequences pass through unchanged.
String AnsiUpperCaseFileName(const String& s);
String AnsiLowerCaseFileName(const String& s);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(String& out, uint32_t codePoint);

// Case-insensitive comparison by the user's locale: <0, 0, >0. Used by sorted string lists.
int AnsiCompareText(const String& a, const String& b);
// A key for sorting many strings: comparing the keys of a and b (std::wstring::compare) gives
// the sign AnsiCompareText(a, b) gives, at a fraction of its cost per comparison.
std::wstring AnsiCompareTextKey(const String& s);

// Selects the user's locale (setlocale(LC_ALL, "")) once, unless the program already chose one.
// The locale-aware routines call it themselves.
void EnsureUserLocale();

}  // namespace host
