// The grid window under the test display: attaching, the section layout, mouse and keys turned into
// moves and notifications, the wheel, scroll bars, border drags and double-click fits.
#include "GridWindowFixture.h"
#include <support/Waiting.h>

#include "VGLayout.h"
#include "VGMultiSelect.h"

#include <support/gui/Input.h>

#include <algorithm>

using support::gui::Click;
using support::gui::DoubleClick;
using support::gui::MouseDown;
using support::gui::MouseMove;
using support::gui::MouseUp;
using support::gui::PressKey;
using support::gui::Wheel;
using Calls = std::vector<std::string>;

namespace {
// The pointer rests on a border (arming it), presses, moves with the button held and lets go.
void DragBorder(HWND heading, POINT from, POINT to)
{
    MouseMove(heading, from);
    MouseDown(heading, from);
    // The true flag makes this move one made with the button down, so the heading sees a drag
    // rather than another hover.
    MouseMove(heading, to, true);
    MouseUp(heading, to);
}

// The real mouse moved to a point of a window's client area (the system clips it to the screen).
void RealMouseTo(HWND window, POINT client)
{
    ::ClientToScreen(window, &client);
    // Negative screen coordinates are raised to zero, so a target above or left of the screen
    // lands on its edge: a client y of -40 that maps to screen y -10 becomes 0.
    support::gui::RealMouseTo({std::max(0L, client.x), std::max(0L, client.y)});
    support::gui::PumpPending();
}

// Sends one button event with no MOUSEEVENTF_MOVE, so it acts wherever the pointer already is, and
// the system routes it as a real click.
void RealButton(DWORD flag)
{
    // Zeroing leaves dx, dy, mouseData and time at zero; a zero time lets the system stamp the
    // event itself.
    INPUT press = {};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = flag;
    ::SendInput(1, &press, sizeof press);
}

// The same drag made with the real mouse: the system gives each event to the window under the
// pointer, or to the one that holds the capture.
void RealDragBorder(HWND heading, POINT from, POINT to)
{
    RealMouseTo(heading, from);
    RealButton(MOUSEEVENTF_LEFTDOWN);
    // A held capture shows the heading took the press. An ASSERT failing here returns only from
    // this helper, and the calling test carries on.
    ASSERT_TRUE(support::gui::PumpUntil([] { return ::GetCapture() != nullptr; }, support::ScaledMs(10000))) << "the border is held";
    // Four moves, each a quarter of the way, so the heading sees the border pass through the
    // points between. From y 19 to -40 the difference is -59, and integer division truncating
    // toward zero gives 5, -10, -25 and -40.
    for (int step = 1; step <= 4; ++step)
        RealMouseTo(heading, POINT{from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4});
    RealButton(MOUSEEVENTF_LEFTUP);
    // The release must end the capture before the next drag, or the next press would go to the
    // window still holding it.
    ASSERT_TRUE(support::gui::PumpUntil([] { return ::GetCapture() == nullptr; }, support::ScaledMs(10000))) << "the border is let go";
}
}  // namespace

// The fixture's grid is already attached to control kControlId, and a second grid tries an id that
// names no control.
TEST_F(GridWindowTest, AttachingRunsTheSetUpHooksAndTakesTheDialogFont)
{
    RecordingGrid other;
    CWnd* place = dialog->GetDlgItem(kControlId);
    ASSERT_NE(nullptr, place);
    // A failed attach answers 0, against the 1 the fixture's SetUp expects for a good one.
    EXPECT_EQ(0, other.AttachToDialogItem(dialog, 999));  // no such control
    EXPECT_NE(nullptr, grid.Info()->m_pDefaultFont);
    EXPECT_TRUE(grid.GetStyle() & WS_TABSTOP);
    // The sections are child windows of the grid that can be found by their control ids.
    EXPECT_EQ(grid.CellArea().GetSafeHwnd(), ::GetDlgItem(grid.GetSafeHwnd(), VGID_CELLS));
    EXPECT_EQ(grid.VScroll().GetSafeHwnd(), ::GetDlgItem(grid.GetSafeHwnd(), VGID_VSCROLL));
}

// Three columns of 75 (225 pixels) and five rows of 20 (100 pixels) both fit the 400 by 300
// window, so the cells reach its right and bottom edges.
TEST_F(GridWindowTest, SectionsFillTheWindowWithoutScrollBarsWhenEverythingFits)
{
    Fill(3, 5);
    const CRect cells = ChildRect(grid.CellArea());
    EXPECT_EQ(CRect(grid.Info()->m_sideHeadingWidth, grid.Info()->m_topHeadingHeight, 400, 300), cells);
    // A bar that is not needed may be hidden with an empty rectangle or kept at zero width; either
    // passes.
    EXPECT_TRUE(ChildRect(grid.VScroll()).IsRectEmpty() || ChildRect(grid.VScroll()).Width() == 0);
    EXPECT_EQ(CRect(0, 0, grid.Info()->m_sideHeadingWidth, grid.Info()->m_topHeadingHeight), ChildRect(grid.CornerButton()));
}

// Twenty columns of 75 (1500 pixels) and a hundred rows of 20 overflow the window, so both bars
// are needed.
TEST_F(GridWindowTest, ScrollBarsTakeTheirPlaceWhenTheCellsDoNotFitAndTheLayoutFollowsResizing)
{
    Fill(20, 100);
    const int v = ::GetSystemMetrics(SM_CXVSCROLL);
    const int h = ::GetSystemMetrics(SM_CYHSCROLL);
    // Each bar stops short of the other's thickness, which leaves the bottom-right square to
    // neither of them.
    EXPECT_EQ(CRect(400 - v, 0, 400, 300 - h), ChildRect(grid.VScroll()));
    EXPECT_EQ(CRect(0, 300 - h, 400 - v, 300), ChildRect(grid.HScroll()));
    // The cell area's recorded width excludes both the side heading and the vertical bar.
    EXPECT_EQ(400 - v - grid.Info()->m_sideHeadingWidth, grid.Info()->m_cellAreaWidth);

    // Resizing must lay the sections out again, with the bar still on the new right edge.
    grid.MoveWindow(10, 10, 250, 200, TRUE);
    support::gui::PumpPending();
    EXPECT_EQ(CRect(250 - v, 0, 250, 200 - h), ChildRect(grid.VScroll()));
    EXPECT_EQ(200 - h - grid.Info()->m_topHeadingHeight, ChildRect(grid.CellArea()).Height());
}

