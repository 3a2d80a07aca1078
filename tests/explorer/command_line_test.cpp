// The explorer started as a program: refused command lines and drive tables, and the
// --screenshot run on the offscreen platform.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <set>

#include "child_process.h"
#include "explorer_session.h"

namespace explorertest {
namespace {

constexpr int kRunTimeoutMs = 60000;

ChildOptions Offscreen() {
    ChildOptions options;
    options.Environment = {{"QT_QPA_PLATFORM", "offscreen"}, {"LC_ALL", "C.UTF-8"}};
    options.Unset = {"LUDRANE_DRIVES"};
    return options;
}

struct RefusedCase {
    const char* Name;
    const char* TableText;           // written to the drive table file; null: no file
    std::vector<std::string> Extra;  // further arguments
    std::string Expected;            // in the message; "$FILE" stands for the table file
};

class RefusedCommandLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, ExitsWithTwoAndSaysWhy) {
    const RefusedCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string table = (dir.path() / "table.txt").string();
    if (c.TableText) std::ofstream(table) << c.TableText;
    std::vector<std::string> argv{ExplorerBinary(), "--drives", table};
    argv.insert(argv.end(), c.Extra.begin(), c.Extra.end());

    const CommandResult result = RunCommand(argv, kRunTimeoutMs, Offscreen());

    ASSERT_TRUE(result.Status.has_value()) << "the explorer did not end";
    EXPECT_EQ(*result.Status, 2) << result.Output;
    std::string expected = c.Expected;
    if (auto at = expected.find("$FILE"); at != std::string::npos) expected.replace(at, 5, table);
    EXPECT_NE(result.Output.find(expected), std::string::npos)
        << "expected \"" << expected << "\" in: " << result.Output;
}

INSTANTIATE_TEST_SUITE_P(
    Explorer, RefusedCommandLine,
    testing::Values(
        RefusedCase{"MalformedLine", "C: fixed /\nQQ fixed /\n", {}, "$FILE:2"},
        RefusedCase{"LetterTwice", "# drives\nC: fixed /\n\nc: fixed /tmp\n", {}, "$FILE:4"},
        RefusedCase{"MissingTable", nullptr, {}, "$FILE"},
        RefusedCase{"UnknownOption", "C: fixed /\n", {"--bogus"}, "--bogus"},
        RefusedCase{"LogWithoutName", "C: fixed /\n", {"--log"}, "--log needs a file name"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.Name; });

TEST(ExplorerScreenshot, ClicksTheFirstFolderAndSavesTheWindow) {
    TwoDriveMachine machine;
    const std::string picture = machine.File("window.png");
    const std::string log = machine.File("events.log");
    ChildOptions options = Offscreen();
    options.Unset.push_back("DISPLAY");  // no display is needed, and none is asked for
    options.Environment.erase("QT_QPA_PLATFORM");

    const CommandResult result = RunCommand(
        {ExplorerBinary(), "--drives", machine.TableFile(), "--log", log, "--screenshot", picture},
        kRunTimeoutMs, options);

    ASSERT_TRUE(result.Status.has_value()) << "the explorer did not end";
    ASSERT_EQ(*result.Status, 0) << result.Output;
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

}  // namespace
}  // namespace explorertest
