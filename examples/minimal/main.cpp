// A form with the folder tree and a list view linked to it. Run with a display, it waits for
// the user; with --click it opens the first drive, clicks its first folder as a user would,
// prints the events that click raised and the list it filled, and exits (it needs no display:
// QT_QPA_PLATFORM=offscreen).
#include <unistd.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTreeView>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Ludrane.h"
#include "controls/forms.h"
#include "controls/qt/qtcontrols.h"

namespace {

// Prints the control's events as they come.
struct EventPrinter {
    Ludrane::TSorvane* Tree;
    void ChangeDirectory(host::String NewDir) {
        std::printf("OnChangeDirectory %s: %d files, %lld bytes\n", NewDir.c_str(),
                    Tree->FileCount(), static_cast<long long>(Tree->TotalSize()));
    }
    void DriveNotAvailable(host::String Dir) {
        std::printf("OnDriveNotAvailable %s\n", Dir.c_str());
    }
};

// A left-button press and release over the node's caption, delivered to the form's window as
// real mouse events: Qt selects the node on the press, the control handles the release.
bool Click(Ludrane::TSorvane& tree, host::TTreeNode* node) {
    int x = 0, y = 0, width = 0, height = 0;
    if (!node || !tree.NodeRect(node, x, y, width, height)) return false;
    QWidget* viewport = host::qt::ViewOf(&tree)->viewport();
    QWidget* form = viewport->window();
    const QPoint inViewport(x + std::min(width / 2, 12), y + height / 2);
    const QPoint local = viewport->mapTo(form, inViewport);
    const QPoint global = viewport->mapToGlobal(inViewport);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, local, global, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(form->windowHandle(), &event);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool scripted = argc > 1 && std::strcmp(argv[1], "--click") == 0;
    if (::chdir(LUDRANE_PICTURES) != 0) {
        std::perror(LUDRANE_PICTURES);
        return 1;
    }
    QWidget form;
    host::TComponent owner(nullptr);  // owns the tree and the list; goes before the form
    auto* layout = new QHBoxLayout(&form);
    auto* tree = new Ludrane::TSorvane(&owner);
    auto* list = new host::TListView(&owner);
    list->SetViewStyle(host::TViewStyle::vsReport);
    list->AddColumn("Name", 240);
    host::qt::SetParentWidget(tree, &form);
    host::qt::SetParentWidget(list, &form);
    layout->addWidget(host::qt::WidgetOf(tree));
    layout->addWidget(host::qt::WidgetOf(list));

    EventPrinter printer{tree};
    tree->SetListView(list);
    tree->SetListOptions({Ludrane::doShowFileList, Ludrane::doShowFileName});
    tree->SetOnChangeDirectory(Ludrane::TChangeDirectory(&printer, &EventPrinter::ChangeDirectory));
    tree->SetOnDriveNotAvailable(
        Ludrane::TDriveNotAvailable(&printer, &EventPrinter::DriveNotAvailable));
    form.resize(800, 500);
    form.show();
    tree->execute();
    if (!scripted) return host::Application->Run();

    host::TTreeNode* drive = tree->Items()->GetFirstNode();
    if (drive) drive->Expand(false);
    QApplication::processEvents();
    if (!drive || !Click(*tree, drive->getFirstChild())) {
        std::fprintf(stderr, "minimal: no folder on screen to click\n");
        return 1;
    }
    QApplication::processEvents();
    std::printf("list: %d files\n", list->Items()->Count());
    tree->SetListView(nullptr);
    return 0;
}