// With 75-pixel columns and 20-pixel rows, client point (85, 45) falls in column 85/75 = 1 and row
// 45/20 = 2.
TEST_F(GridWindowTest, AClickMovesTheCurrentCellWithEveryNotificationInOrder)
{
    Fill(5, 10);
    Click(grid.CellArea().GetSafeHwnd(), POINT{75 + 10, 40 + 5});
    // The order is fixed: permission first, then column, row and cell changes, then the button's
    // down (1) and up (0), both with processed 0.
    EXPECT_EQ((Calls{"CanMoveCell 0,0>1,2", "ColumnChanged 0>1", "RowChanged 0>2", "CellChanged 0>1,0>2",
                     "CellLButton 1,2 1 0", "CellLButton 1,2 0 0"}),
              grid.Only({"Can", "Column", "Row", "Cell"}));
    EXPECT_EQ(1, grid.QueryCurrentColumn());
    EXPECT_EQ(2, grid.QueryCurrentRow());
    // The click also gives the keyboard focus to the cell area.
    EXPECT_EQ(grid.CellArea().GetSafeHwnd(), ::GetFocus());
}

// x = 3*75+10 = 235 lands in column 3, the column OnCanMoveCell refuses.
TEST_F(GridWindowTest, ARefusedMoveLeavesTheCurrentCellAndReportsNoChange)
{
    Fill(5, 10);
    grid.refuseMovesTo = 3;
    Click(grid.CellArea().GetSafeHwnd(), POINT{3 * 75 + 10, 5});
    EXPECT_EQ(0, grid.QueryCurrentColumn());
    EXPECT_TRUE(grid.Only({"ColumnChanged", "CellChanged"}).empty());
    // The refusal holds for a move made by the program too, which answers 2.
    EXPECT_EQ(2, grid.MoveToCell(3, 1));
}

// VK_RIGHT is 39 and VK_DOWN is 40; each key's GridKeyDown comes before the move it causes.
TEST_F(GridWindowTest, ArrowAndPageKeysStepTheCurrentCell)
{
    Fill(5, 60);
    grid.CellArea().SetFocus();
    HWND cells = grid.CellArea().GetSafeHwnd();
    PressKey(cells, VK_RIGHT);
    PressKey(cells, VK_DOWN);
    EXPECT_EQ((Calls{"GridKeyDown 39", "CanMoveCell 0,0>1,0", "ColumnChanged 0>1", "CellChanged 0>1,0>0",
                     "GridKeyDown 40", "CanMoveCell 1,0>1,1", "RowChanged 0>1", "CellChanged 1>1,0>1"}),
              grid.Only({"Grid", "Can", "Column", "Row", "Cell"}));
    // End alone goes to the last column, 4 of 5, and leaves the row alone.
    PressKey(cells, VK_END);
    EXPECT_EQ(4, grid.QueryCurrentColumn());
    // With the modifier flag, End goes to the last row, 59 of 60, and scrolls as far down as the
    // grid allows.
    PressKey(cells, VK_END, {true});
    EXPECT_EQ(59, grid.QueryCurrentRow());
    EXPECT_EQ(grid.Info()->m_largestTopRow, grid.QueryTopRow());
    PressKey(cells, VK_HOME, {true});
    EXPECT_EQ(0, grid.QueryCurrentRow());
    EXPECT_EQ(0, grid.QueryTopRow());
    // Page Down steps by about one screen of rows; the loose bounds allow for heading height and
    // partial rows.
    PressKey(cells, VK_NEXT);
    const int page = grid.QueryCurrentRow();
    EXPECT_GT(page, 5);
    EXPECT_LT(page, 20);
}

// Row 14 lies five rows past row 9, the last of 10, which gives the counts 10 and 5 in the
// notification.
TEST_F(GridWindowTest, MovingPastTheLastRowAsksForMoreRowsAndStopsOnTheLast)
{
    Fill(3, 10);
    // The move answers 0 and ends on the last row instead of beyond it.
    EXPECT_EQ(0, grid.MoveToRow(14));
    EXPECT_EQ(9, grid.QueryCurrentRow());
    EXPECT_EQ(1u, grid.Only({"PastLastRow 10 5"}).size());
    // A second move past the end answers 1; the test pins both answers.
    EXPECT_EQ(1, grid.MoveToRow(12));
}

// Two notches down scroll 2*3 = 6 rows. In these tests ViewScrolled carries 6 for row scrolls and
// 5 for column scrolls.
TEST_F(GridWindowTest, TheWheelScrollsThreeRowsANotch)
{
    Fill(3, 200);
    Wheel(grid.CellArea().GetSafeHwnd(), POINT{20, 20}, -2);
    EXPECT_EQ(6, grid.QueryTopRow());
    EXPECT_EQ((Calls{"TopRowChanged 0>6", "ViewScrolled 6 0>6"}), grid.Only({"TopRow", "ViewScrolled"}));
    Wheel(grid.CellArea().GetSafeHwnd(), POINT{20, 20}, 1);
    // One notch up scrolls back three rows, from 6 to 3.
    EXPECT_EQ(3, grid.QueryTopRow());
    // The wheel moves the view only; the current cell stays on row 0.
    EXPECT_EQ(0, grid.QueryCurrentRow());
}

