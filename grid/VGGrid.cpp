/*
 * Implements the cell area of a grid as a child window. It paints the visible cells, scrolls by
 * copying pixels when it can, and turns mouse, wheel, key, focus, help and tooltip messages into
 * calls on the owning grid object `m_pGrid` and on the cell type of the cell involved. Layout, the
 * current cell, the scroll positions and the options all live in the shared `CVGGridInfo` that
 * `m_pInfo` points to. Cells waiting to be drawn are collected as ranges in `m_redraw`, painted by
 * `PaintVisibleCells` and then cleared. Scroll messages go to the owning grid, which also supplies
 * the scroll bars.
 */
#include "VGGrid.h"

#include "VGCtrl.h"
#include "VGDialogKeys.h"
#include "VGLayout.h"
#include "VGMouseHeld.h"
#include "VGMultiSelect.h"
#include "VGToolTips.h"
#include "VGXPThemes.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CVGGrid, CWnd)

BEGIN_MESSAGE_MAP(CVGGrid, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEACTIVATE()
    ON_WM_GETDLGCODE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_HELPINFO()
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

namespace {

// The last cell a tooltip hit test found: shared by every grid of the process.
VGToolTips::LastCell g_tipCell;

// True when the two rectangles share some area. `IntersectRect` returns zero for an empty
// intersection, so rectangles that only touch along an edge do not count as overlapping.
bool Overlaps(const RECT& a, const RECT& b)
{
    RECT both;
    return ::IntersectRect(&both, &a, &b) != 0;
}

// Containment is inclusive on every side, so two equal rectangles cover each other.
bool Covers(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// Pixels between the previous and the new first column (row), positive when the view moved on;
// `passed` when the sum passed the visible size (nothing worth copying).
long long ShiftBetween(int from, int to, int limit, bool* passed, int (*size)(const CVGGridInfo&, int),
                       const CVGGridInfo& info)
{
    *passed = false;
    long long shift = 0;
    // Going forward it sums the sizes of the columns (rows) that leave the view, from `from` up to
    // `to - 1`. Going back it sums those entering the view, from `to` up to `from - 1`. Example:
    // with widths 50, 60 and 70 at 2, 3 and 4, moving from 2 to 5 gives 180, and moving from 5 to
    // 2 gives -180.
    const int step = to > from ? 1 : -1;
    for (int i = from; i != to; i += step) {
        shift += size(info, step > 0 ? i : i - 1);
        // Stops early once the sum exceeds the visible size. Example: a limit of 100 with widths
        // 50 and 60 passes at 110, reports `passed` and returns 0, so no pixels are moved.
        if (shift > limit) {
            *passed = true;
            return 0;
        }
    }
    return step > 0 ? shift : -shift;
}

}  // namespace

CVGGrid::~CVGGrid()
{
    m_redraw.Clear();
}

BOOL CVGGrid::PreCreateWindow(CREATESTRUCT& cs)
{
    // The grid's own drawing then leaves the areas of sibling and child windows untouched.
    cs.style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return CWnd::PreCreateWindow(cs);
}

// MFC asks for the scroll bars here, so the cell window uses the ones held by the owning grid
// instead of its own. It returns null until `m_pGrid` is set.
CScrollBar* CVGGrid::GetScrollBarCtrl(int nBar) const
{
    if (!m_pGrid)
        return nullptr;
    return nBar == SB_VERT ? static_cast<CScrollBar*>(&m_pGrid->VScroll())
                           : static_cast<CScrollBar*>(&m_pGrid->HScroll());
}

LRESULT CVGGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A theme change is handled here and not passed on.
    if (message == WM_THEMECHANGED) {
        VGXPThemes::OnThemeChanged();
        return 0;
    }
    if (message == WM_NOTIFY) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Tooltip text requests are answered before the message map sees them. The value returned
        // is the one from `OnNeedTipText`.
        if (header && header->code == TTN_GETDISPINFOW) {
            LRESULT result = 0;
            return OnNeedTipText(0, header, &result);
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

int CVGGrid::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The default creation runs first, and its -1 aborts the creation.
    if (static_cast<int>(Default()) == -1)
        return -1;
    (void)lpCreateStruct;
    // Cell tooltips are turned on only if the info object is already attached at creation time and
    // asks for them.
    if (m_pInfo && m_pInfo->m_cellTooltips)
        EnableToolTips(TRUE);
    return 0;
}

void CVGGrid::OnDestroy()
{
    // Theme handles are released before the window itself goes away.
    VGXPThemes::ReleaseThemes();
    Default();
}

BOOL CVGGrid::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased only when themes are available. Either way,
    // `PaintVisibleCells` fills the cell area and any empty space past the cells.
    return VGXPThemes::ThemesAvailable() ? TRUE : FALSE;
}

BOOL CVGGrid::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(m_pInfo ? m_pInfo->m_arrowCursor : ::LoadCursorW(nullptr, IDC_ARROW));
    // Always returns TRUE, so the parent cannot override the cursor. The system arrow is used when
    // no info is attached.
    return TRUE;
}

int CVGGrid::OnMouseActivate(CWnd*, UINT, UINT)
{
    // The window activates and the click still reaches the button handlers.
    Default();
    return MA_ACTIVATE;
}

UINT CVGGrid::OnGetDlgCode()
{
    const UINT wanted = vgkeys::CellAreaDialogCode(GetCurrentMessage()->lParam);
    CWnd* focus = GetFocus();
    // While focus is in a child window, only the cell area's own codes are returned; otherwise
    // they are added to the default ones.
    if (focus && IsChild(focus))
        return wanted;
    return static_cast<UINT>(Default()) | wanted;
}

