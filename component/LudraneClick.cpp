// TSorvane: expansion one level ahead, the click handling and the folder statistics.
#include "Ludrane.h"
#include "LudraneDetail.h"

namespace Ludrane {

using detail::SearchCloser;
using detail::SearchMaskOf;

void TSorvane::Expand(host::TTreeNode* Node) {
    const TAliveToken alive = FAlive;
    host::TTreeNodes* items = Items();
    const uint64_t stamp = items->DeletionStamp();
    host::TTreeView::Expand(Node);  // OnExpanded comes before any folder is added
    // Its handler may have destroyed the control or deleted the node.
    if (!*alive || items->DeletionStamp() != stamp || !Node) return;
    if (!Node->Parent()) return;  // execute loaded two levels below every drive

    // A child that has children already counts as loaded and is left alone. A fill lets
    // handlers run; once they deleted nodes the walk cannot go on from a child that may be gone.
    for (host::TTreeNode* child = Node->getFirstChild(); child; child = Node->GetNextChild(child)) {
        if (child->HasChildren()) continue;
        const String path = GetFullTreePathName(child);
        if (HasSubDirectories(path) && !FillSubDirectories(child, path)) return;
    }
}

void TSorvane::WndProc(host::TMessage& Message) {
    if (!ComponentState().Contains(host::csDesigning) && Message.Msg == host::WM_LBUTTONUP &&
        Selected()) {
        if (!HandleLeftButtonUp()) return;  // a handler destroyed the control
    }
    host::TTreeView::WndProc(Message);
}

// Makes the selected node's folder current, counts it, tells the application and lists it.
// Any failure on the way becomes OnDriveNotAvailable; an exception of that handler leaves.
// False when a handler destroyed the control.
bool TSorvane::HandleLeftButtonUp() {
    const TAliveToken alive = FAlive;  // our own reference: the control's goes with it
    const String path = GetFullTreePathName(Selected());
    bool failed = false;
    try {
        host::ChDir(path);
        FCurrentDirectory = path;
        CountFiles();
        if (FOnChangeDirectory) {
            // Called through a copy: the handler may reassign the event or destroy the control,
            // and either would free the handler while it runs.
            const TChangeDirectory handler = FOnChangeDirectory;
            handler(path);
            if (!*alive) return false;
        }
        if (FListOptions.Contains(doShowFileList)) ListFiles();
    } catch (...) {
        if (!*alive) return false;
        failed = true;
    }
    if (failed && FOnDriveNotAvailable) {
        const TDriveNotAvailable handler = FOnDriveNotAvailable;
        handler(path);
        if (!*alive) return false;
    }
    return true;
}

void TSorvane::CountFiles() {
    FTotalSize = 0;
    int32_t count = 0;
    // Before the first click there is no folder to count: nothing is counted, rather than the
    // root of whatever drive is current.
    if (!FCurrentDirectory.empty()) {
        int64_t total = 0;
        host::TSearchRec rec;
        SearchCloser closer(rec);
        for (int result = host::FindFirst(SearchMaskOf(FCurrentDirectory), host::faAnyFile, rec);
             result == 0; result = host::FindNext(rec)) {
            if (rec.Attr & host::faDirectory) continue;
            ++count;
            total += rec.Size;
        }
        FTotalSize = total;
    }
    FFileCount = count;
}

}  // namespace Ludrane
