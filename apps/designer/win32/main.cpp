// ludrane-designer on Windows: a console program with the commands of every system; the palette
// window is a form of the class library. PKG defaults to TLudrane.dll beside the program.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "packages/packages.h"

namespace {

std::string DefaultPackage() {
    const std::filesystem::path program =
        host::ModuleFileOf(reinterpret_cast<const void*>(&DefaultPackage));
    return (program.parent_path() / "TLudrane.dll").string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << designer::kUsage;
        return 0;
    }
    try {
        return designer::RunCommand(std::vector<std::string>(argv + 1, argv + argc),
                                    DefaultPackage);
    } catch (const std::exception& e) {
        std::cerr << "ludrane-designer: " << e.what() << "\n";
        return 1;
    }
}
