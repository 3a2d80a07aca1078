/*
 * Checks how bitmap files are found, decoded and refused, how an image list stores their pictures,
 * and how a list view draws them. The helpers write real BMP files into a temporary folder, some
 * through Qt and some byte by byte from a layout description, so a loaded picture can be compared
 * with a known one. The drawing tests go further: a bitmap is copied into an image list, a shown
 * list view paints it, and the pixels of a grab are examined. Working directory and drive table
 * are changed through scoped objects, so their order of declaration matters.
 */
#include "controls/graphics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTreeView>
#include <bit>
#include <filesystem>
#include <fstream>

#include "controls/comctrls.h"
#include "controls/qt/qtcontrols.h"
#include "kernel/windows.h"
#include "rtl/exceptions.h"
#include "rtl/files.h"
#include "support/blocking_fs.h"
#include "support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Restores the working directory the test changed.
class CurrentDirectory {
  public:
    // The old path is saved before the body changes directory. The tests declare this object after
    // the TempDir it enters, so it is destroyed first and the process has left the folder when the
    // TempDir goes.
    explicit CurrentDirectory(const fs::path& dir) : FSaved(fs::current_path()) {
        fs::current_path(dir);
    }
    ~CurrentDirectory() { fs::current_path(FSaved); }

  private:
    fs::path FSaved;
};

void SaveBmp(const fs::path& path, QColor color, int width = 16, int height = 16) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "BMP"));
}

QColor PixelOf(const host::TImageList& list, int index, int x = 8, int y = 8) {
    return host::qt::PixmapOf(list, index).toImage().pixelColor(x, y);
}

// Appends the low bytes of v, least significant first, as BMP files store integers: 122 becomes 7A
// 00 00 00. bytes must not exceed 4, since shifting a 32-bit value by 32 is undefined.
void PutLE(std::string& out, uint32_t v, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The layout Bmp32 writes. It stays an aggregate so that the cases can name just the fields that
// differ from a bottom-up file with four masks.
struct TBmp32 {
    uint32_t HeaderSize = 108;  // 40: the plain header, masks (if any) after it
    uint32_t Compression = 3;   // 0 plain pixels, 3 bit fields
    // In the order red, green, blue, alpha, matching the channels array in Bmp32, so at most four
    // entries. They also place the bytes of plain pixels, where the file itself stores no masks.
    std::vector<uint32_t> Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    bool TopDown = false;
    bool ZeroAlpha = false;  // every fourth byte 0
};

// A 32-bit bitmap file of the picture (straight alpha), in one of the layouts writers use.
std::string Bmp32(const QImage& picture, const TBmp32& f) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    std::string pixels;
    for (int row = 0; row < image.height(); ++row) {
        // BMP rows run from the bottom up unless the height is negative: in a picture 2 high, the
        // first row written is y = 1.
        const int y = f.TopDown ? row : image.height() - 1 - row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const uint32_t channels[4] = {static_cast<uint32_t>(qRed(c)),
                                          static_cast<uint32_t>(qGreen(c)),
                                          static_cast<uint32_t>(qBlue(c)),
                                          f.ZeroAlpha ? 0u : static_cast<uint32_t>(qAlpha(c))};
            uint32_t v = 0;
            // Each channel is shifted to its mask's lowest bit: green 128 under 0x0000FF00 moves
            // up by 8 and gives 0x00008000. A zero mask is skipped, as countr_zero would return 32
            // and the shift would be undefined.
            for (size_t i = 0; i < f.Masks.size(); ++i)
                if (const uint32_t mask = f.Masks[i])
                    v |= (channels[i] << std::countr_zero(mask)) & mask;
            PutLE(pixels, v);
        }
    }
    const bool masksAfter = f.HeaderSize == 40 && f.Compression == 3;
    // Where the pixels start: 14 + 108 = 122 for the defaults, whose header has room for the masks
    // inside, 14 + 40 = 54 for plain pixels, and 14 + 40 + 12 = 66 with three masks after the
    // plain header.
    const uint32_t offset = 14 + f.HeaderSize + (masksAfter ? 4 * f.Masks.size() : 0);
    std::string out = "BM";
    PutLE(out, offset + static_cast<uint32_t>(pixels.size()));
    PutLE(out, 0);
    PutLE(out, offset);
    PutLE(out, f.HeaderSize);
    PutLE(out, static_cast<uint32_t>(image.width()));
    PutLE(out, static_cast<uint32_t>(f.TopDown ? -image.height() : image.height()));
    PutLE(out, 1, 2);
    PutLE(out, 32, 2);
    PutLE(out, f.Compression);
    PutLE(out, static_cast<uint32_t>(pixels.size()));
    for (int i = 0; i < 4; ++i) PutLE(out, i < 2 ? 2835 : 0);
    // By now 54 bytes are written. That is both the end of the plain header and the place of the
    // mask fields in the larger ones, so one loop serves both layouts.
    for (uint32_t mask : f.Masks)
        if (f.HeaderSize > 40 || masksAfter) PutLE(out, mask);
    // Fills the rest of a larger header with zeros, from 70 to 122 bytes for the defaults. With
    // the plain header the length already equals offset.
    out.resize(offset, '\0');
    return out + pixels;
}

