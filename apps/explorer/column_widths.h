#pragma once
// The widths the user gave the list's columns by dragging a header edge, by caption. The list
// fits its columns to their texts after each listing; a width set by the user is the least a
// column then gets, so that it survives the next listing and the next start.
#include <QObject>
#include <map>
#include <string>

namespace host {
class TListView;
}

namespace explorer {

class ColumnWidths : public QObject {
  public:
    // Watches the list's header for resizes the user makes.
    ColumnWidths(host::TListView& list, QObject* parent);

    // The width a column with this caption starts with: the user's, else its usual one.
    int WidthFor(const std::string& caption, int usual) const;
    const std::map<std::string, int>& UserWidths() const { return FWidths; }
    void SetUserWidths(std::map<std::string, int> widths) { FWidths = std::move(widths); }

  private:
    void SectionResized(int column, int width);

    host::TListView& FList;
    std::map<std::string, int> FWidths;
};

}  // namespace explorer
