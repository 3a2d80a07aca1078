#include "package_tree.h"

#include <filesystem>
#include <system_error>

#include "Ludrane.h"
#include "classes/registry.h"
#include "component_module.h"
#include "packages/packages.h"

namespace explorer {

namespace {

// The package's class reference, exported as a plain C routine.
constexpr const char* kClassExport = "Ludrane_TSorvaneClass";
constexpr const char* kClassName = "TSorvane";

const host::TClassInfo& LinkedClass() {
    return Ludrane::TSorvane::StaticClassType();
}

[[noreturn]] void RefuseAnotherCopy(const std::string& fileName) {
    throw host::EPackageError(fileName + " is another copy of the package than " +
                              ModuleFileOf(&LinkedClass()) + ", which the explorer runs on");
}

// Another file than the linked package would put a second copy of the component in the process
// (and the explorer's calls would run the linked copy on the other's objects), so a file that is
// plainly not the linked module is refused before it is loaded at all.
void RefuseAnotherFileThanTheLinkedPackage(const std::string& fileName) {
    if (fileName.find('/') == std::string::npos) return;  // found by the loader's search
    std::error_code error;
    const bool same = std::filesystem::equivalent(fileName, ModuleFileOf(&LinkedClass()), error);
    if (!error && !same) RefuseAnotherCopy(fileName);
}

}  // namespace

PackageTree::PackageTree(const std::string& fileName) {
    RefuseAnotherFileThanTheLinkedPackage(fileName);
    FModule = host::LoadPackage(fileName);
    try {
        using ClassOf = const host::TClassInfo* (*)();
        auto classOf = reinterpret_cast<ClassOf>(host::GetPackageProc(FModule, kClassExport));
        if (!classOf || !classOf()) {
            throw host::EPackageError(fileName + " offers no class " + kClassName);
        }
        if (classOf() != &LinkedClass()) RefuseAnotherCopy(fileName);
        host::RegisterClass(*classOf());
        FClass = &host::FindClass(kClassName);
        if (FClass != classOf()) {
            throw host::EPackageError(std::string("the class registry gives another ") +
                                      kClassName + " than the package's");
        }
        if (!FClass->InheritsFrom(host::TTreeView::StaticClassType())) {
            throw host::EPackageError(std::string("the package's ") + kClassName +
                                      " is no tree view");
        }
        FClassModuleFile = ModuleFileOf(FClass);
    } catch (...) {
        host::UnloadPackage(FModule);
        throw;
    }
}

PackageTree::~PackageTree() {
    try {
        host::UnloadPackage(FModule);  // also forgets the classes the module registered
    } catch (const std::exception&) {
        // The process is ending its use of the package; a failed shut-down changes nothing.
    }
}

Ludrane::TSorvane* PackageTree::Create(host::TComponent* owner) {
    host::TComponent* component = host::CreateComponent(kClassName, owner);
    if (&component->ClassType() != FClass) {
        delete component;
        throw host::EPackageError(std::string("the registry made no ") + kClassName +
                                  " of the package");
    }
    // The package's class is the same class, built from the same unit: its objects have the
    // layout of the linked-in declaration, and its virtual members run the package's code.
    return static_cast<Ludrane::TSorvane*>(component);
}

}  // namespace explorer
