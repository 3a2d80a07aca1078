// TLudrane.dll as the designer and a program built with run-time packages load it: its exports,
// the class library's modules it requires, its unit table and the palette.
#include <gtest/gtest.h>
#include <windows.h>
#undef FindResource  // the system's name for FindResourceA, not the library's FindResource

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "classes/registry.h"
#include "package/package_exports.h"
#include "packages/packages.h"
#include "packages/resources.h"

namespace {

const std::string kPackage = LUDRANE_PACKAGE_MODULE;

// The modules a module's import directory names, in its order.
std::vector<std::string> ImportedModules(::HMODULE module) {
    // A module handle is the address the image is mapped at, and the header's offsets count from
    // there. The walk therefore works on a loaded module, not on the bytes of its file, and
    // expects one that has an import directory.
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<std::string> names;
    // The descriptors carry no count; one whose Name is zero ends the array.
    for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         d->Name; ++d)
        names.push_back(reinterpret_cast<const char*>(base + d->Name));
    return names;
}

TEST(WindowsPackageModule, ExportsTheEntryPointsTheRegistrationAndTheClass) {
    host::HMODULE module = host::LoadPackage(kPackage);
    // Starts from the entry points listed in package_exports.h, so that an addition there is
    // tested here as well.
    std::vector<const char*> wanted(std::begin(packagetest::kPackageEntryPoints),
                                    std::end(packagetest::kPackageEntryPoints));
    // Names in the Itanium C++ ABI's mangling: the class's vtable, its type information and
    // Ludrane::TSorvane::execute(). A program linked against the package needs such symbols, and
    // they change with the namespace, the class name or the signature.
    wanted.insert(wanted.end(), {"_ZTVN7Ludrane8TSorvaneE", "_ZTIN7Ludrane8TSorvaneE",
                                 "_ZN7Ludrane8TSorvane7executeEv"});
    for (const char* name : wanted) EXPECT_NE(host::GetPackageProc(module, name), nullptr) << name;
    host::UnloadPackage(module);
}

// The order the package requires them in is its PACKAGEINFO's; the linker sorts the import
// directory by name, and Windows maps the controls first either way, since the extended
// controls import them too.
TEST(WindowsPackageModule, ImportsTheClassLibrarysTwoModules) {
    host::HMODULE module = host::LoadPackage(kPackage);
    std::vector<std::string> library;
    // Keeps the names that begin with "platform_" and so drops the system's libraries, which
    // depend on the toolchain.
    for (const std::string& name : ImportedModules(static_cast<::HMODULE>(module)))
        if (name.rfind("platform_", 0) == 0) library.push_back(name);
    // Sorted so that the comparison does not depend on the order of the import directory.
    std::sort(library.begin(), library.end());
    EXPECT_EQ(library,
              (std::vector<std::string>{"platform_controls.dll", "platform_extctrls.dll"}));
    host::UnloadPackage(module);
}

TEST(WindowsPackageModule, AtRunTimeItsUnitsStartWithTheComponentLastAndNothingIsRegistered) {
    host::HMODULE module = host::LoadPackage(kPackage);
    using TableOf = const host::TPackageInfoTable* (*)();
    const host::TPackageInfoTable* table =
        reinterpret_cast<TableOf>(host::GetPackageProc(module, "GetPackageInfoTable"))();
    ASSERT_NE(table, nullptr);
    // Every unit in the table has been started by the load alone, and the component's own unit
    // stands last.
    EXPECT_EQ(host::StartedUnitCount(table), table->UnitCount);
    EXPECT_EQ(std::string(table->UnitNames[table->UnitCount - 1]), "Ludrane");
    EXPECT_TRUE(host::PalettePages().empty());
    // Loading registers nothing. That is left to Ludrane_Register, which the designer test below
    // calls itself.
    EXPECT_EQ(host::GetClass("TSorvane"), nullptr);

    // The module entry point registered the module with its file.
    const auto modules = host::Modules();
    // The error_code overload makes a module whose file cannot be examined count as no match,
    // where the other overload would throw and end the search.
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const host::TLibModule* m) {
        std::error_code error;
        return std::filesystem::equivalent(m->FileName, kPackage, error);
    }));
    host::UnloadPackage(module);
    EXPECT_EQ(host::StartedUnitCount(table), 0);
}

