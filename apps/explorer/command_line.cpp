/*
 * Splits argv into the explorer's own options and the rest. ParseCommandLine walks the arguments
 * once, looks each up in the table of file options and stores the value through a member pointer,
 * so a new file option needs a field, a table row and a line in the usage text. Arguments it does
 * not know are kept in order for QApplication. The first error stops the walk, so the caller has
 * to look at Error before using the options.
 */
#include "command_line.h"

#include <cstring>
#include <filesystem>

namespace explorer {

namespace {

// Ties an option's name to the CommandLine field that receives its file name.
struct FileOption {
    const char* Name;
    std::string CommandLine::*Field;
};

constexpr FileOption kFileOptions[] = {
    {"--drives", &CommandLine::DrivesFile},
    {"--log", &CommandLine::LogFile},
    {"--screenshot", &CommandLine::ScreenshotFile},
    {"--print-geometry", &CommandLine::GeometryFile},
    {"--package", &CommandLine::PackageFile},
    {"--settings", &CommandLine::SettingsFile},
};

// Also folds . and .. without looking at the disk: ./a/../b.log started in /tmp becomes
// /tmp/b.log. If the current directory can't be found out, the name is kept as given.
std::string Absolute(const std::string& name) {
    std::error_code ec;
    auto path = std::filesystem::absolute(name, ec);
    return ec ? name : path.lexically_normal().string();
}

}  // namespace

ParseResult ParseCommandLine(int argc, char** argv) {
    ParseResult result;
    if (argc > 0) result.Remaining.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            result.Options.Help = true;
            continue;
        }
        if (arg == "--timing") {
            result.Options.Timing = true;
            continue;
        }
        const FileOption* matched = nullptr;
        std::string value;
        bool hasValue = false;
        for (const auto& option : kFileOptions) {
            const size_t length = std::strlen(option.Name);
            if (arg == option.Name) {
                matched = &option;
            } else if (arg.compare(0, length, option.Name) == 0 && arg.size() > length &&
                       arg[length] == '=') {
                matched = &option;
                value = arg.substr(length + 1);
                hasValue = true;
            }
            if (matched) break;
        }
        if (!matched) {
            result.Remaining.push_back(argv[i]);
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                result.Error = std::string(matched->Name) + " needs a file name";
                break;
            }
            // Takes the next argument whatever it looks like and steps over it, so the loop does
            // not read it again as an option.
            value = argv[++i];
        }
        // Catches both --log= and an empty argument after --log.
        if (value.empty()) {
            result.Error = std::string(matched->Name) + " needs a file name";
            break;
        }
        // A repeated option overwrites the earlier value, so the last one wins.
        result.Options.*(matched->Field) = Absolute(value);
    }
    // Added after an error as well, so the list is null-terminated like argv; the argument count
    // is therefore its size less one. The entries point into argv, which must outlive them.
    result.Remaining.push_back(nullptr);
    return result;
}

const char* UsageText() {
    return "usage: ludrane-explorer [options]\n"
           "  --drives FILE          use the drive table in FILE instead of this machine's drives\n"
           "  --log FILE             append one line per event to FILE\n"
           "  --screenshot FILE.png  without a display: build the tree, open the first drive,\n"
           "                         click its first folder, save the window as FILE.png, exit\n"
           "  --print-geometry FILE  keep FILE up to date with the screen rectangle of every\n"
           "                         visible node\n"
           "  --package PATH         create the folder tree from the package module at PATH\n"
           "  --settings FILE        remember the window, the options and the last folder in\n"
           "                         FILE instead of ~/.config/ludrane/explorer.ini (runs with\n"
           "                         --drives or --screenshot remember nothing without it)\n"
           "  --timing               print the time from start to the first drawn tree\n"
           "  --help                 this text\n";
}

}  // namespace explorer
