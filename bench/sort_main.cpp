// Sorting a large list view: 200,000 rows in a shown window, sorted by caption and by a size
// column, each run against std::stable_sort of the same captions by the same comparison.
// Prints KEY=value lines and, last, the result line.
#include <QApplication>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "controls/comctrls.h"
#include "controls/qt/qtcontrols.h"
#include "measure.h"
#include "rtl/strings.h"

namespace {

constexpr int Rows = 200000;
// An odd count gives Median a true middle value: with 5 runs it takes index 2 of the sorted times.
constexpr int Runs = 5;

struct TRow {
    std::string Name;
    std::string Size;
};

// Names like a large folder's: mixed case, shared stems, a few extensions.
std::vector<TRow> MakeRows() {
    // The fixed seed makes repeated runs of one build sort the same rows, so their times can be
    // compared.
    std::mt19937 random(20261223);
    const char* const extensions[] = {".txt", ".md", ".cpp", ".JPG", ""};
    std::vector<TRow> rows;
    rows.reserve(Rows);
    for (int i = 0; i < Rows; ++i) {
        std::string name;
        for (int k = 0; k < 10; ++k) {
            const char c = static_cast<char>('a' + random() % 26);
            // About one letter in four becomes a capital, 32 below its small form in ASCII, so the
            // comparison has case differences to fold.
            name += random() % 4 ? c : static_cast<char>(c - 32);
        }
        name += std::to_string(random() % 100000) + extensions[random() % 5];
        rows.push_back({name, std::to_string(random() % 100000000)});
    }
    return rows;
}

// Compares the numbers behind the texts, so "9" comes before "10", which a text comparison would
// reverse. Testing with < and > avoids narrowing a 64-bit difference to int.
int BySize(host::TListItem* a, host::TListItem* b, intptr_t) {
    const long long x = std::atoll(a->SubItems().Strings(0).c_str());
    const long long y = std::atoll(b->SubItems().Strings(0).c_str());
    return x < y ? -1 : x > y ? 1 : 0;
}

// Takes a copy, so sorting leaves the caller's run order alone. The vector must not be empty,
// since v[0] would then be read.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int, char** argv) {
    // Must come before QApplication is constructed, which is when Qt picks its platform. A value
    // already set in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps a reference to this count, so it has to outlive app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::vector<TRow> rows = MakeRows();

    host::TListView list(nullptr);
    list.AddColumn("Name", 200);
    list.AddColumn("Size", 100);
    host::qt::WidgetOf(&list)->resize(640, 480);
    host::qt::WidgetOf(&list)->show();
    if (!QTest::qWaitForWindowExposed(host::qt::WidgetOf(&list))) return 1;

    std::vector<double> alpha, custom, plain;
    for (int run = 0; run < Runs; ++run) {
        host::TListItems* items = list.Items();
        // Refilled in each run, because the previous run left the rows in size order.
        items->BeginUpdate();
        items->Clear();
        for (const TRow& row : rows) {
            host::TListItem* item = items->Add();
            item->SetCaption(row.Name);
            item->SubItems().Add(row.Size);
        }
        items->EndUpdate();
        host::qt::ViewOf(&list)->setCurrentIndex(
            host::qt::ViewOf(&list)->model()->index(Rows / 2, 0, {}));
        // Handles events left over from the fill before the clock starts.
        QCoreApplication::processEvents();

        bench::Stopwatch byCaption;
        if (!list.AlphaSort()) return 1;
        QCoreApplication::processEvents();  // the view lays the sorted rows out
        alpha.push_back(byCaption.Seconds());
        std::vector<std::string> sorted;
        if (run == 0)
            for (int i = 0; i < items->Count(); ++i) sorted.push_back(items->Item(i)->Caption());

        // This sort starts from caption order, not from the order of insertion. Copying the
        // captions above falls outside both stopwatches.
        bench::Stopwatch bySize;
        if (!list.CustomSort(BySize, 0)) return 1;
        QCoreApplication::processEvents();
        custom.push_back(bySize.Seconds());

        // Copied afresh in insertion order, the same input AlphaSort had, and before the clock
        // starts.
        std::vector<std::string> names;
        names.reserve(rows.size());
        for (const TRow& row : rows) names.push_back(row.Name);
        bench::Stopwatch plainSort;
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) {
                             return host::AnsiCompareText(a, b) < 0;
                         });
        plain.push_back(plainSort.Seconds());
        // Captions differing only in case may compare equal, so a match also requires the list to
        // keep such ties in insertion order. Later runs leave sorted empty and cannot be checked.
        if (run == 0 && sorted != names) {
            std::fprintf(stderr, "bench_sort: the list's order differs from the plain sort's\n");
            return 1;
        }
    }
    bench::Report("rows", static_cast<long long>(Rows));
    bench::Report("alphasort_seconds", Median(alpha));
    bench::Report("customsort_size_seconds", Median(custom));
    bench::Report("plain_stable_sort_seconds", Median(plain));
    // A ratio above 1 means the list took longer than the bare sort: 0.300 s against 0.200 s gives
    // 1.500.
    std::printf("sort rows=%d alphasort=%.3fs customsort_by_size=%.3fs plain=%.3fs ratio=%.3f\n",
                Rows, Median(alpha), Median(custom), Median(plain), Median(alpha) / Median(plain));
    return 0;
}
