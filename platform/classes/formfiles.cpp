/*
 * Turns a component and what it owns into form text, and builds components back from such text.
 * Writing walks the root's list and nests each component under its container. Reading runs in
 * stages: a lexer feeds tokens to the parser, the parser builds a tree of untyped nodes, and the
 * loader checks that tree against the published classes before it creates anything. Loading then
 * creates the components in file order with their plain values, and sets references and handlers
 * in a second pass, when the names have instances. Both directions share the nesting hooks, which
 * must be in place beforehand where containers matter.
 */
#include "classes/formfiles.h"

#include <algorithm>
#include <map>
#include <optional>

#include "classes/published.h"
#include "classes/registry.h"
#include "rtl/strings.h"

namespace host {

namespace {

// Built on first use and never deleted, so the hooks can be reached during static initialization
// and shutdown alike.
TFormNesting& Nesting() {
    static auto* nesting = new TFormNesting;
    return *nesting;
}

// ---- writing ----

String QuoteString(const String& s) {
    // Control characters leave the quotes and become #n codes, because the lexer rejects a line
    // break inside quotes. The text it's followed by a line feed becomes 'it''s'#10: the
    // apostrophe is doubled, then the quotes close before the code. Bytes from 0x80 up pass
    // through unchanged.
    String out;
    bool quoted = false;
    for (unsigned char c : s) {
        const bool control = c < 0x20 || c == 0x7F;
        if (control) {
            if (quoted) out += '\'';
            quoted = false;
            out += '#' + std::to_string(c);
            continue;
        }
        if (!quoted) out += '\'';
        quoted = true;
        out += static_cast<char>(c);
        if (c == '\'') out += '\'';
    }
    if (quoted) out += '\'';
    // An empty string still needs a pair of quotes, or the property would have no value to parse.
    return out.empty() ? "''" : out;
}

// Bit i stands for the member with ordinal i. With members A, B and C, bits 5 (binary 101) gives
// [A, C]. Bits beyond the last name are left out, and a type without member names gives [].
String SetText(const TTypeInfo& type, int64_t bits) {
    String out = "[";
    const TTypeInfo* members = type.CompType;
    for (int i = 0; members && i < static_cast<int>(members->EnumNames.size()) && i < 64; ++i) {
        if (!((static_cast<uint64_t>(bits) >> i) & 1u)) continue;
        // The opening bracket counts as one character, so a longer text means that a member is
        // already there.
        if (out.size() > 1) out += ", ";
        out += members->EnumNames[i];
    }
    return out + "]";
}

// The component a form file nests component under: the root, or a container owned by it.
const TComponent* ContainerInForm(const TComponent& component, const TComponent& root) {
    if (!Nesting().ContainerOf) return &root;
    const TComponent* container = Nesting().ContainerOf(component);
    // A container counts only if the root owns it directly, since other components are not written
    // as objects of this form and anything nested in them would be lost.
    if (container && container != &component && container->Owner() == &root) return container;
    return &root;
}

// The text of a property value, or nothing when the value cannot be named in the file (no
// reference, a reference outside the form, a handler assigned in code).
std::optional<String> ValueText(const TPropInfo& p, const TPropValue& v, const TComponent& root) {
    const TTypeInfo& t = *p.PropType;
    switch (t.Kind) {
        case TTypeKind::tkInteger:
            return std::to_string(std::get<int64_t>(v));
        case TTypeKind::tkString:
            return QuoteString(std::get<String>(v));
        case TTypeKind::tkBoolean:
            return String(std::get<int64_t>(v) ? "True" : "False");
        case TTypeKind::tkEnumeration: {
            String name = GetEnumName(t, static_cast<int>(std::get<int64_t>(v)));
            if (name.empty()) return std::nullopt;
            return name;
        }
        case TTypeKind::tkSet:
            return SetText(t, std::get<int64_t>(v));
        case TTypeKind::tkClass: {
            const TComponent* target = std::get<TComponent*>(v);
            if (!target || target->Name().empty()) return std::nullopt;
            // The reader looks names up in the root and its own list, so a reference to anything
            // else is omitted instead of being written as a name it could not find.
            if (target != &root && target->Owner() != &root) return std::nullopt;
            return target->Name();
        }
        case TTypeKind::tkMethod: {
            const String& name = std::get<TMethodValue>(v).Name;
            if (name.empty()) return std::nullopt;
            return name;
        }
    }
    return std::nullopt;
}

// Writes the properties first and then the nested objects, in the order of the root's list. Each
// call scans the whole list for the components whose container is c, so the depth in the text
// follows the containers and not ownership, which is flat under the root.
void WriteObject(const TComponent& c, const TComponent& root, int depth, String& out) {
    const String indent(2 * depth, ' ');
    out += indent + "object ";
    if (!c.Name().empty()) out += c.Name() + ": ";
    out += c.ClassType().ClassName + "\n";
    for (const TPropInfo* p : GetPropList(c.ClassType())) {
        // The name already stands in the object's header line.
        if (SameIdent(p->Name, "Name") || !p->IsStored(c)) continue;
        if (auto text = ValueText(*p, p->Get(c), root))
            out += indent + "  " + p->Name + " = " + *text + "\n";
    }
    for (int i = 0; i < root.ComponentCount(); ++i) {
        const TComponent* child = root.Components(i);
        if (child != &c && ContainerInForm(*child, root) == &c)
            WriteObject(*child, root, depth + 1, out);
    }
    out += indent + "end\n";
}

// ---- reading: syntax ----

enum class TTok { End, Ident, Integer, String, Symbol };

// Kind decides which of the value fields means anything. Line is where the token starts, and error
// messages use it.
struct TToken {
    TTok Kind = TTok::End;
    int Line = 1;
    String Text;  // identifier, string value
    int64_t Integer = 0;
    char Symbol = 0;
};

bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || IsDigit(c);
}

// Produces one token per call to Next and keeps returning End once the text is used up. It holds a
// reference to the text, which therefore has to outlive it.
class TLexer {
  public:
    explicit TLexer(const String& text) : FText(text) {}

