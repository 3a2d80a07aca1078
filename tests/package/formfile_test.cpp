// Text form files: writing, reading back, and refusing bad input without loading anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <fstream>

#include "classes/formfiles.h"
#include "classes/registry.h"
#include "controls/comctrls.h"
#include "package_fixture.h"
#include "support/fixtures.h"

namespace {

using namespace packagetest;
using TStringEvent = host::TEvent<void(std::string)>;

// Registered during static initialization, before a test runs. The names are what a form file
// holds after an event property; the event type kept with each lets the reader refuse a handler of
// another type, as the case with Form1Click below expects.
const host::TPublishedRegistration Form1Methods(
    host::TPublishedBuilder<TForm1>(TForm1::StaticClassType())
        .Method<TStringEvent>("Form1ChangeDirectory", &TForm1::Form1ChangeDirectory)
        .Method<TStringEvent>("Form1DriveNotAvailable", &TForm1::Form1DriveNotAvailable)
        .Method<host::TNotifyEvent>("Form1Click", &TForm1::Form1Click)
        .Method<host::TLVColumnClickEvent>("ListView1ColumnClick", &TForm1::ListView1ColumnClick)
        .Method<host::TLVCompareEvent>("ListView1Compare", &TForm1::ListView1Compare)
        .Build());

// A component that refers to another and notes what it sees when Loaded runs.
class TProbe : public host::TComponent {
  public:
    explicit TProbe(host::TComponent* owner) : host::TComponent(owner) {}
    void Loaded() override {
        // Copied before the inherited Loaded runs, so that the marks are seen as they were on
        // entry.
        StateBeforeLoaded = ComponentState().Bits();
        host::TComponent::Loaded();
        ++LoadedCalls;
        // Buddy is copied here because a look at it after the read could not tell whether the
        // reference was already resolved when Loaded ran.
        BuddyWhenLoaded = Buddy;
    }
    const host::TClassInfo& ClassType() const override { return StaticClassType(); }
    static const host::TClassInfo& StaticClassType() {
        // A static inside the function is built on first use. This matters because ProbeProperties
        // below asks for it during static initialization. There is one object per class, and its
        // address serves as the identity of the class.
        static const host::TClassInfo info{
            .ClassName = "TProbe",
            .UnitName = "ProbeUnit",
            .Parent = &host::TComponent::StaticClassType(),
            .Create = [](host::TComponent* owner) -> host::TComponent* {
                return new TProbe(owner);
            }};
        return info;
    }

    TProbe* Buddy = nullptr;
    TProbe* BuddyWhenLoaded = nullptr;
    int LoadedCalls = 0;
    uint32_t StateWhenSet = 0;  // ComponentState when Buddy was set
    uint32_t StateBeforeLoaded = 0;
};

const host::TTypeInfo& ProbeType() {
    // Filled once by the lambda on the first call, for the same reason as the class info above:
    // the registration that follows needs it before main starts.
    static const host::TTypeInfo type = [] {
        host::TTypeInfo t;
        t.Kind = host::TTypeKind::tkClass;
        t.Name = "TProbe";
        t.ClassType = &TProbe::StaticClassType();
        return t;
    }();
    return type;
}

const host::TPublishedRegistration ProbeProperties(
    host::TPublishedBuilder<TProbe>(TProbe::StaticClassType())
        .Reference<TProbe>(
            "Buddy", ProbeType(), [](const TProbe& p) { return p.Buddy; },
            [](TProbe& p, TProbe* buddy) {
                p.Buddy = buddy;
                // Keeps the state at the moment of the assignment, which is gone once the read is
                // over. The test of references compares it with csLoading and csReading together.
                p.StateWhenSet = p.ComponentState().Bits();
            })
        .Build());

// The package installed as a designer does, and the classes the forms below use.
class FormFileTest : public testing::Test {
  protected:
    // Runs once for the whole suite, so the tests share one loaded package. The reader finds
    // classes by name, so each class in the texts below has to be registered; TSorvane is not
    // listed here because it comes with the package.
    static void SetUpTestSuite() {
        Package = new LoadedPackage(true);
        host::RegisterClass(TForm1::StaticClassType());
        host::RegisterClass(host::TListView::StaticClassType());
        host::RegisterClass(host::TTreeView::StaticClassType());
        host::RegisterClass(TProbe::StaticClassType());
    }
    static void TearDownTestSuite() {
        delete Package;
        Package = nullptr;
    }

