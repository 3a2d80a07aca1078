/*
 * Keeps the ownership tree of components and sends the messages that stop plain references from
 * going stale. An owner lists its components, and both insertion and removal end in Notification,
 * which passes the news down through the owned components. A separate two-way list links
 * components that refer to each other outside the tree. Destruction uses both: watchers hear
 * first, then the owner lets go, then the owned components are deleted.
 */
#include "classes/classes.h"

#include <algorithm>

#include "classes/typinfo.h"

namespace host {

namespace {

bool IsIdentifier(const String& name) {
    auto isStart = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    auto isPart = [&](unsigned char c) { return isStart(c) || (c >= '0' && c <= '9'); };
    if (name.empty() || !isStart(static_cast<unsigned char>(name[0]))) return false;
    return std::all_of(name.begin() + 1, name.end(),
                       [&](char c) { return isPart(static_cast<unsigned char>(c)); });
}

// Component names compare without regard to ASCII case, as identifiers do.
bool SameComponentName(const String& a, const String& b) {
    return LowerCase(a) == LowerCase(b);
}

// Removes at most one entry and keeps the order of the rest; an item that is not in the list is
// ignored, so callers need not check first.
void EraseOne(std::vector<TComponent*>& list, TComponent* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

}  // namespace

// The opInsert message goes out from here, before the constructor of a derived class has run, so a
// handler may keep the pointer but must not rely on the derived part yet. The name is still empty,
// so InsertComponent cannot meet a duplicate.
TComponent::TComponent(TComponent* AOwner) {
    if (!AOwner) return;
    if (AOwner->ComponentState().Contains(csDesigning)) FComponentState.Include(csDesigning);
    AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    FComponentState.Include(csDestroying);
    // Everyone holding a reference to this component clears it now.
    while (!FFreeNotifies.empty()) {
        TComponent* watcher = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // Both ends of the link are gone before the call, so the loop ends even if an override of
        // Notification does not call the base version.
        EraseOne(watcher->FFreeNotifies, this);
        watcher->Notification(this, TOperation::opRemove);
    }
    // A watcher that is also a sibling is told a second time through the owner, so its handler has
    // to bear repetition.
    if (FOwner) FOwner->RemoveComponent(this);
    DestroyComponents();
}

void TComponent::SetName(const String& name) {
    if (name == FName) return;
    if (!name.empty() && !IsIdentifier(name))
        throw Exception("\"" + name + "\" is not a valid component name");
    if (!name.empty() && FOwner) {
        TComponent* other = FOwner->FindComponent(name);
        // Finding itself is allowed, which lets a name change in case alone, such as button1 to
        // Button1.
        if (other && other != this)
            throw Exception("A component named " + name + " already exists");
    }
    FName = name;
}

void TComponent::SetDesigning(bool designing) {
    SetComponentStateItem(csDesigning, designing);
    for (TComponent* child : FComponents) child->SetDesigning(designing);
}

TComponent* TComponent::FindComponent(const String& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* child : FComponents)
        if (SameComponentName(child->FName, name)) return child;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
    if (!component || component->FOwner == this) return;
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    if (!component->FName.empty() && FindComponent(component->FName))
        throw Exception("A component named " + component->FName + " already exists");
    FComponents.push_back(component);
    component->FOwner = this;
    if (FComponentState.Contains(csDesigning)) component->SetDesigning(true);
    Notification(component, TOperation::opInsert);
}

// The same opRemove goes out for a component that is merely detached, so a handler cannot take it
// as proof of destruction.
void TComponent::RemoveComponent(TComponent* component) {
    if (!component || component->FOwner != this) return;
    EraseOne(FComponents, component);
    component->FOwner = nullptr;
    Notification(component, TOperation::opRemove);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        delete last;  // its destructor removes it from this list
        // If the destructor left the entry in place, dropping it here keeps the loop from deleting
        // it twice.
        if (!FComponents.empty() && FComponents.back() == last) FComponents.pop_back();
    }
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // Both sides keep the link so that whichever goes first tells the other.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& back = AComponent->FFreeNotifies;
    if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    EraseOne(FFreeNotifies, AComponent);
    EraseOne(AComponent->FFreeNotifies, this);
}

void TComponent::SetLoadingState(bool loading, bool reading) {
    SetComponentStateItem(csLoading, loading);
    SetComponentStateItem(csReading, reading);
}

void TComponent::Loaded() {
    FComponentState.Exclude(csLoading);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // The link ends on both sides with the removal; to watch the same component again,
    // FreeNotification has to be called again.
    if (Operation == TOperation::opRemove && AComponent) RemoveFreeNotification(AComponent);
    // Owned components hear of every insertion and removal among their siblings. A handler may
    // change the list, so walk it by index from the end.
    for (size_t i = FComponents.size(); i > 0; --i) {
        // When a handler has removed several entries, indexes past the new end are skipped until i
        // is back in range.
        if (i > FComponents.size()) continue;
        TComponent* child = FComponents[i - 1];
        if (child != AComponent) child->Notification(AComponent, Operation);
    }
}

void TComponent::SetComponentStateItem(TComponentStateItem item, bool on) {
    if (on)
        FComponentState.Include(item);
    else
        FComponentState.Exclude(item);
}

const TClassInfo& TComponent::ClassType() const {
    return StaticClassType();
}

const TClassInfo& TComponent::StaticClassType() {
    // A null Create is what the form loader reports as an abstract class.
    static const TClassInfo info{
        .ClassName = "TComponent", .UnitName = "Classes", .Parent = nullptr, .Create = nullptr};
    return info;
}

}  // namespace host