// An existing file is replaced, and the temporary stream closes at the end of the statement, so a
// load right after it reads the finished file.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A 4x2 picture: opaque, half and fully transparent pixels of distinct colours.
QImage SamplePicture() {
    QImage image(4, 2, QImage::Format_ARGB32);
    const QColor colours[8] = {QColor(255, 0, 0, 255),   QColor(0, 255, 0, 128),
                               QColor(0, 0, 255, 0),     QColor(10, 20, 30, 255),
                               QColor(200, 100, 50, 64), QColor(255, 255, 255, 255),
                               QColor(0, 0, 0, 0),       QColor(1, 2, 3, 200)};
    for (int i = 0; i < 8; ++i) image.setPixelColor(i % 4, i / 4, colours[i]);
    return image;
}

}  // namespace

TEST(Bitmap, LoadsABareNameFromTheCurrentDirectory) {
    testsupport::TempDir dir;
    SaveBmp(dir.path() / "harddisk.bmp", Qt::red);
    CurrentDirectory cwd(dir.path());
    host::TBitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    bitmap.LoadFromFile("harddisk.bmp");
    EXPECT_EQ(bitmap.Width(), 16);
    EXPECT_EQ(bitmap.Height(), 16);
    EXPECT_EQ(host::qt::ImageOf(bitmap).pixelColor(3, 3), QColor(Qt::red));
}

TEST(Bitmap, ReadsFromTheDirectoryThatChDirMadeCurrent) {
    testsupport::TempDir dir;
    SaveBmp(dir.mkdir("Pics") / "cdrom.bmp", Qt::green);
    SaveBmp(dir.path() / "root.bmp", Qt::blue);
    // C: stands for the temporary folder, so C:\Pics is its Pics subfolder. cdrom.bmp was saved
    // just there and root.bmp just at the top, so neither load can succeed from the other's
    // folder.
    testsupport::DriveTableGuard drives(
        std::vector<host::TDriveEntry>{host::TDriveEntry{'C', host::DRIVE_FIXED, dir.str(), ""}});
    host::ChDir("C:\\Pics");
    host::TBitmap bitmap;
    bitmap.LoadFromFile("cdrom.bmp");
    EXPECT_EQ(host::qt::ImageOf(bitmap).pixelColor(3, 3), QColor(Qt::green));
    bitmap.LoadFromFile("C:\\root.bmp");  // a drive path goes through the drive table
    EXPECT_EQ(host::qt::ImageOf(bitmap).pixelColor(3, 3), QColor(Qt::blue));
}

