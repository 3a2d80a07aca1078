// libFuzzer target for the drive table parser: any text either gives a table or fails with
// EConvertError naming the file and line, and a table it gives is well formed.
#include <set>

#include "fuzz_support.h"
#include "kernel/drives.h"
#include "rtl/exceptions.h"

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
    return 0;
}
