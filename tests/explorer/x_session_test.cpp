// The explorer in a real X server: Xvfb on a free display, the window found with xdotool and
// clicked with real pointer events, the results read back from the explorer's log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <thread>

#include "child_process.h"
#include "explorer_session.h"

namespace explorertest {
namespace {

// Starting a server or the explorer gets a longer limit than the reaction to a single click or
// key. Both are upper bounds on polling, so a quick machine does not wait them out.
constexpr int kStartTimeoutMs = 30000;
constexpr int kEventTimeoutMs = 15000;

// An X server of its own on the first free display; stopped and reaped when it goes.
class VirtualScreen {
  public:
    VirtualScreen() {
        int fds[2];
        // The pipe brings back the display number. Close-on-exec keeps both ends out of unrelated
        // child processes, and PassFd hands the write end to this one child, which is told to use
        // descriptor 3.
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        ChildOptions options;
        options.PassFd = fds[1];
        try {
            FServer.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                     "1280x900x24", "-nolisten", "tcp"},
                            options);
        } catch (...) {
            // The descriptors are plain integers that no destructor closes, so a failed start has
            // to release both before the exception goes on.
            close(fds[0]);
            close(fds[1]);
            throw;
        }
        // The parent's copy of the write end must be closed before reading. Otherwise a server
        // that dies at once would not give end of file, and the read would last until the
        // deadline.
        close(fds[1]);
        FDisplay = ReadDisplay(fds[0]);
        close(fds[0]);
    }
    // ":N", or empty when the server did not come up.
    const std::string& Display() const { return FDisplay; }

  private:
    // Xvfb writes the display number it chose, then a line break, once it accepts clients.
    static std::string ReadDisplay(int fd) {
        // Collects the digits one byte at a time up to the line break: "9", "9", newline gives
        // ":99". Without the line break the number may be incomplete, so the result is then empty.
        std::string number;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // Waiting in slices of 100 ms lets the loop look at the deadline again. A timeout or
            // an interrupted poll simply starts the next round.
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            // End of file makes poll report the descriptor as ready and read return 0, which ends
            // the wait early when the server has gone.
            if (read(fd, &c, 1) != 1) break;
            if (c == '\n') return ":" + number;
            number += c;
        }
        return "";
    }

    std::optional<ChildProcess> FServer;
    std::string FDisplay;
};

// One node as the explorer wrote it to its geometry file. The positions are given to xdotool
// unchanged and so are screen coordinates. The button is the spot that opens the node, apart from
// the caption that selects it.
struct NodeGeometry {
    int Level = 0, X = 0, Y = 0, Width = 0, Height = 0, ButtonX = 0, ButtonY = 0;
    std::string Caption;
    // Twelve pixels in, or the middle of a narrow node: a width of 80 gives 12, a width of 16
    // gives 8. The point therefore stays inside short captions.
    int ClickX() const { return X + std::min(Width / 2, 12); }
    int ClickY() const { return Y + Height / 2; }
};

std::optional<NodeGeometry> FindNode(const std::string& geometryFile, const std::string& caption) {
    // The file is read afresh on each call and the first match wins. The field count is tested
    // before any index is used: the tag, seven numbers in the order of the struct's members, then
    // the caption.
    for (const auto& f : ReadFields(geometryFile)) {
        if (f.size() == 9 && f[0] == "Node" && f[8] == caption) {
            return NodeGeometry{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                                std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7]), f[8]};
        }
    }
    return std::nullopt;
}

