// libFuzzer target for the form reader: any input either reads or fails with EReadError, and
// nothing created for a failed read survives it.

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classes/formfiles.h"
#include "classes/published.h"
#include "classes/registry.h"
#include "controls/comctrls.h"
#include "packages/packages.h"

namespace {

using TStringEvent = host::TEvent<void(std::string)>;

class TFuzzForm : public host::TForm {
  public:
    explicit TFuzzForm(host::TComponent* owner) : host::TForm(owner) {}
    void Form1ChangeDirectory(std::string) {}
    void Form1Click(host::TObject*) {}
    const host::TClassInfo& ClassType() const override { return StaticClassType(); }
    // The static record gives every caller the same address, which registration and the parent
    // links rely on. Its ClassName is "TForm1", not the C++ name, so that is the name this class
    // goes by.
    static const host::TClassInfo& StaticClassType() {
        static const host::TClassInfo info{
            .ClassName = "TForm1",
            .UnitName = "Unit1",
            .Parent = &host::TForm::StaticClassType(),
            .Create = [](host::TComponent* owner) -> host::TComponent* {
                return new TFuzzForm(owner);
            }};
        return info;
    }
};

// Owner passed to each component read, shared by all inputs, so its component count has to be back
// at zero after every one.
host::TComponent* Designer = nullptr;

// Aborting makes libFuzzer report the current input as a crash and keep it.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "form reader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Has to come before QApplication, which picks its platform when constructed; the final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(*argc, *argv);
    host::HMODULE package = host::LoadPackage(LUDRANE_PACKAGE_FILE);  // loaded for the run
    host::RegisterComponents(
        "Fuzz", {&TFuzzForm::StaticClassType(), &host::TTreeView::StaticClassType(),
                 &host::TListView::StaticClassType(), &host::TForm::StaticClassType()});
    auto* reg = reinterpret_cast<void (*)()>(host::GetPackageProc(package, "Ludrane_Register"));
    if (!reg) Fail("the package has no registration procedure");
    reg();
    // Static, so the registration object outlives this function and the methods stay bound while
    // inputs run.
    static const host::TPublishedRegistration methods(
        host::TPublishedBuilder<TFuzzForm>(TFuzzForm::StaticClassType())
            .Method<TStringEvent>("Form1ChangeDirectory", &TFuzzForm::Form1ChangeDirectory)
            .Method<host::TNotifyEvent>("Form1Click", &TFuzzForm::Form1Click)
            .Build());
    Designer = new host::TComponent(nullptr);
    Designer->SetDesigning(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        // If the read throws, the delete is not reached; if it succeeds, the result is freed at
        // once. Either way Designer must own nothing afterwards.
        delete host::ReadComponentText(text, Designer);
    } catch (const host::EReadError&) {
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    if (Designer->ComponentCount() != 0) Fail("a failed read left components behind");
    // A fresh root for each input keeps one read's components out of the next.
    TFuzzForm root(nullptr);
    root.SetDesigning(true);
    try {
        host::ReadRootText(text, root);
    } catch (const host::EReadError&) {
        // Checked only here, since a successful read may rightly leave components in the root.
        if (root.ComponentCount() != 0) Fail("a failed read into a root left components");
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    return 0;
}
