// The package machinery (unit tables, modules, language resource modules, palette) and the
// package module TLudrane loaded by a designer and by an application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "classes/registry.h"
#include "controls/comctrls.h"
#include "extctrls/filectrl.h"
#include "package_exports.h"
#include "package_fixture.h"
#include "packages/resources.h"
#include "support/fixtures.h"

namespace {

using namespace packagetest;

// ---- unit tables ----

std::vector<std::string> Log;

// The start and stop routines are plain functions without arguments, so they report through the
// shared Log. The template number gives every table entry a distinct function address and its own
// word there, such as "start2" for Start<2>.
template <int N>
void Start() {
    Log.push_back("start" + std::to_string(N));
}
template <int N>
void Stop() {
    Log.push_back("stop" + std::to_string(N));
}
// Logs before throwing, so the log proves the routine was reached even though it never completes.
void StartFails() {
    Log.push_back("start-fails");
    throw host::EInOutError("unit failed", 5);
}
// Throws a different exception type from StartFails, and again logs first.
void StopFails() {
    Log.push_back("stop-fails");
    throw host::Exception("shut-down failed");
}

class UnitTableTest : public testing::Test {
  protected:
    // Log is a namespace-scope variable and outlives a test, so without this the exact comparisons
    // below would see entries of the test before.
    void SetUp() override { Log.clear(); }
};

TEST_F(UnitTableTest, StartsInOrderAndShutsDownStartedUnitsInReverse) {
    // The four entries cover both routines, neither, start-up alone and shut-down alone.
    const host::TPackageUnitEntry units[] = {
        {Start<0>, Stop<0>}, {nullptr, nullptr}, {Start<2>, nullptr}, {nullptr, Stop<3>}};
    // The count is given by hand and must match the array. The null third member leaves out the
    // unit names.
    const host::TPackageInfoTable table{4, units, nullptr};
    host::PackageLoad(&table);
    EXPECT_EQ(Log, (std::vector<std::string>{"start0", "start2"}));
    // Entries without a start-up routine count as started too: two routines ran, but the count is
    // 4. That is why Stop<3> runs on unloading although its unit had nothing to start.
    EXPECT_EQ(host::StartedUnitCount(&table), 4);
    EXPECT_THROW(host::PackageLoad(&table), host::EPackageError);  // already loaded
    host::PackageUnload(&table);
    // Walking back from entry 3 gives stop3, nothing for entries 2 and 1, then stop0.
    EXPECT_EQ(Log, (std::vector<std::string>{"start0", "start2", "stop3", "stop0"}));
    EXPECT_EQ(host::StartedUnitCount(&table), 0);
    host::PackageUnload(&table);  // not loaded: nothing runs
    // The two starts and two stops from before are still the whole log.
    EXPECT_EQ(Log.size(), 4u);
}

TEST_F(UnitTableTest, FailingStartUpShutsDownTheStartedOnesAndPassesTheExceptionOn) {
    // Unit 2 fails, so units 0 and 1 are the started ones. Stop<2> must not run for a unit that
    // never finished starting, nor Stop<3> for one never reached.
    const host::TPackageUnitEntry units[] = {
        {Start<0>, Stop<0>}, {Start<1>, Stop<1>}, {StartFails, Stop<2>}, {Start<3>, Stop<3>}};
    const host::TPackageInfoTable table{4, units, nullptr};
    try {
        host::PackageLoad(&table);
        // FAIL records a fatal failure and returns from the test rather than throwing, so the
        // handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const host::EInOutError& e) {  // the unit's own exception, unchanged
        EXPECT_EQ(e.ErrorCode(), 5);
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"start0", "start1", "start-fails", "stop1", "stop0"}));
    EXPECT_EQ(host::StartedUnitCount(&table), 0);
    Log.clear();
    // Getting the unit's own error again shows that the failed load left the table unloaded. A
    // table still marked as loaded would give EPackageError instead, as in the test above.
    EXPECT_THROW(host::PackageLoad(&table), host::EInOutError);  // may be tried again
    // The second try begins at the first unit; it does not resume at the one that failed.
    EXPECT_EQ(Log.front(), "start0");
}