    TToken Next() {
        SkipSpace();
        TToken t;
        t.Line = FLine;
        if (FPos >= FText.size()) return t;
        const char c = FText[FPos];
        if (IsIdentStart(c)) return Identifier(t);
        // A sign belongs to a number only when a digit or $ follows directly. Otherwise + becomes
        // a symbol, which the parser uses to join strings, and a lone - is an unexpected
        // character.
        if (IsDigit(c) || c == '$' ||
            ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
             (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$')))
            return Number(t);
        if (c == '\'' || c == '#') return StringLiteral(t);
        // The brackets ( { and < are accepted here although no value may start with them, so that
        // the parser can name the unsupported construct instead of reporting a stray character.
        if (String("=:[],+(){}<>").find(c) != String::npos) {
            ++FPos;
            t.Kind = TTok::Symbol;
            t.Symbol = c;
            return t;
        }
        throw EReadError(FLine, "unexpected character (code " +
                                    std::to_string(static_cast<unsigned char>(c)) + ")");
    }

  private:
    // Lines are counted here alone. That is enough because no token can contain a line break.
    void SkipSpace() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n')
                ++FLine;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++FPos;
        }
    }

    TToken Identifier(TToken& t) {
        const size_t start = FPos;
        while (FPos < FText.size() && IsIdentChar(FText[FPos])) {
            // The dot is taken only when a new name part begins right after it, so a trailing dot
            // stays outside the token. Dotted text arrives as a single identifier, and ExpectIdent
            // refuses it where a plain name is needed.
            ++FPos;
            // A qualified name: Form1.ListView1.
            if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsIdentStart(FText[FPos + 1]))
                ++FPos;
        }
        t.Kind = TTok::Ident;
        t.Text = FText.substr(start, FPos - start);
        return t;
    }

