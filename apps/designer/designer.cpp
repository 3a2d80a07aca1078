/*
 * Carries out the designer's commands on a component package. PrintInfo works on the resources in
 * the module file alone, while the other commands hold a TInstalledPackage for as long as they use
 * the package's classes. Forms are built as TDesignForm objects and turned into text or filled
 * from it by the class library. The order of lifetimes matters throughout: a form and its
 * components must be gone before the package that holds their code is unloaded. Failures travel as
 * exceptions to the caller.
 */
#include "designer.h"

#include <cerrno>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>

#include "classes/formfiles.h"
#include "classes/published.h"
#include "classes/registry.h"
#include "controls/controls.h"
#include "packages/packages.h"
#include "packages/resources.h"

namespace designer {

namespace {

// A package loaded and installed the way a designer does: started, then registered.
class TInstalledPackage {
  public:
    // Loads the module, looks up its registration procedure by name and calls it. When the
    // procedure is missing the module is unloaded here by hand, because the destructor does not
    // run for an object whose constructor throws.
    explicit TInstalledPackage(const std::string& path) : FModule(host::LoadPackage(path)) {
        auto reg = reinterpret_cast<void (*)()>(host::GetPackageProc(FModule, "Ludrane_Register"));
        if (!reg) {
            host::UnloadPackage(FModule);
            throw host::EPackageError(path + " has no registration procedure");
        }
        reg();
    }
    // An exception leaving a destructor would end the program, so a failed unload is only reported
    // on standard error and the command's own result stands.
    ~TInstalledPackage() {
        try {
            host::UnloadPackage(FModule);
        } catch (const std::exception& e) {
            std::cerr << "ludrane-designer: " << e.what() << "\n";
        }
    }
    // A copy would unload the same module a second time.
    TInstalledPackage(const TInstalledPackage&) = delete;
    TInstalledPackage& operator=(const TInstalledPackage&) = delete;

  private:
    host::HMODULE FModule;
};

// The form a designer edits: its class is the one the form file names, which has no code here.
class TDesignForm : public host::TForm {
  public:
    // Builds a class record at run time with the given name and TForm as its parent class. The
    // record lives inside the form, so each form can bear its own class name, and a pointer to it
    // is good only as long as the form.
    explicit TDesignForm(const std::string& className)
        : host::TForm(nullptr),
          FClass{className, "Unit1", &host::TForm::StaticClassType(), nullptr} {
        SetDesigning(true);
    }
    const host::TClassInfo& ClassType() const override { return FClass; }

  private:
    host::TClassInfo FClass;
};

// Binary mode keeps the line endings as they are in the file.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw host::EFOpenError("Cannot open file " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings out errors of text still in the buffer. A failed open is
    // caught here too, since the stream then stays in its failed state.
    if (!out.flush()) throw host::EInOutError("Cannot write file " + path, errno);
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    // The separator goes in only once there is text before it: "a" and "b" give "a, b", and empty
    // items at the front leave no stray separator.
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
    return out;
}

// The text brings its own leading space, so it can be appended straight to a unit name: main unit
// and implicit together give " (main unit, implicit)", no known flag gives nothing.
std::string UnitFlagText(uint8_t flags) {
    std::vector<std::string> words;
    if (flags & host::ufMainUnit) words.push_back("main unit");
    if (flags & host::ufPackageUnit) words.push_back("package unit");
    if (flags & host::ufImplicitUnit) words.push_back("implicit");
    if (flags & host::ufWeakUnit) words.push_back("weak");
    return words.empty() ? std::string() : " (" + Join(words, ", ") + ")";
}

// The resources a designer shows: the language resource module's where there is one.
std::string ResourceSource(const std::string& package) {
    const std::string localized = host::LoadResourceModule(package);
    return localized.empty() ? package : localized;
}

// For resources that must be there: a missing one ends the command with an error that names it.
std::string Resource(const host::TResources& all, const char* name) {
    const host::TResource* r = host::FindResource(all, name);
    if (!r) throw host::EResourceError(std::string("no resource ") + name);
    return r->Data;
}

// The component's name on a new form: Sorvane1 for the first TSorvane.
std::string FirstFreeName(const host::TComponent& form, const std::string& className) {
    // The leading T is dropped only when something remains after it; a class called just T keeps
    // its name as the base.
    const std::string base =
        className.size() > 1 && className[0] == 'T' ? className.substr(1) : className;
    // Counts up from 1 and takes the first gap: with Sorvane1 and Sorvane3 on the form the result
    // is Sorvane2.
    for (int n = 1;; ++n)
        if (!form.FindComponent(base + std::to_string(n))) return base + std::to_string(n);
}

}  // namespace

