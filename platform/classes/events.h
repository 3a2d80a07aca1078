#pragma once
// Handlers bound to an object: a method together with the object it is called on, or any
// callable. Form files name a handler by its method name, so a handler resolved from a
// published method remembers that name.
#include <functional>
#include <utility>

#include "rtl/strings.h"

namespace host {

class TObject;

template <class Signature>
class TEvent;

template <class... Args>
class TEvent<void(Args...)> {
public:
    TEvent() = default;
    TEvent(std::nullptr_t) {}

    template <class Obj, class Base>
    TEvent(Obj* object, void (Base::*method)(Args...))
        : FCall([object, method](Args... args) { (object->*method)(std::forward<Args>(args)...); }),
          FData(object) {}

    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                !std::is_same_v<std::decay_t<F>, TEvent>>>
    TEvent(F&& callable) : FCall(std::forward<F>(callable)) {}

    explicit operator bool() const { return static_cast<bool>(FCall); }
    void operator()(Args... args) const { FCall(std::forward<Args>(args)...); }

    // The object the handler is bound to (null for a plain callable).
    void* Data() const { return FData; }
    // The published method name the handler came from; empty when assigned in code.
    const String& MethodName() const { return FMethodName; }
    TEvent& Named(void* data, String methodName) {
        FData = data;
        FMethodName = std::move(methodName);
        return *this;
    }

private:
    std::function<void(Args...)> FCall;
    void* FData = nullptr;
    String FMethodName;
};

using TNotifyEvent = TEvent<void(TObject*)>;

}  // namespace host
