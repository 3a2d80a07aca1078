// Type information of unit Ludrane and the published properties of TSorvane, in declaration
// order: each stored unconditionally, none with a default, so that a form file holds them all
// (an empty ListOptions as []).
#include <cstring>

#include "Ludrane.h"
#include "classes/published.h"

namespace Ludrane {

namespace {

using host::TTypeInfo;
using host::TTypeKind;

// Built on the first call and kept as a function-local static, so a caller running during static
// initialisation finds it complete and its address stays good for pointers such as CompType.
const TTypeInfo& OptionType() {
    static const TTypeInfo t = [] {
        TTypeInfo e;
        e.Kind = TTypeKind::tkEnumeration;
        e.Name = "TLudraneOption";
        e.EnumNames = {"doShowFileList", "doShowFileName", "doShowFileSize", "doShowFileSizeInKB",
                       "doShowFileDate"};
        return e;
    }();
    return t;
}

const TTypeInfo& OptionsType() {
    static const TTypeInfo t = [] {
        TTypeInfo s;
        s.Kind = TTypeKind::tkSet;
        s.Name = "TLudraneOptions";
        s.CompType = &OptionType();
        return s;
    }();
    return t;
}

// Describes an event with a single String parameter. Only the address of handler is kept, which
// works because typeid objects live until the program ends.
TTypeInfo MethodType(const char* name, const char* param, const std::type_info& handler) {
    TTypeInfo m;
    m.Kind = TTypeKind::tkMethod;
    m.Name = name;
    m.Params = {{param, "String"}};
    m.HandlerType = &handler;
    return m;
}

const TTypeInfo& ChangeDirectoryType() {
    static const TTypeInfo t = MethodType("TChangeDirectory", "NewDir", typeid(TChangeDirectory));
    return t;
}

const TTypeInfo& DriveNotAvailableType() {
    static const TTypeInfo t = MethodType("TDriveNotAvailable", "Dir", typeid(TDriveNotAvailable));
    return t;
}

// Keeps the address of cls, so the class record must outlive the result; both callers pass what
// StaticClassType returns.
TTypeInfo ClassType(const host::TClassInfo& cls) {
    TTypeInfo c;
    c.Kind = TTypeKind::tkClass;
    c.Name = cls.ClassName;
    c.ClassType = &cls;
    return c;
}

// Serves only the ListView property; Ludrane_GetTypeInfo leaves it out of its search.
const TTypeInfo& ListViewType() {
    static const TTypeInfo t = ClassType(host::TListView::StaticClassType());
    return t;
}

const TTypeInfo& SorvaneType() {
    static const TTypeInfo t = ClassType(TSorvane::StaticClassType());
    return t;
}

// Each accessor pair goes through the public getter and setter, so a value set through a property
// takes the same path as one set in code. ListOptions travels as uint8_t bits, which have room for
// the five options; a ninth would need a wider type.
host::TPublishedClass SorvaneProperties() {
    using S = TSorvane;
    return host::TPublishedBuilder<S>(TSorvane::StaticClassType())
        .Reference<host::TListView>(
            "ListView", ListViewType(), [](const S& s) { return s.ListView(); },
            [](S& s, host::TListView* v) { s.SetListView(v); })
        .Event<TChangeDirectory>(
            "OnChangeDirectory", ChangeDirectoryType(),
            [](const S& s) -> const TChangeDirectory& { return s.OnChangeDirectory(); },
            [](S& s, TChangeDirectory e) { s.SetOnChangeDirectory(std::move(e)); })
        .Event<TDriveNotAvailable>(
            "OnDriveNotAvailable", DriveNotAvailableType(),
            [](const S& s) -> const TDriveNotAvailable& { return s.OnDriveNotAvailable(); },
            [](S& s, TDriveNotAvailable e) { s.SetOnDriveNotAvailable(std::move(e)); })
        .Text(
            "Version", [](const S& s) { return s.Version(); },
            [](S& s, const String& v) { s.SetVersion(v); })
        .Ordinal(
            "ListOptions", OptionsType(), [](const S& s) { return s.ListOptions().Bits(); },
            [](S& s, uint8_t bits) { s.SetListOptions(TLudraneOptions::FromBits(bits)); })
        .Text(
            "FileDateTimeMask", [](const S& s) { return s.FileDateTimeMask(); },
            [](S& s, const String& v) { s.SetFileDateTimeMask(v); })
        .Build();
}

// Nothing here refers to this object by name: it exists for its construction during static
// initialisation, and the type functions it needs build their records on demand.
const host::TPublishedRegistration Published(SorvaneProperties());

}  // namespace

}  // namespace Ludrane

// The unit's type information by type name, for hosts that load the package; null for a name
// the unit does not declare.
extern "C" const host::TTypeInfo* Ludrane_GetTypeInfo(const char* name) {
    using namespace Ludrane;
    if (!name) return nullptr;
    // Compares whole names with case, so TLudraneOption and TLudraneOptions stay distinct. The
    // first search builds all five records, and the pointer returned refers to a static that the
    // caller must not free.
    for (const host::TTypeInfo* t : {&SorvaneType(), &OptionType(), &OptionsType(),
                                     &ChangeDirectoryType(), &DriveNotAvailableType()})
        if (std::strcmp(t->Name.c_str(), name) == 0) return t;
    return nullptr;
}
