// The list view over the native list view with owner data, and the pictures behind the image
// lists: what the native controls show and what the user's clicks on them raise.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/comctrls.h"
#include "controls/controls.h"
#include "controls/forms.h"
#include "controls/graphics.h"
#include "rtl/exceptions.h"
#include "support/win32/input.h"

// clang-format off
#include "controls/win32/window.h"  // after the library's headers
// clang-format on

namespace {

using namespace testsupport::win32input;

// Counts the releases of the left button that reach WndProc.
class TProbeList : public host::TListView {
  public:
    using TListView::TListView;
    int Releases = 0;
    void WndProc(host::TMessage& m) override {
        Releases += m.Msg == WM_LBUTTONUP;
        TListView::WndProc(m);
    }
};

class NativeList : public testing::Test {
  protected:
    void SetUp() override {
        Form = new host::TForm(nullptr);
        Form->SetBounds(40, 40, 500, 300);
        List = new TProbeList(Form);
        List->SetParent(Form);
        List->SetBounds(0, 0, 480, 280);
        List->AddColumn("Name", 150);
        List->AddColumn("Size", 80, host::TAlignment::taRightJustify);
        Form->Show();
        Pump();
    }
    void TearDown() override { delete Form; }

    HWND Handle() const { return host::widgetset::win32::HandleOf(List->Window()); }
    std::string CellText(int row, int column) const {
        char text[64] = {};
        ListView_GetItemText(Handle(), row, column, text, sizeof text);
        return text;
    }
    void AddRows(int count) {
        List->Items()->BeginUpdate();
        for (int i = 0; i < count; ++i) {
            host::TListItem* row = List->Items()->Add();
            row->SetCaption("file" + std::to_string(i));
            row->SubItems().Add(std::to_string(i * 10));
        }
        List->Items()->EndUpdate();
    }

    host::TForm* Form = nullptr;
    TProbeList* List = nullptr;
};

// The control holds a count, not rows: its cells are read from the rows when asked.
TEST_F(NativeList, ABigListingIsACountInTheControl) {
    AddRows(200000);
    EXPECT_EQ(ListView_GetItemCount(Handle()), 200000);
    EXPECT_EQ(CellText(199999, 0), "file199999");
    EXPECT_EQ(CellText(199999, 1), "1999990");
    List->Items()->Item(5)->SetCaption("renamed");
    EXPECT_EQ(CellText(5, 0), "renamed");
    List->Items()->Delete(0);
    EXPECT_EQ(ListView_GetItemCount(Handle()), 199999);
    EXPECT_EQ(CellText(0, 0), "file1");
    List->Items()->Clear();
    EXPECT_EQ(ListView_GetItemCount(Handle()), 0);
}

// The selection is the row's: it follows the row as rows come and go before it.
TEST_F(NativeList, AClickedRowStaysSelectedAsRowsMove) {
    AddRows(10);
    RECT r;
    ASSERT_TRUE(ListView_GetItemRect(Handle(), 3, &r, LVIR_LABEL));
    PostClick(List, r.left + 5, (r.top + r.bottom) / 2);
    EXPECT_EQ(List->Releases, 1);  // once, whoever takes it from the queue
    ASSERT_NE(List->Selected(), nullptr);
    EXPECT_EQ(List->Selected()->Caption(), "file3");
    List->Items()->Delete(0);
    EXPECT_EQ(List->Selected()->Caption(), "file3");
    EXPECT_EQ(ListView_GetNextItem(Handle(), -1, LVNI_SELECTED), 2);
    List->Items()->Delete(2);
    EXPECT_EQ(List->Selected(), nullptr);
    EXPECT_EQ(ListView_GetNextItem(Handle(), -1, LVNI_SELECTED), -1);
}

TEST_F(NativeList, AHeaderClickRaisesOnColumnClickAndTheArrowShows) {
    AddRows(3);
    std::vector<int> clicked;
    List->OnColumnClick = [&](host::TObject*, int column) {
        clicked.push_back(column);
        List->SetSortIndicator(column, false);
    };
    ASSERT_TRUE(ClickHeader(List, 1));
    EXPECT_EQ(clicked, std::vector<int>{1});
    HDITEMA item{};
    item.mask = HDI_FORMAT;
    HWND header = ListView_GetHeader(Handle());
    ASSERT_TRUE(Header_GetItem(header, 1, &item));
    EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), HDF_SORTDOWN);
    List->ClearSortIndicator();
    ASSERT_TRUE(Header_GetItem(header, 1, &item));
    EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), 0);
}

// Drawn on white, a picture's transparent pixels leave the white alone.
TEST(NativePictures, ImagesAreBlendedThroughTheirAlpha) {
    host::TBitmap bitmap;
    bitmap.LoadFromFile(std::string(LUDRANE_ASSETS_DIR) + "\\folderclosed.bmp");
    ASSERT_EQ(bitmap.Width(), 16);
    host::TImageList images(nullptr);
    EXPECT_EQ(images.Add(&bitmap, nullptr), 0);
    HIMAGELIST native = host::widgetset::win32::NativeImages(&images);
    ASSERT_NE(native, nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, canvas);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(native, 0, dc, 0, 0, ILD_NORMAL);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));  // background
    EXPECT_NE(GetPixel(dc, 8, 8), RGB(255, 255, 255));  // the folder
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST(NativePictures, LoadingFailsWithTheRightError) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("pictures" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir);
    host::TBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromFile((dir / "missing.bmp").string()), host::EFOpenError);
    std::ofstream(dir / "damaged.bmp") << "BM not a bitmap at all";
    EXPECT_THROW(bitmap.LoadFromFile((dir / "damaged.bmp").string()), host::EInvalidGraphic);
    EXPECT_TRUE(bitmap.Empty());
    std::filesystem::remove_all(dir);
}

// A hint is the tip of the control's window; an empty one takes it away.
TEST_F(NativeList, AHintIsTheWindowsTip) {
    auto* native = dynamic_cast<host::widgetset::win32::TNativeWindow*>(List->Window());
    ASSERT_NE(native, nullptr);
    List->SetHint("first");
    HWND tip = native->ToolTip();
    ASSERT_NE(tip, nullptr);
    auto text = [&] {
        char buffer[64] = {};
        TTTOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.hwnd = Handle();
        tool.uId = reinterpret_cast<UINT_PTR>(Handle());
        tool.lpszText = buffer;
        SendMessageA(tip, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&tool));
        return std::string(buffer);
    };
    EXPECT_EQ(text(), "first");
    List->SetHint("second");
    EXPECT_EQ(text(), "second");
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    List->SetHint("");
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

// Screen->Cursor is every window's cursor while it is set.
TEST_F(NativeList, TheScreenCursorShowsOverTheControls) {
    host::Screen->SetCursor(host::crHourGlass);
    SendMessageA(Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
    host::Screen->SetCursor(host::crDefault);
    SendMessageA(Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));  // the list's own again
}

}  // namespace