    // Decimal or $hexadecimal, with an optional sign; at most 64 bits.
    TToken Number(TToken& t) {
        bool negative = false;
        if (FText[FPos] == '-' || FText[FPos] == '+') negative = FText[FPos++] == '-';
        const bool hex = FText[FPos] == '$';
        if (hex) ++FPos;
        const uint64_t base = hex ? 16 : 10;
        // A negative number may reach one further than a positive one, because the lowest int64_t
        // has no positive counterpart. Hexadecimal has the same limit and is not read as a bit
        // pattern, so $FFFFFFFFFFFFFFFF is out of range.
        const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
        uint64_t value = 0;
        size_t digits = 0;
        for (; FPos < FText.size(); ++FPos, ++digits) {
            const int d = DigitValue(FText[FPos], hex);
            if (d < 0) break;
            // Tests before multiplying, so value cannot wrap around. With the positive limit
            // 9223372036854775807 and value 922337203685477580, a next digit of 7 gives a quotient
            // of 922337203685477580 and passes, while 8 gives 922337203685477579 and fails.
            if (value > (limit - d) / base) throw EReadError(FLine, "number out of range");
            value = value * base + d;
        }
        // Reached only by a $ without digits, since a decimal number is entered at its first
        // digit.
        if (digits == 0) throw EReadError(FLine, "digits expected");
        // Without this, 12px or 1.5 would split into a number and a leftover that fails later with
        // a less useful message.
        if (FPos < FText.size() && (FText[FPos] == '.' || IsIdentChar(FText[FPos])))
            throw EReadError(FLine, "invalid number");
        t.Kind = TTok::Integer;
        // Negating as unsigned is defined even for 9223372036854775808, whose signed form does not
        // fit.
        t.Integer = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
        return t;
    }

    // Returns -1 for a character that is not a digit in the given base, which callers use as the
    // end of the number.
    static int DigitValue(char c, bool hex) {
        if (IsDigit(c)) return c - '0';
        if (!hex) return -1;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Quoted parts and #n character codes, written next to each other: 'a'#13#10'b'.
    TToken StringLiteral(TToken& t) {
        t.Kind = TTok::String;
        // The parts have to touch: a space ends the literal, and a further string then needs a +
        // before it.
        while (FPos < FText.size()) {
            if (FText[FPos] == '\'')
                QuotedPart(t.Text);
            else if (FText[FPos] == '#')
                CharacterCode(t.Text);
            else
                break;
        }
        return t;
    }

    void QuotedPart(String& out) {
        ++FPos;
        for (;;) {
            // Checked before each character, so a missing quote is reported on its own line and
            // does not swallow the rest of the file.
            if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                throw EReadError(FLine, "unterminated string");
            const char c = FText[FPos++];
            if (c != '\'') {
                out += c;
                continue;
            }
            // Two quotes in a row stand for one in the value; a single one closes the part.
            if (FPos < FText.size() && FText[FPos] == '\'') {
                out += '\'';
                ++FPos;
                continue;
            }
            return;
        }
    }

    void CharacterCode(String& out) {
        ++FPos;
        const bool hex = FPos < FText.size() && FText[FPos] == '$';
        if (hex) ++FPos;
        uint32_t cp = 0;
        size_t digits = 0;
        for (int d; FPos < FText.size() && (d = DigitValue(FText[FPos], hex)) >= 0; ++FPos) {
            cp = cp * (hex ? 16 : 10) + d;
            // Testing after each digit also keeps cp from overflowing, however many digits follow.
            // For example #$41 gives 4 * 16 + 1 = 65, the letter A.
            if (cp > 0x10FFFF) throw EReadError(FLine, "character code out of range");
            ++digits;
        }
        if (digits == 0) throw EReadError(FLine, "character code expected after #");
        // Surrogates are not characters on their own and have no valid UTF-8 form.
        if (cp >= 0xD800 && cp <= 0xDFFF) throw EReadError(FLine, "character code out of range");
        AppendUtf8(out, cp);
    }

    const String& FText;
    size_t FPos = 0;
    int FLine = 1;
};

enum class TValueKind { Integer, String, Ident, Set };

// A value as written, before its property's type is known. Ident covers enumeration members, True
// and False, component names, method names and nil; Convert tells them apart later.
struct TValueNode {
    TValueKind Kind = TValueKind::Integer;
    int Line = 0;
    int64_t Integer = 0;
    String Text;
    std::vector<String> Members;
};

struct TPropNode {
    int Line = 0;
    String Name;
    TValueNode Value;
};

// Name is empty when the header gives a class alone. The loader keeps pointers into this tree, so
// it must stay alive and unchanged until loading is done.
struct TObjectNode {
    int Line = 0;
    String Name;
    String ClassName;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

// Recursive descent with one token of lookahead: FTok is the token not yet consumed, and each
// parse method leaves it on the first token after what it read. The constructor already reads a
// token, so creating a parser can throw.
class TParser {
  public:
    explicit TParser(const String& text) : FLexer(text) { Advance(); }

