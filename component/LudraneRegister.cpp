// Unit Ludrane's registration procedure, its start-up and shut-down, and the class reference
// applications that load the package use to create the component.
#include "Ludrane.h"
#include "packages/packages.h"

extern "C" {

// The designer calls it when it installs the package: TSorvane on the palette page Kivora.
void Ludrane_Register() {
    host::RegisterComponents("Kivora", {&Ludrane::TSorvane::StaticClassType()});
}

// The unit has no start-up or shut-down work: loading the package registers nothing and creates
// nothing.
void Ludrane_Initialization() {}
void Ludrane_Finalization() {}

const host::TClassInfo* Ludrane_TSorvaneClass() {
    return &Ludrane::TSorvane::StaticClassType();
}

}  // extern "C"
