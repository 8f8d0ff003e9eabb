/*
 * The corner button where the two headings meet: it paints the corner cell with the grid's cell
 * type and lets the user drag the side heading's width or the top heading's height from its right
 * or bottom edge. TestBorders arms a resize and picks its mode in m_resize, Drag applies a pointer
 * position through the grid's hook and setter, and EndResize releases the capture, reports the
 * final size and sends the grid a corner button-up.
 */
#include "VGCnrBtn.h"

#include "VGCtrl.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVGCnrBtn, CVGHeading)

namespace {
VGToolTips::LastCell g_cornerTipCell;
}  // namespace

CVGCnrBtn::CVGCnrBtn()
    : CVGHeading({VGSECTION_CORNER, nullptr, nullptr, nullptr, nullptr, nullptr, &g_cornerTipCell})
{
}

void CVGCnrBtn::OnPaint()
{
    CPaintDC dc(this);
    // The paint DC is still made before returning, so the update region is validated even when
    // nothing is drawn.
    if (!m_pGrid || !m_pInfo || !m_pInfo->m_painting)
        return;
    m_pGrid->OnPrepareDC(&dc, nullptr, VGSECTION_CORNER);
    // The corner is the cell at column -1, row -1.
    m_pGrid->GetEffectiveCell(-1, -1, &m_cell);
    CVGCellType* type = m_pGrid->TypeOfCell(&m_cell);
    CRect client;
    GetClientRect(&client);
    HGDIOBJ oldFont = nullptr;
    if (m_pInfo->m_pDefaultFont && m_pInfo->m_pDefaultFont->GetSafeHandle())
        oldFont = dc.SelectObject(m_pInfo->m_pDefaultFont->GetSafeHandle());
    if (!client.IsRectEmpty())
        type->PaintCell(&dc, &client, -1, -1, &m_cell, 0, 0);
    if (oldFont)
        dc.SelectObject(oldFont);
}

// Mode 0 drags the side heading's width, mode 1 the top heading's height.
void CVGCnrBtn::TestBorders(CPoint point)
{
    // Cleared first, so a move off the edges leaves no resize armed.
    m_resize.armed = 0;
    if (m_pInfo->m_userColumnResize <= 0)
        return;
    CRect client;
    GetClientRect(&client);
    // The right edge is tested first, so in the bottom-right corner the width wins.
    if (point.x > client.right - 4 && m_pGrid->OnCanResizeSideHeading()) {
        m_resize.armed = 1;
        m_resize.mode = 0;
        ::SetCursor(m_pInfo->m_sizeWECursor);
    } else if (point.y > client.bottom - 4 && m_pGrid->OnCanResizeTopHeading()) {
        m_resize.armed = 1;
        m_resize.mode = 1;
        ::SetCursor(m_pInfo->m_sizeNSCursor);
    }
}

void CVGCnrBtn::Drag(CPoint point)
{
    // A heading dragged to nothing could never be grabbed again: a drag leaves the least size.
    if (m_resize.mode == 1) {
        // A heading already smaller than kLeastDraggedSize keeps its own size as the floor instead
        // of jumping up.
        const int least = std::min(m_pInfo->m_topHeadingHeight, VGHeadingDrag::kLeastDraggedSize);
        int height = std::max<int>(least, point.y);
        // The hook may change the size before it is set.
        m_pGrid->OnTopHeadingResizing(&height);
        m_pGrid->SetTopHeadingHeight(height);
    } else {
        const int least = std::min(m_pInfo->m_sideHeadingWidth, VGHeadingDrag::kLeastDraggedSize);
        int width = std::max<int>(least, point.x);
        m_pGrid->OnSideHeadingResizing(&width);
        m_pGrid->SetSideHeadingWidth(width);
    }
    m_pGrid->RecalcLayout();
}

void CVGCnrBtn::EndResize(CPoint point)
{
    m_resize.resizing = 0;
    if (GetCapture() == this)
        ReleaseCapture();
    if (m_resize.mode == 1)
        m_pGrid->OnTopHeadingResized(&m_pInfo->m_topHeadingHeight);
    else
        m_pGrid->OnSideHeadingResized(&m_pInfo->m_sideHeadingWidth);
    RECT rect = m_pInfo->m_cornerRect;
    // Reported as a button-up (down 0) that the corner already handled (processed 1).
    m_pGrid->OnCornerLButton(0, &rect, &point, 1);
}
