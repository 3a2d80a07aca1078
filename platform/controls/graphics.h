#pragma once
// Bitmaps and image lists.
#include <cstdint>
#include <memory>
#include <vector>

#include "classes/classes.h"

namespace host {

namespace widgetset {
class TPicture;  // private to the library
class TImages;
}  // namespace widgetset

class TBitmap : public TPersistent {
  public:
    TBitmap();
    ~TBitmap() override;

    // Reads FileName (relative names against the current directory), replacing the picture.
    // EFOpenError when the file cannot be opened, EInvalidGraphic when it holds no bitmap.
    void LoadFromFile(const String& FileName);
    int Width() const;
    int Height() const;
    bool Empty() const;
    // The picture, for the widget set.
    const widgetset::TPicture& Picture() const { return *FPicture; }
    widgetset::TPicture& Picture() { return *FPicture; }

  private:
    std::unique_ptr<widgetset::TPicture> FPicture;
};

// Images of one size, 16 by 16 pixels by default.
class TImageList : public TComponent {
  public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;

    // Copies the bitmap's current picture as one new image; returns its index (0, 1, 2 ...).
    // No mask: the picture is used as it is. A picture of another size keeps its top-left
    // 16x16 pixels (padded with transparent pixels when smaller). Exception for an empty bitmap.
    int Add(TBitmap* Image, TBitmap* Mask);
    int Count() const;
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The images, for the widget set.
    const widgetset::TImages& Images() const { return *FImages; }
    // Raised (after the change) whenever images are added or removed.
    TNotifyEvent OnChange;
    void Clear();
    // Grows with every change of the images (views compare it to drop cached icons).
    uint64_t ChangeStamp() const { return FChangeStamp; }

    const TClassInfo& ClassType() const override;
    static const TClassInfo& StaticClassType();

  private:
    int FWidth = 16;
    int FHeight = 16;
    uint64_t FChangeStamp = 0;
    std::unique_ptr<widgetset::TImages> FImages;
};

}  // namespace host