TEST(Bitmap, FailuresNameTheFile) {
    testsupport::TempDir dir;
    dir.file("notabitmap.bmp", 100);
    // A valid picture in another format under a .bmp name: the content decides, not the extension.
    QImage png(16, 16, QImage::Format_RGB32);
    png.fill(Qt::blue);
    ASSERT_TRUE(png.save(QString::fromStdString((dir.path() / "picture.bmp").string()), "PNG"));
    dir.mkdir("folder.bmp");
    CurrentDirectory cwd(dir.path());
    host::TBitmap bitmap;
    host::qt::SetImage(bitmap, QImage(4, 4, QImage::Format_RGB32));
    struct Case {
        const char* name;
        bool openError;
    };
    // A name that cannot be opened as a file, a folder included, gives EFOpenError with the name
    // in quotes; a file that opens but holds no bitmap gives EInvalidGraphic. An exception of
    // another type matches neither handler and fails the test.
    for (Case c : {Case{"cdrom.bmp", true}, Case{"folder.bmp", true}, Case{"notabitmap.bmp", false},
                   Case{"picture.bmp", false}}) {
        try {
            bitmap.LoadFromFile(c.name);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const host::EFOpenError& e) {
            EXPECT_TRUE(c.openError) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.name + "\""),
                      std::string::npos)
                << e.what();
        } catch (const host::EInvalidGraphic& e) {
            EXPECT_FALSE(c.openError) << c.name << ": " << e.what();
        }
    }
    EXPECT_EQ(bitmap.Width(), 4);  // a failed load keeps the picture it had
}

