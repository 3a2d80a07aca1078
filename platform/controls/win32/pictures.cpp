// Bitmaps as device-independent bitmaps loaded by the system, image lists as the system's own,
// without masks: 32-bit pictures carry their transparency in their alpha channel.
#include <cstring>
#include <vector>

#include "controls/graphics.h"
#include "controls/win32/window.h"
#include "rtl/exceptions.h"

namespace host::widgetset::win32 {

namespace {

// Loads bitmap files into GDI bitmaps and turns pictures into entries of a native image list.
// LoadBitmapFile wraps the loaded handle in a TDibPicture, which owns it; TNativeImages::Add reads
// its pixels through PixelsOf, fits them to the list's image size, premultiplies them and has the
// image list copy the result. NativeImages lends the finished list's handle to native controls.
// The downcasts in Add and NativeImages are unchecked, so pictures and image lists must be the
// types created by the factories at the end.
class TDibPicture final : public TPicture {
  public:
    // Takes over the bitmap. With none, or one whose size cannot be read, the picture stays 0 by 0
    // and counts as empty.
    explicit TDibPicture(HBITMAP bitmap = nullptr) : FBitmap(bitmap) {
        BITMAP info{};
        if (bitmap && GetObjectA(bitmap, sizeof info, &info)) {
            FWidth = info.bmWidth;
            FHeight = info.bmHeight;
        }
    }
    ~TDibPicture() override {
        if (FBitmap) DeleteObject(FBitmap);
    }
    // A copy would delete the same GDI bitmap a second time.
    TDibPicture(const TDibPicture&) = delete;
    TDibPicture& operator=(const TDibPicture&) = delete;

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    bool Empty() const override { return !FBitmap || FWidth == 0 || FHeight == 0; }
    HBITMAP Bitmap() const { return FBitmap; }

