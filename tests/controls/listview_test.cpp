/*
 * Tests the list view from two sides: what the application's rows and columns hold, and what the
 * Qt model and view behind them show. Rows are written through Items, SetCaption and SubItems and
 * read back through the model, so a change the view was not told about makes the two differ.
 * BeginUpdate and EndUpdate nest, and the model shows no rows until the last lock is gone. The
 * sorting half covers one-time sorts, a list that keeps itself sorted, and handlers that delete
 * rows or the whole list while a comparison or a header click is still running.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <random>

#include "controls/comctrls.h"
#include "controls/qt/qtcontrols.h"
#include "tree_fixture.h"

namespace {

QString Cell(const QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column, {}), Qt::DisplayRole).toString();
}

}  // namespace

TEST(ListView, RowsFillTheApplicationsColumns) {
    host::TListView list(nullptr);
    // Created before the first column, so it watches the model's signals through the changes
    // below; in Fatal mode an inconsistent row or column change aborts the run.
    QAbstractItemModelTester tester(host::qt::ViewOf(&list)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.AddColumn("Name", 120);
    list.AddColumn("Size", 80, host::TAlignment::taRightJustify);
    const QAbstractItemModel* model = host::qt::ViewOf(&list)->model();
    EXPECT_EQ(model->columnCount({}), 2);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Size");
    EXPECT_FALSE(host::qt::ViewOf(&list)->isHeaderHidden());
    EXPECT_EQ(host::qt::ViewOf(&list)->header()->sectionSize(0), 120);

    host::TListItem* row = list.Items()->Add();
    row->SetCaption("readme.txt");
    EXPECT_EQ(row->SubItems().Add("1,024"), 0);
    // With two columns, sub-item 0 fills column 1 and sub-item 1 has no column. It is kept and can
    // be read, but not shown.
    row->SubItems().Add("beyond the columns");
    EXPECT_EQ(Cell(model, 0, 0), "readme.txt");
    EXPECT_EQ(Cell(model, 0, 1), "1,024");
    EXPECT_EQ(row->SubItems().Count(), 2);
    EXPECT_EQ(row->SubItems().Strings(1), "beyond the columns");
    EXPECT_THROW(row->SubItems().Strings(2), host::Exception);
    EXPECT_EQ(model->data(model->index(0, 1, {}), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignRight,
              Qt::AlignRight);

    list.Items()->Add()->SetCaption("b");
    list.Items()->Add()->SetCaption("c");
    EXPECT_EQ(list.Items()->Item(2)->Index(), 2);
    list.Items()->Item(1)->Delete();
    EXPECT_EQ(Cell(model, 1, 0), "c");
    list.Items()->Clear();
    EXPECT_EQ(model->rowCount({}), 0);
}

// A row keeps its caption and sub-items in one block; every order of writing them keeps both.
TEST(ListView, CaptionAndSubItemsSurviveEachOther) {
    host::TListView list(nullptr);
    list.AddColumn("Name");
    list.AddColumn("Size");
    list.AddColumn("Modified");
    const QAbstractItemModel* model = host::qt::ViewOf(&list)->model();

    host::TListItem* row = list.Items()->Add();
    EXPECT_EQ(row->Caption(), "");
    EXPECT_EQ(row->SubItems().Count(), 0);
    // The calls change the stored text in different ways: a sub-item with no caption before it, a
    // caption growing in front of a sub-item, an empty sub-item, and a caption shrinking while
    // both sub-items must stay.
    row->SubItems().Add("12");  // before any caption
    row->SetCaption("a caption longer than a short string");
    row->SubItems().Add("");
    row->SetCaption("b");  // shorter, after the sub-items
    EXPECT_EQ(row->Caption(), "b");
    ASSERT_EQ(row->SubItems().Count(), 2);
    EXPECT_EQ(row->SubItems().Strings(0), "12");
    EXPECT_EQ(row->SubItems().Strings(1), "");
    EXPECT_EQ(Cell(model, 0, 0), "b");
    EXPECT_EQ(Cell(model, 0, 1), "12");
    row->SetCaption("");
    EXPECT_EQ(row->Caption(), "");
    EXPECT_EQ(row->SubItems().Strings(0), "12");
}

TEST(ListView, ALockedListShowsNothingUntilTheLastEndUpdate) {
    host::TListView list(nullptr);
    QAbstractItemModelTester tester(host::qt::ViewOf(&list)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.AddColumn("Name");
    host::TListItems* items = list.Items();
    items->BeginUpdate();
    items->BeginUpdate();
    // These rows are added and cleared under the lock, so the view must not learn of them; the one
    // row that remains is "last".
    for (int i = 0; i < 1000; ++i) {
        host::TListItem* row = items->Add();
        row->SetCaption("file" + std::to_string(i));
        row->SubItems().Add(std::to_string(i));
    }
    items->Clear();
    items->Add()->SetCaption("last");
    items->EndUpdate();
    // One of the two locks still holds, so the model reports no rows although the list has one.
    EXPECT_EQ(host::qt::ViewOf(&list)->model()->rowCount({}), 0);
    items->EndUpdate();
    items->EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(items->UpdateCount(), 0);
    EXPECT_EQ(host::qt::ViewOf(&list)->model()->rowCount({}), 1);
    EXPECT_EQ(Cell(host::qt::ViewOf(&list)->model(), 0, 0), "last");
}

TEST(ListView, ViewStylesWithoutAHeader) {
    host::TListView list(nullptr);
    list.SetViewStyle(host::TViewStyle::vsList);
    EXPECT_TRUE(host::qt::ViewOf(&list)->isHeaderHidden());
    list.SetViewStyle(host::TViewStyle::vsReport);
    EXPECT_FALSE(host::qt::ViewOf(&list)->isHeaderHidden());
}

// Refilling a short list with enough rows for a scroll bar repaints it once, not once more when
// the scroll bar appears.
TEST(ListView, GetItemAtFindsTheRowOfEachRectangle) {
    // ItemRect and GetItemAt are checked as inverses: the middle of the rectangle reported for a
    // row must lead back to that same row.
    host::TListView list(nullptr);
    list.AddColumn("Name");
    host::qt::WidgetOf(&list)->resize(300, 200);
    for (const char* caption : {"one", "two", "three"}) list.Items()->Add()->SetCaption(caption);
    host::qt::WidgetOf(&list)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host::qt::WidgetOf(&list)));
    int x, y, w, h;
    for (int i = 0; i < 3; ++i) {
        host::TListItem* item = list.Items()->Item(i);
        ASSERT_TRUE(list.ItemRect(item, x, y, w, h)) << i;
        EXPECT_EQ(list.GetItemAt(x + w / 2, y + h / 2), item) << i;
    }
    EXPECT_EQ(list.GetItemAt(x + 1, y + h + 5), nullptr);  // below the last row
    host::TListView other(nullptr);
    EXPECT_FALSE(other.ItemRect(list.Items()->Item(0), x, y, w, h));
    list.Items()->BeginUpdate();
    // A locked list shows no rows, so a point finds none.
    EXPECT_EQ(list.GetItemAt(1, 1), nullptr);
    list.Items()->EndUpdate();
}

TEST(ListView, ARefillUnderTheLockRepaintsOnce) {
    host::TListView list(nullptr);
    list.AddColumn("Name");
    host::qt::WidgetOf(&list)->resize(300, 200);
    list.Items()->Add()->SetCaption("only");
    host::qt::WidgetOf(&list)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host::qt::WidgetOf(&list)));
    // Lets the paints caused by showing the window finish before the counter starts.
    QTest::qWait(50);
    controlstest::PaintCounter counter(host::qt::ViewOf(&list)->viewport());
    host::TListItems* items = list.Items();
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < 500; ++i) items->Add()->SetCaption("file" + std::to_string(i));
    items->EndUpdate();
    // Several rounds, so work that one round posts for later, such as layout, still runs before
    // the paints are counted.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    // Proves the hard case was met: the refill did bring up the scroll bar.
    EXPECT_TRUE(host::qt::ViewOf(&list)->verticalScrollBar()->isVisible());
}

// ---- sorting ----

namespace {

// The application's order. ShownCaptions gives the order the view's model has, and tests compare
// both to catch a sort the view does not follow.
std::vector<std::string> Captions(const host::TListView& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Items()->Count(); ++i) out.push_back(list.Items()->Item(i)->Caption());
    return out;
}

std::vector<std::string> ShownCaptions(const host::TListView& list) {
    std::vector<std::string> out;
    const QAbstractItemModel* model = host::qt::ViewOf(&list)->model();
    for (int i = 0; i < model->rowCount({}); ++i) out.push_back(Cell(model, i, 0).toStdString());
    return out;
}

// The row is added with an empty caption and named afterwards, so in a sorted list SetCaption can
// still move it: keep the returned pointer, not an index. Without a size there is no sub-item 0,
// which BySizeDescending needs.
host::TListItem* AddRow(host::TListView& list, const std::string& caption,
                        const std::string& size = "") {
    host::TListItem* row = list.Items()->Add();
    row->SetCaption(caption);
    if (!size.empty()) row->SubItems().Add(size);
    return row;
}

// Makes the row both current and selected. The model must show the row, so this cannot be used
// under a lock.
void Select(host::TListView& list, host::TListItem* row) {
    QAbstractItemModel* model = host::qt::ViewOf(&list)->model();
    host::qt::ViewOf(&list)->selectionModel()->setCurrentIndex(
        model->index(row->Index(), 0, {}),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Puts larger numbers first: for sizes 9 and 10 it returns 1, which places the 9 after the 10.
// Both rows need a sub-item 0 that starts with a number, since stoll throws otherwise. Comparing
// rather than subtracting avoids overflow.
int BySizeDescending(host::TListItem* a, host::TListItem* b, intptr_t) {
    const long long x = std::stoll(a->SubItems().Strings(0));
    const long long y = std::stoll(b->SubItems().Strings(0));
    return x < y ? 1 : x > y ? -1 : 0;
}

}  // namespace

// Captions without regard to case; equal rows keep their order; the selected row stays
// selected; the view shows the new order.
TEST(ListSort, AlphaSortIsStableAndKeepsTheSelection) {
    host::TListView list(nullptr);
    QAbstractItemModelTester tester(host::qt::ViewOf(&list)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.AddColumn("Name");
    list.AddColumn("Size");
    // Two pairs differ in case alone, A.txt with a.TXT and b.txt with B.TXT. The sizes number the
    // rows in the order of adding, which shows who must come first.
    for (auto [caption, size] : std::vector<std::pair<std::string, std::string>>{
             {"b.txt", "1"}, {"A.txt", "2"}, {"a.TXT", "3"}, {"c", "4"}, {"", "5"}, {"B.TXT", "6"}})
        AddRow(list, caption, size);
    host::TListItem* selected = list.Items()->Item(3);  // "c"
    Select(list, selected);
    ASSERT_EQ(list.Selected(), selected);

    EXPECT_TRUE(list.AlphaSort());
    const std::vector<std::string> sorted = {"", "A.txt", "a.TXT", "b.txt", "B.TXT", "c"};
    EXPECT_EQ(Captions(list), sorted);
    EXPECT_EQ(ShownCaptions(list), sorted);
    EXPECT_EQ(list.Items()->Item(1)->SubItems().Strings(0), "2");  // rows move whole
    EXPECT_EQ(list.Selected(), selected);
    EXPECT_EQ(host::qt::ViewOf(&list)->currentIndex().row(), 5);
    EXPECT_EQ(list.SortType(), host::TSortType::stNone);  // a single sort keeps no order after
    AddRow(list, "a");
    EXPECT_EQ(Captions(list).back(), "a");
}

// Captions that start alike for longer than a sort key's first part, and short ones that are
// prefixes of them: the order is the comparison's, equal captions keep theirs.
TEST(ListSort, CaptionsThatStartAlikeSortAsTheyCompare) {
    std::vector<std::string> captions;
    for (const char* stem : {"holiday photographs 2026 ", "Holiday Photographs 2026 ", "holiday"})
        for (const char* tail : {"b.jpg", "A.jpg", "a.JPG", "", "~1", "10.jpg", "9.jpg"})
            captions.push_back(std::string(stem) + tail);
    // A fixed seed makes the shuffle repeatable. The shuffled order matters because captions that
    // differ in case alone must keep it.
    std::mt19937 random(7);
    std::shuffle(captions.begin(), captions.end(), random);
    host::TListView list(nullptr);
    list.AddColumn("Name");
    for (const std::string& caption : captions) AddRow(list, caption);
    // Runs after the rows were added from the same vector, so both sorts start from one order and
    // the results must match exactly.
    std::stable_sort(captions.begin(), captions.end(),
                     [](const auto& a, const auto& b) { return host::AnsiCompareText(a, b) < 0; });
    EXPECT_TRUE(list.AlphaSort());
    EXPECT_EQ(Captions(list), captions);
}

TEST(ListSort, CustomSortByProcedureOrThroughOnCompare) {
    host::TListView list(nullptr);
    list.AddColumn("Name");
    list.AddColumn("Size");
    AddRow(list, "x", "9");
    AddRow(list, "y", "10");
    AddRow(list, "z", "100");
    AddRow(list, "w", "10");
    // The sizes become 100, 10, 10, 9, and y stays before w, its equal. Compared as text, 9 would
    // come first.
    EXPECT_TRUE(list.CustomSort(BySizeDescending, 0));  // numbers, not text
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"z", "y", "w", "x"}));

    std::vector<int> data;
    list.OnCompare = [&](host::TObject* sender, host::TListItem* a, host::TListItem* b, int d,
                         int& compare) {
        EXPECT_EQ(sender, &list);
        data.push_back(d);
        compare = -host::AnsiCompareText(a->Caption(), b->Caption());
    };
    // No procedure is given, so OnCompare decides, and the 7 arrives there as d. The handler
    // negates the comparison, which gives descending captions.
    EXPECT_TRUE(list.CustomSort(nullptr, 7));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"z", "y", "x", "w"}));
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.front(), 7);
    data.clear();
    EXPECT_TRUE(list.AlphaSort());  // through OnCompare too, with no data
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"z", "y", "x", "w"}));
    EXPECT_EQ(data.front(), 0);
}

// A sorted list places each row as it is added or renamed; under a lock it sorts once, at the
// last EndUpdate, and the view sees the rows sorted at once.
TEST(ListSort, SortTypeKeepsTheRowsSorted) {
    host::TListView list(nullptr);
    QAbstractItemModelTester tester(host::qt::ViewOf(&list)->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.AddColumn("Name");
    AddRow(list, "m");
    AddRow(list, "c");
    list.SetSortType(host::TSortType::stText);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"c", "m"}));
    host::TListItem* selected = AddRow(list, "F");
    Select(list, selected);
    AddRow(list, "a");
    AddRow(list, "z");
    AddRow(list, "f");  // after the equal row
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"a", "c", "F", "f", "m", "z"}));
    // Renames a to n, which moves the row from the front to between m and z.
    list.Items()->Item(0)->SetCaption("n");
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"c", "F", "f", "m", "n", "z"}));
    EXPECT_EQ(ShownCaptions(list), Captions(list));
    EXPECT_EQ(list.Selected(), selected);

    int comparisons = 0;
    list.OnCompare = [&](host::TObject*, host::TListItem* a, host::TListItem* b, int,
                         int& compare) {
        ++comparisons;
        compare = host::AnsiCompareText(a->Caption(), b->Caption());
    };
    host::TListItems* items = list.Items();
    items->BeginUpdate();
    items->BeginUpdate();
    for (int i = 0; i < 200; ++i) AddRow(list, "row" + std::to_string(199 - i));
    items->EndUpdate();
    EXPECT_EQ(comparisons, 0);  // nothing is compared while a lock holds
    items->EndUpdate();
    EXPECT_GT(comparisons, 0);
    std::vector<std::string> captions = Captions(list);
    EXPECT_TRUE(std::is_sorted(captions.begin(), captions.end(),
                               [](auto& a, auto& b) { return host::AnsiCompareText(a, b) < 0; }));
    EXPECT_EQ(ShownCaptions(list), captions);

    // stData orders rows as they are added, but leaves a renamed row where it is.
    list.SetSortType(host::TSortType::stData);
    // By text zzz belongs last, so finding it in front shows that the rename moved nothing.
    list.Items()->Item(0)->SetCaption("zzz");
    EXPECT_EQ(Captions(list).front(), "zzz");
}

// Handlers that delete rows or destroy the list in the middle of a sort: the sort gives up and
// nothing reaches a freed row (the sanitizer builds prove it).
TEST(ListSort, AComparisonThatDeletesRowsOrTheListStopsTheSort) {
    // 7 and 50 share no factor, so (i * 7) % 50 gives each number from 0 to 49 once, out of order:
    // 0, 7, 14 and so on, with 6 at i = 8.
    auto fill = [](host::TListView& list) {
        list.AddColumn("Name");
        for (int i = 0; i < 50; ++i) AddRow(list, "r" + std::to_string((i * 7) % 50));
    };
    {
        host::TListView list(nullptr);
        fill(list);
        const std::vector<std::string> before = Captions(list);
        int calls = 0;
        list.OnCompare = [&](host::TObject*, host::TListItem*, host::TListItem*, int, int& c) {
            // The tenth comparison deletes a row. The sort must return false without an eleventh,
            // and the rows left keep their old order: no half-sorted result is stored.
            if (++calls == 10) list.Items()->Delete(0);
            c = -1;
        };
        EXPECT_FALSE(list.AlphaSort());
        EXPECT_EQ(calls, 10);
        EXPECT_EQ(Captions(list), std::vector<std::string>(before.begin() + 1, before.end()));
        // A sort from inside a comparison is refused; the outer one goes on.
        calls = 0;
        // Starts as true, so the final false can come only from the inner AlphaSort.
        bool nested = true;
        list.OnCompare = [&](host::TObject*, host::TListItem* a, host::TListItem* b, int, int& c) {
            if (++calls == 1) nested = list.AlphaSort();
            c = host::AnsiCompareText(a->Caption(), b->Caption());
        };
        EXPECT_TRUE(list.AlphaSort());
        EXPECT_FALSE(nested);
    }
    // A handler that destroys the list: while a whole sort runs, at the end of a locked
    // batch, and while an added row is placed (after one that deleted a row there).
    for (const char* when : {"sort", "batch", "add"}) {
        SCOPED_TRACE(when);
        auto* list = new host::TListView(nullptr);
        fill(*list);
        int calls = 0;
        // On the third comparison the handler destroys the list that is calling it. After that it
        // writes just its reference parameter c and uses none of its captures. This is the one
        // delete of the list, which the test holds by raw pointer.
        auto destroy = [&](host::TObject*, host::TListItem*, host::TListItem*, int, int& c) {
            if (++calls == 3) delete list;
            c = 1;
        };
        if (when == std::string("sort")) {
            list->OnCompare = destroy;
            EXPECT_FALSE(list->AlphaSort());
        } else if (when == std::string("batch")) {
            list->OnCompare = destroy;
            // Under the lock SetSortType compares nothing yet; the sort, and with it the delete,
            // happens inside EndUpdate, so list must not be used after it.
            list->Items()->BeginUpdate();
            list->SetSortType(host::TSortType::stText);
            list->Items()->EndUpdate();
        } else {
            list->SetSortType(host::TSortType::stData);  // by caption: no handler yet
            list->OnCompare = [&](host::TObject*, host::TListItem*, host::TListItem*, int, int& c) {
                if (++calls == 1) list->Items()->Delete(0);
                c = -1;
            };
            // The list had 50 rows, so the new one starts at index 50. The first comparison
            // deletes row 0, which shifts the new row to 49, and placing it is given up.
            host::TListItem* row = list->Items()->Add();
            EXPECT_EQ(row->Index(), 49);  // left where it was added
            // calls is already 1 here, so the next Add reaches the delete on its second
            // comparison.
            list->OnCompare = destroy;
            list->Items()->Add();
        }
        // Exactly 3 means that the delete ran and no comparison followed it.
        EXPECT_EQ(calls, 3);
        // Gives events still queued for the destroyed list a chance to run, so a late use of it
        // shows up in this test.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
}

// A click on a header raises OnColumnClick with the column; the arrow is the application's.
TEST(ListSort, AHeaderClickRaisesOnColumnClick) {
    auto* list = new host::TListView(nullptr);
    list->AddColumn("Name", 100);
    list->AddColumn("Size", 80);
    AddRow(*list, "a", "2");
    AddRow(*list, "b", "10");
    host::qt::WidgetOf(list)->resize(300, 200);
    host::qt::WidgetOf(list)->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host::qt::WidgetOf(list)));
    QHeaderView* header = host::qt::ViewOf(list)->header();
    // Clicks 10 pixels into the section at half height, away from its edge, where a press could
    // start a resize.
    auto clickHeader = [&](int section) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    };
    std::vector<int> clicks;
    list->OnColumnClick = [&](host::TObject* sender, int column) {
        EXPECT_EQ(sender, list);
        clicks.push_back(column);
        list->CustomSort(BySizeDescending, 0);
        // Passing false asks for the descending arrow, as the checks below show. CustomSort gets
        // no column, so the handler sets the arrow itself.
        list->SetSortIndicator(column, false);
    };
    clickHeader(1);
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(Captions(*list), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Without a handler the arrow stays where the application put it.
    list->OnColumnClick = nullptr;
    // A second click on the same section would make a plain QHeaderView flip its arrow; here it
    // has to stay.
    clickHeader(1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    list->ClearSortIndicator();
    EXPECT_FALSE(header->isSortIndicatorShown());
    // A handler may destroy the list.
    list->OnColumnClick = [&](host::TObject*, int) { delete list; };
    // After this click list and header both point to destroyed objects, so nothing below may use
    // them.
    clickHeader(0);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}
