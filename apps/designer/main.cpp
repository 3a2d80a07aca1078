// ludrane-designer: a small form designer for component packages.
//
//   ludrane-designer [PKG]                     a window with the palette's pages as tabs
//   ludrane-designer --info [PKG]              the package's metadata
//   ludrane-designer --palette [PKG]           its palette pages and classes
//   ludrane-designer --place PKG CLASS FILE    a new form with the class placed on it
//   ludrane-designer --read PKG FILE           what a form file holds
//
// PKG defaults to the package module beside the class library (where both are installed), or
// in a build tree to the one built next to the designer.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "display_check.h"
#include "packages/packages.h"

namespace {

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The folder of the class library the designer runs on.
std::filesystem::path ClassLibraryFolder() {
    return std::filesystem::path(
               host::ModuleFileOf(reinterpret_cast<const void*>(&host::LoadPackage)))
        .parent_path();
}

// Installed, the package module lies beside the class library; in a build tree it is found
// from the program's folder, so that a build tree that moved still works, else where the build
// put it.
std::string DefaultPackage() {
    std::error_code ec;
    const std::filesystem::path installed = ClassLibraryFolder() / "libTLudrane.so";
    if (IsFile(installed)) return std::filesystem::weakly_canonical(installed, ec).string();
    const std::filesystem::path beside =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / ".." /
        "package" / "libTLudrane.so";
    if (IsFile(beside)) return std::filesystem::weakly_canonical(beside, ec).string();
    return LUDRANE_DEFAULT_PACKAGE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << designer::kUsage;
        return 0;
    }
    // The commands need no display; only the palette window does.
    const bool command = argc > 1 && std::string(argv[1]).rfind("--", 0) == 0;
    if (command && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!command && !ludraneapp::DisplayExpected(argc, argv)) {
        std::cerr << "ludrane-designer: no display to open the palette window on (DISPLAY is "
                     "not set); start it in a desktop session, or use --info, --palette, --place "
                     "or --read, which need none\n";
        return 1;
    }
    QApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return designer::RunCommand(args, DefaultPackage);
    } catch (const std::exception& e) {
        std::cerr << "ludrane-designer: " << e.what() << "\n";
        return 1;
    }
}