    TObjectNode ParseForm() {
        TObjectNode root = ParseObject(1);
        if (FTok.Kind != TTok::End) throw EReadError(FTok.Line, "text after the end of the form");
        return root;
    }

    // Reads no further than the token after the class name, so errors later in the text go
    // unnoticed.
    TObjectNode ParseHeader() {
        TObjectNode root;
        ParseObjectHeader(root);
        return root;
    }

  private:
    void Advance() { FTok = FLexer.Next(); }

    bool AtKeyword(const char* word) const {
        return FTok.Kind == TTok::Ident && SameIdent(FTok.Text, word);
    }
    bool AtSymbol(char c) const { return FTok.Kind == TTok::Symbol && FTok.Symbol == c; }

    [[noreturn]] void Fail(const String& what) const {
        // At the end of the text this message replaces the caller's, since what was expected
        // matters less than that the file stops.
        if (FTok.Kind == TTok::End) throw EReadError(FTok.Line, "unexpected end of file");
        throw EReadError(FTok.Line, what);
    }

    String ExpectIdent(const char* what) {
        if (FTok.Kind != TTok::Ident || FTok.Text.find('.') != String::npos)
            Fail(String(what) + " expected");
        String s = FTok.Text;
        Advance();
        return s;
    }

    void ParseObjectHeader(TObjectNode& node) {
        node.Line = FTok.Line;
        if (AtKeyword("inherited") || AtKeyword("inline"))
            Fail("inherited and inline objects are not supported");
        if (!AtKeyword("object")) Fail("'object' expected");
        Advance();
        String first = ExpectIdent("component name or class name");
        // Only the colon shows what the first identifier was: in object Button1: TButton it is the
        // name, in object TButton the class.
        if (AtSymbol(':')) {
            Advance();
            node.Name = std::move(first);
            node.ClassName = ExpectIdent("class name");
        } else {
            node.ClassName = std::move(first);
        }
    }

    // Properties and nested objects may be mixed in the text, but they go into separate lists, so
    // only the order within each list survives.
    TObjectNode ParseObject(int depth) {
        // The root is level 1. The limit bounds the recursion here and also that of Plan, which
        // walks the same tree.
        if (depth > MaxObjectNesting)
            throw EReadError(FTok.Line, "objects nested deeper than " +
                                            std::to_string(MaxObjectNesting) + " levels");
        TObjectNode node;
        ParseObjectHeader(node);
        for (;;) {
            if (AtKeyword("end")) {
                Advance();
                return node;
            }
            // The unsupported kinds are sent on as well, because ParseObjectHeader holds the
            // message for them.
            if (AtKeyword("object") || AtKeyword("inherited") || AtKeyword("inline")) {
                node.Children.push_back(ParseObject(depth + 1));
                continue;
            }
            // A dotted property name passes here and is left for the property lookup to accept or
            // reject.
            if (FTok.Kind != TTok::Ident) Fail("property name, 'object' or 'end' expected");
            TPropNode prop;
            prop.Line = FTok.Line;
            prop.Name = FTok.Text;
            Advance();
            if (!AtSymbol('=')) Fail("'=' expected");
            Advance();
            prop.Value = ParseValue();
            node.Props.push_back(std::move(prop));
        }
    }

