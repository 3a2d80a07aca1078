#include "explorer_window.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include "controls/forms.h"
#include "rtl/format.h"

namespace explorer {

using Ludrane::TLudraneOption;
using Ludrane::TLudraneOptions;

namespace {

// How many file names the log's List line carries.
constexpr int kLoggedNames = 20;

QString FromHost(const host::String& s) {
    return QString::fromUtf8(s.data(), s.size());
}
host::String ToHost(const QString& s) {
    return s.toUtf8().toStdString();
}

bool SameColumns(const host::TListView& list, const std::vector<host::TListColumn>& columns) {
    if (list.ColumnCount() != static_cast<int>(columns.size())) return false;
    for (int i = 0; i < list.ColumnCount(); ++i) {
        if (list.Column(i).Caption != columns[i].Caption) return false;
    }
    return true;
}

}  // namespace

TLudraneOptions DefaultListOptions() {
    return {Ludrane::doShowFileList, Ludrane::doShowFileName, Ludrane::doShowFileSize,
            Ludrane::doShowFileDate};
}

std::vector<host::TListColumn> ColumnsFor(TLudraneOptions options) {
    std::vector<host::TListColumn> columns;
    columns.push_back({"Name", 240, host::TAlignment::taLeftJustify});
    if (options.Contains(Ludrane::doShowFileSize)) {
        const bool kilobytes = options.Contains(Ludrane::doShowFileSizeInKB);
        columns.push_back(
            {kilobytes ? "Size (KB)" : "Size", 110, host::TAlignment::taRightJustify});
    }
    if (options.Contains(Ludrane::doShowFileDate)) {
        columns.push_back({"Modified", 160, host::TAlignment::taLeftJustify});
    }
    return columns;
}

std::string StatisticsText(const std::string& folder, int32_t fileCount, int64_t totalSize) {
    const std::string count = host::FormatFloat("#,##0", fileCount);
    const std::string size = host::FormatFloat("#,##0", static_cast<double>(totalSize));
    return folder + ": " + count + (fileCount == 1 ? " file, " : " files, ") + size +
           (totalSize == 1 ? " byte" : " bytes");
}

ExplorerWindow::ExplorerWindow(EventLog& log, const TreeFactory& createTree)
    : FLog(log), FComponents(std::make_unique<host::TComponent>(nullptr)) {
    setWindowTitle("Ludrane Explorer");
    resize(960, 600);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    setCentralWidget(FSplitter);

    FTree = createTree(FComponents.get());
    FList = new host::TListView(FComponents.get());
    FList->SetViewStyle(host::TViewStyle::vsReport);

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
    SyncColumns();
    // Scrolling moves the visible nodes as well.
    for (QScrollBar* bar :
         {FTree->View()->verticalScrollBar(), FTree->View()->horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { NodesChanged(); });
    }

    FTree->SetParentWidget(FSplitter);
    FList->SetParentWidget(FSplitter);
    FSplitter->addWidget(FTree->Widget());
    FSplitter->addWidget(FList->Widget());
    FSplitter->setStretchFactor(0, 2);
    FSplitter->setStretchFactor(1, 3);
    FSplitter->setSizes({360, 600});

    FStatus = new QLabel(this);
    FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(FStatus, 1);
    ShowStatus("Ready", false);

    BuildActions();
    host::Application->OnException = [this](host::TObject*, const std::exception& E) {
        ShowException(E);
    };
}

ExplorerWindow::~ExplorerWindow() {
    host::Application->OnException = nullptr;
    // The tree and the list go before the Qt widgets that hold them.
    FTree->SetListView(nullptr);
    FTree->SetOnChangeDirectory(nullptr);
    FTree->SetOnDriveNotAvailable(nullptr);
    FTree->OnExpanded = nullptr;
    FTree->OnCollapsed = nullptr;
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
    AddOptionAction("&Names", Ludrane::doShowFileName);
    AddOptionAction("&Sizes", Ludrane::doShowFileSize);
    AddOptionAction("Sizes in &KB", Ludrane::doShowFileSizeInKB);
    AddOptionAction("&Dates", Ludrane::doShowFileDate);

    FDateMask = new QLineEdit(FromHost(FTree->FileDateTimeMask()), this);
    FDateMask->setToolTip("Date mask of the Modified column, used from the next click on");
    FDateMask->setMaximumWidth(200);
    connect(FDateMask, &QLineEdit::textChanged, this,
            [this](const QString& mask) { FTree->SetFileDateTimeMask(ToHost(mask)); });

    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(refresh);
    file->addSeparator();
    file->addAction(quit);
    QMenu* view = menuBar()->addMenu("&View");
    for (QAction* action : FOptionActions) view->addAction(action);

    QToolBar* tools = addToolBar("Options");
    tools->setMovable(false);
    tools->addAction(refresh);
    tools->addSeparator();
    for (QAction* action : FOptionActions) tools->addAction(action);
    tools->addSeparator();
    tools->addWidget(new QLabel("Date mask: ", this));
    tools->addWidget(FDateMask);
}

QAction* ExplorerWindow::AddOptionAction(const QString& text, TLudraneOption option) {
    auto* action = new QAction(text, this);
    action->setCheckable(true);
    action->setChecked(FTree->ListOptions().Contains(option));
    action->setStatusTip("Takes effect on the next click in the tree");
    connect(action, &QAction::toggled, this, [this, option](bool on) { SetOption(option, on); });
    FOptionActions.push_back(action);
    return action;
}

void ExplorerWindow::SetOption(TLudraneOption option, bool on) {
    TLudraneOptions options = FTree->ListOptions();
    if (on) {
        options.Include(option);
    } else {
        options.Exclude(option);
    }
    FTree->SetListOptions(options);
}

void ExplorerWindow::Refresh() {
    FTree->execute();
    NodesChanged();
}

QString ExplorerWindow::StatusText() const {
    return FStatus->text();
}

void ExplorerWindow::ChangeDirectory(host::String NewDir) {
    const int32_t count = FTree->FileCount();
    const int64_t size = FTree->TotalSize();
    FLog.Write({"OnChangeDirectory", NewDir, std::to_string(count), std::to_string(size)});
    ShowStatus(FromHost(StatisticsText(NewDir, count, size)), false);
    // The tree refills the list right after this handler returns, with the sub-items its
    // options ask for at that moment: the columns change together with the rows.
    if (FTree->ListOptions().Contains(Ludrane::doShowFileList)) SyncColumns();
    QTimer::singleShot(0, this, [this] { LogListContents(); });
}

void ExplorerWindow::DriveNotAvailable(host::String Dir) {
    FLog.Write({"OnDriveNotAvailable", Dir});
    ShowStatus(FromHost("Drive not available: " + Dir), true);
}

void ExplorerWindow::ShowException(const std::exception& E) {
    FLog.Write({"Exception", E.what()});
    ShowStatus(QString("Error: ") + QString::fromUtf8(E.what()), true);
}

void ExplorerWindow::ShowStatus(const QString& text, bool problem) {
    FStatus->setText(text);
    FStatus->setStyleSheet(problem ? "color: #b00000; font-weight: bold;" : "");
    FLog.Write({"Status", ToHost(text)});
}

void ExplorerWindow::SyncColumns() {
    const auto columns = ColumnsFor(FTree->ListOptions());
    if (SameColumns(*FList, columns)) return;
    FList->ClearColumns();
    for (const auto& column : columns)
        FList->AddColumn(column.Caption, column.Width, column.Alignment);
}

void ExplorerWindow::LogListContents() {
    if (!FLog.IsOpen()) return;
    host::TListItems* items = FList->Items();
    std::vector<std::string> fields{"List", std::to_string(items->Count())};
    for (int i = 0; i < items->Count() && i < kLoggedNames; ++i) {
        fields.push_back(items->Item(i)->Caption());
    }
    FLog.Write(fields);
}

void ExplorerWindow::NodesChanged() {
    if (OnNodesChanged) OnNodesChanged();
}

}  // namespace explorer
