#pragma once
// Text form files.
//
//   object Form1: TForm1
//     Left = 0
//     object Sorvane1: TSorvane
//       ListView = ListView1
//       OnChangeDirectory = Form1ChangeDirectory
//       ListOptions = [doShowFileList, doShowFileSize]
//       Version = '1.0'
//     end
//   end
//
// A form file holds a root component and the components it owns, each with the published
// properties whose stored rule says so. Strings are quoted, a quote doubled, control characters
// as #n character codes; sets are [a, b]; booleans True and False; enumeration members and
// event handlers (published methods of the root) by name; references by the component's name.
// A component not owned by the root (a control's own image list, say) is not written.
//
// The reader loads all or nothing: it checks the whole file (syntax, classes, properties, value
// types and ranges, references, handlers) before it creates anything, creates the components by
// class name through the class registry with the root as owner, applies their values, resolves
// references once every component exists, then calls Loaded on each. If anything fails, the
// components created so far are destroyed and EReadError names the line.
#include <functional>

#include "classes/typinfo.h"

namespace host {

class EReadError : public EStreamError {
  public:
    EReadError(int line, const String& message)
        : EStreamError("Line " + std::to_string(line) + ": " + message), FLine(line) {}
    int Line() const noexcept { return FLine; }

  private:
    int FLine;
};

// The deepest nesting of objects a reader accepts (the root is level 1).
constexpr int MaxObjectNesting = 32;

String WriteComponentText(const TComponent& root);

// Creates the root of the registered class the file names, owned by owner, with everything in
// the file. A designing owner reads in design mode (see ReadRootText).
TComponent* ReadComponentText(const String& text, TComponent* owner);

// Reads the file into an existing root, whose class must be the one the file names. A root in
// design mode keeps the name of a handler it does not publish (the handler then has no code),
// as a designer does for methods whose code it does not have.
void ReadRootText(const String& text, TComponent& root);

// The root object's name and class from a form file's first line.
struct TFormHeader {
    String Name;
    String ClassName;
};
TFormHeader ReadFormHeader(const String& text);

// How controls nest: the windowed control a component is placed on and the operation that
// places it. The control library installs them; without them a form file is flat.
struct TFormNesting {
    std::function<TComponent*(const TComponent& component)> ContainerOf;
    std::function<void(TComponent& component, TComponent& container)> PlaceOn;
};
void SetFormNesting(TFormNesting nesting);

}  // namespace host
