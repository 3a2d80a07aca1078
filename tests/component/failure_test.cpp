// A failure of a host operation passes to the caller after the component's clean-up: update
// locks released, the busy cursor ended, and nothing left that blocks the next call.
#include <stdexcept>

#include "kernel/windows.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

using FailureTest = SorvaneTest;

TEST_F(FailureTest, FailuresPassThroughAfterTheCleanUp) {
    const fs::path c = Folder("c");
    fs::create_directories(c / "Aaa/Bbb");
    File("c/Aaa/file.txt", 1);
    UseDrives({Drive('C', host::DRIVE_FIXED, c)});
    host::TComponent owner(nullptr);
    auto* tree = new TSorvane(&owner);
    auto* list = new host::TListView(&owner);
    tree->SetListView(list);
    tree->execute();
    const std::string reference = Dump(*tree);

    struct Case {
        const char* name;
        std::string mask;  // the search that fails to start ...
        int sighting;      // ... the n-th time it is asked for
        std::function<void()> run;
        host::TCursor cursorAfter;
    } cases[] = {
        {"root scan of a rebuild", "C:\\*.*", 1, [&] { tree->execute(); }, host::crArrow},
        {"fill in a rebuild", "C:\\Aaa\\*.*", 2, [&] { tree->execute(); }, host::crDefault},
        {"fill", "C:\\Aaa\\*.*", 1,
         [&] {
             tree->AddSubDirectoriesToTree(FindNode(*tree, {"C: ", "Aaa"}));
         },
         host::crDefault},
        {"listing", "C:\\Aaa\\*.*", 1,
         [&] {
             tree->SetSelected(FindNode(*tree, {"C: ", "Aaa"}));
             tree->ListFiles();
         },
         host::crDefault},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        tree->execute();
        int seen = 0;
        host::SetFindFirstObserver([&](const host::String& mask, int) {
            if (InTestLetters(mask) == cs.mask && ++seen == cs.sighting)
                throw std::runtime_error("no search");
        });
        host::Screen->SetCursor(host::crArrow);
        EXPECT_THROW(cs.run(), std::runtime_error);
        host::SetFindFirstObserver(nullptr);
        EXPECT_EQ(host::Screen->Cursor(), cs.cursorAfter);
        EXPECT_EQ(tree->Items()->UpdateCount(), 0);
        EXPECT_EQ(list->Items()->UpdateCount(), 0);

        tree->execute();  // a rebuild is possible again
        EXPECT_EQ(Dump(*tree), reference);
    }
}

}  // namespace
}  // namespace sorvanetest
