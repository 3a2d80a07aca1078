// Handlers that run in the middle of a rebuild or a fill of subfolders (the component lets
// pending messages be handled after every directory entry) and change the tree, destroy the
// control or its list view.
#include <algorithm>

#include "kernel/windows.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

enum class Context { RootScan, FillInRebuild, FillInExpansion };

const char* NameOf(Context c) {
    switch (c) {
        case Context::RootScan:
            return "root scan";
        case Context::FillInRebuild:
            return "fill in a rebuild";
        case Context::FillInExpansion:
            return "fill in an expansion";
    }
    return "";
}

class ReentryTest : public ShownSorvaneTest {
  protected:
    ReentryTest() {
        const fs::path c = Folder("c");
        for (const char* dir : {"Aaa/Bbb/Ccc", "Aaa/Bbb/Ddd", "Aaa/Bcc/X", "Zzz/Y"})
            fs::create_directories(c / dir);
        File("c/Aaa/file.txt", 1);
        const fs::path d = Folder("d");
        fs::create_directories(d / "Dfolder");
        UseDrives({Drive('C', host::DRIVE_FIXED, c), Drive('D', host::DRIVE_FIXED, d)});
        Tree->execute();
        Reference = Dump(*Tree);
    }

    // The folder whose search starts the work the action interrupts, and the node it fills.
    static std::string TriggerMask(Context c) {
        switch (c) {
            case Context::RootScan:
                return "C:\\*.*";
            case Context::FillInRebuild:
                return "C:\\Aaa\\*.*";  // its probe, then its fill
            case Context::FillInExpansion:
                return "C:\\Aaa\\Bbb\\*.*";
        }
        return "";
    }
    static std::vector<std::string> NodeUnderWork(Context c) {
        switch (c) {
            case Context::RootScan:
                return {"C: "};
            case Context::FillInRebuild:
                return {"C: ", "Aaa"};
            case Context::FillInExpansion:
                return {"C: ", "Aaa", "Bbb"};
        }
        return {};
    }

    // Runs the work of Context with Action posted so that it runs inside that work.
    // Gives the masks of the searches made meanwhile.
    std::vector<std::string> RunWith(Context context, std::function<void()> action) {
        bool ran = false;
        SearchLog log;
        log.OnSearch = [&](const std::string& mask) {
            if (mask != TriggerMask(context) || ran) return;
            ran = true;
            Post(action);
        };
        if (context == Context::FillInExpansion)
            FindNode(*Tree, {"C: ", "Aaa"})->Expand(false);
        else
            Tree->execute();
        EXPECT_TRUE(ran) << "the action never ran";
        EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
        if (Tree) {
            EXPECT_EQ(Tree->Items()->UpdateCount(), 0);
            EXPECT_EQ(Tree->Images()->Count(), 5);
        }
        return log.Masks;
    }

    std::string Reference;
};

const Context AllContexts[] = {Context::RootScan, Context::FillInRebuild, Context::FillInExpansion};

TEST_F(ReentryTest, NestedRebuildIsIgnoredInsideARebuildAndStopsAnExpansion) {
    for (Context context : AllContexts) {
        SCOPED_TRACE(NameOf(context));
        Tree->execute();
        const auto masks = RunWith(context, [this] { Tree->execute(); });
        EXPECT_EQ(Dump(*Tree), Reference);
        // Inside a rebuild the nested one never starts; inside an expansion it runs once.
        EXPECT_EQ(std::count(masks.begin(), masks.end(), "C:\\*.*"), 1);
    }
}

TEST_F(ReentryTest, DeletedNodesEndTheWork) {
    for (Context context : AllContexts) {
        SCOPED_TRACE(NameOf(context));
        Tree->execute();
        RunWith(context, [this, context] { FindNode(*Tree, NodeUnderWork(context))->Delete(); });
        EXPECT_EQ(FindNode(*Tree, NodeUnderWork(context)), nullptr);
        if (context == Context::FillInExpansion)
            EXPECT_FALSE(FindNode(*Tree, {"C: ", "Aaa", "Bcc"})->HasChildren())
                << "the walk went on";
        else
            EXPECT_EQ(FindNode(*Tree, {"D: "}), nullptr) << "the rebuild went on";

        Tree->execute();
        RunWith(context, [this] { Tree->Items()->Clear(); });
        EXPECT_EQ(Tree->Items()->Count(), 0);

        Tree->execute();
        EXPECT_EQ(Dump(*Tree), Reference);
    }
}

TEST_F(ReentryTest, DestroyedControlIsNotTouchedAgain) {
    for (Context context : AllContexts) {
        SCOPED_TRACE(NameOf(context));
        if (!Tree) {
            fs::current_path(ImagesDir);
            Tree = new TSorvane(Form.get());
            Tree->SetParent(Form.get());
            Tree->SetVisible(true);
            Tree->SetListView(List);
            Tree->execute();
        }
        const int components = Form->ComponentCount();
        const host::UINT errorMode = host::SetErrorMode(0);
        RunWith(context, [this] {
            delete Tree;
            Tree = nullptr;
        });
        EXPECT_EQ(Tree, nullptr);
        EXPECT_EQ(Form->ComponentCount(), components - 1);
        EXPECT_EQ(host::SetErrorMode(errorMode), 0u);
    }
}

TEST_F(ReentryTest, DestroyedListViewUnlinksItself) {
    for (Context context : AllContexts) {
        SCOPED_TRACE(NameOf(context));
        if (!List) List = new host::TListView(Form.get());
        Tree->SetListView(List);
        Tree->execute();
        RunWith(context, [this] {
            delete List;
            List = nullptr;
        });
        EXPECT_EQ(Tree->ListView(), nullptr);
        Tree->SetSelected(TopLevel(*Tree, 0));
        Tree->ListFiles();  // reaches no list view
        if (context != Context::FillInExpansion)
            EXPECT_EQ(Dump(*Tree), Reference);
        else
            EXPECT_TRUE(FindNode(*Tree, {"C: ", "Aaa", "Bcc"})->HasChildren());
    }
}

// A rebuild starts by clearing the tree, which raises OnChange at once when a node was
// selected; a handler there may destroy the control or its whole form.
TEST_F(ReentryTest, DestroyingFromTheChangeOfARebuildsClearEndsTheRebuild) {
    for (bool wholeForm : {false, true}) {
        SCOPED_TRACE(wholeForm ? "form" : "control");
        if (!Tree) {
            fs::current_path(ImagesDir);
            Tree = new TSorvane(Form.get());
            Tree->SetParent(Form.get());
            Tree->execute();
        }
        Tree->SetSelected(FindNode(*Tree, {"C: ", "Aaa"}));
        Tree->OnChange = [this, wholeForm](host::TObject*, host::TTreeNode*) {
            if (wholeForm) {
                Form.reset();
            } else {
                delete Tree;
            }
            Tree = nullptr;
            List = nullptr;
        };
        SearchLog log;
        Tree->execute();
        EXPECT_EQ(Tree, nullptr);
        EXPECT_TRUE(log.Masks.empty()) << "the rebuild went on";
        EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
    }
}

}  // namespace
}  // namespace sorvanetest