TEST_F(UnitTableTest, FailingShutDownStillShutsDownTheOthers) {
    // The failing routine belongs to the last unit, which is shut down first, so the exception
    // arises while unit 0 is still waiting for its turn.
    const host::TPackageUnitEntry units[] = {{Start<0>, Stop<0>}, {Start<1>, StopFails}};
    const host::TPackageInfoTable table{2, units, nullptr};
    host::PackageLoad(&table);
    // The exception still reaches the caller, but after the remaining units are shut down: the log
    // has stop0 behind stop-fails and the count is back to 0.
    EXPECT_THROW(host::PackageUnload(&table), host::Exception);
    EXPECT_EQ(Log, (std::vector<std::string>{"start0", "start1", "stop-fails", "stop0"}));
    EXPECT_EQ(host::StartedUnitCount(&table), 0);
}

// ---- language resource modules ----

TEST(ResourceModuleTest, FoundBesideTheModuleByTheUserLanguage) {
    struct Case {
        const char* lang;
        std::vector<const char*> present;
        const char* expected;  // suffix, or "" for none
    };
    // Where several files are present, the expected one shows the precedence: for de_DE, "DEU"
    // beats "DE", and so does the full "de_DE". A file for another language is never a substitute,
    // as the en_US case with a lone "DEU" shows.
    const Case cases[] = {
        {"de_DE.UTF-8", {"DEU", "DE"}, "DEU"},
        {"de_DE.UTF-8", {"de_DE", "DE"}, "de_DE"},
        {"de_DE.UTF-8", {"DE"}, "DE"},
        {"de_LU.UTF-8", {"DEU"}, "DEU"},  // an unlisted country: the language's first abbreviation
        {"en_US.UTF-8", {"DEU"}, ""},
        {"en_US", {"ENU", "DEU"}, "ENU"},
        {"C.UTF-8", {"ENU"}, ""},
        {"", {"ENU"}, ""},
    };
    for (const Case& c : cases) {
        // A fresh directory per case keeps the language files of one case from satisfying the
        // next.
        testsupport::TempDir dir;
        const std::string module = (dir.path() / "libX.so").string();
        dir.file("libX.so", 16);
        for (const char* suffix : c.present) dir.file(std::string("libX.so.") + suffix, 4);
        // LC_ALL and LC_MESSAGES take precedence over LANG, so values inherited from the tester's
        // shell would hide the one under test. The guards restore them at the end of every pass.
        EnvGuard all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt),
            lang("LANG", std::string(c.lang));
        // The result is the module's full path with the suffix appended, for example libX.so
        // becoming libX.so.DEU, or an empty string if nothing fits.
        const std::string expected = *c.expected ? module + "." + c.expected : "";
        EXPECT_EQ(host::LoadResourceModule(module), expected) << c.lang;
    }
    testsupport::TempDir dir;
    dir.file("libX.so.FRA", 4);
    // The two variables name different languages and the single file present is French, so
    // following LANG would find nothing.
    EnvGuard all("LC_ALL", std::string("fr_FR.UTF-8")), lang("LANG", std::string("de_DE"));
    EXPECT_EQ(host::LoadResourceModule((dir.path() / "libX.so").string()),
              (dir.path() / "libX.so.FRA").string());  // LC_ALL wins
}

// ---- the palette ----

