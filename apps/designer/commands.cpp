/*
 * Turns the program's arguments into one call of a designer function and hands its result back as
 * the exit status. RunCommand first separates commands, which start with two dashes, from a plain
 * package name, then matches each command by name and argument count together. What matches
 * nothing falls through to Usage, so a known command with too many or too few arguments also gets
 * the usage text.
 */
#include "commands.h"

#include <iostream>

#include "designer.h"

namespace designer {

const char* const kUsage =
    "usage: ludrane-designer [PKG]                  a window with the palette as tabs\n"
    "       ludrane-designer --info [PKG]           the package's metadata\n"
    "       ludrane-designer --palette [PKG]        palette pages and classes\n"
    "       ludrane-designer --place PKG CLASS FORMFILE\n"
    "                                               a component on a new form, in design mode\n"
    "       ludrane-designer --read PKG FORMFILE    read a form file back and print it\n"
    "       ludrane-designer --help                 this text\n";

namespace {

int Usage() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args,
               const std::function<std::string()>& defaultPackage) {
    // The default is worked out only when the argument is missing, so naming a package skips that
    // search.
    auto packageAt = [&](size_t i) { return i < args.size() ? args[i] : defaultPackage(); };
    if (args.empty() || args[0].rfind("--", 0) != 0) {
        // With no command at most a package name may follow: one argument opens that package, none
        // opens the default.
        if (args.size() > 1) return Usage();
        return ShowPalette(packageAt(0));
    }
    const std::string& command = args[0];
    if (command == "--info" && args.size() <= 2) return PrintInfo(packageAt(1), std::cout);
    if (command == "--palette" && args.size() <= 2) return PrintPalette(packageAt(1), std::cout);
    if (command == "--place" && args.size() == 4)
        return PlaceComponent(args[1], args[2], args[3], std::cout);
    if (command == "--read" && args.size() == 3) return ReadForm(args[1], args[2], std::cout);
    return Usage();
}

}  // namespace designer