// Gives each test an X server of its own, with helpers that act through xdotool and learn the
// outcome from the explorer's log and geometry file. The explorer is a separate process, so
// results are waited for rather than read straight after an action.
class ExplorerInX : public testing::Test {
  protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the tests may rely on a
        // screen being there.
        if (FindProgram("Xvfb").empty() || FindProgram("xdotool").empty()) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh "
                            "installs both); the end-to-end check in an X server is skipped";
        }
        FScreen.emplace();
        ASSERT_FALSE(FScreen->Display().empty()) << "Xvfb did not start";
        // These settings go to child processes and leave the test's own environment alone. An
        // inherited XAUTHORITY would name credentials for some other display.
        FX.Environment = {{"DISPLAY", FScreen->Display()}};
        FX.Unset = {"XAUTHORITY"};
    }

    // Moves the pointer there and clicks the left button, as a user does (XTEST events).
    void Click(int x, int y) {
        // With --sync the click follows only once the pointer has moved, so it cannot land on the
        // old position.
        const CommandResult r = RunCommand(
            {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"},
            kEventTimeoutMs, FX);
        // Status is tested before it is read, because a command may end without an exit status to
        // report.
        ASSERT_TRUE(r.Status && *r.Status == 0) << "xdotool failed: " << r.Output;
    }
    void Click(const NodeGeometry& node) { Click(node.ClickX(), node.ClickY()); }
    // Types keys (xdotool's names: "Return", "alt+v") into the window that has the focus.
    void Keys(const std::vector<std::string>& keys) {
        // The 60 ms between keys leave a menu time to open before the letter that picks its item
        // arrives.
        std::vector<std::string> argv{"xdotool", "key", "--delay", "60"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        const CommandResult r = RunCommand(argv, kEventTimeoutMs, FX);
        ASSERT_TRUE(r.Status && *r.Status == 0) << "xdotool failed: " << r.Output;
    }

    // Starts the explorer on the machine and waits for its window and drive C:'s node.
    void StartExplorer(const TwoDriveMachine& machine) {
        FLog = machine.File("events.log");
        FGeometry = machine.File("geometry.txt");
        // A copy, so that the explorer's additions do not reach the xdotool commands that go on
        // using FX.
        ChildOptions options = FX;
        options.Environment["QT_QPA_PLATFORM"] = "xcb";
        options.Environment["LC_ALL"] = "C.UTF-8";
        // The drive table is named on the command line, so a variable set in the developer's shell
        // is not passed on.
        options.Unset.push_back("LUDRANE_DRIVES");
        options.OutputFile = machine.File("explorer.out");
        FExplorer.emplace(
            std::vector<std::string>{ExplorerBinary(), "--drives", machine.TableFile(), "--log",
                                     FLog, "--print-geometry", FGeometry},
            options);
        // Blocks until a visible window of this process exists. That does not yet mean the tree
        // has been written out, hence the second wait for the node.
        const CommandResult found = RunCommand({"xdotool", "search", "--sync", "--onlyvisible",
                                                "--pid", std::to_string(FExplorer->Pid())},
                                               kStartTimeoutMs, FX);
        ASSERT_TRUE(found.Status && *found.Status == 0) << "no explorer window: " << found.Output;
        ASSERT_TRUE(WaitUntil([&] { return Node("C: WORK").has_value(); }, kStartTimeoutMs))
            << "no node C: WORK in " << FGeometry;
    }
    std::optional<NodeGeometry> Node(const std::string& caption) const {
        // Gives the latest written position. A geometry kept from before a node was opened or the
        // window moved may no longer fit.
        return FindNode(FGeometry, caption);
    }
    // Opens drive C: by its button; its folder Alpha, once shown.
    std::optional<NodeGeometry> OpenDriveC() {
        // Relies on StartExplorer having waited for this node, so the value is there to be read.
        const std::optional<NodeGeometry> drive = Node("C: WORK");
        EXPECT_EQ(drive->Level, 0);
        Click(drive->ButtonX, drive->ButtonY);
        std::optional<NodeGeometry> alpha;
        // The lambda stores what it finds, so the last successful lookup is also the result. On a
        // timeout the failure is recorded and the returned value is empty, which callers assert
        // on.
        EXPECT_TRUE(WaitUntil([&] { return (alpha = Node("Alpha")).has_value(); }, kEventTimeoutMs))
            << "the drive did not open";
        return alpha;
    }
    // Waits for a log line that starts with these fields and comes after the first `after`
    // lines; its index, or -1.
    int WaitForLine(const Fields& prefix, int after = 0) const {
        // The starting index is inclusive. With 12 lines counted before an action, a search from
        // 12 begins at the thirteenth line and cannot match an older event. Passing the index of a
        // found line orders two events the same way.
        int found = -1;
        WaitUntil(
            [&] {
                const std::vector<Fields> lines = ReadFields(FLog);
                for (int i = after; i < static_cast<int>(lines.size()); ++i) {
                    // The length test comes first, because std::equal would otherwise read past
                    // the end of a short line. Extra fields after the prefix are accepted.
                    if (lines[i].size() >= prefix.size() &&
                        std::equal(prefix.begin(), prefix.end(), lines[i].begin())) {
                        found = i;
                        return true;
                    }
                }
                return false;
            },
            kEventTimeoutMs);
        return found;
    }
    int LineCount() const { return static_cast<int>(ReadFields(FLog).size()); }

    // The screen is declared before the explorer and so destroyed after it: the program does not
    // lose its display while it is still owned here.
    std::optional<VirtualScreen> FScreen;
    ChildOptions FX;
    std::optional<ChildProcess> FExplorer;
    std::string FLog, FGeometry;
};

TEST_F(ExplorerInX, ClicksChangeDirectoryAndReportAMissingMedium) {
    TwoDriveMachine machine;
    ASSERT_NO_FATAL_FAILURE(StartExplorer(machine));
    const std::string& log = FLog;
    const std::string& geometry = FGeometry;
    ChildProcess& explorer = *FExplorer;

    // Opening the drive shows its folders.
    const std::optional<NodeGeometry> alpha = OpenDriveC();
    ASSERT_TRUE(alpha.has_value());
    EXPECT_EQ(alpha->Level, 1);

    // A click on a folder makes it current, counts it and lists it.
    Click(alpha->ClickX(), alpha->ClickY());
    Fields changed;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The line found is kept for the checks below, and an empty one means it has not been
            // written yet.
            return !(changed = FindLine(log, {"OnChangeDirectory", "C:\\Alpha"})).empty();
        },
        kEventTimeoutMs))
        << "no OnChangeDirectory for C:\\Alpha in the log";
    // The event's name, the path, the number of files and their total bytes.
    ASSERT_EQ(changed.size(), 4u);
    EXPECT_EQ(changed[2], std::to_string(TwoDriveMachine::kAlphaFiles));
    EXPECT_EQ(changed[3], std::to_string(TwoDriveMachine::kAlphaBytes));
    Fields list;
    ASSERT_TRUE(
        WaitUntil([&] { return !(list = FindLine(log, {"List"})).empty(); }, kEventTimeoutMs));
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[1], "3");
    // Compared as sets, since this test is about which files are listed and not about their order.
    EXPECT_EQ(std::set<std::string>(list.begin() + 2, list.end()),
              std::set<std::string>(TwoDriveMachine::AlphaListNames().begin(),
                                    TwoDriveMachine::AlphaListNames().end()));
    // Looked up without waiting, so the explorer has to log the status no later than the list
    // already found above.
    EXPECT_FALSE(FindLine(log, {"Status", "C:\\Alpha: 3 files, 5,107 bytes"}).empty());

    // A click on the drive without a medium is reported, in the log and the status bar.
    const std::optional<NodeGeometry> cdrom = FindNode(geometry, "D: CD-ROM");
    ASSERT_TRUE(cdrom.has_value()) << "no node D: CD-ROM";
    Click(cdrom->ClickX(), cdrom->ClickY());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !FindLine(log, {"OnDriveNotAvailable", "D:\\"}).empty();
        },
        kEventTimeoutMs))
        << "no OnDriveNotAvailable for D:\\";
    EXPECT_TRUE(WaitUntil(
        [&] {
            return !FindLine(log, {"Status", "Drive not available: D:\\"}).empty();
        },
        kEventTimeoutMs));
    // The failed click changed nothing: no directory change for D:.
    EXPECT_TRUE(FindLine(log, {"OnChangeDirectory", "D:\\"}).empty());
    // A wait of zero just asks whether the process has ended. A value would be its exit status.
    EXPECT_FALSE(explorer.Wait(0).has_value()) << "the explorer ended early";
}

