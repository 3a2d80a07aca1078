#pragma once
// Helpers of the package suite: the package module and designer built with it, a form class that
// publishes handlers, and guards for the current directory and the environment.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "classes/published.h"
#include "controls/comctrls.h"
#include "controls/controls.h"
#include "packages/packages.h"

namespace packagetest {

inline std::string PackageFile() {
    return LUDRANE_PACKAGE_FILE;
}

// A published property's value of the given kind.
template <class T>
T Prop(const host::TComponent& c, const char* name) {
    return std::get<T>(host::GetPropValue(c, name));
}

// Type information of a class with nothing but a name.
inline host::TClassInfo NamedClass(const char* name) {
    host::TClassInfo info;
    info.ClassName = name;
    return info;
}

// The package loaded as an application or a designer loads it; unloaded at the end.
class LoadedPackage {
  public:
    explicit LoadedPackage(bool registerIt, const std::string& path = PackageFile())
        : FModule(host::LoadPackage(path)) {
        if (registerIt) Proc<void()>("Ludrane_Register")();
    }
    ~LoadedPackage() {
        if (FModule) host::UnloadPackage(FModule);
    }
    LoadedPackage(const LoadedPackage&) = delete;
    LoadedPackage& operator=(const LoadedPackage&) = delete;

    template <class F>
    F* Proc(const char* name) const {
        auto* p = reinterpret_cast<F*>(host::GetPackageProc(FModule, name));
        if (!p) throw std::runtime_error(std::string("no export ") + name);
        return p;
    }
    const host::TClassInfo& SorvaneClass() const {
        return *Proc<const host::TClassInfo*()>("Ludrane_TSorvaneClass")();
    }
    host::HMODULE Module() const { return FModule; }
    void Unload() {
        host::UnloadPackage(FModule);
        FModule = nullptr;
    }

  private:
    host::HMODULE FModule;
};

// A form class with two published handlers of the component's event type.
class TForm1 : public host::TForm {
  public:
    explicit TForm1(host::TComponent* owner) : host::TForm(owner) {}
    void Form1ChangeDirectory(std::string NewDir) { Changed.push_back(NewDir); }
    void Form1DriveNotAvailable(std::string Dir) { Failed.push_back(Dir); }
    void Form1Click(host::TObject*) {}
    void ListView1ColumnClick(host::TObject*, int Column) { Clicked.push_back(Column); }
    void ListView1Compare(host::TObject*, host::TListItem*, host::TListItem*, int, int& Compare) {
        Compare = -1;
    }

    const host::TClassInfo& ClassType() const override { return StaticClassType(); }
    static const host::TClassInfo& StaticClassType() {
        static const host::TClassInfo info{
            .ClassName = "TForm1",
            .UnitName = "Unit1",
            .Parent = &host::TForm::StaticClassType(),
            .Create = [](host::TComponent* owner) -> host::TComponent* {
                return new TForm1(owner);
            }};
        return info;
    }

    std::vector<std::string> Changed;
    std::vector<std::string> Failed;
    std::vector<int> Clicked;
};

class CurrentDirGuard {
  public:
    explicit CurrentDirGuard(const std::filesystem::path& dir)
        : FSaved(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirGuard() {
        std::error_code ec;
        std::filesystem::current_path(FSaved, ec);
    }

  private:
    std::filesystem::path FSaved;
};

// Sets (or with nullopt removes) an environment variable for the guard's lifetime.
class EnvGuard {
  public:
    EnvGuard(const char* name, std::optional<std::string> value) : FName(name) {
        if (const char* old = std::getenv(name)) FSaved = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~EnvGuard() {
        if (FSaved)
            setenv(FName, FSaved->c_str(), 1);
        else
            unsetenv(FName);
    }

  private:
    const char* FName;
    std::optional<std::string> FSaved;
};

}  // namespace packagetest
