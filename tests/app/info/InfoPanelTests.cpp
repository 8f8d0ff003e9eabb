// The information panels created from their templates as the main dialog creates them, read back
// from their windows and pictures.
#include "info/About.h"
#include "info/MainView.h"
#include "info/SysReqDialog.h"
#include "info/System.h"
#include "InfoTestIds.h"

#include <support/gui/Input.h>
#include <support/gui/Picture.h>
#include <support/gui/Pump.h>
#include <support/gui/Windows.h>
#include <support/Waiting.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The shared patience count as a DWORD, the type PumpUntil takes for its time limit in the
// requirements test below.
const DWORD kPatienceMs = static_cast<DWORD>(support::kPatience.count());

using support::gui::PumpPending;

// The nine side-heading texts in row order; ExpectIdentityGrid compares the whole side column
// against this vector and loops over exactly nine rows, so its count and order must match both
// identity grids.
const std::vector<std::wstring> kLabels = {L"Model",        L"Agent / Customer", L"S/N",
                                           L"MAC",          L"PCB Version",      L"API Version",
                                           L"FPGA version", L"FW version",       L"Manufacture Date"};

// Each test creates its panel as a child of one host dialog that is shared by the whole suite.
class InfoPanelTest : public ::testing::Test {
protected:
    // Runs once before the first test, so the host exists before any panel's Create names it as
    // parent.
    static void SetUpTestSuite() {
        host = new CDialog;
        ASSERT_TRUE(host->Create(IDD_TEST_HOST));
        host->ShowWindow(SW_SHOW);
    }
    // The window is destroyed while the CDialog object still owns it, and only then is the object
    // deleted.
    static void TearDownTestSuite() {
        host->DestroyWindow();
        delete host;
    }

