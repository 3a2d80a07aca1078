#pragma once
// The C names the package module exports on every system: its entry points, the unit's
// registration and start-up, and the class and type information the designer asks for.

namespace packagetest {

inline constexpr const char* kPackageEntryPoints[] = {"Initialize",
                                                      "Finalize",
                                                      "GetPackageInfoTable",
                                                      "TLudrane_GetPackageInfoTable",
                                                      "TLudrane_PackageLoad",
                                                      "TLudrane_PackageUnload",
                                                      "TLudrane_ModuleEntry",
                                                      "Ludrane_Register",
                                                      "Ludrane_Initialization",
                                                      "Ludrane_Finalization",
                                                      "Ludrane_TSorvaneClass",
                                                      "Ludrane_GetTypeInfo"};

}  // namespace packagetest