TEST(PaletteTest, PagesAndClassesKeepRegistrationOrderAndJoinTheClassRegistry) {
    // Registration keeps the addresses of these objects, and this test never unregisters them, so
    // they must outlive it. Locals would leave dangling pointers for later tests that walk the
    // palette.
    static const host::TClassInfo a = NamedClass("TPaletteA");
    static const host::TClassInfo b = NamedClass("TPaletteB");
    static const host::TClassInfo c = NamedClass("TPaletteC");
    // The null comes after a valid class, so this fails if classes are registered one by one
    // before the whole list is checked.
    EXPECT_THROW(host::RegisterComponents("Broken", {&a, nullptr}), host::EPackageError);
    EXPECT_EQ(host::GetClass("TPaletteA"), nullptr);  // nothing of a refused call is kept

    host::RegisterComponents("Second", {&b});
    host::RegisterComponents("First", {&a});
    // This call joins the existing page "Second": TPaletteC is appended, and TPaletteB, already
    // there, is not listed twice.
    host::RegisterComponents("second", {&c, &b});  // page names ignore case
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    for (const host::TPalettePage& page : host::PalettePages()) {
        // Pages filled by other tests in the same process are passed over. The exact comparison
        // also shows that a page keeps the spelling it was first registered with; one renamed to
        // "second" would be missing from the result.
        if (page.Name != "Second" && page.Name != "First") continue;
        std::vector<std::string> names;
        for (const host::TClassInfo* cls : page.Classes) names.push_back(cls->ClassName);
        seen.emplace_back(page.Name, names);
    }
    EXPECT_EQ(seen,
              (decltype(seen){{"Second", {"TPaletteB", "TPaletteC"}}, {"First", {"TPaletteA"}}}));
    // Class names are looked up without regard to case as well.
    EXPECT_EQ(host::GetClass("tpalettec"), &c);

    // Another class under a registered name refuses the whole call.
    static const host::TClassInfo d = NamedClass("TPaletteD");
    // Same name as the first class but a different object, which is what makes it a conflict;
    // registering TPaletteB again above was accepted because it was the same object.
    static const host::TClassInfo otherA = NamedClass("TPaletteA");
    EXPECT_THROW(host::RegisterComponents("Third", {&d, &otherA}), host::EPackageError);
    EXPECT_EQ(host::GetClass("TPaletteD"), nullptr);
    // The refused call has not replaced the earlier holder of the name.
    EXPECT_EQ(host::GetClass("TPaletteA"), &a);
}

// ---- the package module ----

std::vector<std::string> PaletteEntries() {
    // Flattens the palette to "page/class" strings in palette order, such as "Second/TPaletteB",
    // so a test can compare it in one step.
    std::vector<std::string> entries;
    for (const host::TPalettePage& page : host::PalettePages())
        for (const host::TClassInfo* cls : page.Classes)
            entries.push_back(page.Name + "/" + cls->ClassName);
    return entries;
}

// The slash ties the match to the start of the class name, whatever the page is called.
bool IsPaletteTestEntry(const std::string& entry) {
    return entry.find("/TPalette") != std::string::npos;
}

// The classes of PaletteTest stay registered for the life of the process. Leaving them out lets
// the package tests expect an empty palette whichever test runs first.
std::vector<std::string> PackagePaletteEntries() {
    auto entries = PaletteEntries();
    entries.erase(std::remove_if(entries.begin(), entries.end(), IsPaletteTestEntry),
                  entries.end());
    return entries;
}

TEST(PackageModuleTest, InstalledInTheDesignerThePaletteGainsTSorvaneOnKivora) {
    // Without an empty start, the entry found below could not be credited to this load.
    ASSERT_TRUE(PackagePaletteEntries().empty());
    {
        // The inner block ends the package's life before the last two checks, which look at the
        // state after unloading.
        LoadedPackage package(true);
        EXPECT_EQ(PackagePaletteEntries(), std::vector<std::string>{"Kivora/TSorvane"});
        const host::TClassInfo* cls = host::GetClass("TSorvane");
        ASSERT_NE(cls, nullptr);
        // Compares addresses: the registry holds the very class object that the module exports,
        // not a copy.
        EXPECT_EQ(cls, &package.SorvaneClass());
        EXPECT_EQ(cls->UnitName, "Ludrane");
        // The parent is the same object this program sees, so the module and the test share one
        // copy of the controls library.
        EXPECT_EQ(cls->Parent, &host::TTreeView::StaticClassType());
    }
    // Unloading forgets what the module registered: nothing points into unmapped code.
    EXPECT_TRUE(PackagePaletteEntries().empty());
    EXPECT_EQ(host::GetClass("TSorvane"), nullptr);
}

