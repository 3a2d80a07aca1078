#pragma once
// What the TSorvane suites need from the system under them, for the Qt widget set over the
// Linux drive table (platform/qt.cpp) and for the Win32 widget set over Wine's drives
// (platform/win32.cpp): posting to the message loop, clicks at a point of the tree, waiting
// for a form to show, and a set of drives a test defines.
//
// A test names its drives by the letters it wants (C:, D: ...). Under Wine, C: and Z: are the
// prefix's own and cannot be redefined, and whatever else the prefix lists stays in the tree
// too. The test's letters are therefore moved onto free ones, in the same order and on the same
// letter wherever that one is free (A: keeps its floppy-disk caption); C: goes to B: when the
// test leaves it free, so that the test's first drive stays the first one the component visits.
// The views of the tree the suites compare (Dump, FindNode, TopLevel, the masks and paths they
// record) translate between the two and leave the system's own drives out. That keeps every
// comparison about the test's own folders. On Linux the letters are the test's own, and nothing
// is translated.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "controls/comctrls.h"
#include "controls/forms.h"
#include "controls/graphics.h"
#include "kernel/drives.h"

namespace sorvanetest {

// Runs Action at the next turn of the message loop (inside the component's work, when the
// component is what turns it).
void Post(std::function<void()> action);

// Waits until the form's window is shown on the screen; false when it never is.
bool WaitShown(host::TForm* form);

enum class TButton { Left, Right, Middle };

// A press and release at client coordinates of the tree, with Ctrl held when control is set.
void ClickAt(host::TCustomTreeView* tree, int x, int y, TButton button = TButton::Left,
             bool control = false);
// A release alone there, with no press before it.
void ReleaseAt(host::TCustomTreeView* tree, int x, int y);
// A key press and release with a virtual-key code (host::VK_DOWN ...), sent to the tree.
void PressKey(host::TCustomTreeView* tree, uint32_t virtualKey);
// Destroys the windows whose destruction waits for the message loop.
void DeliverDeferredDeletes();
// The size of the tree's client area (below its frame).
void ClientSize(host::TCustomTreeView* tree, int& width, int& height);

// Sets a file's time of last change to a local time; false when the system refuses.
bool SetLocalModifiedTime(const std::filesystem::path& path, std::tm local);

// The pixels of a picture as 0xRRGGBB, row by row from the top.
struct TPixels {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Rgb;
    bool operator==(const TPixels&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TPixels& pixels);  // its size, for failures
// An image of an image list as the list draws it, and a bitmap file as the system reads it;
// both throw std::runtime_error when there is no such picture.
TPixels PixelsOf(const host::TImageList& images, int index);
TPixels PixelsOfFile(const std::filesystem::path& bitmapFile);

// The drives a test defines, for the lifetime of the object; the working directory it had
// before is restored when it goes.
class TestDrives {
  public:
    TestDrives();
    ~TestDrives();
    TestDrives(const TestDrives&) = delete;
    TestDrives& operator=(const TestDrives&) = delete;

    // Replaces the drives defined before.
    void Use(std::vector<host::TDriveEntry> drives);

  private:
    struct State;
    std::unique_ptr<State> F;
};

// Text of the system (a caption, a path, a search mask) with the test's letters in place of
// the letters they were moved to; another drive of the system reads "!X:", which no test uses.
std::string InTestLetters(const std::string& text);
// The other way: the test's letters in Text moved to the system's.
std::string InSystemLetters(const std::string& text);
// A drive letter of the test (either case) as the system's, in the same case.
char InSystemLetters(char letter);
// True when a top-level node is one of the test's drives.
bool IsTestDrive(const host::TTreeNode* node);

}  // namespace sorvanetest
