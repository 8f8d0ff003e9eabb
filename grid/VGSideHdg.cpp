/*
 * Implements the side heading: painting it, refreshing it after the top row or current row
 * changes, and dragging its borders. The constructor gives the shared heading base this section,
 * the layout functions that hit-test and measure side heading cells, and the grid's button hooks.
 * Cells are listed in m_redraw and drawn by PaintBands, whose returned bottom row is kept in
 * m_bottomRow for the next scroll. TestBorders arms a border, Drag follows the pointer and
 * EndResize reports the final size to the cell types and the grid.
 */
#include "VGSideHdg.h"

#include "VGCtrl.h"
#include "VGLayout.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVGSideHdg, CVGHeading)

namespace {
VGToolTips::LastCell g_sidehdgTipCell;
}  // namespace

CVGSideHdg::CVGSideHdg()
    : CVGHeading({VGSECTION_SIDEHEADING, &VGLayout::HitTestSideHeading, &VGLayout::SideHeadingCellRect,
                  &CVGCtrl::OnSideHeadingLButton, &CVGCtrl::OnSideHeadingRButton, &CVGCtrl::OnSideHeadingDoubleClick,
                  &g_sidehdgTipCell})
{
}

void CVGSideHdg::OnPaint()
{
    // The side heading paints whether or not the sheet's painting switch is on.
    CPaintDC dc(this);
    if (!m_pGrid || !m_pInfo)
        return;
    const int columns = static_cast<int>(m_pInfo->m_sideHeadingColumnWidths.size());
    // Lists every heading column for all rows; the bottom row PaintBands returns marks where rows
    // uncovered by a later scroll begin.
    m_redraw.AddRange(-columns, 0, 0, m_pInfo->m_rowCount);
    m_bottomRow = PaintBands(&dc);
}

void CVGSideHdg::RefreshAfterMove()
{
    CVGGridInfo& info = *m_pInfo;
    if (!m_hWnd || (info.m_topRow == info.m_previousTopRow && info.m_currentRow == info.m_previousRow))
        return;
    // A part waiting for its paint is drawn by that paint, and only that part: the rows listed here
    // are drawn now as well. Pixels are never moved while some of them are stale.
    RECT pending;
    if (GetUpdateRect(&pending, FALSE) && info.m_topRow != info.m_previousTopRow) {
        m_redraw.Clear();
        Invalidate(TRUE);
        UpdateWindow();
        return;
    }
    const int columns = static_cast<int>(info.m_sideHeadingColumnWidths.size());
    long long shift = 0;
    bool passed = false;
    const int step = info.m_topRow > info.m_previousTopRow ? 1 : -1;
    // Sums the heights of the rows that left or entered the view: going from top row 10 to 12 with
    // rows 20 high gives shift 40. Going up, the rows above the old top are counted. Once the sum
    // passes the cell area's height no pixel can be kept, so the whole heading is listed instead.
    for (int row = info.m_previousTopRow; row != info.m_topRow; row += step) {
        shift += VGLayout::RowHeight(info, step > 0 ? row : row - 1);
        if (shift > info.m_cellAreaHeight) {
            passed = true;
            shift = 0;
            break;
        }
    }
    if (step < 0)
        shift = -shift;
    if (passed)
        m_redraw.ExtendFirstRange(-columns, 0, -1, info.m_rowCount);
    CClientDC dc(this);
    if (shift != 0) {
        CRect area;
        GetClientRect(&area);
        // Frozen rows at the top stay put; only the part below them is shifted.
        area.top += info.m_frozenRowsHeight;
        CVGGrid::ScrollPixels(this, &dc, area, 0, static_cast<int>(shift));
        // Pixels moved up uncover the rows from the old bottom row on; pixels moved down uncover
        // those above the old top row.
        if (shift > 0)
            m_redraw.ExtendFirstRange(-columns, m_bottomRow, -1, info.m_rowCount);
        else
            m_redraw.ExtendFirstRange(-columns, 0, -1, info.m_previousTopRow);
    }
    // The old and new current rows are listed whatever the scroll, so a move of the current row
    // alone still redraws them.
    m_redraw.AddRange(-columns, info.m_previousRow, -1, info.m_previousRow);
    m_redraw.AddRange(-columns, info.m_currentRow, -1, info.m_currentRow);
    m_bottomRow = PaintBands(&dc);
    UpdateWindow();
}