void CVGGrid::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // The owning grid owns the scroll bars, so it does the scrolling.
    if (m_pGrid)
        m_pGrid->SendMessage(WM_HSCROLL, MAKEWPARAM(nSBCode, nPos), reinterpret_cast<LPARAM>(pScrollBar->GetSafeHwnd()));
}

void CVGGrid::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (m_pGrid)
        m_pGrid->SendMessage(WM_VSCROLL, MAKEWPARAM(nSBCode, nPos), reinterpret_cast<LPARAM>(pScrollBar->GetSafeHwnd()));
}

// ---- Painting ----

void CVGGrid::PaintVisibleCells(CDC* dc)
{
    // Walks the shown rows and columns from the top left, adding up pixel positions. It paints
    // only the cells listed in `m_redraw`, records the first column and row that cross the area's
    // edge, fills the space past the last cells, and then draws the focus frame around the current
    // cell.
    CVGGridInfo& info = *m_pInfo;
    HGDIOBJ oldFont = nullptr;
    if (info.m_pDefaultFont && info.m_pDefaultFont->GetSafeHandle())
        oldFont = dc->SelectObject(info.m_pDefaultFont->GetSafeHandle());
    // Prepares the device context for the cells section.
    m_pGrid->OnPrepareDC(dc, nullptr, VGSECTION_CELLS);
    // The counts mean "everything fits". They are replaced by the index of the first column (row)
    // that reaches past the area's edge.
    info.m_rightColumn = info.m_columnCount;
    info.m_bottomRow = info.m_rowCount;

    // A value of -1 means the area needs no fill on that side.
    long long emptyRight = -1;
    long long emptyBelow = -1;
    long long lastRowRight = 0;
    bool haveFocus = false;
    RECT focus = {};
    long long y = 0;
    for (int i = 0; i < info.m_rowCount; ++i) {
        // `ShownRowFrom` may jump past the last row, which ends the walk.
        i = VGLayout::ShownRowFrom(info, i);
        if (i >= info.m_rowCount)
            break;
        const int height = VGLayout::RowHeight(info, i);
        // Zero-height rows take no space and are not painted. Zero-width columns are skipped the
        // same way below.
        if (height == 0)
            continue;
        long long x = 0;
        for (int j = 0; j < info.m_columnCount; ++j) {
            j = VGLayout::ShownColumnFrom(info, j);
            if (j >= info.m_columnCount)
                break;
            const int width = info.m_columns[j].width;
            if (width == 0)
                continue;
            RECT rect = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + width),
                         static_cast<LONG>(y + height)};
            const bool isCurrent = i == info.m_currentRow && (j == info.m_currentColumn || info.m_highlightCurrentRow);
            // The focus rectangle is taken from the first current cell met, whether or not that
            // cell is being redrawn. The frame is drawn afterwards in any case.
            if (isCurrent && !haveFocus) {
                focus = rect;
                haveFocus = true;
            }
            // Cells that are not listed keep their pixels.
            if (m_redraw.InRanges(j, i)) {
                m_pGrid->GetEffectiveCell(j, i, &m_cell);
                int column = j;
                int row = i;
                bool skip = false;
                // `ComputeCellRect` moves the column and row to the join's origin and widens
                // `rect` to the whole block. `WasDrawn` stops the block from being painted again
                // when the walk reaches another of its cells. If the origin differs from the cell
                // found, the origin's cell is fetched so its content is what gets drawn.
                if (m_cell.HasProperty(VGCELL_JOIN) && info.m_joinedCells) {
                    // A join is drawn once a paint, over its whole block, from its origin.
                    m_pGrid->ComputeCellRect(&column, &row, &rect);
                    if (m_redraw.WasDrawn(column, row)) {
                        skip = true;
                    } else {
                        m_redraw.AddDrawnCell(column, row);
                        if (column != j || row != i)
                            m_pGrid->GetEffectiveCell(column, row, &m_cell);
                    }
                    // When the join holds the current cell, the focus frame surrounds the whole
                    // block.
                    if (row == info.m_currentRow && (column == info.m_currentColumn || info.m_highlightCurrentRow)) {
                        focus = rect;
                        haveFocus = true;
                    }
                }
                if (!skip) {
                    CVGCellType* type = m_pGrid->TypeOfCell(&m_cell);
                    int current = 0;
                    int selected = 0;
                    // The current cell gets `current = 1` and no selection state. Otherwise
                    // `selected` is the selection block index plus one, so 0 means unselected and
                    // the first block gives 1.
                    if (row == info.m_currentRow && (column == info.m_currentColumn || info.m_highlightCurrentRow)) {
                        current = 1;
                    } else if (info.m_multipleSelection > 0 && info.m_selection) {
                        int block = -1;
                        if (info.m_selection->CellSelectionState(column, row, &block))
                            selected = block + 1;
                    }
                    // The cell type may change pens, fonts and colours. Saving and restoring the
                    // DC keeps those changes out of the next cell.
                    const int saved = dc->SaveDC();
                    RECT drawn = rect;
                    type->PaintCell(dc, &drawn, column, row, &m_cell, selected, current);
                    // Black separator lines are drawn at the left edge of the first scrolled
                    // column and at the right edge of the last frozen column, and likewise for
                    // rows. `LineTo` leaves out its end point, hence the `+ 1`.
                    if (info.m_frozenColumnCount > 0 || info.m_frozenRowCount > 0) {
                        dc->SelectStockObject(BLACK_PEN);
                        if (info.m_frozenColumnCount > 0 && column == info.m_leftColumn) {
                            dc->MoveTo(rect.left - 1, rect.top);
                            dc->LineTo(rect.left - 1, rect.bottom + 1);
                        } else if (column == info.m_frozenColumnCount - 1) {
                            dc->MoveTo(rect.right - 1, rect.top);
                            dc->LineTo(rect.right - 1, rect.bottom + 1);
                        }
                        if (info.m_frozenRowCount > 0 && row == info.m_topRow) {
                            dc->MoveTo(rect.left, rect.top - 1);
                            dc->LineTo(rect.right + 1, rect.top - 1);
                        } else if (row == info.m_frozenRowCount - 1) {
                            dc->MoveTo(rect.left, rect.bottom - 1);
                            dc->LineTo(rect.right + 1, rect.bottom - 1);
                        }
                    }
                    dc->RestoreDC(saved);
                }
            }
            x += width;
            // The column that crosses the edge is still painted. Its index becomes
            // `m_rightColumn`, and the rest of that row is skipped.
            if (x > info.m_cellAreaWidth) {
                info.m_rightColumn = j;
                break;
            }
        }
        lastRowRight = x;
        // `emptyRight` is kept only while no row has reached the right edge. It ends as the right
        // end of the last row walked.
        if (info.m_rightColumn == info.m_columnCount)
            emptyRight = x;
        y += height;
        if (y > info.m_cellAreaHeight) {
            info.m_bottomRow = i;
            break;
        }
        // At the last row the grid is asked for more rows. If the count grew, the new row is
        // listed, and since the loop condition reads `m_rowCount` again, the walk carries on into
        // it.
        if (i >= info.m_rowCount - 1) {
            const int before = info.m_rowCount;
            m_pGrid->RequestRowsPastEnd(i + 1);
            if (info.m_rowCount > before)
                m_redraw.AddRange(0, i + 1, info.m_columnCount - 1, i + 1);
        }
    }
    // The list is emptied so the same ranges are not painted by the next pass.
    m_redraw.Clear();
    // The area below is filled only when the rows ran out before the area's bottom.
    if (y < info.m_cellAreaHeight && info.m_bottomRow == info.m_rowCount)
        emptyBelow = y;

    CRect client;
    GetClientRect(&client);
    const COLORREF back = m_pGrid->GetSectionBackColor(VGSECTION_CELLS);
    if (emptyRight >= 0 && emptyRight < client.right)
        dc->FillSolidRect(CRect(static_cast<int>(emptyRight), 0, client.right, client.bottom), back);
    // With no rows the whole area is filled from the top. With rows but no columns, every row ends
    // at x = 0, so the fill on the right already covers everything.
    if (info.m_rowCount == 0 || info.m_columnCount == 0)
        emptyBelow = info.m_rowCount == 0 ? 0 : emptyBelow;
    if (emptyBelow >= 0 && emptyBelow < client.bottom)
        dc->FillSolidRect(CRect(0, static_cast<int>(emptyBelow), client.right, client.bottom), back);

    // The frame appears only while the window has focus or a find is active, and never while a
    // cell is being edited.
    if (haveFocus && (m_hasFocus || m_pGrid->IsFindActive()) && !m_pGrid->IsEditing()) {
        // With row highlighting the frame spans the row from x = 0. It ends at the last row's
        // right end when that is short of the area, at the area's width when `m_fullWidthFocus` is
        // set, and otherwise depends on whether the left column has width.
        if (info.m_highlightCurrentRow) {
            focus.left = 0;
            if (lastRowRight < info.m_cellAreaWidth)
                focus.right = static_cast<LONG>(lastRowRight);
            else if (info.m_fullWidthFocus)
                focus.right = info.m_cellAreaWidth;
            else
                focus.right = static_cast<LONG>(VGLayout::ColumnWidth(info, info.m_leftColumn) > 0 ? lastRowRight : 0);
        }
        m_pGrid->DrawFocusFrame(dc, &focus);
    }
    if (oldFont)
        dc->SelectObject(oldFont);
}

