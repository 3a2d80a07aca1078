// Published properties, type information and the class registry, on the standard controls and
// on TSorvane loaded from the package.
#include <gtest/gtest.h>

#include "classes/registry.h"
#include "controls/comctrls.h"
#include "package_fixture.h"

namespace {

using namespace packagetest;

// Keeps the order GetPropList returns, so comparing two results checks the order and number of the
// properties as well as their names.
std::vector<std::string> Names(const host::TClassInfo& cls) {
    std::vector<std::string> names;
    for (const host::TPropInfo* p : host::GetPropList(cls)) names.push_back(p->Name);
    return names;
}

// Used twice below, as the exact list for TTreeView and as the beginning of TSorvane's. These 16
// names and TSorvane's six make 22, so a property added to the tree view must be entered here at
// its own place.
const std::vector<std::string> TreeViewProperties{
    "Name",       "Left",        "Top",      "Width",       "Height",   "Visible",
    "Enabled",    "Hint",        "ReadOnly", "ShowButtons", "ShowRoot", "HideSelection",
    "OnExpanded", "OnCollapsed", "OnChange", "OnClick"};

TEST(PublishedTest, TSorvaneKeepsTheTreeViewsPropertiesThenAddsItsSixInDeclarationOrder) {
    LoadedPackage package(false);
    EXPECT_EQ(Names(host::TTreeView::StaticClassType()), TreeViewProperties);
    std::vector<std::string> expected = TreeViewProperties;
    for (const char* own : {"ListView", "OnChangeDirectory", "OnDriveNotAvailable", "Version",
                            "ListOptions", "FileDateTimeMask"})
        expected.push_back(own);
    EXPECT_EQ(Names(package.SorvaneClass()), expected);

    struct Expected {
        const char* name;
        host::TTypeKind kind;
        const char* type;
    };
    const Expected own[] = {
        {"ListView", host::TTypeKind::tkClass, "TListView"},
        {"OnChangeDirectory", host::TTypeKind::tkMethod, "TChangeDirectory"},
        {"OnDriveNotAvailable", host::TTypeKind::tkMethod, "TDriveNotAvailable"},
        {"Version", host::TTypeKind::tkString, "String"},
        {"ListOptions", host::TTypeKind::tkSet, "TLudraneOptions"},
        {"FileDateTimeMask", host::TTypeKind::tkString, "String"},
    };
    for (const Expected& e : own) {
        const host::TPropInfo* p = host::GetPropInfo(package.SorvaneClass(), e.name);
        // An ASSERT, because the checks that follow read through the pointer.
        ASSERT_NE(p, nullptr) << e.name;
        EXPECT_EQ(p->PropType->Kind, e.kind) << e.name;
        EXPECT_EQ(p->PropType->Name, e.type) << e.name;
        // Compared by address: the property must be declared by TSorvane's own class record, not
        // taken over from an ancestor.
        EXPECT_EQ(p->Declarer, &package.SorvaneClass()) << e.name;
        EXPECT_FALSE(p->HasDefault) << e.name;  // stored unconditionally, no default
        EXPECT_FALSE(p->Stored) << e.name;
    }
    // These are pointers, so both spellings must reach the same record: the lookup ignores case.
    EXPECT_EQ(host::GetPropInfo(package.SorvaneClass(), "listoptions"),
              host::GetPropInfo(package.SorvaneClass(), "ListOptions"));
    EXPECT_EQ(host::GetPropInfo(package.SorvaneClass(), "ListView")->PropType->ClassType,
              &host::TListView::StaticClassType());
}

TEST(PublishedTest, UnitTypeInformationDescribesOptionsAndEvents) {
    LoadedPackage package(false);
    auto typeInfo = package.Proc<const host::TTypeInfo*(const char*)>("Ludrane_GetTypeInfo");
    const host::TTypeInfo* option = typeInfo("TLudraneOption");
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->Kind, host::TTypeKind::tkEnumeration);
    // The order counts as much as the names, since it gives the ordinals: 0 for doShowFileList up
    // to 4 for doShowFileDate.
    EXPECT_EQ(option->EnumNames,
              (std::vector<std::string>{"doShowFileList", "doShowFileName", "doShowFileSize",
                                        "doShowFileSizeInKB", "doShowFileDate"}));
    const host::TTypeInfo* options = typeInfo("TLudraneOptions");
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->Kind, host::TTypeKind::tkSet);
    // Pointer equality again: the set must refer to the very record the package returns for its
    // element type, not to an equal copy.
    EXPECT_EQ(options->CompType, option);
    // The first pair spells out its type so that the second, a bare braced list, can take the same
    // one.
    for (auto [name, param] :
         {std::pair{"TChangeDirectory", "NewDir"}, {"TDriveNotAvailable", "Dir"}}) {
        const host::TTypeInfo* event = typeInfo(name);
        ASSERT_NE(event, nullptr) << name;
        EXPECT_EQ(event->Kind, host::TTypeKind::tkMethod);
        ASSERT_EQ(event->Params.size(), 1u);
        EXPECT_EQ(event->Params[0].Name, param);
        EXPECT_EQ(event->Params[0].TypeName, "String");
    }
    const host::TTypeInfo* sorvane = typeInfo("TSorvane");
    ASSERT_NE(sorvane, nullptr);
    EXPECT_EQ(sorvane->ClassType, &package.SorvaneClass());
    // An unknown name gives null, not an exception, so callers have to test the result.
    EXPECT_EQ(typeInfo("TNoSuchType"), nullptr);
}

