#pragma once
// Locales for tests. A test that depends on the locale selects the one it needs, so that the
// suites pass whatever LANG and LC_* say (unset, C, or a locale the machine does not have).
// A locale the system lacks is compiled with localedef into a private folder that LOCPATH
// names; its sources come with Debian's locales package.
#include <optional>
#include <string>

namespace testsupport {

// Makes name ("C.UTF-8", "de_DE.UTF-8") available to setlocale, compiling it when the system
// lacks it; the reason when it cannot.
std::optional<std::string> ProvideLocale(const std::string& name);

// The whole process runs under name from here on, its child processes too (LC_ALL). Every
// suite's main selects the suites' common locale this way before Qt starts.
void SelectProcessLocale(const std::string& name);

// Selects a locale for the guard's lifetime, then restores the earlier locale and LOCPATH.
class LocaleGuard {
  public:
    explicit LocaleGuard(const std::string& name);
    ~LocaleGuard();
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    bool Active() const { return !FError; }
    // Why the locale could not be selected.
    const std::string& Error() const { return *FError; }

  private:
    std::string FSavedLocale;
    std::optional<std::string> FSavedLocPath;
    std::optional<std::string> FError;
};

}  // namespace testsupport
