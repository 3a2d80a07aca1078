// Temporary folders and DOS attributes for the Windows suites.
#include "support/fixtures.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The pid separates processes and the counter separates folders within one. A folder left
        // by an earlier process with the same pid only costs another attempt.
        const fs::path candidate = base / ("ludrane-test-" + std::to_string(GetCurrentProcessId()) +
                                           "-" + std::to_string(counter++));
        if (CreateDirectoryA(candidate.string().c_str(), nullptr)) {
            FPath = candidate;
            return;
        }
        // Only a taken name is worth another try; other errors would repeat.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a temporary folder in " + base.string());
}

// Hidden (2) and system (4) are the file's own attributes on Windows.
bool SetDosAttributes(const fs::path& path, int attributes) {
    const DWORD current = GetFileAttributesA(path.string().c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return false;
    // Replaces both bits and keeps the rest: 0x23 (read-only, hidden, archive) with attributes 4
    // becomes 0x25.
    const DWORD bits = (current & ~DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}) |
                       static_cast<DWORD>(attributes);
    // FILE_ATTRIBUTE_NORMAL stands for a file with no other attribute.
    return SetFileAttributesA(path.string().c_str(), bits ? bits : FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace testsupport