// With 500 rows the bar's units are rows themselves.
TEST_F(GridWindowTest, TheVerticalBarFollowsTheTopRowOneToOneForAFewHundredRows)
{
    Fill(3, 500);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    grid.VScroll().GetScrollInfo(&si);
    const int page = grid.Info()->m_cellAreaHeight / grid.Info()->m_defaultRowHeight;
    EXPECT_EQ(0, si.nMin);
    // nMax is the largest top row plus a page less one, so the thumb's last position, nMax - nPage
    // + 1, is the largest top row. With a page of 12 and a largest top row of 488, nMax is 499 and
    // the last position is 499 - 12 + 1 = 488.
    EXPECT_EQ(grid.Info()->m_largestTopRow + page - 1, si.nMax);
    EXPECT_EQ(static_cast<UINT>(page), si.nPage);
    grid.SetFirstVisibleRow(37);
    // A top row set by the program moves the thumb to the same number.
    EXPECT_EQ(37, grid.VScroll().GetScrollPos());
    // The bar's handle in lParam tells the grid which bar sent the line step.
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(grid.VScroll().GetSafeHwnd()));
    EXPECT_EQ(38, grid.QueryTopRow());
}

// SetRowCount is called with its second argument 1 here, unlike Fill's 0, and there is no cell
// text.
TEST_F(GridWindowTest, AboveAThousandRowsTheBarIsScaledToAThousandSteps)
{
    grid.SetColumnCount(3, 0);
    grid.SetRowCount(20000, 1);
    support::gui::PumpPending();
    const int largest = grid.Info()->m_largestTopRow;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    grid.VScroll().GetScrollInfo(&si);
    EXPECT_EQ(0, si.nMin);
    // Past a thousand rows the range is fixed at 0 to 1000 with a page of one step.
    EXPECT_EQ(1000, si.nMax);
    EXPECT_EQ(1u, si.nPage);
    grid.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100), reinterpret_cast<LPARAM>(grid.VScroll().GetSafeHwnd()));
    // A thumb position maps to a row by scaling with largest/1000 and truncating: with a largest
    // top row of 19981, position 100 gives 1998.1, so row 1998.
    EXPECT_EQ(static_cast<int>(100 * (largest / 1000.0)), grid.QueryTopRow());
    grid.SetFirstVisibleRow(largest / 2);
    // The reverse mapping truncates too: with 19981, half is 9990, and 9990 * 1000 / 19981 =
    // 499.97 gives position 499.
    EXPECT_EQ(static_cast<int>((largest / 2) * (1000.0 / largest)), grid.VScroll().GetScrollPos());
}

// Columns 0 and 1 are frozen, so the first column the bar can scroll is 2.
TEST_F(GridWindowTest, AHorizontalThumbReleasedPassesTheFrozenColumnsBy)
{
    Fill(20, 5);
    grid.SetFrozenColumnCount(2);
    grid.RepaintAll();
    support::gui::PumpPending();
    grid.calls.clear();
    const LPARAM bar = reinterpret_cast<LPARAM>(grid.HScroll().GetSafeHwnd());
    // A tracking message comes before the release, as a real thumb drag sends them; only the
    // release is expected to report a scroll.
    grid.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), bar);
    grid.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3), bar);
    // Thumb position 3 counts from the first scrollable column, so the left column is 3 + 2 frozen
    // = 5 while the bar stays at 3.
    EXPECT_EQ(5, grid.QueryLeftColumn());
    EXPECT_EQ(3, grid.HScroll().GetScrollPos());
    // The single report starts at 2, the left column just after the frozen ones.
    EXPECT_EQ((Calls{"ViewScrolled 5 2>5"}), grid.Only({"ViewScrolled"}));
}

// With painting off, the program's scrolls move the view but not the thumbs.
TEST_F(GridWindowTest, AScrollMadeWhilePaintingIsOffMovesTheThumbsOnceItIsBack)
{
    Fill(20, 200);
    grid.SetPainting(0);
    grid.SetFirstVisibleRow(40);
    grid.SetFirstVisibleColumn(5);
    EXPECT_EQ(0, grid.VScroll().GetScrollPos());  // nothing shows while painting is off
    EXPECT_EQ(0, grid.HScroll().GetScrollPos());
    // Turning painting on and repainting brings the thumbs up to the view and reports each pending
    // scroll, rows first, then columns.
    grid.SetPainting(1);
    grid.RepaintAll();
    support::gui::PumpPending();
    EXPECT_EQ(40, grid.VScroll().GetScrollPos());
    EXPECT_EQ(5, grid.HScroll().GetScrollPos());
    EXPECT_EQ((Calls{"ViewScrolled 6 0>40", "ViewScrolled 5 0>5"}), grid.Only({"ViewScrolled"}));
    // The pending scrolls are cleared once reported, so a further repaint adds none and the count
    // stays at two.
    grid.RepaintAll();  // reported once
    support::gui::PumpPending();
    EXPECT_EQ(2u, grid.Only({"ViewScrolled"}).size());
}

// The first scroll, made while painting was off, has not yet reached the bar.
TEST_F(GridWindowTest, AScrollWhilePaintingWasOffIsReportedFromWhereTheBarsLastShowed)
{
    Fill(20, 200);
    grid.SetPainting(0);
    grid.SetFirstVisibleRow(40);
    grid.SetPainting(1);
    grid.calls.clear();
    grid.SetFirstVisibleRow(60);  // scrolls again before the bar has shown the first scroll
    support::gui::PumpPending();
    EXPECT_EQ(60, grid.VScroll().GetScrollPos());
    // The report starts from 0, the position the bar last showed, not from the unshown 40.
    EXPECT_EQ((Calls{"ViewScrolled 6 0>60"}), grid.Only({"ViewScrolled"}));
    // The same holds for columns: 5 is never shown, and the report runs from 0 to 8.
    grid.SetPainting(0);
    grid.SetFirstVisibleColumn(5);
    grid.SetPainting(1);
    grid.calls.clear();
    grid.SetFirstVisibleColumn(8);
    support::gui::PumpPending();
    EXPECT_EQ(8, grid.HScroll().GetScrollPos());
    EXPECT_EQ((Calls{"ViewScrolled 5 0>8"}), grid.Only({"ViewScrolled"}));
}

