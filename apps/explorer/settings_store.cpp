/*
 * Carries the explorer's state between its window and an INI file by way of QSettings.
 * SettingsFileFor picks the file, or none; LoadSettings applies the stored values to the window's
 * actions, edit, tree and columns, and SaveSettings reads them back under the same keys. A file
 * that cannot be used is reported in LoadedSettings with Writable false; SaveSettings does not
 * look at that flag, so its caller has to.
 */
#include "settings_store.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

#include "column_widths.h"
#include "command_line.h"
#include "date_mask.h"
#include "explorer_window.h"

namespace explorer {

namespace {

constexpr const char* kGeometry = "Window/Geometry";
constexpr const char* kSplitter = "Window/Splitter";
constexpr const char* kOptions = "List/Options";
constexpr const char* kDateMask = "List/DateMask";
constexpr const char* kFollowSelection = "List/FollowSelection";
constexpr const char* kColumns = "Columns";
constexpr const char* kSortBy = "List/SortBy";
constexpr const char* kSortAscending = "List/SortAscending";
constexpr const char* kLastFolder = "Folders/Last";
// Bits 0 to 4 set, 31 in all: the largest options number LoadSettings accepts.
constexpr int kAllOptions = 0x1F;
constexpr int kNarrowestColumn = 16;
constexpr int kWidestColumn = 4000;

// Finds the action by its object name; null when the window has none, which both callers test for.
QAction* FollowAction(const ExplorerWindow& window) {
    return window.findChild<QAction*>("FollowSelection");
}

void ApplyOptions(ExplorerWindow& window, int bits) {
    // Each action's toggle sets its option on the tree.
    for (QAction* action : window.OptionActions()) {
        // The action's data is its bit number: with bits = 5 the actions numbered 0 and 2 are
        // checked and number 1 is unchecked.
        action->setChecked((bits >> action->data().toInt()) & 1);
    }
}

// The keys of the group are column captions. A width that is no number or lies outside 16 to 4000
// is dropped, so that column counts as not sized by the user. The widths must be handed over
// before ResetColumns, which is to use them.
void ApplyColumnWidths(QSettings& settings, ExplorerWindow& window) {
    std::map<std::string, int> widths;
    settings.beginGroup(kColumns);
    for (const QString& caption : settings.childKeys()) {
        bool ok = false;
        const int width = settings.value(caption).toInt(&ok);
        if (ok && width >= kNarrowestColumn && width <= kWidestColumn)
            widths[caption.toStdString()] = width;
    }
    settings.endGroup();
    window.Widths().SetUserWidths(std::move(widths));
    window.ResetColumns();
}

std::string Problem(const std::string& fileName, QSettings::Status status) {
    if (status == QSettings::AccessError) return "cannot read or write the settings " + fileName;
    return "the settings " + fileName + " are not in INI form";
}

std::optional<SortChoice> ReadSort(const QSettings& settings) {
    const std::optional<SortKey> key =
        SortKeyNamed(settings.value(kSortBy).toString().toStdString());
    // None, or a name this version does not know: the search's order.
    if (!key) return std::nullopt;
    // A file that names a sort key but no direction sorts ascending.
    return SortChoice{*key, settings.value(kSortAscending, true).toBool()};
}

// Both keys go first, so that saving no choice also erases an earlier one; otherwise the next
// ReadSort would bring it back.
void WriteSort(QSettings& settings, std::optional<SortChoice> choice) {
    settings.remove(kSortBy);
    settings.remove(kSortAscending);
    if (!choice) return;
    settings.setValue(kSortBy, SortKeyName(choice->Key));
    settings.setValue(kSortAscending, choice->Ascending);
}

}  // namespace

std::optional<std::string> SettingsFileFor(const CommandLine& options) {
    if (!options.SettingsFile.empty()) return options.SettingsFile;
    if (!options.DrivesFile.empty() || !options.ScreenshotFile.empty()) return std::nullopt;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Qt returns an empty string when it can determine no such folder; the run then has no
    // settings file.
    if (folder.isEmpty()) return std::nullopt;
    return (folder + "/ludrane/explorer.ini").toStdString();
}

LoadedSettings LoadSettings(const std::string& fileName, ExplorerWindow& window) {
    LoadedSettings loaded;
    const QString name = QString::fromStdString(fileName);
    if (QFileInfo(name).isDir()) {
        loaded.Problem = "the settings " + fileName + " name a folder, not a file";
        loaded.Writable = false;
        return loaded;
    }
    QSettings settings(name, QSettings::IniFormat);
    // A file that does not exist yet is no error to QSettings: loading goes on and finds no
    // values.
    if (settings.status() != QSettings::NoError) {
        loaded.Problem = Problem(fileName, settings.status());
        loaded.Writable = false;
        return loaded;
    }
    // Without a stored value these two get an empty byte array, which Qt refuses, leaving the
    // window and the splitter as they were.
    window.restoreGeometry(settings.value(kGeometry).toByteArray());
    window.Splitter()->restoreState(settings.value(kSplitter).toByteArray());
    bool ok = false;
    const int bits = settings.value(kOptions).toInt(&ok);
    // ok is false for a missing or non-numeric value, so the options then keep their present
    // state.
    if (ok && bits >= 0 && bits <= kAllOptions) ApplyOptions(window, bits);
    if (QAction* follow = FollowAction(window); follow && settings.contains(kFollowSelection))
        follow->setChecked(settings.value(kFollowSelection).toBool());
    if (settings.contains(kDateMask)) {
        // A mask that shows nothing is shown as the edit's error; the tree keeps its own.
        const QString mask = settings.value(kDateMask).toString();
        window.DateMaskEdit()->setText(mask);
        if (!DateMaskProblem(mask.toStdString()))
            window.Tree()->SetFileDateTimeMask(mask.toStdString());
    }
    ApplyColumnWidths(settings, window);
    window.SetSort(ReadSort(settings));
    loaded.LastFolder = settings.value(kLastFolder).toString().toStdString();
    return loaded;
}

std::string SaveSettings(const std::string& fileName, const ExplorerWindow& window) {
    QSettings settings(QString::fromStdString(fileName), QSettings::IniFormat);
    settings.setValue(kGeometry, window.saveGeometry());
    settings.setValue(kSplitter, window.Splitter()->saveState());
    int bits = 0;
    for (const QAction* action : window.OptionActions()) {
        // The reverse of ApplyOptions: actions 0 and 3 checked give 1 | 8 = 9.
        if (action->isChecked()) bits |= 1 << action->data().toInt();
    }
    settings.setValue(kOptions, bits);
    if (const QAction* follow = FollowAction(window))
        settings.setValue(kFollowSelection, follow->isChecked());
    settings.setValue(kDateMask, window.DateMaskEdit()->text());
    WriteSort(settings, window.Sort());
    // The widths the user chose; the others fit their texts anew each time.
    settings.remove(kColumns);
    // The group was emptied above because setValue alone would leave the old width of a column
    // that is no longer among the user's.
    settings.beginGroup(kColumns);
    for (const auto& [caption, width] : window.Widths().UserWidths()) {
        settings.setValue(QString::fromStdString(caption), width);
    }
    settings.endGroup();
    const std::string& last = window.Tree()->CurrentDirectory();
    // With no current directory the folder stored by an earlier run stays in the file.
    if (!last.empty()) settings.setValue(kLastFolder, QString::fromStdString(last));
    // Writes the file now, so that status() can tell of a failure; left to the destructor, the
    // write would come after the result is decided.
    settings.sync();
    return settings.status() == QSettings::NoError ? "" : Problem(fileName, settings.status());
}

}  // namespace explorer
