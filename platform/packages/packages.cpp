/*
 * Loads and unloads package modules and runs the start-up and shutdown of their units. LoadPackage
 * maps a module and calls its Initialize; UnloadPackage calls Finalize, withdraws the module's
 * classes and closes it. PackageLoad and PackageUnload work one level below, on a unit table:
 * units start in table order, the count of started ones is recorded, and exactly those are shut
 * down in reverse. The palette and the class registry hold pointers into module images, so classes
 * must be withdrawn while the module is still mapped.
 */
#include "packages/packages.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <list>

#include "classes/registry.h"
#include "packages/module_loader.h"

namespace host {

namespace {

// Started counts the units whose start-up has completed, so units [0, Started) are the ones to
// shut down. The entry exists from before the first start-up until the unload or a failed
// start-up.
struct TLoadState {
    const TPackageInfoTable* Table;
    int Started;
};

// Process-wide lists, never freed: modules unloaded at exit may still reach them.
std::list<TLoadState>& LoadStates() {
    static auto* states = new std::list<TLoadState>;
    return *states;
}

std::vector<TLibModule*>& ModuleList() {
    static auto* modules = new std::vector<TLibModule*>;
    return *modules;
}

std::vector<TPalettePage>& Palette() {
    static auto* pages = new std::vector<TPalettePage>;
    return *pages;
}

TUnitObserver& Observer() {
    static auto* observer = new TUnitObserver;
    return *observer;
}

// Tables are told apart by address, not by content.
std::list<TLoadState>::iterator FindState(const TPackageInfoTable* table) {
    auto& states = LoadStates();
    return std::find_if(states.begin(), states.end(),
                        [table](const TLoadState& s) { return s.Table == table; });
}

// Called before the unit's own procedure, and also for a unit that has none. Missing names reach
// the observer as an empty string, never as null.
void Notify(const TPackageInfoTable* table, int index, bool starting) {
    if (!Observer()) return;
    const char* name = table->UnitNames ? table->UnitNames[index] : "";
    Observer()(name ? name : "", index, starting);
}

// Shuts down units [0, started) in reverse; the first failure passes on after all have run.
void ShutDown(const TPackageInfoTable* table, int started) {
    std::exception_ptr failure;
    for (int i = started - 1; i >= 0; --i) {
        Notify(table, i, false);
        if (TUnitProc done = table->Units[i].Finalization) {
            try {
                done();
            } catch (...) {
                // Later units must still run, so the exception is only kept here. With three units
                // started the order is 2, 1, 0; if 2 and 0 both throw, the failure of 2 is passed
                // on.
                if (!failure) failure = std::current_exception();
            }
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// Three-letter language abbreviations by locale, the first of a language standing for it.
constexpr std::array<std::pair<const char*, const char*>, 28> LanguageAbbreviations{{
    {"en_US", "ENU"}, {"en_GB", "ENG"}, {"en_AU", "ENA"}, {"en_CA", "ENC"}, {"de_DE", "DEU"},
    {"de_AT", "DEA"}, {"de_CH", "DES"}, {"fr_FR", "FRA"}, {"fr_CA", "FRC"}, {"fr_BE", "FRB"},
    {"it_IT", "ITA"}, {"es_ES", "ESP"}, {"nl_NL", "NLD"}, {"pt_BR", "PTB"}, {"pt_PT", "PTG"},
    {"ja_JP", "JPN"}, {"zh_CN", "CHS"}, {"zh_TW", "CHT"}, {"ko_KR", "KOR"}, {"ru_RU", "RUS"},
    {"pl_PL", "PLK"}, {"sv_SE", "SVE"}, {"da_DK", "DAN"}, {"fi_FI", "FIN"}, {"nb_NO", "NOR"},
    {"cs_CZ", "CSY"}, {"hu_HU", "HUN"}, {"tr_TR", "TRK"},
}};

// Suffixes to try for a locale such as de_DE.UTF-8: DEU, de_DE, DE.
std::vector<String> ResourceSuffixes(const String& locale) {
    // Drops the encoding and the modifier: "de_DE.UTF-8@euro" becomes "de_DE". Without either,
    // find_first_of gives npos and the whole name stays.
    const String name = locale.substr(0, locale.find_first_of(".@"));
    const String language = name.substr(0, name.find('_'));
    // These locales name no language, so no suffix is tried and the module's own resources are
    // used.
    if (name.empty() || name == "C" || name == "POSIX") return {};
    std::vector<String> suffixes;
    for (const auto& [loc, abbrev] : LanguageAbbreviations)
        if (name == loc) suffixes.push_back(abbrev);
    if (suffixes.empty()) {
        // A region missing from the table falls back to the first entry of its language, which
        // makes the table's order significant: "de_LU" gives DEU, de_LU, DE.
        for (const auto& [loc, abbrev] : LanguageAbbreviations) {
            if (String(loc).substr(0, 2) == language) {
                suffixes.push_back(abbrev);
                break;
            }
        }
    }
    // A bare language is not listed twice: "de" gives just DEU and DE.
    if (name != language) suffixes.push_back(name);
    suffixes.push_back(UpperCase(language));
    return suffixes;
}

// Runs an entry point of a module; a failure comes back as its message, so that no exception
// object of the module outlives it.
bool RunEntry(void* entry, String& failure) {
    try {
        // The entry must be a function without parameters or result; the cast cannot check that.
        reinterpret_cast<void (*)()>(entry)();
        return true;
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown exception";
    }
    return false;
}

}  // namespace

void PackageLoad(const TPackageInfoTable* table) {
    // A table with no units may leave Units null.
    if (!table || table->UnitCount < 0 || (table->UnitCount > 0 && !table->Units))
        throw EPackageError("Invalid unit table");
    if (FindState(table) != LoadStates().end()) throw EPackageError("Package already loaded");
    // Entered before any unit starts, so a unit that tries to load the same table again during its
    // start-up is refused.
    LoadStates().push_back({table, 0});
    // List iterators stay valid when other entries come or go, so state survives a unit's start-up
    // that loads a further package.
    auto state = std::prev(LoadStates().end());
    for (int i = 0; i < table->UnitCount; ++i) {
        Notify(table, i, true);
        if (TUnitProc start = table->Units[i].Initialization) {
            try {
                start();
            } catch (...) {
                // Read before erase destroys the entry. The failing unit is not counted: if the
                // third unit throws, started is 2 and units 1 and 0 are shut down.
                const int started = state->Started;
                LoadStates().erase(state);
                try {
                    ShutDown(table, started);
                } catch (...) {
                    // The start-up's failure is the one to report.
                }
                // The inner handler has ended by now, so this rethrows the exception of the
                // start-up.
                throw;
            }
        }
        // Also counts a unit without a start-up procedure, whose Finalization is then run like the
        // others.
        state->Started = i + 1;
    }
}

// A table that is not loaded is ignored, so a second unload does nothing.
void PackageUnload(const TPackageInfoTable* table) {
    auto state = FindState(table);
    if (state == LoadStates().end()) return;
    const int started = state->Started;
    // Removed before the shutdown runs: a unit that unloads the same table again finds nothing,
    // and a failing shutdown leaves no entry behind.
    LoadStates().erase(state);
    ShutDown(table, started);
}

int StartedUnitCount(const TPackageInfoTable* table) {
    auto state = FindState(table);
    return state == LoadStates().end() ? 0 : state->Started;
}

// An empty function switches the notices off.
void SetUnitObserver(TUnitObserver observer) {
    Observer() = std::move(observer);
}

// Null and repeated registrations are ignored. The list does not own the module, which must stay
// alive until UnregisterModule.
void RegisterModule(TLibModule* module) {
    auto& list = ModuleList();
    if (module && std::find(list.begin(), list.end(), module) == list.end()) list.push_back(module);
}

void UnregisterModule(TLibModule* module) {
    auto& list = ModuleList();
    list.erase(std::remove(list.begin(), list.end(), module), list.end());
}

// Returns a copy, so a caller can go through it while modules register or unregister.
std::vector<TLibModule*> Modules() {
    return ModuleList();
}

String LoadResourceModule(const String& moduleFileName) {
    std::error_code ec;
    for (const String& suffix : ResourceSuffixes(UserLocale())) {
        const String candidate = moduleFileName + "." + suffix;
        // Tried from most to least specific: for "app.so" and de_DE these are app.so.DEU,
        // app.so.de_DE and app.so.DE. With ec a file system error does not throw; the candidate
        // merely counts as missing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

String ResourceFileOf(const TLibModule& module) {
    return module.ResourceFile.empty() ? module.FileName : module.ResourceFile;
}

HMODULE LoadPackage(const String& path) {
    String why;
    HMODULE module = OpenModule(path, why);
    if (!module)
        throw EPackageError("Cannot load package " + path + ": " +
                            (why.empty() ? "unknown error" : why));
    void* initialize = ModuleSymbol(module, "Initialize");
    // All three entry points are required before any is run, so a module refused here can be
    // closed without running Finalize.
    if (!initialize || !ModuleSymbol(module, "Finalize") ||
        !ModuleSymbol(module, "GetPackageInfoTable")) {
        CloseModule(module);
        throw EPackageError(path + " is not a package");
    }
    String failure;
    if (!RunEntry(initialize, failure)) {
        // Initialize may have registered classes before it failed. They go while the module is
        // mapped, since their addresses can no longer be matched to it after closing.
        UnregisterModuleClasses(module);
        CloseModule(module);
        throw EPackageError("Cannot initialize package " + path + ": " + failure);
    }
    return module;
}

void UnloadPackage(HMODULE module) {
    if (!module) return;
    String failure;
    bool finalized = true;
    // A failure is only noted here, so the module is withdrawn and closed in any case. When the
    // exception is thrown at the end, the handle is already closed and must not be used again.
    if (void* finalize = ModuleSymbol(module, "Finalize")) finalized = RunEntry(finalize, failure);
    UnregisterModuleClasses(module);
    CloseModule(module);
    if (!finalized) throw EPackageError("Cannot finalize package: " + failure);
}

void* GetPackageProc(HMODULE module, const char* name) {
    return module ? ModuleSymbol(module, name) : nullptr;
}

String PackageFileName(HMODULE module) {
    return module ? ModuleFile(module) : String();
}

void RegisterComponents(const String& page, std::initializer_list<const TClassInfo*> classes) {
    RegisterComponents(page, std::vector<const TClassInfo*>(classes));
}

void RegisterComponents(const String& page, const std::vector<const TClassInfo*>& classes) {
    // Refused as a whole: nothing of a call that cannot complete is registered.
    for (const TClassInfo* cls : classes) {
        if (!cls) throw EPackageError("RegisterComponents: no class given for page " + page);
        const TClassInfo* known = GetClass(cls->ClassName);
        // The same class object may be registered again; only a different one under a known name
        // is refused.
        if (known && known != cls)
            throw EPackageError("A class named " + cls->ClassName + " is already registered");
    }
    for (const TClassInfo* cls : classes) RegisterClass(*cls);
    auto& pages = Palette();
    auto it = std::find_if(pages.begin(), pages.end(),
                           [&](const TPalettePage& p) { return SameIdent(p.Name, page); });
    // A new page goes to the end, so pages keep the order of their first registration. A name that
    // SameIdent accepts joins the existing page, whose spelling stays.
    if (it == pages.end()) it = pages.insert(pages.end(), TPalettePage{page, {}});
    for (const TClassInfo* cls : classes)
        if (std::find(it->Classes.begin(), it->Classes.end(), cls) == it->Classes.end())
            it->Classes.push_back(cls);
}

std::vector<TPalettePage> PalettePages() {
    return Palette();
}

void UnregisterModuleClasses(HMODULE module) {
    const std::function<bool(const void*)> inModule = ModuleContents(module);
    // The test is empty for a null handle or one the linker does not know; nothing is removed
    // then.
    if (!inModule) return;
    auto& pages = Palette();
    for (TPalettePage& page : pages) {
        auto& classes = page.Classes;
        // Goes by where the class information itself lies, not by who registered it: a class
        // described in another module stays on the page.
        classes.erase(std::remove_if(classes.begin(), classes.end(),
                                     [&](const TClassInfo* c) { return inModule(c); }),
                      classes.end());
    }
    // Pages left without classes disappear, so a page registered again later takes its place at
    // the end.
    pages.erase(std::remove_if(pages.begin(), pages.end(),
                               [](const TPalettePage& p) { return p.Classes.empty(); }),
                pages.end());
    for (const TClassInfo* cls : RegisteredClasses())
        if (inModule(cls)) UnRegisterClass(*cls);
}

}  // namespace host
