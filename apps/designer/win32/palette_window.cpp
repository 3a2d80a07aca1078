// The palette window on the class library's own form: one row a class, with its page.
#include "controls/comctrls.h"
#include "controls/forms.h"
#include "designer.h"
#include "packages/packages.h"

namespace designer {

int ShowPalette(const std::string& package) {
    // The form is local to this call, so it is destroyed before the package is unloaded.
    return WithPackageInstalled(package, [&](const std::string& description) {
        host::TForm window(nullptr);
        window.SetCaption("Designer - " + description);
        window.SetBounds(0, 0, 480, 240);
        auto* list = new host::TListView(&window);
        // The owner given to the constructor and the parent that shows the list are separate
        // settings; both are the window here.
        list->SetParent(&window);
        list->SetBounds(0, 0, 480, 240);
        list->SetViewStyle(host::TViewStyle::vsReport);
        list->AddColumn("Class", 200);
        list->AddColumn("Page", 200);
        for (const host::TPalettePage& page : host::PalettePages()) {
            for (const host::TClassInfo* cls : page.Classes) {
                host::TListItem* row = list->Items()->Add();
                row->SetCaption(cls->ClassName);
                // The caption fills the first column, Class, and the first sub-item the second,
                // Page, matching the order of the AddColumn calls.
                row->SubItems().Add(page.Name);
            }
        }
        window.Show();
        return host::Application->Run();
    });
}

}  // namespace designer
