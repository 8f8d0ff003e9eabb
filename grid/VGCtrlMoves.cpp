// The grid's current cell and view: moves, steps and pages, the synchronisation that reports every
// change, and what each notification does unless a grid overrides it.
#include "VGCtrl.h"

#include "VGDataSource.h"
#include "VGLayout.h"
#include "VGMultiSelect.h"

#include <algorithm>

namespace {

// A cell counts as outside the view only past the frozen columns or rows: a column at or past
// m_rightColumn, or before m_leftColumn, is outside, and rows go the same way against m_bottomRow
// and m_topRow. For example, with one frozen column, left 3 and right 8, column 0 is never
// outside, columns 3 to 7 are inside, and columns 2 and 8 are outside.
bool Outside(const CVGGridInfo& info, int column, int row)
{
    const bool columnOutside = column >= info.m_frozenColumnCount &&
                               (column >= info.m_rightColumn || column < info.m_leftColumn);
    const bool rowOutside = row >= info.m_frozenRowCount && (row >= info.m_bottomRow || row < info.m_topRow);
    return columnOutside || rowOutside;
}

}  // namespace

// The target column and row each set their own scroll position through VGLayout. A target out of
// range on one axis, such as a negative heading index, leaves that axis where it is.
void CVGCtrl::ShowTarget()
{
    CVGGridInfo& info = *m_pInfo;
    if (info.m_targetColumn >= 0 && info.m_targetColumn < info.m_columnCount)
        info.m_leftColumn = VGLayout::LeftColumnShowing(info, info.m_targetColumn);
    if (info.m_targetRow >= 0 && info.m_targetRow < info.m_rowCount)
        info.m_topRow = VGLayout::TopRowShowing(info, info.m_targetRow);
}

// Compares the scroll position VGLayout would choose to show the cell with the present one,
// instead of testing the cell against the view's bounds.
bool CVGCtrl::CellInView(int column, int row) const
{
    const CVGGridInfo& info = *m_pInfo;
    return VGLayout::LeftColumnShowing(info, column) == info.m_leftColumn &&
           VGLayout::TopRowShowing(info, row) == info.m_topRow;
}

// Heading columns and rows take negative indexes, down to minus the number of heading columns or
// rows. With two side heading columns and ten columns, columns -2 through 9 exist.
bool CVGCtrl::CellExists(int column, int row) const
{
    const CVGGridInfo& info = *m_pInfo;
    return column >= -static_cast<int>(info.m_sideHeadingColumnWidths.size()) && column < info.m_columnCount &&
           row >= -static_cast<int>(info.m_topHeadingRowHeights.size()) && row < info.m_rowCount;
}

// The scroll notification is asked only when reaching the cell would need a scroll.
bool CVGCtrl::MayScrollTo(int column, int row)
{
    const CVGGridInfo& info = *m_pInfo;
    if (!Outside(info, column, row))
        return true;
    return OnCanScrollView(info.m_leftColumn, info.m_topRow, column, row) != 0;
}

// Returns 0 when moved or already there, 1 when no such cell exists, and 2 when the data source,
// the move notification or the scroll notification refuses.
int CVGCtrl::MoveToCell(int column, int row)
{
    CVGGridInfo& info = *m_pInfo;
    // The cell is already the target, so nothing moves. With Shift held under multiple selection,
    // the selection is stretched as a pointer move would stretch it, and everything is repainted.
    if (column == info.m_targetColumn && row == info.m_targetRow) {
        if (IsKeyHeld(VK_SHIFT) && info.m_multipleSelection > 0) {
            info.m_selection->ApplyPointerMove(column, row, info.m_moveKeyFlags);
            RepaintAll();
        }
        return 0;
    }
    // A cell past the last column or row, or before the first heading column or row, is no cell:
    // refused, as a step beyond the last one is.
    if (!CellExists(column, row))
        return 1;
    // Inside a joined block, the move lands on the block's starting cell.
    if (info.m_joinedCells) {
        int endColumn = 0, endRow = 0;
        FindJoinBlock(&column, &row, &endColumn, &endRow);
    }
    CVGDataSource* source = info.m_pDataSource;
    // The data source is asked with column ids, the grid notification with visible indexes, and
    // the source must answer exactly 1.
    if ((source &&
         source->CanMove(QueryColumnId(info.m_currentColumn), info.m_currentRow, QueryColumnId(column), row) != 1) ||
        !OnCanMoveCell(info.m_currentColumn, info.m_currentRow, column, row))
        return 2;
    if (!MayScrollTo(column, row))
        return 2;
    // The target is set first: ShowTarget scrolls to it, and Synchronise then makes it current and
    // reports the change.
    info.m_targetColumn = column;
    info.m_targetRow = row;
    ShowTarget();
    Synchronise();
    return 0;
}