TEST(ImageList, AddCopiesThePictureAtTheNextIndex) {
    testsupport::TempDir dir;
    SaveBmp(dir.path() / "a.bmp", Qt::red);
    SaveBmp(dir.path() / "b.bmp", Qt::green);
    CurrentDirectory cwd(dir.path());
    host::TImageList list(nullptr);
    EXPECT_EQ(list.Width(), 16);
    int changes = 0;
    list.OnChange = [&](host::TObject*) { ++changes; };
    host::TBitmap bitmap;
    bitmap.LoadFromFile("a.bmp");
    EXPECT_EQ(list.Add(&bitmap, nullptr), 0);
    bitmap.LoadFromFile("b.bmp");  // a later reload leaves image 0 alone
    EXPECT_EQ(list.Add(&bitmap, nullptr), 1);
    EXPECT_EQ(PixelOf(list, 0), QColor(Qt::red));
    EXPECT_EQ(PixelOf(list, 1), QColor(Qt::green));
    // Checked before the refused Add and the Clear, so the count covers the two successful adds
    // alone.
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(host::qt::PixmapOf(list, 2), host::Exception);
    host::TBitmap empty;
    EXPECT_THROW(list.Add(&empty, nullptr), host::Exception);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, OtherSizesKeepTheTopLeftCorner) {
    QImage strip(32, 20, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    // Only the left half is yellow. If the list scaled the strip instead of cutting it, the pixel
    // at 15,15 would come from the blue half.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) strip.setPixelColor(x, y, Qt::yellow);
    host::TBitmap bitmap;
    host::qt::SetImage(bitmap, strip);
    host::TImageList list(nullptr);
    list.Add(&bitmap, nullptr);
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    host::qt::SetImage(bitmap, small);
    list.Add(&bitmap, nullptr);
    EXPECT_EQ(host::qt::PixmapOf(list, 0).size(), QSize(16, 16));
    EXPECT_EQ(PixelOf(list, 0, 15, 15), QColor(Qt::yellow));
    EXPECT_EQ(host::qt::PixmapOf(list, 1).size(), QSize(16, 16));
    EXPECT_EQ(PixelOf(list, 1, 7, 7), QColor(Qt::red));
    EXPECT_EQ(host::qt::PixmapOf(list, 1).toImage().pixelColor(12, 12).alpha(), 0);
}

// Pictures in a current directory whose server stops answering: loading fails within the bound.
TEST(Bitmap, AFileOnADriveThatDoesNotAnswerFailsToLoadInTime) {
    const std::string why = testsupport::BlockingFileSystem::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    testsupport::BlockingFileSystem server;
    ASSERT_TRUE(server.Mounted()) << server.Error();
    server.AddFile("share/harddisk.bmp", 822);
    {
        testsupport::DriveTableGuard guard(
            {{'N', host::DRIVE_REMOTE, server.MountPoint() + "/share", "Pictures"}});
        host::ChDir("N:\\");
        // Blocked after ChDir, so the load, not the change of directory, meets the silent server.
        // Release comes before the guard's scope ends.
        server.Block();
        host::TBitmap bitmap;
        for (const char* name : {"harddisk.bmp", "N:\\harddisk.bmp"}) {
            const auto took = testsupport::TimeOf(
                [&] { EXPECT_THROW(bitmap.LoadFromFile(name), host::EFOpenError) << name; });
            EXPECT_LT(took, std::chrono::milliseconds(1000)) << name;
        }
        EXPECT_TRUE(bitmap.Empty());
        server.Release();
    }  // leaves the drive's folder before the server goes
}

// 32-bit bitmaps keep their alpha channel in every layout writers use; without an alpha mask,
// or with an alpha byte that every pixel leaves 0, the picture is opaque.
TEST(Bitmap, Reads32BitPicturesWithTheirAlpha) {
    testsupport::TempDir dir;
    const QImage picture = SamplePicture();
    struct Case {
        const char* name;
        TBmp32 format;
        bool alpha;
    };
    // An empty format keeps the defaults of TBmp32. The three-mask case leaves Compression at 3,
    // which puts its masks after the plain header, and its fourth byte is 0 because no mask places
    // the alpha.
    const Case cases[] = {
        {"version 4 bit fields", {}, true},
        {"version 4, top-down", {.TopDown = true}, true},
        {"masks in another order",
         {.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
         true},
        {"version 5", {.HeaderSize = 124}, true},
        {"plain pixels with alpha", {.HeaderSize = 40, .Compression = 0}, true},
        {"plain pixels, alpha all 0",
         {.HeaderSize = 40, .Compression = 0, .ZeroAlpha = true},
         false},
        {"three masks after the plain header",
         {.HeaderSize = 40, .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path() / "picture.bmp";
        WriteFile(file, Bmp32(picture, c.format));
        host::TBitmap bitmap;
        bitmap.LoadFromFile(file.string());
        ASSERT_EQ(host::qt::ImageOf(bitmap).size(), picture.size());
        EXPECT_EQ(host::qt::ImageOf(bitmap).hasAlphaChannel(), c.alpha);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                QColor expected = picture.pixelColor(x, y);
                // Colours must come through unmultiplied: 0,255,0 with alpha 128 is expected as
                // the same green at alpha 255.
                if (!c.alpha) expected.setAlpha(255);
                const QColor got = host::qt::ImageOf(bitmap).pixelColor(x, y);
                // The colour of a fully transparent pixel is left open, so just its alpha is
                // compared.
                if (expected.alpha() == 0)
                    EXPECT_EQ(got.alpha(), 0) << x << "," << y;
                else
                    EXPECT_EQ(got, expected) << x << "," << y;
            }
    }
    // A 32-bit file cut short is no bitmap.
    const std::string whole = Bmp32(picture, {});
    // The whole file has 122 + 32 = 154 bytes. Without the last 5 the headers are still intact and
    // the pixel data ends early.
    WriteFile(dir.path() / "short.bmp", whole.substr(0, whole.size() - 5));
    host::TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile((dir.path() / "short.bmp").string()), host::EInvalidGraphic);
}

// The shipped pictures: 16x16, transparent around the shape, opaque on it.
TEST(Bitmap, ThePicturesAreTransparentAroundTheirShape) {
    for (const char* name :
         {"folderclosed.bmp", "folderopen.bmp", "harddisk.bmp", "shareddrive.bmp", "cdrom.bmp"}) {
        SCOPED_TRACE(name);
        host::TBitmap bitmap;
        bitmap.LoadFromFile((testsupport::AssetsDir() / name).string());
        const QImage& image = host::qt::ImageOf(bitmap);
        // Fatal, since the points below, up to 15,15, presume this size.
        ASSERT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(15, 15).alpha(), 0);
        EXPECT_EQ(image.pixelColor(4, 8).alpha(), 255);
    }
}

// A shown list view with one row: the picture and no caption (nothing else dark in the cell).
struct PictureRow {
    explicit PictureRow(const char* picture) {
        host::TBitmap bitmap;
        bitmap.LoadFromFile((testsupport::AssetsDir() / picture).string());
        Images.Add(&bitmap, nullptr);
        List.AddColumn("Name", 200);
        List.SetSmallImages(&Images);
        List.Items()->Add()->SetImageIndex(0);
        host::qt::WidgetOf(&List)->resize(300, 100);
        host::qt::WidgetOf(&List)->show();
    }
    // Declared before List, which is given a pointer to it: members are destroyed in reverse
    // order, so the images outlive the list.
    host::TImageList Images{nullptr};
    host::TListView List{nullptr};
};

// A selected row shows the highlight where its picture is transparent, not a white square.
TEST(ImageList, PicturesAreDrawnBlendedOnTheHighlight) {
    PictureRow shown("folderclosed.bmp");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host::qt::WidgetOf(&shown.List)));
    host::TListView& list = shown.List;
    QTreeView* view = host::qt::ViewOf(&list);
    const QModelIndex index = view->model()->index(0, 0, {});
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    const QRect cell = view->visualRect(index);
    const QImage shot = view->viewport()->grab().toImage();
    // The picture's outline (black, its top row 2 pixels below the picture's top) places it.
    int left = cell.right(), top = cell.bottom();
    // Looks for the smallest x and y of a dark pixel. With none found, left stays at the cell's
    // right edge and the assertion after the loop fails.
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 200) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
        }
    ASSERT_LT(left, cell.left() + 40) << "no picture drawn";
    // The highlight as it is drawn on the same line far right of the picture (the style may
    // shade it from top to bottom).
    auto highlightAt = [&](int y) { return shot.pixelColor(cell.right() - 3, y); };
    // If the highlight were white, the comparisons below could not tell it from a white square.
    EXPECT_NE(highlightAt(cell.center().y()), QColor(Qt::white));
    const QPoint origin(left, top - 2);
    for (QPoint transparent : {QPoint(1, 1), QPoint(15, 14), QPoint(12, 2)}) {
        const QPoint at = origin + transparent;
        EXPECT_EQ(shot.pixelColor(at), highlightAt(at.y()))
            << transparent.x() << "," << transparent.y();
    }
    // The counter-check: a picture that was not drawn here would show the plain highlight and pass
    // the loop above.
    const QPoint inside = origin + QPoint(5, 7);  // the folder itself
    EXPECT_NE(shot.pixelColor(inside), highlightAt(inside.y()));
}

