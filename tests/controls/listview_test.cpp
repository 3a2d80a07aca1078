#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeView>

#include "controls/comctrls.h"
#include "tree_fixture.h"

namespace {

QString Cell(const QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column, {}), Qt::DisplayRole).toString();
}

}  // namespace

TEST(ListView, RowsFillTheApplicationsColumns) {
    host::TListView list(nullptr);
    QAbstractItemModelTester tester(list.View()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.AddColumn("Name", 120);
    list.AddColumn("Size", 80, host::TAlignment::taRightJustify);
    const QAbstractItemModel* model = list.View()->model();
    EXPECT_EQ(model->columnCount({}), 2);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Size");
    EXPECT_FALSE(list.View()->isHeaderHidden());
    EXPECT_EQ(list.View()->header()->sectionSize(0), 120);

    host::TListItem* row = list.Items()->Add();
    row->SetCaption("readme.txt");
    EXPECT_EQ(row->SubItems().Add("1,024"), 0);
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
    const QAbstractItemModel* model = list.View()->model();

    host::TListItem* row = list.Items()->Add();
    EXPECT_EQ(row->Caption(), "");
    EXPECT_EQ(row->SubItems().Count(), 0);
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
    QAbstractItemModelTester tester(list.View()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.AddColumn("Name");
    host::TListItems* items = list.Items();
    items->BeginUpdate();
    items->BeginUpdate();
    for (int i = 0; i < 1000; ++i) {
        host::TListItem* row = items->Add();
        row->SetCaption("file" + std::to_string(i));
        row->SubItems().Add(std::to_string(i));
    }
    items->Clear();
    items->Add()->SetCaption("last");
    items->EndUpdate();
    EXPECT_EQ(list.View()->model()->rowCount({}), 0);
    items->EndUpdate();
    items->EndUpdate();  // unbalanced: ignored
    EXPECT_EQ(items->UpdateCount(), 0);
    EXPECT_EQ(list.View()->model()->rowCount({}), 1);
    EXPECT_EQ(Cell(list.View()->model(), 0, 0), "last");
}

TEST(ListView, ViewStylesWithoutAHeader) {
    host::TListView list(nullptr);
    list.SetViewStyle(host::TViewStyle::vsList);
    EXPECT_TRUE(list.View()->isHeaderHidden());
    list.SetViewStyle(host::TViewStyle::vsReport);
    EXPECT_FALSE(list.View()->isHeaderHidden());
}

// Refilling a short list with enough rows for a scroll bar repaints it once, not once more when
// the scroll bar appears.
TEST(ListView, ARefillUnderTheLockRepaintsOnce) {
    host::TListView list(nullptr);
    list.AddColumn("Name");
    list.Widget()->resize(300, 200);
    list.Items()->Add()->SetCaption("only");
    list.Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.Widget()));
    QTest::qWait(50);
    controlstest::PaintCounter counter(list.View()->viewport());
    host::TListItems* items = list.Items();
    items->BeginUpdate();
    items->Clear();
    for (int i = 0; i < 500; ++i) items->Add()->SetCaption("file" + std::to_string(i));
    items->EndUpdate();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    EXPECT_TRUE(list.View()->verticalScrollBar()->isVisible());
}
