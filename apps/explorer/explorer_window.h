#pragma once
// The explorer's main window: the folder tree on the left, its linked file list on the right,
// a status bar with the statistics of the folder last entered, and a toolbar that switches the
// tree's list options and edits its date mask.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <vector>

#include "Ludrane.h"
#include "event_log.h"
#include "list_sorting.h"

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QTimer;

namespace explorer {

class ListPlaceholder;
class SelectionFollower;
class ColumnWidths;
class FileActions;
class FolderWatch;

// Creates the folder tree with the given owner (the linked-in class, or a package's).
using TreeFactory = std::function<Ludrane::TSorvane*(host::TComponent* owner)>;

// The options a file explorer starts with: the list with names, sizes and dates.
Ludrane::TLudraneOptions DefaultListOptions();

// The list's columns for a set of options: the name, then the size and the date columns in the
// order the tree fills its rows' sub-items.
std::vector<host::TListColumn> ColumnsFor(Ludrane::TLudraneOptions options);

// "C:\Windows: 12 files, 1,234,567 bytes", grouped with the locale's thousands separator.
std::string StatisticsText(const std::string& folder, int32_t fileCount, int64_t totalSize);

class ExplorerWindow : public QMainWindow {
  public:
    // Creates the tree through the factory; what the factory throws (a missing picture, for
    // one) leaves the constructor.
    ExplorerWindow(EventLog& log, const TreeFactory& createTree);
    ~ExplorerWindow() override;

    Ludrane::TSorvane* Tree() const { return FTree; }
    host::TListView* List() const { return FList; }
    // Rebuilds the tree from the drives and puts the user back where they were: the open
    // folders that still exist, the selection (or its nearest existing parent), listed again,
    // and the list's selected row and scroll position.
    void Refresh();
    QString StatusText() const;
    // What the list area says instead of rows (why it is empty), or an empty text.
    QString ListMessage() const;

    // Runs the tree's click handling on its selected node, as a left-button release over it.
    void EnterSelected();
    // Lists the folder last entered again, with the options and the mask now set.
    void Relist();
    QSplitter* Splitter() const { return FSplitter; }
    QLineEdit* DateMaskEdit() const { return FDateMask; }
    // Checkable; each action's data is its TLudraneOption.
    const std::vector<QAction*>& OptionActions() const { return FOptionActions; }
    FileActions& Actions() const { return *FActions; }
    FolderWatch& Watch() const { return *FWatch; }
    ColumnWidths& Widths() const { return *FColumnWidths; }
    // Sets the columns up again, with the widths the user chose.
    void ResetColumns();
    // The list's order, kept across listings; none keeps the search's order.
    std::optional<SortChoice> Sort() const { return FSorter.Choice(); }
    // Puts an order back (from the settings, say) and applies it to the rows now listed.
    void SetSort(std::optional<SortChoice> choice);

    // Called after every change of the visible nodes (a rebuild, an expansion, a collapse, a
    // scroll).
    std::function<void()> OnNodesChanged;

  private:
    void BuildActions();
    QAction* AddOptionAction(const QString& text, Ludrane::TLudraneOption option);
    void SetOption(Ludrane::TLudraneOption option, bool on);
    void UpdateOptionActions();
    void DateMaskEdited();
    void ApplyDateMask();
    void SelectionChanged(host::TTreeNode* Node);
    void ChangeDirectory(host::String NewDir);
    void DriveNotAvailable(host::String Dir);
    void ShowListProblem(const host::String& Dir);
    void ListingDone();
    void SizeColumns();
    void LogColumnHeaders();
    void SortByColumn(int ColumnIndex);
    void ApplySort();
    host::TTreeNode* NodeOfPath(const host::String& path) const;
    void ShowException(const std::exception& E);
    void ShowStatus(const QString& text, bool problem);
    void SyncColumns();
    void LogListContents();
    void NodesChanged();
    void ListedFolderChanged();

    EventLog& FLog;
    std::unique_ptr<host::TComponent> FComponents;  // owns the tree and the list
    Ludrane::TSorvane* FTree = nullptr;
    host::TListView* FList = nullptr;
    QSplitter* FSplitter = nullptr;
    QLabel* FStatus = nullptr;
    QLineEdit* FDateMask = nullptr;
    QLabel* FDateMaskMessage = nullptr;
    QTimer* FDateMaskPause = nullptr;
    std::vector<QAction*> FOptionActions;
    QAction* FSizesInKB = nullptr;
    ListPlaceholder* FPlaceholder = nullptr;
    SelectionFollower* FFollower = nullptr;
    ListSorter FSorter;
    bool FSelectingForRelist = false;  // the selection moves for a moment: nothing to follow
    host::String FListedFolder;        // the folder whose rows the list shows, if any
    std::unique_ptr<FolderWatch> FWatch;
    std::unique_ptr<FileActions> FActions;
    ColumnWidths* FColumnWidths = nullptr;
};

}  // namespace explorer
