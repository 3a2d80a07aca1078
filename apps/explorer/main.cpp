// ludrane-explorer: the folder tree with a linked file list and a status bar.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "command_line.h"
#include "component_module.h"
#include "controls/forms.h"
#include "event_log.h"
#include "explorer_window.h"
#include "first_paint.h"
#include "kernel/drives.h"
#include "node_geometry.h"
#include "package_tree.h"
#include "screenshot.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void Complain(const std::string& message) {
    std::fprintf(stderr, "ludrane-explorer: %s\n", message.c_str());
}

// Replaces the machine's drives with the table in fileName; false after a message.
bool UseDriveTable(const std::string& fileName) {
    try {
        host::SetDriveTable(host::LoadDriveTableFile(fileName));
        return true;
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (message.find(fileName) == std::string::npos) message = fileName + ": " + message;
        Complain("bad drive table: " + message);
        return false;
    }
}

// The control reads its pictures by bare name from the current directory when it is created;
// the build puts them in "assets" beside the binary, the install in the data folder.
std::optional<std::string> EnterPicturesFolder() {
    const std::filesystem::path programFolder =
        QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    std::filesystem::path folder = programFolder / "assets";
    if (!std::filesystem::is_directory(folder, ec)) {
        folder = (programFolder / LUDRANE_INSTALLED_PICTURES).lexically_normal();
    }
    if (::chdir(folder.c_str()) != 0) {
        Complain("cannot enter the pictures folder " + folder.string() + ": " +
                 std::strerror(errno));
        return std::nullopt;
    }
    return folder.string();
}

// Qt's default platform aborts the process when there is no display to connect to.
bool DisplayExpected(const std::vector<char*>& qtArguments) {
    for (const char* arg : qtArguments) {
        if (arg && (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "--platform") == 0)) {
            return true;
        }
    }
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

double Milliseconds(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}

std::string Format(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

// Everything that must be settled before Qt starts: the drives, the log, the platform.
// 0, or the exit code after a message.
int PrepareProcess(const explorer::CommandLine& options, const std::vector<char*>& qtArguments,
                   explorer::EventLog& log) {
    if (!options.DrivesFile.empty() && !UseDriveTable(options.DrivesFile)) return kExitUsage;
    if (!options.LogFile.empty() && !log.Open(options.LogFile)) {
        Complain("cannot open the log " + options.LogFile + ": " + std::strerror(errno));
        return kExitUsage;
    }
    // The screenshot needs no display: Qt's offscreen platform draws into memory.
    if (!options.ScreenshotFile.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!DisplayExpected(qtArguments)) {
        Complain(
            "no display to open the window on (DISPLAY is not set); start it in a desktop "
            "session, or use --screenshot FILE.png");
        return kExitFailure;
    }
    return 0;
}

// Builds the tree once and runs the window: the event loop, or the scripted screenshot.
int RunWindow(explorer::ExplorerWindow& window, const explorer::CommandLine& options,
              explorer::EventLog& log, const QElapsedTimer& sinceStart) {
    std::unique_ptr<explorer::NodeGeometryFile> geometry;
    if (!options.GeometryFile.empty()) {
        geometry = std::make_unique<explorer::NodeGeometryFile>(options.GeometryFile,
                                                                *window.Tree(), window);
    }
    auto writeGeometry = [&] {
        if (geometry && !geometry->Write()) Complain("cannot write " + options.GeometryFile);
    };
    double executeMs = 0;
    explorer::FirstPaintProbe firstPaint(window.Tree()->View()->viewport(), [&] {
        const double startupMs = Milliseconds(sinceStart);
        log.Write({"Timing", "FirstPaint", Format(startupMs), "Execute", Format(executeMs)});
        if (options.Timing) {
            std::printf("startup: %s ms from start to the first drawn tree (execute %s ms)\n",
                        Format(startupMs).c_str(), Format(executeMs).c_str());
            std::fflush(stdout);
        }
        writeGeometry();
    });
    window.OnNodesChanged = [&] {
        // After Qt has laid out the rows that changed.
        if (geometry && firstPaint.Done()) QTimer::singleShot(0, &window, writeGeometry);
    };

    window.show();
    QElapsedTimer executeClock;
    executeClock.start();
    window.Refresh();
    executeMs = Milliseconds(executeClock);
    firstPaint.Arm();

    int exitCode = 0;
    if (!options.ScreenshotFile.empty()) {
        if (!explorer::ProcessEventsUntil([&] { return firstPaint.Done(); }, 10000)) {
            Complain("the window was never drawn");
        }
        exitCode = explorer::TakeScreenshot(window, options.ScreenshotFile);
    } else {
        exitCode = host::Application->Run();
    }
    window.OnNodesChanged = nullptr;
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();

    explorer::ParseResult parsed = explorer::ParseCommandLine(argc, argv);
    if (!parsed.Error.empty()) {
        Complain(parsed.Error);
        std::fputs(explorer::UsageText(), stderr);
        return kExitUsage;
    }
    const explorer::CommandLine& options = parsed.Options;
    if (options.Help) {
        std::fputs(explorer::UsageText(), stdout);
        return 0;
    }
    explorer::EventLog log;
    if (int failed = PrepareProcess(options, parsed.Remaining, log)) return failed;

    int qtArgc = static_cast<int>(parsed.Remaining.size()) - 1;
    QApplication app(qtArgc, parsed.Remaining.data());
    if (qtArgc > 1) {
        Complain(std::string("unknown option ") + parsed.Remaining[1]);
        std::fputs(explorer::UsageText(), stderr);
        return kExitUsage;
    }
    const auto pictures = EnterPicturesFolder();
    if (!pictures) return kExitFailure;

    // The package outlives the window, whose tree is of its class. Loaded by name, it starts
    // its units itself; else the explorer starts those of the package it links.
    std::unique_ptr<explorer::PackageTree> package;
    std::optional<explorer::LinkedPackage> linked;
    explorer::TreeFactory createTree = [](host::TComponent* owner) {
        return new Ludrane::TSorvane(owner);
    };
    if (!options.PackageFile.empty()) {
        try {
            package = std::make_unique<explorer::PackageTree>(options.PackageFile);
        } catch (const std::exception& e) {
            Complain("cannot use the package " + options.PackageFile + ": " + e.what());
            return kExitFailure;
        }
        log.Write({"Package", options.PackageFile, "TSorvane", package->ClassModuleFile()});
        createTree = [&package](host::TComponent* owner) { return package->Create(owner); };
    } else {
        linked.emplace();
    }

    std::unique_ptr<explorer::ExplorerWindow> window;
    try {
        window = std::make_unique<explorer::ExplorerWindow>(log, createTree);
    } catch (const std::exception& e) {
        Complain(std::string("cannot create the folder tree: ") + e.what() +
                 " (its pictures are read from " + *pictures + ")");
        return kExitFailure;
    }
    const explorer::ComponentModules modules = explorer::ModulesOf(*window->Tree());
    log.Write({"Component", "members", modules.Members, "class", modules.Class});
    return RunWindow(*window, options, log, sinceStart);
}
