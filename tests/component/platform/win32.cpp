// The suites' system layer on the Win32 widget set under Wine: window messages, and drive
// letters defined through Wine's mount manager.
#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <stdexcept>

#include "component/sorvane_platform.h"
#include "controls/win32/window.h"
#include "support/win32/input.h"
#include "support/win32/wine_drives.h"

// After the class library's headers, whose message constants the system's macros would rewrite.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

namespace sorvanetest {

namespace fs = std::filesystem;

namespace {

HWND HandleOf(const host::TControl* control) {
    return host::widgetset::win32::HandleOf(control->Window());
}

// Posted actions wait in order; each message to the hidden window runs the oldest.
std::deque<std::function<void()>>& PostedActions() {
    static std::deque<std::function<void()>> actions;
    return actions;
}

LRESULT CALLBACK PostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
    if (PostedActions().empty()) return 0;
    std::function<void()> action = std::move(PostedActions().front());
    PostedActions().pop_front();
    action();
    return 0;
}

HWND PostWindow() {
    static HWND window = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PostWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "SorvaneTestPosts";
        RegisterClassA(&windowClass);
        return CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, windowClass.hInstance, nullptr);
    }();
    return window;
}

}  // namespace

void Post(std::function<void()> action) {
    PostedActions().push_back(std::move(action));
    PostMessageA(PostWindow(), WM_APP, 0, 0);
}

bool WaitShown(host::TForm* form) {
    for (int i = 0; i < 100; ++i) {
        testsupport::win32input::Pump();
        if (IsWindowVisible(HandleOf(form))) return true;
    }
    return false;
}

void ClickAt(host::TCustomTreeView* tree, int x, int y, TButton button, bool control) {
    UINT down = WM_LBUTTONDOWN, up = WM_LBUTTONUP;
    WPARAM state = MK_LBUTTON;
    if (button == TButton::Right) down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, state = MK_RBUTTON;
    if (button == TButton::Middle) down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, state = MK_MBUTTON;
    const WPARAM keys = control ? MK_CONTROL : 0;
    HWND window = HandleOf(tree);
    PostMessageA(window, WM_MOUSEMOVE, keys, MAKELPARAM(x, y));
    PostMessageA(window, down, state | keys, MAKELPARAM(x, y));
    PostMessageA(window, up, keys, MAKELPARAM(x, y));
    testsupport::win32input::Pump();
}

void PressKey(host::TCustomTreeView* tree, uint32_t virtualKey) {
    testsupport::win32input::PostKey(tree, virtualKey);
}

void DeliverDeferredDeletes() {
    testsupport::win32input::Pump();
}

