#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "controls/qt/qtcontrols.h"
#include "controls/widgetset.h"
#include "kernel/drive_wait.h"
#include "kernel/drives.h"
#include "kernel/paths.h"

namespace host::qt {

namespace {

// Drive paths (C:\dir\file.bmp, dir\file.bmp) go through the drive table; a plain name is a
// host path, relative names against the process's working directory, which ChDir keeps in
// step with the current directory.
String HostFileName(const String& fileName) {
    bool drivePath = fileName.size() >= 2 && fileName[1] == ':';
    if (drivePath || fileName.find('\\') != String::npos) {
        if (auto resolved = ResolveDrivePath(fileName)) return resolved->Path;
    }
    return fileName;
}

[[noreturn]] void RaiseOpenError(const String& fileName, int error) {
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}

// Reads the file into bytes; 0 or an errno value.
int ReadHostFile(const String& fileName, QByteArray& bytes) {
    String path = HostFileName(fileName);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    std::ifstream in(path, std::ios::binary);
    if (!in) return errno ? errno : EACCES;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return errno ? errno : EIO;
    bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    return 0;
}

// The drive a file name lies on: a drive path's own, else the current directory's; none when
// it lies on no drive.
const TDriveEntry* DriveOfFile(const String& fileName) {
    const bool drivePath = fileName.size() >= 2 && fileName[1] == ':';
    const String where = drivePath ? fileName : CurrentDirectoryPath();
    return where.size() >= 2 && where[1] == ':' ? FindDrive(where[0]) : nullptr;
}

uint32_t ReadLE(const QByteArray& bytes, qsizetype at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// One channel of a pixel through its bit mask, scaled to 0..255; `missing` without a mask.
int Channel(uint32_t pixel, uint32_t mask, int missing) {
    if (!mask) return missing;
    int shift = 0;
    while (!((mask >> shift) & 1u)) ++shift;
    const uint64_t max = mask >> shift;
    return static_cast<int>((static_cast<uint64_t>((pixel & mask) >> shift) * 255 + max / 2) / max);
}

// A 32-bit bitmap with its alpha channel, as image lists draw them: bit fields with an alpha
// mask (the version 4 and 5 headers), or plain 32-bit pixels whose fourth byte is alpha unless
// every pixel leaves it 0. Other depths are not read here (false); a damaged 32-bit file gives
// a null image.
bool ReadBitmap32(const QByteArray& bytes, QImage& image) {
    constexpr qsizetype FileHeader = 14;
    constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;
    if (bytes.size() < FileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    constexpr uint32_t CoreHeader = 12;  // the oldest layout, with 16-bit sizes
    const uint32_t infoSize = ReadLE(bytes, 14, 4);
    image = QImage();
    // No layout has a header between the core one and the 40-byte one: the file is damaged,
    // whatever its other bytes say.
    if (infoSize != CoreHeader && infoSize < 40) return true;
    if (infoSize == CoreHeader || ReadLE(bytes, 28, 2) != 32) return false;
    const qsizetype infoEnd = FileHeader + static_cast<qsizetype>(infoSize);
    const int32_t width = static_cast<int32_t>(ReadLE(bytes, 18, 4));
    const int32_t rawHeight = static_cast<int32_t>(ReadLE(bytes, 22, 4));
    const uint32_t compression = ReadLE(bytes, 30, 4);
    const uint32_t offset = ReadLE(bytes, 10, 4);
    constexpr int32_t Largest = 1 << 14;
    if (infoEnd > bytes.size() || width <= 0 || width > Largest || rawHeight == 0 ||
        rawHeight < -Largest || rawHeight > Largest)
        return true;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;

    uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};  // r g b a
    bool alphaUnlessAllZero = compression == BI_RGB;
    if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
        // The masks sit inside a larger header, else right after the plain one.
        const int count = compression == BI_ALPHABITFIELDS || infoSize >= 56 ? 4 : 3;
        const qsizetype at = 54;
        if (at + 4 * count > bytes.size()) return true;
        for (int i = 0; i < 4; ++i) masks[i] = i < count ? ReadLE(bytes, at + 4 * i, 4) : 0;
    } else if (compression != BI_RGB) {
        return true;
    }
    const qsizetype rowBytes = static_cast<qsizetype>(width) * 4;
    if (offset < static_cast<uint32_t>(infoEnd) ||
        static_cast<qsizetype>(offset) + rowBytes * height > bytes.size())
        return true;

    QImage decoded(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        const qsizetype row = offset + rowBytes * (topDown ? y : height - 1 - y);
        auto* line = reinterpret_cast<QRgb*>(decoded.scanLine(y));
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = ReadLE(bytes, row + 4 * x, 4);
            const int alpha = Channel(pixel, masks[3], 255);
            anyAlpha |= alpha != 0;
            line[x] = qRgba(Channel(pixel, masks[0], 0), Channel(pixel, masks[1], 0),
                            Channel(pixel, masks[2], 0), alpha);
        }
    }
    if (!masks[3] || (alphaUnlessAllZero && !anyAlpha))
        decoded = decoded.convertToFormat(QImage::Format_RGB32);
    image = std::move(decoded);
    return true;
}

QByteArray ReadWholeFile(const String& fileName) {
    QByteArray bytes;
    const TDriveEntry* drive = DriveOfFile(fileName);
    int error = 0;
    if (!drive || !DriveMayHang(*drive)) {
        error = ReadHostFile(fileName, bytes);
    } else {
        // A file on a drive whose server may not answer is read within the drive's bound.
        struct TAnswer {
            QByteArray Bytes;
            int Error = 0;
        };
        auto answer = std::make_shared<TAnswer>();
        if (!RunOnDrive(*drive, [answer, fileName] {
                answer->Error = ReadHostFile(fileName, answer->Bytes);
            }))
            error = ETIMEDOUT;
        else
            error = answer->Error;
        if (!error) bytes = std::move(answer->Bytes);
    }
    if (error) RaiseOpenError(fileName, error);
    return bytes;
}

}  // namespace