    // Turns a control's screen rectangle into the given window's client coordinates; e.g. a
    // control at screen (110, 220) in a dialog whose client origin is at screen (100, 200) comes
    // out at (10, 20).
    static CRect RectIn(CWnd& dialog, HWND control) {
        CRect rect;
        ::GetWindowRect(control, &rect);
        dialog.ScreenToClient(&rect);
        return rect;
    }
    static CRect RectIn(CWnd& dialog, int id) { return RectIn(dialog, ::GetDlgItem(dialog.GetSafeHwnd(), id)); }
    // Width and Height measure a window against itself; only the size is kept, so the coordinate
    // frame cancels out.
    static int Width(CWnd& window) { return RectIn(window, window.GetSafeHwnd()).Width(); }
    static int Height(CWnd& window) { return RectIn(window, window.GetSafeHwnd()).Height(); }
    // Reads one column's text from every row, top to bottom; column -1 is the side heading, and a
    // grid with no rows gives an empty vector.
    static std::vector<std::wstring> Column(CVGCtrl& grid, int column) {
        std::vector<std::wstring> texts;
        for (int row = 0; row < grid.QueryRowCount(); ++row) texts.emplace_back(grid.GetCellText(column, row));
        return texts;
    }
    // A null font yields a zero-filled record (empty face, height 0), so the later expectations
    // fail instead of dereferencing null.
    static LOGFONTW Font(CFont* font) {
        LOGFONTW record = {};
        if (font) ::GetObjectW(font->GetSafeHandle(), sizeof record, &record);
        return record;
    }
    // Checks the identity grid against the frame it is placed by and its row layout.
    static void ExpectIdentityGrid(CWnd& panel, CVGCtrl& grid, int frameId, int rightMargin, int bottomMargin,
                                   int sideWidth, int valueWidth, int rowHeight, const wchar_t* face) {
        const CRect frame = RectIn(panel, frameId);
        const CRect place = RectIn(panel, grid.GetSafeHwnd());
        // The grid must sit exactly 2 pixels right of and below the frame's top-left corner.
        EXPECT_EQ(CPoint(frame.left + 2, frame.top + 2), place.TopLeft());
        // At least the frame's size less the margins; more where the table needs it.
        EXPECT_LE(frame.right - rightMargin, place.Width());
        EXPECT_LE(frame.bottom - bottomMargin, place.Height());
        EXPECT_EQ(1, grid.QueryColumnCount());
        EXPECT_EQ(valueWidth, grid.QueryColumnWidth(0));
        EXPECT_EQ(sideWidth, Width(grid.SideHeading()));
        // A zero-height top heading means the grid shows no column-header row.
        EXPECT_EQ(0, Height(grid.TopHeading()));
        EXPECT_EQ(kLabels, Column(grid, -1));
        for (int row = 0; row < 9; ++row) {
            EXPECT_EQ(rowHeight, grid.QueryRowHeight(row)) << row;
            // Both the side heading (-1) and the value column (0) of each row must carry the same
            // alignment and font.
            for (int column : {-1, 0}) {
                CVGCell cell;
                grid.GetStoredCell(column, row, &cell);
                EXPECT_EQ(0x20, cell.ReadAlignment()) << row;
                const LOGFONTW font = Font(cell.ReadFont());
                EXPECT_STREQ(face, font.lfFaceName) << row;
                EXPECT_EQ(16, font.lfHeight);
                EXPECT_EQ(1, font.lfWeight);
            }
        }
    }
    // Each picture shows its whole bitmap inside the panel, over none of the others.
    static void ExpectPicturesWhole(CWnd& panel, const std::vector<std::pair<HWND, int>>& pictures,
                                    const CRect& besides) {
        CRect client;
        panel.GetClientRect(&client);
        // The rectangle passed as besides goes in first, so no picture may cover it, and each
        // checked picture is added afterwards, so later pictures are also tested against earlier
        // ones.
        std::vector<CRect> taken = {besides};
        for (auto [window, bitmapId] : pictures) {
            CBitmap bitmap;
            ASSERT_TRUE(bitmap.LoadBitmap(bitmapId));
            BITMAP size = {};
            bitmap.GetObject(sizeof size, &size);
            const CRect place = RectIn(panel, window);
            EXPECT_LE(size.bmWidth, place.Width()) << bitmapId;
            EXPECT_LE(size.bmHeight, place.Height()) << bitmapId;
            CRect inside;
            // The intersection equals the picture's own rectangle only when the picture lies
            // wholly inside the client area.
            EXPECT_TRUE(inside.IntersectRect(&client, &place) && inside == place) << bitmapId << " inside the panel";
            // IntersectRect returns nonzero only for a non-empty overlap, so touching edges still
            // pass.
            for (const CRect& other : taken) EXPECT_FALSE(CRect().IntersectRect(&other, &place)) << bitmapId;
            taken.push_back(place);
        }
    }

    static inline CDialog* host = nullptr;
};

TEST_F(InfoPanelTest, MainViewShowsTheTesterAndTheLogoOnGrey) {
    CMainView view;
    ASSERT_TRUE(view.Create(host));
    view.ShowWindow(SW_SHOW);
    PumpPending();
    const support::gui::Picture shown = support::gui::CaptureWindow(view.GetSafeHwnd());
    support::gui::SavePng(shown, support::gui::PicturePath(L"info-main-view" + support::gui::PrefixSuffix()));
    // The panel background is sampled 2 pixels in from the corner, clear of any control.
    EXPECT_EQ(RGB(196, 196, 196), shown.At(2, 2));
    // The first child in z order is taken as the caption, and its rectangle is kept clear of both
    // pictures.
    const CRect caption = RectIn(view, ::GetWindow(view.GetSafeHwnd(), GW_CHILD));
    ExpectPicturesWhole(view, {{view.picture.GetSafeHwnd(), 278}, {view.logo.GetSafeHwnd(), 184}}, caption);
    // A point just inside the caption's right edge must still show the grey background.
    EXPECT_EQ(RGB(196, 196, 196), shown.At(caption.right - 2, caption.top + 1)) << "behind the caption";

    // Each bitmap's pixels (but its mask colour) where its control is.
    for (auto [id, bitmapId] : {std::pair{IDC_INFO_MAIN_PICTURE, 278}, std::pair{IDC_INFO_MAIN_LOGO, 184}}) {
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadBitmap(bitmapId));
        CDC memory;
        // A memory DC compatible with the screen holds the resource bitmap while it is captured.
        memory.CreateCompatibleDC(nullptr);
        BITMAP size = {};
        bitmap.GetObject(sizeof size, &size);
        const HGDIOBJ previous = memory.SelectObject(bitmap.GetSafeHandle());
        const support::gui::Picture drawn =
            support::gui::CaptureDC(memory.GetSafeHdc(), {0, 0, size.bmWidth, size.bmHeight});
        // The previous object is selected back before the CBitmap goes out of scope, so the bitmap
        // is no longer selected into the DC when it is deleted.
        memory.SelectObject(previous);
        const CPoint at = RectIn(view, id).TopLeft();
        int differing = 0;
        // Every fifth pixel in both directions is sampled; a 100 by 50 bitmap gives 20 by 10 = 200
        // points. Pixels of the mask colour RGB(140, 0, 140) are skipped, and every other sampled
        // pixel must match the window capture at the control's offset.
        for (int y = 0; y < drawn.height; y += 5)
            for (int x = 0; x < drawn.width; x += 5)
                if (drawn.At(x, y) != RGB(140, 0, 140) && shown.At(at.x + x, at.y + y) != drawn.At(x, y)) ++differing;
        EXPECT_EQ(0, differing) << bitmapId;
    }
    view.DestroyWindow();
}

