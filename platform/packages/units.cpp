/*
 * Keeps one fixed table of unit names, each paired with an empty entry, and lends it out by
 * reference.
 */
#include "packages/units.h"

namespace host {

const std::vector<TUnitDescriptor>& ClassLibraryUnits() {
    // Built once on the first call and kept until exit; a new unit must follow those it depends
    // on.
    static const std::vector<TUnitDescriptor> units{
        {"Rtl.Exceptions", {}},     {"Rtl.Strings", {}},        {"Rtl.Files", {}},
        {"Rtl.Format", {}},         {"Kernel.Windows", {}},     {"Kernel.Paths", {}},
        {"Kernel.Drives", {}},      {"Classes.Events", {}},     {"Classes.Classes", {}},
        {"Classes.StringList", {}}, {"Classes.TypInfo", {}},    {"Classes.Published", {}},
        {"Classes.Registry", {}},   {"Classes.FormFiles", {}},  {"Controls.Messages", {}},
        {"Controls.Graphics", {}},  {"Controls.Controls", {}},  {"Controls.ComCtrls", {}},
        {"Controls.Forms", {}},     {"Packages.Resources", {}}, {"Packages.Packages", {}},
    };
    return units;
}

}  // namespace host
