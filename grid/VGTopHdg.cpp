/*
 * Implements the top heading: painting it, dragging its borders, and moving a column by dragging
 * its heading cell. A press on a cell makes it the drag source when the grid allows and captures
 * the mouse. Moves while held go to TrackColumnMove, which sets a drop target and an XOR marker,
 * or scrolls when the pointer is beside the cell area. The release drops the column and gives the
 * capture back. m_dragSource and m_dropTarget are -1 while unused.
 */
#include "VGTopHdg.h"

#include "VGCtrl.h"
#include "VGLayout.h"
#include "VGMouseHeld.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVGTopHdg, CVGHeading)

namespace {
VGToolTips::LastCell g_tophdgTipCell;
}  // namespace

CVGTopHdg::CVGTopHdg()
    : CVGHeading({VGSECTION_TOPHEADING, &VGLayout::HitTestTopHeading, &VGLayout::TopHeadingCellRect,
                  &CVGCtrl::OnTopHeadingLButton, &CVGCtrl::OnTopHeadingRButton, &CVGCtrl::OnTopHeadingDoubleClick,
                  &g_tophdgTipCell})
{
}

void CVGTopHdg::OnPaint()
{
    CPaintDC dc(this);
    // Unlike the side heading, nothing is drawn while the sheet's painting switch is off.
    if (!m_pGrid || !m_pInfo || !m_pInfo->m_painting)
        return;
    const int rows = static_cast<int>(m_pInfo->m_topHeadingRowHeights.size());
    m_redraw.AddRange(0, -rows, m_pInfo->m_columnCount, 0);
    PaintBands(&dc, m_dropTarget != -1 ? m_dragSource : -1);
}

void CVGTopHdg::RefreshIfScrolled()
{
    if (m_pInfo->m_leftColumn != m_pInfo->m_previousLeftColumn)
        RepaintNow();
}

void CVGTopHdg::FitHeadingRows()
{
    VGLayout::FitTopHeadingRows(*m_pInfo);
    RepaintNow();
}

// ---- Borders ----

void CVGTopHdg::TestBorders(CPoint point)
{
    if (m_pInfo->m_userColumnResize <= 0)
        return;
    // The line border is tried before a band border; with neither under the pointer an armed state
    // is dropped and the arrow cursor restored.
    if (ArmLineBorder(point) || ArmBandBorder(point))
        return;
    if (m_resize.armed) {
        m_resize.armed = 0;
        ::SetCursor(m_pInfo->m_arrowCursor);
    }
}

void CVGTopHdg::Drag(CPoint point)
{
    CVGGridInfo& info = *m_pInfo;
    if (m_resize.mode == 0) {
        const int column = m_resize.index;
        // The pointer counts no further left than the column's left edge, so the width never goes
        // negative: armed at 300 with width 80, a pointer at 200 counts as 220, giving width 0.
        const int x = std::max<int>(point.x, m_resize.startAtArm - m_resize.sizeAtArm);
        int width = x + m_resize.sizeAtArm - m_resize.startAtArm;
        for (int row = info.m_topRow; row < info.m_bottomRow; ++row)
            m_pGrid->CellTypeOfCell(column, row)->OnCellWidthChanging(column, row, &width);
        m_pGrid->OnColumnResizing(column, &width);
        m_pGrid->ResizeColumn(column, width);
        if (info.m_userColumnResize == 1) {
            FitHeadingRows();
            const RECT marker = {x - 1, 0, x + 1, info.m_cellAreaHeight};
            VGHeadingDrag::MoveMarker(m_pGrid, &m_marker, &marker);
        } else {
            m_pGrid->RepaintAll();
        }
        return;
    }
    // A heading dragged to nothing could never be grabbed again: a drag leaves the least size.
    const int least = std::min(m_resize.sizeAtArm, VGHeadingDrag::kLeastDraggedSize);
    const int height = std::max(least, static_cast<int>(point.y) + m_resize.sizeAtArm - m_resize.startAtArm);
    info.m_topHeadingRowHeights[m_resize.index] = height;
    // The band keeps its new height either way; the total height and the layout change only when
    // the hook answers 1.
    int total = std::max(0, m_resize.headingAtArm - m_resize.sizeAtArm + height);
    if (m_pGrid->OnTopHeadingResizing(&total) == 1) {
        info.m_topHeadingHeight = total;
        m_pGrid->RecalcLayout();
    }
}

void CVGTopHdg::FinishColumnResize(int column)
{
    CVGGridInfo& info = *m_pInfo;
    int width = VGLayout::ColumnWidth(info, column);
    for (int row = info.m_topRow; row < info.m_bottomRow; ++row)
        m_pGrid->CellTypeOfCell(column, row)->OnCellWidthChanged(column, row, &width);
    m_pGrid->OnColumnResized(column, &width);
    if (width != VGLayout::ColumnWidth(info, column))
        m_pGrid->ResizeColumn(column, width);
}

