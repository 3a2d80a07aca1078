// The suites' system layer on the Qt widget set and the Linux drive table.
#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>
#include <QMetaObject>
#include <QPixmap>
#include <QTreeView>
#include <QtTest/QTest>
#include <stdexcept>

#include "component/sorvane_platform.h"
#include "controls/qt/qtcontrols.h"
#include "support/fixtures.h"

namespace sorvanetest {

// Queued even when called from the same thread: the action runs when the event loop next handles
// posted events, not inside this call.
void Post(std::function<void()> action) {
    QMetaObject::invokeMethod(qApp, std::move(action), Qt::QueuedConnection);
}

// Gives false if the window is not exposed within Qt's default timeout.
bool WaitShown(host::TForm* form) {
    return QTest::qWaitForWindowExposed(host::qt::WidgetOf(form));
}

namespace {

Qt::MouseButton QtButton(TButton button) {
    switch (button) {
        case TButton::Right:
            return Qt::RightButton;
        case TButton::Middle:
            return Qt::MiddleButton;
        case TButton::Left:
            break;
    }
    // Left leaves the switch by its break, so a value outside the enumeration would also count as
    // the left button.
    return Qt::LeftButton;
}

}  // namespace

// An item view takes its mouse input on the viewport, so x and y are measured from the viewport's
// corner, not the widget's.
void ClickAt(host::TCustomTreeView* tree, int x, int y, TButton button, bool control) {
    QTest::mouseClick(host::qt::ViewOf(tree)->viewport(), QtButton(button),
                      control ? Qt::ControlModifier : Qt::NoModifier, QPoint(x, y));
}

void PressKey(host::TCustomTreeView* tree, uint32_t virtualKey) {
    // Only the four arrow keys are translated; another code is sent as Key_unknown.
    Qt::Key key = Qt::Key_unknown;
    switch (virtualKey) {
        case host::VK_DOWN:
            key = Qt::Key_Down;
            break;
        case host::VK_UP:
            key = Qt::Key_Up;
            break;
        case host::VK_LEFT:
            key = Qt::Key_Left;
            break;
        case host::VK_RIGHT:
            key = Qt::Key_Right;
            break;
    }
    QTest::keyClick(host::qt::ViewOf(tree), key);
}

// Destroys at once the objects waiting after deleteLater, whoever they are, and leaves other kinds
// of posted events in the queue.
void DeliverDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ReleaseAt(host::TCustomTreeView* tree, int x, int y) {
    QTest::mouseRelease(host::qt::ViewOf(tree)->viewport(), Qt::LeftButton, {}, QPoint(x, y));
}

// Measures the viewport, the same area whose coordinates ClickAt and ReleaseAt use.
void ClientSize(host::TCustomTreeView* tree, int& width, int& height) {
    width = host::qt::ViewOf(tree)->viewport()->width();
    height = host::qt::ViewOf(tree)->viewport()->height();
}

bool SetLocalModifiedTime(const std::filesystem::path& path, std::tm local) {
    // Lets mktime work out whether summer time applies; the 0 of a zeroed tm would claim standard
    // time and shift a summer date by an hour.
    local.tm_isdst = -1;
    const timespec when{std::mktime(&local), 0};
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {when, when};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::ostream& operator<<(std::ostream& out, const TPixels& pixels) {
    return out << pixels.Width << " x " << pixels.Height << " pixels";
}

namespace {

TPixels PixelsOfImage(const QImage& image) {
    if (image.isNull()) throw std::runtime_error("no picture to read");
    // One common format makes pictures of different depths comparable. The mask below drops the
    // top byte, so opaque red 0xFFFF0000 is kept as 0xFF0000. Pixel (x, y) lands at index y *
    // width + x.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    TPixels pixels{rgb.width(), rgb.height(), {}};
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) pixels.Rgb.push_back(rgb.pixel(x, y) & 0xFFFFFFu);
    return pixels;
}

}  // namespace

TPixels PixelsOf(const host::TImageList& images, int index) {
    return PixelsOfImage(host::qt::PixmapOf(images, index).toImage());
}

// A file that cannot be loaded gives a null QImage, which ends in the exception of PixelsOfImage.
TPixels PixelsOfFile(const std::filesystem::path& bitmapFile) {
    return PixelsOfImage(QImage(QString::fromStdString(bitmapFile.string())));
}

struct TestDrives::State {
    testsupport::DriveTableGuard Guard{std::vector<host::TDriveEntry>{}};
};

TestDrives::TestDrives() : F(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
TestDrives::~TestDrives() = default;

void TestDrives::Use(std::vector<host::TDriveEntry> drives) {
    host::SetDriveTable(std::move(drives));
}

// The drive table takes the tests' letters as they are, so the translations return their input and
// every node counts as a test drive.
std::string InTestLetters(const std::string& text) {
    return text;
}
std::string InSystemLetters(const std::string& text) {
    return text;
}
char InSystemLetters(char letter) {
    return letter;
}
bool IsTestDrive(const host::TTreeNode*) {
    return true;
}

}  // namespace sorvanetest