    TValueNode ParseValue() {
        TValueNode v;
        v.Line = FTok.Line;
        switch (FTok.Kind) {
            case TTok::Integer:
                v.Kind = TValueKind::Integer;
                v.Integer = FTok.Integer;
                Advance();
                return v;
            case TTok::String:
                v.Kind = TValueKind::String;
                v.Text = FTok.Text;
                Advance();
                // A long string continues on the next line after a +.
                while (AtSymbol('+')) {
                    Advance();
                    if (FTok.Kind != TTok::String) Fail("string expected after +");
                    v.Text += FTok.Text;
                    Advance();
                }
                return v;
            case TTok::Ident:
                v.Kind = TValueKind::Ident;
                v.Text = FTok.Text;
                Advance();
                return v;
            case TTok::Symbol:
                if (FTok.Symbol == '[') return ParseSet(v);
                if (String("({<").find(FTok.Symbol) != String::npos)
                    Fail("lists, binary data and collections are not supported");
                Fail("property value expected");
            case TTok::End:
                break;
        }
        Fail("property value expected");
    }

    TValueNode ParseSet(TValueNode& v) {
        v.Kind = TValueKind::Set;
        Advance();
        // The empty set is handled apart because the loop demands a member each time round, which
        // also makes [A,] an error.
        if (AtSymbol(']')) {
            Advance();
            return v;
        }
        for (;;) {
            v.Members.push_back(ExpectIdent("set member"));
            if (AtSymbol(']')) {
                Advance();
                return v;
            }
            if (!AtSymbol(',')) Fail("',' or ']' expected");
            Advance();
        }
    }

    TLexer FLexer;
    TToken FTok;
};

// ---- reading: checking and loading ----

// A property value ready to apply, or a reference to resolve once every component exists.
struct TAssignment {
    int Line = 0;
    const TPropInfo* Prop = nullptr;
    TPropValue Value;
    String Reference;  // tkClass: the component's name ("" for nil)
    bool Deferred = false;
};

// One object of the file in the flat list that Load works through. Parent is an index because the
// list grows while it is filled, and a pointer into it could be left dangling.
struct TPlannedObject {
    const TObjectNode* Node = nullptr;
    const TClassInfo* Class = nullptr;
    std::vector<TAssignment> Assignments;
    int Parent = -1;  // index of the enclosing planned object; -1 for the root
    TComponent* Instance = nullptr;
};

// The constructor does the checks that need no instance, so most mistakes in a file surface before
// any component is created. Load then carries out the plan.
class TFormLoader {
  public:
    TFormLoader(const TObjectNode& root, const TClassInfo& rootClass, bool designing,
                const TComponent* existingRoot)
        : FDesigning(designing), FRootClass(rootClass) {
        if (existingRoot) {
            // Components already on an existing root take part: the file may refer to them and may
            // not reuse their names.
            for (int i = 0; i < existingRoot->ComponentCount(); ++i) {
                const TComponent* c = existingRoot->Components(i);
                if (!c->Name().empty()) FKnown.emplace(Key(c->Name()), &c->ClassType());
            }
        }
        // Passing the class skips the registry lookup and the Create test in Plan, so an existing
        // root may be of a class that cannot be created by name.
        Plan(root, &rootClass, -1);
        // Runs after the whole tree is planned, because a property may refer to a component that
        // comes later in the file.
        for (TPlannedObject& object : FObjects) CheckAssignments(object);
    }

