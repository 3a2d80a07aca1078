#pragma once
// Acting on folders and files: a double click or Enter on a row opens the file with the
// desktop's default application; a context menu on a folder of the tree or a file of the list
// offers Open, the two ways of copying its path (the drive path, and the host path it lies at)
// and Refresh.
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>
#include <string>

class QMenu;
class QPoint;

namespace host {
class TListView;
class TTreeNode;
}  // namespace host
namespace Ludrane {
class TSorvane;
}

namespace explorer {

// The drive path and the host path of a folder or file.
struct ItemPaths {
    std::string DrivePath;
    std::string HostPath;
};

class FileActions : public QObject {
  public:
    // enterSelected runs the tree's click handling on its selection; refresh rebuilds the tree.
    FileActions(Ludrane::TSorvane& tree, host::TListView& list, std::function<void()> enterSelected,
                std::function<void()> refresh, QObject* parent);

    // Hands a file to the desktop; replaced by tests. False when nothing could open it.
    std::function<bool(const QUrl&)> OpenUrl;
    // Told what went wrong (a file that no application opened, a file that has gone).
    std::function<void(const std::string&)> OnProblem;

    // The paths of a row's file in the listed folder; none when the file is no longer there.
    std::optional<ItemPaths> FilePaths(int row) const;
    std::optional<ItemPaths> FolderPaths(host::TTreeNode* node) const;
    bool OpenFile(int row);
    // The menus, built afresh each time (the caller shows and frees them).
    QMenu* FolderMenu(host::TTreeNode* node);
    QMenu* FileMenu(int row);

  private:
    void Problem(const std::string& text);
    void AddCopyActions(QMenu* menu, const ItemPaths& paths);
    void AddRefresh(QMenu* menu);
    host::TTreeNode* NodeAt(const QPoint& viewportPoint) const;

    Ludrane::TSorvane& FTree;
    host::TListView& FList;
    std::function<void()> FEnterSelected;
    std::function<void()> FRefresh;
};

}  // namespace explorer
