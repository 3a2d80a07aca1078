/*
 * Keeps the registered class descriptions and answers property and method queries from them. A
 * TPublishedRegistration adds its description on construction and withdraws it on destruction;
 * lookups walk the class chain, asking for the newest description of each class and passing over
 * classes that have none. Writing a value by name goes from lookup through the kind and range
 * check to the setter, so a value that fails the check never reaches the setter. The list of
 * descriptions is shared by the whole program and is touched here without a lock.
 */
#include "classes/published.h"

#include <algorithm>

namespace host {

namespace {

// Registered descriptions, oldest first; the newest description of a class wins. Never freed:
// registrations of modules unloaded at exit may outlive every other static object.
std::vector<std::shared_ptr<const TPublishedClass>>& Descriptions() {
    // Built on first call, so a registration at namespace scope in another source file can run
    // before this file's own statics are initialised.
    static auto* descriptions = new std::vector<std::shared_ptr<const TPublishedClass>>;
    return *descriptions;
}

const TPublishedClass* DescriptionOf(const TClassInfo& cls) {
    auto& all = Descriptions();
    // Walking backwards meets the newest registration first; when that one is withdrawn, the next
    // older one for the class takes effect again.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->Class == &cls) return it->get();
    return nullptr;
}

// The class and its ancestors, root first.
std::vector<const TClassInfo*> Lineage(const TClassInfo& cls) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = &cls; c; c = c->Parent) chain.push_back(c);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

TTypeInfo MakeBuiltin(TTypeKind kind, String name) {
    TTypeInfo t;
    t.Kind = kind;
    t.Name = std::move(name);
    return t;
}

}  // namespace

bool SameIdent(const String& a, const String& b) {
    // The length test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return UpCase(x) == UpCase(y);
           });
}

const TTypeInfo& TypeInfoInteger() {
    static const TTypeInfo info = MakeBuiltin(TTypeKind::tkInteger, "Integer");
    return info;
}

const TTypeInfo& TypeInfoString() {
    static const TTypeInfo info = MakeBuiltin(TTypeKind::tkString, "String");
    return info;
}

const TTypeInfo& TypeInfoBoolean() {
    static const TTypeInfo info = [] {
        TTypeInfo t = MakeBuiltin(TTypeKind::tkBoolean, "Boolean");
        // The order matters: the position of a name is its ordinal, so False is 0 and True is 1.
        t.EnumNames = {"False", "True"};
        t.MinValue = 0;
        t.MaxValue = 1;
        return t;
    }();
    return info;
}

int GetEnumValue(const TTypeInfo& type, const String& name) {
    for (size_t i = 0; i < type.EnumNames.size(); ++i)
        if (SameIdent(type.EnumNames[i], name)) return static_cast<int>(i);
    // Ordinals start at 0, so -1 cannot be mistaken for a member.
    return -1;
}

String GetEnumName(const TTypeInfo& type, int ordinal) {
    if (ordinal < 0 || static_cast<size_t>(ordinal) >= type.EnumNames.size()) return {};
    return type.EnumNames[ordinal];
}

bool TPropInfo::IsStored(const TComponent& instance) const {
    // The stored rule is asked first, and when it says no the getter is not called.
    if (Stored && !Stored(instance)) return false;
    // Variants compare equal only when they hold the same alternative, so a default of another
    // kind than the getter returns never suppresses the value.
    return !(HasDefault && Get(instance) == Default);
}

TPublishedRegistration::TPublishedRegistration(TPublishedClass description)
    : FDescription(std::make_shared<const TPublishedClass>(std::move(description))) {
    Descriptions().push_back(FDescription);
}

TPublishedRegistration::~TPublishedRegistration() {
    auto& all = Descriptions();
    all.erase(std::remove(all.begin(), all.end(), FDescription), all.end());
}