    // Creates (or fills) the root and everything below it; all or nothing.
    TComponent* Load(TComponent* owner, TComponent* existingRoot) {
        std::vector<TComponent*> created;
        // Follows the work in progress, so an exception from a constructor or setter can be
        // reported with the line that caused it.
        int line = FObjects.front().Node->Line;
        try {
            TComponent* root = existingRoot;
            if (!root) {
                root = FRootClass.Create(owner);
                created.push_back(root);
            }
            FObjects.front().Instance = root;
            root->SetLoadingState(true, true);
            for (size_t i = 1; i < FObjects.size(); ++i) {
                TPlannedObject& object = FObjects[i];
                line = object.Node->Line;
                // The root owns every component however deep it is nested in the file; the visible
                // nesting is left to PlaceOn below. The enclosing object comes earlier in the
                // list, so its instance already exists by then.
                object.Instance = object.Class->Create(root);
                created.push_back(object.Instance);
                object.Instance->SetLoadingState(true, true);
                if (!object.Node->Name.empty()) object.Instance->SetName(object.Node->Name);
                if (Nesting().PlaceOn)
                    Nesting().PlaceOn(*object.Instance, *FObjects[object.Parent].Instance);
                Apply(object, false, line);
            }
            TPlannedObject& top = FObjects.front();
            line = top.Node->Line;
            if (!top.Node->Name.empty() && root->Name() != top.Node->Name)
                root->SetName(top.Node->Name);
            // The root's own plain properties come after its components have been created and
            // filled.
            Apply(top, false, line);
            // References and handlers may point forward in the file, so they wait for this pass.
            for (TPlannedObject& object : FObjects) Apply(object, true, line);
            // Reading ends for all components before the first Loaded call, so a Loaded override
            // finds the whole form filled in. An override has to call the inherited version, which
            // clears csLoading.
            for (TPlannedObject& object : FObjects) object.Instance->SetLoadingState(true, false);
            for (TPlannedObject& object : FObjects) {
                line = object.Node->Line;
                object.Instance->Loaded();
            }
            return root;
        } catch (const EReadError&) {
            Destroy(created, existingRoot);
            // This exception already carries its line; wrapping it again would put a second one on
            // it.
            throw;
        } catch (const std::exception& e) {
            Destroy(created, existingRoot);
            throw EReadError(line, e.what());
        }
    }

  private:
    static String Key(const String& name) { return UpperCase(name); }

    static void Destroy(std::vector<TComponent*>& created, TComponent* existingRoot) {
        // An existing root stays as it was, not marked as loading.
        if (existingRoot) existingRoot->SetLoadingState(false, false);
        // The root, when created here, owns and so destroys the others.
        if (!existingRoot && !created.empty()) {
            delete created.front();
            return;
        }
        // Only components made by this load are deleted, newest first, and each destructor takes
        // its component off the root's list. What the root owned before is kept.
        for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
    }

    // Adds the object before its children, so a parent's index is lower than theirs. A form with a
    // panel holding a button, followed by a label, gives indexes 0, 1, 2 and 3 with parents -1, 0,
    // 1 and 0.
    void Plan(const TObjectNode& node, const TClassInfo* cls, int parent) {
        if (!cls) {
            cls = GetClass(node.ClassName);
            if (!cls) throw EReadError(node.Line, "class " + node.ClassName + " not found");
            if (!cls->Create)
                throw EReadError(node.Line, "class " + node.ClassName + " is abstract");
        }
        if (!node.Name.empty()) {
            // Names are unique across the whole form, at any depth and without regard to case,
            // because all of them end up in the root's one list.
            if (!FKnown.emplace(Key(node.Name), cls).second)
                throw EReadError(node.Line, "a component named " + node.Name + " already exists");
        }
        const int index = static_cast<int>(FObjects.size());
        FObjects.push_back(TPlannedObject{&node, cls, {}, parent, nullptr});
        for (const TObjectNode& child : node.Children) Plan(child, nullptr, index);
    }

    void CheckAssignments(TPlannedObject& object) {
        const TObjectNode& node = *object.Node;
        for (const TPropNode& prop : node.Props) {
            const TPropInfo* p = GetPropInfo(*object.Class, prop.Name);
            if (!p)
                throw EReadError(prop.Line, "property " + prop.Name + " of " + Describe(node) +
                                                " does not exist");
            TAssignment a;
            a.Line = prop.Line;
            a.Prop = p;
            Convert(*p, prop.Value, a);
            // A property given twice is kept twice and set in file order, so the later value
            // stands.
            object.Assignments.push_back(std::move(a));
        }
    }

    static String Describe(const TObjectNode& node) {
        return (node.Name.empty() ? String("a ") : node.Name + ": ") + node.ClassName;
    }

    [[noreturn]] static void Invalid(const TPropNode& prop, const String& expected) {
        throw EReadError(prop.Line,
                         "invalid value for property " + prop.Name + ": " + expected + " expected");
    }

