// libFuzzer target for the 32-bit bitmap reader: any bytes as a 32-bit bitmap file either give
// a picture whose size the header names, or fail with EInvalidGraphic and keep the old one.
#include <QImage>

#include "controls/graphics.h"
#include "controls/qt/qtcontrols.h"
#include "fuzz_support.h"
#include "rtl/exceptions.h"

namespace {

const char* const kTarget = "bitmap";

int32_t Int32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every input is a 32-bit bitmap as far as its depth goes: other depths are Qt's to read.
    std::string bytes = fuzz::Text(data, size);
    if (bytes.size() < 54) bytes.resize(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    bytes[28] = 32;
    bytes[29] = 0;
    const char* file = fuzz::WriteInputFile(kTarget, bytes.data(), bytes.size());
    host::TBitmap bitmap;
    host::qt::SetImage(bitmap, QImage(3, 5, QImage::Format_RGB32));
    try {
        bitmap.LoadFromFile(file);
    } catch (const host::EInvalidGraphic&) {
        if (bitmap.Width() != 3 || bitmap.Height() != 5)
            fuzz::Fail(kTarget, "a failed read changed the picture");
        return 0;
    } catch (const std::exception& e) {
        fuzz::Fail(kTarget, std::string("unexpected failure: ") + e.what());
    }
    // A core header (the oldest layout) is Qt's to read, with sizes of its own layout.
    if (Int32At(bytes, 14) == 12) return 0;
    const int32_t height = Int32At(bytes, 22);
    if (bitmap.Width() != Int32At(bytes, 18) || bitmap.Height() != (height < 0 ? -height : height))
        fuzz::Fail(kTarget, "the picture's size differs from the header's");
    return 0;
}
