/*
 * Backs bitmaps and image lists with picture objects of the widget set. A bitmap's picture goes
 * into the list through Add, and each change to the list moves the stamp on before OnChange is
 * raised.
 */
#include "controls/graphics.h"

#include "classes/typinfo.h"
#include "controls/widgetset.h"

namespace host {

TBitmap::TBitmap() : FPicture(widgetset::CreatePicture()) {}
// Defined here because unique_ptr needs the complete TPicture to delete it; the header only
// declares that class.
TBitmap::~TBitmap() = default;

void TBitmap::LoadFromFile(const String& FileName) {
    FPicture = widgetset::LoadBitmapFile(FileName);  // the old picture stays on a failure
}

int TBitmap::Width() const {
    return FPicture->Width();
}
int TBitmap::Height() const {
    return FPicture->Height();
}
bool TBitmap::Empty() const {
    return FPicture->Empty();
}

// ---- image list ----

TImageList::TImageList(TComponent* AOwner)
    : TComponent(AOwner), FImages(widgetset::CreateImages(FWidth, FHeight)) {}
TImageList::~TImageList() = default;

int TImageList::Add(TBitmap* Image, TBitmap* /*Mask*/) {
    if (!Image || Image->Empty()) throw Exception("Failed to add image: the bitmap is empty");
    FImages->Add(Image->Picture());
    ++FChangeStamp;
    if (OnChange) OnChange(this);
    return Count() - 1;
}

int TImageList::Count() const {
    return FImages->Count();
}

void TImageList::Clear() {
    // Clearing an empty list neither moves the stamp nor raises OnChange.
    if (FImages->Count() == 0) return;
    FImages->Clear();
    ++FChangeStamp;
    if (OnChange) OnChange(this);
}

const TClassInfo& TImageList::ClassType() const {
    return StaticClassType();
}
const TClassInfo& TImageList::StaticClassType() {
    // Built on the first call, so the parent's info is ready whatever the order of static
    // initialisation.
    static const TClassInfo info{
        .ClassName = "TImageList",
        .UnitName = "ImgList",
        .Parent = &TComponent::StaticClassType(),
        .Create = [](TComponent* owner) -> TComponent* { return new TImageList(owner); }};
    return info;
}

}  // namespace host
