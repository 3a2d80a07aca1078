// The control's side of the benchmarks: a TSorvane in a shown window on Qt's offscreen
// platform, on a drive table whose one drive C: is the fixture.
//
//   bench_control execute ROOT WORKDIR     time execute; resident memory per node; repaints
//   bench_control countfiles ROOT WORKDIR  time CountFiles on ROOT\Many, made current by a click
//   bench_control listfiles ROOT WORKDIR   time ListFiles of ROOT\Many into a shown list view
//   bench_control expand ROOT WORKDIR      time expanding ROOT\Big, shown, until it has painted
//   bench_control chain ROOT WORKDIR       time expanding ROOT\Chain level by level, shown
//
// WORKDIR receives the five bitmaps the control reads from the current directory when it is
// constructed. Each run prints key=value lines in the form of the plain programs' (same digest
// for the same result), so bench/run can compare the two.
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QTest>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Ludrane.h"
#include "controls/comctrls.h"
#include "controls/messages.h"
#include "controls/qt/qtcontrols.h"
#include "kernel/drives.h"
#include "measure.h"

namespace fs = std::filesystem;

namespace {

// Counts the paint events that reach one widget.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return FCount; }
    void Reset() { FCount = 0; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++FCount;
            if (std::getenv("BENCH_TRACE_PAINTS")) {
                QRect r = static_cast<QPaintEvent*>(event)->rect();
                std::fprintf(stderr, "paint %d: %dx%d at %d,%d\n", FCount, r.width(), r.height(),
                             r.x(), r.y());
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    int FCount = 0;
};

// Lets Qt deliver everything pending, layout and repaints included.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QTest::qWait(30);
    }
}

void PrepareWorkDir(const fs::path& workDir) {
    static const char* const bitmaps[] = {"folderclosed.bmp", "folderopen.bmp", "harddisk.bmp",
                                          "shareddrive.bmp", "cdrom.bmp"};
    fs::create_directories(workDir);
    for (const char* name : bitmaps)
        fs::copy_file(fs::path(BENCH_ASSETS_DIR) / name, workDir / name,
                      fs::copy_options::overwrite_existing);
    fs::current_path(workDir);
}

// A shown window with the control (and, when asked, a list view beside it) on drive C: = root.
class Bench {
  public:
    Bench(const std::string& root, const fs::path& workDir, bool withList) {
        PrepareWorkDir(workDir);
        host::SetDriveTable({host::TDriveEntry{'C', host::DRIVE_FIXED, root, "Bench"}});
        FWindow.resize(withList ? 1000 : 400, 700);
        if (withList) {
            FList = std::make_unique<host::TListView>(nullptr);
            host::qt::SetParentWidget(FList.get(), &FWindow);
            FList->SetBounds(400, 0, 600, 700);
            FList->AddColumn("Name", 250);
            FList->AddColumn("Size", 120, host::TAlignment::taRightJustify);
            FList->AddColumn("Date", 180);
        }
        FTree = std::make_unique<Ludrane::TSorvane>(nullptr);
        host::qt::SetParentWidget(FTree.get(), &FWindow);
        FTree->SetBounds(0, 0, 400, 700);
        FWindow.show();
        if (!QTest::qWaitForWindowExposed(&FWindow)) std::fprintf(stderr, "window not exposed\n");
        Settle();
    }
    ~Bench() {
        FTree.reset();  // before the list it links and the window that holds both widgets
        FList.reset();
    }

    Ludrane::TSorvane& Tree() { return *FTree; }
    host::TListView& List() { return *FList; }

    host::TTreeNode* FolderBelowDrive(const std::string& caption) {
        host::TTreeNode* drive = FTree->Items()->GetFirstNode();
        for (host::TTreeNode* n = drive ? drive->getFirstChild() : nullptr; n;
             n = drive->GetNextChild(n))
            if (n->Text() == caption) return n;
        return nullptr;
    }

    // A left click on the node's row, as the user makes it; reports how it got there.
    bool Click(host::TTreeNode* node, const std::string& expectedDirectory) {
        node->Parent()->Expand(false);
        Settle();
        int x = 0, y = 0, width = 0, height = 0;
        if (FTree->NodeRect(node, x, y, width, height)) {
            QTest::mouseClick(host::qt::ViewOf(FTree.get())->viewport(), Qt::LeftButton,
                              Qt::NoModifier, QPoint(x + std::min(width / 2, 30), y + height / 2));
            Settle();
            if (FTree->CurrentDirectory() == expectedDirectory) {
                bench::Report("click", std::string("mouse"));
                return true;
            }
        }
        // The only other route: the selection and the button-up message, as the view sends it.
        FTree->SetSelected(node);
        host::TMessage message;
        message.Msg = host::WM_LBUTTONUP;
        message.LParam = static_cast<host::LPARAM>((y + height / 2) << 16 | (x + 10));
        FTree->WndProc(message);
        bench::Report("click", std::string("message"));
        return FTree->CurrentDirectory() == expectedDirectory;
    }

