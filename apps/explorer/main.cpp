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
#include "controls/qt/qtcontrols.h"
#include "display_check.h"
#include "event_log.h"
#include "explorer_window.h"
#include "first_paint.h"
#include "kernel/drives.h"
#include "node_geometry.h"
#include "package_tree.h"
#include "screenshot.h"
#include "settings_store.h"
#include "startup_errors.h"
#include "tree_state.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void Complain(const std::string& message) {
    std::fprintf(stderr, "ludrane-explorer: %s\n", message.c_str());
}

// Replaces the machine's drives with the table in fileName; false after a message.
bool UseDriveTable(const std::string& fileName, explorer::StartupErrors& errors) {
    try {
        host::SetDriveTable(host::LoadDriveTableFile(fileName));
        return true;
    } catch (const std::exception& e) {
        std::string message = e.what();
        if (message.find(fileName) == std::string::npos) message = fileName + ": " + message;
        errors.Report("bad drive table: " + message);
        return false;
    }
}

// The control reads its pictures by bare name from the current directory when it is created;
// the build puts them in "assets" beside the binary, the install in the data folder.
std::optional<std::string> EnterPicturesFolder(explorer::StartupErrors& errors) {
    const std::filesystem::path programFolder =
        QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    std::filesystem::path folder = programFolder / "assets";
    if (!std::filesystem::is_directory(folder, ec)) {
        folder = (programFolder / LUDRANE_INSTALLED_PICTURES).lexically_normal();
    }
    if (::chdir(folder.c_str()) != 0) {
        errors.Report("cannot enter the pictures folder " + folder.string() + ": " +
                      std::strerror(errno));
        return std::nullopt;
    }
    return folder.string();
}

// A window system the user sees: start-up failures show there too. A scripted screenshot
// draws into memory.
bool ShowsMessageBoxes(const explorer::CommandLine& options,
                       const std::vector<char*>& qtArguments) {
    const int argc = static_cast<int>(qtArguments.size()) - 1;
    return options.ScreenshotFile.empty() &&
           ludraneapp::DisplayExpected(argc, qtArguments.data()) &&
           !ludraneapp::InvisiblePlatform(ludraneapp::RequestedPlatform(argc, qtArguments.data()));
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
                   explorer::EventLog& log, explorer::StartupErrors& errors) {
    if (!options.DrivesFile.empty() && !UseDriveTable(options.DrivesFile, errors))
        return kExitUsage;
    if (!options.LogFile.empty() && !log.Open(options.LogFile)) {
        errors.Report("cannot open the log " + options.LogFile + ": " + std::strerror(errno));
        return kExitUsage;
    }
    // The screenshot needs no display: Qt's offscreen platform draws into memory.
    if (!options.ScreenshotFile.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!ludraneapp::DisplayExpected(static_cast<int>(qtArguments.size()) - 1,
                                     qtArguments.data())) {
        Complain(
            "no display to open the window on (DISPLAY is not set); start it in a desktop "
            "session, or use --screenshot FILE.png");
        return kExitFailure;
    }
    return 0;
}

// Builds the tree once, reopens the last folder and runs the window: the event loop, or the
// scripted screenshot.
int RunWindow(explorer::ExplorerWindow& window, const explorer::CommandLine& options,
              const std::string& lastFolder, explorer::EventLog& log,
              const QElapsedTimer& sinceStart) {
    std::unique_ptr<explorer::NodeGeometryFile> geometry;
    if (!options.GeometryFile.empty()) {
        geometry = std::make_unique<explorer::NodeGeometryFile>(options.GeometryFile,
                                                                *window.Tree(), window);
    }
    auto writeGeometry = [&] {
        if (geometry && !geometry->Write()) Complain("cannot write " + options.GeometryFile);
    };
    double executeMs = 0;
    explorer::FirstPaintProbe firstPaint(host::qt::ViewOf(window.Tree())->viewport(), [&] {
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
    // Moving or resizing the window (or the splitter) moves the nodes on the screen too.
    std::optional<explorer::PlacementWatch> placement;
    if (geometry)
        placement.emplace(window, *host::qt::ViewOf(window.Tree())->viewport(),
                          window.OnNodesChanged);

    window.show();
    QElapsedTimer executeClock;
    executeClock.start();
    window.Refresh();
    executeMs = Milliseconds(executeClock);
    if (!lastFolder.empty())
        explorer::ReopenFolder(*window.Tree(), lastFolder, [&window] { window.EnterSelected(); });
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
    explorer::StartupErrors errors(parsed.Remaining, ShowsMessageBoxes(options, parsed.Remaining));
    explorer::EventLog log;
    if (int failed = PrepareProcess(options, parsed.Remaining, log, errors)) return failed;

    int qtArgc = static_cast<int>(parsed.Remaining.size()) - 1;
    QApplication app(qtArgc, parsed.Remaining.data());
    if (qtArgc > 1) {
        Complain(std::string("unknown option ") + parsed.Remaining[1]);
        std::fputs(explorer::UsageText(), stderr);
        return kExitUsage;
    }
    const auto pictures = EnterPicturesFolder(errors);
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
            errors.Report("cannot use the package " + options.PackageFile + ": " + e.what());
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
        errors.Report(std::string("cannot create the folder tree: ") + e.what() +
                      " (its pictures are read from " + *pictures + ")");
        return kExitFailure;
    }
    const explorer::ComponentModules modules = explorer::ModulesOf(*window->Tree());
    log.Write({"Component", "members", modules.Members, "class", modules.Class});
    const std::optional<std::string> settingsFile = explorer::SettingsFileFor(options);
    explorer::LoadedSettings settings;
    if (settingsFile) {
        settings = explorer::LoadSettings(*settingsFile, *window);
        if (!settings.Problem.empty()) Complain(settings.Problem + "; starting with the defaults");
    }
    const int exitCode = RunWindow(*window, options, settings.LastFolder, log, sinceStart);
    if (settingsFile && settings.Writable) {
        const std::string problem = explorer::SaveSettings(*settingsFile, *window);
        if (!problem.empty()) Complain(problem);
    }
    return exitCode;
}
