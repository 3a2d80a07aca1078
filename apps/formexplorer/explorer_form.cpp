/*
 * Builds a form with the folder tree on the left and a report list on the right, and writes what
 * happens in them to an event log. The constructor wires the tree to the list and to two event
 * handlers; Show runs the tree and logs the window, the drives and the nodes. From then on the
 * tree drives everything: LoggedTree lets TSorvane handle a message or an expansion first and then
 * calls back into the form. Status texts go to both the form's caption and the log.
 */
#include "explorer_form.h"

namespace formexplorer {

namespace {

constexpr int kLoggedNames = 20;  // as many names as the desktop explorer logs of a listing
constexpr int kTreeWidth = 280;
constexpr int kListWidth = 440;
constexpr int kHeight = 420;
constexpr const char* kTitle = "Ludrane Explorer";

std::string SizeText(int64_t bytes) {
    // Only exactly 1 takes the singular: "0 bytes", "1 byte", "2 bytes".
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

// The package's tree with two hooks of the application's: the list is logged once a click's
// handling has filled it, and the nodes' places once an expansion has added rows.
class ExplorerForm::LoggedTree : public Ludrane::TSorvane {
  public:
    LoggedTree(host::TComponent* owner, ExplorerForm& form) : TSorvane(owner), FForm(form) {}

    void WndProc(host::TMessage& Message) override {
        // Read before the inherited call, since Message is passed by reference and its handling
        // may change it. Every left release counts, even one that enters no folder, so a List line
        // can repeat rows already logged.
        const bool release = Message.Msg == host::WM_LBUTTONUP;
        TSorvane::WndProc(Message);
        if (release) FForm.ClickHandled();
    }

  protected:
    void Expand(host::TTreeNode* Node) override {
        TSorvane::Expand(Node);
        FForm.LogNodes();
    }

  private:
    ExplorerForm& FForm;
};

ExplorerForm::ExplorerForm(explorer::EventLog& log)
    : FLog(log), FForm(std::make_unique<host::TForm>(nullptr)) {
    FForm->SetCaption(kTitle);
    FForm->SetBounds(0, 0, kTreeWidth + kListWidth, kHeight);
    // The tree and the list are given the form as their owner, and nothing here deletes them. The
    // list begins at x = 280, where the tree ends, and together they fill the form's width of 720.
    FTree = new LoggedTree(FForm.get(), *this);
    FTree->SetParent(FForm.get());
    FTree->SetBounds(0, 0, kTreeWidth, kHeight);
    FList = new host::TListView(FForm.get());
    FList->SetParent(FForm.get());
    FList->SetBounds(kTreeWidth, 0, kListWidth, kHeight);
    FList->SetViewStyle(host::TViewStyle::vsReport);
    FList->AddColumn("Name", 200);
    FList->AddColumn("Size", 90, host::TAlignment::taRightJustify);
    FList->AddColumn("Modified", 140);
    FLog.Write({"Columns", "Name", "Size", "Modified"});
    FTree->SetListView(FList);
    FTree->SetListOptions({Ludrane::doShowFileList, Ludrane::doShowFileName,
                           Ludrane::doShowFileSize, Ludrane::doShowFileDate});
    FTree->SetFileDateTimeMask("yyyy-mm-dd hh:nn");
    FTree->SetOnChangeDirectory(Ludrane::TChangeDirectory(this, &ExplorerForm::ChangeDirectory));
    FTree->SetOnDriveNotAvailable(
        Ludrane::TDriveNotAvailable(this, &ExplorerForm::DriveNotAvailable));
}

ExplorerForm::~ExplorerForm() = default;

Ludrane::TSorvane& ExplorerForm::Tree() const {
    return *FTree;
}

void ExplorerForm::Show() {
    FForm->Show();
    // Must run before the drives are read from the tree below.
    FTree->execute();
    FLog.Write({"Window", std::to_string(FForm->Left()), std::to_string(FForm->Top()),
                std::to_string(FForm->Width()), std::to_string(FForm->Height())});
    std::vector<std::string> drives{"Drives"};
    // Goes along the top level only, whatever is expanded, so the line holds drives and no
    // folders.
    for (host::TTreeNode* node = FTree->Items()->GetFirstNode(); node;
         node = node->getNextSibling())
        drives.push_back(node->Text());
    FLog.Write(drives);
    LogNodes();
    ShowStatus("Click a folder");
}

void ExplorerForm::ChangeDirectory(host::String NewDir) {
    FLog.Write({"OnChangeDirectory", NewDir, std::to_string(FTree->FileCount()),
                std::to_string(FTree->TotalSize())});
    ShowStatus(NewDir + ": " + std::to_string(FTree->FileCount()) + " files, " +
               SizeText(FTree->TotalSize()));
}

void ExplorerForm::DriveNotAvailable(host::String Dir) {
    FLog.Write({"OnDriveNotAvailable", Dir});
    // The rows of the folder before would pass for this one's.
    FList->Items()->Clear();
    ShowStatus("Drive not available: " + Dir);
}

void ExplorerForm::ClickHandled() {
    host::TListItems* items = FList->Items();
    // The count is that of the whole list, while the names stop at kLoggedNames: 35 rows log "35"
    // and the first 20 captions.
    std::vector<std::string> fields{"List", std::to_string(items->Count())};
    for (int i = 0; i < items->Count() && i < kLoggedNames; ++i)
        fields.push_back(items->Item(i)->Caption());
    FLog.Write(fields);
}

// Where each node in sight is, in the form's client coordinates, with its level and caption:
// "Node LEVEL X Y WIDTH HEIGHT CAPTION".
void ExplorerForm::LogNodes() {
    // A stack in place of recursion. The sibling is pushed before the first child, so the child
    // comes off first and the nodes are logged from top to bottom: an open C: holding Alpha, next
    // to D:, gives C:, Alpha, D:. Null pointers may be pushed, for an empty tree or a last
    // sibling, and are dropped when they come off.
    std::vector<host::TTreeNode*> open{FTree->Items()->GetFirstNode()};
    while (!open.empty()) {
        host::TTreeNode* node = open.back();
        open.pop_back();
        if (!node) continue;
        open.push_back(node->getNextSibling());
        int x = 0, y = 0, width = 0, height = 0;
        // NodeRect counts from the tree's corner, hence the added Left and Top. A node without a
        // rectangle gets no line, but its siblings and open children are still visited, as they
        // may be in sight.
        if (FTree->NodeRect(node, x, y, width, height))
            FLog.Write({"Node", std::to_string(node->Level()), std::to_string(FTree->Left() + x),
                        std::to_string(FTree->Top() + y), std::to_string(width),
                        std::to_string(height), node->Text()});
        if (node->Expanded()) open.push_back(node->getFirstChild());
    }
}

void ExplorerForm::ShowStatus(const std::string& text) {
    FForm->SetCaption(std::string(kTitle) + " - " + text);
    FLog.Write({"Status", text});
}

}  // namespace formexplorer