// Multiple selection is switched on through the grid's info before any keys are pressed.
TEST_F(GridWindowTest, ShiftAndTheArrowsStretchTheBlockFromItsMovingCorner)
{
    Fill(8, 12);
    grid.Info()->m_multipleSelection = 1;
    grid.CellArea().SetFocus();
    grid.MoveToCell(1, 1);
    const HWND cells = grid.CellArea().GetSafeHwnd();
    // The plain Down moves to (1, 2), and that cell becomes the block's anchor.
    PressKey(cells, VK_DOWN);  // a plain move starts the block where it lands
    for (int i = 0; i < 3; ++i)
        PressKey(cells, VK_RIGHT, {false, true});
    for (int i = 0; i < 2; ++i)
        PressKey(cells, VK_DOWN, {false, true});
    // Three Shift+Right presses take the moving corner to column 4, two Shift+Down to row 4, and
    // Shift+Left back to column 3, so the block spans (1, 2) to (3, 4).
    PressKey(cells, VK_LEFT, {false, true});
    int startColumn = -1, startRow = -1, endColumn = -1, endRow = -1;
    grid.Info()->m_selection->QuerySelectionBounds(&startColumn, &startRow, &endColumn, &endRow);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), (std::vector<int>{startColumn, startRow, endColumn, endRow}));
    // Shift moves only the far corner; the current cell stays on the anchor.
    EXPECT_EQ(1, grid.QueryCurrentColumn());  // the anchor stays
    EXPECT_EQ(2, grid.QueryCurrentRow());
    // What shows: the block highlighted, the anchor cell not.
    const auto picture = Capture(grid.CellArea());
    // The selection is checked as the system highlight colour.
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    auto inside = [&](int column, int row) {
        RECT rect;
        // Each cell's rectangle is shrunk by 4 pixels on every side, so grid lines and the focus
        // frame are left out of the count.
        grid.ComputeCellRect(&column, &row, &rect);
        ::InflateRect(&rect, -4, -4);
        return rect;
    };
    // (3, 4) and (2, 3) lie inside the block; (4, 4) is one column past it and (1, 5) one row
    // below it.
    EXPECT_GT(picture.Count(highlight, inside(3, 4)), 0);
    EXPECT_GT(picture.Count(highlight, inside(2, 3)), 0);
    EXPECT_EQ(0, picture.Count(highlight, inside(4, 4)));
    EXPECT_EQ(0, picture.Count(highlight, inside(1, 5)));
}

namespace {

// A cell type that notes where the focus leaves and arrives, in the grid's record of calls.
class FocusNotingType : public CVGCellType {
public:
    // The type writes into the grid's own record, so focus events interleave with the grid's
    // notifications in the order they happen.
    explicit FocusNotingType(RecordingGrid& grid) : m_grid(grid) {}
    void OnCellKillFocus(int column, int row, CVGCell*) override { m_grid.Note("KillFocus %d,%d", column, row); }
    void OnCellSetFocus(int column, int row, CVGCell*) override { m_grid.Note("SetFocus %d,%d", column, row); }

private:
    RecordingGrid& m_grid;
};

// A grid whose application moves on from (2, 2) to (3, 3) when the current cell arrives there.
class SteeringGrid : public RecordingGrid {
public:
    // The override records first and moves afterwards, so the outer CellChanged precedes
    // everything the nested move adds.
    void OnCellChanged(int oc, int nc, int orow, int nr) override
    {
        RecordingGrid::OnCellChanged(oc, nc, orow, nr);
        // Only arrival at (2, 2) steers, so the nested move to (3, 3) does not steer again.
        if (nc == 2 && nr == 2)
            MoveToCell(3, 3);
    }
};

class SteeringGridTest : public GridTestOn<SteeringGrid> {};

}  // namespace

TEST_F(SteeringGridTest, AMoveMadeInsideAChangeNotificationIsReportedOnceFromWhereTheFirstEnded)
{
    Fill(5, 6);
    FocusNotingType type(grid);
    // The registered type gets an index, and every cell of the 5 by 6 grid is given it, so focus
    // events come from any cell.
    const int index = grid.RegisterCellType(&type);
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 5; ++c)
            grid.SetCellTypeIndex(c, r, index);
    }
    grid.CellArea().SetFocus();
    grid.MoveToCell(1, 2);
    grid.calls.clear();
    const HWND cells = grid.CellArea().GetSafeHwnd();
    // Right from (1, 2) reaches (2, 2), and the notification there moves on to (3, 3).
    PressKey(cells, VK_RIGHT);
    // CellChanged is written as columns then rows, old>new. The outer change's focus moves land
    // first, then the nested change is reported from (2, 2), where the first ended, with its own
    // focus moves.
    EXPECT_EQ((Calls{"CellChanged 1>2,2>2", "KillFocus 1,2", "SetFocus 2,2", "CellChanged 2>3,2>3", "KillFocus 2,2",
                     "SetFocus 3,3"}),
              grid.Only({"CellChanged", "KillFocus", "SetFocus"}));
    EXPECT_EQ(3, grid.QueryCurrentColumn());
    EXPECT_EQ(3, grid.QueryCurrentRow());
    grid.calls.clear();
    // An ordinary move after the steered one gives a single change and a single pair of focus
    // events.
    PressKey(cells, VK_DOWN);
    EXPECT_EQ((Calls{"CellChanged 3>3,3>4", "KillFocus 3,3", "SetFocus 3,4"}),
              grid.Only({"CellChanged", "KillFocus", "SetFocus"}));
    // The focus frame is drawn where the current cell is, and only there.
    EXPECT_EQ(0, DiffersFromFullRepaint(grid.CellArea(), L"grid-steered-move"));
}