int CVGCtrl::MoveToColumn(int column)
{
    CVGGridInfo& info = *m_pInfo;
    // A plain key move under multiple selection, with neither Shift nor Control held, starts from
    // the selection's anchor, which is copied into the current cell.
    if (info.m_moveKind == 0 && info.m_multipleSelection > 0 && !IsKeyHeld(VK_SHIFT) && !IsKeyHeld(VK_CONTROL) &&
        info.m_selection->QueryBlockCount() > 0)
        info.m_selection->QueryAnchor(&info.m_currentColumn, &info.m_currentRow);
    if (column == info.m_targetColumn)
        return 0;
    if (info.m_columnCount == 0)
        return 1;
    // A column past the end is clamped to the last column, but when the target is already the last
    // column the move is refused with 1.
    if (column >= info.m_columnCount) {
        if (info.m_targetColumn == info.m_columnCount - 1)
            return 1;
        column = info.m_columnCount - 1;
    }
    // A negative column clamps to 0, so column steps never reach the side heading.
    column = std::max(column, 0);
    const int from = info.m_targetColumn;
    const int row = info.m_targetRow;
    int startColumn = column, startRow = row, endColumn = 0, endRow = 0;
    // Moving right from inside a joined block jumps past its end, and does nothing when the block
    // reaches the last column. Moving right into a block lands on its start, and moving left goes
    // before the block. With a block over columns 3 to 5: from 4 towards 5 gives 6, from 2 towards
    // 3 gives 3, and from 6 towards 5 gives 2.
    if (info.m_joinedCells && row >= 0 && FindJoinBlock(&startColumn, &startRow, &endColumn, &endRow) == 0) {
        if (column > from) {
            if (from >= startColumn && from <= endColumn) {
                if (endColumn + 1 >= info.m_columnCount)
                    return 0;
                column = endColumn + 1;
            } else {
                column = startColumn;
            }
        } else if (startColumn - 1 > 0) {
            column = startColumn - 1;
        } else {
            column = startColumn;
        }
    }
    CVGDataSource* source = SourceOfColumn(column);
    if ((source && source->CanMove(QueryColumnId(from), row, QueryColumnId(column), row) != 1) ||
        !OnCanMoveCell(from, row, column, row))
        return 2;
    // The row is clamped to 0 so that a heading-row target still tests its column, and the scroll
    // is asked with the top row unchanged.
    if (Outside(info, column, std::max(row, 0)) &&
        !OnCanScrollView(info.m_leftColumn, info.m_topRow, column, info.m_topRow))
        return 2;
    // Only the target column changes; the target row stays.
    info.m_targetColumn = column;
    ShowTarget();
    Synchronise();
    return 0;
}