  private:
    QWidget FWindow;
    std::unique_ptr<host::TListView> FList;
    std::unique_ptr<Ludrane::TSorvane> FTree;
};

int RunExecute(const std::string& root, const fs::path& workDir) {
    Bench bench(root, workDir, false);
    Ludrane::TSorvane& tree = bench.Tree();
    PaintCounter paints(host::qt::ViewOf(&tree)->viewport());
    paints.Reset();

    long long residentBefore = bench::ResidentBytes();
    long long heapBefore = bench::HeapInUseBytes();
    bench::Timing timing;
    tree.execute();
    timing.Stop();
    int paintsDuringExecute = paints.Count();
    bench::Stopwatch settleWatch;
    Settle();
    double settleSeconds = settleWatch.Seconds();
    long long residentGrowth = bench::ResidentBytes() - residentBefore;
    long long heapGrowth = bench::HeapInUseBytes() - heapBefore;

    bench::Digest digest;
    host::TTreeNode* drive = tree.Items()->GetFirstNode();
    for (host::TTreeNode* folder = drive ? drive->getFirstChild() : nullptr; folder;
         folder = drive->GetNextChild(folder)) {
        digest.Add(folder->Text());
        digest.Add(static_cast<long long>(folder->Count()));
        for (host::TTreeNode* child = folder->getFirstChild(); child;
             child = folder->GetNextChild(child))
            digest.Add(child->Text());
    }
    bench::Report(timing);
    bench::Report("nodes", static_cast<long long>(tree.Items()->Count()));
    bench::Report("digest", digest.Hex());
    bench::Report("rss_growth", residentGrowth);
    bench::Report("heap_growth", heapGrowth);
    bench::Report("repaints", static_cast<long long>(paints.Count()));
    bench::Report("repaints_during_execute", static_cast<long long>(paintsDuringExecute));
    bench::Report("settle_seconds", settleSeconds);  // includes the fixed waits of Settle
    if (drive) bench::Report("drive", "\"" + drive->Text() + "\"");
    return 0;
}