// In the top heading, x = 75 is the border between columns 0 and 1.
TEST_F(GridWindowTest, DraggingAColumnBorderSetsItsWidth)
{
    Fill(5, 10);
    DragBorder(grid.TopHeading().GetSafeHwnd(), POINT{75, 5}, POINT{120, 5});
    // The dragged border belongs to the column on its left; column 1 keeps its 75.
    EXPECT_EQ(120, grid.QueryColumnWidth(0));
    EXPECT_EQ(75, grid.QueryColumnWidth(1));
    EXPECT_FALSE(grid.Only({"ColumnResized 0"}).empty());
    // Letting go must release the mouse capture the drag took.
    EXPECT_EQ(nullptr, ::GetCapture());
}

// y = 20 is the border under row 0, dragged down to 35.
TEST_F(GridWindowTest, DraggingARowBorderSetsItsHeight)
{
    Fill(5, 10);
    DragBorder(grid.SideHeading().GetSafeHwnd(), POINT{10, 20}, POINT{10, 35});
    EXPECT_EQ(35, grid.QueryRowHeight(0));
    EXPECT_EQ(20, grid.QueryRowHeight(1));
    ASSERT_FALSE(grid.Only({"RowResized"}).empty());
    // Intermediate heights may be reported during the drag; the last report has the final 35.
    EXPECT_EQ("RowResized 0 35", grid.Only({"RowResized"}).back());
}

// With column 1 at zero width its right border sits on column 0's, at x = 75.
TEST_F(GridWindowTest, AHiddenColumnIsTheOneABorderDragOpens)
{
    Fill(5, 10);
    grid.ResizeColumn(1, 0);
    HWND heading = grid.TopHeading().GetSafeHwnd();
    MouseMove(heading, POINT{75, 5});
    // The hidden column wins the shared border, so a drag there opens column 1 instead of widening
    // column 0.
    EXPECT_EQ(1, grid.TopHeading().ResizeState().armed);
    EXPECT_EQ(1, grid.TopHeading().ResizeState().index);
}

// The real mouse is used because these drags leave the heading's window and depend on the system
// routing events to the capture holder.
TEST_F(GridWindowTest, AHeadingDraggedAwayKeepsABorderToDragItBackBy)
{
    Fill(5, 10);
    const HWND top = grid.TopHeading().GetSafeHwnd();
    const HWND side = grid.SideHeading().GetSafeHwnd();
    const int height = grid.Info()->m_topHeadingHeight;
    const int width = grid.Info()->m_sideHeadingWidth;
    ASSERT_GT(height, 10);
    ASSERT_GT(width, 10);
    // Both headings dragged past their far edge, as far as the pointer goes.
    RealDragBorder(top, POINT{30, height - 1}, POINT{30, -40});
    RealDragBorder(side, POINT{width - 1, 30}, POINT{-40, 30});
    support::gui::PumpPending();
    // The heading cannot shrink to nothing: a small height of 3 to 9 pixels remains.
    const int least = grid.Info()->m_topHeadingHeight;
    EXPECT_GT(least, 2);
    EXPECT_LT(least, 10);
    EXPECT_EQ(least, ChildRect(grid.TopHeading()).Height());
    const int leastSide = grid.Info()->m_sideHeadingWidth;
    EXPECT_EQ(leastSide, ChildRect(grid.SideHeading()).Width());
    EXPECT_GT(leastSide, 2);
    // Where a pointer lands on what is left of each, it grabs the border and drags it back.
    const CRect topRect = ChildRect(grid.TopHeading());
    POINT inTop = {};
    // MouseTarget finds the window under a point 2 pixels inside the shrunk heading and gives the
    // point in that window's client coordinates; it must be the heading itself.
    ASSERT_EQ(top, support::gui::MouseTarget(grid.GetSafeHwnd(), CPoint(topRect.left + 30, topRect.bottom - 2), &inTop));
    RealDragBorder(top, inTop, POINT{inTop.x, 30});
    const CRect sideRect = ChildRect(grid.SideHeading());
    POINT inSide = {};
    ASSERT_EQ(side, support::gui::MouseTarget(grid.GetSafeHwnd(), CPoint(sideRect.right - 2, sideRect.top + 30), &inSide));
    RealDragBorder(side, inSide, POINT{40, inSide.y});
    support::gui::PumpPending();
    // The border moves by 30 - inTop.y from least: with least 6 and inTop.y 4 the height becomes
    // 32.
    EXPECT_EQ(30 + (least - inTop.y), grid.Info()->m_topHeadingHeight);
    EXPECT_EQ(40 + (leastSide - inSide.x), grid.Info()->m_sideHeadingWidth);
    // The program itself may still hide a heading.
    grid.SetTopHeadingHeight(0);
    EXPECT_EQ(0, grid.Info()->m_topHeadingHeight);
}

// The corner offers both borders: its bottom edge sets the top heading's height, its right edge
// the side heading's width.
TEST_F(GridWindowTest, TheCornerDraggedPastTheCellsKeepsBothHeadingsGrabbable)
{
    Fill(5, 10);
    const HWND corner = grid.CornerButton().GetSafeHwnd();
    const CRect rect = ChildRect(grid.CornerButton());
    // The synthetic drag goes 40 pixels above the corner; the heading must keep more than 2 pixels
    // and its window must match the recorded height.
    DragBorder(corner, POINT{rect.Width() / 2, rect.Height() - 2}, POINT{rect.Width() / 2, -40});
    support::gui::PumpPending();
    EXPECT_GT(grid.Info()->m_topHeadingHeight, 2);
    EXPECT_EQ(grid.Info()->m_topHeadingHeight, ChildRect(grid.TopHeading()).Height());
    const CRect after = ChildRect(grid.CornerButton());
    // The second drag starts from the corner's new size, measured after the first.
    DragBorder(corner, POINT{after.Width() - 2, after.Height() / 2}, POINT{-40, after.Height() / 2});
    support::gui::PumpPending();
    EXPECT_GT(grid.Info()->m_sideHeadingWidth, 2);
    EXPECT_EQ(grid.Info()->m_sideHeadingWidth, ChildRect(grid.SideHeading()).Width());
}