void CVGGrid::ListCurrentCell(int column, int row)
{
    // With row highlighting the whole row is listed, not just the cell.
    if (m_pInfo->m_highlightCurrentRow)
        m_redraw.AddRange(0, row, m_pInfo->m_columnCount, row);
    else
        m_redraw.AddCell(column, row);
}

void CVGGrid::OnPaint()
{
    // The paint DC is created first, so the update region is validated even when nothing is drawn.
    CPaintDC dc(this);
    if (!m_pGrid || !m_pInfo || !m_pInfo->m_painting)
        return;
    CVGGridInfo& info = *m_pInfo;
    const RECT update = dc.m_ps.rcPaint;
    if (!::IsRectEmpty(&update)) {
        int startColumn = 0, startRow = 0, endColumn = info.m_columnCount, endRow = info.m_rowCount;
        int column, row;
        RECT cell;
        // Each corner of the update rectangle is hit-tested. A corner that misses every cell
        // leaves that end of the range at 0 or at the counts.
        if (VGLayout::HitTestCell(info, update.left, update.top, &column, &row, &cell) == 0) {
            startColumn = column;
            startRow = row;
        }
        if (VGLayout::HitTestCell(info, update.right - 1, update.bottom - 1, &column, &row, &cell) == 0) {
            endColumn = column;
            endRow = row;
            // A join reaching past the corner is drawn whole.
            int joinColumn = column, joinRow = row, joinEndColumn = column, joinEndRow = row;
            // If the bottom-right corner lies in a join block, the range is stretched to the
            // block's far corner.
            if (m_pGrid->FindJoinBlock(&joinColumn, &joinRow, &joinEndColumn, &joinEndRow) == 0) {
                endColumn = std::max(endColumn, joinEndColumn);
                endRow = std::max(endRow, joinEndRow);
            }
        }
        m_redraw.AddRange(startColumn, startRow, endColumn, endRow);
        // The current cell is listed as well, unless the update is exactly that cell.
        const bool onlyCurrent = startColumn == endColumn && startRow == endRow &&
                                 startColumn == info.m_currentColumn && startRow == info.m_currentRow;
        if (!onlyCurrent)
            ListCurrentCell(info.m_currentColumn, info.m_currentRow);
    } else {
        // An empty update rectangle lists every cell.
        m_redraw.AddRange(0, 0, info.m_columnCount, info.m_rowCount);
    }
    PaintVisibleCells(&dc);
    m_redraw.Clear();
}

