#include "controls/graphics.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <filesystem>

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
    return list.Pixmap(index).toImage().pixelColor(x, y);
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
    EXPECT_EQ(bitmap.Image().pixelColor(3, 3), QColor(Qt::red));
}

TEST(Bitmap, ReadsFromTheDirectoryThatChDirMadeCurrent) {
    testsupport::TempDir dir;
    SaveBmp(dir.mkdir("Pics") / "cdrom.bmp", Qt::green);
    SaveBmp(dir.path() / "root.bmp", Qt::blue);
    testsupport::DriveTableGuard drives(
        std::vector<host::TDriveEntry>{host::TDriveEntry{'C', host::DRIVE_FIXED, dir.str(), ""}});
    host::ChDir("C:\\Pics");
    host::TBitmap bitmap;
    bitmap.LoadFromFile("cdrom.bmp");
    EXPECT_EQ(bitmap.Image().pixelColor(3, 3), QColor(Qt::green));
    bitmap.LoadFromFile("C:\\root.bmp");  // a drive path goes through the drive table
    EXPECT_EQ(bitmap.Image().pixelColor(3, 3), QColor(Qt::blue));
}

TEST(Bitmap, FailuresNameTheFile) {
    testsupport::TempDir dir;
    dir.file("notabitmap.bmp", 100);
    QImage png(16, 16, QImage::Format_RGB32);
    png.fill(Qt::blue);
    ASSERT_TRUE(png.save(QString::fromStdString((dir.path() / "picture.bmp").string()), "PNG"));
    dir.mkdir("folder.bmp");
    CurrentDirectory cwd(dir.path());
    host::TBitmap bitmap;
    bitmap.SetImage(QImage(4, 4, QImage::Format_RGB32));
    struct Case {
        const char* name;
        bool openError;
    };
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
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(list.Pixmap(2), host::Exception);
    host::TBitmap empty;
    EXPECT_THROW(list.Add(&empty, nullptr), host::Exception);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(ImageList, OtherSizesKeepTheTopLeftCorner) {
    QImage strip(32, 20, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) strip.setPixelColor(x, y, Qt::yellow);
    host::TBitmap bitmap;
    bitmap.SetImage(strip);
    host::TImageList list(nullptr);
    list.Add(&bitmap, nullptr);
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    bitmap.SetImage(small);
    list.Add(&bitmap, nullptr);
    EXPECT_EQ(list.Pixmap(0).size(), QSize(16, 16));
    EXPECT_EQ(PixelOf(list, 0, 15, 15), QColor(Qt::yellow));
    EXPECT_EQ(list.Pixmap(1).size(), QSize(16, 16));
    EXPECT_EQ(PixelOf(list, 1, 7, 7), QColor(Qt::red));
    EXPECT_EQ(list.Pixmap(1).toImage().pixelColor(12, 12).alpha(), 0);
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
