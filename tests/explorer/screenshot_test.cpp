// The --screenshot run on the offscreen platform, with the control created by the explorer and
// with the control created from the package module through the class registry; in both the
// component's code runs in the package module alone.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <set>

#include "child_process.h"
#include "explorer_session.h"

namespace explorertest {
namespace {

constexpr int kRunTimeoutMs = 60000;

std::string PackageModule() {
    return LUDRANE_BINARY_DIR "/package/libTLudrane.so";
}

struct ScreenshotCase {
    const char* Name;
    bool FromPackage;
};

class ExplorerScreenshot : public testing::TestWithParam<ScreenshotCase> {};

TEST_P(ExplorerScreenshot, ClicksTheFirstFolderAndSavesTheWindow) {
    const bool fromPackage = GetParam().FromPackage;
    if (fromPackage && !std::filesystem::exists(PackageModule())) {
        GTEST_SKIP() << "no package module at " << PackageModule();
    }
    TwoDriveMachine machine;
    const std::string picture = machine.File("window.png");
    const std::string log = machine.File("events.log");
    ChildOptions options;
    options.Environment = {{"LC_ALL", "C.UTF-8"}};
    // No display is needed, and none is asked for.
    options.Unset = {"LUDRANE_DRIVES", "DISPLAY", "QT_QPA_PLATFORM"};
    std::vector<std::string> argv{ExplorerBinary(), "--drives", machine.TableFile(), "--log", log,
                                  "--screenshot",   picture};
    if (fromPackage) argv.insert(argv.end(), {"--package", PackageModule()});

    const CommandResult result = RunCommand(argv, kRunTimeoutMs, options);

    ASSERT_TRUE(result.Status.has_value()) << "the explorer did not end";
    ASSERT_EQ(*result.Status, 0) << result.Output;
    if (fromPackage) {
        // The class the registry gave lives in the package module, not in the explorer.
        const Fields package = FindLine(log, {"Package", PackageModule(), "TSorvane"});
        ASSERT_EQ(package.size(), 4u) << "no Package line";
        EXPECT_TRUE(std::filesystem::equivalent(package[3], PackageModule())) << package[3];
    }
    // One copy of the component: the members the explorer calls and the tree's class are the
    // package module's, never code of the explorer's own.
    const Fields component = FindLine(log, {"Component", "members"});
    ASSERT_EQ(component.size(), 5u) << "no Component line";
    EXPECT_TRUE(std::filesystem::equivalent(component[2], PackageModule())) << component[2];
    EXPECT_TRUE(std::filesystem::equivalent(component[4], PackageModule())) << component[4];
    // The click reached the tree: Alpha became current, was counted and listed.
    const Fields changed = FindLine(log, {"OnChangeDirectory", "C:\\Alpha"});
    ASSERT_EQ(changed.size(), 4u) << "no OnChangeDirectory line for C:\\Alpha";
    EXPECT_EQ(changed[2], std::to_string(TwoDriveMachine::kAlphaFiles));
    EXPECT_EQ(changed[3], std::to_string(TwoDriveMachine::kAlphaBytes));
    const Fields list = FindLine(log, {"List"});
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[1], "3");
    EXPECT_EQ(std::set<std::string>(list.begin() + 2, list.end()),
              std::set<std::string>(TwoDriveMachine::AlphaListNames().begin(),
                                    TwoDriveMachine::AlphaListNames().end()));
    EXPECT_FALSE(FindLine(log, {"Status", "C:\\Alpha: 3 files, 5,107 bytes"}).empty());

    QImage image(QString::fromStdString(picture));
    ASSERT_FALSE(image.isNull()) << "no readable PNG at " << picture;
    EXPECT_GE(image.width(), 400);
    EXPECT_GE(image.height(), 300);
    // Drawn, not blank: pictures, text and the selection give the window many colours.
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Explorer, ExplorerScreenshot,
                         testing::Values(ScreenshotCase{"Linked", false},
                                         ScreenshotCase{"FromPackage", true}),
                         [](const testing::TestParamInfo<ScreenshotCase>& info) {
                             return info.param.Name;
                         });

// A second copy of the package module would run the explorer's calls in one copy on objects of
// the other: the explorer refuses it and names the module it runs on.
TEST(ExplorerPackage, RefusesAnotherCopyOfThePackage) {
    TwoDriveMachine machine;
    const std::string copy = machine.File("libTLudrane.so");
    std::filesystem::copy_file(PackageModule(), copy);
    ChildOptions options;
    options.Environment = {{"LC_ALL", "C.UTF-8"}};
    options.Unset = {"LUDRANE_DRIVES", "DISPLAY", "QT_QPA_PLATFORM"};
    const CommandResult result =
        RunCommand({ExplorerBinary(), "--drives", machine.TableFile(), "--screenshot",
                    machine.File("window.png"), "--package", copy},
                   kRunTimeoutMs, options);
    ASSERT_TRUE(result.Status.has_value()) << "the explorer did not end";
    EXPECT_EQ(*result.Status, 1) << result.Output;
    EXPECT_NE(result.Output.find(copy + " is another copy of the package than"), std::string::npos)
        << result.Output;
    EXPECT_FALSE(std::filesystem::exists(machine.File("window.png")));
}

}  // namespace
}  // namespace explorertest
