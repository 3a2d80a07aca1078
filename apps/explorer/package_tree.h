#pragma once
// Package mode: the folder tree created through the class registry from a package module that
// the explorer loads by name, instead of by calling the constructor of the package it links.
// The module must be that same package: the explorer registers the package's class (an
// application that uses a package at run time calls no Register), and the registry's lookup by
// name then gives that class.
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
    // Loads the package, starts its units and registers its TSorvane; throws when it cannot,
    // and when the file is another copy of the package than the linked one.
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
