/*
 * Exercises how components own, notify and name one another and pass on design mode. A probe
 * subclass logs its destruction and records the notifications it hears, so a test can read back
 * the order of teardown and who was told of what. Components made with new under an owner are left
 * for that owner to delete, unless the test deletes them itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/classes.h"
#include "classes/typinfo.h"

using host::TComponent;
using host::TOperation;

namespace {

// Logs its destruction and every notification it hears; optionally keeps a reference to
// another component that it clears when told of its removal.
class TProbe : public TComponent {
  public:
    TProbe(TComponent* owner, std::string tag, std::vector<std::string>* log)
        : TComponent(owner), FTag(std::move(tag)), FLog(log) {}
    // This body runs before the base destructor, so a probe logs itself ahead of the components it
    // owns. A null log turns logging off.
    ~TProbe() override {
        if (FLog) FLog->push_back("destroy " + FTag);
    }

    // The reference does not own its target. Registering with the target is what lets a probe
    // outside its ownership tree hear of the removal and clear the pointer.
    void Watch(TComponent* other) {
        FWatched = other;
        other->FreeNotification(this);
    }
    TComponent* Watched() const { return FWatched; }
    // The pointers may outlive their components: compare them, but do not follow them.
    std::vector<std::pair<TComponent*, TOperation>> Heard;

  protected:
    void Notification(TComponent* c, TOperation op) override {
        Heard.emplace_back(c, op);
        if (op == TOperation::opRemove && c == FWatched) FWatched = nullptr;
        TComponent::Notification(c, op);
    }

  private:
    std::string FTag;
    std::vector<std::string>* FLog;
    TComponent* FWatched = nullptr;
};

}  // namespace

TEST(Component, OwnerDestroysOwnedComponentsLastFirst) {
    std::vector<std::string> log;
    auto* owner = new TProbe(nullptr, "owner", &log);
    new TProbe(owner, "a", &log);
    auto* b = new TProbe(owner, "b", &log);
    new TProbe(b, "b1", &log);
    new TProbe(owner, "c", &log);
    // Three, not four: b1 belongs to b, so the count takes in direct children alone. For the same
    // reason b1 is logged right after b and before a.
    ASSERT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(b->Owner(), owner);
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"destroy owner", "destroy c", "destroy b",
                                             "destroy b1", "destroy a"}));
}

TEST(Component, DeletingAnOwnedComponentRemovesItFromItsOwner) {
    TProbe owner(nullptr, "owner", nullptr);
    auto* child = new TProbe(&owner, "child", nullptr);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Heard.back(),
              std::make_pair(static_cast<TComponent*>(child), TOperation::opInsert));
    delete child;
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(owner.Heard.back().second, TOperation::opRemove);
}

// Neither probe owns the other, so the news has to come through the registration made in Watch.
TEST(Component, FreeNotificationClearsTheReference) {
    TProbe watcher(nullptr, "watcher", nullptr);
    auto* target = new TProbe(nullptr, "target", nullptr);
    watcher.Watch(target);
    delete target;
    EXPECT_EQ(watcher.Watched(), nullptr);
}

TEST(Component, AWatcherDestroyedFirstIsNotToldLater) {
    // Under the sanitizer a stale link would show as a use after free here.
    TProbe target(nullptr, "target", nullptr);
    auto* watcher = new TProbe(nullptr, "watcher", nullptr);
    watcher->Watch(&target);
    delete watcher;
    auto* another = new TProbe(nullptr, "another", nullptr);
    another->Watch(&target);
    // The second way to end a link, besides destroying the watcher. The target goes last, at the
    // end of the scope, when both watchers are already gone.
    target.RemoveFreeNotification(another);
    delete another;
}

TEST(Component, SiblingsHearOfEachOthersRemoval) {
    TProbe owner(nullptr, "owner", nullptr);
    auto* a = new TProbe(&owner, "a", nullptr);
    auto* b = new TProbe(&owner, "b", nullptr);
    // Drops what a heard while the owner was being filled, so the last entry must come from
    // deleting b.
    a->Heard.clear();
    delete b;
    ASSERT_FALSE(a->Heard.empty());
    EXPECT_EQ(a->Heard.back().second, TOperation::opRemove);
}

TEST(Component, NamesAreIdentifiersUniqueAmongTheOwnersComponents) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Tree1");
    EXPECT_EQ(owner.FindComponent("tree1"), a);
    EXPECT_THROW(b->SetName("TREE1"), host::Exception);
    // A leading digit, a space, a hyphen and a letter outside ASCII are each refused.
    for (const char* bad : {"1abc", "a b", "a-b", "ä"})
        EXPECT_THROW(b->SetName(bad), host::Exception) << bad;
    b->SetName("_Tree_2");
    a->SetName("Tree1");  // its own name again
    // An empty name is accepted and takes the component out of lookup by name.
    a->SetName("");
    EXPECT_EQ(owner.FindComponent("Tree1"), nullptr);
    TComponent elsewhere(nullptr);
    // Declared after its owner, so it is destroyed first and leaves the owner's list; in the
    // reverse order the owner would delete an object on the stack.
    TComponent other(&elsewhere);
    other.SetName("_Tree_2");  // another owner
    owner.DestroyComponents();
    EXPECT_EQ(owner.ComponentCount(), 0);
}

// The flag arrives in two ways: SetDesigning passes it down through each level, and a component
// created later takes it from its owner.
TEST(Component, DesignModeSpreadsToOwnedAndNewComponents) {
    TComponent form(nullptr);
    auto* before = new TComponent(&form);
    auto* grandchild = new TComponent(before);
    form.SetDesigning(true);
    EXPECT_TRUE(grandchild->ComponentState().Contains(host::csDesigning));
    auto* after = new TComponent(&form);
    EXPECT_TRUE(after->ComponentState().Contains(host::csDesigning));
    form.SetDesigning(false);
    EXPECT_FALSE(before->ComponentState().Contains(host::csDesigning));
    EXPECT_FALSE(after->ComponentState().Contains(host::csDesigning));
}

TEST(Component, ClassInfoChain) {
    const host::TClassInfo& info = TComponent::StaticClassType();
    EXPECT_EQ(info.ClassName, "TComponent");
    EXPECT_EQ(info.UnitName, "Classes");
    EXPECT_TRUE(info.InheritsFrom(info));
    TComponent c(nullptr);
    // Compares addresses: a class has one info object, shared by its instances.
    EXPECT_EQ(&c.ClassType(), &info);
}