TEST_F(ExplorerInX, EnterOpensAFolderAndAnOptionRelistsAtOnce) {
    TwoDriveMachine machine;
    ASSERT_NO_FATAL_FAILURE(StartExplorer(machine));
    ASSERT_TRUE(OpenDriveC().has_value());
    const std::optional<NodeGeometry> beta = Node("Beta");
    ASSERT_TRUE(beta.has_value());
    Click(*beta);
    ASSERT_GE(WaitForLine({"OnChangeDirectory", "C:\\Beta"}), 0);

    // Not following, the arrow key only selects Alpha, above Beta; Enter opens it.
    Keys({"alt+v", "f"});
    Keys({"Up"});
    // Nothing is expected to happen, so there is no line to wait for. The sleep gives an unwanted
    // entry time to reach the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(FindLine(FLog, {"OnChangeDirectory", "C:\\Alpha"}).empty())
        << "entered without Enter";
    const int beforeEnter = LineCount();
    Keys({"Return"});
    const int entered = WaitForLine({"OnChangeDirectory", "C:\\Alpha"}, beforeEnter);
    ASSERT_GE(entered, 0) << "Enter did not open C:\\Alpha";
    // Searching from the directory change makes sure that this list belongs to it and not to an
    // earlier folder.
    ASSERT_GE(WaitForLine({"List", std::to_string(TwoDriveMachine::kAlphaFiles)}, entered), 0);

    // Switching the dates off lists the folder again without a click.
    const int beforeOption = LineCount();
    Keys({"alt+v", "d"});
    EXPECT_GE(WaitForLine({"Columns", "Name", "Size"}, beforeOption), 0);
    // A relisting has a line of its own, so it can be told from entering the folder a second time.
    const int relisted = WaitForLine({"Relist", "C:\\Alpha"}, beforeOption);
    ASSERT_GE(relisted, 0) << "the option did not list the folder again";
    EXPECT_GE(WaitForLine({"List", std::to_string(TwoDriveMachine::kAlphaFiles)}, relisted), 0);
    EXPECT_FALSE(FExplorer->Wait(0).has_value()) << "the explorer ended early";
}