void CVGSideHdg::FitHeadingColumns()
{
    VGLayout::FitSideHeadingColumns(*m_pInfo);
    RepaintNow();
}

// ---- Borders ----

void CVGSideHdg::TestBorders(CPoint point)
{
    CVGGridInfo& info = *m_pInfo;
    m_resize.armed = 0;
    if (info.m_userColumnResize <= 0 || ArmBandBorder(point) || !ArmLineBorder(point) || !m_resize.armed)
        return;
    // With uniform heights, Drag divides the pointer's y by the rows above the border: default 20
    // and a press at y 65 give 3, so a drag to y 90 gives height 30.
    if (info.m_uniformHeights && info.m_defaultRowHeight != 0)
        m_rowsAbove = point.y / info.m_defaultRowHeight;
}

void CVGSideHdg::Drag(CPoint point)
{
    CVGGridInfo& info = *m_pInfo;
    if (m_resize.mode == 1) {
        const int row = m_resize.index;
        int height;
        if (info.m_uniformHeights) {
            const int y = std::max<int>(1, point.y);
            height = m_rowsAbove < 1 ? y : y / m_rowsAbove;
        } else {
            height = point.y + m_resize.sizeAtArm - m_resize.startAtArm;
        }
        // Never negative; the cell types of the visible columns, then the grid's hook, may change
        // it before ResizeRow applies it.
        height = std::max(0, height);
        for (int column = info.m_leftColumn; column < info.m_rightColumn; ++column)
            m_pGrid->CellTypeOfCell(column, row)->OnCellHeightChanging(column, row, &height);
        m_pGrid->OnRowResizing(row, &height);
        m_pGrid->ResizeRow(row, height);
        if (info.m_userColumnResize == 1) {
            FitHeadingColumns();
            const RECT marker = {0, point.y - 1, info.m_cellAreaWidth, point.y + 1};
            VGHeadingDrag::MoveMarker(m_pGrid, &m_marker, &marker);
        } else {
            m_pGrid->RepaintAll();
        }
        return;
    }
    // A heading dragged to nothing could never be grabbed again: a drag leaves the least size.
    const int least = std::min(m_resize.sizeAtArm, VGHeadingDrag::kLeastDraggedSize);
    // A band narrower than the least when armed keeps its own size as the floor: armed at size 40
    // and x 100, a pointer at x 50 gives -10, raised to 6.
    const int width = std::max(least, static_cast<int>(point.x) + m_resize.sizeAtArm - m_resize.startAtArm);
    info.m_sideHeadingColumnWidths[m_resize.index] = width;
    int total = std::max(0, m_resize.headingAtArm - m_resize.sizeAtArm + width);
    m_pGrid->OnSideHeadingResizing(&total);
    info.m_sideHeadingWidth = total;
    m_pGrid->RecalcLayout();
}

void CVGSideHdg::EndResize(CPoint)
{
    m_resize.resizing = 0;
    VGHeadingDrag::MoveMarker(m_pGrid, &m_marker, nullptr);
    if (GetCapture() == this)
        ReleaseCapture();
    if (m_resize.mode == 1) {
        const int row = m_resize.index;
        // The final height is read back from the layout and offered once more to the cell types
        // and the hook; ResizeRow applies what they leave.
        int height = VGLayout::RowHeight(*m_pInfo, row);
        for (int column = m_pInfo->m_leftColumn; column < m_pInfo->m_rightColumn; ++column)
            m_pGrid->CellTypeOfCell(column, row)->OnCellHeightChanged(column, row, &height);
        m_pGrid->OnRowResized(row, &height);
        m_pGrid->ResizeRow(row, height);
    } else {
        m_pGrid->OnSideHeadingResized(&m_pInfo->m_sideHeadingWidth);
    }
    m_pGrid->RecalcLayout();
}