int CVGCtrl::MoveToRow(int row)
{
    CVGGridInfo& info = *m_pInfo;
    if (info.m_moveKind == 0 && info.m_multipleSelection > 0 && !IsKeyHeld(VK_SHIFT) && !IsKeyHeld(VK_CONTROL) &&
        info.m_selection->QueryBlockCount() > 0)
        info.m_selection->QueryAnchor(&info.m_currentColumn, &info.m_currentRow);
    if (row == info.m_targetRow)
        return 0;
    // A row past the end first lets the grid try to add rows. Only if the count still falls short
    // is it clamped to the last row, or refused with 1 when the target already is the last row.
    if (row >= info.m_rowCount) {
        RequestRowsPastEnd(row);
        if (row >= info.m_rowCount) {
            if (info.m_targetRow == info.m_rowCount - 1)
                return 1;
            row = info.m_rowCount - 1;
        }
    }
    // Tested after the request for more rows, which may have given an empty grid its first row.
    if (info.m_rowCount == 0)
        return 1;
    row = std::max(row, 0);
    const int from = info.m_targetRow;
    const int column = info.m_targetColumn;
    int startColumn = column, startRow = row, endColumn = 0, endRow = 0;
    if (info.m_joinedCells && column >= 0 && FindJoinBlock(&startColumn, &startRow, &endColumn, &endRow) == 0) {
        if (row > from) {
            if (from >= startRow && from <= endRow) {
                if (endRow + 1 >= info.m_rowCount)
                    return 0;
                row = endRow + 1;
            } else {
                row = startRow;
            }
        } else if (startRow - 1 > 0) {
            row = startRow - 1;
        } else {
            row = startRow;
        }
    }
    // Only the grid's notification is asked here; no data source is consulted for a row move.
    if (!OnCanMoveCell(column, from, column, row))
        return 2;
    if (Outside(info, std::max(column, 0), row) && !OnCanScrollView(info.m_leftColumn, info.m_topRow, info.m_leftColumn, row))
        return 2;
    info.m_targetRow = row;
    ShowTarget();
    Synchronise();
    return 0;
}

// The column is clamped between the frozen column count and the largest left column. With two
// frozen columns and a largest left column of 20, a request for 0 gives 2 and one for 25 gives 20.
// Only the view scrolls; the current cell stays.
int CVGCtrl::SetFirstVisibleColumn(int column)
{
    CVGGridInfo& info = *m_pInfo;
    column = std::max(info.m_frozenColumnCount, std::min(column, info.m_largestLeftColumn));
    if (column == info.m_leftColumn)
        return 0;
    if (!OnCanScrollView(info.m_leftColumn, info.m_topRow, column, info.m_topRow))
        return 2;
    info.m_leftColumn = column;
    Synchronise();
    return 0;
}

// Clamped like the column, between the frozen row count and the largest top row. Returns 0 when
// unchanged or scrolled, and 2 when the scroll notification refuses.
int CVGCtrl::SetFirstVisibleRow(int row)
{
    CVGGridInfo& info = *m_pInfo;
    row = std::max(info.m_frozenRowCount, std::min(row, info.m_largestTopRow));
    if (row == info.m_topRow)
        return 0;
    if (!OnCanScrollView(info.m_leftColumn, info.m_topRow, info.m_leftColumn, row))
        return 2;
    info.m_topRow = row;
    Synchronise();
    return 0;
}

// Codes: 0 previous, 1 next, 2 page back, 3 page forward, 4 first, 5 last; any other code does
// nothing and returns 0. Steps start from the target, the moving end of a selection, not from the
// current cell, which Synchronise may set to the anchor.
int CVGCtrl::StepCurrentColumn(int code)
{
    const CVGGridInfo& info = *m_pInfo;
    const int from = info.m_targetColumn;
    switch (code) {
    case 0: return MoveToColumn(from - 1);
    case 1: return MoveToColumn(from + 1);
    case 2: return MoveToColumn(VGLayout::PageColumnTarget(info, from, -1));
    case 3: return MoveToColumn(VGLayout::PageColumnTarget(info, from, 1));
    case 4: return MoveToColumn(0);
    case 5: return MoveToColumn(info.m_columnCount - 1);
    default: return 0;
    }
}