TEST_F(ExplorerInX, AHeaderClickSortsBySize) {
    TwoDriveMachine machine;
    ASSERT_NO_FATAL_FAILURE(StartExplorer(machine));
    const std::optional<NodeGeometry> alpha = OpenDriveC();
    ASSERT_TRUE(alpha.has_value());
    Click(*alpha);
    const int entered = WaitForLine({"OnChangeDirectory", "C:\\Alpha"});
    ASSERT_GE(entered, 0);
    ASSERT_GE(WaitForLine({"List", std::to_string(TwoDriveMachine::kAlphaFiles)}, entered), 0);
    // The header's line holds the column's index and caption, then x, y, width and height in
    // screen coordinates.
    const int column = WaitForLine({"Column", "1", "Size"}, entered);
    ASSERT_GE(column, 0) << "the Size column's header is not in the log";
    const Fields size = ReadFields(FLog)[column];
    ASSERT_EQ(size.size(), 7u);

    const int before = LineCount();
    // The middle of the header: x 400 with width 80 is clicked at 440. That keeps clear of the
    // borders used for resizing.
    Click(std::stoi(size[3]) + std::stoi(size[5]) / 2, std::stoi(size[4]) + std::stoi(size[6]) / 2);
    const int sorted = WaitForLine({"Sort", "size", "ascending"}, before);
    ASSERT_GE(sorted, 0) << "the header click did not sort";
    // 7 bytes before 100 before 5,000: by number, where the texts would give 100, 5,000, 7.
    EXPECT_EQ(ReadFields(FLog)[WaitForLine({"List"}, sorted)],
              (Fields{"List", "3", ".hidden", "notes.txt", "data.bin"}));
}

