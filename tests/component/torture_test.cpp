// A seeded random run of re-entry: handlers and posted work do random things (nested rebuilds,
// selections, deletions, clearing, destroying the list view, the control or its form, mouse and
// key input, expansion, option and caption changes, update locks, exceptions) from inside the
// message processing of a rebuild, of an expansion's fills and of the click handling. Nothing
// may touch freed memory (the sanitizer builds see it), hang, or leave the tree inconsistent.
//
// LUDRANE_TORTURE_SEED=N replays seed N (and is the first seed when LUDRANE_TORTURE_SEEDS is
// given too); LUDRANE_TORTURE_SEEDS and LUDRANE_TORTURE_STEPS make a longer run;
// LUDRANE_TORTURE_TRACE=1 prints every action as it runs.
#include <QApplication>
#include <QPointer>
#include <QTreeView>
#include <QtTest/QTest>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>

#include "controls/qt/qtcontrols.h"
#include "sorvane_fixture.h"

namespace sorvanetest {
namespace {

constexpr int DefaultSeeds = 12;
constexpr int DefaultSteps = 2000;
// How deep handlers may act from inside one another, and how much posted work one step may
// make: bounds, so that a run cannot grow without end.
constexpr int MaxDepth = 3;
constexpr int PostBudget = 6;

uint64_t EnvNumber(const char* name, uint64_t fallback) {
    const char* value = std::getenv(name);
    if (!value || !*value) return fallback;
    return std::strtoull(value, nullptr, 10);
}

// The control with a handler on its messages, run before the component's own handling (which
// is skipped once the handler destroyed the control).
class TTortureSorvane : public TSorvane {
  public:
    using TSorvane::TSorvane;
    ~TTortureSorvane() override { *FAlive = false; }
    std::function<void(uint32_t)> OnMessage;

    void WndProc(host::TMessage& Message) override {
        if (OnMessage) {
            const auto alive = FAlive;
            const auto handler = OnMessage;
            handler(Message.Msg);
            if (!*alive) return;
        }
        TSorvane::WndProc(Message);
    }