TEST(PublishedTest, ValuesGoThroughGetterAndSetterAndAreChecked) {
    // Declared before the form, so the package is destroyed after it.
    LoadedPackage package(false);
    host::TForm form(nullptr);
    form.SetDesigning(true);
    auto* list = new host::TListView(&form);
    auto* tree = dynamic_cast<host::TControl*>(package.SorvaneClass().Create(&form));
    ASSERT_NE(tree, nullptr);

    // 0x15 is binary 10101: with one bit per ordinal it holds elements 0, 2 and 4 of the five
    // options.
    host::SetPropValue(*tree, "ListOptions", int64_t{0x15});
    EXPECT_EQ(Prop<int64_t>(*tree, "ListOptions"), 0x15);
    host::SetPropValue(*tree, "ListView", list);
    EXPECT_EQ(Prop<host::TComponent*>(*tree, "ListView"), list);
    host::SetPropValue(*tree, "Version", std::string("2.5"));
    EXPECT_EQ(std::get<std::string>(host::GetPropValue(*tree, "Version")), "2.5");
    host::SetPropValue(*tree, "Width", int64_t{321});
    EXPECT_EQ(tree->Width(), 321);

    // Wrong kinds, values out of range, references to the wrong class, unknown names.
    EXPECT_THROW(host::SetPropValue(*tree, "Version", int64_t{1}), host::EPropertyError);
    // Five options fill bits 0 to 4, so 0x1F is the largest valid set and 0x20 is the first bit
    // beyond it.
    EXPECT_THROW(host::SetPropValue(*tree, "ListOptions", int64_t{0x20}), host::EPropertyError);
    // 2147483648, one more than a 32-bit signed integer holds. It has to be refused; narrowing it
    // would turn the width negative.
    EXPECT_THROW(host::SetPropValue(*tree, "Width", int64_t{1} << 31), host::EPropertyError);
    EXPECT_THROW(host::SetPropValue(*tree, "ReadOnly", int64_t{2}), host::EPropertyError);
    // The cast makes the value a component reference like the valid one above, so what is wrong is
    // the class: a form is no TListView.
    EXPECT_THROW(host::SetPropValue(*tree, "ListView", static_cast<host::TComponent*>(&form)),
                 host::EPropertyError);
    EXPECT_THROW(host::SetPropValue(*tree, "NoSuchProperty", int64_t{1}), host::EPropertyError);
    // The refused assignments must have left the earlier values alone.
    EXPECT_EQ(Prop<int64_t>(*tree, "ListOptions"), 0x15);
    EXPECT_EQ(Prop<host::TComponent*>(*tree, "ListView"), list);
    delete static_cast<host::TComponent*>(tree);
}

TEST(ClassRegistryTest, FindsAndCreatesRegisteredClassesByName) {
    host::RegisterClass(host::TListView::StaticClassType());
    host::RegisterClass(host::TListView::StaticClassType());  // again: nothing changes
    // The two lookups differ on failure: GetClass returns null, as the last check of this test
    // shows, while FindClass throws.
    EXPECT_EQ(host::GetClass("tlistview"), &host::TListView::StaticClassType());
    EXPECT_EQ(&host::FindClass("TListView"), &host::TListView::StaticClassType());
    EXPECT_THROW(host::FindClass("TNoSuchClass"), host::EClassNotFound);
    EXPECT_THROW(host::CreateComponent("TNoSuchClass", nullptr), host::EClassNotFound);

    // Static, so the record's address stays valid for the whole run; the registry hands out
    // addresses of class records. Registering the same record twice is accepted above, but a
    // second record under a taken name is refused.
    static const host::TClassInfo impostor = NamedClass("TListView");
    EXPECT_THROW(host::RegisterClass(impostor), host::Exception);
    static const host::TClassInfo abstract = NamedClass("TAbstractThing");
    // Registering a class does not make it creatable: this one is accepted here, yet creating a
    // component from it throws.
    host::RegisterClass(abstract);
    EXPECT_THROW(host::CreateComponent("TAbstractThing", nullptr), host::Exception);
    // The registry is shared by the whole process, so the test takes its made-up class out again.
    host::UnRegisterClass(abstract);
    EXPECT_EQ(host::GetClass("TAbstractThing"), nullptr);

    host::TForm form(nullptr);
    host::TComponent* list = host::CreateComponent("TListView", &form);
    EXPECT_EQ(&list->ClassType(), &host::TListView::StaticClassType());
    EXPECT_EQ(list->Owner(), &form);
}

}  // namespace