int CVGCtrl::StepCurrentRow(int code)
{
    const CVGGridInfo& info = *m_pInfo;
    const int from = info.m_targetRow;
    switch (code) {
    case 0: return MoveToRow(from - 1);
    case 1: return MoveToRow(from + 1);
    case 2: return MoveToRow(VGLayout::PageRowTarget(info, from, -1));
    case 3: return MoveToRow(VGLayout::PageRowTarget(info, from, 1));
    case 4: return MoveToRow(0);
    case 5: return MoveToRow(info.m_rowCount - 1);
    default: return 0;
    }
}

// An empty grid refuses with 1 before any code is read.
int CVGCtrl::StepFirstVisibleColumn(int code)
{
    const CVGGridInfo& info = *m_pInfo;
    if (info.m_columnCount == 0)
        return 1;
    const int left = info.m_leftColumn;
    switch (code) {
    case 0: return SetFirstVisibleColumn(left - 1);
    case 1: return SetFirstVisibleColumn(left + 1);
    case 2: return SetFirstVisibleColumn(VGLayout::PageColumnTarget(info, left, -1));
    // The page-forward target is capped at the last column before SetFirstVisibleColumn clamps it
    // to the largest left column.
    case 3: return SetFirstVisibleColumn(std::min(VGLayout::PageColumnTarget(info, left, 1), info.m_columnCount - 1));
    case 4: return SetFirstVisibleColumn(info.m_frozenColumnCount);
    case 5: return SetFirstVisibleColumn(info.m_largestLeftColumn);
    default: return 0;
    }
}

// The row steps and pages are worked out by VGLayout from the present view, not from a row passed
// in.
int CVGCtrl::StepFirstVisibleRow(int code)
{
    const CVGGridInfo& info = *m_pInfo;
    if (info.m_rowCount == 0)
        return 1;
    switch (code) {
    case 0: return SetFirstVisibleRow(VGLayout::StepTopRow(info, -1));
    case 1: return SetFirstVisibleRow(VGLayout::StepTopRow(info, 1));
    case 2: return SetFirstVisibleRow(VGLayout::PageTopRow(info, -1));
    case 3: return SetFirstVisibleRow(VGLayout::PageTopRow(info, 1));
    case 4: return SetFirstVisibleRow(info.m_frozenRowCount);
    case 5: return SetFirstVisibleRow(info.m_largestTopRow);
    default: return 0;
    }
}

// The target snaps back to the current cell, so the next stretch of a selection begins there.
// Always returns 0.
int CVGCtrl::ClearSelection()
{
    m_pInfo->m_selection->RemoveAllBlocks();
    m_pInfo->m_targetColumn = m_pInfo->m_currentColumn;
    m_pInfo->m_targetRow = m_pInfo->m_currentRow;
    return 0;
}

void CVGCtrl::Synchronise()
{
    CVGGridInfo& info = *m_pInfo;
    // With single selection, or while a cell is edited, the target simply becomes the current
    // cell.
    if (info.m_multipleSelection <= 0 || m_editing) {
        info.m_currentColumn = info.m_targetColumn;
        info.m_currentRow = info.m_targetRow;
    } else {
        CVGMultiSelect& selection = *info.m_selection;
        // Move kinds: 0 a key move, 1 a pointer move with its key flags, 2 a single cell, 3 a
        // stretch if the target moved; any other kind leaves the selection as it is.
        switch (info.m_moveKind) {
        case 0: selection.ApplyKeyMove(info.m_targetColumn, info.m_targetRow); break;
        case 1: selection.ApplyPointerMove(info.m_targetColumn, info.m_targetRow, info.m_moveKeyFlags); break;
        case 2: selection.SelectSingleCell(info.m_targetColumn, info.m_targetRow); break;
        case 3: selection.StretchIfMoved(info.m_targetColumn, info.m_targetRow); break;
        default: break;
        }
        int column = info.m_targetColumn, row = info.m_targetRow;
        // The current cell becomes the selection's anchor when QueryAnchor answers 0, and
        // otherwise the target.
        if (selection.QueryAnchor(&column, &row) == 0) {
            info.m_currentColumn = column;
            info.m_currentRow = row;
        } else {
            info.m_currentColumn = info.m_targetColumn;
            info.m_currentRow = info.m_targetRow;
        }
    }
    // A move made by a notification of this one takes effect at once but is reported after it,
    // from the cell this one reached: every report then names the cells as they are.
    if (m_synchronising) {
        m_synchroniseAgain = 1;
        return;
    }
    // Reports repeat while a notification made a further move during the last one, and stop if the
    // window was destroyed meanwhile.
    m_synchronising = 1;
    do {
        m_synchroniseAgain = 0;
        ReportMove();
    } while (m_synchroniseAgain && m_hWnd);
    m_synchronising = 0;
}

