#pragma once
// Small rules of unit Ludrane shared by its sources (and checked by its tests on their own).
#include <cstdint>
#include <utility>

#include "controls/forms.h"
#include "rtl/files.h"
#include "rtl/strings.h"

namespace Ludrane::detail {

// A folder node's caption: ASCII capitals made small, then the first byte an ASCII capital.
// Bytes outside ASCII keep their case, so a name starting with such a letter keeps it.
host::String NormaliseFolderName(const host::String& Name);

// "Folder\*.*", with no second backslash when Folder already ends in one (a drive's root).
host::String SearchMaskOf(const host::String& Folder);

inline bool IsDotEntry(const host::String& Name) {
    return Name == "." || Name == "..";
}

// The number shown in a listing's size column: the byte size, or in units of 1024 bytes
// (truncated) with at least 1, so that a small file never reads as an empty one in kilobytes.
constexpr int64_t DisplayFileSize(int64_t Size, bool InKB) {
    if (!InKB) return Size;
    const int64_t kilobytes = Size / 1024;
    return kilobytes == 0 ? 1 : kilobytes;
}

// Closes a file search on every way out of the scope that opened it.
class SearchCloser {
  public:
    explicit SearchCloser(host::TSearchRec& Rec) : FRec(Rec) {}
    ~SearchCloser() { host::FindClose(FRec); }
    SearchCloser(const SearchCloser&) = delete;
    SearchCloser& operator=(const SearchCloser&) = delete;

  private:
    host::TSearchRec& FRec;
};

// The busy cursor ends as the default cursor (not the one shown before) on every way out.
struct DefaultCursorAtExit {
    DefaultCursorAtExit() = default;
    DefaultCursorAtExit(const DefaultCursorAtExit&) = delete;
    DefaultCursorAtExit& operator=(const DefaultCursorAtExit&) = delete;
    ~DefaultCursorAtExit() { host::Screen->SetCursor(host::crDefault); }
};

// Runs a clean-up on every way out of a scope.
template <class F>
class ScopeExit {
  public:
    explicit ScopeExit(F f) : FAction(std::move(f)) {}
    ~ScopeExit() { FAction(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    F FAction;
};

}  // namespace Ludrane::detail