TEST(PackageModuleTest, AtRunTimeUnitsStartInTableOrderAndNothingIsRegisteredOrCreated) {
    std::vector<std::pair<std::string, bool>> events;
    // Must be set before loading, or the start-up events are missed. The names are copied into
    // strings, so they stay readable after the module and its tables are gone.
    host::SetUnitObserver(
        [&](const char* name, int, bool starting) { events.emplace_back(name, starting); });
    // Both counts are taken as baselines because earlier tests may have left other values; the
    // checks below compare against them.
    const auto widgetsBefore = QApplication::allWidgets().size();
    const int fileCtrlBefore = host::FileCtrlStartCount();
    {
        // Passing false skips the call of Ludrane_Register, which is how an application loads the
        // package.
        LoadedPackage package(false);
        using TableFn = const host::TPackageInfoTable*();
        const host::TPackageInfoTable* table = package.Proc<TableFn>("GetPackageInfoTable")();
        EXPECT_EQ(table, package.Proc<TableFn>("TLudrane_GetPackageInfoTable")());
        // Stops the test here if the table is too short for the look at its last two entries.
        ASSERT_GT(table->UnitCount, 2);

        std::vector<std::pair<std::string, bool>> expected;
        for (int i = 0; i < table->UnitCount; ++i) expected.emplace_back(table->UnitNames[i], true);
        EXPECT_EQ(events, expected);
        EXPECT_EQ(events.back().first, "Ludrane");
        EXPECT_EQ(events[events.size() - 2].first, "ExtCtrls.FileCtrl");
        EXPECT_EQ(host::StartedUnitCount(table), table->UnitCount);

        // The last two entries are the file-controls unit's and the component unit's routines.
        const host::TPackageUnitEntry& last = table->Units[table->UnitCount - 1];
        EXPECT_EQ(reinterpret_cast<void*>(last.Initialization),
                  package.Proc<void()>("Ludrane_Initialization"));
        EXPECT_EQ(reinterpret_cast<void*>(last.Finalization),
                  package.Proc<void()>("Ludrane_Finalization"));
        // The table points at the library's own routine, so the start count read in the next check
        // belongs to the same unit that the package started.
        EXPECT_EQ(table->Units[table->UnitCount - 2].Initialization, &host::FileCtrlInitialization);
        EXPECT_EQ(host::FileCtrlStartCount(), fileCtrlBefore + 1);

        // Nothing registered, nothing created.
        EXPECT_TRUE(PackagePaletteEntries().empty());
        EXPECT_EQ(host::GetClass("TSorvane"), nullptr);
        EXPECT_EQ(QApplication::allWidgets().size(), widgetsBefore);

        // The module registered itself with the run-time's module list.
        const auto modules = host::Modules();
        // Compares the files themselves rather than the text of the paths, since one file can be
        // spelled in several ways.
        EXPECT_TRUE(std::any_of(modules.begin(), modules.end(), [](const host::TLibModule* m) {
            return std::filesystem::equivalent(m->FileName, PackageFile());
        }));

        // The application creates a component through the class reference.
        host::TForm form(nullptr);
        form.SetDesigning(true);
        host::TComponent* tree = package.SorvaneClass().Create(&form);
        // The object reports the exported class as its own type, not merely a base class.
        EXPECT_EQ(&tree->ClassType(), &package.SorvaneClass());
        EXPECT_EQ(form.ComponentCount(), 1);

        // Drops the start-up events, so what is recorded from here on comes from shutting down.
        events.clear();
        // The component's code lives in the module, so it must be destroyed before the package is
        // unloaded at the end of this block. The form, declared after the package, also goes
        // first.
        delete tree;
    }
    // The observer refers to the local events vector and must be removed before that goes out of
    // scope.
    host::SetUnitObserver(nullptr);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), std::make_pair(std::string("Ludrane"), false));  // shut down first
    EXPECT_EQ(events[1], std::make_pair(std::string("ExtCtrls.FileCtrl"), false));
    // The count falls again on shut-down: one up on loading, one down on unloading.
    EXPECT_EQ(host::FileCtrlStartCount(), fileCtrlBefore);
    const auto modules = host::Modules();
    EXPECT_TRUE(std::none_of(modules.begin(), modules.end(), [](const host::TLibModule* m) {
        return m->FileName.find("libTLudrane.so") != std::string::npos;
    }));
}

