#pragma once
// The explorer's command line. Its own options are taken out of argv; whatever is left (Qt's
// own options such as -platform) goes on to QApplication.
#include <optional>
#include <string>
#include <vector>

namespace explorer {

struct CommandLine {
    std::string DrivesFile;      // --drives FILE: a drive table replacing the machine's drives
    std::string LogFile;         // --log FILE: one line per event, appended
    std::string ScreenshotFile;  // --screenshot FILE.png: scripted run on the offscreen platform
    std::string GeometryFile;    // --print-geometry FILE: the visible nodes' screen rectangles
    std::string PackageFile;     // --package PATH: create the control from a package module
    std::string SettingsFile;    // --settings FILE: what the window remembers, instead of the
                                 // user's own settings
    bool Timing = false;         // --timing: print the startup time
    bool Help = false;
};

struct ParseResult {
    CommandLine Options;
    std::vector<char*> Remaining;  // argv[0] and what the explorer does not know, then a null
    std::string Error;             // empty when the command line is usable
};

// Relative file names are made absolute against the directory the program started in, since
// the explorer changes its current directory before it uses them.
ParseResult ParseCommandLine(int argc, char** argv);

const char* UsageText();

}  // namespace explorer
