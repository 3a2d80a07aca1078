#include "package_tree.h"

#include "Ludrane.h"

namespace explorer {

PackageTree::PackageTree(const std::string& fileName) : FFileName(fileName) {
    throw host::Exception("run-time packages are not available in this build");
}

PackageTree::~PackageTree() = default;

Ludrane::TSorvane* PackageTree::Create(host::TComponent*) {
    return nullptr;
}

}  // namespace explorer