// Each change is found by comparing with the values saved at the end of the previous report. The
// order is column, row, cell, left column, top row, tracking window, focus hooks, refresh, then
// the offers to cell types.
void CVGCtrl::ReportMove()
{
    CVGGridInfo& info = *m_pInfo;
    const int oldColumn = info.m_previousColumn;
    const int oldRow = info.m_previousRow;
    const int newColumn = info.m_currentColumn;
    const int newRow = info.m_currentRow;
    CVGDataSource* source = info.m_pDataSource;
    if (newColumn != oldColumn) {
        // The data source gets column ids, while the grid's notification gets visible indexes.
        if (source)
            source->OnColumnChanged(QueryColumnId(oldColumn), QueryColumnId(newColumn));
        OnColumnChanged(oldColumn, newColumn);
    }
    if (newRow != oldRow) {
        if (source)
            source->OnRowChanged(oldRow, newRow);
        OnRowChanged(oldRow, newRow);
    }
    const bool cellChanged = newColumn != oldColumn || newRow != oldRow;
    if (cellChanged)
        OnCellChanged(oldColumn, newColumn, oldRow, newRow);
    const bool leftChanged = info.m_leftColumn != info.m_previousLeftColumn;
    const bool topChanged = info.m_topRow != info.m_previousTopRow;
    if (leftChanged)
        OnLeftColumnChanged(info.m_previousLeftColumn, info.m_leftColumn);
    if (topChanged)
        OnTopRowChanged(info.m_previousTopRow, info.m_topRow);
    PlaceTrackingWindow();
    if (cellChanged) {
        CVGCell cell;
        // The old cell is checked against the counts, since it may have been removed since it was
        // current.
        if (oldColumn >= 0 && oldRow >= 0 && oldColumn < info.m_columnCount && oldRow < info.m_rowCount) {
            GetEffectiveCell(oldColumn, oldRow, &cell);
            TypeOfCell(&cell)->OnCellKillFocus(oldColumn, oldRow, &cell);
        }
        if (newColumn >= 0 && newRow >= 0) {
            GetEffectiveCell(newColumn, newRow, &cell);
            TypeOfCell(&cell)->OnCellSetFocus(newColumn, newRow, &cell);
        }
    }
    // Sections and scroll bars are refreshed only while painting is on and the control has been
    // created.
    if (info.m_painting && m_created) {
        m_cellArea.RefreshAfterMove();
        m_topHeading.RefreshIfScrolled();
        m_sideHeading.RefreshAfterMove();
        m_vScroll.SyncWithView();
        m_hScroll.SyncWithView();
    }
    // The old left column and top row are kept before being overwritten, to tell which way the
    // view scrolled.
    const int previousLeft = info.m_previousLeftColumn;
    const int previousTop = info.m_previousTopRow;
    // The previous values are saved before the offers below, so a move made by a cell type's hook
    // is reported as new on the next pass of Synchronise's loop.
    info.m_previousColumn = newColumn;
    info.m_previousRow = newRow;
    info.m_previousLeftColumn = info.m_leftColumn;
    info.m_previousTopRow = info.m_topRow;
    m_cellArea.MoveReported();

    // Cells that scrolled into view along the edge, and the current cell, are offered to their types.
    CVGCell cell;
    auto offer = [&](int column, int row) {
        if (column < 0 || row < 0 || column >= info.m_columnCount || row >= info.m_rowCount)
            return;
        GetEffectiveCell(column, row, &cell);
        TypeOfCell(&cell)->ReservedHook(column, row, &cell);
    };
    if (topChanged) {
        // Scrolled down, the row entering view is the bottom row, capped at the last row; scrolled
        // up, it is the new top row. From top 10 to 13 with bottom row 30, row 30 is offered. One
        // row is offered however far the view scrolled.
        const int edgeRow = info.m_topRow > previousTop ? std::min(info.m_bottomRow, info.m_rowCount - 1) : info.m_topRow;
        for (int column = info.m_leftColumn; column <= info.m_rightColumn && column < info.m_columnCount; ++column)
            offer(column, edgeRow);
    }
    if (leftChanged) {
        const int edgeColumn =
            info.m_leftColumn > previousLeft ? std::min(info.m_rightColumn, info.m_columnCount - 1) : info.m_leftColumn;
        for (int row = info.m_topRow; row <= info.m_bottomRow && row < info.m_rowCount; ++row)
            offer(edgeColumn, row);
    }
    // The current cell is offered on every report, even when nothing changed.
    offer(newColumn, newRow);
}

