// The package's metadata resources (description, package info, options, icon, version block),
// built by the resource compiler and kept in the module's resource section, where the designer
// reads them from the file without running the module.
#include "packages/resources.h"

#ifndef LUDRANE_RESOURCE_FILE
#error "LUDRANE_RESOURCE_FILE names the compiled resources"
#endif

__asm__(
    ".pushsection .hostres,\"a\",@progbits\n"
    ".incbin \"" LUDRANE_RESOURCE_FILE
    "\"\n"
    ".popsection\n");