bool CVGGrid::PixelCopyAllowed() const
{
    // Pixels are not copied while a find is active or a scroll tip is shown.
    if (!m_pGrid || m_pGrid->IsFindActive() || m_pInfo->m_vScrollTip || m_pInfo->m_hScrollTip)
        return false;
    RECT mine;
    // `ScrollDC` copies whatever is on screen, so any overlapping window rules copying out.
    // `GW_HWNDPREV` walks the siblings that are higher in the z-order.
    m_pGrid->GetWindowRect(&mine);
    // Windows in front of the grid among its siblings.
    for (HWND above = ::GetWindow(m_pGrid->GetSafeHwnd(), GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV)) {
        RECT theirs;
        if (::IsWindowVisible(above) && ::GetWindowRect(above, &theirs) && Overlaps(theirs, mine))
            return false;
    }
    // The active window and the desktop also block copying when they partly overlap the grid,
    // unless the grid lies inside them.
    for (HWND other : {::GetActiveWindow(), ::GetDesktopWindow()}) {
        RECT theirs;
        if (other && ::GetWindowRect(other, &theirs) && Overlaps(theirs, mine) && !Covers(theirs, mine) &&
            !::IsChild(other, m_hWnd))
            return false;
    }
    return true;
}

void CVGGrid::ScrollPixels(CWnd* window, CDC* dc, const CRect& area, int dx, int dy)
{
    CRgn uncopied;
    uncopied.CreateRectRgn(0, 0, 0, 0);
    // The content moves opposite to the view's shift. Parts that could not be copied are collected
    // in `uncopied`.
    dc->ScrollDC(-dx, -dy, &area, &area, &uncopied, nullptr);
    // The strip the move uncovers is drawn by the caller; anything else that could not be copied
    // (another window covered it) is painted afresh, never left stale.
    CRect strip = area;
    // The uncovered strip lies at the far side of the move. Example: an area 300 pixels tall with
    // `dy` 40 gives a strip starting at 260. With `dy` -40, the strip is the top 40 pixels.
    if (dy > 0)
        strip.top = area.bottom - dy;
    else if (dy < 0)
        strip.bottom = area.top - dy;
    if (dx > 0)
        strip.left = area.right - dx;
    else if (dx < 0)
        strip.right = area.left - dx;
    // When only one axis moved, the caller paints the strip, so it is taken out of the region.
    // After a diagonal move the whole uncopied region is invalidated.
    if (dx == 0 || dy == 0) {
        CRgn exposed;
        exposed.CreateRectRgnIndirect(&strip);
        ::CombineRgn(static_cast<HRGN>(uncopied.GetSafeHandle()), static_cast<HRGN>(uncopied.GetSafeHandle()),
                     static_cast<HRGN>(exposed.GetSafeHandle()), RGN_DIFF);
    }
    RECT box;
    // The region is invalidated without erasing, and only when it is not empty.
    if (::GetRgnBox(static_cast<HRGN>(uncopied.GetSafeHandle()), &box) != NULLREGION)
        window->InvalidateRgn(&uncopied, FALSE);
}