    // Checks the value against the property's type and stores it in the form that Set takes.
    // References and handlers are only checked here and are completed in Apply.
    void Convert(const TPropInfo& p, const TValueNode& v, TAssignment& a) {
        const TTypeInfo& t = *p.PropType;
        // Carries just the line and the published spelling of the name for the error messages.
        const TPropNode prop{v.Line, p.Name, {}};
        using K = TValueKind;
        switch (t.Kind) {
            case TTypeKind::tkInteger:
                if (v.Kind != K::Integer) Invalid(prop, "an integer");
                if (v.Integer < t.MinValue || v.Integer > t.MaxValue)
                    throw EReadError(v.Line, "value " + std::to_string(v.Integer) +
                                                 " out of range for property " + p.Name);
                a.Value = v.Integer;
                return;
            case TTypeKind::tkString:
                if (v.Kind != K::String) Invalid(prop, "a string");
                a.Value = v.Text;
                return;
            case TTypeKind::tkBoolean:
            case TTypeKind::tkEnumeration: {
                // Only a name is accepted; a number is refused even if it matches an ordinal.
                const int ordinal = v.Kind == K::Ident ? GetEnumValue(t, v.Text) : -1;
                if (ordinal < 0) Invalid(prop, "one of " + Members(t));
                a.Value = static_cast<int64_t>(ordinal);
                return;
            }
            case TTypeKind::tkSet: {
                if (v.Kind != K::Set || !t.CompType) Invalid(prop, "a set");
                int64_t bits = 0;
                for (const String& m : v.Members) {
                    const int ordinal = GetEnumValue(*t.CompType, m);
                    // Leaves out bit 63, the sign bit of the stored value. Members with ordinals 0
                    // and 2 give 1 | 4 = 5, and a repeated member sets the same bit again.
                    if (ordinal < 0 || ordinal >= 63)
                        Invalid(prop, "members of " + Members(*t.CompType));
                    bits |= int64_t(1) << ordinal;
                }
                a.Value = bits;
                return;
            }
            case TTypeKind::tkClass:
                if (v.Kind != K::Ident) Invalid(prop, "a component name");
                CheckReference(t, v, a);
                return;
            case TTypeKind::tkMethod:
                if (v.Kind != K::Ident) Invalid(prop, "a method name");
                a.Value = Handler(t, v);
                a.Deferred = true;
                return;
        }
    }

    static String Members(const TTypeInfo& t) {
        String list;
        for (const String& n : t.EnumNames) list += (list.empty() ? "" : ", ") + n;
        return list;
    }

    void CheckReference(const TTypeInfo& t, const TValueNode& v, TAssignment& a) {
        // Set before the test for nil, so that clearing a reference also happens in the second
        // pass. Reference then stays empty, which Apply turns into a null pointer.
        a.Deferred = true;
        if (SameIdent(v.Text, "nil")) return;
        auto known = FKnown.find(Key(v.Text));
        if (known == FKnown.end()) throw EReadError(v.Line, "component " + v.Text + " not found");
        // The planned class is enough for this test, as no instance exists yet. A property type
        // without a class accepts a component of any class.
        if (t.ClassType && !known->second->InheritsFrom(*t.ClassType))
            throw EReadError(v.Line, v.Text + " (" + known->second->ClassName + ") is not a " +
                                         t.ClassType->ClassName);
        a.Reference = v.Text;
    }

    // The handler named v, bound later to the root: a method the root's class publishes, or in
    // design mode a name without code.
    TMethodValue Handler(const TTypeInfo& t, const TValueNode& v) {
        TMethodValue m;
        if (SameIdent(v.Text, "nil")) return m;
        const TPublishedMethod* method = FindPublishedMethod(FRootClass, v.Text);
        if (!method) {
            if (FDesigning) {
                m.Name = v.Text;
                return m;
            }
            throw EReadError(v.Line, FRootClass.ClassName + " publishes no method " + v.Text);
        }
        // Signatures are compared only when both sides declare one.
        if (t.HandlerType && method->HandlerType && *t.HandlerType != *method->HandlerType)
            throw EReadError(v.Line,
                             "method " + v.Text + " does not match the event type " + t.Name);
        m.Name = method->Name;
        // Kept for Apply, which binds the method once the root instance is known.
        FMethods.emplace(Key(method->Name), method);
        return m;
    }

