// The Windows module loader.
#include "packages/module_loader.h"

#include <windows.h>

#include "rtl/win32/system_message.h"

namespace host {

namespace {

::HMODULE Native(host::HMODULE module) {
    return static_cast<::HMODULE>(module);
}

String SystemMessage(DWORD code) {
    const String message = SystemMessageText(code);
    return "error " + std::to_string(code) + (message.empty() ? "" : " (" + message + ")");
}

// The module whose image holds address, or null; its reference count stays as it is.
::HMODULE ModuleAt(const void* address) {
    ::HMODULE found = nullptr;
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(address), &found))
        return nullptr;
    return found;
}

String FileOfModule(::HMODULE module) {
    char name[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(module, name, sizeof name);
    if (length == 0 || length >= sizeof name) return {};
    return String(name, length);
}

}  // namespace

HMODULE OpenModule(const String& path, String& why) {
    // No message box for a module that is missing or needs a module that is missing.
    const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    ::HMODULE module = LoadLibraryA(path.c_str());
    const DWORD error = GetLastError();
    SetErrorMode(previous);
    if (!module) why = SystemMessage(error);
    return module;
}

void* ModuleSymbol(HMODULE module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(Native(module), name));
}

void CloseModule(HMODULE module) {
    FreeLibrary(Native(module));
}

String ModuleFile(HMODULE module) {
    return FileOfModule(Native(module));
}

std::function<bool(const void*)> ModuleContents(HMODULE module) {
    if (!module) return {};
    return [module](const void* address) { return ModuleAt(address) == Native(module); };
}

// The user's locale, "de-DE", spelt de_DE.
String UserLocale() {
    char name[LOCALE_NAME_MAX_LENGTH];
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SNAME, name, sizeof name)) return {};
    String locale = name;
    for (char& c : locale)
        if (c == '-') c = '_';
    return locale;
}

String ModuleFileOf(const void* address) {
    const ::HMODULE module = ModuleAt(address);
    return module ? FileOfModule(module) : String();
}

}  // namespace host