    // A form as an application builds it in code: a list view and a folder tree with every
    // published property of its own set.
    static std::unique_ptr<TForm1> BuildForm(bool designing) {
        // The form has no owner, so the returned pointer alone is responsible for it, and the
        // controls created below belong to the form.
        auto form = std::make_unique<TForm1>(nullptr);
        form->SetName("Form1");
        // Has to come before CreateSorvane: the tree looks for its bitmap files when it is
        // constructed at run time but does without them in design mode.
        form->SetDesigning(designing);
        auto* list = new host::TListView(form.get());
        list->SetName("ListView1");
        list->SetParent(form.get());
        host::TControl* tree = CreateSorvane(*form);
        tree->SetName("Sorvane1");
        tree->SetParent(form.get());
        tree->SetBounds(8, 16, 200, 300);
        // Published properties are set by name, as a form file does it. A reference takes the
        // component itself, and its name is looked up when the form is written.
        host::SetPropValue(*tree, "ListView", list);
        // A handler value carries the object, the method name and the callable. The name is what
        // gets written; the callable is what an event runs.
        host::SetPropValue(
            *tree, "OnChangeDirectory",
            host::TMethodValue{form.get(), "Form1ChangeDirectory",
                               TStringEvent(form.get(), &TForm1::Form1ChangeDirectory)});
        host::SetPropValue(
            *tree, "OnDriveNotAvailable",
            host::TMethodValue{form.get(), "Form1DriveNotAvailable",
                               TStringEvent(form.get(), &TForm1::Form1DriveNotAvailable)});
        // The quotes inside the value make the writer double them: 2.0 'beta' becomes '2.0
        // ''beta'''.
        host::SetPropValue(*tree, "Version", std::string("2.0 'beta'"));
        // A set is passed as an integer with one bit per member: 0x05 has bits 0 and 2, which are
        // written as doShowFileList and doShowFileSize.
        host::SetPropValue(*tree, "ListOptions", int64_t{0x05});
        host::SetPropValue(*tree, "FileDateTimeMask", std::string("dd.mm.yyyy hh:mm"));
        return form;
    }

    // The tests reach the component through its class reference and published properties, as
    // a designer does, never through its C++ type.
    static host::TControl* CreateSorvane(host::TComponent& owner) {
        // Gives null when the created component is not a control.
        return dynamic_cast<host::TControl*>(Package->SorvaneClass().Create(&owner));
    }

    static host::TControl* Sorvane(const host::TComponent& form) {
        // Works only for forms that name their tree Sorvane1; otherwise the result is null.
        return dynamic_cast<host::TControl*>(form.FindComponent("Sorvane1"));
    }