TEST_F(GridWindowTest, ADoubleClickOnAColumnBorderFitsTheColumnToItsWidestText)
{
    // Row 4 of column 0 gets a text wider than the column's 75 pixels.
    Fill(3, 10);
    const wchar_t* longText = L"A text much wider than one column";
    grid.SetCellText(0, 4, longText);
    CClientDC dc(&grid);
    CFont* old = dc.SelectObject(grid.Info()->m_pDefaultFont);
    RECT measured = {0, 0, 75, 20};
    // DT_CALCRECT replaces the rectangle's size with the text's single-line extent in the grid's
    // default font, so the starting 75 does not matter.
    dc.DrawText(longText, -1, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old);
    HWND heading = grid.TopHeading().GetSafeHwnd();
    // The hover arms the border before the double click, as in DragBorder.
    MouseMove(heading, POINT{75, 5});
    DoubleClick(heading, POINT{75, 5});
    // The fitted width is the text's width plus 6 and 2 more: a 180-pixel text gives 188.
    EXPECT_EQ(measured.right - measured.left + 6 + 2, grid.QueryColumnWidth(0));
}

TEST_F(GridWindowTest, AClickOnTheTopHeadingReachesItsHookAndGivesTheMouseBack)
{
    Fill(3, 10);
    // x = 80 is in column 1; a heading cell reports row -1.
    Click(grid.TopHeading().GetSafeHwnd(), POINT{80, 5});
    EXPECT_EQ((Calls{"TopHeadingLButton 1,-1 1", "TopHeadingLButton 1,-1 0"}), grid.Only({"TopHeading"}));
    // The heading gives up the capture it took for the press.
    EXPECT_EQ(nullptr, ::GetCapture());
}

TEST_F(GridWindowTest, ShrinkingTheSheetsWhileALaterOneIsCurrentMakesTheFirstCurrent)
{
    // Counts of 0 and 1025 are refused with 1 and leave the sheets alone.
    EXPECT_EQ(1, grid.SetSheetCount(0));
    EXPECT_EQ(1, grid.SetSheetCount(1025));
    // Growing from one sheet to three creates sheets 1 and 2 and notifies each.
    ASSERT_EQ(0, grid.SetSheetCount(3));
    EXPECT_EQ((Calls{"SheetCreated 1", "SheetCreated 2"}), grid.Only({"SheetCreated 1", "SheetCreated 2"}));
    ASSERT_EQ(0, grid.SetCurrentSheet(2, 1));
    // The second argument 1 to SetCurrentSheet and SetColumnCount differs from Fill's 0; columns
    // are set while sheet 2 is current.
    grid.SetColumnCount(4, 1);
    // Dropping to one sheet removes the current one, so sheet 0 must become current.
    ASSERT_EQ(0, grid.SetSheetCount(1));
    EXPECT_EQ(0, grid.QueryCurrentSheet());
    // The grid's info must be the one QueryGridInfo reports; the check falls back to null when the
    // cell area has no window.
    EXPECT_EQ(grid.Info(), grid.CellArea().GetSafeHwnd() ? grid.QueryGridInfo() : nullptr);
    grid.RepaintAll();
    support::gui::PumpPending();
    // Sheet 0 never had columns in this test, so it still reports none after the repaint.
    EXPECT_EQ(0, grid.QueryColumnCount());
}

