/*
 * Maps class names to class descriptors and creates components from them. The list holds pointers
 * without owning them, so a descriptor must stay alive until UnRegisterClass removes it. Names are
 * unique regardless of case, which RegisterClass ensures by looking a name up before adding it.
 */
#include "classes/registry.h"

#include <algorithm>

namespace host {

namespace {

std::vector<const TClassInfo*>& Classes() {
    static auto* classes = new std::vector<const TClassInfo*>;  // outlives modules at exit
    return *classes;
}

}  // namespace

void RegisterClass(const TClassInfo& cls) {
    if (const TClassInfo* known = GetClass(cls.ClassName)) {
        // Identity is the descriptor's address, not its name.
        if (known == &cls) return;
        throw Exception("A class named " + cls.ClassName + " is already registered");
    }
    Classes().push_back(&cls);
}

void UnRegisterClass(const TClassInfo& cls) {
    auto& all = Classes();
    // A class that was never registered leaves the list unchanged.
    all.erase(std::remove(all.begin(), all.end(), &cls), all.end());
}

const TClassInfo* GetClass(const String& name) {
    for (const TClassInfo* c : Classes())
        if (SameIdent(c->ClassName, name)) return c;
    return nullptr;
}

const TClassInfo& FindClass(const String& name) {
    if (const TClassInfo* c = GetClass(name)) return *c;
    throw EClassNotFound("Class " + name + " not found");
}

std::vector<const TClassInfo*> RegisteredClasses() {
    // Returns a copy, so a caller may register or unregister classes while looping over it.
    return Classes();
}

TComponent* CreateComponent(const String& className, TComponent* owner) {
    const TClassInfo& cls = FindClass(className);
    if (!cls.Create) throw Exception("Cannot create an instance of abstract class " + className);
    return cls.Create(owner);
}

}  // namespace host
