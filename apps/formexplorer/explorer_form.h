#pragma once
// The explorer's form: the folder tree on the left, its linked file list on the right, and the
// form's caption as the status line. Every event goes to the event log, one line each, in the
// format of the desktop explorer's log, and so does the place of every node in sight (form
// client coordinates), so that a script can click a node it has read about.
#include <memory>
#include <string>

#include "Ludrane.h"
#include "controls/controls.h"
#include "event_log.h"

namespace formexplorer {

class ExplorerForm {
  public:
    explicit ExplorerForm(explorer::EventLog& log);
    ~ExplorerForm();
    ExplorerForm(const ExplorerForm&) = delete;
    ExplorerForm& operator=(const ExplorerForm&) = delete;

    // Fills the tree with the drives, shows the form and logs where its nodes are.
    void Show();
    Ludrane::TSorvane& Tree() const;
    host::TListView& List() const { return *FList; }
    host::TForm& Form() const { return *FForm; }

  private:
    class LoggedTree;
    void ChangeDirectory(host::String NewDir);
    void DriveNotAvailable(host::String Dir);
    void ClickHandled();
    void LogNodes();
    void ShowStatus(const std::string& text);

    explorer::EventLog& FLog;
    std::unique_ptr<host::TForm> FForm;  // owns the tree and the list
    LoggedTree* FTree = nullptr;
    host::TListView* FList = nullptr;
};

}  // namespace formexplorer