TEST_F(InfoPanelTest, SystemPageShowsNineLabelledIdentityRowsBesideItsPicture) {
    CSystem system;
    ASSERT_TRUE(system.Create(host));
    // The System panel's grid: frame margins 57 and 70, a side heading 120 wide, a value column
    // 150 wide and rows 32 high.
    ExpectIdentityGrid(system, system.infoGrid, IDC_INFO_SYSTEM_FRAME, 57, 70, 120, 150, 32, L"Arial ");
    EXPECT_EQ(199u, system.picture.BitmapId());
    EXPECT_EQ(184u, system.logo.BitmapId());

    const std::vector<std::wstring> demo = {L"Brevix-A/C",        L"Quendal agent", L"0JBVX30000XX",
                                            L"02-5E-C1-22-XX-XX", L"v.MP05",        L"v1.0b000",
                                            L"v1.0b000",          L"v1.0b000",      L"2009/07/24"};
    // The value column is filled and the grid repainted before pumping, so the capture and the
    // cell-area sizes reflect the texts.
    for (int row = 0; row < 9; ++row) system.infoGrid.SetCellText(0, row, demo[row].c_str());
    system.ShowWindow(SW_SHOW);
    system.infoGrid.RepaintAll();
    PumpPending();
    EXPECT_EQ(demo, Column(system.infoGrid, 0));
    // Nine rows of 32 pixels need a cell area at least 288 high.
    EXPECT_LE(9 * 32, Height(system.infoGrid.CellArea())) << "every row in view";
    EXPECT_LE(150, Width(system.infoGrid.CellArea()));
    // The grid's rectangle is passed as the region the pictures must not overlap.
    ExpectPicturesWhole(system, {{system.picture.GetSafeHwnd(), 199}, {system.logo.GetSafeHwnd(), 184}},
                        RectIn(system, system.infoGrid.GetSafeHwnd()));
    support::gui::SavePng(support::gui::CaptureWindow(system.GetSafeHwnd()), support::gui::PicturePath(L"info-system" + support::gui::PrefixSuffix()));
    system.DestroyWindow();
}

TEST_F(InfoPanelTest, AboutPanelStaysHiddenAndHoldsTheIdentityRows) {
    CAbout about;
    // Create alone does not show this panel; the visibility check below depends on that.
    ASSERT_TRUE(about.Create(host));
    PumpPending();
    EXPECT_FALSE(about.IsWindowVisible());
    EXPECT_EQ(L"QT714-NIC \tv1.1b012", support::gui::ControlText(about.GetSafeHwnd(), IDC_INFO_ABOUT_PRODUCT));
    // The screen DC is used only to read the vertical pixels per logical inch.
    CClientDC screen(nullptr);
    const LOGFONTW font = Font(about.GetDlgItem(IDC_INFO_ABOUT_RIGHTS)->GetFont());
    EXPECT_STREQ(L"Arial", font.lfFaceName);
    // Converts 81 tenths of a point to pixels, negated to give a character height; at 96 dpi,
    // MulDiv(81, 96, 720) = 10.8 rounds to 11, so lfHeight must be -11.
    EXPECT_EQ(-::MulDiv(81, screen.GetDeviceCaps(LOGPIXELSY), 720), font.lfHeight) << "8.1 points";
    ExpectIdentityGrid(about, about.aboutGrid, IDC_INFO_ABOUT_FRAME, 32, 120, 145, 135, 25, L"Arial");
    about.DestroyWindow();
}

