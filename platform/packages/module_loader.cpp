// The module loader of the dynamic linker.
#include "packages/module_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

namespace host {

namespace {

// Null when the dynamic linker cannot give a link map for the handle; callers check for it.
link_map* LinkMapOf(HMODULE module) {
    link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

}  // namespace

HMODULE OpenModule(const String& path, String& why) {
    // Clears an error left by an earlier call, so that the text read below belongs to this dlopen.
    dlerror();
    HMODULE module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* error = dlerror();
        // Copied at once, because later dl calls may overwrite the linker's text. On success why
        // is left untouched.
        why = error ? error : "";
    }
    return module;
}

void* ModuleSymbol(HMODULE module, const char* name) {
    return dlsym(module, name);
}

void CloseModule(HMODULE module) {
    dlclose(module);
}

String ModuleFile(HMODULE module) {
    const link_map* map = LinkMapOf(module);
    return map && map->l_name ? String(map->l_name) : String();
}

std::function<bool(const void*)> ModuleContents(HMODULE module) {
    const link_map* map = module ? LinkMapOf(module) : nullptr;
    if (!map) return {};
    // Compares link maps rather than address ranges: dladdr1 finds the object holding the address.
    // The test keeps a bare pointer to the module's link map, so it must not be used after the
    // module is closed.
    return [map](const void* address) {
        Dl_info info;
        link_map* found = nullptr;
        if (!dladdr1(address, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP))
            return false;
        return found == map;
    };
}

// As the C library takes the language of messages.
String UserLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        // A variable set to an empty string counts as unset: with LC_ALL empty and
        // LANG=de_DE.UTF-8 the result is "de_DE.UTF-8".
        if (value && *value) return value;
    }
    return {};
}

String ModuleFileOf(const void* address) {
    Dl_info info{};
    // An address in no loaded object gives an empty name.
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return info.dli_fname;
}

}  // namespace host
