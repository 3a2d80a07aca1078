#pragma once
// Whether a Qt program can expect a display: Qt's default platform aborts the process with its
// own terse message when there is none to connect to, so the programs check first and say what
// to do instead.
#include <cstdlib>
#include <cstring>
#include <string>

namespace ludraneapp {

// The platform asked for by -platform NAME (or --platform) in argv, else QT_QPA_PLATFORM;
// empty when neither names one.
inline std::string RequestedPlatform(int argc, char* const* argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] &&
            (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)) {
            return argv[i + 1] ? argv[i + 1] : "";
        }
    }
    const char* value = std::getenv("QT_QPA_PLATFORM");
    return value ? value : "";
}

inline bool DisplayExpected(int argc, char* const* argv) {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !RequestedPlatform(argc, argv).empty() || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Platforms that draw into memory: nobody sees a window (or a message box) there.
inline bool InvisiblePlatform(const std::string& platform) {
    return platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0;
}

}  // namespace ludraneapp
