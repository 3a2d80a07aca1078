// The package unit TLudrane: the unit table of the package and its entry points.
#include "extctrls/filectrl.h"
#include "packages/moduleinit.h"
#include "packages/units.h"

#define LUDRANE_EXPORT extern "C" __attribute__((visibility("default")))

// Unit Ludrane, linked in from the component library.
extern "C" void Ludrane_Initialization();
extern "C" void Ludrane_Finalization();

namespace {

// The class library's units in dependency order, the file-controls unit, then Ludrane last.
struct TUnitTable {
    std::vector<host::TPackageUnitEntry> Entries;
    std::vector<const char*> Names;
    host::TPackageInfoTable Table;

    TUnitTable() {
        for (const host::TUnitDescriptor& unit : host::ClassLibraryUnits())
            Add(unit.Name, unit.Entry);
        Add("ExtCtrls.FileCtrl", {host::FileCtrlInitialization, host::FileCtrlFinalization});
        Add("Ludrane", {Ludrane_Initialization, Ludrane_Finalization});
        Table = {static_cast<int32_t>(Entries.size()), Entries.data(), Names.data()};
    }

    void Add(const char* name, host::TPackageUnitEntry entry) {
        Entries.push_back(entry);
        Names.push_back(name);
    }
};

const host::TPackageInfoTable* UnitTable() {
    static const TUnitTable table;
    return &table.Table;
}

// Made on first use: the entry point runs before the module's static objects are initialised.
host::TLibModule& Module() {
    static host::TLibModule module;
    return module;
}

}  // namespace

LUDRANE_EXPORT const host::TPackageInfoTable* TLudrane_GetPackageInfoTable() {
    return UnitTable();
}
LUDRANE_EXPORT void TLudrane_PackageLoad() {
    host::PackageLoad(UnitTable());
}
LUDRANE_EXPORT void TLudrane_PackageUnload() {
    host::PackageUnload(UnitTable());
}

LUDRANE_EXPORT const host::TPackageInfoTable* GetPackageInfoTable() {
    return TLudrane_GetPackageInfoTable();
}
LUDRANE_EXPORT void Initialize() {
    TLudrane_PackageLoad();
}
LUDRANE_EXPORT void Finalize() {
    TLudrane_PackageUnload();
}

// The module entry point: registers the module when it is mapped and unregisters it when it is
// unmapped; reports success for every reason.
LUDRANE_EXPORT bool TLudrane_ModuleEntry(int reason) {
    return host::ModuleEntry(Module(), reinterpret_cast<const void*>(&TLudrane_ModuleEntry),
                             reason);
}

namespace {

__attribute__((constructor)) void ModuleMapped() {
    TLudrane_ModuleEntry(host::ModuleAttach);
}
__attribute__((destructor)) void ModuleUnmapped() {
    TLudrane_ModuleEntry(host::ModuleDetach);
}

}  // namespace
