#pragma once
// Run-time type information of components: class name, unit name, base class and the virtual
// constructor taking the owner. Published properties and the class registry build on it
// (classes/published.h, classes/registry.h).
#include <cstdint>
#include <typeinfo>
#include <vector>

#include "classes/classes.h"

namespace host {

struct TClassInfo {
    String ClassName;
    String UnitName;
    const TClassInfo* Parent = nullptr;
    TComponent* (*Create)(TComponent* owner) = nullptr;  // null for abstract classes

    bool InheritsFrom(const TClassInfo& other) const;
};

// The kinds of value a published property can hold.
enum class TTypeKind {
    tkInteger,      // signed 32-bit
    tkString,       // byte string
    tkBoolean,      // False, True
    tkEnumeration,  // one member of an enumeration, by ordinal
    tkSet,          // a set of enumeration members, member n in bit n
    tkClass,        // a reference to a component
    tkMethod,       // a handler bound to an object
};

// A parameter of a method type; every parameter of our event types is passed by value.
struct TParamInfo {
    String Name;
    String TypeName;
};

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkInteger;
    String Name;
    std::vector<String> EnumNames;                // tkEnumeration: member names by ordinal
    const TTypeInfo* CompType = nullptr;          // tkSet: the members' enumeration
    const TClassInfo* ClassType = nullptr;        // tkClass: the referenced class
    std::vector<TParamInfo> Params;               // tkMethod: the parameters in order
    const std::type_info* HandlerType = nullptr;  // tkMethod: the C++ handler type (a TEvent)
    int64_t MinValue = INT32_MIN;                 // tkInteger
    int64_t MaxValue = INT32_MAX;                 // tkInteger
};

const TTypeInfo& TypeInfoInteger();
const TTypeInfo& TypeInfoString();
const TTypeInfo& TypeInfoBoolean();

// The ordinal of an enumeration member named (case-insensitively) name, or -1.
int GetEnumValue(const TTypeInfo& type, const String& name);
// The member's name; empty for an ordinal out of range.
String GetEnumName(const TTypeInfo& type, int ordinal);

// ASCII case-insensitive equality, the rule for class, property and member names.
bool SameIdent(const String& a, const String& b);

}  // namespace host
