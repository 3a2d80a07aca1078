#include "component_module.h"

#include <cstring>

#include "Ludrane.h"
#include "packages/packages.h"

// The package unit's table, exported by the linked package module.
extern "C" const host::TPackageInfoTable* TLudrane_GetPackageInfoTable();

namespace explorer {

namespace {

// The code address of a non-virtual member function: the first word of the member pointer in
// the Itanium C++ ABI.
template <typename Member>
const void* CodeAddress(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(void*));
    const void* address = nullptr;
    std::memcpy(&address, &member, sizeof address);
    return address;
}

}  // namespace

ComponentModules ModulesOf(const Ludrane::TSorvane& tree) {
    return {ModuleFileOf(CodeAddress(&Ludrane::TSorvane::execute)),
            ModuleFileOf(&tree.ClassType())};
}

LinkedPackage::LinkedPackage() {
    host::PackageLoad(TLudrane_GetPackageInfoTable());
}

LinkedPackage::~LinkedPackage() {
    host::PackageUnload(TLudrane_GetPackageInfoTable());
}

}  // namespace explorer