TEST_F(GridWindowTest, TheDragLoopPassesAQuitMessageOnToTheLoopThatOwnsIt)
{
    Fill(5, 10);
    HWND cells = grid.CellArea().GetSafeHwnd();
    // The thread's key state is saved so it can be restored after the test marks the left button
    // down.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    BYTE held[256];
    std::copy(keys, keys + 256, held);
    // Marking the left button down makes code that reads the thread's key state see it held, as
    // during a real drag.
    held[VK_LBUTTON] = 0x80;
    ::SetKeyboardState(held);
    MouseDown(cells, POINT{10, 5});
    ::PostMessageW(cells, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 25));
    ::PostQuitMessage(7);
    MSG msg;
    // Only the queued move is taken out here, so the quit message stays for whatever loop reads
    // it.
    ASSERT_TRUE(::PeekMessageW(&msg, cells, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
    ::DispatchMessageW(&msg);
    ::SetKeyboardState(keys);
    // The quit code 7 must still be in the queue afterwards: the grid's loop has to put it back
    // instead of swallowing it.
    EXPECT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
    // Releasing at (90, 25) ends on column 90/75 = 1 and row 25/20 = 1.
    MouseUp(cells, POINT{90, 25});
    EXPECT_EQ(1, grid.QueryCurrentColumn());
    EXPECT_EQ(1, grid.QueryCurrentRow());
}

TEST_F(GridWindowTest, TheHintStaysInsideTheGridAndFitsItsText)
{
    CVGHint& hint = grid.Hint();
    hint.PutHintText(L"Row 12345 of many", 0);
    hint.PutHintAlignment(1);
    // The hint is asked for x = -30, left of the grid.
    hint.PlaceHint(-30, 40, 20);
    CRect rect;
    hint.GetWindowRect(&rect);
    CPoint origin(0, 0);
    grid.ClientToScreen(&origin);
    CClientDC dc(&hint);
    // The hint is kept inside the grid: its left edge is moved to the grid's client origin on
    // screen.
    EXPECT_EQ(origin.x, rect.left);
    // The width is the text's extent in the hint's own device context plus 4 pixels.
    EXPECT_EQ(dc.GetTextExtent(CString(L"Row 12345 of many")).cx + 4, rect.Width());
    EXPECT_TRUE(hint.IsWindowVisible());
    hint.HideHint();
    EXPECT_FALSE(hint.IsWindowVisible());
}

TEST_F(GridWindowTest, ASinglePropertySetterStoresThatPropertyAndNoDefaults)
{
    Fill(3, 3);
    // A column default with only a back colour is set before the cell gets any text.
    CVGCell red;
    red.PutBackColor(RGB(255, 0, 0));
    grid.SetColumnDefaultCell(1, &red);
    grid.SetCellText(1, 1, L"x");
    CVGCell stored;
    grid.GetStoredCell(1, 1, &stored);
    // Setting the text stores only the value; none of the column's defaults are copied into the
    // cell.
    EXPECT_TRUE(stored.HasProperty(VGCELL_VALUE));
    EXPECT_FALSE(stored.HasProperty(VGCELL_BACKCOLOR | VGCELL_TEXTCOLOR | VGCELL_ALIGNMENT));
    CVGCell drawn;
    grid.GetEffectiveCell(1, 1, &drawn);
    // The drawn cell still takes the red back colour from the column default at the time it is
    // read.
    EXPECT_EQ(RGB(255, 0, 0), drawn.ReadBackColor());
    // Column 0, row -1 is a top heading cell; its effective alignment and theme element are pinned
    // to these values.
    grid.GetEffectiveCell(0, -1, &drawn);
    EXPECT_EQ(0x24, drawn.ReadAlignment());
    EXPECT_EQ(32, drawn.ReadThemeElement());
}

namespace {
// The override records tab clicks, which RecordingGrid does not handle.
class TabGrid : public RecordingGrid {
public:
    void OnSheetTabClicked(int id) override { Note("SheetTabClicked %d", id); }
};
}  // namespace

TEST_F(GridWindowTest, SheetTabsScrollInStepsThatNeverGoBelowTheStartAndReportClicks)
{
    Fill(20, 10);
    CVGTab& tabs = grid.TabStrip();
    // A 200-pixel strip with six 100-pixel tabs cannot show them all, so the strip can scroll.
    grid.Info()->m_tabStripWidth = 200;
    grid.RecalcLayout();
    for (int i = 0; i < 6; ++i)
        tabs.AddTab(L"Sheet", 10 + i, 100, RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(200, 200, 255));
    tabs.RecomputeScrollLimit();
    ASSERT_GT(tabs.LargestOffset(), 10);
    // Two steps right reach offset 10.
    tabs.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    tabs.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(10, tabs.ScrollOffset());
    // Three steps left from 10 stop at 0 instead of going negative.
    for (int i = 0; i < 3; ++i)
        tabs.SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_EQ(0, tabs.ScrollOffset());
    // A width of 10 is raised to 40, the least the strip keeps.
    tabs.SetStripWidth(10);
    EXPECT_EQ(40, grid.Info()->m_tabStripWidth);
}

// This grid is created in its own popup window, not the fixture's dialog, and its class has
// CS_DBLCLKS.
TEST(GridTabs, AClickedTabBecomesCurrentAndIsReportedByItsId)
{
    TabGrid grid;
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr));
    ASSERT_TRUE(grid.Create(AfxRegisterWndClass(CS_DBLCLKS), nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 480, 280), &host, 1));
    grid.SetColumnCount(20, 0);
    grid.SetRowCount(10, 0);
    grid.Info()->m_tabStripWidth = 300;
    grid.RecalcLayout();
    CVGTab& tabs = grid.TabStrip();
    for (int i = 0; i < 3; ++i)
        tabs.AddTab(L"Sheet", 10 + i, 60, RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(200, 200, 255));
    // The strip's scroll arrows take two scroll-bar widths at its left, so the tabs start after
    // them.
    const int barWidth = 2 * ::GetSystemMetrics(SM_CXHSCROLL);
    // Past the arrows, x = barWidth + 60 + 30 is the middle of the second 60-pixel tab, index 1,
    // whose id is 10 + 1 = 11.
    support::gui::Click(tabs.GetSafeHwnd(), POINT{barWidth + 60 + 30, 5});
    EXPECT_EQ(1, tabs.CurrentTab());
    EXPECT_EQ(std::vector<std::string>{"SheetTabClicked 11"}, grid.Only({"SheetTab"}));
    // The grid is destroyed before its host window.
    grid.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(GridWindowTest, HelpIsAskedOfTheApplicationOnlyForANonZeroContext)
{
    // The test's application object overrides WinHelp and records each context it is asked to
    // show.
    struct HelpApp : CWinApp {
        std::vector<DWORD_PTR> asked;
        void WinHelp(DWORD_PTR data, UINT command) override
        {
            if (command == HELP_CONTEXT)
                asked.push_back(data);
        }
    } app;
    Fill(3, 3);
    HELPINFO info = {};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.MousePos = POINT{20, 5};
    // The help point is given in screen coordinates, as WM_HELP carries it.
    grid.TopHeading().ClientToScreen(&info.MousePos);
    for (CWnd* section : {static_cast<CWnd*>(&grid.TopHeading()), static_cast<CWnd*>(&grid.SideHeading()),
                          static_cast<CWnd*>(&grid.CellArea()), static_cast<CWnd*>(&grid.CornerButton())})
        section->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    // With a help id of 0 no section asks for help.
    EXPECT_TRUE(app.asked.empty());
    grid.helpId = 42;
    // Once the grid answers 42, the top heading passes it to the application as a context request.
    grid.TopHeading().SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::vector<DWORD_PTR>{42}, app.asked);
}

TEST_F(GridWindowTest, EachHeadingReportsItsClicksToItsOwnHooksWithTheCellUnderThePointer)
{
    Fill(3, 10);
    const HWND top = grid.TopHeading().GetSafeHwnd();
    const HWND side = grid.SideHeading().GetSafeHwnd();
    // Top heading x = 80 is column 1; side heading y = 25 is row 1 and y = 45 row 2.
    Click(top, POINT{80, 5}, support::gui::Button::Right);
    Click(side, POINT{5, 25}, support::gui::Button::Right);
    Click(side, POINT{5, 45});
    // The double clicks hit column 160/75 = 2 and row 65/20 = 3.
    DoubleClick(top, POINT{160, 5});
    DoubleClick(side, POINT{5, 65});
    // A heading cell carries -1 for the coordinate it does not have; each click has a down (1) and
    // an up (0).
    EXPECT_EQ((Calls{"TopHeadingRButton 1,-1 1", "TopHeadingRButton 1,-1 0"}), grid.Only({"TopHeadingR"}));
    EXPECT_EQ((Calls{"SideHeadingRButton -1,1 1", "SideHeadingRButton -1,1 0"}), grid.Only({"SideHeadingR"}));
    EXPECT_EQ((Calls{"SideHeadingLButton -1,2 1", "SideHeadingLButton -1,2 0"}),
              grid.Only({"SideHeadingLButton -1,2"}));
    EXPECT_EQ((Calls{"TopHeadingDoubleClick 2,-1", "SideHeadingDoubleClick -1,3"}),
              grid.Only({"TopHeadingDoubleClick", "SideHeadingDoubleClick"}));
    // None of the clicks leaves the mouse captured.
    EXPECT_EQ(nullptr, ::GetCapture());
}