TEST(WindowsPackageModule, InTheDesignerThePaletteGainsTSorvaneOnItsPage) {
    host::HMODULE module = host::LoadPackage(kPackage);
    // The step a designer adds after loading; without it the palette would stay empty, as the test
    // above shows.
    reinterpret_cast<void (*)()>(host::GetPackageProc(module, "Ludrane_Register"))();
    const std::vector<host::TPalettePage> pages = host::PalettePages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Name, "Kivora");
    ASSERT_EQ(pages[0].Classes.size(), 1u);
    // Read while the package is loaded: the page holds pointers to class records, and this record
    // belongs to the module.
    EXPECT_EQ(pages[0].Classes[0]->ClassName, "TSorvane");
    // Unloading alone must take back both the palette page and the class registration; nothing
    // here unregisters them.
    host::UnloadPackage(module);
    EXPECT_TRUE(host::PalettePages().empty());
    EXPECT_EQ(host::GetClass("TSorvane"), nullptr);
}

TEST(WindowsPackageModule, CarriesTheMetadataAsResources) {
    std::vector<std::string> names;
    for (const host::TResource& r : host::ReadModuleResources(kPackage)) names.push_back(r.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"DESCRIPTION", "PACKAGEINFO", "PACKAGEOPTIONS",
                                               "MAINICON", "VERSIONINFO"}));
}

// Windows names the user's language by the system's locale, not by the environment.
TEST(WindowsPackageModule, ALanguageResourceModuleOfTheUsersLocaleIsRegisteredWithIt) {
    const auto folder = std::filesystem::temp_directory_path() / "ludrane-language-test";
    // Clears what an interrupted run may have left, since copy_file fails when its target exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto copy = folder / "TLudrane.dll";
    std::filesystem::copy_file(kPackage, copy);
    char language[16] = "";
    // Fetches the user's language as a short abbreviation, ENU for American English, which becomes
    // the last extension: TLudrane.dll.ENU.
    ASSERT_TRUE(
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, language, sizeof language));
    const auto localized = folder / ("TLudrane.dll." + std::string(language));
    // The language file is no DLL but an encoded resource list with a single entry. The temporary
    // stream closes at the end of the statement, so the file is complete before the package is
    // loaded.
    std::ofstream(localized, std::ios::binary)
        << host::EncodeResources({{"DESCRIPTION", host::EncodeUtf16z("Ludrane (localized)")}});
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) SetEnvironmentVariableA(var, nullptr);
    // SetEnvironmentVariableA does not change the C runtime's own copy of the environment, which
    // getenv reads; an empty value here removes the variable from that copy.
    _putenv("LC_ALL=");

    host::HMODULE module = host::LoadPackage(copy.string());
    // Keeps a copy of the list, which the iterator below points into.
    const auto modules = host::Modules();
    auto it = std::find_if(modules.begin(), modules.end(), [&](const host::TLibModule* m) {
        std::error_code error;
        return std::filesystem::equivalent(m->FileName, copy, error);
    });
    // Must hold before the iterator is dereferenced.
    ASSERT_NE(it, modules.end());
    EXPECT_TRUE(std::filesystem::equivalent((*it)->ResourceFile, localized));
    // ResourceFileOf has to choose the language file over the package's own, as the localized
    // description proves.
    const host::TResources resources = host::ReadModuleResources(host::ResourceFileOf(**it));
    EXPECT_EQ(host::DecodeUtf16z(host::FindResource(resources, "DESCRIPTION")->Data),
              "Ludrane (localized)");
    // Unloaded first, because Windows does not let the file of a mapped module be deleted.
    host::UnloadPackage(module);
    std::filesystem::remove_all(folder);
}

}  // namespace
