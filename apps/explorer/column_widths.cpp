#include "column_widths.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>

#include "controls/comctrls.h"
#include "controls/qt/qtcontrols.h"

namespace explorer {

ColumnWidths::ColumnWidths(host::TListView& list, QObject* parent) : QObject(parent), FList(list) {
    connect(host::qt::ViewOf(&FList)->header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { SectionResized(column, width); });
}

int ColumnWidths::WidthFor(const std::string& caption, int usual) const {
    const auto found = FWidths.find(caption);
    return found == FWidths.end() ? usual : found->second;
}

void ColumnWidths::SectionResized(int column, int width) {
    // The list sizes its columns itself after each listing, with no button held; a drag of a
    // header edge (or a double click on it) happens with the button down.
    if (QGuiApplication::mouseButtons() == Qt::NoButton) return;
    if (column < 0 || column >= FList.ColumnCount()) return;
    // The last column stretches over the rest: its width is the window's, not a choice.
    if (column + 1 == FList.ColumnCount()) return;
    FWidths[FList.Column(column).Caption] = width;
}

}  // namespace explorer
