/*
 * Gives the file list and the folder tree their context menus and opens files with the desktop's
 * application. The views' signals arrive with a row or a point, which is turned into a drive path
 * and then, through Resolve, into the path on the host. Menus are built afresh for each request
 * and delete themselves when closed. Entering a folder and refreshing are left to the two
 * callbacks given to the constructor, and failures to open a file go to OnProblem.
 */
#include "context_menu.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeView>

#include "Ludrane.h"
#include "controls/qt/qtcontrols.h"
#include "kernel/paths.h"
#include "tree_state.h"

namespace explorer {

namespace {

// Keeps the drive path as it was given beside the host path found for it; a path that does not
// resolve yields nothing.
std::optional<ItemPaths> Resolve(const std::string& drivePath) {
    const auto resolved = host::ResolveDrivePath(drivePath);
    if (!resolved) return std::nullopt;
    return ItemPaths{drivePath, resolved->Path};
}

// Each node whose row is on screen, open parents before their children.
template <class Visit>
bool VisitShown(const Ludrane::TSorvane& tree, host::TTreeNode* node, const Visit& visit) {
    for (; node; node = node->getNextSibling()) {
        int x = 0, y = 0, width = 0, height = 0;
        // A node without a rectangle is not visited, but its children still are: an expanded
        // parent may be scrolled off the top while its children show. The walk stops as soon as
        // visit returns true.
        if (tree.NodeRect(node, x, y, width, height) && visit(node, QRect(x, y, width, height)))
            return true;
        if (node->Expanded() && VisitShown(tree, node->getFirstChild(), visit)) return true;
    }
    return false;
}

void PopUpAt(QMenu* menu, const QPoint& global) {
    // popup returns at once, so the menu has to outlive this call; it frees itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

}  // namespace

// Connects both views with this object as the context, so the connections end when it is
// destroyed. The tree and the list are held by reference and must outlive it.
FileActions::FileActions(Ludrane::TSorvane& tree, host::TListView& list,
                         std::function<void()> enterSelected, std::function<void()> refresh,
                         QObject* parent)
    : QObject(parent),
      OpenUrl([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      FTree(tree),
      FList(list),
      FEnterSelected(std::move(enterSelected)),
      FRefresh(std::move(refresh)) {
    QTreeView* listView = host::qt::ViewOf(&FList);
    // activated: a double click, or Enter on the current row.
    connect(listView, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { OpenFile(index.row()); });
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(listView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = host::qt::ViewOf(&FList)->indexAt(pos);
        // A click below the last row has no valid index and opens no menu. The position is in
        // viewport coordinates, so the viewport does the mapping to the screen.
        if (index.isValid() && index.row() < FList.Items()->Count()) {
            PopUpAt(FileMenu(index.row()), host::qt::ViewOf(&FList)->viewport()->mapToGlobal(pos));
        }
    });
    QTreeView* treeView = host::qt::ViewOf(&FTree);
    treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(treeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (host::TTreeNode* node = NodeAt(pos)) {
            PopUpAt(FolderMenu(node), host::qt::ViewOf(&FTree)->viewport()->mapToGlobal(pos));
        }
    });
}

std::optional<ItemPaths> FileActions::FilePaths(int row) const {
    const std::string& folder = FTree.CurrentDirectory();
    if (folder.empty() || row < 0 || row >= FList.Items()->Count()) return std::nullopt;
    const bool root = folder.back() == '\\';
    return Resolve(folder + (root ? "" : "\\") + FList.Items()->Item(row)->Caption());
}

std::optional<ItemPaths> FileActions::FolderPaths(host::TTreeNode* node) const {
    if (!node) return std::nullopt;
    return Resolve(FTree.GetFullTreePathName(node));
}

// Resolves the path anew at each call, since the file may have gone after the folder was listed.
// True means only that the desktop accepted the request.
bool FileActions::OpenFile(int row) {
    const auto paths = FilePaths(row);
    if (!paths) {
        Problem("the file is no longer there; Refresh lists the folder again");
        return false;
    }
    if (!OpenUrl(QUrl::fromLocalFile(QString::fromStdString(paths->HostPath)))) {
        Problem("no application opened " + paths->DrivePath);
        return false;
    }
    return true;
}

// Open is offered in any case; the copy actions only when the folder resolves to a host path.
QMenu* FileActions::FolderMenu(host::TTreeNode* node) {
    auto* menu = new QMenu(host::qt::ViewOf(&FTree));
    // Opening a folder makes it current and lists it, as a click does.
    menu->addAction("&Open", this, [this, path = PathOf(node)] {
        host::TTreeNode* target = FindNearest(FTree, path);
        if (!target || PathOf(target) != path) return;
        FTree.SetSelected(target);
        FEnterSelected();
    });
    if (const auto paths = FolderPaths(node)) AddCopyActions(menu, *paths);
    AddRefresh(menu);
    return menu;
}

QMenu* FileActions::FileMenu(int row) {
    auto* menu = new QMenu(host::qt::ViewOf(&FList));
    const auto paths = FilePaths(row);
    QAction* open = menu->addAction("&Open", this, [this, row] { OpenFile(row); });
    // Unlike a folder's, this Open is greyed out when the file does not resolve as the menu is
    // built.
    open->setEnabled(paths.has_value());
    if (paths) AddCopyActions(menu, *paths);
    AddRefresh(menu);
    return menu;
}

void FileActions::Problem(const std::string& text) {
    // The handler is optional; without one the message is dropped.
    if (OnProblem) OnProblem(text);
}

void FileActions::AddCopyActions(QMenu* menu, const ItemPaths& paths) {
    auto copy = [](const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    };
    // Qt sets the text after the tab apart at the right, where shortcuts go, so the path shows
    // beside the action. Each action holds its own copy of the text, because paths is gone by the
    // time it runs.
    menu->addAction("Copy &path\t" + QString::fromStdString(paths.DrivePath), this,
                    [copy, text = paths.DrivePath] { copy(text); });
    menu->addAction("Copy &host path\t" + QString::fromStdString(paths.HostPath), this,
                    [copy, text = paths.HostPath] { copy(text); });
}

void FileActions::AddRefresh(QMenu* menu) {
    menu->addSeparator();
    menu->addAction("&Refresh", this, [this] { FRefresh(); });
}

// Finds the node by height alone among the rows on screen, and gives null when the point is below
// the last one.
host::TTreeNode* FileActions::NodeAt(const QPoint& viewportPoint) const {
    host::TTreeNode* found = nullptr;
    VisitShown(FTree, FTree.Items()->GetFirstNode(), [&](host::TTreeNode* node, QRect rect) {
        // The whole row, not only the caption, as the tree's own hit test.
        if (viewportPoint.y() < rect.top() || viewportPoint.y() > rect.bottom()) return false;
        found = node;
        return true;
    });
    return found;
}

}  // namespace explorer
