// TSorvane: construction, destruction, the linked list view and the class's type information.
#include "Ludrane.h"

#include "LudraneDetail.h"
#include "classes/typinfo.h"

namespace Ludrane {

namespace {

// Read by bare name from the current directory, in image-index order: 0 closed folder,
// 1 open folder, 2 hard disk, 3 network drive, 4 CD-ROM.
constexpr const char* ImageFiles[] = {"folderclosed.bmp", "folderopen.bmp", "harddisk.bmp",
                                      "shareddrive.bmp", "cdrom.bmp"};

}  // namespace

TSorvane::TSorvane(host::TComponent* AOwner) : host::TTreeView(AOwner) {
    FImageList = new host::TImageList(this);
    FBitmap = std::make_unique<host::TBitmap>();
    // A file that cannot be read ends construction with the bitmap's own exception; the
    // members and bases are then destroyed, the image list with its owner's base.
    if (!ComponentState().Contains(host::csDesigning)) {
        for (const char* file : ImageFiles) {
            FBitmap->LoadFromFile(file);
            FImageList->Add(FBitmap.get(), nullptr);
        }
    }
    SetImages(FImageList);
    FVersion = "1.0";
    FFileDateTimeMask = "mm/dd/yyyy hh:mm:ss";
}

TSorvane::~TSorvane() {
    // Work still under way further up the stack (a rebuild, a fill, a click whose handler
    // destroys the control) sees this and touches nothing of the control again.
    *FAlive = false;
    DestroyComponents();  // the image list (the list view link goes with the base)
    FBitmap.reset();
}

void TSorvane::SetListView(host::TListView* Value) {
    if (Value == FListView) return;
    if (FListView) FListView->RemoveFreeNotification(this);
    FListView = Value;
    // Watched so that a list view destroyed while still linked unlinks itself.
    if (FListView) FListView->FreeNotification(this);
}

void TSorvane::SetCurrentDirectory(int32_t) {}

void TSorvane::Notification(host::TComponent* AComponent, host::TOperation Operation) {
    host::TTreeView::Notification(AComponent, Operation);
    if (Operation != host::TOperation::opRemove) return;
    if (AComponent == FListView) FListView = nullptr;
    if (AComponent == FImageList) FImageList = nullptr;
}

const host::TClassInfo& TSorvane::ClassType() const {
    return StaticClassType();
}

const host::TClassInfo& TSorvane::StaticClassType() {
    static const host::TClassInfo info{
        .ClassName = "TSorvane",
        .UnitName = "Ludrane",
        .Parent = &host::TTreeView::StaticClassType(),
        .Create = [](host::TComponent* owner) -> host::TComponent* { return new TSorvane(owner); },
    };
    return info;
}

namespace detail {

host::String NormaliseFolderName(const host::String& Name) {
    host::String caption = host::LowerCase(Name);
    if (!caption.empty()) caption[0] = host::UpCase(caption[0]);
    return caption;
}

host::String SearchMaskOf(const host::String& Folder) {
    host::String mask;
    mask.reserve(Folder.size() + 4);
    mask += Folder;
    if (mask.empty() || mask.back() != '\\') mask += '\\';
    mask += "*.*";
    return mask;
}

}  // namespace detail

}  // namespace Ludrane