    static LoadedPackage* Package;
};

LoadedPackage* FormFileTest::Package = nullptr;

TEST_F(FormFileTest, TSorvaneRoundTripsWithReferenceAndHandlersByName) {
    const std::string text = host::WriteComponentText(*BuildForm(true));
    EXPECT_NE(text.find("  object Sorvane1: TSorvane\n"
                        "    Left = 8\n"
                        "    Top = 16\n"
                        "    Width = 200\n"
                        "    Height = 300\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    ListView = ListView1\n"
                        "    OnChangeDirectory = Form1ChangeDirectory\n"
                        "    OnDriveNotAvailable = Form1DriveNotAvailable\n"
                        "    Version = '2.0 ''beta'''\n"
                        "    ListOptions = [doShowFileList, doShowFileSize]\n"
                        "    FileDateTimeMask = 'dd.mm.yyyy hh:mm'\n"
                        "  end\n"
                        "end\n"),
              std::string::npos)
        << text;

    // Read at run time: the five pictures come from the current directory.
    CurrentDirGuard cwd(testsupport::AssetsDir());
    // With a null owner the components are read in run-time mode, and the caller has to free the
    // form.
    std::unique_ptr<host::TComponent> read(host::ReadComponentText(text, nullptr));
    auto* form = dynamic_cast<TForm1*>(read.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Name(), "Form1");
    ASSERT_EQ(form->ComponentCount(), 2);
    host::TControl* tree = Sorvane(*form);
    ASSERT_NE(tree, nullptr);
    // Compares addresses: the class must be the very one the package supplies, not another of the
    // same name.
    EXPECT_EQ(&tree->ClassType(), &Package->SorvaneClass());
    EXPECT_EQ(tree->Parent(), form);
    EXPECT_EQ(tree->Left(), 8);
    EXPECT_EQ(tree->Height(), 300);
    // The reference must lead to the list view of the form just read, not to that of the form the
    // text was written from.
    EXPECT_EQ(Prop<host::TComponent*>(*tree, "ListView"), form->FindComponent("ListView1"));
    EXPECT_EQ(Prop<std::string>(*tree, "Version"), "2.0 'beta'");
    EXPECT_EQ(Prop<int64_t>(*tree, "ListOptions"), 0x05);
    EXPECT_EQ(Prop<std::string>(*tree, "FileDateTimeMask"), "dd.mm.yyyy hh:mm");
    const auto changed = Prop<host::TMethodValue>(*tree, "OnChangeDirectory");
    EXPECT_EQ(changed.Name, "Form1ChangeDirectory");
    // The handler was found by name and bound to the new form, so the calls below end up in that
    // form's own lists.
    EXPECT_EQ(changed.Data, form);
    // any_cast needs exactly the stored type and throws bad_any_cast for another one.
    std::any_cast<TStringEvent>(changed.Handler)("C:\\Windows");
    std::any_cast<TStringEvent>(Prop<host::TMethodValue>(*tree, "OnDriveNotAvailable").Handler)(
        "D:\\");
    EXPECT_EQ(form->Changed, std::vector<std::string>{"C:\\Windows"});
    EXPECT_EQ(form->Failed, std::vector<std::string>{"D:\\"});
    // Writing what was read gives the same text, so nothing was lost or reordered in either
    // direction.
    EXPECT_EQ(host::WriteComponentText(*form), text);
}

// A list view keeps its sort type and its sorting handlers in the form; stNone is not written.
TEST_F(FormFileTest, AListViewsSortingRoundTrips) {
    // Serves as input and as the expected output, so the order of the properties and the
    // indentation have to be those of the writer.
    const std::string sorting =
        "    ViewStyle = vsReport\n"
        "    SortType = stBoth\n"
        "    OnColumnClick = ListView1ColumnClick\n"
        "    OnCompare = ListView1Compare\n";
    std::unique_ptr<host::TComponent> read(host::ReadComponentText(
        "object Form1: TForm1\n  object ListView1: TListView\n" + sorting + "  end\nend\n",
        nullptr));
    auto* form = dynamic_cast<TForm1*>(read.get());
    ASSERT_NE(form, nullptr);
    auto* list = dynamic_cast<host::TListView*>(form->FindComponent("ListView1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->SortType(), host::TSortType::stBoth);
    // Fires the event as a click on column 2 would; the form's handler notes the column in
    // Clicked.
    list->OnColumnClick(list, 2);
    EXPECT_EQ(form->Clicked, std::vector<int>{2});
    list->Items()->Add()->SetCaption("a");
    list->Items()->Add()->SetCaption("b");  // placed through the form's OnCompare: first
    EXPECT_EQ(list->Items()->Item(0)->Caption(), "b");
    EXPECT_NE(host::WriteComponentText(*form).find(sorting), std::string::npos);
    list->SetSortType(host::TSortType::stNone);
    EXPECT_EQ(host::WriteComponentText(*form).find("SortType"), std::string::npos);
}

TEST_F(FormFileTest, ReferencesResolveToLaterComponentsBeforeLoadedRuns) {
    // Covers three kinds of reference: P1 names a component that comes later in the text, P2 names
    // itself, and P3 is nil. P1 cannot be resolved when its line is read, so the reader has to
    // keep the name until the components exist.
    std::unique_ptr<host::TComponent> form(
        host::ReadComponentText("object Form1: TForm1\n"
                                "  object P1: TProbe\n    Buddy = P2\n  end\n"
                                "  object P2: TProbe\n    Buddy = P2\n  end\n"
                                "  object P3: TProbe\n    Buddy = nil\n  end\n"
                                "end\n",
                                nullptr));
    auto* p1 = dynamic_cast<TProbe*>(form->FindComponent("P1"));
    auto* p2 = dynamic_cast<TProbe*>(form->FindComponent("P2"));
    auto* p3 = dynamic_cast<TProbe*>(form->FindComponent("P3"));
    ASSERT_TRUE(p1 && p2 && p3);
    EXPECT_EQ(p1->Buddy, p2);
    // The copy made inside Loaded shows that P1 did not have to wait for P2 until after its own
    // Loaded.
    EXPECT_EQ(p1->BuddyWhenLoaded, p2);
    EXPECT_EQ(p2->Buddy, p2);
    EXPECT_EQ(p3->Buddy, nullptr);
    for (TProbe* p : {p1, p2, p3}) EXPECT_EQ(p->LoadedCalls, 1);
    // Properties are set while the component is loading and being read; Loaded comes after
    // the reading, and afterwards neither mark is left.
    EXPECT_EQ(p1->StateWhenSet, host::csLoading | host::csReading);
    // Only csLoading is left here, since the end of the reading has already taken csReading away.
    EXPECT_EQ(p1->StateBeforeLoaded, static_cast<uint32_t>(host::csLoading));
    EXPECT_EQ(p1->ComponentState().Bits(), 0u);
    EXPECT_FALSE(form->ComponentState().Contains(host::csLoading));
    // Written back, a null reference is left out.
    const std::string text = host::WriteComponentText(*form);
    EXPECT_NE(text.find("  object P1: TProbe\n    Buddy = P2\n  end\n"), std::string::npos);
    EXPECT_NE(text.find("  object P3: TProbe\n  end\n"), std::string::npos) << text;
}

TEST_F(FormFileTest, ControlsNestInsideTheWindowedControlTheyArePlacedOn) {
    host::TForm form(nullptr);
    form.SetName("Form1");
    auto* outer = new host::TTreeView(&form);
    outer->SetName("Outer");
    outer->SetParent(&form);
    auto* inner = new host::TListView(&form);  // owned by the form, placed on Outer
    inner->SetName("Inner");
    inner->SetParent(outer);
    auto* loose = new host::TListView(&form);  // placed on nothing
    loose->SetName("Loose");
    const std::string text = host::WriteComponentText(form);
    // The indentation tells the nesting: two spaces for a control directly under the form, four
    // for one placed on Outer.
    const size_t outerAt = text.find("  object Outer: TTreeView\n");
    const size_t innerAt = text.find("    object Inner: TListView\n");
    // The leading newline fixes the indentation at exactly two spaces; without it the pattern
    // would also match a deeper object.
    const size_t looseAt = text.find("\n  object Loose: TListView\n");
    ASSERT_NE(outerAt, std::string::npos) << text;
    ASSERT_NE(innerAt, std::string::npos) << text;
    ASSERT_NE(looseAt, std::string::npos) << text;
    EXPECT_LT(outerAt, innerAt);

    host::TForm again(nullptr);
    // Reads into a root that exists already instead of creating one.
    host::ReadRootText(text, again);
    auto* outerBack = dynamic_cast<host::TWinControl*>(again.FindComponent("Outer"));
    auto* innerBack = dynamic_cast<host::TControl*>(again.FindComponent("Inner"));
    auto* looseBack = dynamic_cast<host::TControl*>(again.FindComponent("Loose"));
    ASSERT_TRUE(outerBack && innerBack && looseBack);
    EXPECT_EQ(outerBack->Parent(), &again);
    EXPECT_EQ(innerBack->Parent(), outerBack);
    EXPECT_EQ(innerBack->Owner(), &again);  // every component of the file belongs to the root
    // Nesting is all the text says about placement, so a control that had no parent comes back on
    // the form.
    EXPECT_EQ(looseBack->Parent(), &again);
    // The text is the same again, because a control on the form and one placed on nothing are both
    // written directly under it.
    EXPECT_EQ(host::WriteComponentText(again), text);
}

TEST_F(FormFileTest, EmptyListOptionsAreWrittenAndDefaultsAreKept) {
    host::TForm form(nullptr);
    form.SetName("Form1");
    form.SetDesigning(true);
    host::TControl* tree = CreateSorvane(form);
    tree->SetName("Sorvane1");
    const std::string text = host::WriteComponentText(form);
    EXPECT_NE(text.find("    Version = '1.0'\n"
                        "    ListOptions = []\n"
                        "    FileDateTimeMask = 'mm/dd/yyyy hh:mm:ss'\n"),
              std::string::npos)
        << text;
    // No list view and no handlers: nothing to name, so nothing written.
    EXPECT_EQ(text.find("ListView ="), std::string::npos);
    EXPECT_EQ(text.find("OnChangeDirectory"), std::string::npos);
    // Components the tree owns itself (its image list) are not part of the form.
    EXPECT_EQ(text.find("TImageList"), std::string::npos);

    // An owner in design mode puts what is read into design mode too, so no bitmap files are
    // needed. It is declared before the pointer to the form, so the form is destroyed first, while
    // its owner still exists.
    host::TComponent designer(nullptr);
    designer.SetDesigning(true);
    // A form that sets an empty set reads back an empty set, replacing the default.
    std::unique_ptr<host::TComponent> read(host::ReadComponentText(
        "object F: TForm1\n object S: TSorvane\n  ListOptions = []\n  Version = ''\n end\nend\n",
        &designer));
    host::TComponent* s = read->FindComponent("S");
    EXPECT_EQ(Prop<int64_t>(*s, "ListOptions"), 0);
    // An empty string in the file is a value like any other and replaces the constructor's '1.0'.
    EXPECT_EQ(Prop<std::string>(*s, "Version"), "");
    // Not in the file: the constructor's value.
    EXPECT_EQ(Prop<std::string>(*s, "FileDateTimeMask"), "mm/dd/yyyy hh:mm:ss");
}

TEST_F(FormFileTest, StringsRoundTripThroughQuotesAndCharacterCodes) {
    struct Case {
        std::string value;
        std::string written;
    };
    // A quote is doubled, so two quotes take six: four for the pair and two around them. Control
    // characters and 127 stand outside the quotes as # and their decimal code, while UTF-8 text is
    // kept as it is. The case with a NUL needs its length, 3 + 1 + 4 = 8, because the literal
    // would otherwise end at the NUL.
    const Case cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"it's", "'it''s'"},
        {"''", "''''''"},
        {"a\tb", "'a'#9'b'"},
        {"one\r\ntwo", "'one'#13#10'two'"},
        {"\x01", "#1"},
        {"end\x7f", "'end'#127"},
        {"#not a code", "'#not a code'"},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", "'gr\xC3\xBC\xC3\x9F \xE2\x82\xAC'"},
        {std::string("nul\0byte", 8), "'nul'#0'byte'"},
    };
    for (const Case& c : cases) {
        host::TForm form(nullptr);
        form.SetName("F");
        auto* tree = new host::TTreeView(&form);
        tree->SetName("T");
        tree->SetHint(c.value);
        const std::string text = host::WriteComponentText(form);
        if (c.value.empty()) {
            EXPECT_EQ(text.find("Hint"), std::string::npos);  // the declared default
            // Without a Hint line there is nothing to compare or to read back.
            continue;
        }
        EXPECT_NE(text.find("    Hint = " + c.written + "\n"), std::string::npos) << text;
        host::TForm again(nullptr);
        again.SetName("F");
        host::ReadRootText(text, again);
        auto* back = dynamic_cast<host::TTreeView*>(again.FindComponent("T"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Hint(), c.value) << c.written;
    }
    // What other writers produce: continued strings, hexadecimal and wide character codes.
    host::TForm form(nullptr);
    // The plus sign joins strings across lines. #$41 is hexadecimal for 65, the letter A, and #955
    // is U+03BB, which is stored as the UTF-8 bytes CE BB. The last end has no newline after it,
    // which must be accepted as well.
    host::ReadRootText(
        "object F: TForm\n"
        "  object T: TTreeView\n"
        "    Hint = 'first half, ' +\n"
        "      'second'#$41#955\n"
        "  end\nend",
        form);
    EXPECT_EQ(dynamic_cast<host::TTreeView*>(form.FindComponent("T"))->Hint(),
              "first half, secondA\xCE\xBB");
}

TEST_F(FormFileTest, PlacedInDesignModeWithoutPicturesWritesAValidForm) {
    testsupport::TempDir empty;  // none of the five bitmap files
    CurrentDirGuard cwd(empty.path());
    TForm1 form(nullptr);
    form.SetName("Form1");
    // Set before the tree is created, since its constructor would otherwise look for the missing
    // bitmap files.
    form.SetDesigning(true);
    host::TControl* tree = CreateSorvane(form);
    tree->SetName("Sorvane1");
    tree->SetParent(&form);
    const std::string text = host::WriteComponentText(form);

    host::TComponent designer(nullptr);
    designer.SetDesigning(true);
    std::unique_ptr<host::TComponent> read(host::ReadComponentText(text, &designer));
    EXPECT_EQ(host::WriteComponentText(*read), text);
    // Read at run time in the same folder, construction needs the pictures and fails cleanly.
    try {
        // The delete matters only if the read succeeds against expectation; FAIL then reports it.
        delete host::ReadComponentText(text, nullptr);
        FAIL() << "read without pictures";
    } catch (const host::EReadError& e) {
        const size_t at = text.find("object Sorvane1: TSorvane");
        // Counts the newlines before the object and adds one, because lines are numbered from 1. A
        // constructor that fails is reported at the line that opens its object.
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
        EXPECT_EQ(e.Line(), line) << e.what();
        EXPECT_NE(std::string(e.what()).find(".bmp"), std::string::npos) << e.what();
    }
}

TEST_F(FormFileTest, DesignModeKeepsHandlerNamesItHasNoCodeFor) {
    const char* text =
        "object Form1: TForm1\n"
        "  object Sorvane1: TSorvane\n"
        "    OnChangeDirectory = SomeoneElsesHandler\n"
        "  end\nend\n";
    host::TComponent designer(nullptr);
    designer.SetDesigning(true);
    // Design mode through the owner: a handler name that cannot be resolved is kept instead of
    // refused.
    std::unique_ptr<host::TComponent> read(host::ReadComponentText(text, &designer));
    const auto handler = Prop<host::TMethodValue>(*Sorvane(*read), "OnChangeDirectory");
    EXPECT_EQ(handler.Name, "SomeoneElsesHandler");
    EXPECT_FALSE(handler.Handler.has_value());  // a name without code
    EXPECT_NE(host::WriteComponentText(*read).find("OnChangeDirectory = SomeoneElsesHandler"),
              std::string::npos);
    // At run time the same file names a method the form does not publish.
    CurrentDirGuard cwd(testsupport::AssetsDir());
    // The bitmap files are available here, so the unknown handler is what makes the read fail.
    EXPECT_THROW(delete host::ReadComponentText(text, nullptr), host::EReadError);
}

std::string Nested(int depth) {
    std::string text = "object Form1: TForm1\n";
    // Starts at 1 because the form is the first level. Nested(3) gives Form1, T1 and T2 and then
    // three ends. With one object per line, level n opens on line n.
    for (int i = 1; i < depth; ++i) text += "object T" + std::to_string(i) + ": TTreeView\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text;
}

TEST_F(FormFileTest, BadInputNamesTheLineAndLoadsNothing) {
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* message;
    };
    const std::string head = "object Form1: TForm1\n  object ListView1: TListView\n  end\n";
    const std::string tree = head + "  object Sorvane1: TSorvane\n";  // line 4
    const Case cases[] = {
        {"unknown class", head + "  object X: TNoSuchClass\n  end\nend\n", 4, "TNoSuchClass"},
        {"unknown root class", "object F: TNoSuchForm\nend\n", 1, "TNoSuchForm"},
        {"unknown property", tree + "    Colour = 1\n  end\nend\n", 5, "Colour"},
        {"string for integer", tree + "    Left = '1'\n  end\nend\n", 5, "integer"},
        {"integer for string", tree + "    Version = 10\n  end\nend\n", 5, "string"},
        {"name for set", tree + "    ListOptions = doShowFileList\n  end\nend\n", 5, "set"},
        {"unknown set member", tree + "    ListOptions = [doShowAll]\n  end\nend\n", 5,
         "doShowFileList"},
        {"unknown boolean", tree + "    ReadOnly = Yes\n  end\nend\n", 5, "True"},
        {"reference to the wrong class", tree + "    ListView = Form1\n  end\nend\n", 5,
         "not a TListView"},
        {"reference to nothing", tree + "    ListView = ListView2\n  end\nend\n", 5, "ListView2"},
        {"unknown handler", tree + "    OnChangeDirectory = Missing\n  end\nend\n", 5, "Missing"},
        {"handler of another type", tree + "    OnChangeDirectory = Form1Click\n  end\nend\n", 5,
         "does not match"},
        {"duplicate name", tree + "  end\n  object ListView1: TListView\n  end\nend\n", 6,
         "ListView1"},
        {"unterminated string", tree + "    Version = 'abc\n  end\nend\n", 5, "unterminated"},
        {"truncated file", tree + "    Version = 'abc'\n", 6, "end of file"},
        {"truncated after =", tree + "    Version =", 5, "end of file"},
        {"number beyond int32", tree + "    Left = 2147483648\n  end\nend\n", 5, "range"},
        {"number below int32", tree + "    Top = -2147483649\n  end\nend\n", 5, "range"},
        {"number beyond int64", tree + "    Left = 99999999999999999999999\n  end\nend\n", 5,
         "range"},
        {"deep nesting", Nested(host::MaxObjectNesting + 1), host::MaxObjectNesting + 1, "nested"},
        {"text after the form", head + "end\nobject\n", 5, "after the end"},
        {"stray character", tree + "    Left ? 1\n  end\nend\n", 5, "character"},
        {"binary data", tree + "    Version = {00FF}\n  end\nend\n", 5, "not supported"},
        {"no object", "", 1, "end of file"},
    };
    // With the bitmap files at hand the tree can be constructed in run-time mode, so the errors
    // come from the text.
    CurrentDirGuard cwd(testsupport::AssetsDir());
    host::TComponent owner(nullptr);
    // Taken before the loop; a control left over from a failed read would raise the number for the
    // cases that follow.
    const auto widgets = QApplication::allWidgets().size();
    for (const Case& c : cases) {
        try {
            // Frees the form if a bad text is read after all, so that one failure does not upset
            // the counts of the next cases.
            delete host::ReadComponentText(c.text, &owner);
            ADD_FAILURE() << c.what << ": read";
        } catch (const host::EReadError& e) {
            EXPECT_EQ(e.Line(), c.line) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
        // A form that fails halfway must not stay behind in the owner it was to be given to.
        EXPECT_EQ(owner.ComponentCount(), 0) << c.what;
        EXPECT_EQ(QApplication::allWidgets().size(), widgets) << c.what;
    }
    std::unique_ptr<host::TComponent> deepest(
        host::ReadComponentText(Nested(host::MaxObjectNesting), &owner));
    // The deepest level allowed still reads. Each component belongs to the root however deep it is
    // placed, and the root does not count itself, hence one less than the limit.
    EXPECT_EQ(deepest->ComponentCount(), host::MaxObjectNesting - 1);
}

TEST_F(FormFileTest, ReadingIntoAnExistingRootLeavesItAsItWasOnFailure) {
    TForm1 form(nullptr);
    form.SetName("Form1");
    auto* kept = new host::TListView(&form);
    kept->SetName("ListView1");
    CurrentDirGuard cwd(testsupport::AssetsDir());
    // The second tree fails after the first has been created.
    const std::string text =
        "object Form1: TForm1\n"
        "  Left = 77\n"
        "  object Sorvane1: TSorvane\n"
        "    ListView = ListView1\n"
        "  end\n"
        "  object Sorvane2: TSorvane\n"
        "  end\n"
        "end\n";
    host::ReadRootText(text, form);  // succeeds, references the existing list view
    EXPECT_EQ(form.ComponentCount(), 3);
    // A name in the text may also refer to a component that was in the root before the read.
    EXPECT_EQ(Prop<host::TComponent*>(*Sorvane(form), "ListView"), kept);
    EXPECT_EQ(form.Left(), 77);

    TForm1 other(nullptr);
    other.SetName("Form1");
    const auto widgets = QApplication::allWidgets().size();
    testsupport::TempDir empty;
    // From here on the current directory has no bitmap files. Creating B therefore fails at run
    // time, after A has been created and Left = 5 has been read, so there is something to undo.
    CurrentDirGuard noPictures(empty.path());
    EXPECT_THROW(host::ReadRootText("object Form1: TForm1\n  Left = 5\n  object A: TListView\n"
                                    "  end\n  object B: TSorvane\n  end\nend\n",
                                    other),
                 host::EReadError);
    EXPECT_EQ(other.ComponentCount(), 0);
    // The value from the text must not remain on the form, although its line stands before the
    // object that fails.
    EXPECT_NE(other.Left(), 5);
    EXPECT_EQ(other.ComponentState().Bits(), 0u);  // not left marked as loading
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    // An existing root refuses a text whose root is of another class.
    EXPECT_THROW(host::ReadRootText("object Form2: TForm2\nend\n", other), host::EReadError);
}

// Every prefix of a valid form and every one-byte change of it either reads or fails with
// EReadError; under the sanitizers this also shows that none touches freed memory.
TEST_F(FormFileTest, DamagedFormsFailCleanly) {
    // Opened in binary mode, so the bytes that are cut and changed are exactly those of the file.
    std::ifstream in(std::string(LUDRANE_FORM_CORPUS) + "/sorvane.txt", std::ios::binary);
    const std::string seed(std::istreambuf_iterator<char>(in), {});
    // An empty seed would leave both loops without a single pass, and the test would succeed
    // without having read anything.
    ASSERT_FALSE(seed.empty());
    host::TComponent designer(nullptr);
    // In design mode neither missing bitmap files nor unknown handlers make a read fail, so the
    // damaged texts get further into the reader.
    designer.SetDesigning(true);
    auto attempt = [&](const std::string& text) {
        try {
            // Either outcome is accepted. A form that was read is freed at once, and an exception
            // of another type is not caught here and fails the test.
            delete host::ReadComponentText(text, &designer);
        } catch (const host::EReadError&) {
        }
        // ASSERT returns from the lambda only, so the loops go on after a failure.
        ASSERT_EQ(designer.ComponentCount(), 0);
    };
    // Runs from the empty text to the seed without its last byte.
    for (size_t cut = 0; cut < seed.size(); ++cut) attempt(seed.substr(0, cut));
    // Mostly characters that mean something to the parser, such as quotes, brackets and signs,
    // with a NUL, a newline, a letter and a digit among them.
    const char replacements[] = {'\0', '\'', '#', '[', ']', '=', 'x', '9', '\n', '+', '$', '-'};
    // Goes on by three bytes to limit the number of reads: a seed of 300 bytes gives 100 positions
    // with twelve replacements each, or 1200 reads.
    for (size_t at = 0; at < seed.size(); at += 3) {
        for (char r : replacements) {
            std::string changed = seed;
            changed[at] = r;
            attempt(changed);
        }
    }
}

}  // namespace
