#pragma once
// Package mode: the folder tree created from a loaded package module through the class
// registry, instead of from the class linked into the explorer. The explorer registers the
// package's class (an application that uses a package at run time calls no Register), and the
// registry's lookup by name then gives that class; the linked-in one is never registered.
#include <string>

namespace host {
class TComponent;
struct TClassInfo;
}  // namespace host
namespace Ludrane {
class TSorvane;
}

namespace explorer {

class PackageTree {
  public:
    // Loads the package, starts its units and registers its TSorvane; throws when it cannot.
    explicit PackageTree(const std::string& fileName);
    // Shuts the package down and unloads it; every control made from it must be gone.
    ~PackageTree();
    PackageTree(const PackageTree&) = delete;
    PackageTree& operator=(const PackageTree&) = delete;

    // A new folder tree of the class the registry gives for "TSorvane".
    Ludrane::TSorvane* Create(host::TComponent* owner);
    // The file of the module that holds the class the registry gave.
    const std::string& ClassModuleFile() const { return FClassModuleFile; }

  private:
    void* FModule = nullptr;
    const host::TClassInfo* FClass = nullptr;
    std::string FClassModuleFile;
};

}  // namespace explorer
