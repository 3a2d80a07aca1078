#pragma once
// The class registry: form files name a component's class, and the reader creates it through
// the class's virtual constructor (TClassInfo::Create).
#include <vector>

#include "classes/typinfo.h"

namespace host {

class EClassNotFound : public Exception {
  public:
    using Exception::Exception;
};

// Registers cls under its class name. Registering the same class again does nothing; another
// class of the same name (case-insensitively) raises Exception.
void RegisterClass(const TClassInfo& cls);
void UnRegisterClass(const TClassInfo& cls);
// The registered class of that name (case-insensitively), or null.
const TClassInfo* GetClass(const String& name);
// The registered class of that name; EClassNotFound when there is none.
const TClassInfo& FindClass(const String& name);
// Every registered class in registration order.
std::vector<const TClassInfo*> RegisteredClasses();

// A new component of the registered class className owned by owner; EClassNotFound for an
// unknown class, Exception for an abstract one.
TComponent* CreateComponent(const String& className, TComponent* owner);

}  // namespace host
