// The palette window, on Qt.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "designer.h"
#include "packages/packages.h"

namespace designer {

int ShowPalette(const std::string& package) {
    // The window lives on the stack of this call, and the package stays installed until the call
    // returns, after the window is destroyed.
    return WithPackageInstalled(package, [&](const std::string& description) {
        QWidget window;
        window.setWindowTitle(QString::fromStdString("Designer - " + description));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QString::fromStdString(package)));
        // Created without a parent; adding it to the layout makes the window its owner, as with
        // the label above.
        auto* tabs = new QTabWidget;
        for (const host::TPalettePage& page : host::PalettePages()) {
            auto* list = new QListWidget;
            for (const host::TClassInfo* cls : page.Classes)
                list->addItem(QString::fromStdString(cls->ClassName));
            tabs->addTab(list, QString::fromStdString(page.Name));
        }
        layout->addWidget(tabs);
        window.resize(480, 240);
        window.show();
        // Blocks until the event loop ends, which keeps the window and the class pointers valid
        // meanwhile.
        return QApplication::exec();
    });
}

}  // namespace designer
