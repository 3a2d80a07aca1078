// TSorvane: building the tree from the drives and their folders, and the node path rule.
//
// Re-entry. The root scan of execute and every fill of subfolders let the application handle
// pending messages after each directory entry, so handlers run in the middle of that work. The
// rule that keeps it from touching freed memory or looping:
//   - an execute called while a rebuild is under way is ignored;
//   - a fill stops as soon as any node of the tree was deleted while handlers ran (the tree's
//     deletion stamp moved), since the node it fills may be gone; execute stops the same way,
//     and so does Expand's walk over the children;
//   - a control destroyed while handlers ran is never touched again: the alive token, shared
//     with the work under way, turns false in the destructor and is checked after every turn
//     of the message loop and after every call that raises an event (clearing the tree raises
//     OnChange); on the way out only global state (cursor, error mode) is restored;
//   - a list view destroyed by a handler unlinks itself through its free notification.
#include <cstring>

#include "Ludrane.h"
#include "LudraneDetail.h"
#include "kernel/windows.h"

namespace Ludrane {

using detail::DefaultCursorAtExit;
using detail::IsDotEntry;
using detail::NormaliseFolderName;
using detail::ScopeExit;
using detail::SearchCloser;
using detail::SearchMaskOf;

namespace {

constexpr int ClosedFolderImage = 0;
constexpr int OpenFolderImage = 1;
constexpr int HardDiskImage = 2;
constexpr int NetworkDriveImage = 3;
constexpr int CDROMImage = 4;

constexpr host::DWORD DriveStringsSize = 256;

// Lets handlers run; false when they destroyed the control or deleted any node, after which
// nothing held across the call may be used.
bool LetHandlersRun(const std::shared_ptr<bool>& alive, host::TTreeNodes* items, uint64_t stamp) {
    host::Application->ProcessMessages();
    return *alive && items->DeletionStamp() == stamp;
}

// Each drive string takes four bytes (letter, colon, backslash, NUL); the list ends with a NUL
// where the next entry would start.
void ParseDriveStrings(const char (&buffer)[DriveStringsSize], host::TStringList& drives) {
    for (host::DWORD i = 0; i < DriveStringsSize; i += 4) {
        if (buffer[i] == '\0') break;
        drives.Add(host::UpperCase(host::String(buffer + i, 2)));
    }
}

void SetNodeImages(host::TTreeNode* node, int image, int selected) {
    node->SetImageIndex(image);
    node->SetSelectedIndex(selected);
}

// Caption and images of a drive node that is captioned with its drive name.
void ApplyDriveType(host::TTreeNode* node, const host::String& driveName, host::UINT type,
                    const host::String& label) {
    if (type < host::DRIVE_REMOTE) {
        SetNodeImages(node, HardDiskImage, HardDiskImage);
        host::String caption = node->Text();
        if (driveName == "A:")
            caption += " Floppy Disk";
        else if (type == host::DRIVE_REMOVABLE)
            caption += " Removable Disk";
        caption += ' ';
        caption += label;  // an empty label leaves the caption ending in the space
        node->SetText(caption);
    } else if (type == host::DRIVE_REMOTE) {
        SetNodeImages(node, NetworkDriveImage, NetworkDriveImage);
    } else if (type == host::DRIVE_CDROM) {
        SetNodeImages(node, CDROMImage, CDROMImage);
        node->SetText(node->Text() + " CD-ROM");
    }
    // Any other type (a RAM disk among them) keeps a new node's images and the bare name.
}

// Sets the critical-error mode for one volume query and restores the earlier mode on every
// way out.
class FailCriticalErrors {
  public:
    FailCriticalErrors() : FSaved(host::SetErrorMode(host::SEM_FAILCRITICALERRORS)) {}
    ~FailCriticalErrors() { host::SetErrorMode(FSaved); }
    FailCriticalErrors(const FailCriticalErrors&) = delete;
    FailCriticalErrors& operator=(const FailCriticalErrors&) = delete;