int RunExpand(const std::string& root, const fs::path& workDir) {
    Bench bench(root, workDir, false);
    Ludrane::TSorvane& tree = bench.Tree();
    tree.execute();
    host::TTreeNode* big = bench.FolderBelowDrive("Big");
    if (!big) {
        std::fprintf(stderr, "no node Big below the drive\n");
        return 1;
    }
    big->Parent()->Expand(false);  // Big's row on screen
    Settle();
    PaintCounter paints(host::qt::ViewOf(&tree)->viewport());
    const int nodesBefore = tree.Items()->Count();

    bench::Timing timing;
    big->Expand(false);
    // Until the expansion is laid out and painted: the delayed layout, then the repaint.
    for (int pass = 0; pass < 100 && paints.Count() == 0; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    timing.Stop();
    const int paintsDuringExpand = paints.Count();

    struct Folder {
        std::string caption;
        std::vector<std::string> children;
    };
    std::vector<Folder> folders;
    for (host::TTreeNode* child = big->getFirstChild(); child; child = big->GetNextChild(child)) {
        folders.push_back({child->Text(), {}});
        for (host::TTreeNode* g = child->getFirstChild(); g; g = child->GetNextChild(g))
            folders.back().children.push_back(g->Text());
    }
    std::sort(folders.begin(), folders.end(),
              [](const Folder& a, const Folder& b) { return a.caption < b.caption; });
    bench::Digest digest;
    for (Folder& folder : folders)
        bench::AddFolder(digest, folder.caption, std::move(folder.children));
    bench::Report(timing);
    bench::Report("nodes", static_cast<long long>(tree.Items()->Count() - nodesBefore));
    bench::Report("digest", digest.Hex());
    bench::Report("repaints", static_cast<long long>(paintsDuringExpand));
    return 0;
}

int RunChain(const std::string& root, const fs::path& workDir) {
    Bench bench(root, workDir, false);
    Ludrane::TSorvane& tree = bench.Tree();
    tree.execute();
    host::TTreeNode* chain = bench.FolderBelowDrive("Chain");
    if (!chain) {
        std::fprintf(stderr, "no node Chain below the drive\n");
        return 1;
    }
    chain->Parent()->Expand(false);
    Settle();
    PaintCounter paints(host::qt::ViewOf(&tree)->viewport());
    const int nodesBefore = tree.Items()->Count();

    bench::Timing timing;
    // Each expansion fills the level below the next one, as the user opens one after another.
    for (host::TTreeNode* level = chain; level; level = level->getFirstChild())
        level->Expand(false);
    for (int pass = 0; pass < 100 && paints.Count() == 0; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    timing.Stop();

    bench::Digest digest;
    for (host::TTreeNode* level = chain->getFirstChild(); level; level = level->getFirstChild())
        for (host::TTreeNode* n = level->getFirstChild(); n; n = level->GetNextChild(n))
            digest.Add(n->Text());
    bench::Report(timing);
    bench::Report("nodes", static_cast<long long>(tree.Items()->Count() - nodesBefore));
    bench::Report("digest", digest.Hex());
    bench::Report("repaints", static_cast<long long>(paints.Count()));
    return 0;
}

// execute, then a click on Many: the click makes C:\Many current and counts it once.
bool PrepareManyFolder(Bench& bench) {
    bench.Tree().execute();
    host::TTreeNode* many = bench.FolderBelowDrive("Many");
    if (!many) {
        std::fprintf(stderr, "no node Many below the drive\n");
        return false;
    }
    if (!bench.Click(many, "C:\\Many")) {
        std::fprintf(stderr, "the click did not make C:\\Many current (current: \"%s\")\n",
                     bench.Tree().CurrentDirectory().c_str());
        return false;
    }
    return true;
}

int RunCountFiles(const std::string& root, const fs::path& workDir) {
    Bench bench(root, workDir, false);
    if (!PrepareManyFolder(bench)) return 1;
    Ludrane::TSorvane& tree = bench.Tree();

    bench::Timing timing;
    tree.CountFiles();
    timing.Stop();
    bench::Report(timing);
    bench::Report("files", static_cast<long long>(tree.FileCount()));
    bench::Report("total", static_cast<long long>(tree.TotalSize()));
    return 0;
}

int RunListFiles(const std::string& root, const fs::path& workDir) {
    Bench bench(root, workDir, true);
    Ludrane::TSorvane& tree = bench.Tree();
    tree.SetListOptions({Ludrane::doShowFileSize, Ludrane::doShowFileDate});  // no list on click
    if (!PrepareManyFolder(bench)) return 1;
    host::TListView& list = bench.List();
    tree.SetListView(&list);
    PaintCounter paints(host::qt::ViewOf(&list)->viewport());
    Settle();
    paints.Reset();

    long long residentBefore = bench::ResidentBytes();
    long long heapBefore = bench::HeapInUseBytes();
    bench::Timing timing;
    tree.ListFiles();
    timing.Stop();
    Settle();
    long long residentGrowth = bench::ResidentBytes() - residentBefore;
    long long heapGrowth = bench::HeapInUseBytes() - heapBefore;

    long long textBytes = 0;
    bench::Digest digest;
    host::TListItems* items = list.Items();
    for (int i = 0; i < items->Count(); ++i) {
        host::TListItem* row = items->Item(i);
        digest.Add(row->Caption());
        textBytes += static_cast<long long>(row->Caption().size());
        host::TListItem::TSubItems sub = row->SubItems();
        for (int s = 0; s < sub.Count(); ++s) {
            digest.Add(sub.Strings(s));
            textBytes += static_cast<long long>(sub.Strings(s).size());
        }
    }
    bench::Report(timing);
    bench::Report("rows", static_cast<long long>(items->Count()));
    bench::Report("text_bytes", textBytes);
    bench::Report("digest", digest.Hex());
    bench::Report("rss_growth", residentGrowth);
    bench::Report("heap_growth", heapGrowth);
    bench::Report("list_repaints", static_cast<long long>(paints.Count()));
    if (items->Count() > 0) {
        host::TListItem* row = items->Item(0);
        std::string text = row->Caption();
        for (int s = 0; s < row->SubItems().Count(); ++s)
            text += " | " + row->SubItems().Strings(s);
        bench::Report("first_row", text);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s execute|countfiles|listfiles|expand|chain ROOT WORKDIR\n",
                     argv[0]);
        return 2;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::string mode = argv[1];
    const std::string root = fs::absolute(argv[2]).string();
    const fs::path workDir = fs::absolute(argv[3]);
    try {
        if (mode == "execute") return RunExecute(root, workDir);
        if (mode == "countfiles") return RunCountFiles(root, workDir);
        if (mode == "listfiles") return RunListFiles(root, workDir);
        if (mode == "expand") return RunExpand(root, workDir);
        if (mode == "chain") return RunChain(root, workDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_control: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown benchmark %s\n", mode.c_str());
    return 2;
}