TEST_F(InfoPanelTest, RequirementsWindowListsThreeModelsAndTakesALanguageSwitch) {
    SysReqDialog requirements;
    ASSERT_TRUE(requirements.Create(host));
    requirements.CenterWindow();
    requirements.ShowWindow(SW_SHOW);
    PumpPending();
    MyGrid& grid = requirements.requirementsGrid;
    // Collects every column of row r; passing -1 reads the top heading row.
    auto row = [&](int r) {
        std::vector<std::wstring> texts;
        for (int column = 0; column < grid.QueryColumnCount(); ++column)
            texts.emplace_back(grid.GetCellText(column, r));
        return texts;
    };
    EXPECT_EQ(L"System Requirements", support::gui::WindowText(requirements.GetSafeHwnd()));
    EXPECT_EQ((std::vector<std::wstring>{L"Model", L"FPGA", L"Firmware", L"AP"}), row(-1));
    EXPECT_EQ((std::vector<std::wstring>{L"Brevix-C", L"v1.3b004", L"v0.9b010", L"v1.1b012"}), row(0));
    EXPECT_EQ((std::vector<std::wstring>{L"Brevix-A", L"v1.3b004", L"v0.9b012", L"v1.1b012"}), row(1));
    EXPECT_EQ((std::vector<std::wstring>{L"Brevix-H", L"v0.9b043", L"v0.1b007", L"v1.1b012"}), row(2));
    EXPECT_EQ(3, grid.QueryRowCount());
    EXPECT_EQ(0, Width(grid.SideHeading()));
    EXPECT_EQ(92, grid.QueryColumnWidth(2));
    EXPECT_EQ(25, Height(grid.TopHeading()));
    EXPECT_EQ(25, grid.QueryRowHeight(1));
    // Row 1 has an explicit height of 25, while row 2 keeps the grid's default height.
    EXPECT_EQ(grid.Info()->m_defaultRowHeight, grid.QueryRowHeight(2));
    // The four column widths sum to 272 pixels, and the cell area must be at least that wide.
    EXPECT_LE(60 + 60 + 92 + 60, Width(grid.CellArea())) << "the whole table in view";
    EXPECT_LE(25 + 25 + grid.QueryRowHeight(2), Height(grid.CellArea()));
    support::gui::SavePng(support::gui::CaptureWindow(requirements.GetSafeHwnd(), false),
                          support::gui::PicturePath(L"info-requirements"));

    // Only the window title, the title control and the first and third headings change; FPGA and
    // AP stay as they were.
    requirements.Retext(L"動作環境", L"動作プラットフォーム要件", L"機種", L"ファームウェア");
    EXPECT_EQ(L"動作環境", support::gui::WindowText(requirements.GetSafeHwnd()));
    EXPECT_EQ(L"動作プラットフォーム要件",
              support::gui::ControlText(requirements.GetSafeHwnd(), IDC_INFO_REQUIREMENTS_TITLE));
    EXPECT_EQ((std::vector<std::wstring>{L"機種", L"FPGA", L"ファームウェア", L"AP"}), row(-1));

    // A real pointer click; if it fails, the assertion stops the test before the wait for the
    // window to hide.
    ASSERT_TRUE(support::gui::ClickOnScreen(requirements.GetDlgItem(IDOK)->GetSafeHwnd())) << "OK is where the pointer lands";
    // OK only hides the window, so DestroyWindow below is still needed.
    EXPECT_TRUE(support::gui::PumpUntil([&] { return !requirements.IsWindowVisible(); }, support::ScaledMs(5000))) << "OK hides it";
    requirements.DestroyWindow();
}