void CVGTopHdg::EndResize(CPoint)
{
    // The final size is reported before the drag state is cleared; the capture is given back in
    // Released.
    if (m_resize.mode == 0)
        FinishColumnResize(m_resize.index);
    else
        m_pGrid->OnTopHeadingResized(&m_pInfo->m_topHeadingHeight);
    m_resize.resizing = 0;
    VGHeadingDrag::MoveMarker(m_pGrid, &m_marker, nullptr);
    m_pGrid->CellArea().Invalidate(TRUE);
    m_pGrid->RecalcLayout();
}

// ---- Mouse ----

void CVGTopHdg::MoveHeld(CPoint point)
{
    if (m_pInfo->m_columnDragging && m_dragSource != -1)
        TrackColumnMove(point);
}

void CVGTopHdg::Press(CPoint point)
{
    int column, row;
    RECT rect;
    if (HitTestHeading(point, &column, &row, &rect) == 0) {
        // Only when column dragging is on and the grid agrees; the capture is taken even for a
        // press off every cell.
        if (m_pInfo->m_columnDragging && m_pGrid->OnCanDragColumn(column))
            m_dragSource = column;
        ReportButton(true, 1, column, row, &rect, &point);
    }
    SetCapture();
}

void CVGTopHdg::Released()
{
    if (m_dragSource != -1)
        DropColumn();
    // The capture goes back after every click and every resize.
    if (GetCapture() == this)
        ReleaseCapture();
}

bool CVGTopHdg::DoubleClickBorder(CPoint point)
{
    if (!m_resize.armed)
        return false;
    if (m_pInfo->m_doubleClickFitsColumn) {
        const int column = m_resize.index;
        m_pGrid->AutoSizeColumns(column, column, 20, 1);
        // The border has moved, so it is armed again at the pointer before the new width is
        // reported.
        TestBorders(point);
        FinishColumnResize(column);
    }
    m_resize.resizing = 0;
    return true;
}

// ---- Column move ----

void CVGTopHdg::TrackColumnMove(CPoint point)
{
    CVGGridInfo& info = *m_pInfo;
    if (point.x < 0 || point.x > info.m_cellAreaWidth) {
        VGHeadingDrag::MoveMarker(m_pGrid, &m_marker, nullptr);
        const int code = point.x < 0 ? 0 : 1;
        // The view steps one column toward the pointer's side while the button stays down, until a
        // step leaves the left column unchanged.
        do {
            const int left = info.m_leftColumn;
            m_pGrid->StepFirstVisibleColumn(code);
            if (info.m_leftColumn == left)
                break;
        } while (VGMouseHeld::PumpWhileHeld(50));
        return;
    }
    int column, row;
    RECT rect;
    if (HitTestHeading(point, &column, &row, &rect) != 0)
        return;
    // Over the source itself, before any target, the drag has not begun.
    if (column == m_dragSource && m_dropTarget == -1)
        return;
    int target = column;
    LONG edge = rect.left;
    // The nearer edge decides: over a cell from 100 to 180, a pointer at 150 is past the middle,
    // so the target is the next column and the marker stands at 180.
    if (point.x - rect.left > (rect.right - rect.left) / 2) {
        target = column + 1;
        edge = rect.right;
    }
    target = std::min(target, info.m_columnCount);
    const bool first = m_dropTarget == -1;
    m_dropTarget = target;
    // The first target repaints the heading, after which OnPaint passes the source to PaintBands.
    if (first)
        FitHeadingRows();
    const RECT marker = {edge, 0, edge + 2, info.m_cellAreaHeight};
    VGHeadingDrag::MoveMarker(m_pGrid, &m_marker, &marker);
}

void CVGTopHdg::DropColumn()
{
    const int source = m_dragSource;
    const int target = m_dropTarget;
    VGHeadingDrag::MoveMarker(m_pGrid, &m_marker, nullptr);
    // Removing the source shifts later columns left: source 2 dropped before column 5 ends at
    // index 4; an earlier target keeps its index.
    const int newIndex = target == -1 ? source : (source < target ? target - 1 : target);
    if (m_pGrid->OnCanDropColumn(source, newIndex)) {
        // A target at the source or just after it leaves the column in place, but the hook still
        // hears of the drop.
        if (target != -1 && target != source && target != source + 1) {
            if (target >= m_pInfo->m_columnCount)
                m_pGrid->MoveColumn(source, m_pInfo->m_columnCount - 1, 0);
            else
                m_pGrid->MoveColumn(source, target, 1);
        }
        m_pGrid->OnColumnMoved(source, newIndex);
    }
    m_dragSource = -1;
    m_dropTarget = -1;
    if (target == -1)
        Invalidate(TRUE);
    else
        m_pGrid->RepaintAll();
}
