// ludrane-formexplorer: the folder tree and its file list on a form of the class library, with
// nothing of any widget set's own: the same program on every system the library runs on.
//
//   ludrane-formexplorer [--log FILE] [--pictures FOLDER]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "component_module.h"
#include "controls/forms.h"
#include "event_log.h"
#include "explorer_form.h"
#include "packages/packages.h"
#include "widget_set_start.h"

namespace {

constexpr const char* kUsage =
    "usage: ludrane-formexplorer [options]\n"
    "  --log FILE         append one line per event to FILE\n"
    "  --pictures FOLDER  the folder of the tree's five pictures (default: assets beside the\n"
    "                     program)\n"
    "  --help             this text\n";

struct Options {
    std::string LogFile;
    std::string PicturesFolder;
    bool Help = false;
    std::string Error;
};

// Stops at the first error, so Error holds only that one. A repeated option overwrites its earlier
// value.
Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc && options.Error.empty(); ++i) {
        const std::string arg = argv[i];
        std::string* value = arg == "--log"        ? &options.LogFile
                             : arg == "--pictures" ? &options.PicturesFolder
                                                   : nullptr;
        // An option with a value takes the next argument whatever it looks like: "--log --help"
        // sets LogFile to "--help" and leaves Help false. A missing or empty value is an error.
        if (arg == "--help" || arg == "-h")
            options.Help = true;
        else if (!value)
            options.Error = "unknown option " + arg;
        else if (i + 1 >= argc || !*argv[i + 1])
            options.Error = arg + " needs a file name";
        else
            *value = argv[++i];
    }
    return options;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "ludrane-formexplorer: %s\n", message.c_str());
    return 1;
}

}  // namespace

// Returns 2 for a bad command line, 1 when start-up fails or an exception is caught, otherwise 0
// for the help text or the result of Run.
int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    // Tested before Help, so "--help --bogus" prints the error and returns 2.
    if (!options.Error.empty()) {
        std::fprintf(stderr, "ludrane-formexplorer: %s\n%s", options.Error.c_str(), kUsage);
        return 2;
    }
    if (options.Help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Declared outside the try block because the form keeps a reference to it and the handler
    // still writes to it. Opened before the current directory changes, so a relative --log path
    // starts from the caller's directory.
    explorer::EventLog log;
    if (!options.LogFile.empty() && !log.Open(options.LogFile))
        return Fail("cannot open the log " + options.LogFile + ": " + std::strerror(errno));

    // The tree reads its pictures by bare name from the current directory when it is created.
    std::error_code error;
    // The address of Parse merely identifies the module holding this code. The path is made
    // absolute before current_path moves, since a relative one would then resolve against the
    // wrong folder.
    const std::filesystem::path program =
        std::filesystem::absolute(host::ModuleFileOf(reinterpret_cast<const void*>(&Parse)), error);
    const std::filesystem::path pictures = options.PicturesFolder.empty()
                                               ? program.parent_path() / "assets"
                                               : std::filesystem::path(options.PicturesFolder);
    std::filesystem::current_path(pictures, error);
    if (error)
        return Fail("cannot enter the pictures folder " + pictures.string() + ": " +
                    error.message());

    // Outlives the form: locals are destroyed in reverse order, so form goes first, then package,
    // then widgetSet.
    formexplorer::WidgetSetStart widgetSet(argc, argv);
    try {
        explorer::LinkedPackage package;
        formexplorer::ExplorerForm form(log);
        form.Show();
        return host::Application->Run();
    } catch (const std::exception& e) {
        log.Write({"Exception", e.what()});
        return Fail(e.what());
    }
}
