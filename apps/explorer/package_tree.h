#pragma once
// Package mode: the folder tree created from a loaded package module through the class
// registry, instead of from the class linked into the explorer.
#include <string>

namespace host {
class TComponent;
}
namespace Ludrane {
class TSorvane;
}

namespace explorer {

class PackageTree {
  public:
    // Loads the package and starts its units; throws when it cannot.
    explicit PackageTree(const std::string& fileName);
    // Shuts the package down and unloads it; every control made from it must be gone.
    ~PackageTree();
    PackageTree(const PackageTree&) = delete;
    PackageTree& operator=(const PackageTree&) = delete;

    // A new folder tree of the package's class.
    Ludrane::TSorvane* Create(host::TComponent* owner);

  private:
    std::string FFileName;
};

}  // namespace explorer