TEST_F(ExplorerInX, ADriveWithoutMediumEmptiesTheList) {
    TwoDriveMachine machine;
    ASSERT_NO_FATAL_FAILURE(StartExplorer(machine));
    const std::optional<NodeGeometry> alpha = OpenDriveC();
    ASSERT_TRUE(alpha.has_value());
    Click(*alpha);
    ASSERT_GE(WaitForLine({"List", std::to_string(TwoDriveMachine::kAlphaFiles)}), 0);

    const std::optional<NodeGeometry> cdrom = Node("D: CD-ROM");
    ASSERT_TRUE(cdrom.has_value());
    const int before = LineCount();
    Click(*cdrom);
    // Both searches start at the same line, so the message and the empty list may be logged in
    // either order.
    EXPECT_GE(WaitForLine({"ListMessage", "D:\\ has no medium"}, before), 0);
    EXPECT_GE(WaitForLine({"List", "0"}, before), 0) << "the rows of C:\\Alpha stayed";
}

TEST_F(ExplorerInX, RefreshKeepsTheOpenFoldersTheSelectionAndTheList) {
    TwoDriveMachine machine;
    ASSERT_NO_FATAL_FAILURE(StartExplorer(machine));
    ASSERT_TRUE(OpenDriveC().has_value());
    const std::optional<NodeGeometry> beta = Node("Beta");
    ASSERT_TRUE(beta.has_value());
    // The button opens Beta without relying on a click on its caption. Inner lies inside Beta, so
    // its node shows that the folder is open.
    Click(beta->ButtonX, beta->ButtonY);
    ASSERT_TRUE(WaitUntil([&] { return Node("Inner").has_value(); }, kEventTimeoutMs))
        << "Beta did not open";
    const std::optional<NodeGeometry> alpha = Node("Alpha");
    ASSERT_TRUE(alpha.has_value());
    Click(*alpha);
    ASSERT_GE(WaitForLine({"List", std::to_string(TwoDriveMachine::kAlphaFiles)}), 0);

    const int before = LineCount();
    // The count is taken before the key, because the log already holds the same directory and list
    // lines from the click on Alpha.
    Keys({"F5"});
    // The rebuilt tree selects Alpha again and lists it.
    const int entered = WaitForLine({"OnChangeDirectory", "C:\\Alpha"}, before);
    ASSERT_GE(entered, 0) << "Refresh did not enter C:\\Alpha again";
    EXPECT_GE(WaitForLine({"List", std::to_string(TwoDriveMachine::kAlphaFiles)}, entered), 0);
    EXPECT_GE(WaitForLine({"Status", "C:\\Alpha: 3 files, 5,107 bytes"}, entered), 0);
    // Drive C: and Beta are open again.
    EXPECT_TRUE(Node("Inner").has_value());
    EXPECT_TRUE(Node("Alpha").has_value());
    EXPECT_FALSE(FExplorer->Wait(0).has_value()) << "the explorer ended early";
}

// The fields of the geometry file's Window line, as numbers; none while there is none.
std::optional<std::vector<int>> WindowLine(const std::string& geometryFile) {
    for (const auto& f : ReadFields(geometryFile)) {
        // The tag is followed by x, y, width and height. An empty result lets the callers' polling
        // simply try again.
        if (f.size() == 5 && f[0] == "Window")
            return std::vector<int>{std::stoi(f[1]), std::stoi(f[2]), std::stoi(f[3]),
                                    std::stoi(f[4])};
    }
    return std::nullopt;
}