void ReleaseAt(host::TCustomTreeView* tree, int x, int y) {
    PostMessageA(HandleOf(tree), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    testsupport::win32input::Pump();
}

void ClientSize(host::TCustomTreeView* tree, int& width, int& height) {
    RECT rect{};
    GetClientRect(HandleOf(tree), &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

bool SetLocalModifiedTime(const std::filesystem::path& path, std::tm local) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(local.tm_hour);
    time.wMinute = static_cast<WORD>(local.tm_min);
    time.wSecond = static_cast<WORD>(local.tm_sec);
    FILETIME localTime{}, utc{};
    if (!SystemTimeToFileTime(&time, &localTime) || !LocalFileTimeToFileTime(&localTime, &utc))
        return false;
    HANDLE file = CreateFileA(path.string().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool done = SetFileTime(file, nullptr, &utc, &utc) != 0;
    CloseHandle(file);
    return done;
}

std::ostream& operator<<(std::ostream& out, const TPixels& pixels) {
    return out << pixels.Width << " x " << pixels.Height << " pixels";
}

namespace {

// Pixels drawn by Paint into a top-down 32-bit picture of the given size.
template <class F>
TPixels Capture(int width, int height, F&& paint) {
    TPixels pixels{width, height, {}};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !target) throw std::runtime_error("cannot make a picture to draw into");
    HGDIOBJ old = SelectObject(dc, target);
    paint(dc);
    GdiFlush();
    const auto* words = static_cast<const uint32_t*>(bits);
    for (int i = 0; i < width * height; ++i) pixels.Rgb.push_back(words[i] & 0xFFFFFFu);
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    return pixels;
}

}  // namespace

TPixels PixelsOf(const host::TImageList& images, int index) {
    HIMAGELIST list = host::widgetset::win32::NativeImages(&images);
    int width = 0, height = 0;
    if (!list || !ImageList_GetIconSize(list, &width, &height) || index < 0 ||
        index >= ImageList_GetImageCount(list))
        throw std::runtime_error("no image " + std::to_string(index) + " in the image list");
    return Capture(width, height,
                   [&](HDC dc) { ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL); });
}

TPixels PixelsOfFile(const std::filesystem::path& bitmapFile) {
    HANDLE loaded =
        LoadImageA(nullptr, bitmapFile.string().c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    if (!loaded) throw std::runtime_error("cannot read the bitmap " + bitmapFile.string());
    HBITMAP bitmap = static_cast<HBITMAP>(loaded);
    BITMAP info{};
    GetObjectA(bitmap, sizeof(info), &info);
    TPixels pixels = Capture(info.bmWidth, info.bmHeight, [&](HDC dc) {
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, bitmap);
        BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    });
    DeleteObject(bitmap);
    return pixels;
}

namespace {

// The letter each of the current test's letters was moved to, and back; 0 for none.
char SystemLetter[26] = {};
char TestLetter[26] = {};

// A drive letter (either case) followed by a colon at I, at the start of a word.
bool IsLetterAt(const std::string& text, size_t i) {
    return i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) &&
           static_cast<unsigned char>(text[i]) < 0x80 && text[i + 1] == ':' &&
           (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
}

// The letter Table gives for Letter, in Letter's case; 0 for none.
char Translate(const char (&table)[26], char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const char to = table[upper - 'A'];
    if (!to) return 0;
    return upper == letter ? to : static_cast<char>(std::tolower(static_cast<unsigned char>(to)));
}

// Free letters for the wanted ones in order: a letter that is free stays, one the system holds
// moves to the free letter below it when that one is still unused (C: to B:, so that the test's
// first drive is the tree's first, as it is on Linux), else to the next free one above, never
// so high that the letters after it find no room.
std::vector<char> MoveOntoFreeLetters(const std::vector<char>& wanted) {
    const DWORD taken = GetLogicalDrives();
    std::vector<char> free;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (!(taken & (1u << (letter - 'A'))) && letter != 'C' && letter != 'Z')
            free.push_back(letter);
    if (wanted.size() > free.size()) throw std::runtime_error("too few free drive letters");
    std::vector<char> moved;
    size_t next = 0;  // the first free letter not yet used
    for (size_t i = 0; i < wanted.size(); ++i) {
        const size_t last = free.size() - (wanted.size() - i);  // room for the rest
        size_t pick = next;
        while (pick < last && free[pick] < wanted[i]) ++pick;
        if (free[pick] != wanted[i] && pick > next && free[pick - 1] < wanted[i] &&
            std::find(wanted.begin(), wanted.end(), free[pick - 1]) == wanted.end())
            --pick;
        moved.push_back(free[pick]);
        next = pick + 1;
    }
    return moved;
}

}  // namespace

struct TestDrives::State {
    fs::path SavedCwd = fs::current_path();
    std::vector<std::unique_ptr<testsupport::WineDrive>> Drives;

    void Drop() {
        Drives.clear();
        std::fill(std::begin(SystemLetter), std::end(SystemLetter), 0);
        std::fill(std::begin(TestLetter), std::end(TestLetter), 0);
    }
};

TestDrives::TestDrives() : F(std::make_unique<State>()) {}

TestDrives::~TestDrives() {
    // A folder that is current cannot be removed, nor a drive that holds it.
    std::error_code ignored;
    fs::current_path(F->SavedCwd, ignored);
    F->Drop();
}

void TestDrives::Use(std::vector<host::TDriveEntry> drives) {
    std::error_code ignored;
    const std::string cwd = fs::current_path(ignored).string();
    if (IsLetterAt(cwd, 0) && Translate(TestLetter, cwd[0])) fs::current_path(F->SavedCwd, ignored);
    F->Drop();

    std::sort(drives.begin(), drives.end(),
              [](const auto& a, const auto& b) { return a.Letter < b.Letter; });
    std::vector<char> wanted;
    for (const host::TDriveEntry& drive : drives) wanted.push_back(drive.Letter);
    const std::vector<char> moved = MoveOntoFreeLetters(wanted);
    for (size_t i = 0; i < drives.size(); ++i) {
        const host::TDriveEntry& drive = drives[i];
        // Wine's drive without a medium is a letter whose folder is missing.
        const std::string folder =
            drive.Folder.empty() ? testsupport::HostPathOf(fs::temp_directory_path()) +
                                       "/ludrane-no-medium-" + std::to_string(GetCurrentProcessId())
                                 : testsupport::HostPathOf(drive.Folder);
        // A drive without a medium has no label to read (nor a folder to hold it).
        F->Drives.push_back(std::make_unique<testsupport::WineDrive>(
            moved[i], drive.Type, folder, drive.Folder.empty() ? "" : drive.Label));
        SystemLetter[drive.Letter - 'A'] = moved[i];
        TestLetter[moved[i] - 'A'] = drive.Letter;
    }
}

std::string InTestLetters(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLetterAt(text, i)) {
            const char test = Translate(TestLetter, text[i]);
            out += test ? std::string(1, test) : std::string("!") + text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string InSystemLetters(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i)
        if (IsLetterAt(out, i))
            if (const char system = Translate(SystemLetter, out[i])) out[i] = system;
    return out;
}

char InSystemLetters(char letter) {
    if (!std::isalpha(static_cast<unsigned char>(letter))) return letter;
    const char system = Translate(SystemLetter, letter);
    return system ? system : letter;
}

bool IsTestDrive(const host::TTreeNode* node) {
    const std::string caption = node->Text();
    return IsLetterAt(caption, 0) && Translate(TestLetter, caption[0]) != 0;
}

}  // namespace sorvanetest
