/*
 * Keeps the grid's vertical bar in step with the grid's shared info and turns bar input back into
 * row moves. SyncWithView acts only while painting is on. It rebuilds the bar's range when the
 * largest top row, the mode or the frozen row count changes, and sets the two scale factors that
 * convert between rows and bar positions. It then moves the thumb and reports the scroll, starting
 * from the row it last showed. ApplyScrollCode uses the row-from-bar factor to turn a thumb
 * position into a row. ForgetRange resets the cache so the next sync compares afresh.
 */
#include "VGVScroll.h"

#include "VGCtrl.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CVGVScroll, CVGScrollBar)

namespace {
// Above this many rows the bar runs over 0..kScaledRange and positions are scaled.
constexpr int kScaledRange = 1000;
}  // namespace

CVGVScroll::CVGVScroll() : CVGScrollBar(VGSECTION_VSCROLL) {}

bool CVGVScroll::ThumbTipEnabled() const
{
    return m_pInfo->m_vScrollTip != 0;
}

void CVGVScroll::ForgetRange()
{
    // Back to the initial -2 values, so the next SyncWithView compares the view's values against
    // them again and, on a difference, rebuilds the range and forces the thumb.
    m_cachedLargestTopRow = m_cachedMode = m_cachedFrozenRows = -2;
    m_shownTopRow = kNoRowShown;
}

void CVGVScroll::SyncWithView()
{
    // Nothing is shown while painting is off, and m_shownTopRow keeps the last row shown, so the
    // first call after painting resumes catches up.
    if (!m_hWnd || !m_pInfo || !m_pInfo->m_painting)
        return;
    CVGGridInfo& info = *m_pInfo;
    bool forced = false;
    if (info.m_largestTopRow != m_cachedLargestTopRow || info.m_vScrollMode != m_cachedMode ||
        info.m_frozenRowCount != m_cachedFrozenRows) {
        m_cachedLargestTopRow = info.m_largestTopRow;
        m_cachedMode = info.m_vScrollMode;
        m_cachedFrozenRows = info.m_frozenRowCount;
        SCROLLINFO si = {};
        si.fMask = SIF_RANGE | SIF_PAGE;
        if (info.m_largestTopRow > kScaledRange) {
            // Example: a largest top row of 5000 gives 0.2 bar units per row and 5 rows per unit,
            // so row 2500 sits at position 500.
            m_barFromRow = static_cast<double>(kScaledRange) / info.m_largestTopRow;
            m_rowFromBar = static_cast<double>(info.m_largestTopRow) / kScaledRange;
            if (info.m_vScrollMode == 2) {
                SetScrollRange(0, 2, FALSE);
                m_barFromRow = m_rowFromBar = 1.0;
            } else {
                si.nMin = 0;
                si.nMax = kScaledRange;
                si.nPage = 1;
                SetScrollInfo(&si, FALSE);
            }
        } else if (info.m_vScrollMode == 2) {
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            si.nMin = 0;
            si.nMax = 2;
            si.nPage = 0;
            si.nPos = 1;
            SetScrollInfo(&si, FALSE);
            m_barFromRow = m_rowFromBar = 1.0;
        } else {
            // Kept at least 1 so the division below is never by zero; the clamped value is written
            // back into the shared info.
            info.m_defaultRowHeight = std::max(1, info.m_defaultRowHeight);
            // Example: a 400-pixel cell area with 20-pixel rows gives a page of 20. With 2 frozen
            // rows and a largest top row of 100, the range is 2..119, and the thumb stops at 119 -
            // 20 + 1 = 100.
            const int page = info.m_cellAreaHeight / info.m_defaultRowHeight;
            si.nMin = info.m_frozenRowCount;
            si.nMax = info.m_largestTopRow + page - 1;
            si.nPage = static_cast<UINT>(std::max(0, page));
            SetScrollInfo(&si, FALSE);
            Invalidate(TRUE);
            m_barFromRow = m_rowFromBar = 1.0;
        }
        forced = true;
    }
    // The sheet's previous top row moves on with every move, painted or not; the bar's own record
    // tells a scroll it has not shown yet.
    const bool behind = m_shownTopRow != kNoRowShown && m_shownTopRow != info.m_topRow;
    if (info.m_topRow != info.m_previousTopRow || forced || behind) {
        const int position = info.m_vScrollMode == 2 ? 1 : static_cast<int>(info.m_topRow * m_barFromRow);
        SetScrollPos(position, TRUE);
        // Reported from the row last reported, however many moves went by unshown.
        const int from = behind ? m_shownTopRow : info.m_previousTopRow;
        m_shownTopRow = info.m_topRow;
        m_pGrid->OnViewScrolled(VGSECTION_VSCROLL, from, info.m_topRow);
    }
}

void CVGVScroll::ApplyScrollCode(UINT code, int position)
{
    CVGGridInfo& info = *m_pInfo;
    BeginScrollMove();
    const int step = ScrollStepCode(code);
    if (step >= 0)
        m_pGrid->StepFirstVisibleRow(step);
    switch (code) {
    case SB_THUMBPOSITION:
        if (info.m_vScrollTip)
            m_pGrid->Hint().HideHint();
        // Row is the position times rows per unit: at 5 rows per unit, position 500 gives row
        // 2500.
        m_pGrid->SetFirstVisibleRow(static_cast<int>(position * m_rowFromBar));
        break;
    case SB_THUMBTRACK: {
        // Only mode 1 moves the view while the thumb is dragged; in other modes the view moves on
        // SB_THUMBPOSITION.
        if (info.m_vScrollMode == 1)
            m_pGrid->SetFirstVisibleRow(static_cast<int>(position * m_rowFromBar));
        // The tracked row counts the frozen rows on top of the scaled position.
        m_trackedRow = static_cast<int>(position * m_rowFromBar) + info.m_frozenRowCount;
        if (info.m_vScrollTip) {
            CString text;
            m_pGrid->GetVScrollTipText(m_trackedRow, &text);
            m_pGrid->Hint().ShowBesideThumb(this, true, 0x22, text);
        }
        break;
    }
    default: break;
    }
    m_pGrid->SideHeading().Invalidate(TRUE);
}
