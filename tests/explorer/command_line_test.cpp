// Command lines and drive tables the explorer refuses.
#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "explorer_session.h"

namespace explorertest {
namespace {

constexpr int kRunTimeoutMs = 60000;

// The offscreen platform lets Qt run without a display, and the fixed locale keeps the tester's
// own out of the results. LUDRANE_DRIVES is removed so that a value set in the tester's shell does
// not reach the explorer.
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

// Runs the explorer on the case's table and extra arguments, then checks both the exit status and
// the message, since a status of 2 alone would not show that the right mistake was found.
TEST_P(RefusedCommandLine, ExitsWithTwoAndSaysWhy) {
    const RefusedCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string table = (dir.path() / "table.txt").string();
    // With a null text the file stays absent although the arguments still name it. The temporary
    // stream closes at the end of the statement, so the table is complete before the program
    // starts.
    if (c.TableText) std::ofstream(table) << c.TableText;
    std::vector<std::string> argv{ExplorerBinary(), "--drives", table};
    argv.insert(argv.end(), c.Extra.begin(), c.Extra.end());

    const CommandResult result = RunCommand(argv, kRunTimeoutMs, Offscreen());

    ASSERT_TRUE(result.Status.has_value()) << "the explorer did not end";
    EXPECT_EQ(*result.Status, 2) << result.Output;
    std::string expected = c.Expected;
    // The five characters of "$FILE" give way to the real path, known only at run time: "$FILE:2"
    // becomes the path followed by ":2".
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
        RefusedCase{"LogWithoutName", "C: fixed /\n", {"--log"}, "--log needs a file name"},
        RefusedCase{"SettingsWithoutName",
                    "C: fixed /\n",
                    {"--settings="},
                    "--settings needs a file name"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.Name; });

TEST(ExplorerStartup, MissingPictureEndsWithAMessageNamingIt) {
    TwoDriveMachine machine;
    testsupport::TempDir install;
    // A copy of the program whose pictures folder lacks cdrom.bmp.
    const auto binary = install.path() / "ludrane-explorer";
    std::filesystem::copy_file(ExplorerBinary(), binary);
    // The copy must be executable, or FindProgram would return an empty path and ChildProcess
    // would throw.
    std::filesystem::permissions(binary, std::filesystem::perms::owner_all);
    install.mkdir("assets");
    for (const char* name :
         {"folderclosed.bmp", "folderopen.bmp", "harddisk.bmp", "shareddrive.bmp"}) {
        std::filesystem::copy_file(testsupport::AssetsDir() / name,
                                   install.path() / "assets" / name);
    }

    const CommandResult result =
        RunCommand({binary.string(), "--drives", machine.TableFile()}, kRunTimeoutMs, Offscreen());

    ASSERT_TRUE(result.Status.has_value());
    // A failure at startup ends with 1, apart from the 2 of a refused command line.
    EXPECT_EQ(*result.Status, 1) << result.Output;
    EXPECT_NE(result.Output.find("cdrom.bmp"), std::string::npos) << result.Output;
}

TEST(ExplorerStartup, NoDisplayIsExplainedInsteadOfAnAbort) {
    TwoDriveMachine machine;
    ChildOptions options = Offscreen();
    // Unset alone would not do: ChildEnvironment applies Environment last and would put the
    // offscreen platform back. The entry is erased here, and Unset below removes one inherited
    // from the tester.
    options.Environment.erase("QT_QPA_PLATFORM");
    options.Unset.insert(options.Unset.end(), {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});

    const CommandResult result =
        RunCommand({ExplorerBinary(), "--drives", machine.TableFile()}, kRunTimeoutMs, options);

    ASSERT_TRUE(result.Status.has_value());
    EXPECT_EQ(*result.Status, 1) << result.Output;
    EXPECT_NE(result.Output.find("no display"), std::string::npos) << result.Output;
    EXPECT_NE(result.Output.find("--screenshot"), std::string::npos) << result.Output;
}

// A run on a given drive table keeps away from the user's own settings; --settings names a
// file that it reads and writes.
TEST(ExplorerStartup, RemembersOnlyInTheSettingsFileItIsGiven) {
    TwoDriveMachine machine;
    testsupport::TempDir home;
    ChildOptions options = Offscreen();
    // Both places where Qt looks for a user's settings lie in the same empty folder, so a single
    // is_empty check notices a file written to either.
    options.Environment["HOME"] = home.str();
    options.Environment["XDG_CONFIG_HOME"] = home.str() + "/config";
    const std::string picture = machine.File("window.png");

    const CommandResult plain =
        RunCommand({ExplorerBinary(), "--drives", machine.TableFile(), "--screenshot", picture},
                   kRunTimeoutMs, options);
    // The status is tested for a value before it is read, because a run that timed out has none.
    ASSERT_TRUE(plain.Status.has_value());
    ASSERT_EQ(*plain.Status, 0) << plain.Output;
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "the user's folder was written to";

    const std::string settings = machine.File("remembered.ini");
    {
        QSettings preset(QString::fromStdString(settings), QSettings::IniFormat);
        preset.setValue("List/DateMask", "yyyy");
    }
    const CommandResult remembering = RunCommand({ExplorerBinary(), "--drives", machine.TableFile(),
                                                  "--screenshot", picture, "--settings", settings},
                                                 kRunTimeoutMs, options);
    ASSERT_TRUE(remembering.Status.has_value());
    ASSERT_EQ(*remembering.Status, 0) << remembering.Output;
    // Opened only after the explorer has ended, so it reads the finished file.
    QSettings written(QString::fromStdString(settings), QSettings::IniFormat);
    // The screenshot run clicks the first folder, which is Alpha on this machine.
    EXPECT_EQ(written.value("Folders/Last").toString().toStdString(), "C:\\Alpha");
    EXPECT_EQ(written.value("List/DateMask").toString().toStdString(), "yyyy");  // read, kept
    EXPECT_TRUE(written.contains("Window/Geometry"));
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

}  // namespace
}  // namespace explorertest