TEST(PackageModuleTest, LanguageResourceModuleIsRegisteredWithTheModule) {
    testsupport::TempDir dir;
    const auto copy = dir.path() / "libTLudrane.so";
    // The language file must lie beside the module, so a copy in a temporary directory is used and
    // the build directory stays untouched.
    std::filesystem::copy_file(PackageFile(), copy);
    const auto german = dir.path() / "libTLudrane.so.DEU";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the package is loaded.
    std::ofstream(german, std::ios::binary)
        << host::EncodeResources({{"DESCRIPTION", host::EncodeUtf16z("Ludrane (Deutsch)")}});
    EnvGuard all("LC_ALL", std::nullopt), lang("LANG", std::string("de_DE.UTF-8"));
    LoadedPackage package(false, copy.string());
    const auto modules = host::Modules();
    auto it = std::find_if(modules.begin(), modules.end(),
                           [&](const host::TLibModule* m) { return m->FileName == copy.string(); });
    // Fatal, because the iterator is dereferenced next.
    ASSERT_NE(it, modules.end());
    EXPECT_EQ((*it)->ResourceFile, german.string());
    // The description comes from the German file: the module's own resource says just "Ludrane",
    // as the metadata test below shows.
    const host::TResources resources = host::ReadModuleResources(host::ResourceFileOf(**it));
    EXPECT_EQ(host::DecodeUtf16z(host::FindResource(resources, "DESCRIPTION")->Data),
              "Ludrane (Deutsch)");
}

TEST(PackageModuleTest, LoadFailuresAreReported) {
    testsupport::TempDir dir;
    EXPECT_THROW(host::LoadPackage((dir.path() / "missing.so").string()), host::EPackageError);
    // A shared library without package entry points is no package.
    EXPECT_THROW(host::LoadPackage("libplatform_extctrls.so"), host::EPackageError);
}

// ---- metadata ----

