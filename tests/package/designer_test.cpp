// The designer program: metadata, palette, placing a component and reading the form back.
#include <gtest/gtest.h>

#include <QProcess>
#include <fstream>

#include "package_fixture.h"
#include "support/fixtures.h"

namespace {

// An exit code of -1 means that the program did not end normally or not in time.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the designer in dir (a folder without the five bitmap files).
Result Designer(const QStringList& args, const std::filesystem::path& dir) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir.string()));
    p.start(LUDRANE_DESIGNER, args);
    Result r;
    // False when the program could not start or is still running after 60 seconds; the result then
    // keeps its -1 and empty texts.
    if (!p.waitForFinished(60000)) return r;
    // Qt defines the exit code only for a normal exit, so a crash is turned into -1 and cannot
    // pass for one of the codes 0, 1 and 2 tested below.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

QString Package() {
    return QString::fromStdString(packagetest::PackageFile());
}

TEST(DesignerTest, PrintsTheMetadataAndThePalette) {
    testsupport::TempDir dir;
    const Result info = Designer({"--info"}, dir.path());  // the package built next to it
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The lines are looked up one by one, so their order is not checked. The newline at the end of
    // each makes sure that the value stops there.
    for (const char* line :
         {"Description: Ludrane\n",
          "Flags: package module, design and run time, never built implicitly\n",
          "Requires: platform_extctrls, platform_controls\n",
          "Contains: TLudrane (package unit), Ludrane, ModuleInit (implicit, weak)\n",
          "Icon: 32x32, 16 colours\n", "FileVersion: 1.0.0.0\n", "ProductVersion: 1.0.0.0\n",
          "StringTable: 040904E4 (translation 0409:1252)\n", "  CompanyName = Kivora Components\n",
          "  FileDescription = TSorvane\n", "  ProductName = TSorvane\n", "  LegalCopyright = \n",
          "  Comments = \n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;

    const Result palette = Designer({"--palette", Package()}, dir.path());
    ASSERT_EQ(palette.exitCode, 0) << palette.err;
    // Compared as a whole: the package offers this one component and nothing else is printed.
    EXPECT_EQ(palette.out, "Kivora: TSorvane\n");
}

TEST(DesignerTest, PlacesTSorvaneWithoutPicturesAndReadsTheFormBack) {
    testsupport::TempDir dir;
    const std::string form = (dir.path() / "Unit1.txt").string();
    const Result placed =
        Designer({"--place", Package(), "TSorvane", QString::fromStdString(form)}, dir.path());
    ASSERT_EQ(placed.exitCode, 0) << placed.err;
    std::ifstream in(form);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // rfind from position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(text.rfind("object Form1: TForm1\n", 0), 0u) << text;
    EXPECT_NE(text.find("  object Sorvane1: TSorvane\n"), std::string::npos) << text;
    // The closing ends are part of the pattern, so no property may follow FileDateTimeMask.
    EXPECT_NE(text.find("    Version = '1.0'\n    ListOptions = []\n"
                        "    FileDateTimeMask = 'mm/dd/yyyy hh:mm:ss'\n  end\nend\n"),
              std::string::npos)
        << text;

    const Result read = Designer({"--read", Package(), QString::fromStdString(form)}, dir.path());
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // The designer prints the form it has read, so equal text shows that reading and writing lose
    // nothing.
    EXPECT_EQ(read.out, text);
}

TEST(DesignerTest, ReportsFailures) {
    testsupport::TempDir dir;
    std::ofstream(dir.path() / "bad.txt")
        << "object Form1: TForm1\n  object X: TNoSuchClass\n  end\nend\n";
    // The relative file name works because Designer makes dir the working directory.
    const Result bad = Designer({"--read", Package(), "bad.txt"}, dir.path());
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Line 2: class TNoSuchClass not found"), std::string::npos) << bad.err;
    const Result unknown = Designer({"--place", Package(), "TNoSuchClass", "x.txt"}, dir.path());
    EXPECT_EQ(unknown.exitCode, 1);
    // A class that is not found must not leave a form file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.txt"));
    const Result missing = Designer({"--palette", "/nonexistent/libX.so"}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Cannot load package"), std::string::npos) << missing.err;
    // Wrong usage ends with 2, whereas a valid command that fails ends with 1.
    EXPECT_EQ(Designer({"--bogus"}, dir.path()).exitCode, 2);
}

TEST(DesignerTest, HelpsAndExplainsAMissingDisplayInsteadOfAnAbort) {
    testsupport::TempDir dir;
    const Result help = Designer({"--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: ludrane-designer"), std::string::npos) << help.out;

    // Started directly, since Designer has no way to pass a changed environment.
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables Qt has neither a platform chosen for it nor a display to connect to,
    // and creating a GUI application would normally abort the process.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    p.setProcessEnvironment(environment);
    p.start(LUDRANE_DESIGNER, {Package()});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string err = p.readAllStandardError().toStdString();
    // An abort would show as CrashExit, so this tells an orderly refusal from Qt's own abort.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(p.exitCode(), 1) << err;
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    EXPECT_NE(err.find("--palette"), std::string::npos) << err;
}

}  // namespace
