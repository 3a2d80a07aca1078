// A Windows program runs under the user's locale, which Wine takes from LC_ALL when the program
// starts; it cannot be changed from inside. The suites that compare locales run once per locale
// (tests/windows.cmake) instead.
#include "support/locales.h"

namespace testsupport {

namespace {

const char* const kFixed =
    "a Windows program keeps the user's locale; run the suite with LC_ALL set instead";

}  // namespace

LocaleGuard::LocaleGuard(const std::string&) : FError(std::string(kFixed)) {}

LocaleGuard::~LocaleGuard() = default;

}  // namespace testsupport