void CVGGrid::RefreshAfterMove()
{
    // Does nothing before the window exists or while painting is switched off.
    if (!m_hWnd || !m_pInfo->m_painting)
        return;
    CVGGridInfo& info = *m_pInfo;
    // A part of the area waiting for its paint is drawn by that paint, and only that part: the cells
    // listed here are drawn now as well. Pixels are never moved while some of them are stale.
    RECT pending;
    const bool waiting = GetUpdateRect(&pending, FALSE) != 0;
    // Once `m_shownAhead` is set, the shift is measured from the position this function last drew,
    // not from the previous scroll position. Repeated calls then move only the pixels that are
    // actually on screen.
    const int shownLeft = m_shownAhead ? m_shownLeftColumn : info.m_previousLeftColumn;
    const int shownTop = m_shownAhead ? m_shownTopRow : info.m_previousTopRow;
    const bool scrolled = info.m_leftColumn != shownLeft || info.m_topRow != shownTop;
    if (scrolled) {
        m_shownAhead = true;
        m_shownLeftColumn = info.m_leftColumn;
        m_shownTopRow = info.m_topRow;
    }
    // If copying is not allowed, or a paint is pending while the view scrolled, everything is
    // repainted at once.
    if (!PixelCopyAllowed() || (waiting && scrolled)) {
        m_redraw.Clear();
        Invalidate(TRUE);
        UpdateWindow();
        return;
    }
    bool passedColumns = false;
    bool passedRows = false;
    const long long dx =
        ShiftBetween(shownLeft, info.m_leftColumn, info.m_cellAreaWidth, &passedColumns, &VGLayout::ColumnWidth, info);
    const long long dy =
        ShiftBetween(shownTop, info.m_topRow, info.m_cellAreaHeight, &passedRows, &VGLayout::RowHeight, info);
    // When a shift passed the visible size, both shifts come back as 0, so nothing is copied and
    // every cell is listed.
    if (passedColumns || passedRows)
        m_redraw.AddRange(0, 0, info.m_columnCount, info.m_rowCount);

    CClientDC dc(this);
    if (dx != 0 || dy != 0) {
        CRect area;
        GetClientRect(&area);
        // A move along one axis leaves the frozen band out of the copied area, so frozen rows stay
        // put during vertical scrolling and frozen columns during horizontal scrolling.
        if (dx == 0)
            area.top += info.m_frozenRowsHeight;
        if (dy == 0)
            area.left += info.m_frozenColumnsWidth;
        ScrollPixels(this, &dc, area, static_cast<int>(dx), static_cast<int>(dy));
        // Lists the cells the move uncovers: from `m_rightColumn` on after moving right, up to the
        // old left column after moving left, and the same way for rows.
        if (dx > 0)
            m_redraw.AddRange(info.m_rightColumn, 0, info.m_columnCount, info.m_rowCount);
        else if (dx < 0)
            m_redraw.AddRange(0, 0, shownLeft, info.m_rowCount);
        if (dy > 0)
            m_redraw.AddRange(0, info.m_bottomRow, info.m_columnCount, info.m_rowCount);
        else if (dy < 0)
            m_redraw.AddRange(0, 0, info.m_columnCount, shownTop);
        if (dx != 0 && dy != 0) {
            // The whole client area moved, frozen parts too: they are drawn again where they belong.
            if (info.m_frozenColumnCount > 0)
                m_redraw.AddRange(0, 0, info.m_frozenColumnCount - 1, info.m_rowCount);
            if (info.m_frozenRowCount > 0)
                m_redraw.AddRange(0, 0, info.m_columnCount, info.m_frozenRowCount - 1);
        }
    }
    // Both the old and the new current cell are listed, so the old highlight is removed and the
    // new one drawn.
    ListCurrentCell(info.m_previousColumn, info.m_previousRow);
    ListCurrentCell(info.m_currentColumn, info.m_currentRow);
    PaintVisibleCells(&dc);
    m_redraw.Clear();
    // Paints at once anything `ScrollPixels` invalidated.
    UpdateWindow();
}

void CVGGrid::RefreshRange(int startColumn, int startRow, int endColumn, int endRow)
{
    // The range joins any already listed and is drawn by the move refresh.
    m_redraw.AddRange(startColumn, startRow, endColumn, endRow);
    RefreshAfterMove();
}

void CVGGrid::RefreshCell(int column, int row)
{
    m_redraw.AddCell(column, row);
    RefreshAfterMove();
}

void CVGGrid::RefreshNow()
{
    if (!m_hWnd)
        return;
    // Invalidates the whole area without erasing and paints it now.
    Invalidate(FALSE);
    UpdateWindow();
}

void CVGGrid::PaintRectNow(const RECT* rect)
{
    if (!m_hWnd)
        return;
    // Same as `RefreshNow`, for one rectangle.
    InvalidateRect(rect, FALSE);
    UpdateWindow();
}

// ---- Mouse ----

int CVGGrid::CellAt(CPoint point, int* column, int* row, RECT* rect)
{
    // On a miss the outputs become -1, -1 and an empty rectangle, and 1 is returned. Callers pass
    // these values on to the grid's notifications.
    if (m_pGrid->HitTestCell(point.x, point.y, column, row, rect) != 0) {
        *column = -1;
        *row = -1;
        *rect = RECT{};
        return 1;
    }
    return 0;
}

void CVGGrid::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Focus is taken before the editing check, so a click always focuses the cells.
    if (GetFocus() != this)
        SetFocus();
    if (m_pGrid->IsEditing())
        return;
    // Capture keeps button-up and drag moves coming while the pointer is outside the window.
    SetCapture();
    int column, row;
    RECT rect;
    Press(true, nFlags, point, &column, &row, &rect);
    // `m_buttonDown` is read by the button-up handlers and by the drag loop in `OnMouseMove`.
    m_buttonDown = 1;
}

// The current cell moves as the mouse's move (1 left, 2 right) with the keys held.
void CVGGrid::Press(bool left, UINT nFlags, CPoint point, int* column, int* row, RECT* rect)
{
    // `m_moveKind` and the key flags are set only while the click is handled, and reset at the
    // end.
    m_pInfo->m_moveKind = left ? 1 : 2;
    m_pInfo->m_moveKeyFlags = static_cast<int>(nFlags);
    int processed = 0;
    if (CellAt(point, column, row, rect) == 0) {
        // The current cell moves first. Then the cell type gets the press, with 1 meaning down.
        m_pGrid->MoveToCell(*column, *row);
        CVGCellType* type = m_pGrid->CellTypeOfCell(*column, *row);
        processed = left ? type->OnLButton(*column, *row, 1, rect, &point) : type->OnRButton(*column, *row, 1, rect, &point);
        // When the cell type took a left press, the following mouse moves go to it alone.
        if (left && processed)
            m_typeHoldsMouse = 1;
    }
    // The grid is notified even when no cell was hit, with -1 for the column and row.
    if (left)
        m_pGrid->OnCellLButton(*column, *row, 1, rect, &point, processed);
    else
        m_pGrid->OnCellRButton(*column, *row, 1, rect, &point, processed);
    m_pInfo->m_moveKind = 0;
}