// The pointers lead into the registered descriptions and are valid only while those registrations
// live.
std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls) {
    std::vector<const TPropInfo*> list;
    for (const TClassInfo* c : Lineage(cls)) {
        const TPublishedClass* d = DescriptionOf(*c);
        if (!d) continue;
        for (const TPropInfo& p : d->Properties) {
            auto same = std::find_if(list.begin(), list.end(), [&](const TPropInfo* q) {
                return SameIdent(q->Name, p.Name);
            });
            // Overwriting in place keeps the ancestor's position: with Name and Left from an
            // ancestor and Left and Width from a descendant, the result is Name, the descendant's
            // Left, Width.
            if (same != list.end())
                *same = &p;
            else
                list.push_back(&p);
        }
    }
    return list;
}

// Searches from the class upwards and stops at the first match, so a redeclared property resolves
// to the same entry that GetPropList returns.
const TPropInfo* GetPropInfo(const TClassInfo& cls, const String& name) {
    for (const TClassInfo* c = &cls; c; c = c->Parent) {
        const TPublishedClass* d = DescriptionOf(*c);
        if (!d) continue;
        for (const TPropInfo& p : d->Properties)
            if (SameIdent(p.Name, name)) return &p;
    }
    return nullptr;
}

const TPublishedMethod* FindPublishedMethod(const TClassInfo& cls, const String& name) {
    for (const TClassInfo* c = &cls; c; c = c->Parent) {
        const TPublishedClass* d = DescriptionOf(*c);
        if (!d) continue;
        for (const TPublishedMethod& m : d->Methods)
            if (SameIdent(m.Name, name)) return &m;
    }
    return nullptr;
}

namespace {

const TPropInfo& RequireProp(const TComponent& instance, const String& name) {
    const TPropInfo* p = GetPropInfo(instance.ClassType(), name);
    if (!p) throw EPropertyError(instance.ClassType().ClassName + " has no property " + name);
    return *p;
}

}  // namespace

TPropValue GetPropValue(const TComponent& instance, const String& name) {
    return RequireProp(instance, name).Get(instance);
}

// The position in TPropValue of the alternative that carries this kind; it must follow the order
// of the variant's types.
static size_t ValueIndexOf(TTypeKind kind) {
    switch (kind) {
        case TTypeKind::tkString:
            return 1;
        case TTypeKind::tkClass:
            return 2;
        case TTypeKind::tkMethod:
            return 3;
        default:
            return 0;
    }
}

void CheckPropValue(const TPropInfo& p, const TPropValue& value) {
    const TTypeInfo& t = *p.PropType;
    if (value.index() != ValueIndexOf(t.Kind))
        throw EPropertyError("invalid value for property " + p.Name + " of type " + t.Name);
    // References and handlers have no range; the setters made by TPublishedBuilder check their
    // class or handler type.
    if (value.index() != 0) return;
    const int64_t v = std::get<int64_t>(value);
    bool inRange = true;
    switch (t.Kind) {
        case TTypeKind::tkInteger:
            inRange = v >= t.MinValue && v <= t.MaxValue;
            break;
        case TTypeKind::tkBoolean:
        case TTypeKind::tkEnumeration:
            inRange = v >= 0 && static_cast<size_t>(v) < t.EnumNames.size();
            break;
        case TTypeKind::tkSet: {
            const size_t members = t.CompType ? t.CompType->EnumNames.size() : 0;
            // No bit may lie beyond the last member: with 3 members, 5 (binary 101) shifts to 0
            // and passes, while 8 shifts to 1 and fails. From 63 members on, every non-negative
            // value fits, and skipping the shift avoids a count as wide as the type, which is
            // undefined.
            inRange = v >= 0 && (members >= 63 || (v >> members) == 0);
            break;
        }
        default:
            break;
    }
    if (!inRange)
        throw EPropertyError("value " + std::to_string(v) + " out of range for property " + p.Name);
}

void SetPropValue(TComponent& instance, const String& name, const TPropValue& value) {
    const TPropInfo& p = RequireProp(instance, name);
    CheckPropValue(p, value);
    p.Set(instance, value);
}

}  // namespace host

namespace host {

namespace {

// Name has neither a stored rule nor a default, so IsStored is true for it even when it is empty.
const TPublishedRegistration ComponentProperties(
    TPublishedBuilder<TComponent>(TComponent::StaticClassType())
        .Text(
            "Name", [](const TComponent& c) { return c.Name(); },
            [](TComponent& c, const String& v) { c.SetName(v); })
        .Build());

}  // namespace

}  // namespace host