  private:
    host::UINT FSaved;
};

}  // namespace

void TSorvane::execute() {
    if (FRebuilding) return;  // a handler run by the rebuild under way asked for another
    const TAliveToken alive = FAlive;
    FRebuilding = true;
    ScopeExit endRebuild([&] {
        if (*alive) FRebuilding = false;
    });

    char buffer[DriveStringsSize];
    std::memset(buffer, 0, sizeof buffer);
    // A failed query, or one that needs a larger buffer, counts as a machine without drives.
    const host::DWORD written = host::GetLogicalDriveStringsA(DriveStringsSize, buffer);
    if (written == 0 || written > DriveStringsSize) buffer[0] = '\0';

    auto driveList = std::make_unique<host::TStringList>();
    auto folderList = std::make_unique<host::TStringList>();
    ParseDriveStrings(buffer, *driveList);

    host::TTreeNodes* items = Items();
    items->BeginUpdate();
    ScopeExit release([&] {
        if (*alive) items->EndUpdate();
        driveList.reset();
        folderList.reset();
    });
    items->Clear();  // raises OnChange at once when a node was selected
    if (!*alive) return;
    const uint64_t stamp = items->DeletionStamp();
    for (const String& driveName : *driveList)
        if (!AddDriveToTree(driveName, *folderList, alive, stamp)) return;
}

// One drive node with its first-level folders, sorted, and their subfolders. False when
// handlers destroyed the control or deleted nodes, which ends the rebuild.
bool TSorvane::AddDriveToTree(const String& DriveName, host::TStringList& Folders,
                              const TAliveToken& Alive, uint64_t Stamp) {
    host::TTreeNodes* items = Items();
    const host::UINT type = host::GetDriveTypeA(DriveName.c_str());
    const String label = VolumeID(DriveName[0]);
    host::TTreeNode* drive = items->Add(nullptr, DriveName);
    ApplyDriveType(drive, DriveName, type, label);

    {
        host::TSearchRec rec;
        SearchCloser closer(rec);
        int result = host::FindFirst(DriveName + "\\*.*", host::faDirectory, rec);
        // Gathered as they come and sorted once at the end, which keeps the first of names
        // equal apart from case as adding to a sorted list would, at a fraction of the memory.
        Folders.SetSorted(false);
        Folders.Clear();
        // Every entry the root search delivers is taken, "." and ".." included when it gives
        // them; a drive's root normally gives neither.
        while (result == 0) {
            if (rec.Attr & host::faDirectory) Folders.Add(NormaliseFolderName(rec.Name));
            result = host::FindNext(rec);
            if (!LetHandlersRun(Alive, items, Stamp)) return false;
        }
        Folders.SetSorted(true);
    }

    for (const String& name : Folders) {
        host::TTreeNode* folder = items->AddChild(drive, name);
        SetNodeImages(folder, ClosedFolderImage, OpenFolderImage);
        const String path = GetFullTreePathName(folder);
        if (HasSubDirectories(path) && !FillSubDirectories(folder, path)) return false;
    }
    return true;
}

String TSorvane::VolumeID(char DriveChar) {
    FailCriticalErrors quiet;
    char label[host::MAX_PATH + 1];
    label[0] = '\0';
    const char root[] = {DriveChar, ':', '\\', '\0'};
    host::DWORD maxComponentLength = 0;
    host::DWORD fileSystemFlags = 0;
    String result;
    if (host::GetVolumeInformationA(root, label, sizeof label, nullptr, &maxComponentLength,
                                    &fileSystemFlags, nullptr, 0))
        result.assign(label, strnlen(label, sizeof label));
    // Compared unsigned: every byte from 'a' up, 0x80 to 0xFF included, counts as lower case.
    if (static_cast<unsigned char>(DriveChar) >= static_cast<unsigned char>('a'))
        return host::AnsiLowerCaseFileName(result);
    return host::AnsiUpperCaseFileName(result);
}

String TSorvane::GetFullTreePathName(host::TTreeNode* Node) {
    if (!Node) return String();
    if (!Node->Parent()) return Node->Text().substr(0, 2) + '\\';  // a drive node gives its root

    // The drive, then the captions of the ancestors below the drive node, each followed by a
    // backslash, then the node's own caption: measured on the way up to the drive node, then
    // written from the end.
    size_t length = Node->Text().size();
    host::TTreeNode* top = Node->Parent();
    for (; top->Parent(); top = top->Parent()) length += top->Text().size() + 1;
    String drive = top->Text().substr(0, 2);
    drive += '\\';
    length += drive.size();
    String path(length, '\\');
    size_t end = length;
    auto putBefore = [&](const String& text) {
        end -= text.size();
        text.copy(path.data() + end, text.size());
    };
    putBefore(Node->Text());
    for (host::TTreeNode* p = Node->Parent(); p->Parent(); p = p->Parent()) {
        --end;  // the backslash after this ancestor's caption is already in place
        putBefore(p->Text());
    }
    drive.copy(path.data(), drive.size());
    return path;
}

host::TTreeNode* TSorvane::GetUltimateParent(host::TTreeNode* Node) {
    if (!Node) return nullptr;
    while (Node->Parent()) Node = Node->Parent();
    return Node;
}

bool TSorvane::HasSubDirectories(const String& Path) {
    if (Path.empty()) return false;
    host::TSearchRec rec;
    SearchCloser closer(rec);
    for (int result = host::FindFirst(SearchMaskOf(Path), host::faDirectory, rec); result == 0;
         result = host::FindNext(rec)) {
        if ((rec.Attr & host::faDirectory) && !IsDotEntry(rec.Name)) return true;
    }
    return false;
}

void TSorvane::AddSubDirectoriesToTree(host::TTreeNode* Node) {
    FillSubDirectories(Node);
}

// Appends one level of subfolders below Node, in the order of the search. False when handlers
// destroyed the control or deleted nodes while it ran, which the caller must heed too.
bool TSorvane::FillSubDirectories(host::TTreeNode* Node) {
    return !Node || FillSubDirectories(Node, GetFullTreePathName(Node));
}

bool TSorvane::FillSubDirectories(host::TTreeNode* Node, const String& Path) {
    host::Screen->SetCursor(host::crHourGlass);
    DefaultCursorAtExit cursor;
    const TAliveToken alive = FAlive;
    host::TTreeNodes* items = Items();
    const uint64_t stamp = items->DeletionStamp();

    // A drive node's path already ends in a backslash, so its mask gets no second one.
    host::TSearchRec rec;
    SearchCloser closer(rec);
    int result = host::FindFirst(SearchMaskOf(Path), host::faDirectory, rec);
    while (result == 0) {
        if ((rec.Attr & host::faDirectory) && !IsDotEntry(rec.Name)) {
            host::TTreeNode* child = items->AddChild(Node, NormaliseFolderName(rec.Name));
            SetNodeImages(child, ClosedFolderImage, OpenFolderImage);
        }
        result = host::FindNext(rec);
        if (!LetHandlersRun(alive, items, stamp)) return false;
    }
    return true;
}

}  // namespace Ludrane