  private:
    HBITMAP FBitmap;
    int FWidth = 0;
    int FHeight = 0;
};

// 32-bit pixels, the top row first.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height is how a bitmap header says that the top row comes first: 16 rows are
    // stored as -16.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The picture's pixels as 32-bit top-down rows with straight alpha. A picture without an alpha
// channel (fewer bits, or 32 bits whose alpha is zero everywhere) is opaque.
std::vector<uint32_t> PixelsOf(HBITMAP bitmap, int width, int height) {
    // The size must be the bitmap's own, since rows are copied by it. An empty picture gives an
    // empty vector.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info = TopDown32(width, height);
    DIBSECTION section{};
    // The full structure size comes back just for a DIB section; a device-dependent bitmap fills
    // no more than the smaller BITMAP part and takes the conversion path below.
    const bool dib = GetObjectA(bitmap, sizeof section, &section) == sizeof section;
    if (dib && section.dsBm.bmBitsPixel == 32 && section.dsBm.bmBits) {
        // Read straight from the section: conversions may drop the alpha byte.
        const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
        const bool bottomUp = section.dsBmih.biHeight > 0;
        for (int y = 0; y < height; ++y) {
            // Bottom-up storage is flipped: with a height of 10, output row 0 is read from stored
            // row 9.
            const int source = bottomUp ? height - 1 - y : y;
            std::memcpy(&pixels[static_cast<size_t>(y) * width],
                        bits + static_cast<size_t>(source) * section.dsBm.bmWidthBytes,
                        static_cast<size_t>(width) * 4);
        }
    } else {
        HDC screen = GetDC(nullptr);
        GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        // The converted pixels have no dependable alpha byte, so they are made opaque.
        for (uint32_t& p : pixels) p |= 0xFF000000u;
    }
    bool anyAlpha = false;
    // One pixel with some alpha is enough to take the channel as real, and zeros elsewhere then
    // stay transparent. If there is none, 0x00336699 becomes 0xFF336699; otherwise the picture
    // would be invisible.
    for (uint32_t p : pixels) anyAlpha |= (p >> 24) != 0;
    if (!anyAlpha)
        for (uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
}

class TNativeImages final : public TImages {
  public:
    // Room for 8 images at first, growing by 8.
    TNativeImages(int width, int height)
        : FWidth(width),
          FHeight(height),
          FList(ImageList_Create(width, height, ILC_COLOR32, 8, 8)) {}
    ~TNativeImages() override {
        if (FList) ImageList_Destroy(FList);
    }
    TNativeImages(const TNativeImages&) = delete;
    TNativeImages& operator=(const TNativeImages&) = delete;

    // Appends exactly one image or throws. Larger pictures are cropped, not scaled, and an empty
    // picture adds a fully transparent image.
    void Add(const TPicture& picture) override {
        const auto& source = static_cast<const TDibPicture&>(picture);
        const std::vector<uint32_t> pixels =
            PixelsOf(source.Bitmap(), source.Width(), source.Height());
        // One image of the list's size: the top-left corner, transparent where the picture is
        // smaller, premultiplied as the system blends it.
        BITMAPINFO info = TopDown32(FWidth, FHeight);
        void* bits = nullptr;
        // The section has the list's exact image size because ImageList_Add cuts a wider bitmap
        // into several images, which would shift the index of those that follow.
        HBITMAP image = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!image) throw Exception("Failed to add image: out of system resources");
        auto* out = static_cast<uint32_t*>(bits);
        for (int y = 0; y < FHeight; ++y) {
            for (int x = 0; x < FWidth; ++x) {
                uint32_t p = 0;
                if (x < source.Width() && y < source.Height())
                    p = pixels[static_cast<size_t>(y) * source.Width() + x];
                out[static_cast<size_t>(y) * FWidth + x] = Premultiplied(p);
            }
        }
        const int index = ImageList_Add(FList, image, nullptr);
        // The list keeps its own copy of the pixels. Deleting before the test frees the bitmap on
        // the failing path too.
        DeleteObject(image);
        if (index < 0) throw Exception("Failed to add image: out of system resources");
    }

    int Count() const override { return ImageList_GetImageCount(FList); }
    void Clear() override { ImageList_RemoveAll(FList); }
    HIMAGELIST List() const { return FList; }

  private:
    static uint32_t Premultiplied(uint32_t p) {
        const uint32_t a = p >> 24;
        // Adding 127 rounds to the nearest value: alpha 128 turns 255 into 128 and 100 into 50, so
        // 0x80FF6400 becomes 0x80803200. Alpha 255 leaves a colour as it is, and alpha 0 gives
        // zero.
        auto scale = [a](uint32_t c) { return (c * a + 127) / 255; };
        return (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) |
               scale(p & 0xFF);
    }

    int FWidth;
    int FHeight;
    HIMAGELIST FList;
};

// The system's text without its trailing line break, so it can end a longer sentence. If the
// system has no text for code 1234, the result is "System error 1234." instead.
String SystemMessage(DWORD error) {
    char text[512] = {};
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
    return length ? String(text, length) : "System error " + std::to_string(error) + ".";
}

}  // namespace

// The handle is borrowed: it is destroyed with the TNativeImages behind it. A null image list
// gives a null handle.
HIMAGELIST NativeImages(const TImageList* images) {
    return images ? static_cast<const TNativeImages&>(images->Images()).List() : nullptr;
}

}  // namespace host::widgetset::win32

namespace host::widgetset {

std::unique_ptr<TPicture> CreatePicture() {
    return std::make_unique<win32::TDibPicture>();
}

std::unique_ptr<TPicture> LoadBitmapFile(const String& fileName) {
    // The system's loader tells no missing file from a damaged one: open it first.
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Read before the message is put together, since later calls may replace the thread's last
        // error.
        const DWORD error = GetLastError();
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + win32::SystemMessage(error));
    }
    CloseHandle(file);
    // Zero sizes keep the file's own dimensions. LR_CREATEDIBSECTION keeps its pixel format as
    // well, which lets PixelsOf read the alpha bytes directly.
    auto bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, fileName.c_str(), IMAGE_BITMAP, 0, 0,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!bitmap) throw EInvalidGraphic("Bitmap image is not valid: \"" + fileName + "\"");
    return std::make_unique<win32::TDibPicture>(bitmap);
}

std::unique_ptr<TImages> CreateImages(int width, int height) {
    return std::make_unique<win32::TNativeImages>(width, height);
}

}  // namespace host::widgetset