void CVGGrid::Release(bool left, CPoint point)
{
    int column, row;
    RECT rect;
    int processed = 0;
    if (CellAt(point, &column, &row, &rect) == 0) {
        CVGCellType* type = m_pGrid->CellTypeOfCell(column, row);
        // The cell type gets the release, with 0 meaning up.
        processed = left ? type->OnLButton(column, row, 0, &rect, &point) : type->OnRButton(column, row, 0, &rect, &point);
    }
    if (left)
        m_pGrid->OnCellLButton(column, row, 0, &rect, &point, processed);
    else
        m_pGrid->OnCellRButton(column, row, 0, &rect, &point, processed);
    // The target is reset to the current cell, so the next drag or stretch starts from it.
    m_pInfo->m_targetColumn = m_pInfo->m_currentColumn;
    m_pInfo->m_targetRow = m_pInfo->m_currentRow;
    m_buttonDown = 0;
}

void CVGGrid::OnLButtonUp(UINT, CPoint point)
{
    // A release with no matching press, such as one whose press came while editing, is ignored.
    if (!m_buttonDown)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    m_typeHoldsMouse = 0;
    Release(true, point);
}

void CVGGrid::OnLButtonDblClk(UINT, CPoint point)
{
    int column, row;
    RECT rect;
    int processed = 0;
    if (CellAt(point, &column, &row, &rect) == 0)
        processed = m_pGrid->CellTypeOfCell(column, row)->OnDoubleClick(column, row, &rect, &point);
    m_pGrid->OnCellDoubleClick(column, row, &rect, &point, processed);
}

void CVGGrid::OnRButtonDown(UINT nFlags, CPoint point)
{
    if (m_pGrid->IsEditing())
        return;
    int column, row;
    RECT rect;
    Press(false, nFlags, point, &column, &row, &rect);
    // The popup menu is offered after the current cell has moved to the click.
    m_pGrid->OfferPopupMenu(this, column, row, point, VGSECTION_CELLS);
    m_buttonDown = 1;
}

void CVGGrid::OnRButtonUp(UINT, CPoint point)
{
    if (m_buttonDown)
        Release(false, point);
}

bool CVGGrid::DragStep(CPoint point)
{
    CVGGridInfo& info = *m_pInfo;
    bool scrolling = false;
    int column, row;
    RECT rect;
    bool inBottomRow = false;
    bool inRightColumn = false;
    if (CellAt(point, &column, &row, &rect) == 0) {
        inBottomRow = row == info.m_bottomRow;
        inRightColumn = column == info.m_rightColumn;
        // When the last row or column is only partly shown and may not be scrolled into view, the
        // pointer over it moves nothing.
        if (!info.m_scrollToPartialLastRow && (inBottomRow || inRightColumn))
            return false;
        if (info.m_frozenColumnCount > 0 || info.m_frozenRowCount > 0) {
            // When the target lies beyond the frozen columns and the pointer is over a frozen one,
            // the current column steps back by one instead of jumping into the frozen area. Rows
            // work the same way.
            if (info.m_frozenColumnCount < info.m_targetColumn && column < info.m_frozenColumnCount)
                m_pGrid->StepCurrentColumn(0);
            else
                m_pGrid->MoveToColumn(column);
            if (info.m_frozenRowCount < info.m_targetRow && row < info.m_frozenRowCount)
                m_pGrid->StepCurrentRow(0);
            else
                m_pGrid->MoveToRow(row);
        } else {
            m_pGrid->MoveToCell(column, row);
        }
    }
    const int exponent = info.m_dragAccelerationExponent;
    // Sizes are clamped to at least 1, so the divisions below never divide by zero.
    const int columnWidth = std::max(1, info.m_defaultColumnWidth);
    const int rowHeight = std::max(1, info.m_defaultRowHeight);
    // At an edge the selection steps on by one cell, or with acceleration by n to the power of the
    // exponent (n grows with the distance past the edge); single steps pause for the step delay.
    auto edge = [&](bool columns, int sign, double n) {
        scrolling = true;
        if (!exponent) {
            const int code = sign < 0 ? 0 : 1;
            columns ? m_pGrid->StepCurrentColumn(code) : m_pGrid->StepCurrentRow(code);
            return;
        }
        // Example: with exponent 2 and a column width of 20, a pointer 50 pixels left of the area
        // gives n = 50 / 20 + 1 = 3 in integer division, so the move is 9 columns. On the right
        // the division is done in doubles, so the same distance gives 3.5 and a step of 12.
        // Vertical distances use integer division in both directions.
        const int step = static_cast<int>(std::pow(n, exponent));
        if (columns)
            m_pGrid->MoveToColumn(info.m_targetColumn + sign * step);
        else
            m_pGrid->MoveToRow(info.m_targetRow + sign * step);
        if (step == 1 && info.m_dragStepDelay > 0)
            ::Sleep(static_cast<DWORD>(info.m_dragStepDelay));
    };
    // Being in the partly shown right column counts as the right edge even while the pointer is
    // inside the area.
    if (point.x < 0)
        edge(true, -1, (-point.x) / columnWidth + 1);
    else if (point.x > info.m_cellAreaWidth || inRightColumn)
        edge(true, 1, static_cast<double>(point.x - info.m_cellAreaWidth) / columnWidth + 1);
    if (point.y < 0)
        edge(false, -1, (-point.y) / rowHeight + 1);
    else if (point.y > info.m_cellAreaHeight || inBottomRow)
        edge(false, 1, (point.y - info.m_cellAreaHeight) / rowHeight + 1);
    return scrolling;
}

