#pragma once
// Published properties and published methods.
//
// A class describes its published properties in declaration order (type, getter, setter and the
// rule that says whether a form file stores the value) and the methods it publishes as event
// handlers. Properties are looked up through the class and its ancestors, ancestors' first. A
// description is registered for the lifetime of a TPublishedRegistration object; a module that
// describes its classes keeps one at namespace scope, so the description goes with the module.
#include <any>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

#include "classes/typinfo.h"

namespace host {

// The value of an event property: the object the handler is bound to, the published method's
// name, and the handler itself (a TEvent of the property's type), or nothing when unassigned or
// known by name only.
struct TMethodValue {
    void* Data = nullptr;
    String Name;
    std::any Handler;

    friend bool operator==(const TMethodValue& a, const TMethodValue& b) {
        return a.Data == b.Data && a.Name == b.Name;
    }
};

// Integers, booleans, enumerations (ordinal) and sets (bits) travel as int64_t.
using TPropValue = std::variant<int64_t, String, TComponent*, TMethodValue>;

struct TPropInfo {
    String Name;
    const TTypeInfo* PropType = nullptr;
    const TClassInfo* Declarer = nullptr;
    std::function<TPropValue(const TComponent&)> Get;
    std::function<void(TComponent&, const TPropValue&)> Set;
    std::function<bool(const TComponent&)> Stored;  // empty: stored unconditionally
    bool HasDefault = false;  // a writer leaves out a value equal to the default
    TPropValue Default;

    // Whether a form file stores this property's current value of instance.
    bool IsStored(const TComponent& instance) const;
};

// A method a class publishes as an event handler: bound to an instance, it gives a handler of
// the type HandlerType.
struct TPublishedMethod {
    String Name;
    const std::type_info* HandlerType = nullptr;
    std::function<std::any(TComponent& self)> Bind;
};

struct TPublishedClass {
    const TClassInfo* Class = nullptr;
    std::vector<TPropInfo> Properties;
    std::vector<TPublishedMethod> Methods;
};

// Registers a class's description until destroyed (a newer registration of the same class
// replaces an older one while it lives).
class TPublishedRegistration {
  public:
    explicit TPublishedRegistration(TPublishedClass description);
    ~TPublishedRegistration();
    TPublishedRegistration(const TPublishedRegistration&) = delete;
    TPublishedRegistration& operator=(const TPublishedRegistration&) = delete;

  private:
    std::shared_ptr<const TPublishedClass> FDescription;
};

// Every published property of cls, ancestors' first; a property redeclared by a descendant
// keeps its ancestor's place.
std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls);
// The property named (case-insensitively) name, the descendant's where redeclared, or null.
const TPropInfo* GetPropInfo(const TClassInfo& cls, const String& name);
// The published method named name of cls or an ancestor, or null.
const TPublishedMethod* FindPublishedMethod(const TClassInfo& cls, const String& name);

// The property of instance's class named name; EPropertyError when there is none.
TPropValue GetPropValue(const TComponent& instance, const String& name);
// Checks the value's kind and range, then calls the setter.
void SetPropValue(TComponent& instance, const String& name, const TPropValue& value);
// EPropertyError unless value has the kind of p's type and lies in its range.
void CheckPropValue(const TPropInfo& p, const TPropValue& value);

class EPropertyError : public Exception {
  public:
    using Exception::Exception;
};

// Builds a class's description with typed accessors: getters take const C&, setters C& and the
// value. Modifiers (Stored, Default) apply to the property added last.
template <class C>
class TPublishedBuilder {
  public:
    explicit TPublishedBuilder(const TClassInfo& cls) { FResult.Class = &cls; }