// ---- Notifications: what they do unless a grid overrides them ----

void CVGCtrl::OnGridSetFocus(int) {}
void CVGCtrl::OnGridSetup() {}
void CVGCtrl::OnUnusedHook83() {}
void CVGCtrl::OnSheetCreated(int) {}
// Every query notification answers 1 by default, which lets the move, scroll, resize, drag, edit
// or menu go ahead.
int CVGCtrl::OnCanMoveCell(int, int, int, int) { return 1; }
int CVGCtrl::OnCanScrollView(int, int, int, int) { return 1; }
void CVGCtrl::OnPastLastRow(int, int, int*) {}
void CVGCtrl::OnUnusedHook88(int, int) {}
int CVGCtrl::OnCanResizeColumn(int) { return 1; }
void CVGCtrl::OnColumnResizing(int, int*) {}
void CVGCtrl::OnColumnResized(int, int*) {}
int CVGCtrl::OnCanResizeRow(int) { return 1; }
void CVGCtrl::OnRowResizing(int, int*) {}
void CVGCtrl::OnRowResized(int, int*) {}
int CVGCtrl::OnCanResizeTopHeading() { return 1; }
int CVGCtrl::OnCanResizeSideHeading() { return 1; }
int CVGCtrl::OnTopHeadingResizing(int*) { return 1; }
int CVGCtrl::OnSideHeadingResizing(int*) { return 1; }
int CVGCtrl::OnTopHeadingResized(int*) { return 1; }
int CVGCtrl::OnSideHeadingResized(int*) { return 1; }
void CVGCtrl::OnColumnChanged(int, int) {}
void CVGCtrl::OnRowChanged(int, int) {}
void CVGCtrl::OnCellChanged(int, int, int, int) {}
void CVGCtrl::OnLeftColumnChanged(int, int) {}
void CVGCtrl::OnTopRowChanged(int, int) {}
void CVGCtrl::OnViewScrolled(int, int, int) {}
void CVGCtrl::OnBlockSelected(int, int, int, int, int) {}
void CVGCtrl::OnCellLButton(int, int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnCellRButton(int, int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnCellDoubleClick(int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnCellMouseMove(int, int, POINT*, UINT, int) {}
void CVGCtrl::OnTopHeadingLButton(int, int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnTopHeadingRButton(int, int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnTopHeadingDoubleClick(int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnSideHeadingLButton(int, int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnSideHeadingRButton(int, int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnSideHeadingDoubleClick(int, int, RECT*, POINT*, int) {}
void CVGCtrl::OnCornerLButton(int, RECT*, POINT*, int) {}
void CVGCtrl::OnCornerRButton(int, RECT*, POINT*, int) {}
void CVGCtrl::OnCornerDoubleClick(RECT*, POINT*, int) {}
void CVGCtrl::OnGridKeyDown(UINT*, int) {}
void CVGCtrl::OnGridKeyUp(UINT*, int) {}
void CVGCtrl::OnGridChar(UINT*, int) {}
void CVGCtrl::OnCellFetched(int, int, CVGCell*) {}
void CVGCtrl::OnCellStoring(int, int, CVGCell*) {}
void CVGCtrl::OnUnusedHook126(int, int, int) {}
int CVGCtrl::OnCellTypeMessage(int, int, int, long, LPARAM) { return 1; }
// By default an edit starts with the editor it is offered, and finishes and moves on as asked.
int CVGCtrl::OnEditStarting(int, int, CWnd**) { return 1; }
int CVGCtrl::OnEditKey(int, int, CWnd*, UINT*) { return 1; }
int CVGCtrl::OnEditFinishing(int, int, CWnd*, LPCWSTR, int) { return 1; }
int CVGCtrl::OnEditMoveOn(int, int, int*, int*) { return 1; }
int CVGCtrl::OnUnusedHook132(int, int, int, int) { return 1; }
int CVGCtrl::OnUnusedHook133(int, int, int, int) { return 1; }
void CVGCtrl::OnPopupCommand(int, int, int, UINT) {}
int CVGCtrl::OnPopupOpening(int, int, int) { return 1; }
DWORD CVGCtrl::GetHelpContextId(int, int, int) { return 0; }
int CVGCtrl::GetVScrollTipText(int, CString*) { return 1; }
int CVGCtrl::GetHScrollTipText(int, CString*) { return 1; }
void CVGCtrl::OnPrepareDC(CDC*, CDC*, int) {}
void CVGCtrl::OnLayoutComputed(RECT*, RECT*, RECT*, RECT*, RECT*, RECT*, RECT*) {}
void CVGCtrl::OnSheetTabClicked(int) {}
void CVGCtrl::OnSectionKillFocusShort(int) {}
int CVGCtrl::OnCanDragColumn(int) { return 1; }
int CVGCtrl::OnCanDropColumn(int, int) { return 1; }
void CVGCtrl::OnColumnMoved(int, int) {}
void CVGCtrl::OnTrackWindowMoved(RECT*, RECT*) {}

// By default the tip names the cell, as "Col:3 Row:7" for column 3 and row 7, and returns 1.
int CVGCtrl::GetTipText(int column, int row, int, CString* text)
{
    if (text)
        text->Format(L"Col:%d Row:%ld", column, static_cast<long>(row));
    return 1;
}

// The cell section takes the window colour; every other section takes the button face colour.
COLORREF CVGCtrl::GetSectionBackColor(int section)
{
    return ::GetSysColor(section == VGSECTION_CELLS ? COLOR_WINDOW : COLOR_BTNFACE);
}

// The current cell's type may draw the focus itself: a non-zero answer ends here. Otherwise the
// default focus rectangle is drawn one pixel in on the right and bottom, and 0 is returned.
int CVGCtrl::DrawFocusFrame(CDC* dc, RECT* rect)
{
    const CVGGridInfo& info = *m_pInfo;
    if (info.m_currentColumn >= 0 && info.m_currentRow >= 0) {
        const int drawn =
            CellTypeOfCell(info.m_currentColumn, info.m_currentRow)->DrawFocusHook(dc, rect, info.m_currentColumn, info.m_currentRow);
        if (drawn)
            return drawn;
    }
    RECT frame = *rect;
    frame.right -= 1;
    frame.bottom -= 1;
    dc->DrawFocusRect(&frame);
    return 0;
}

// Only the section code is passed on; the window gaining focus is dropped.
void CVGCtrl::OnSectionKillFocus(int section, CWnd*)
{
    OnSectionKillFocusShort(section);
}