void CVGGrid::OnMouseMove(UINT nFlags, CPoint point)
{
    CVGGridInfo& info = *m_pInfo;
    // While a cell type holds the mouse, moves go to the current cell's type and the grid, and
    // nothing else happens.
    if (m_typeHoldsMouse) {
        const int column = info.m_currentColumn;
        const int row = info.m_currentRow;
        const int processed = m_pGrid->CellTypeOfCell(column, row)->OnMouseMove(column, row, &point, nFlags);
        m_pGrid->OnCellMouseMove(column, row, &point, nFlags, processed);
        return;
    }
    if (m_pGrid->IsEditing())
        return;
    // Marks the move as mouse-driven while the move is handled.
    info.m_moveKind = 3;
    int column, row;
    RECT rect;
    if (CellAt(point, &column, &row, &rect) == 0) {
        const int processed = m_pGrid->CellTypeOfCell(column, row)->OnMouseMove(column, row, &point, nFlags);
        m_pGrid->OnCellMouseMove(column, row, &point, nFlags, processed);
    }
    if (!(nFlags & MK_LBUTTON)) {
        info.m_moveKind = 0;
        return;
    }
    // The drag-selection loop: it steps the selection (and scrolls at the edges) until a mouse
    // message arrives. Between steps it waits for input instead of spinning; a quit message it
    // meets is posted again for the loop that owns it.
    for (;;) {
        // The loop ends when the button is released, capture is lost, or the button is no longer
        // physically down.
        if (!m_buttonDown || GetCapture() != this || !(::GetKeyState(VK_LBUTTON) & 0x8000))
            break;
        const bool scrolling = DragStep(point);
        if (!m_buttonDown)
            break;
        if (!info.m_scrollToPartialLastRow) {
            int c, r;
            RECT cell;
            if (CellAt(point, &c, &r, &cell) == 0 && (r == info.m_bottomRow || c == info.m_rightColumn))
                break;
        }
        // While scrolling it waits the step delay, but at least 10 ms. Otherwise it waits 250 ms
        // between steps.
        const DWORD wait = scrolling ? static_cast<DWORD>(std::max(info.m_dragStepDelay, 10)) : 250;
        if (!VGMouseHeld::PumpWhileHeld(wait)) {
            info.m_moveKind = 0;
            return;
        }
    }
}

BOOL CVGGrid::OnMouseWheel(UINT, short zDelta, CPoint)
{
    if (!m_pGrid->IsEditing()) {
        m_pInfo->m_moveKind = 4;
        // Each notch of `WHEEL_DELTA` moves three rows, and a positive delta scrolls toward the
        // top. Example: a delta of 240 sets the top row 6 rows higher.
        m_pGrid->SetFirstVisibleRow(m_pInfo->m_topRow - (zDelta / WHEEL_DELTA) * 3);
        // The side heading is repainted so it follows the new top row.
        m_pGrid->SideHeading().Invalidate(TRUE);
    }
    Default();
    return TRUE;
}

// ---- Keys ----

void CVGGrid::ArrowKey(UINT key, int step)
{
    CVGGridInfo& info = *m_pInfo;
    const bool horizontal = key == VK_LEFT || key == VK_RIGHT;
    const bool forward = key == VK_RIGHT || key == VK_DOWN;
    // With multiple selection the current cell is the block's anchor; Shift stretches the block,
    // which steps from its moving corner, as Page, Home and End do.
    const bool stretching = info.m_multipleSelection > 0 && ::GetKeyState(VK_SHIFT) < 0;
    const int currentColumn = stretching ? info.m_targetColumn : info.m_currentColumn;
    const int currentRow = stretching ? info.m_targetRow : info.m_currentRow;
    // Moving forward out of a join block steps past its far edge. Example: current column 3 in a
    // block ending at column 5 with step 1 gives step 3, so the target is column 6.
    if (forward) {
        int column = currentColumn, row = currentRow, endColumn = currentColumn, endRow = currentRow;
        if (m_pGrid->FindJoinBlock(&column, &row, &endColumn, &endRow) == 0)
            step = (horizontal ? endColumn - currentColumn : endRow - currentRow) + step;
    }
    int targetColumn = horizontal ? currentColumn + (forward ? step : -step) : currentColumn;
    int targetRow = horizontal ? currentRow : currentRow + (forward ? step : -step);
    bool joined = false;
    // If the target is inside a join block whose origin is elsewhere, the move goes to the origin
    // on both axes.
    if (!(horizontal ? targetColumn < 0 : targetRow < 0) && targetColumn >= 0 && targetRow >= 0) {
        int column = targetColumn, row = targetRow;
        CVGCell cell;
        if (m_pGrid->FindJoinOrigin(&column, &row, &cell) == 0 && (column != targetColumn || row != targetRow)) {
            joined = true;
            targetColumn = column;
            targetRow = row;
        }
    }
    if (!joined) {
        if (horizontal)
            m_pGrid->MoveToColumn(targetColumn);
        else
            m_pGrid->MoveToRow(targetRow);
    } else {
        m_pGrid->MoveToCell(targetColumn, targetRow);
    }
}

