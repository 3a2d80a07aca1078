/*
 * Joins a folder tree to a report list and keeps columns, sort order, status bar and log in step
 * with the folder last entered. Entering goes through a simulated mouse release on the tree, which
 * answers with ChangeDirectory or DriveNotAvailable; after the former, a zero-delay timer runs
 * ListingDone once the rows are in. Relist lists a folder again without entering it, by moving the
 * tree's selection for a moment. These paths share FListedFolder, which is empty until a first
 * folder is entered and again after a failure; Relist and ListingDone then leave the list's
 * message alone.
 */
#include "explorer_window.h"

#include <QAction>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include "column_widths.h"
#include "context_menu.h"
#include "controls/forms.h"
#include "controls/qt/qtcontrols.h"
#include "date_mask.h"
#include "folder_watch.h"
#include "list_placeholder.h"
#include "rtl/files.h"
#include "rtl/format.h"
#include "selection_follower.h"
#include "tree_state.h"

namespace explorer {

using Ludrane::TLudraneOption;
using Ludrane::TLudraneOptions;

namespace {

// How many file names the log's List line carries.
constexpr int kLoggedNames = 20;
// Room beside a column's widest text, so that a right-aligned size keeps clear of the next
// column.
constexpr int kColumnPadding = 18;
// The pause after the last key in the date mask before the folder is listed with it.
constexpr int kDateMaskPauseMs = 400;

QString FromHost(const host::String& s) {
    return QString::fromUtf8(s.data(), s.size());
}
host::String ToHost(const QString& s) {
    return s.toUtf8().toStdString();
}

// Compares captions and leaves widths out, so a column the user dragged wider does not count as a
// change. Switching to kilobytes does, because "Size" becomes "Size (KB)".
bool SameColumns(const host::TListView& list, const std::vector<host::TListColumn>& columns) {
    if (list.ColumnCount() != static_cast<int>(columns.size())) return false;
    for (int i = 0; i < list.ColumnCount(); ++i) {
        if (list.Column(i).Caption != columns[i].Caption) return false;
    }
    return true;
}

bool IsDriveRoot(const host::String& path) {
    return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

// Why a folder could not be entered, for the list area.
QString WhyNotEntered(const host::String& dir) {
    // A root is answered before the disk is asked, so it gets the medium text whatever the cause.
    // For another folder, existing on disk means that it was found but would not open.
    if (IsDriveRoot(dir)) return FromHost(dir + " has no medium");
    if (host::DirectoryExists(dir)) return FromHost(dir + " cannot be opened");
    return FromHost(dir + ": folder not found");
}

}  // namespace

TLudraneOptions DefaultListOptions() {
    return {Ludrane::doShowFileList, Ludrane::doShowFileName, Ludrane::doShowFileSize,
            Ludrane::doShowFileDate};
}

// The place of a column depends on the options: with sizes off, Modified is column 1 instead of 2.
// Code that needs a certain column has to go by caption or key, not by a fixed index. The
// kilobytes option changes a caption and adds no column of its own.
std::vector<host::TListColumn> ColumnsFor(TLudraneOptions options) {
    std::vector<host::TListColumn> columns;
    columns.push_back({"Name", 180, host::TAlignment::taLeftJustify});
    if (options.Contains(Ludrane::doShowFileSize)) {
        const bool kilobytes = options.Contains(Ludrane::doShowFileSizeInKB);
        columns.push_back({kilobytes ? "Size (KB)" : "Size", 90, host::TAlignment::taRightJustify});
    }
    if (options.Contains(Ludrane::doShowFileDate)) {
        columns.push_back({"Modified", 160, host::TAlignment::taLeftJustify});
    }
    return columns;
}

// One file or one byte takes the singular; zero takes the plural, as in "C:\Empty: 0 files, 0
// bytes".
std::string StatisticsText(const std::string& folder, int32_t fileCount, int64_t totalSize) {
    const std::string count = host::FormatFloat("#,##0", fileCount);
    const std::string size = host::FormatFloat("#,##0", static_cast<double>(totalSize));
    return folder + ": " + count + (fileCount == 1 ? " file, " : " files, ") + size +
           (totalSize == 1 ? " byte" : " bytes");
}

// The order of the steps matters: the columns and the option actions read the tree's options,
// BuildActions asks the follower whether it is following, and ShowStatus writes to the label. Each
// of these has to exist before the step that uses it.
ExplorerWindow::ExplorerWindow(EventLog& log, const TreeFactory& createTree)
    : FLog(log), FComponents(std::make_unique<host::TComponent>(nullptr)) {
    setWindowTitle("Ludrane Explorer");
    resize(960, 600);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    setCentralWidget(FSplitter);

    // FComponents owns what the factory creates; FTree and FList are plain pointers that become
    // invalid when it is reset.
    FTree = createTree(FComponents.get());
    FList = new host::TListView(FComponents.get());
    FList->SetViewStyle(host::TViewStyle::vsReport);
    FColumnWidths = new ColumnWidths(*FList, this);

    FTree->SetShowButtons(true);
    FTree->SetShowRoot(true);
    FTree->SetHideSelection(false);
    FTree->SetListView(FList);
    FTree->SetListOptions(DefaultListOptions());
    FTree->SetOnChangeDirectory(Ludrane::TChangeDirectory(this, &ExplorerWindow::ChangeDirectory));
    FTree->SetOnDriveNotAvailable(
        Ludrane::TDriveNotAvailable(this, &ExplorerWindow::DriveNotAvailable));
    FTree->OnExpanded = [this](host::TObject*, host::TTreeNode*) { NodesChanged(); };
    FTree->OnCollapsed = [this](host::TObject*, host::TTreeNode*) { NodesChanged(); };
    FTree->OnChange = [this](host::TObject*, host::TTreeNode* Node) { SelectionChanged(Node); };
    FFollower = new SelectionFollower(
        host::qt::ViewOf(FTree), [this] { EnterSelected(); }, this);
    host::qt::ViewOf(FList)->header()->setStretchLastSection(true);
    // A right-aligned size would touch the date beside it.
    // (The header keeps its own style, which leaves room for the sort arrow.)
    host::qt::ViewOf(FList)->setStyleSheet(
        "QTreeView::item { padding-left: 5px; padding-right: 8px; }");
    FPlaceholder = new ListPlaceholder(host::qt::ViewOf(FList));
    FList->OnColumnClick = [this](host::TObject*, int ColumnIndex) { SortByColumn(ColumnIndex); };
    // The list asks this handler how two rows compare, and the sorter's answer goes back through
    // the reference parameter.
    FList->OnCompare = [this](host::TObject*, host::TListItem* Item1, host::TListItem* Item2, int,
                              int& Compare) { Compare = FSorter.Compare(Item1, Item2); };
    // Reads the tree's options and asks FColumnWidths for the widths, so both must be set up by
    // this point.
    SyncColumns();
    // Scrolling moves the visible nodes as well.
    for (QScrollBar* bar : {host::qt::ViewOf(FTree)->verticalScrollBar(),
                            host::qt::ViewOf(FTree)->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { NodesChanged(); });
    }

    host::qt::SetParentWidget(FTree, FSplitter);
    host::qt::SetParentWidget(FList, FSplitter);
    FSplitter->addWidget(host::qt::WidgetOf(FTree));
    FSplitter->addWidget(host::qt::WidgetOf(FList));
    FSplitter->setStretchFactor(0, 2);
    FSplitter->setStretchFactor(1, 3);
    // The two add up to the window's initial width of 960; the stretch factors of 2 to 3 share out
    // later changes of size.
    FSplitter->setSizes({360, 600});

    FStatus = new QLabel(this);
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(FStatus, 1);
    ShowStatus("Ready", false);

    BuildActions();
    FWatch = std::make_unique<FolderWatch>([this] { ListedFolderChanged(); });
    FActions = std::make_unique<FileActions>(
        *FTree, *FList, [this] { EnterSelected(); }, [this] { Refresh(); }, this);
    FActions->OnProblem = [this](const std::string& text) { ShowStatus(FromHost(text), true); };
    // Application outlives this window and the handler captures this, so the destructor has to
    // take it away again.
    host::Application->OnException = [this](host::TObject*, const std::exception& E) {
        ShowException(E);
    };
}

// FActions and FWatch go first, since their callbacks reach into the tree and the list. The
// handlers are then taken off before FComponents is reset, so that events raised while the tree
// and the list are torn down cannot call into a window that is half gone. Qt deletes the remaining
// child widgets later, in the base class's destructor.
ExplorerWindow::~ExplorerWindow() {
    host::Application->OnException = nullptr;
    // FActions also has the window as its Qt parent; deleting it here takes it off the parent's
    // list of children, so it is not deleted a second time.
    FActions.reset();
    FWatch.reset();
    delete FColumnWidths;  // before the list whose header it watches
    FColumnWidths = nullptr;
    // The tree and the list go before the Qt widgets that hold them.
    FTree->SetListView(nullptr);
    FTree->SetOnChangeDirectory(nullptr);
    FTree->SetOnDriveNotAvailable(nullptr);
    FTree->OnExpanded = nullptr;
    FTree->OnCollapsed = nullptr;
    FTree->OnChange = nullptr;
    FList->OnColumnClick = nullptr;
    FList->OnCompare = nullptr;
    FComponents.reset();
}

void ExplorerWindow::BuildActions() {
    auto* refresh = new QAction("&Refresh", this);
    refresh->setShortcut(QKeySequence::Refresh);
    refresh->setStatusTip("Read the drives and their folders again");
    connect(refresh, &QAction::triggered, this, [this] { Refresh(); });
    auto* quit = new QAction("&Quit", this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    AddOptionAction("File &list", Ludrane::doShowFileList);
    // The tree fills every row's name whatever the option says: shown as it is, not offered.
    QAction* names = AddOptionAction("&Names", Ludrane::doShowFileName);
    names->setChecked(true);
    names->setEnabled(false);
    names->setToolTip("The list always shows the file names");
    names->setStatusTip(names->toolTip());
    AddOptionAction("&Sizes", Ludrane::doShowFileSize);
    FSizesInKB = AddOptionAction("Sizes in &KB", Ludrane::doShowFileSizeInKB);
    AddOptionAction("&Dates", Ludrane::doShowFileDate);
    // Uses FSizesInKB, so it has to come after the action for kilobytes has been made.
    UpdateOptionActions();

    auto* follow = new QAction("List &follows selection", this);
    follow->setObjectName("FollowSelection");  // remembered by the settings
    follow->setCheckable(true);
    follow->setChecked(FFollower->Following());
    follow->setStatusTip("List the folder selected with the keyboard after a short pause");
    connect(follow, &QAction::toggled, this, [this](bool on) { FFollower->SetFollowing(on); });

    FDateMask = new QLineEdit(FromHost(FTree->FileDateTimeMask()), this);
    FDateMask->setObjectName("DateMask");
    FDateMask->setToolTip(DateMaskHelp());
    FDateMask->setMaximumWidth(200);
    FDateMaskMessage = new QLabel(this);
    FDateMaskMessage->setObjectName("DateMaskMessage");
    FDateMaskMessage->setTextFormat(Qt::PlainText);
    FDateMaskMessage->setStyleSheet("color: #b00000;");
    FDateMaskPause = new QTimer(this);
    FDateMaskPause->setSingleShot(true);
    FDateMaskPause->setInterval(kDateMaskPauseMs);
    connect(FDateMaskPause, &QTimer::timeout, this, [this] { ApplyDateMask(); });
    // Typing goes through the pause, while Enter or leaving the field applies the mask at once.
    // The field got its first text before these connections, so filling it starts nothing.
    connect(FDateMask, &QLineEdit::textChanged, this, [this] { DateMaskEdited(); });
    connect(FDateMask, &QLineEdit::editingFinished, this, [this] { ApplyDateMask(); });

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(refresh);
    file->addSeparator();
    file->addAction(quit);
    QMenu* view = menuBar()->addMenu("&View");
    // Menu and toolbar share the same action objects, which keeps their check marks alike; both
    // follow the order in which the actions were added.
    for (QAction* action : FOptionActions) view->addAction(action);
    view->addSeparator();
    view->addAction(follow);

    QToolBar* tools = addToolBar("Options");
    tools->setMovable(false);
    tools->addAction(refresh);
    tools->addSeparator();
    for (QAction* action : FOptionActions) tools->addAction(action);
    tools->addSeparator();
    tools->addWidget(new QLabel("Date mask: ", this));
    tools->addWidget(FDateMask);
    tools->addWidget(FDateMaskMessage);
}

QAction* ExplorerWindow::AddOptionAction(const QString& text, TLudraneOption option) {
    auto* action = new QAction(text, this);
    action->setCheckable(true);
    action->setData(static_cast<int>(option));
    // Set before the signal is connected, so that taking over the tree's present options does not
    // list anything.
    action->setChecked(FTree->ListOptions().Contains(option));
    action->setStatusTip("Lists the folder again at once");
    connect(action, &QAction::toggled, this, [this, action, option](bool on) {
        // The tree fills the names whatever the option says (settings written by hand may
        // still clear it): the action stays as the list is.
        if (option == Ludrane::doShowFileName && !on) {
            // This raises toggled again with on true; that inner call goes on to SetOption, which
            // puts the option back into the tree's set and lists again. The outer call then has
            // nothing left to do.
            action->setChecked(true);
            return;
        }
        SetOption(option, on);
    });
    FOptionActions.push_back(action);
    return action;
}

// Changes a copy of the set and writes it back whole. That must come before the other two calls,
// because both read the options from the tree.
void ExplorerWindow::SetOption(TLudraneOption option, bool on) {
    TLudraneOptions options = FTree->ListOptions();
    if (on) {
        options.Include(option);
    } else {
        options.Exclude(option);
    }
    FTree->SetListOptions(options);
    UpdateOptionActions();
    Relist();
}

void ExplorerWindow::UpdateOptionActions() {
    const bool sizes = FTree->ListOptions().Contains(Ludrane::doShowFileSize);
    // Disabling leaves the check mark as it is, so the kilobytes choice is back when sizes are
    // switched on again.
    FSizesInKB->setEnabled(sizes);
    FSizesInKB->setToolTip(sizes ? "Show sizes in kilobytes" : "Sizes are off");
}

// Runs at each change of the text. Stopping the timer first makes the pause count from the last
// key, so four keys typed quickly lead to one listing; with a mask that shows nothing the timer
// stays stopped.
void ExplorerWindow::DateMaskEdited() {
    const std::optional<std::string> problem = DateMaskProblem(ToHost(FDateMask->text()));
    FDateMaskPause->stop();
    if (problem) {
        // The mask in effect stays until one that shows something replaces it.
        FDateMask->setStyleSheet("QLineEdit { border: 2px solid #d00000; }");
        // The tooltip is rich text: without escaping, a < typed as a literal in the mask would be
        // read as the start of a tag.
        FDateMask->setToolTip(
            "<p><b>" + FromHost(*problem).toHtmlEscaped() + "</b>; the list keeps " +
            FromHost(FTree->FileDateTimeMask()).toHtmlEscaped() + ".</p>" + DateMaskHelp());
        FDateMaskMessage->setText(FromHost(*problem));
        FDateMaskMessage->show();
        return;
    }
    FDateMask->setStyleSheet("");
    FDateMask->setToolTip(DateMaskHelp());
    FDateMaskMessage->clear();
    FDateMaskMessage->hide();
    FDateMaskPause->start();
}

// Reached from the timer and from the end of editing. The stop keeps Enter, pressed within the
// pause, from being followed by a second run. The mask is checked again because editing can also
// end on a bad one, and an equal mask returns early so that merely leaving the field lists
// nothing.
void ExplorerWindow::ApplyDateMask() {
    FDateMaskPause->stop();
    const host::String mask = ToHost(FDateMask->text());
    if (DateMaskProblem(mask) || mask == FTree->FileDateTimeMask()) return;
    FTree->SetFileDateTimeMask(mask);
    FLog.Write({"DateMask", mask});
    // With the dates off the new mask has no visible effect yet; it is kept in the tree for a
    // later listing.
    if (FTree->ListOptions().Contains(Ludrane::doShowFileDate)) Relist();
}

// Takes the state down as paths before execute rebuilds the tree, since node pointers from before
// would not survive it. What follows depends on whether list and selection agreed: with C:\Alpha
// selected and C:\Beta listed, C:\Beta is listed again and the selection stays on C:\Alpha.
void ExplorerWindow::Refresh() {
    const TreeState state = CaptureTreeState(*FTree, *FList);
    const NodePath listed = PathOfDrivePath(FListedFolder);
    FTree->execute();
    host::TTreeNode* selected = RestoreTree(*FTree, state);
    if (!listed.empty() && state.Selected != listed) {
        // The list shows another folder than the selection: that folder is listed again.
        host::TTreeNode* node = FindNearest(*FTree, listed);
        // The nearest node may be another folder than the one asked for, so its path has to match
        // exactly before it is listed.
        if (node && PathOf(node) == listed) {
            Relist();
        } else {
            ShowListProblem(FListedFolder);
        }
    } else if (selected) {
        // Entering the selection (or the parent it fell back to) lists and counts it again.
        EnterSelected();
    } else if (!state.Selected.empty()) {
        FList->Items()->Clear();  // its drive has gone: nothing it listed is there
    }
    // Comes after the listing, because a row can be selected or scrolled to once the rows are
    // back.
    RestoreListPlace(*FList, state.List);
    NodesChanged();
}

// Called by FWatch when the watched folder changes. The row and scroll position are taken down
// first because both branches refill the list. When the selection is elsewhere, Relist is used
// instead of entering, which would list the selected folder in place of the watched one.
void ExplorerWindow::ListedFolderChanged() {
    const ListPlace place = CaptureListPlace(*FList);
    // With the listed folder selected the click handling counts it for the status bar too.
    if (PathOf(FTree->Selected()) == PathOfDrivePath(FWatch->Watched())) {
        EnterSelected();
    } else {
        Relist();
    }
    RestoreListPlace(*FList, place);
}

QString ExplorerWindow::StatusText() const {
    return FStatus->text();
}

QString ExplorerWindow::ListMessage() const {
    // Asks whether the placeholder would show if the list were shown, so the answer also holds
    // while the window itself is still hidden.
    return FPlaceholder->isVisibleTo(host::qt::ViewOf(FList)) ? FPlaceholder->text() : QString();
}

// Does nothing without a selection. A pending follow is cancelled first, since it would enter the
// same folder a second time after its pause.
void ExplorerWindow::EnterSelected() {
    host::TTreeNode* node = FTree->Selected();
    if (!node) return;
    FFollower->Cancel();
    int x = 0, y = 0, width = 0, height = 0;
    FTree->NodeRect(node, x, y, width, height);
    // Packs the point as a Windows mouse message does, x in the low 16 bits and y in the high 16.
    // A row at x 40, y 100 with height 20 is hit at its middle, y 110: 110 * 65536 + 40 = 7209000.
    // The masks keep a negative x from running into the half that holds y.
    const host::LPARAM where = (x & 0xFFFF) | ((y + height / 2) & 0xFFFF) << 16;
    try {
        FTree->Perform(host::WM_LBUTTONUP, 0, where);
    } catch (const std::exception& E) {
        // Handing the exception over instead of letting it out allows callers to finish: Refresh
        // still restores the list's place after a failed click.
        host::Application->HandleException(E);
    }
}

void ExplorerWindow::SelectionChanged(host::TTreeNode* Node) {
    // Relist moves the selection there and back; without this test both moves would reach the
    // follower as if the user had made them.
    if (FSelectingForRelist) return;
    // Back on the folder the list shows: nothing new to list.
    const bool elsewhere =
        Node && (FListedFolder.empty() || FTree->GetFullTreePathName(Node) != FListedFolder);
    // With nothing listed, any selected node counts as elsewhere; a cleared selection does not.
    FFollower->SelectionChanged(elsewhere);
}

// The option is tested before the folder, so that switching the list off empties it and shows the
// reason even when no folder has been entered.
void ExplorerWindow::Relist() {
    if (!FTree->ListOptions().Contains(Ludrane::doShowFileList)) {
        ListingDone();
        return;
    }
    // Nothing entered yet, or the last folder could not be entered: its message stays.
    if (FListedFolder.empty()) return;
    host::TTreeNode* node = NodeOfPath(FListedFolder);
    if (!node) return;
    SyncColumns();
    // The tree lists its selected node: the folder last entered is selected for the listing
    // and the user's selection put back, with the tree scrolled as it was.
    host::TTreeNode* selected = FTree->Selected();
    QScrollBar* vertical = host::qt::ViewOf(FTree)->verticalScrollBar();
    QScrollBar* horizontal = host::qt::ViewOf(FTree)->horizontalScrollBar();
    const int top = vertical->value(), left = horizontal->value();
    bool failed = false;
    {
        FSelectingForRelist = true;
        // Runs at the end of the block, on success and after an exception alike. The selection
        // goes back first because selecting may scroll the tree, then the scroll bars, and the
        // flag last, so that the change event of the restored selection is still ignored.
        auto restore = qScopeGuard([&] {
            if (FTree->Selected() != selected) FTree->SetSelected(selected);
            vertical->setValue(top);
            horizontal->setValue(left);
            FSelectingForRelist = false;
        });
        try {
            if (node != selected) FTree->SetSelected(node);
            // The sorter has to be prepared before the rows arrive, as ChangeDirectory does for a
            // folder being entered.
            if (FSorter.Choice()) FSorter.Prepare(*FList, FTree->ListOptions(), FListedFolder);
            FTree->ListFiles();
        } catch (const std::exception& E) {
            failed = true;
            FLog.Write({"Exception", E.what()});
        }
    }
    // Looked at after the block, when the user's selection and scroll position are already back in
    // place.
    if (failed) {
        ShowListProblem(FListedFolder);
        return;
    }
    FLog.Write({"Relist", FListedFolder});
    ListingDone();
}

// Called by the tree in the middle of entering a folder, when its totals are known but the list
// still holds the rows from before. Whatever depends on the new rows therefore waits for
// ListingDone.
void ExplorerWindow::ChangeDirectory(host::String NewDir) {
    const int32_t count = FTree->FileCount();
    const int64_t size = FTree->TotalSize();
    FLog.Write({"OnChangeDirectory", NewDir, std::to_string(count), std::to_string(size)});
    ShowStatus(FromHost(StatisticsText(NewDir, count, size)), false);
    FFollower->Cancel();
    FListedFolder = NewDir;
    FPlaceholder->Clear();
    // The tree refills the list right after this handler returns, with the sub-items its
    // options ask for at that moment: the columns change together with the rows.
    // Sorted as the listing ends, so that the rows never show in the search's order.
    if (FTree->ListOptions().Contains(Ludrane::doShowFileList)) {
        SyncColumns();
        if (FSorter.Choice()) FSorter.Prepare(*FList, FTree->ListOptions(), NewDir);
    }
    FWatch->Watch(NewDir);
    // Fires on the return to the event loop, by when the tree has filled the list; a direct call
    // would look at the old rows. With the window as context, the call is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { ListingDone(); });
}

// The watch stops because the folder it was on is no longer the one shown.
void ExplorerWindow::DriveNotAvailable(host::String Dir) {
    FLog.Write({"OnDriveNotAvailable", Dir});
    FWatch->Stop();
    ShowStatus(FromHost("Drive not available: " + Dir), true);
    FFollower->Cancel();
    ShowListProblem(Dir);
}

void ExplorerWindow::ShowListProblem(const host::String& Dir) {
    // The rows of the folder before would pass for this one's.
    FListedFolder.clear();
    FList->Items()->Clear();
    FPlaceholder->Show(WhyNotEntered(Dir), true);
    FLog.Write({"ListMessage", ToHost(FPlaceholder->text())});
    LogListContents();
}

void ExplorerWindow::ListingDone() {
    if (!FTree->ListOptions().Contains(Ludrane::doShowFileList)) {
        // The tree does not fill the list with this option off, so rows from an earlier listing
        // would otherwise stay.
        FList->Items()->Clear();
        FPlaceholder->Show("The file list is off (View, File list)", false);
    } else if (FListedFolder.empty()) {
        return;  // the listing failed, and says why
    } else if (FList->Items()->Count() == 0) {
        FPlaceholder->Show("This folder is empty", false);
    } else {
        FPlaceholder->Clear();
    }
    // Sorting and sizing come before logging, so that the List line names the files in their final
    // order and the Column lines carry the final widths.
    if (FSorter.Choice()) FSorter.Listed(*FList, FTree->ListOptions(), FListedFolder);
    SizeColumns();
    LogListContents();
}

void ExplorerWindow::SizeColumns() {
    QTreeView* view = host::qt::ViewOf(FList);
    // The last column takes the rest of the width; the others fit their texts, and an empty
    // list keeps them at their usual widths.
    for (int i = 0; i + 1 < FList->ColumnCount(); ++i) {
        // Sizing to the contents serves as a measurement, which the resize below then corrects. A
        // Name column that fits at 200 becomes 218, as that beats the usual 180; one that fits at
        // 100 would need 118 and stays at 180.
        view->resizeColumnToContents(i);
        const int fitted = view->header()->sectionSize(i) + kColumnPadding;
        const host::TListColumn& column = FList->Column(i);
        view->header()->resizeSection(
            i, std::max(fitted, FColumnWidths->WidthFor(column.Caption, column.Width)));
    }
    LogColumnHeaders();
}

void ExplorerWindow::LogColumnHeaders() {
    // Tested here as well as in Write, to spare working out the positions when nothing is logged.
    if (!FLog.IsOpen()) return;
    QHeaderView* header = host::qt::ViewOf(FList)->header();
    for (int i = 0; i < FList->ColumnCount(); ++i) {
        // On the screen, where a pointer clicks it.
        const QPoint at =
            header->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(i), 0));
        FLog.Write({"Column", std::to_string(i), FList->Column(i).Caption, std::to_string(at.x()),
                    std::to_string(at.y()), std::to_string(header->sectionSize(i)),
                    std::to_string(header->height())});
    }
}

void ExplorerWindow::SortByColumn(int ColumnIndex) {
    // The clicked index picks from this vector, so ColumnKeys and ColumnsFor must agree on the
    // order for the same options. An index outside it is ignored.
    const std::vector<SortKey> keys = ColumnKeys(FTree->ListOptions());
    if (ColumnIndex < 0 || ColumnIndex >= static_cast<int>(keys.size())) return;
    FSorter.ColumnClicked(keys[ColumnIndex]);
    // Reads the direction back from the sorter, relying on the click just passed on to have left a
    // choice in place.
    FLog.Write({"Sort", SortKeyName(keys[ColumnIndex]),
                FSorter.Choice()->Ascending ? "ascending" : "descending"});
    ApplySort();
    SizeColumns();  // the header's arrow needs room too
    LogListContents();
}

// Unlike a click on a header, this writes neither a Sort nor a List line to the log.
void ExplorerWindow::SetSort(std::optional<SortChoice> choice) {
    FSorter.SetChoice(choice);
    ApplySort();
    SizeColumns();
}

void ExplorerWindow::ApplySort() {
    FSorter.Apply(*FList, FTree->ListOptions(), FListedFolder);
}

// Returns null as soon as a part has no node. It looks through the nodes already in the tree and
// expands none, and captions must match exactly, case included.
host::TTreeNode* ExplorerWindow::NodeOfPath(const host::String& path) const {
    // A drive's root is C:\ and a folder C:\Alpha\Inner: the drive's caption starts with its
    // name, the folders' captions are the path's parts.
    if (path.size() < 3) return nullptr;
    host::TTreeNode* node = FTree->Items()->GetFirstNode();
    while (node && node->Text().compare(0, 2, path, 0, 2) != 0) node = node->getNextSibling();
    size_t start = 3;
    while (node && start < path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const host::String part = path.substr(start, end - start);
        host::TTreeNode* child = node->getFirstChild();
        while (child && child->Text() != part) child = child->getNextSibling();
        node = child;
        start = end + 1;
    }
    return node;
}

// Leaves two lines in the log, this one and the Status line that ShowStatus adds.
void ExplorerWindow::ShowException(const std::exception& E) {
    FLog.Write({"Exception", E.what()});
    ShowStatus(QString("Error: ") + QString::fromUtf8(E.what()), true);
}

void ExplorerWindow::ShowStatus(const QString& text, bool problem) {
    FStatus->setText(text);
    // The empty sheet takes off the red that an earlier problem left.
    FStatus->setStyleSheet(problem ? "color: #b00000; font-weight: bold;" : "");
    FLog.Write({"Status", ToHost(text)});
}

// Clearing first makes the comparison in SyncColumns fail, so the columns are built anew even when
// their captions have not changed.
void ExplorerWindow::ResetColumns() {
    FList->ClearColumns();
    SyncColumns();
}

void ExplorerWindow::SyncColumns() {
    const auto columns = ColumnsFor(FTree->ListOptions());
    // Leaving matching columns alone keeps their present widths and avoids a Columns line at each
    // listing.
    if (SameColumns(*FList, columns)) return;
    FList->ClearColumns();
    std::vector<std::string> captions{"Columns"};
    for (const auto& column : columns) {
        FList->AddColumn(column.Caption, FColumnWidths->WidthFor(column.Caption, column.Width),
                         column.Alignment);
        captions.push_back(column.Caption);
    }
    FLog.Write(captions);
}

void ExplorerWindow::LogListContents() {
    if (!FLog.IsOpen()) return;
    host::TListItems* items = FList->Items();
    // The count is the full one while the names stop at kLoggedNames: 35 files give a line with 35
    // and the first 20 names, 22 fields in total.
    std::vector<std::string> fields{"List", std::to_string(items->Count())};
    for (int i = 0; i < items->Count() && i < kLoggedNames; ++i) {
        fields.push_back(items->Item(i)->Caption());
    }
    FLog.Write(fields);
}

void ExplorerWindow::NodesChanged() {
    // The callback is optional, and calling an empty std::function would throw.
    if (OnNodesChanged) OnNodesChanged();
}

}  // namespace explorer