// With the dialog font of the program's own prefix and with smaller ones, the requirements window
// shows the whole table, all four columns and three rows, on the screen, with OK below it.
TEST_F(InfoPanelTest, RequirementsWindowShowsTheWholeTableWhateverTheDialogFont) {
    for (WORD points : {8, 7, 6}) {
        // Each failure is labelled with the point size being tried.
        SCOPED_TRACE(points);
        // A copy of the requirements template with its font size replaced; an empty result means
        // no template was produced.
        const std::vector<BYTE> bytes = support::gui::DialogTemplateWithPointSize(IDD_INFO_REQUIREMENTS, points);
        ASSERT_FALSE(bytes.empty());
        SysReqDialog requirements;
        ASSERT_TRUE(requirements.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), host));
        requirements.CenterWindow();
        requirements.ShowWindow(SW_SHOW);
        MyGrid& grid = requirements.requirementsGrid;
        int width = 0, height = 0;
        // The sums of the column widths and row heights give the table's full size in pixels.
        for (int column = 0; column < SysReqDialog::kColumns; ++column) width += grid.QueryColumnWidth(column);
        for (int row = 0; row < SysReqDialog::kModels; ++row) height += grid.QueryRowHeight(row);
        // Only in the booted prefix at 8 points does the template's table rectangle have to be
        // narrower than the columns.
        if (support::gui::InBootedPrefix() && points == 8) {
            // The case at hand: the template's place of the table is narrower than its columns here.
            CRect templatePlace(14, 64, 172, 130);
            // MapDialogRect converts dialog units to pixels using this dialog's font, so the
            // rectangle's width follows the point size.
            requirements.MapDialogRect(&templatePlace);
            EXPECT_LT(templatePlace.Width(), width) << "the booted prefix's dialog font is the narrow one";
        }
        EXPECT_LE(width, Width(grid.CellArea())) << "every column in view";
        EXPECT_LE(height, Height(grid.CellArea())) << "every row in view";
        CRect client;
        requirements.GetClientRect(&client);
        const CRect gridPlace = RectIn(requirements, grid.GetSafeHwnd());
        const CRect ok = RectIn(requirements, IDOK);
        // The bottom-right corner is stepped in by one pixel because right and bottom are
        // exclusive and PtInRect rejects them.
        EXPECT_TRUE(client.PtInRect(gridPlace.BottomRight() - CSize(1, 1))) << "the grid inside the window";
        EXPECT_GE(ok.top, gridPlace.bottom) << "OK below the grid";
        EXPECT_LE(ok.bottom, client.bottom) << "OK inside the window";

        // On the screen: the last model's AP version is drawn in the last column's cell.
        const int left = width - grid.QueryColumnWidth(SysReqDialog::kColumns - 1);
        const int top = height - grid.QueryRowHeight(SysReqDialog::kModels - 1);
        const auto lastCellDrawn = [&] {
            const support::gui::Picture cells = support::gui::CaptureWindow(grid.CellArea().GetSafeHwnd(), false);
            int dark = 0;
            // Inside the cell's lines; the small fonts' strokes come out grey.
            for (int y = top + 2; y < std::min(height - 2, int(cells.height)); ++y)
                for (int x = left + 2; x < std::min(width - 2, int(cells.width)); ++x) {
                    const COLORREF pixel = cells.At(x, y);
                    // A pixel counts as dark when all three channels are below 192, which lets
                    // grey strokes from small fonts qualify.
                    dark += GetRValue(pixel) < 192 && GetGValue(pixel) < 192 && GetBValue(pixel) < 192 ? 1 : 0;
                }
            // More than 20 dark pixels is taken as text drawn in the cell.
            return dark > 20;
        };
        // Painting arrives through the message loop, so the cell is captured again on each poll
        // until the check passes or time runs out.
        EXPECT_TRUE(support::gui::PumpUntil(lastCellDrawn, kPatienceMs)) << "the last cell's text is drawn";
        support::gui::SavePng(support::gui::CaptureWindow(requirements.GetSafeHwnd(), false),
                              support::gui::PicturePath(L"info-requirements-" + std::to_wstring(points) + L"pt" +
                                                        support::gui::PrefixSuffix()));
        requirements.DestroyWindow();
    }
}

}  // namespace
