#pragma once
// Packages: loadable modules of components.
//
// A package carries a unit table: every unit whose start-up and shut-down the package loader
// runs, in start-up order. PackageLoad runs the start-ups in table order; PackageUnload runs the
// shut-downs of the started units in reverse. A module registers itself with the run-time's
// module list when it is mapped, with its language resource module where there is one.
//
// A package module exports plain C entry points: Initialize (PackageLoad of its table),
// Finalize (PackageUnload of it) and GetPackageInfoTable; the designer calls the registration
// procedure, which offers classes on palette pages (RegisterComponents).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "classes/typinfo.h"

namespace host {

class EPackageError : public Exception {
  public:
    using Exception::Exception;
};

using TUnitProc = void (*)();

struct TPackageUnitEntry {
    TUnitProc Initialization = nullptr;  // null for a unit without start-up work
    TUnitProc Finalization = nullptr;
};

struct TPackageInfoTable {
    int32_t UnitCount = 0;
    const TPackageUnitEntry* Units = nullptr;
    const char* const* UnitNames = nullptr;  // UnitCount names, or null
};

// Runs every start-up in table order. When one throws, the units started so far are shut down
// in reverse and the exception passes on. EPackageError for a table that is already loaded.
void PackageLoad(const TPackageInfoTable* table);
// Runs the shut-downs of the started units in reverse order; nothing for a table not loaded.
void PackageUnload(const TPackageInfoTable* table);
// How many units of the table have been started (0 when not loaded).
int StartedUnitCount(const TPackageInfoTable* table);

// Told of every unit the loader starts (starting true) or shuts down, before its routine runs.
using TUnitObserver = std::function<void(const char* unitName, int index, bool starting)>;
void SetUnitObserver(TUnitObserver observer);

// ---- the module list ----

struct TLibModule {
    String FileName;           // the module file
    void* Instance = nullptr;  // an address inside the module
    String ResourceFile;       // its language resource module, or empty for its own resources
};

// The file of the module whose image holds the address; empty when the system cannot tell.
String ModuleFileOf(const void* address);

void RegisterModule(TLibModule* module);
void UnregisterModule(TLibModule* module);
std::vector<TLibModule*> Modules();

// The language resource module of a module file: a data file beside it named after it with the
// user's language appended (libTLudrane.so.DEU, libTLudrane.so.de_DE, libTLudrane.so.DE), the
// language taken from LC_ALL, LC_MESSAGES or LANG, on Windows the user's locale
// (TLudrane.dll.DEU). Empty when there is none.
String LoadResourceModule(const String& moduleFileName);
// The resources a registered module reads from: its language resource module, else its own.
String ResourceFileOf(const TLibModule& module);

// ---- loading packages ----

using HMODULE = void*;

// Maps the module (immediate binding, local symbols) and runs its Initialize. EPackageError
// when the module cannot be mapped or is no package; a failing Initialize unmaps it again.
HMODULE LoadPackage(const String& path);
// Runs Finalize, forgets the classes the module registered (palette and class registry), then
// unmaps it.
void UnloadPackage(HMODULE module);
// An exported symbol of the module, or null.
void* GetPackageProc(HMODULE module, const char* name);
// The module's file name.
String PackageFileName(HMODULE module);

// ---- the palette ----

struct TPalettePage {
    String Name;
    std::vector<const TClassInfo*> Classes;
};

// Offers the classes on the page (created on first use) and registers them with the class
// registry. Pages and classes keep their registration order; a class already on the page
// stays where it is.
void RegisterComponents(const String& page, std::initializer_list<const TClassInfo*> classes);
void RegisterComponents(const String& page, const std::vector<const TClassInfo*>& classes);
std::vector<TPalettePage> PalettePages();
// Removes the classes whose type information lies in the module from the palette (dropping
// pages left empty) and from the class registry.
void UnregisterModuleClasses(HMODULE module);

}  // namespace host
