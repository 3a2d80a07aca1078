#pragma once
// Objects, components and ownership.
//
// An owner destroys the components it owns. A component that keeps a plain reference to another
// asks it for a free notification (FreeNotification) and clears the reference in Notification
// when told of its removal, so nothing ever reaches a destroyed component.
#include <cstdint>
#include <vector>

#include "classes/events.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace host {

struct TClassInfo;  // classes/typinfo.h

class TObject {
  public:
    virtual ~TObject() = default;
};

class TPersistent : public TObject {};

enum TComponentStateItem : uint32_t {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
};

class TComponentState {
  public:
    bool Contains(TComponentStateItem item) const { return (FBits & item) != 0; }
    void Include(TComponentStateItem item) { FBits |= item; }
    void Exclude(TComponentStateItem item) { FBits &= ~static_cast<uint32_t>(item); }
    uint32_t Bits() const { return FBits; }

  private:
    uint32_t FBits = 0;
};

enum class TOperation { opInsert, opRemove };

class TComponent : public TPersistent {
  public:
    // The virtual constructor of the class registry takes the owner; see TClassInfo::Create.
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    const String& Name() const { return FName; }
    void SetName(const String& name);  // Exception for an invalid or duplicate name

    TComponentState ComponentState() const { return FComponentState; }
    // Design mode for this component and every component it owns; a component created with a
    // designing owner starts in design mode.
    void SetDesigning(bool designing);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(index); }
    TComponent* FindComponent(const String& name) const;

    void InsertComponent(TComponent* component);  // takes ownership
    void RemoveComponent(TComponent* component);  // gives it up without destroying it
    void DestroyComponents();

    // AComponent's Notification(this, opRemove) runs when this component is destroyed.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    virtual const TClassInfo& ClassType() const;
    static const TClassInfo& StaticClassType();

    // Form loaders mark a component they create or fill: csLoading until Loaded() and
    // csReading while its stored properties are applied.
    void SetLoadingState(bool loading, bool reading);
    // Called once a form loader has applied every stored property; clears csLoading.
    virtual void Loaded();

  protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    void SetComponentStateItem(TComponentStateItem item, bool on);

  private:
    TComponent* FOwner = nullptr;
    String FName;
    TComponentState FComponentState;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
};

}  // namespace host
