#pragma once
// What the explorer remembers between runs, in an INI file: the window's place and size, the
// splitter, the column widths, the list options, the date mask and the last folder.
#include <optional>
#include <string>

namespace explorer {

class ExplorerWindow;
struct CommandLine;

// The settings file a run uses: the one named by --settings, else none for a run on a given
// drive table or a scripted screenshot (they must not change the user's own), else the user's
// own in the configuration folder.
std::optional<std::string> SettingsFileFor(const CommandLine& options);

struct LoadedSettings {
    std::string LastFolder;  // a drive path; empty: none remembered
    std::string Problem;     // empty when the file was read (or did not exist yet)
    bool Writable = true;    // false: the file is kept as it is (it could not be understood)
};

// Applies what the file holds to the window, which is not shown yet.
LoadedSettings LoadSettings(const std::string& fileName, ExplorerWindow& window);
// Writes the window's state; a message, or empty when it was written.
std::string SaveSettings(const std::string& fileName, const ExplorerWindow& window);

}  // namespace explorer