    template <class G, class S>
    TPublishedBuilder& Integer(String name, G get, S set) {
        return Ordinal(std::move(name), TypeInfoInteger(), get, set);
    }
    template <class G, class S>
    TPublishedBuilder& Boolean(String name, G get, S set) {
        return Ordinal(std::move(name), TypeInfoBoolean(), get, set);
    }
    // Enumerations (by ordinal) and sets (by bits): the getter's result converts to an integer,
    // the setter is given the matching C++ type.
    template <class G, class S>
    TPublishedBuilder& Ordinal(String name, const TTypeInfo& type, G get, S set) {
        using Value = std::decay_t<std::invoke_result_t<G, const C&>>;
        return Add(
            std::move(name), type,
            [get](const TComponent& c) -> TPropValue {
                return static_cast<int64_t>(get(static_cast<const C&>(c)));
            },
            [set](TComponent& c, const TPropValue& v) {
                set(static_cast<C&>(c), static_cast<Value>(std::get<int64_t>(v)));
            });
    }
    template <class G, class S>
    TPublishedBuilder& Text(String name, G get, S set) {
        return Add(
            std::move(name), TypeInfoString(),
            [get](const TComponent& c) -> TPropValue {
                return String(get(static_cast<const C&>(c)));
            },
            [set](TComponent& c, const TPropValue& v) {
                set(static_cast<C&>(c), std::get<String>(v));
            });
    }
    // A reference to a component of type T (type.ClassType describes T); the setter accepts
    // null and components of that class or its descendants only.
    template <class T, class G, class S>
    TPublishedBuilder& Reference(String name, const TTypeInfo& type, G get, S set) {
        const TTypeInfo* t = &type;
        return Add(
            std::move(name), type,
            [get](const TComponent& c) -> TPropValue {
                return static_cast<TComponent*>(get(static_cast<const C&>(c)));
            },
            [set, t](TComponent& c, const TPropValue& v) {
                TComponent* target = std::get<TComponent*>(v);
                if (target && !target->ClassType().InheritsFrom(*t->ClassType))
                    throw EPropertyError(target->ClassType().ClassName + " is not a " +
                                         t->ClassType->ClassName);
                set(static_cast<C&>(c), static_cast<T*>(target));
            });
    }
    // An event of handler type E (a TEvent); the getter returns the E held, the setter takes one.
    template <class E, class G, class S>
    TPublishedBuilder& Event(String name, const TTypeInfo& type, G get, S set) {
        return Add(
            std::move(name), type,
            [get](const TComponent& c) -> TPropValue {
                const E& e = get(static_cast<const C&>(c));
                return TMethodValue{e.Data(), e.MethodName(), e ? std::any(e) : std::any()};
            },
            [set](TComponent& c, const TPropValue& v) {
                const auto& m = std::get<TMethodValue>(v);
                E handler;
                if (m.Handler.has_value()) {
                    const E* bound = std::any_cast<E>(&m.Handler);
                    if (!bound) throw EPropertyError("handler " + m.Name + " has the wrong type");
                    handler = *bound;
                }
                if (!m.Name.empty()) handler.Named(m.Data, m.Name);
                set(static_cast<C&>(c), std::move(handler));
            });
    }
    // A method of C published as a handler of type E.
    template <class E, class M>
    TPublishedBuilder& Method(String name, M method) {
        FResult.Methods.push_back(TPublishedMethod{
            std::move(name), &typeid(E),
            [method](TComponent& self) -> std::any { return E(static_cast<C*>(&self), method); }});
        return *this;
    }

    template <class P>
    TPublishedBuilder& Stored(P predicate) {
        FResult.Properties.back().Stored = [predicate](const TComponent& c) {
            return static_cast<bool>(predicate(static_cast<const C&>(c)));
        };
        return *this;
    }
    TPublishedBuilder& Default(TPropValue value) {
        FResult.Properties.back().HasDefault = true;
        FResult.Properties.back().Default = std::move(value);
        return *this;
    }

    TPublishedClass Build() { return std::move(FResult); }

  private:
    template <class G, class S>
    TPublishedBuilder& Add(String name, const TTypeInfo& type, G get, S set) {
        TPropInfo p;
        p.Name = std::move(name);
        p.PropType = &type;
        p.Declarer = FResult.Class;
        p.Get = std::move(get);
        p.Set = std::move(set);
        FResult.Properties.push_back(std::move(p));
        return *this;
    }

    TPublishedClass FResult;
};

}  // namespace host
