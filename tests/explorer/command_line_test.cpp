// Command lines and drive tables the explorer refuses.
#include <gtest/gtest.h>

#include <fstream>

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

}  // namespace
}  // namespace explorertest
