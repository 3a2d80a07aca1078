// Package modules on Windows: loaded with the system's loader, their resources read back from
// the module file with the system's resource functions, byte for byte the blocks the resource
// compiler wrote.
#include <gtest/gtest.h>
#include <windows.h>
#undef FindResource  // the system's name for FindResourceA, not the library's FindResource

#include <filesystem>
#include <fstream>
#include <iterator>

#include "classes/registry.h"
#include "packages/packages.h"
#include "packages/resources.h"

namespace {

const std::string kModule = LUDRANE_FIXTURE_PACKAGE;

// Binary mode matters on Windows, where text mode would turn CR LF into LF and stop at a Ctrl-Z,
// spoiling the byte comparisons. A file that cannot be opened throws, so it cannot pass for an
// empty block.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The block the resource compiler wrote beside the resource script.
std::string BlockFile(const char* name) {
    // For "PACKAGEINFO" the path is the macro's value followed by ".PACKAGEINFO.bin".
    return FileBytes(std::string(LUDRANE_RESOURCE_BLOCKS) + "." + name + ".bin");
}

// Returns a copy of the bytes, so callers may pass a temporary resource list, as the icon and
// version tests do. A missing name throws instead of giving an empty string.
std::string Data(const host::TResources& all, const char* name) {
    const host::TResource* r = host::FindResource(all, name);
    if (!r) throw std::runtime_error(std::string("missing ") + name);
    return r->Data;
}

TEST(WindowsModuleResources, AreTheResourceCompilersBlocksByteForByte) {
    const host::TResources all = host::ReadModuleResources(kModule);
    std::vector<std::string> names;
    for (const host::TResource& r : all) names.push_back(r.Name);
    // Compares whole vectors, so an extra resource or another order fails too. The icon and the
    // version block have tests of their own below.
    EXPECT_EQ(names, (std::vector<std::string>{"DESCRIPTION", "PACKAGEINFO", "PACKAGEOPTIONS",
                                               "MAINICON", "VERSIONINFO"}));
    for (const char* block : {"DESCRIPTION", "PACKAGEINFO", "PACKAGEOPTIONS"})
        EXPECT_EQ(Data(all, block), BlockFile(block)) << block;
    EXPECT_EQ(host::DecodeUtf16z(Data(all, "DESCRIPTION")), "Ludrane");
    const host::TPackageInfo info = host::DecodePackageInfo(Data(all, "PACKAGEINFO"));
    EXPECT_EQ(info.Requires, (std::vector<std::string>{"platform_extctrls", "platform_controls"}));
    // Stops the test before element 2 is read from a shorter list.
    ASSERT_EQ(info.Contains.size(), 3u);
    EXPECT_EQ(info.Contains[2].Name, "ModuleInit");
}

TEST(WindowsModuleResources, TheIconGroupComesBackAsTheIconFile) {
    // A Windows module keeps an icon as a group resource plus separate images, so the reader has
    // to put the .ico file together again; the result must equal the asset byte for byte.
    const std::string icon = Data(host::ReadModuleResources(kModule), "MAINICON");
    EXPECT_EQ(icon, FileBytes(std::string(LUDRANE_ASSETS_DIR) + "\\ludrane.ico"));
    const std::vector<host::TIconImage> images = host::DecodeIcon(icon);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Width, 32);
    EXPECT_EQ(images[0].Height, 32);
    EXPECT_EQ(images[0].ColorCount, 16);
}

TEST(WindowsModuleResources, TheVersionBlockIsTheOneTheBlockEncoderWrites) {
    const std::string bytes = Data(host::ReadModuleResources(kModule), "VERSIONINFO");
    const host::TVersionInfo version = host::DecodeVersionInfo(bytes);
    // Encoding the decoded block must give back the same bytes, so decoding may lose nothing, not
    // even the empty InternalName checked below.
    EXPECT_EQ(bytes, host::EncodeVersionInfo(version));
    EXPECT_EQ(host::VersionText(version.FileVersion), "1.0.0.0");
    EXPECT_EQ(host::VersionText(version.ProductVersion), "1.0.0.0");
    // The key joins the two numbers checked next, in hexadecimal: 0409 is the language and 04E4 is
    // 4 * 256 + 228 = 1252, the code page.
    EXPECT_EQ(version.StringTableKey, "040904E4");
    EXPECT_EQ(version.Language, 0x0409);
    EXPECT_EQ(version.CodePage, 1252);
    ASSERT_EQ(version.Strings.size(), 10u);
    EXPECT_EQ(version.Strings[0],
              (std::pair<std::string, std::string>{"CompanyName", "Kivora Components"}));
    EXPECT_EQ(version.Strings[3], (std::pair<std::string, std::string>{"InternalName", ""}));

    // The system's own version functions read the same block.
    DWORD handle = 0;
    // The first call gives the buffer size the second one needs; zero means failure. The handle is
    // a leftover of the interface and is not used again.
    const DWORD size = GetFileVersionInfoSizeA(kModule.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(kModule.c_str(), 0, size, block.data()));
    char* text = nullptr;
    UINT length = 0;
    // The query copies nothing: text points into block, which must stay alive and unchanged until
    // the comparison.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileDescription",
                               reinterpret_cast<void**>(&text), &length));
    EXPECT_STREQ(text, "TSorvane");
}