  private:
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

bool ActsOn(uint32_t message) {
    switch (message) {
        case host::WM_LBUTTONDOWN:
        case host::WM_LBUTTONUP:
        case host::WM_RBUTTONDOWN:
        case host::WM_KEYDOWN:
        case host::WM_SETFOCUS:
        case host::WM_PAINT:
            return true;
        default:
            return false;
    }
}

class Torture : public SorvaneTest {
  protected:
    Torture() {
        const fs::path c = Folder("c");
        for (const char* dir :
             {"Aaa/Bbb/Ccc/Ddd", "Aaa/Bbb/Eee", "Aaa/Fff", "Ggg/Hhh/Iii", "Ggg/Jjj", "Kkk"})
            fs::create_directories(c / dir);
        File("c/Aaa/one.txt", 10);
        File("c/Aaa/Bbb/two.txt", 2000);
        File("c/Ggg/three.dat", 5);
        const fs::path d = Folder("d");
        fs::create_directories(d / "Lll/Mmm");
        UseDrives({Drive('C', host::DRIVE_FIXED, c), Drive('D', host::DRIVE_CDROM, d),
                   Drive('E', host::DRIVE_REMOTE, Temp.path() / "gone")});
        host::Application->OnException = [this](host::TObject*, const std::exception&) {
            ++Reported;
            Act("exception handler");
        };
        // Work posted as a search starts runs inside that search's loop: the root scan of a
        // rebuild, or one fill.
        Searches.OnSearch = [this](const std::string& mask) {
            LastSearch = mask;
            if (Chance(10)) PostAction();
        };
        Trace = EnvNumber("LUDRANE_TORTURE_TRACE", 0) != 0;
    }
    ~Torture() override {
        host::Application->OnException = nullptr;
        DestroyForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void RunSeed(uint64_t seed, uint64_t steps) {
        Rng.seed(seed);
        for (Step = 0; Step < steps && !HasFatalFailure(); ++Step) {
            Budget = PostBudget;
            EnsureControls();
            for (int i = Pick(3); i > 0; --i) PostAction();
            Guarded("step", [this] { TopLevel(); });
            Guarded("drain", [] { host::Application->ProcessMessages(); });
            // Most locks end with the work that took them; some stay across steps.
            if (Chance(70)) Guarded("unlock", [this] { ReleaseLocks(); });
            CheckConsistent();
        }
        // What posted work is left runs with the run's last objects still there, and posts
        // nothing more.
        Budget = 0;
        for (int i = 0; i < 3; ++i) Guarded("drain", [] { QCoreApplication::sendPostedEvents(); });
        DestroyForm();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    int Reported = 0;  // exceptions that reached the application
    int Raised = 0;    // exceptions the handlers raised

  private:
    uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(Rng() % n); }
    bool Chance(uint32_t percent) { return Pick(100) < percent; }

    void Log(const char* what) {
        if (Trace) std::fprintf(stderr, "  step %" PRIu64 " depth %d: %s\n", Step, Depth, what);
    }

    // Runs application code that may raise, as a handler's caller would.
    template <class F>
    void Guarded(const char*, F&& f) {
        try {
            f();
        } catch (const std::exception&) {
        }
    }

    void EnsureControls() {
        if (!Form) {
            Form = new host::TForm(nullptr);
            Form->SetBounds(0, 0, 640, 360);
            Form->Show();
        }
        if (!Tree) {
            fs::current_path(ImagesDir);
            Tree = new TTortureSorvane(Form);
            Tree->SetParent(Form);
            Tree->SetBounds(0, 0, 300, 360);
            Tree->SetVisible(true);
            Locks = 0;
            WireHandlers();
        }
        if (!List && Chance(50)) {
            List = new host::TListView(Form);
            List->SetParent(Form);
            List->SetBounds(300, 0, 340, 360);
            List->SetVisible(true);
            ListLocks = 0;
        }
        if (Tree->ListView() != List && Chance(50)) Tree->SetListView(List);
    }

    void WireHandlers() {
        Tree->OnChange = [this](host::TObject*, host::TTreeNode*) { Act("OnChange"); };
        Tree->OnExpanded = [this](host::TObject*, host::TTreeNode*) { Act("OnExpanded"); };
        Tree->OnCollapsed = [this](host::TObject*, host::TTreeNode*) { Act("OnCollapsed"); };
        Tree->OnClick = [this](host::TObject*) { Act("OnClick"); };
        Tree->SetOnChangeDirectory([this](host::String) { Act("OnChangeDirectory"); });
        Tree->SetOnDriveNotAvailable([this](host::String) { Act("OnDriveNotAvailable"); });
        Tree->OnMessage = [this](uint32_t message) {
            if (ActsOn(message) && Chance(30)) Act("WndProc");
        };
    }

    // A handler: now and then does something at once, posts something, or raises.
    void Act(const char* handler) {
        Log(handler);
        if (Depth >= MaxDepth) return;
        const uint32_t roll = Pick(100);
        if (roll < 25) {
            ++Depth;
            struct Leave {
                int& depth;
                ~Leave() { --depth; }
            } leave{Depth};
            RandomAction();
        } else if (roll < 40) {
            PostAction();
        } else if (roll < 45) {
            ++Raised;
            Log("raise");
            throw host::Exception("raised by a handler");
        }
    }

    // Posted work runs at the next turn of the message loop, mostly inside the component's.
    void PostAction() {
        if (Budget <= 0) return;
        --Budget;
        Post([this] {
            if (Depth >= MaxDepth) return;
            ++Depth;
            Guarded("posted", [this] { RandomAction(); });
            --Depth;
        });
    }

    // The work a step starts; posted work and handlers run inside it.
    void TopLevel() {
        if (!Tree) return;
        switch (Pick(6)) {
            case 0:
                Log("execute");
                Tree->execute();
                break;
            case 1:
            case 2:
                ClickNode(Qt::LeftButton, {});
                break;
            case 3:
                if (host::TTreeNode* node = RandomNode()) {
                    Log("expand");
                    node->Expand(false);
                }
                break;
            case 4:
                KeyInput();
                break;
            default:
                RandomAction();
                break;
        }
    }

    void RandomAction() {
        if (!Tree) {
            if (Chance(30)) {
                Log("execute on a new control");
                EnsureControls();
                Tree->execute();
            }
            return;
        }
        switch (Pick(24)) {
            case 0:
                Log("nested execute");
                Tree->execute();
                break;
            case 1:
            case 2:
                Log("select");
                Tree->SetSelected(Chance(85) ? RandomNode() : nullptr);
                break;
            case 3:
                DeleteNode(RandomNode(), "delete a node");
                break;
            case 4: {
                // The node whose folder was searched last (the one being filled, mostly), or
                // its parent.
                host::TTreeNode* node = NodeOfLastSearch();
                if (node && Chance(40)) node = node->Parent();
                DeleteNode(node, "delete the node under the search");
                break;
            }
            case 5:
                if (host::TTreeNode* node = RandomNode()) {
                    Log("delete children");
                    node->DeleteChildren();
                }
                break;
            case 6:
                Log("clear");
                Tree->Items()->Clear();
                break;
            case 7:
                if (List && Chance(50)) {
                    Log("destroy the list view");
                    delete List;
                    List = nullptr;
                }
                break;
            case 8:
                if (Chance(40)) {
                    Log("destroy the control");
                    delete Tree;
                    Tree = nullptr;
                }
                break;
            case 9:
                if (Chance(25)) {
                    Log("destroy the form");
                    DestroyForm();
                }
                break;
            case 10:
            case 11: {
                static constexpr Qt::MouseButton Buttons[] = {Qt::LeftButton, Qt::LeftButton,
                                                              Qt::RightButton, Qt::MiddleButton};
                // One draw a statement: the order of a call's arguments is the compiler's.
                const Qt::MouseButton button = Buttons[Pick(4)];
                ClickNode(button, Chance(20) ? Qt::ControlModifier : Qt::NoModifier);
                break;
            }
            case 12:
                KeyInput();
                break;
            case 13:
                if (host::TTreeNode* node = RandomNode()) {
                    Log("expand");
                    node->Expand(Chance(10));
                }
                break;
            case 14:
                if (host::TTreeNode* node = RandomNode()) {
                    Log("collapse");
                    node->Collapse(Chance(30));
                }
                break;
            case 15:
                Log("options");
                Tree->SetListOptions(
                    Ludrane::TLudraneOptions::FromBits(static_cast<uint8_t>(Pick(32))));
                Tree->SetReadOnly(Chance(80));
                Tree->SetShowButtons(Chance(80));
                Tree->SetShowRoot(Chance(80));
                Tree->SetHideSelection(Chance(50));
                break;
            case 16:
                if (host::TTreeNode* node = RandomNode()) {
                    Log("caption");
                    node->SetText(Chance(50) ? node->Text() + "x" : "Renamed");
                }
                break;
            case 17:
                TakeOrReleaseLock(*Tree->Items(), Locks, 3, "lock");
                break;
            case 18:
                if (List) TakeOrReleaseLock(*List->Items(), ListLocks, 2, "lock the list");
                break;
            case 19:
                Log("list files");
                Tree->ListFiles();
                break;
            case 20:
                Log("add a node");
                Tree->Items()->AddChild(Chance(80) ? RandomNode() : nullptr, "Added");
                break;
            case 21:
                Log("process messages");
                host::Application->ProcessMessages();
                break;
            case 22:
                Log("link a list view");
                Tree->SetListView(Chance(80) ? List : nullptr);
                break;
            default:
                Log("count files");
                Tree->CountFiles();
                break;
        }
    }

    // Takes one more update lock, or releases one; Count follows the locks taken.
    template <class Items>
    void TakeOrReleaseLock(Items& items, int& count, int most, const char* what) {
        Log(what);
        if (count < most && Chance(60)) {
            items.BeginUpdate();
            ++count;
        } else if (count > 0) {
            --count;
            items.EndUpdate();
        }
    }

    void ReleaseLocks() {
        for (; Tree && Locks > 0; --Locks) Tree->Items()->EndUpdate();
        for (; List && ListLocks > 0; --ListLocks) List->Items()->EndUpdate();
    }

    void DeleteNode(host::TTreeNode* node, const char* what) {
        if (!node) return;
        Log(what);
        node->Delete();
    }

    void DestroyForm() {
        delete Form;
        Form = nullptr;
        Tree = nullptr;
        List = nullptr;
    }

    // Presses a button on a random row of the viewport (a node's, or none below the last).
    void ClickNode(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
        QWidget* viewport = host::qt::ViewOf(Tree)->viewport();
        const int rowHeight = std::max(1, host::qt::ViewOf(Tree)->sizeHintForRow(0));
        const int rows = std::max(1, viewport->height() / rowHeight);
        const int x = static_cast<int>(10 + Pick(200));
        const int row = static_cast<int>(Pick(static_cast<uint32_t>(rows)));
        const QPoint at(x, row * rowHeight + rowHeight / 2);
        Log(button == Qt::LeftButton ? "left click" : "other click");
        // Each event goes to the viewport only while it is there: a handler may destroy the
        // control in the middle of the click. A realistic double-click is press, release,
        // double-click, release.
        QPointer<QWidget> target(viewport);
        const bool twice = Chance(15);
        for (int event = 0; event < (twice ? 4 : 2) && target; ++event) {
            if (event == 2)
                QTest::mouseDClick(target, button, modifiers, at);
            else if (event % 2 == 0)
                QTest::mousePress(target, button, modifiers, at);
            else
                QTest::mouseRelease(target, button, modifiers, at);
        }
    }

    void KeyInput() {
        static constexpr Qt::Key Keys[] = {Qt::Key_Down,     Qt::Key_Up,       Qt::Key_Left,
                                           Qt::Key_Right,    Qt::Key_Home,     Qt::Key_End,
                                           Qt::Key_Plus,     Qt::Key_Minus,    Qt::Key_Space,
                                           Qt::Key_Asterisk, Qt::Key_PageDown, Qt::Key_A};
        Log("key");
        const Qt::Key key = Keys[Pick(std::size(Keys))];
        const Qt::KeyboardModifiers modifiers = Chance(15) ? Qt::ControlModifier : Qt::NoModifier;
        QPointer<QWidget> target(host::qt::ViewOf(Tree));
        Tree->SetFocus();
        if (target) QTest::keyPress(target, key, modifiers);
        if (target) QTest::keyRelease(target, key, modifiers);
    }

    std::vector<host::TTreeNode*> AllNodes() const {
        std::vector<host::TTreeNode*> nodes;
        std::vector<host::TTreeNode*> pending;
        for (int i = Tree->Items()->TopLevelCount() - 1; i >= 0; --i)
            pending.push_back(Tree->Items()->TopLevel(i));
        while (!pending.empty()) {
            host::TTreeNode* node = pending.back();
            pending.pop_back();
            nodes.push_back(node);
            for (int i = node->Count() - 1; i >= 0; --i) pending.push_back(node->Item(i));
        }
        return nodes;
    }

    host::TTreeNode* RandomNode() {
        const auto nodes = AllNodes();
        if (nodes.empty()) return nullptr;
        return nodes[Pick(static_cast<uint32_t>(nodes.size()))];
    }

    host::TTreeNode* NodeOfLastSearch() {
        const std::string suffix = "\\*.*";
        if (LastSearch.size() < suffix.size()) return nullptr;
        std::string folder = LastSearch.substr(0, LastSearch.size() - suffix.size());
        if (folder.size() == 2) folder += '\\';  // a drive's root
        for (host::TTreeNode* node : AllNodes())
            if (Tree->GetFullTreePathName(node) == folder) return node;
        return nullptr;
    }

    // Between steps the tree is whole: its count is its nodes, its selection one of them, the
    // view shows that selection, the locks are the ones taken, the cursor is back.
    void CheckConsistent() {
        SCOPED_TRACE(::testing::Message() << "step " << Step);
        EXPECT_EQ(host::Screen->Cursor(), host::crDefault);
        if (!Tree) return;
        const auto nodes = AllNodes();
        ASSERT_EQ(Tree->Items()->Count(), static_cast<int>(nodes.size()));
        ASSERT_EQ(Tree->Items()->UpdateCount(), Locks);
        if (List) {
            ASSERT_EQ(List->Items()->UpdateCount(), ListLocks);
        }
        host::TTreeNode* selected = Tree->Selected();
        if (selected) {
            ASSERT_NE(std::find(nodes.begin(), nodes.end(), selected), nodes.end())
                << "the selection is not a node of the tree";
        }
        if (Locks == 0) {
            const QModelIndexList shown =
                host::qt::ViewOf(Tree)->selectionModel()->selectedIndexes();
            host::TTreeNode* inView =
                shown.isEmpty() ? nullptr
                                : static_cast<host::TTreeNode*>(shown[0].internalPointer());
            ASSERT_EQ(inView, selected) << "the view shows another selection";
        }
    }

    std::mt19937_64 Rng;
    uint64_t Step = 0;
    int Depth = 0;
    int Budget = 0;
    int Locks = 0;
    int ListLocks = 0;
    bool Trace = false;
    std::string LastSearch;
    SearchLog Searches;
    host::TForm* Form = nullptr;
    TTortureSorvane* Tree = nullptr;
    host::TListView* List = nullptr;
};

TEST_F(Torture, RandomHandlersAndInputNeverBreakTheTree) {
    const uint64_t steps = EnvNumber("LUDRANE_TORTURE_STEPS", DefaultSteps);
    const char* chosen = std::getenv("LUDRANE_TORTURE_SEED");
    const bool replay = chosen && *chosen;
    const uint64_t first = EnvNumber("LUDRANE_TORTURE_SEED", 1);
    const uint64_t seeds = EnvNumber("LUDRANE_TORTURE_SEEDS", replay ? 1 : DefaultSeeds);
    for (uint64_t seed = first; seed < first + seeds && !HasFatalFailure(); ++seed) {
        // Printed before the run, so that a sanitizer's report names the seed to replay.
        std::fprintf(stderr,
                     "torture seed %" PRIu64 ", %" PRIu64
                     " steps (replay: LUDRANE_TORTURE_SEED=%" PRIu64 ")\n",
                     seed, steps, seed);
        SCOPED_TRACE(::testing::Message()
                     << "seed " << seed << " (LUDRANE_TORTURE_SEED=" << seed << " replays it)");
        RunSeed(seed, steps);
    }
    std::fprintf(stderr,
                 "torture: %" PRIu64 " seeds from %" PRIu64 ", %" PRIu64
                 " steps each; %d exceptions raised by handlers, %d reached the application\n",
                 seeds, first, steps, Raised, Reported);
    EXPECT_GT(Raised, 0);
}

}  // namespace
}  // namespace sorvanetest