TEST(PackageMetadataTest, ResourcesReadBackFromTheModuleFileMatchItemByItem) {
    const host::TResources all = host::ReadModuleResources(PackageFile());
    // Throws with the resource's name if it is absent, which ends the test with a clear message
    // instead of following a null pointer.
    auto data = [&](const char* name) {
        const host::TResource* r = host::FindResource(all, name);
        if (!r) throw std::runtime_error(std::string("missing ") + name);
        return r->Data;
    };
    const std::string description = data("DESCRIPTION");
    // The length is given explicitly because the text contains zero bytes. Seven characters of two
    // bytes make 14, and the two-byte terminator brings it to 16.
    EXPECT_EQ(description, std::string("L\0u\0d\0r\0a\0n\0e\0\0\0", 16));
    EXPECT_EQ(host::DecodeUtf16z(description), "Ludrane");

    const host::TPackageInfo info = host::DecodePackageInfo(data("PACKAGEINFO"));
    // The module type is a field within the flags, so it is masked out and compared; the flags
    // after it are tested as bits.
    EXPECT_EQ(info.Flags & host::pfModuleTypeMask, host::pfPackageModule);
    // Neither restriction is set, which fits the tests above that load the package both ways.
    EXPECT_EQ(info.Flags & (host::pfDesignOnly | host::pfRunOnly), 0u);
    EXPECT_NE(info.Flags & host::pfNeverBuild, 0u);
    EXPECT_EQ(info.Requires, (std::vector<std::string>{"platform_extctrls", "platform_controls"}));
    ASSERT_EQ(info.Contains.size(), 3u);
    EXPECT_EQ(info.Contains[0].Name, "TLudrane");
    EXPECT_EQ(info.Contains[0].Flags, host::ufPackageUnit);
    EXPECT_EQ(info.Contains[1].Name, "Ludrane");
    EXPECT_EQ(info.Contains[1].Flags, 0);
    EXPECT_EQ(info.Contains[2].Name, "ModuleInit");

    const host::TPackageOptions options = host::DecodePackageOptions(data("PACKAGEOPTIONS"));
    // Looks for one name and value pair; other options may be present.
    EXPECT_NE(std::find(options.begin(), options.end(),
                        std::make_pair(std::string("Description"), std::string("Ludrane"))),
              options.end());

    const auto icons = host::DecodeIcon(data("MAINICON"));
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].Width, 32);
    EXPECT_EQ(icons[0].Height, 32);
    // Sixteen colours agree with the four bits per pixel checked next, as 2 to the power of 4 is
    // 16.
    EXPECT_EQ(icons[0].ColorCount, 16);
    EXPECT_EQ(icons[0].BitCount, 4);
    std::ifstream ico(testsupport::AssetsDir() / "ludrane.ico", std::ios::binary);
    // The embedded icon must equal the asset file byte for byte, which also covers the pixel data
    // that the decoded fields leave out.
    EXPECT_EQ(data("MAINICON"), std::string(std::istreambuf_iterator<char>(ico), {}));

    const host::TVersionInfo version = host::DecodeVersionInfo(data("VERSIONINFO"));
    const std::array<uint16_t, 4> one{1, 0, 0, 0};
    EXPECT_EQ(version.FileVersion, one);
    EXPECT_EQ(version.ProductVersion, one);
    // The key joins language and code page in hexadecimal: 0409 is the language checked next, and
    // 04E4 is 1252.
    EXPECT_EQ(version.StringTableKey, "040904E4");
    EXPECT_EQ(version.Language, 0x0409);
    EXPECT_EQ(version.CodePage, 1252);
    // Compared as a whole list, so the order of the strings matters too.
    const std::vector<std::pair<std::string, std::string>> strings{
        {"CompanyName", "Kivora Components"},
        {"FileDescription", "TSorvane"},
        {"FileVersion", "1.0.0.0"},
        {"InternalName", ""},
        {"LegalCopyright", ""},
        {"LegalTrademarks", ""},
        {"OriginalFilename", ""},
        {"ProductName", "TSorvane"},
        {"ProductVersion", "1.0.0.0"},
        {"Comments", ""},
    };
    EXPECT_EQ(version.Strings, strings);
}

TEST(PackageMetadataTest, VersionBlockSurvivesEncodingWithNonAsciiText) {
    host::TVersionInfo in;
    // 65535 is the largest value a 16-bit part can hold, and the differing parts would reveal a
    // swapped order.
    in.FileVersion = {1, 2, 3, 65535};
    in.ProductVersion = {0, 0, 0, 1};
    in.StringTableKey = "040704B0";
    // The text holds a two-byte and a four-byte UTF-8 character; the second lies outside the range
    // of a single UTF-16 unit. The entry after it would be misread if the first were given a wrong
    // length.
    in.Strings = {{"CompanyName", "Kivora Components \xC3\xA4 \xF0\x9F\x8C\xB3"}, {"Odd", "x"}};
    in.Language = 0x0407;
    in.CodePage = 1200;
    const host::TVersionInfo out = host::DecodeVersionInfo(host::EncodeVersionInfo(in));
    EXPECT_EQ(out.FileVersion, in.FileVersion);
    EXPECT_EQ(out.ProductVersion, in.ProductVersion);
    EXPECT_EQ(out.StringTableKey, in.StringTableKey);
    EXPECT_EQ(out.Strings, in.Strings);
    EXPECT_EQ(out.Language, in.Language);
    EXPECT_EQ(out.CodePage, in.CodePage);
}

