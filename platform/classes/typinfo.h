#pragma once
// Run-time type information of components: class name, unit name, base class and the virtual
// constructor taking the owner. (Published properties and the class registry extend this.)
#include "classes/classes.h"

namespace host {

struct TClassInfo {
    String ClassName;
    String UnitName;
    const TClassInfo* Parent = nullptr;
    TComponent* (*Create)(TComponent* owner) = nullptr;  // null for abstract classes

    bool InheritsFrom(const TClassInfo& other) const;
};

}  // namespace host
