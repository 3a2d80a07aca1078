// The explorer with a network drive whose server does not answer: the window is drawn, the
// rebuild stays within the drive's bound, and the local drive is clicked as always.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "child_process.h"
#include "explorer_session.h"
#include "support/blocking_fs.h"

namespace explorertest {
namespace {

using testsupport::BlockingFileSystem;

TEST(ExplorerUnansweringDrive, DrawsItsWindowAndClicksTheLocalDrive) {
    const std::string why = BlockingFileSystem::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    BlockingFileSystem server;
    ASSERT_TRUE(server.Mounted()) << server.Error();
    server.AddFolder("share/Projects");
    TwoDriveMachine machine;
    std::ofstream(machine.TableFile(), std::ios::app)
        << "N: remote " << server.MountPoint() << "/share Team\n";
    const std::string picture = machine.File("window.png");
    const std::string log = machine.File("events.log");
    ChildOptions options;
    options.Environment = {{"LC_ALL", "C.UTF-8"}};
    options.Unset = {"LUDRANE_DRIVES", "DISPLAY", "QT_QPA_PLATFORM"};
    server.Block();

    ChildProcess explorer(
        {ExplorerBinary(), "--drives", machine.TableFile(), "--log", log, "--screenshot", picture},
        options);
    // Drawn while the server is silent. The process itself can end only once the server answers:
    // a thread waiting for a file system's answer cannot be stopped, by any signal.
    const bool drawn = WaitUntil(
        [&] {
            return !FindLine(log, {"Timing", "FirstPaint"}).empty();
        },
        30000);
    server.Release();
    const std::optional<int> status = explorer.Wait(30000);
    ASSERT_TRUE(drawn) << "no window was drawn";
    ASSERT_TRUE(status.has_value()) << "the explorer did not end";
    ASSERT_EQ(*status, 0);
    const Fields timing = FindLine(log, {"Timing", "FirstPaint"});
    ASSERT_EQ(timing.size(), 5u) << "no Timing line";
    std::printf("  first paint %s ms, execute %s ms\n", timing[2].c_str(), timing[4].c_str());
    EXPECT_LT(std::stod(timing[4]), 1000.0) << "execute";
    EXPECT_EQ(FindLine(log, {"OnChangeDirectory", "C:\\Alpha"}).size(), 4u);
    QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull()) << "no readable PNG at " << picture;
}

}  // namespace
}  // namespace explorertest
