// The parts of the fixtures that are the same on every system.
#include <fstream>

#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDir::~TempDir() {
    // Errors are dropped, since a destructor must not throw.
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
        // Writing just the last byte sets the size: for 5 bytes it seeks to 4 and puts one, and
        // the gap reads as zeros. With 0 bytes, opening alone leaves an empty file.
        out.seekp(static_cast<std::streamoff>(bytes - 1));
        out.put('\0');
    }
    return p;
}

fs::path AssetsDir() {
    return LUDRANE_ASSETS_DIR;
}

}  // namespace testsupport