TEST_F(GridWindowTest, EachSectionAsksForTheHelpContextOfItsOwnSection)
{
    Fill(20, 60);
    // The current cell is set, since the scroll bars answer with it.
    grid.MoveToCell(2, 4);
    ASSERT_EQ(2, grid.QueryCurrentColumn());
    ASSERT_EQ(4, grid.QueryCurrentRow());
    grid.calls.clear();
    struct Case {
        const char* name;
        CWnd* section;
        POINT point;
        // A point below the top heading's cells, (5, 500), finds no cell and asks with -1, -1.
        const char* asked;  // the cell and section the grid is asked about
    };
    const Case cases[] = {
        {"top heading", &grid.TopHeading(), {80, 5}, "HelpContext 1,-1 section 2"},
        {"side heading", &grid.SideHeading(), {5, 25}, "HelpContext -1,1 section 3"},
        {"top heading, no cell", &grid.TopHeading(), {5, 500}, "HelpContext -1,-1 section 2"},
        {"horizontal bar: the current cell", &grid.HScroll(), {5, 5}, "HelpContext 2,4 section 5"},
        {"vertical bar: the current cell", &grid.VScroll(), {5, 5}, "HelpContext 2,4 section 6"},
    };
    grid.helpId = 77;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(nullptr, c.section->GetSafeHwnd());
        grid.calls.clear();
        // WM_HELPHITTEST carries the point in lParam, and each section answers with the id the
        // grid gives.
        const LRESULT id = c.section->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(c.point.x, c.point.y));
        EXPECT_EQ(77, id);
        // Each section names its own section number; the bars report the current cell, not a
        // point.
        EXPECT_EQ(Calls{c.asked}, grid.Only({"HelpContext"}));
    }
}

TEST_F(GridWindowTest, HeadingsAndTheCornerTipTheCellUnderAPointerThatRestsThere)
{
    Fill(3, 10);
    // A real tooltip window is needed so the delay each section sets can be read back.
    const HWND tip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0,
                                       dialog->GetSafeHwnd(), nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, tip);
    const LRESULT defaultDelay = ::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0);
    // The default delay must differ from 200, the corner's delay, or the check could not tell them
    // apart.
    ASSERT_NE(200, defaultDelay);
    struct Case {
        const char* name;
        CWnd* section;
        POINT point;
        const wchar_t* text;
        LRESULT initialDelay;
        // The headings have points outside every cell: 390 lies past three columns (225 pixels)
        // and 250 past ten rows (200 pixels).
        bool hasNoCell;  // the corner is one cell: the rest there is remembered for good
        POINT noCell;
    };
    const Case cases[] = {
        {"top heading", &grid.TopHeading(), {80, 5}, L"Col:1 Row:-1", defaultDelay, true, {390, 5}},
        {"side heading", &grid.SideHeading(), {5, 25}, L"Col:-1 Row:1", defaultDelay, true, {5, 250}},
        {"corner", &grid.CornerButton(), {3, 3}, L"Col:-1 Row:-1", 200, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOOLINFOW tool = {};
        tool.cbSize = sizeof tool;
        if (c.hasNoCell) {
            // A rest off any cell gives no tip, even when repeated.
            EXPECT_EQ(-1, c.section->OnToolHitTest(c.noCell, &tool));
            EXPECT_EQ(-1, c.section->OnToolHitTest(c.noCell, &tool)) << "no cell, no tip";
            // The first rest on a cell only records it; a second rest on the same cell gives the
            // tip.
            EXPECT_EQ(-1, c.section->OnToolHitTest(c.point, &tool)) << "the first rest only remembers the cell";
        } else {
            // The corner's first answer is not checked; only the second must be 1.
            c.section->OnToolHitTest(c.point, &tool);
        }
        EXPECT_EQ(1, c.section->OnToolHitTest(c.point, &tool));
        EXPECT_EQ(c.section->GetSafeHwnd(), tool.hwnd);
        // The tool is the section window itself, with its handle as id and text asked for on
        // demand.
        EXPECT_EQ(reinterpret_cast<UINT_PTR>(c.section->GetSafeHwnd()), tool.uId);
        EXPECT_EQ(LPSTR_TEXTCALLBACKW, tool.lpszText);

        POINT screen = c.point;
        c.section->ClientToScreen(&screen);
        // The pointer is placed on the point, as the section uses the pointer's position when it
        // answers the text request.
        ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
        NMTTDISPINFOW request = {};
        request.hdr.hwndFrom = tip;
        request.hdr.code = TTN_GETDISPINFOW;
        c.section->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
        ASSERT_NE(nullptr, request.lpszText);
        EXPECT_STREQ(c.text, request.lpszText);
        // The corner sets the tooltip's initial delay to 200; the headings leave the default.
        EXPECT_EQ(c.initialDelay, ::SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0));
    }
    TOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // The first rest on column 1 is recorded after the loop's tips.
    grid.TopHeading().OnToolHitTest(POINT{80, 5}, &tool);
    // A rest on column 2 counts as a first rest again and gives no tip.
    EXPECT_EQ(-1, grid.TopHeading().OnToolHitTest(POINT{160, 5}, &tool)) << "another cell starts again";
    ::DestroyWindow(tip);
}
