// libFuzzer target for the drive table parser: any text either gives a table or fails with
// EConvertError naming the file and line; a table it gives is well formed, and written out again
// with every folder and label quoted it reads back the same.
#include <algorithm>
#include <optional>

#include "fuzz_support.h"
#include "kernel/drives.h"
#include "rtl/exceptions.h"

namespace {

// The table as a drive table file, or nothing when a folder or label holds a double quote (the
// format has no way to quote one).
std::optional<std::string> Written(const std::vector<host::TDriveEntry>& drives) {
    std::string text;
    for (const host::TDriveEntry& d : drives) {
        if (d.Folder.find('"') != std::string::npos || d.Label.find('"') != std::string::npos)
            return std::nullopt;
        text += std::string(1, d.Letter) + ": " + std::to_string(d.Type) + " " +
                (d.Folder.empty() ? "-" : '"' + d.Folder + '"') + " \"" + d.Label + "\"\n";
    }
    return text;
}

bool Same(const host::TDriveEntry& a, const host::TDriveEntry& b) {
    return a.Letter == b.Letter && a.Type == b.Type && a.Folder == b.Folder && a.Label == b.Label;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* target = "drive table";
    std::vector<host::TDriveEntry> drives;
    try {
        drives = host::ParseDriveTable(fuzz::Text(data, size), "fuzz.drives");
    } catch (const host::EConvertError& e) {
        if (std::string(e.what()).rfind("fuzz.drives:", 0) != 0)
            fuzz::Fail(target, std::string("an error without file and line: ") + e.what());
        return 0;
    } catch (const std::exception& e) {
        fuzz::Fail(target, e.what());
    }
    char previous = 0;
    for (const host::TDriveEntry& d : drives) {
        if (d.Letter < 'A' || d.Letter > 'Z') fuzz::Fail(target, "a letter outside A..Z");
        if (d.Letter <= previous) fuzz::Fail(target, "letters not unique and sorted");
        previous = d.Letter;
        if (!d.Folder.empty() && d.Folder[0] != '/') fuzz::Fail(target, "a relative folder");
        if (d.Folder.size() > 1 && d.Folder.back() == '/')
            fuzz::Fail(target, "a folder with a trailing slash");
        if (d.Label.find('\n') != std::string::npos) fuzz::Fail(target, "a label across lines");
    }
    const std::optional<std::string> text = Written(drives);
    if (!text) return 0;
    std::vector<host::TDriveEntry> again;
    try {
        again = host::ParseDriveTable(*text, "again.drives");
    } catch (const std::exception& e) {
        fuzz::Fail(target, "the table written out does not read back: " + std::string(e.what()) +
                               "\n" + *text);
    }
    if (!std::equal(drives.begin(), drives.end(), again.begin(), again.end(), Same))
        fuzz::Fail(target, "the table written out reads back otherwise:\n" + *text);
    return 0;
}