    // Called twice for each object, first for plain values and then for deferred ones. It works on
    // a copy of the value and leaves the plan as it was.
    void Apply(TPlannedObject& object, bool deferred, int& line) {
        for (TAssignment& a : object.Assignments) {
            if (a.Deferred != deferred) continue;
            line = a.Line;
            TPropValue value = a.Value;
            if (a.Prop->PropType->Kind == TTypeKind::tkClass) {
                value = a.Reference.empty() ? nullptr : FindInstance(a.Reference);
            } else if (a.Prop->PropType->Kind == TTypeKind::tkMethod) {
                auto& m = std::get<TMethodValue>(value);
                TComponent* root = FObjects.front().Instance;
                // A nil handler has no name and so gets neither object nor code. A name accepted
                // in design mode without a published method gets the root as its object but no
                // code.
                if (!m.Name.empty()) m.Data = root;
                auto method = FMethods.find(Key(m.Name));
                if (method != FMethods.end()) m.Handler = method->second->Bind(*root);
            }
            CheckPropValue(*a.Prop, value);
            a.Prop->Set(*object.Instance, value);
        }
    }

    // Asks the live components, which also covers those an existing root had before. The name was
    // checked earlier, so the exception is left for one that has changed or gone while properties
    // were being set.
    TComponent* FindInstance(const String& name) const {
        TComponent* root = FObjects.front().Instance;
        if (SameIdent(root->Name(), name)) return root;
        if (TComponent* c = root->FindComponent(name)) return c;
        throw Exception("component " + name + " not found");
    }

    bool FDesigning;
    const TClassInfo& FRootClass;
    std::map<String, const TClassInfo*> FKnown;  // by upper-case name
    std::map<String, const TPublishedMethod*> FMethods;
    std::vector<TPlannedObject> FObjects;  // in file order, the root first
};

// A missing owner counts as not designing.
bool IsDesigning(const TComponent* c) {
    return c && c->ComponentState().Contains(csDesigning);
}

}  // namespace

// Applies to later reads and writes alike. With empty hooks, objects are written directly under
// the root and read without being placed.
void SetFormNesting(TFormNesting nesting) {
    Nesting() = std::move(nesting);
}

// Includes the components the root owns directly; what those own in turn is not written.
String WriteComponentText(const TComponent& root) {
    String out;
    WriteObject(root, root, 0, out);
    return out;
}

TFormHeader ReadFormHeader(const String& text) {
    TObjectNode node = TParser(text).ParseHeader();
    return {node.Name, node.ClassName};
}

// The new component belongs to owner, or to the caller when owner is null. A designing owner lets
// handler names without a published method through.
TComponent* ReadComponentText(const String& text, TComponent* owner) {
    const TObjectNode root = TParser(text).ParseForm();
    const TClassInfo* cls = GetClass(root.ClassName);
    // The loader does not repeat these two checks for the root, so they have to come before it.
    if (!cls) throw EReadError(root.Line, "class " + root.ClassName + " not found");
    if (!cls->Create) throw EReadError(root.Line, "class " + root.ClassName + " is abstract");
    TFormLoader loader(root, *cls, IsDesigning(owner), nullptr);
    return loader.Load(owner, nullptr);
}

// Fills a component that already exists, so its class must match the one in the file by name, but
// needs neither registration nor a Create function.
void ReadRootText(const String& text, TComponent& root) {
    const TObjectNode node = TParser(text).ParseForm();
    if (!SameIdent(node.ClassName, root.ClassType().ClassName))
        throw EReadError(node.Line, "the form's class " + node.ClassName + " is not " +
                                        root.ClassType().ClassName);
    TFormLoader loader(node, root.ClassType(), IsDesigning(&root), &root);
    // The owner has no effect here, because Load uses it only to create a root.
    loader.Load(root.Owner(), &root);
}

}  // namespace host
