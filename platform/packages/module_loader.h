#pragma once
// The system's module loader as the package machinery uses it, one implementation per system
// (dynamic linker, Windows module loader). Private to the library.
#include <functional>

#include "packages/packages.h"

namespace host {

// Maps the module with every reference bound now and its symbols kept to itself; null with
// the system's reason in why when it cannot.
HMODULE OpenModule(const String& path, String& why);
void* ModuleSymbol(HMODULE module, const char* name);
void CloseModule(HMODULE module);
// The file the module was mapped from; empty when the system cannot tell.
String ModuleFile(HMODULE module);
// A test of whether an address lies in the module's image; empty for a module the system
// does not know.
std::function<bool(const void*)> ModuleContents(HMODULE module);
// The user's language for resources as a locale name such as de_DE (anything after it, such as
// ".UTF-8", is ignored); empty when none is set.
String UserLocale();

}  // namespace host
