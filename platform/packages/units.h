#pragma once
// The class library's units in dependency order, as a package's unit table lists them before
// the units of its own. A unit without start-up or shut-down work has null routines.
#include <vector>

#include "packages/packages.h"

namespace host {

struct TUnitDescriptor {
    const char* Name;
    TPackageUnitEntry Entry;
};

const std::vector<TUnitDescriptor>& ClassLibraryUnits();

}  // namespace host