TEST_F(ExplorerInX, GeometryFileFollowsMovesAndResizes) {
    TwoDriveMachine machine;
    ASSERT_NO_FATAL_FAILURE(StartExplorer(machine));
    const CommandResult found = RunCommand(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(FExplorer->Pid())},
        kEventTimeoutMs, FX);
    ASSERT_TRUE(found.Status && *found.Status == 0) << found.Output;
    // The search prints one window id per line and the first is taken. Without a line break, find
    // gives npos and substr keeps the whole text.
    const std::string window = found.Output.substr(0, found.Output.find('\n'));
    const std::optional<NodeGeometry> before = Node("C: WORK");
    const std::optional<std::vector<int>> startWindow = WindowLine(FGeometry);
    ASSERT_TRUE(before.has_value() && startWindow.has_value());
    // If the window already stood at the target, the wait below would succeed without any move
    // having been noticed.
    ASSERT_FALSE(startWindow->at(0) == 150 && startWindow->at(1) == 120);

    ASSERT_EQ(
        *RunCommand({"xdotool", "windowmove", "--sync", window, "150", "120"}, kEventTimeoutMs, FX)
             .Status,
        0);
    std::optional<std::vector<int>> line;
    ASSERT_TRUE(WaitUntil(
        [&] {
            line = WindowLine(FGeometry);
            return line && (*line)[0] == 150 && (*line)[1] == 120;
        },
        kEventTimeoutMs))
        << "the window's move was not written";
    // The nodes moved with it.
    const std::optional<NodeGeometry> moved = Node("C: WORK");
    ASSERT_TRUE(moved.has_value());
    // Differences are compared, since a node's place inside the window is not known here. From a
    // start at x 40, the window and the node must both move by 110.
    EXPECT_EQ(moved->X - before->X, 150 - startWindow->at(0));
    EXPECT_EQ(moved->Y - before->Y, 120 - startWindow->at(1));

    ASSERT_EQ(
        *RunCommand({"xdotool", "windowsize", "--sync", window, "700", "450"}, kEventTimeoutMs, FX)
             .Status,
        0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            line = WindowLine(FGeometry);
            // Only the size is compared here, as the position was settled by the move before.
            return line && (*line)[2] == 700 && (*line)[3] == 450;
        },
        kEventTimeoutMs))
        << "the resize was not written";
}

TEST_F(ExplorerInX, AStartUpFailureShowsAMessageBoxUntilItIsAnswered) {
    testsupport::TempDir dir;
    const std::string table = (dir.path() / "table.txt").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the explorer reads it. The second line has a bad drive name, which is why the message
    // must end in ":2".
    std::ofstream(table) << "C: fixed /\nQQ fixed /\n";
    ChildOptions options = FX;
    options.Environment["QT_QPA_PLATFORM"] = "xcb";
    options.Unset.push_back("LUDRANE_DRIVES");
    options.OutputFile = (dir.path() / "explorer.out").string();
    // Started directly, because StartExplorer would wait for a tree node that does not appear when
    // the table is refused.
    ChildProcess explorer({ExplorerBinary(), "--drives", table}, options);

    const CommandResult found = RunCommand(
        {"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(explorer.Pid())},
        kStartTimeoutMs, FX);
    ASSERT_TRUE(found.Status && *found.Status == 0) << "no message box: " << found.Output;
    std::ifstream out(options.OutputFile);
    // Read once, after the box is visible, so the explorer has to print the message before it
    // shows the box.
    const std::string printed((std::istreambuf_iterator<char>(out)), {});
    EXPECT_NE(printed.find("bad drive table: " + table + ":2"), std::string::npos) << printed;
    EXPECT_FALSE(explorer.Wait(300).has_value()) << "ended without waiting for the user";

    const std::string box = found.Output.substr(0, found.Output.find('\n'));
    // Only the X server runs on this display, with no window manager to hand out the focus.
    // Without this step the Return key might not reach the box.
    RunCommand({"xdotool", "windowfocus", "--sync", box}, kEventTimeoutMs, FX);
    Keys({"Return"});
    const std::optional<int> status = explorer.Wait(kEventTimeoutMs);
    ASSERT_TRUE(status.has_value()) << "the box did not close on Return";
    // The status distinguishes this orderly refusal from a crash or a normal end.
    EXPECT_EQ(*status, 2);
}

}  // namespace
}  // namespace explorertest
