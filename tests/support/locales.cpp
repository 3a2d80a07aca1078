#include "locales.h"

#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Kept in the build tree so that each locale is compiled once, not once per suite and run.
fs::path PrivateLocales() {
    return fs::path(LUDRANE_BINARY_DIR) / "test-locales";
}

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnv(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

bool Selectable(const std::string& name) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool found = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    return found;
}

// With LOCPATH set, glibc searches only the folders it names: keep the system's own after ours.
void SearchPrivateLocales() {
    const std::string ours = PrivateLocales().string();
    const std::string current = Env("LOCPATH").value_or("/usr/lib/locale");
    if (current == ours || current.rfind(ours + ":", 0) == 0) return;
    setenv("LOCPATH", (ours + ":" + current).c_str(), 1);
}

std::string RunCapturingOutput(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return "cannot run localedef";
    }
    std::array<char, 512> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    status = pclose(pipe);
    return output;
}

// "de_DE.UTF-8" from the sources de_DE and UTF-8, built in a folder of its own and then moved
// into place, so that suites running at the same time never see half a locale.
std::optional<std::string> CompileLocale(const std::string& name) {
    const size_t dot = name.find('.');
    const std::string source = name.substr(0, dot);
    const std::string charmap = dot == std::string::npos ? "UTF-8" : name.substr(dot + 1);
    std::error_code ec;
    fs::create_directories(PrivateLocales(), ec);
    std::string scratch = (PrivateLocales() / ".building-XXXXXX").string();
    if (!mkdtemp(scratch.data())) return "cannot create a folder in " + PrivateLocales().string();
    const fs::path built = fs::path(scratch) / name;
    int status = 0;
    const std::string output = RunCapturingOutput(
        "localedef -i '" + source + "' -f '" + charmap + "' '" + built.string() + "'", status);
    // localedef also exits non-zero for mere warnings; what counts is the compiled locale.
    const bool compiled = fs::exists(built / "LC_CTYPE", ec);
    if (compiled) fs::rename(built, PrivateLocales() / name, ec);  // lost a race: same data
    fs::remove_all(scratch, ec);
    if (!compiled) {
        return "localedef cannot build " + name +
               " (its sources come with Debian's locales "
               "package, which scripts/install-deps.sh installs): " +
               output;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ProvideLocale(const std::string& name) {
    if (Selectable(name)) return std::nullopt;
    SearchPrivateLocales();
    // Compiled before the first look there: the C library remembers a locale it did not find.
    std::error_code ec;
    if (!fs::exists(PrivateLocales() / name / "LC_CTYPE", ec)) {
        if (auto error = CompileLocale(name)) return error;
    }
    if (!Selectable(name)) return name + " was compiled but cannot be selected";
    return std::nullopt;
}

void SelectProcessLocale(const std::string& name) {
    if (auto error = ProvideLocale(name)) throw std::runtime_error(*error);
    setenv("LC_ALL", name.c_str(), 1);
    std::setlocale(LC_ALL, name.c_str());
}

LocaleGuard::LocaleGuard(const std::string& name)
    : FSavedLocale(std::setlocale(LC_ALL, nullptr)), FSavedLocPath(Env("LOCPATH")) {
    FError = ProvideLocale(name);
    if (!FError) std::setlocale(LC_ALL, name.c_str());
}

LocaleGuard::~LocaleGuard() {
    std::setlocale(LC_ALL, FSavedLocale.c_str());
    SetEnv("LOCPATH", FSavedLocPath);
}

}  // namespace testsupport