TEST(PackageMetadataTest, DamagedResourceDataIsRefused) {
    const std::string block = host::EncodeResources({{"A", "xyz"}});
    // Tries every shorter length, including zero. The full length is left out because that block
    // is valid.
    for (size_t cut = 0; cut < block.size(); ++cut)
        EXPECT_THROW(host::DecodeResources(block.substr(0, cut)), host::EResourceError) << cut;
    const std::string version = host::EncodeVersionInfo(host::TVersionInfo{});
    // A step of three is no multiple of two or four, so the cuts fall on every alignment: 0, 3, 6
    // and 9 leave remainders 0, 3, 2 and 1 when divided by four.
    for (size_t cut = 0; cut < version.size(); cut += 3)
        EXPECT_THROW(host::DecodeVersionInfo(version.substr(0, cut)), host::EResourceError) << cut;
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "junk") << "not a module";
    EXPECT_THROW(host::ReadModuleResources((dir.path() / "junk").string()), host::EResourceError);
}

// ---- the module file ----

std::string Output(const QString& program, const QStringList& args) {
    // Runs a tool and returns its standard output. A program that cannot start, takes longer than
    // 30 seconds or exits with an error gives an empty string, which the callers report as the
    // tool being unavailable.
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput().toStdString();
}

TEST(PackageModuleFileTest, RequiresExtendedControlsThenControls) {
    // The required libraries are listed in the order the module file stores them, so positions in
    // the text can stand for their order.
    const std::string dynamic = Output("readelf", {"-d", QString::fromStdString(PackageFile())});
    ASSERT_FALSE(dynamic.empty()) << "readelf not available";
    const size_t ext = dynamic.find("[libplatform_extctrls.so]");
    const size_t controls = dynamic.find("[libplatform_controls.so]");
    ASSERT_NE(ext, std::string::npos);
    ASSERT_NE(controls, std::string::npos);
    EXPECT_LT(ext, controls);
    EXPECT_LT(dynamic.find("(NEEDED)"), ext);  // the first requirement is extended controls
}

TEST(PackageModuleFileTest, ExportsEntryPointsAndTheComponentOnly) {
    // Lists the dynamic symbols the module defines itself, leaving out those it imports, with C++
    // names in readable form.
    const std::string symbols =
        Output("nm", {"-D", "--defined-only", "-C", QString::fromStdString(PackageFile())});
    ASSERT_FALSE(symbols.empty()) << "nm not available";
    std::vector<std::string> names;
    std::istringstream lines(symbols);
    for (std::string line; std::getline(lines, line);) {
        // A line holds address, type letter and name, so the name starts after the second space:
        // in "0000000000001139 T Initialize" the spaces are at 16 and 18 and the name begins at
        // 19. The rest of the line is kept whole because readable C++ names can contain spaces.
        const size_t name = line.find(' ', line.find(' ') + 1);
        if (name != std::string::npos) names.push_back(line.substr(name + 1));
    }
    std::vector<const char*> wanted(std::begin(packagetest::kPackageEntryPoints),
                                    std::end(packagetest::kPackageEntryPoints));
    wanted.insert(wanted.end(), {"vtable for Ludrane::TSorvane", "Ludrane::TSorvane::execute()",
                                 "Ludrane::TSorvane::TSorvane(host::TComponent*)"});
    // First direction: everything wanted is exported under exactly that name.
    for (const char* entry : wanted)
        EXPECT_NE(std::find(names.begin(), names.end(), entry), names.end()) << entry;
    // Second direction: a symbol must either mention the component class, which admits its vtable
    // and methods, or look like a C name.
    for (const std::string& name : names) {
        const bool component = name.find("Ludrane::TSorvane") != std::string::npos;
        // A C name has neither parenthesis nor space. A C++ function such as host::Helper(int) has
        // a parenthesis and would fail.
        const bool entry =
            name.find('(') == std::string::npos && name.find(' ') == std::string::npos;
        EXPECT_TRUE(component || entry) << "exported: " << name;
    }
}

}  // namespace