int PrintInfo(const std::string& package, std::ostream& out) {
    const std::string source = ResourceSource(package);
    // The package info and the version info are looked up and decoded before the first line is
    // printed, so a module without either prints nothing but the error.
    const host::TResources all = host::ReadModuleResources(source);
    const host::TPackageInfo info = host::DecodePackageInfo(Resource(all, "PACKAGEINFO"));
    const host::TVersionInfo version = host::DecodeVersionInfo(Resource(all, "VERSIONINFO"));
    out << "Package: " << package << "\n";
    out << "Resources: " << source << "\n";
    out << "Description: " << host::DecodeUtf16z(Resource(all, "DESCRIPTION")) << "\n";
    out << "Flags: " << host::DescribePackageFlags(info.Flags) << "\n";
    out << "Requires: " << Join(info.Requires, ", ") << "\n";
    std::vector<std::string> units;
    for (const host::TContainedUnit& unit : info.Contains)
        units.push_back(unit.Name + UnitFlagText(unit.Flags));
    out << "Contains: " << Join(units, ", ") << "\n";
    std::vector<std::string> options;
    for (const auto& [key, value] : host::DecodePackageOptions(Resource(all, "PACKAGEOPTIONS")))
        options.push_back(key + "=" + value);
    out << "Options: " << Join(options, "; ") << "\n";
    // One line for each image in the icon. A colour count of 0 means 256 or more, as the count in
    // an icon directory is a single byte.
    for (const host::TIconImage& icon : host::DecodeIcon(Resource(all, "MAINICON")))
        out << "Icon: " << icon.Width << "x" << icon.Height << ", "
            << (icon.ColorCount ? std::to_string(icon.ColorCount) : std::string("256+"))
            << " colours\n";
    out << "FileVersion: " << host::VersionText(version.FileVersion) << "\n";
    out << "ProductVersion: " << host::VersionText(version.ProductVersion) << "\n";
    char translation[16];
    // Language as four hex digits, code page in decimal: 0x409 and 1200 give 0409:1200.
    std::snprintf(translation, sizeof translation, "%04X:%u", version.Language, version.CodePage);
    out << "StringTable: " << version.StringTableKey << " (translation " << translation << ")\n";
    for (const auto& [key, value] : version.Strings) out << "  " << key << " = " << value << "\n";
    return 0;
}

int PrintPalette(const std::string& package, std::ostream& out) {
    // Must outlive the loop, which follows pointers to the classes the package registered.
    TInstalledPackage installed(package);
    for (const host::TPalettePage& page : host::PalettePages()) {
        std::vector<std::string> classes;
        for (const host::TClassInfo* cls : page.Classes) classes.push_back(cls->ClassName);
        out << page.Name << ": " << Join(classes, ", ") << "\n";
    }
    return 0;
}

// Builds the form, names the component, takes the text and only then opens the file, so an unknown
// class or a failed write-out of the form leaves an existing file untouched. The inner block
// destroys the form while the package is still installed.
int PlaceComponent(const std::string& package, const std::string& className,
                   const std::string& formFile, std::ostream& out) {
    TInstalledPackage installed(package);
    std::string text;
    {
        TDesignForm form("TForm1");
        form.SetName("Form1");
        host::TComponent* placed = host::CreateComponent(className, &form);
        // The name is chosen against the names already on the form, so this has to follow
        // CreateComponent, which gets the form as owner.
        placed->SetName(FirstFreeName(form, className));
        // Only controls have a parent to be shown in; other components just belong to the form.
        if (auto* control = dynamic_cast<host::TControl*>(placed)) control->SetParent(&form);
        text = host::WriteComponentText(form);
    }
    WriteText(formFile, text);
    out << "Placed " << className << " on Form1; wrote " << formFile << "\n";
    return 0;
}

int ReadForm(const std::string& package, const std::string& formFile, std::ostream& out) {
    TInstalledPackage installed(package);
    const std::string text = ReadText(formFile);
    // The header is read first because a design form gets its class name when it is constructed;
    // the same text is then read again in full to fill it.
    const host::TFormHeader header = host::ReadFormHeader(text);
    TDesignForm form(header.ClassName);
    host::ReadRootText(text, form);
    out << host::WriteComponentText(form);
    return 0;
}

int WithPackageInstalled(const std::string& package,
                         const std::function<int(const std::string& description)>& show) {
    // Stays installed until show has returned, so show may use the palette's classes but must not
    // keep pointers to them afterwards. Its result is passed on as the exit status.
    TInstalledPackage installed(package);
    const host::TResources all = host::ReadModuleResources(ResourceSource(package));
    return show(host::DecodeUtf16z(Resource(all, "DESCRIPTION")));
}

}  // namespace designer
