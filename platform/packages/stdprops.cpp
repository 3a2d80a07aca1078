// The published properties and events of the standard controls, and how form files nest
// controls: a control is written inside the windowed control it is placed on and placed on it
// again when read.
#include "classes/formfiles.h"
#include "classes/published.h"
#include "controls/comctrls.h"

namespace host {

namespace {

// Describes an event type. Only the address of handler is kept, which is sound for a typeid result
// since that lives until the program ends.
TTypeInfo MethodType(String name, std::vector<TParamInfo> params, const std::type_info& handler) {
    TTypeInfo t;
    t.Kind = TTypeKind::tkMethod;
    t.Name = std::move(name);
    t.Params = std::move(params);
    t.HandlerType = &handler;
    return t;
}

// Built on the first call and kept, so callers may hold the reference. Being a local static, it is
// also ready when the registrations below run during start-up, whatever the order.
const TTypeInfo& NotifyEventType() {
    static const TTypeInfo t =
        MethodType("TNotifyEvent", {{"Sender", "TObject"}}, typeid(TNotifyEvent));
    return t;
}

// Serves both OnExpanded and OnCollapsed of the tree view, which share one handler type.
const TTypeInfo& ExpandedEventType() {
    static const TTypeInfo t =
        MethodType("TTVExpandedEvent", {{"Sender", "TObject"}, {"Node", "TTreeNode"}},
                   typeid(TTVExpandedEvent));
    return t;
}

// Takes the same parameters as the expanded event but has its own name and handler type, so the
// two are described separately.
const TTypeInfo& ChangedEventType() {
    static const TTypeInfo t = MethodType(
        "TTVChangedEvent", {{"Sender", "TObject"}, {"Node", "TTreeNode"}}, typeid(TTVChangedEvent));
    return t;
}

// Names are stored in the order given. Nothing here compares them with the C++ enumeration, so a
// change to one has to be carried over to the other by hand.
TTypeInfo EnumerationType(String name, std::vector<String> members) {
    TTypeInfo t;
    t.Kind = TTypeKind::tkEnumeration;
    t.Name = std::move(name);
    t.EnumNames = std::move(members);
    return t;
}

const TTypeInfo& ViewStyleType() {
    static const TTypeInfo t =
        EnumerationType("TViewStyle", {"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
    return t;
}

const TTypeInfo& SortTypeType() {
    static const TTypeInfo t =
        EnumerationType("TSortType", {"stNone", "stData", "stText", "stBoth"});
    return t;
}

const TTypeInfo& ColumnClickEventType() {
    static const TTypeInfo t =
        MethodType("TLVColumnClickEvent", {{"Sender", "TObject"}, {"ColumnIndex", "Integer"}},
                   typeid(TLVColumnClickEvent));
    return t;
}

// The type text of Compare includes "var", so the way it is passed is recorded along with its
// type.
const TTypeInfo& CompareEventType() {
    static const TTypeInfo t = MethodType("TLVCompareEvent",
                                          {{"Sender", "TObject"},
                                           {"Item1", "TListItem"},
                                           {"Item2", "TListItem"},
                                           {"Data", "Integer"},
                                           {"Compare", "var Integer"}},
                                          typeid(TLVCompareEvent));
    return t;
}

// Pairs each property name with a reader and a writer. Writers go through the control's setters,
// so a value set by name has the same effects as one set in code. Default stands directly after
// the property it belongs to, here Hint, so a property added between them would take it over.
TPublishedClass ControlProperties() {
    return TPublishedBuilder<TControl>(TControl::StaticClassType())
        .Integer(
            "Left", [](const TControl& c) { return c.Left(); },
            [](TControl& c, int v) { c.SetLeft(v); })
        .Integer(
            "Top", [](const TControl& c) { return c.Top(); },
            [](TControl& c, int v) { c.SetTop(v); })
        .Integer(
            "Width", [](const TControl& c) { return c.Width(); },
            [](TControl& c, int v) { c.SetWidth(v); })
        .Integer(
            "Height", [](const TControl& c) { return c.Height(); },
            [](TControl& c, int v) { c.SetHeight(v); })
        .Boolean(
            "Visible", [](const TControl& c) { return c.Visible(); },
            [](TControl& c, bool v) { c.SetVisible(v); })
        .Boolean(
            "Enabled", [](const TControl& c) { return c.Enabled(); },
            [](TControl& c, bool v) { c.SetEnabled(v); })
        .Text(
            "Hint", [](const TControl& c) { return c.Hint(); },
            [](TControl& c, const String& v) { c.SetHint(v); })
        .Default(String())
        .Build();
}

// Lists only Caption; position, size and the other common properties are described once, under
// TControl's class type.
TPublishedClass FormProperties() {
    return TPublishedBuilder<TForm>(TForm::StaticClassType())
        .Text(
            "Caption", [](const TForm& f) { return f.Caption(); },
            [](TForm& f, const String& v) { f.SetCaption(v); })
        .Default(String())
        .Build();
}

// The options go through getters and setters, while the events are plain members that are read and
// assigned directly. The event readers spell out a reference return type because a lambda would
// otherwise return a copy of the handler. The type named in Event<> must be the one whose typeid
// the type description holds, as with TTVExpandedEvent and ExpandedEventType.
TPublishedClass TreeViewProperties() {
    using TV = TTreeView;
    return TPublishedBuilder<TV>(TTreeView::StaticClassType())
        .Boolean(
            "ReadOnly", [](const TV& t) { return t.ReadOnly(); },
            [](TV& t, bool v) { t.SetReadOnly(v); })
        .Boolean(
            "ShowButtons", [](const TV& t) { return t.ShowButtons(); },
            [](TV& t, bool v) { t.SetShowButtons(v); })
        .Boolean(
            "ShowRoot", [](const TV& t) { return t.ShowRoot(); },
            [](TV& t, bool v) { t.SetShowRoot(v); })
        .Boolean(
            "HideSelection", [](const TV& t) { return t.HideSelection(); },
            [](TV& t, bool v) { t.SetHideSelection(v); })
        .Event<TTVExpandedEvent>(
            "OnExpanded", ExpandedEventType(),
            [](const TV& t) -> const TTVExpandedEvent& { return t.OnExpanded; },
            [](TV& t, TTVExpandedEvent e) { t.OnExpanded = std::move(e); })
        .Event<TTVExpandedEvent>(
            "OnCollapsed", ExpandedEventType(),
            [](const TV& t) -> const TTVExpandedEvent& { return t.OnCollapsed; },
            [](TV& t, TTVExpandedEvent e) { t.OnCollapsed = std::move(e); })
        .Event<TTVChangedEvent>(
            "OnChange", ChangedEventType(),
            [](const TV& t) -> const TTVChangedEvent& { return t.OnChange; },
            [](TV& t, TTVChangedEvent e) { t.OnChange = std::move(e); })
        .Event<TNotifyEvent>(
            "OnClick", NotifyEventType(),
            [](const TV& t) -> const TNotifyEvent& { return t.OnClick; },
            [](TV& t, TNotifyEvent e) { t.OnClick = std::move(e); })
        .Build();
}

// SortType's default is the ordinal 0, the place of stNone in the list of names. ViewStyle is
// given no default here.
TPublishedClass ListViewProperties() {
    return TPublishedBuilder<TListView>(TListView::StaticClassType())
        .Ordinal(
            "ViewStyle", ViewStyleType(), [](const TListView& l) { return l.ViewStyle(); },
            [](TListView& l, TViewStyle v) { l.SetViewStyle(v); })
        .Ordinal(
            "SortType", SortTypeType(), [](const TListView& l) { return l.SortType(); },
            [](TListView& l, TSortType v) { l.SetSortType(v); })
        .Default(int64_t{0})
        .Event<TLVColumnClickEvent>(
            "OnColumnClick", ColumnClickEventType(),
            [](const TListView& l) -> const TLVColumnClickEvent& { return l.OnColumnClick; },
            [](TListView& l, TLVColumnClickEvent e) { l.OnColumnClick = std::move(e); })
        .Event<TLVCompareEvent>(
            "OnCompare", CompareEventType(),
            [](const TListView& l) -> const TLVCompareEvent& { return l.OnCompare; },
            [](TListView& l, TLVCompareEvent e) { l.OnCompare = std::move(e); })
        .Build();
}

// These objects exist for their constructors, which run when the module is initialized, before
// anything asks for them by name. Within this file they run from top to bottom, so TControl's
// properties are registered ahead of those of the form and the views.
const TPublishedRegistration Control(ControlProperties());
const TPublishedRegistration Form(FormProperties());
const TPublishedRegistration TreeView(TreeViewProperties());
const TPublishedRegistration ListView(ListViewProperties());

// The variable is there only so that its initializer runs at start-up and installs the two nesting
// callbacks; its value is not used, hence maybe_unused.
[[maybe_unused]] const bool NestingInstalled = [] {
    SetFormNesting(TFormNesting{[](const TComponent& c) -> TComponent* {
                                    // Asked for a component's container. The cast gives null for a
                                    // component that is not a control, and the answer is then
                                    // null, as for a control without a parent.
                                    auto* control = dynamic_cast<const TControl*>(&c);
                                    return control ? control->Parent() : nullptr;
                                },
                                [](TComponent& c, TComponent& container) {
                                    auto* control = dynamic_cast<TControl*>(&c);
                                    auto* windowed = dynamic_cast<TWinControl*>(&container);
                                    // Both casts must succeed: a component that is not a control,
                                    // or a container that is not a windowed control, leaves the
                                    // component where it is. This is the counterpart of the first
                                    // callback, which reports the Parent set here.
                                    if (control && windowed) control->SetParent(windowed);
                                }});
    return true;
}();

}  // namespace

}  // namespace host