// On a screen scaled by 2 a row's picture is drawn with every pixel a 2x2 block of its colour:
// crisp, not smoothed. (The suite runs once more with QT_SCALE_FACTOR=2 for this.)
TEST(ImageList, PicturesStayCrispOnAScaledScreen) {
    PictureRow shown("cdrom.bmp");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host::qt::WidgetOf(&shown.List)));
    host::TListView& list = shown.List;
    QWidget* viewport = host::qt::ViewOf(&list)->viewport();
    if (viewport->devicePixelRatio() != 2) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
    host::qt::ViewOf(&list)->selectionModel()->clear();  // no current row: a plain background
    const QImage screen = viewport->grab().toImage();
    ASSERT_EQ(screen.width(), 2 * viewport->width());
    const QRect cell =
        host::qt::ViewOf(&list)->visualRect(host::qt::ViewOf(&list)->model()->index(0, 0, {}));
    int blurred = 0, drawn = 0;
    const QRgb background = screen.pixel(2 * cell.right() - 4, 2 * cell.center().y());
    // Steps from block to block in device pixels: logical pixel 3,5 covers columns 6 and 7 and
    // rows 10 and 11. The other three pixels of a block are compared with its top-left one. 80
    // device pixels are 40 logical ones, wider than the 16-pixel picture.
    for (int y = 2 * cell.top(); y < 2 * cell.bottom(); y += 2)
        for (int x = 2 * cell.left(); x < 2 * cell.left() + 80; x += 2) {
            const QRgb c = screen.pixel(x, y);
            drawn += c != background;
            blurred += screen.pixel(x + 1, y) != c || screen.pixel(x, y + 1) != c ||
                       screen.pixel(x + 1, y + 1) != c;
        }
    // Guards the next check, which an empty cell would pass too. A 16x16 picture has 256 blocks.
    EXPECT_GT(drawn, 100);  // the disc is there
    EXPECT_EQ(blurred, 0);
}
