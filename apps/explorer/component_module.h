#pragma once
// Where the folder tree's code runs. The explorer links the package module and holds no copy of
// the component, so the members it calls and the class of the tree it creates both live in the
// package module, whichever way the tree was made.
#include <string>

#include "packages/packages.h"

namespace Ludrane {
class TSorvane;
}

namespace explorer {

struct ComponentModules {
    std::string Members;  // the module of the non-virtual members the explorer calls
    std::string Class;    // the module of the tree's class
};

ComponentModules ModulesOf(const Ludrane::TSorvane& tree);

// The module file that holds the address, or "" when none does.
using host::ModuleFileOf;

// Starts the units of the linked package module for the lifetime of the guard, as an
// application built with run-time packages does before it creates anything.
class LinkedPackage {
  public:
    LinkedPackage();
    ~LinkedPackage();
    LinkedPackage(const LinkedPackage&) = delete;
    LinkedPackage& operator=(const LinkedPackage&) = delete;
};

}  // namespace explorer
