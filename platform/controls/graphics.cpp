#include "controls/graphics.h"

#include <sys/stat.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "classes/typinfo.h"
#include "kernel/drive_wait.h"
#include "kernel/drives.h"
#include "kernel/paths.h"

namespace host {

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

TBitmap::TBitmap() : FImage(std::make_unique<QImage>()) {}
TBitmap::~TBitmap() = default;

void TBitmap::LoadFromFile(const String& FileName) {
    QByteArray bytes = ReadWholeFile(FileName);
    QImage image;
    if (!image.loadFromData(bytes, "BMP") || image.isNull())
        throw EInvalidGraphic("Bitmap image is not valid: \"" + FileName + "\"");
    *FImage = std::move(image);
}

int TBitmap::Width() const {
    return FImage->width();
}
int TBitmap::Height() const {
    return FImage->height();
}
bool TBitmap::Empty() const {
    return FImage->isNull();
}
const QImage& TBitmap::Image() const {
    return *FImage;
}
void TBitmap::SetImage(const QImage& image) {
    *FImage = image;
}

// ---- image list ----

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner) {}
TImageList::~TImageList() = default;

int TImageList::Add(TBitmap* Image, TBitmap* /*Mask*/) {
    if (!Image || Image->Empty()) throw Exception("Failed to add image: the bitmap is empty");
    const QImage& source = Image->Image();
    // A picture of another size keeps its top-left corner, pixel for pixel: a wider strip gives
    // its first image, a smaller picture is padded with transparent pixels.
    QImage cell(FWidth, FHeight, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        QPainter painter(&cell);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), source, QRect(0, 0, FWidth, FHeight));
    }
    FImages.push_back(std::make_unique<QPixmap>(QPixmap::fromImage(cell)));
    ++FChangeStamp;
    if (OnChange) OnChange(this);
    return Count() - 1;
}

const QPixmap& TImageList::Pixmap(int index) const {
    if (index < 0 || index >= Count())
        throw Exception("Image index out of bounds (" + std::to_string(index) + ")");
    return *FImages[static_cast<size_t>(index)];
}

void TImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    ++FChangeStamp;
    if (OnChange) OnChange(this);
}

const TClassInfo& TImageList::ClassType() const {
    return StaticClassType();
}
const TClassInfo& TImageList::StaticClassType() {
    static const TClassInfo info{
        .ClassName = "TImageList",
        .UnitName = "ImgList",
        .Parent = &TComponent::StaticClassType(),
        .Create = [](TComponent* owner) -> TComponent* { return new TImageList(owner); }};
    return info;
}

}  // namespace host
