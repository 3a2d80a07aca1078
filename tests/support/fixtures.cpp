#include "fixtures.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "ludrane-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

fs::path TempDir::mkdir(const std::string& relative) const {
    fs::path p = FPath / relative;
    fs::create_directories(p);
    return p;
}

fs::path TempDir::file(const std::string& relative, size_t bytes) const {
    fs::path p = FPath / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    if (bytes) {
        out.seekp(static_cast<std::streamoff>(bytes - 1));
        out.put('\0');
    }
    return p;
}

DriveTableGuard::DriveTableGuard(std::vector<host::TDriveEntry> drives)
    : FSaved(host::DriveTable()), FSavedCwd(fs::current_path()) {
    host::SetDriveTable(std::move(drives));
}

DriveTableGuard::~DriveTableGuard() {
    std::error_code ec;
    fs::current_path(FSavedCwd, ec);
    host::SetDriveTable(std::move(FSaved));
}

bool SetDosAttributes(const fs::path& path, int attributes) {
    char value[8];
    std::snprintf(value, sizeof value, "0x%x", attributes);
    return setxattr(path.c_str(), "user.DOSATTRIB", value, std::char_traits<char>::length(value),
                    0) == 0;
}

fs::path AssetsDir() { return LUDRANE_ASSETS_DIR; }

}  // namespace testsupport