void CVGGrid::OnKeyDown(UINT nChar, UINT, UINT)
{
    CVGGridInfo& info = *m_pInfo;
    info.m_moveKind = 0;
    int step = 1;
    // `m_keyRepeat` counts the key-downs since the last key-up, and the step grows with the cube
    // of the count divided by the divisor. Example: with divisor 4, repeats 1 to 3 step 1, repeats
    // 4 to 7 step 2, and repeat 8 steps 9. The delay applies only to repeats in the first phase.
    if (info.m_keyAccelerationDivisor > 0) {
        ++m_keyRepeat;
        const int c = m_keyRepeat / info.m_keyAccelerationDivisor;
        step = c * c * c + 1;
        if (info.m_keyDelay > 0 && c == 0 && m_keyRepeat > 1)
            ::Sleep(static_cast<DWORD>(info.m_keyDelay));
    }
    UINT key = nChar;
    const int column = info.m_currentColumn;
    const int row = info.m_currentRow;
    // The cell type sees the key first, then the grid. Either may change `key`, and the switch
    // acts on the result.
    const int processed = m_pGrid->CellTypeOfCell(column, row)->OnKeyDown(column, row, &key);
    m_pGrid->OnGridKeyDown(&key, processed);
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: ArrowKey(key, step); break;
    case VK_PRIOR: m_pGrid->StepCurrentRow(2); break;
    case VK_NEXT: m_pGrid->StepCurrentRow(3); break;
    // Ctrl with Home or End moves the row; without Ctrl they move the column.
    case VK_HOME: control ? m_pGrid->StepCurrentRow(4) : m_pGrid->StepCurrentColumn(4); break;
    case VK_END: control ? m_pGrid->StepCurrentRow(5) : m_pGrid->StepCurrentColumn(5); break;
    default: break;
    }
}

void CVGGrid::OnKeyUp(UINT nChar, UINT, UINT)
{
    // Resetting the counter makes the next press start at single steps.
    m_keyRepeat = 0;
    UINT key = nChar;
    const int column = m_pInfo->m_currentColumn;
    const int row = m_pInfo->m_currentRow;
    const int processed = m_pGrid->CellTypeOfCell(column, row)->OnKeyUp(column, row, &key);
    m_pGrid->OnGridKeyUp(&key, processed);
}

void CVGGrid::OnChar(UINT nChar, UINT, UINT)
{
    UINT character = nChar;
    const int column = m_pInfo->m_currentColumn;
    const int row = m_pInfo->m_currentRow;
    // Characters go through the same chain as key-downs: the cell type first, then the grid.
    const int processed = m_pGrid->CellTypeOfCell(column, row)->OnChar(column, row, &character);
    m_pGrid->OnGridChar(&character, processed);
}

// ---- Focus, help and tips ----

void CVGGrid::OnSetFocus(CWnd*)
{
    // Any mouse hold or key acceleration left from earlier is dropped.
    m_hasFocus = 1;
    m_typeHoldsMouse = 0;
    m_keyRepeat = 0;
    Default();
    m_pGrid->OnGridSetFocus(VGSECTION_CELLS);
    CVGGridInfo& info = *m_pInfo;
    // Negative indices mean there is no current cell, so nothing is painted.
    if (info.m_currentColumn < 0 || info.m_currentRow < 0)
        return;
    ListCurrentCell(info.m_currentColumn, info.m_currentRow);
    int column = info.m_currentColumn;
    int row = info.m_currentRow;
    RECT rect;
    m_pGrid->ComputeCellRect(&column, &row, &rect);
    // Repaints the current cell at once so the focus frame appears. With row highlighting it
    // repaints the row's full width.
    if (info.m_highlightCurrentRow) {
        rect.left = 0;
        rect.right = info.m_cellAreaWidth;
    }
    PaintRectNow(&rect);
}

void CVGGrid::OnKillFocus(CWnd* pNewWnd)
{
    m_hasFocus = 0;
    Default();
    m_pGrid->OnSectionKillFocus(VGSECTION_CELLS, pNewWnd);
    // `m_hasFocus` is already 0 here, so the repaint removes the focus frame.
    if (m_pInfo->m_currentColumn >= 0 && m_pInfo->m_currentRow >= 0)
        RefreshCell(m_pInfo->m_currentColumn, m_pInfo->m_currentRow);
}

BOOL CVGGrid::OnHelpInfo(HELPINFO* pHelpInfo)
{
    if (!pHelpInfo || pHelpInfo->iContextType != HELPINFO_WINDOW)
        return FALSE;
    int column = m_pInfo->m_currentColumn;
    int row = m_pInfo->m_currentRow;
    // With F1 held, help is for the current cell. Otherwise it is for the cell under the help
    // position.
    if (::GetKeyState(VK_F1) >= 0) {
        CPoint point = pHelpInfo->MousePos;
        ScreenToClient(&point);
        RECT rect;
        CellAt(point, &column, &row, &rect);
    }
    const DWORD id = m_pGrid->GetHelpContextId(column, row, VGSECTION_CELLS);
    // Returning FALSE when no help context exists leaves the help request unhandled.
    if (id == 0)
        return FALSE;
    m_pGrid->OpenHelp(id);
    return TRUE;
}

LRESULT CVGGrid::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    int column, row;
    RECT rect;
    // `lParam` carries client coordinates. The `short` casts keep negative positions.
    CellAt(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))), &column, &row, &rect);
    return static_cast<LRESULT>(m_pGrid->GetHelpContextId(column, row, VGSECTION_CELLS));
}

INT_PTR CVGGrid::OnToolHitTest(CPoint point, TOOLINFOW* pTI) const
{
    int column = -1, row = -1;
    RECT rect;
    const bool found = m_pGrid->HitTestCell(point.x, point.y, &column, &row, &rect) == 0;
    // The hit cell is recorded in `g_tipCell`, which every grid of the process shares.
    return VGToolTips::HitTest(m_hWnd, found, column, row, g_tipCell, pTI);
}

BOOL CVGGrid::OnNeedTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    int column, row;
    RECT rect;
    CellAt(VGToolTips::PointerIn(*this), &column, &row, &rect);
    CString text;
    // A text request is answered only when `GetTipText` returns 1.
    if (m_pGrid->GetTipText(column, row, VGSECTION_CELLS, &text) != 1)
        return FALSE;
    if (pResult)
        *pResult = 0;
    return VGToolTips::AnswerTextRequest(pNMHDR, text, true);
}