// ---- pictures ----

class TQtPicture : public widgetset::TPicture {
  public:
    int Width() const override { return Image.width(); }
    int Height() const override { return Image.height(); }
    bool Empty() const override { return Image.isNull(); }

    QImage Image;
};

class TQtImages : public widgetset::TImages {
  public:
    TQtImages(int width, int height) : FWidth(width), FHeight(height) {}

    void Add(const widgetset::TPicture& picture) override {
        const QImage& source = static_cast<const TQtPicture&>(picture).Image;
        // A picture of another size keeps its top-left corner, pixel for pixel: a wider strip
        // gives its first image, a smaller picture is padded with transparent pixels.
        QImage cell(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        {
            QPainter painter(&cell);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint(0, 0), source, QRect(0, 0, FWidth, FHeight));
        }
        FPixmaps.push_back(std::make_unique<QPixmap>(QPixmap::fromImage(cell)));
    }
    int Count() const override { return static_cast<int>(FPixmaps.size()); }
    void Clear() override { FPixmaps.clear(); }
    const QPixmap& Pixmap(int index) const { return *FPixmaps[static_cast<size_t>(index)]; }

  private:
    int FWidth;
    int FHeight;
    std::vector<std::unique_ptr<QPixmap>> FPixmaps;
};

const QImage& ImageOf(const TBitmap& bitmap) {
    return static_cast<const TQtPicture&>(bitmap.Picture()).Image;
}

void SetImage(TBitmap& bitmap, const QImage& image) {
    static_cast<TQtPicture&>(bitmap.Picture()).Image = image;
}

const QPixmap& PixmapOf(const TImageList& images, int index) {
    if (index < 0 || index >= images.Count())
        throw Exception("Image index out of bounds (" + std::to_string(index) + ")");
    return static_cast<const TQtImages&>(images.Images()).Pixmap(index);
}

}  // namespace host::qt

namespace host::widgetset {

std::unique_ptr<TPicture> CreatePicture() {
    return std::make_unique<qt::TQtPicture>();
}

std::unique_ptr<TPicture> LoadBitmapFile(const String& fileName) {
    QByteArray bytes = qt::ReadWholeFile(fileName);
    auto picture = std::make_unique<qt::TQtPicture>();
    QImage& image = picture->Image;
    if (!qt::ReadBitmap32(bytes, image)) image.loadFromData(bytes, "BMP");
    if (image.isNull()) throw EInvalidGraphic("Bitmap image is not valid: \"" + fileName + "\"");
    return picture;
}

std::unique_ptr<TImages> CreateImages(int width, int height) {
    return std::make_unique<qt::TQtImages>(width, height);
}

}  // namespace host::widgetset
