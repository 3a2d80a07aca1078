#pragma once
// The designer's work, one function per command; each prints to out and returns the exit
// status (0 success).
#include <functional>
#include <ostream>
#include <string>

namespace designer {

// Prints the package's metadata, read from the module file without running its code.
int PrintInfo(const std::string& package, std::ostream& out);
// Loads the package, calls its registration procedure and prints the palette: one line a page.
int PrintPalette(const std::string& package, std::ostream& out);
// Places a component of the class on a new form in design mode and writes the form file.
int PlaceComponent(const std::string& package, const std::string& className,
                   const std::string& formFile, std::ostream& out);
// Reads a form file back into a form in design mode and prints what it holds.
int ReadForm(const std::string& package, const std::string& formFile, std::ostream& out);
// Opens a window with the palette's pages as tabs (where a widget set can show one).
int ShowPalette(const std::string& package);
// Installs the package, as a designer does, for the length of a call of show, which gets the
// package's description; the palette is then PalettePages().
int WithPackageInstalled(const std::string& package,
                         const std::function<int(const std::string& description)>& show);

}  // namespace designer