TEST(WindowsModuleResources, FilesThatAreNoModuleAreRefused) {
    const auto folder = std::filesystem::temp_directory_path() / "ludrane-resources-test";
    std::filesystem::create_directories(folder);
    const std::string junk = (folder / "junk.dll").string();
    // Starts with a module's two-byte signature, so a check of those bytes alone would accept it;
    // the text written next lacks even that. Each temporary stream closes at the end of its
    // statement, so the bytes are in the file before it is read.
    std::ofstream(junk, std::ios::binary) << "MZ but nothing of a module";
    EXPECT_THROW(host::ReadModuleResources(junk), host::EResourceError);
    std::ofstream(junk, std::ios::binary | std::ios::trunc) << "text";
    EXPECT_THROW(host::ReadModuleResources(junk), host::EResourceError);
    EXPECT_THROW(host::ReadModuleResources((folder / "missing.dll").string()),
                 host::EResourceError);
    std::filesystem::remove_all(folder);
}

// F is a plain function type: Proc<int()> returns int (*)(). Nothing checks it against the export,
// so the caller must name the true signature. A null from the lookup comes through as null.
template <class F>
F* Proc(host::HMODULE module, const char* name) {
    return reinterpret_cast<F*>(host::GetPackageProc(module, name));
}

TEST(WindowsPackageLoader, LoadsRunsTheEntryPointsAndForgetsTheModulesClasses) {
    host::HMODULE module = host::LoadPackage(kModule);
    ASSERT_NE(module, nullptr);
    // Compares the files themselves, since the loader may spell the path differently.
    EXPECT_TRUE(std::filesystem::equivalent(host::PackageFileName(module), kModule));
    auto starts = Proc<int()>(module, "FixtureStarts");
    auto stops = Proc<int()>(module, "FixtureStops");
    ASSERT_TRUE(starts && stops);
    EXPECT_EQ(starts(), 1);
    EXPECT_EQ(stops(), 0);
    EXPECT_EQ(Proc<void()>(module, "NoSuchExport"), nullptr);

    const host::TClassInfo* cls = Proc<const host::TClassInfo*()>(module, "FixtureClassInfo")();
    // One call fills both the palette and the class registry, and the final unload has to clear
    // both.
    host::RegisterComponents("Fixture", {cls});
    ASSERT_EQ(host::PalettePages().size(), 1u);
    EXPECT_EQ(host::GetClass("TFixtureControl"), cls);
    EXPECT_EQ(host::ModuleFileOf(cls), host::PackageFileName(module));

    // A second load of the same file maps nothing new: the loader counts it and runs
    // Initialize again, which this fixture counts.
    host::HMODULE again = host::LoadPackage(kModule);
    EXPECT_EQ(again, module);
    EXPECT_EQ(starts(), 2);
    host::UnloadPackage(again);
    // Only the second load has been undone, so the module is still mapped and its functions can
    // still be called.
    EXPECT_EQ(stops(), 1);

    // From here on starts, stops and cls point into an unmapped module, so only the host's own
    // lists are examined.
    host::UnloadPackage(module);
    EXPECT_TRUE(host::PalettePages().empty());
    EXPECT_EQ(host::GetClass("TFixtureControl"), nullptr);
}

TEST(WindowsPackageLoader, FailuresNameTheFileAndTheReason) {
    try {
        host::LoadPackage("Z:\\no\\such\\package.dll");
        FAIL() << "no exception";
    } catch (const host::EPackageError& e) {
        // Checks the message only up to "error", since what follows depends on the system.
        EXPECT_NE(
            std::string(e.what()).find("Cannot load package Z:\\no\\such\\package.dll: error"),
            std::string::npos)
            << e.what();
    }
    // A module without the package's entry points is no package, and is unmapped again.
    try {
        // A real Windows library, so the system loads it and the refusal has to come from the
        // check for entry points.
        host::LoadPackage("version.dll");
        FAIL() << "no exception";
    } catch (const host::EPackageError& e) {
        EXPECT_EQ(std::string(e.what()), "version.dll is not a package");
    }
}

}  // namespace
