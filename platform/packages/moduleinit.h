#pragma once
// The run-time's module start-up unit, compiled into every package module: the module entry
// point registers the module with the run-time's module list when the module is mapped (with
// its language resource module when there is one) and unregisters it when it is unmapped. It
// runs no unit start-up: that is Initialize's work.
#include "packages/packages.h"

namespace host {

enum TModuleReason { ModuleDetach = 0, ModuleAttach = 1 };

// Registers or unregisters module, which lives in the module containing addressInModule.
// Never fails: a module whose file cannot be told simply has no language resource module.
inline bool ModuleEntry(TLibModule& module, const void* addressInModule, int reason) {
    if (reason == ModuleAttach) {
        module.Instance = const_cast<void*>(addressInModule);
        try {
            module.FileName = ModuleFileOf(addressInModule);
            if (!module.FileName.empty()) module.ResourceFile = LoadResourceModule(module.FileName);
            RegisterModule(&module);
        } catch (...) {
            // Out of memory at load time: the module simply stays unregistered.
        }
    } else if (reason == ModuleDetach) {
        UnregisterModule(&module);  // only by address: the module may be torn down already
    }
    return true;
}

}  // namespace host
