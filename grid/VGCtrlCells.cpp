// The grid's cell access: the drawn and the stored cell, the single-property setters, counts,
// widths and heights, joins, cell rectangles and the two column-fitting operations.
#include "VGCtrl.h"

#include "VGDataSource.h"
#include "VGLayout.h"

#include <algorithm>

// The grid speaks visible columns, its data sources column ids: every call into a source passes the
// column's id (QueryColumnId) and turns an id it answers back into a visible column
// (VisibleColumnOfId). Side-heading columns (negative) and columns past the last keep their number
// and belong to the sheet's own source.
CVGDataSource* CVGCtrl::SourceOfColumn(int column) const
{
    // A data column whose entry names its own source uses that source. Every other column falls
    // back to the sheet's source, including a heading column, a column past the last and a data
    // column with no source of its own, and the sheet's source may itself be null.
    const CVGGridInfo& info = *m_pInfo;
    if (column >= 0 && column < info.m_columnCount && info.m_columns[static_cast<size_t>(column)].dataSource)
        return info.m_columns[static_cast<size_t>(column)].dataSource;
    return info.m_pDataSource;
}

int CVGCtrl::QueryColumnId(int column) const
{
    if (column < 0 || column >= m_pInfo->m_columnCount)
        return column;
    return m_pInfo->m_columns[static_cast<size_t>(column)].id;
}

// This is a linear search over the visible columns, and the first match wins. An id that matches
// no column comes back unchanged, the same pass-through QueryColumnId applies, so negative heading
// numbers round-trip.
int CVGCtrl::VisibleColumnOfId(int id) const
{
    for (int column = 0; column < m_pInfo->m_columnCount; ++column) {
        if (m_pInfo->m_columns[static_cast<size_t>(column)].id == id)
            return column;
    }
    return id;
}

// Builds the drawn cell in layers, where each later layer is applied over the earlier ones: the
// heading or column default, then the source's stored cell, then the format object, then the style
// cell.
int CVGCtrl::GetEffectiveCell(int column, int row, CVGCell* cell)
{
    CVGGridInfo& info = *m_pInfo;
    cell->SetPropertyWord(0);
    // Examples of heading cells are (-1, 5), (3, -2) and (m_columnCount, 0). A data column with no
    // default cell starts from the cleared property word alone.
    const bool heading = column < 0 || row < 0 || column >= info.m_columnCount;
    if (heading) {
        cell->ReplaceFrom(&info.m_headingDefaultCell);
        // Only the heading row next to the corner's top and the outermost heading column get their
        // own theme elements; other heading cells keep the heading default's.
        if (row == -static_cast<int>(info.m_topHeadingRowHeights.size()))
            cell->PutThemeElement(32);
        else if (column == -static_cast<int>(info.m_sideHeadingColumnWidths.size()))
            cell->PutThemeElement(64);
    } else if (const CVGCell* defaultCell = info.m_columns[static_cast<size_t>(column)].defaultCell.get()) {
        cell->ReplaceFrom(defaultCell);
    }
    // Heading rows are negative, so they pass this test and are fetched too. A row at or past
    // m_rowCount keeps only its defaults.
    if (row < info.m_rowCount) {
        // Read where StoreCell writes: a top-heading cell belongs to its column as a data cell does.
        const int id = QueryColumnId(column);
        CVGDataSource* source = SourceOfColumn(column);
        if (source)
            source->FetchCell(id, row, cell);
        // The hook runs even when no source exists, so the control can still fill or adjust the
        // cell.
        OnCellFetched(id, row, cell);
    }
    // Formatting comes after the fetch so that it works on the fetched value, and the style cell
    // is merged last of all.
    if (cell->HasProperty(VGCELL_FORMAT) && cell->ReadFormatObject())
        cell->ReadFormatObject()->ApplyFormat(cell);
    if (cell->HasProperty(VGCELL_STYLECELL) && cell->ReadStyleCell())
        cell->ReadStyleCell()->MergeInto(cell);
    return 0;
}

// Returns only what the source holds, with no defaults, format or style. It returns 1 for a column
// past the last, -1 when there is no source, and otherwise the source's own result.
int CVGCtrl::GetStoredCell(int column, int row, CVGCell* cell)
{
    if (column >= m_pInfo->m_columnCount)
        return 1;
    cell->ReleaseExtras();
    cell->SetPropertyWord(0);
    CVGDataSource* source = SourceOfColumn(column);
    return source ? source->FetchCell(QueryColumnId(column), row, cell) : -1;
}

int CVGCtrl::StoreCell(int column, int row, CVGCell* cell)
{
    const CVGGridInfo& info = *m_pInfo;
    // The accepted range runs from the outermost heading to the last column, and from the
    // outermost heading row up to and including m_rowCount. For example, with 2 top heading rows
    // and 10 rows, rows -2 to 10 are accepted.
    if (column < -static_cast<int>(info.m_sideHeadingColumnWidths.size()) || column >= info.m_columnCount ||
        row < -static_cast<int>(info.m_topHeadingRowHeights.size()) || row > info.m_rowCount)
        return 1;
    // Both overflow tests run before the store, so they see the old text; if they ran afterwards,
    // they would miss text that is being erased.
    const bool ranOn = TextMayRunOn(column, row);
    const int runningInto = TextRunningInto(column, row);
    // The hook receives the cell before the source writes it, so it can change what gets stored.
    OnCellStoring(column, row, cell);
    if (CVGDataSource* source = SourceOfColumn(column))
        source->StoreCell(QueryColumnId(column), row, cell);
    // The old text may have run on over empty neighbours: whatever the cell holds now, the rest of
    // its row is painted again, so that no tail of the old text stays drawn there. So is the rest of
    // the row after a text on the left that ran on over this cell and may now stop short of it.
    if (ranOn)
        InvalidateRestOfRow(column, row);
    if (runningInto >= 0)
        InvalidateRestOfRow(runningInto, row, true);
    return 0;
}

bool CVGCtrl::RowShowsOverflow(int column, int row) const
{
    const CVGGridInfo& info = *m_pInfo;
    // Overflow is considered only while painting with a live cell-area window, and only for data
    // cells in a frozen row or in rows m_topRow to m_bottomRow. For example, with 2 frozen rows
    // and a view of rows 20 to 40, rows 1 and 30 qualify but row 10 does not.
    if (!info.m_overflowText || !info.m_painting || !m_cellArea.GetSafeHwnd() || column < 0 || row < 0 ||
        column >= info.m_columnCount || row >= info.m_rowCount)
        return false;
    return row < info.m_frozenRowCount || (row >= info.m_topRow && row <= info.m_bottomRow);
}

// Answers the column whose text may spill over this cell. That requires this cell to store no
// text, and the nearest stored text on its left to belong to a type that can overflow; otherwise
// the result is -1. Column 0 has nothing on its left.
int CVGCtrl::TextRunningInto(int column, int row)
{
    if (column < 1 || !RowShowsOverflow(column, row))
        return -1;
    CVGCell stored;
    GetStoredCell(column, row, &stored);
    if (stored.ReadText() && *stored.ReadText())
        return -1;
    const int left = FindTextColumnLeft(column, row);
    if (left < 0)
        return -1;
    CVGCell source;
    GetEffectiveCell(left, row, &source);
    return TypeOfCell(&source)->CanOverflow(&source) ? left : -1;
}

bool CVGCtrl::TextMayRunOn(int column, int row)
{
    // The last column has no right neighbour, so it never runs on.
    if (!RowShowsOverflow(column, row) || column + 1 >= m_pInfo->m_columnCount)
        return false;
    CVGCell neighbour;
    GetStoredCell(column + 1, row, &neighbour);
    if (neighbour.ReadText() && *neighbour.ReadText())
        return false;
    CVGCell old;
    GetEffectiveCell(column, row, &old);
    // This reads the drawn cell, so text that comes from defaults or formatting also counts as
    // text that can run on.
    return old.ReadText() && *old.ReadText() && TypeOfCell(&old)->CanOverflow(&old);
}

// ComputeCellRect widens a joined cell to its whole block, so the strip starts at the block's left
// edge (withCell) or just after its right edge, and reaches the right edge of the cell area.
void CVGCtrl::InvalidateRestOfRow(int column, int row, bool withCell)
{
    RECT cell;
    if (ComputeCellRect(&column, &row, &cell) != 0)
        return;
    CRect client;
    m_cellArea.GetClientRect(&client);
    const CRect rest(withCell ? cell.left : cell.right, cell.top, client.right, cell.bottom);
    // FALSE leaves the background unerased when the strip is repainted.
    if (!rest.IsRectEmpty())
        m_cellArea.InvalidateRect(&rest, FALSE);
}

// Performs a read-modify-write on the stored cell, so each setter changes one property and no
// defaults or formatting are written back into the source. This uses m_scratchCell, the same cell
// GetCellText returns text from.
template <typename Change>
int CVGCtrl::ChangeStoredCell(int column, int row, Change change)
{
    // Because the scratch cell is shared, it is reset fully before every read.
    m_scratchCell.ResetAll();
    GetStoredCell(column, row, &m_scratchCell);
    change(m_scratchCell);
    StoreCell(column, row, &m_scratchCell);
    return 0;
}

int CVGCtrl::SetCellText(int column, int row, LPCWSTR text)
{
    return ChangeStoredCell(column, row, [text](CVGCell& cell) { cell.PutText(text); });
}

int CVGCtrl::SetCellAlignment(int column, int row, short alignment)
{
    return ChangeStoredCell(column, row, [alignment](CVGCell& cell) { cell.PutAlignment(alignment); });
}

int CVGCtrl::SetCellTypeIndex(int column, int row, int index)
{
    return ChangeStoredCell(column, row, [index](CVGCell& cell) { cell.PutTypeIndex(index); });
}

int CVGCtrl::SetCellTypeStyle(int column, int row, int style)
{
    return ChangeStoredCell(column, row, [style](CVGCell& cell) { cell.PutTypeStyle(style); });
}

int CVGCtrl::SetCellBackColor(int column, int row, COLORREF colour)
{
    return ChangeStoredCell(column, row, [colour](CVGCell& cell) { cell.PutBackColor(colour); });
}

int CVGCtrl::SetCellTextColor(int column, int row, COLORREF colour)
{
    return ChangeStoredCell(column, row, [colour](CVGCell& cell) { cell.PutTextColor(colour); });
}

int CVGCtrl::SetCellFontPtr(int column, int row, CFont* font)
{
    return ChangeStoredCell(column, row, [font](CVGCell& cell) { cell.PutFont(font); });
}

int CVGCtrl::SetCellFont(int column, int row, int fontIndex)
{
    // The font is looked up by index with FontAt, and the resulting pointer is stored as is.
    return SetCellFontPtr(column, row, FontAt(fontIndex));
}

// Returns the drawn text, including defaults and formatting, or an empty string when the cell has
// none. The pointer lives in m_scratchCell and stays valid only until the next call that refills
// that cell, such as any SetCell setter.
LPCWSTR CVGCtrl::GetCellText(int column, int row)
{
    GetEffectiveCell(column, row, &m_scratchCell);
    const LPCWSTR text = m_scratchCell.ReadText();
    return text ? text : L"";
}

int CVGCtrl::CopyCellText(int column, int row, CString* text)
{
    // The text is copied straight away, so the caller's string does not depend on the scratch
    // cell.
    if (text)
        *text = GetCellText(column, row);
    return 0;
}

int CVGCtrl::GetHeadingDefaultCell(CVGCell* cell)
{
    cell->ReplaceFrom(&m_pInfo->m_headingDefaultCell);
    return 0;
}

int CVGCtrl::SetHeadingDefaultCell(const CVGCell* cell)
{
    m_pInfo->m_headingDefaultCell.ReplaceFrom(cell);
    return 0;
}

// A column without a default cell leaves *cell untouched and still returns 0. Heading columns and
// columns past the last return 1.
int CVGCtrl::GetColumnDefaultCell(int column, CVGCell* cell)
{
    if (column < 0 || column >= m_pInfo->m_columnCount)
        return 1;
    if (const CVGCell* defaultCell = m_pInfo->m_columns[static_cast<size_t>(column)].defaultCell.get())
        cell->ReplaceFrom(defaultCell);
    return 0;
}

int CVGCtrl::SetColumnDefaultCell(int column, const CVGCell* cell)
{
    if (column < 0 || column >= m_pInfo->m_columnCount)
        return 1;
    // The default cell is created on the first set, and later sets replace its contents in place.
    auto& defaultCell = m_pInfo->m_columns[static_cast<size_t>(column)].defaultCell;
    if (!defaultCell)
        defaultCell = std::make_unique<CVGCell>();
    defaultCell->ReplaceFrom(cell);
    return 0;
}

CVGCellType* CVGCtrl::TypeOfCell(const CVGCell* cell)
{
    // A cell without a type index uses cell type 0.
    return CellTypeAt(cell->HasProperty(VGCELL_TYPEINDEX) ? cell->ReadTypeIndex() : 0);
}

// Scans stored cells leftward, starting from column - 1 (clamped to the last column), and returns
// the first one with non-empty text, or -1 if none has any. For example, column 5 with text in
// columns 1 and 3 gives 3. Defaults do not count here.
int CVGCtrl::FindTextColumnLeft(int column, int row)
{
    CVGCell stored;
    for (int left = std::min(column, m_pInfo->m_columnCount) - 1; left >= 0; --left) {
        GetStoredCell(left, row, &stored);
        const LPCWSTR text = stored.ReadText();
        if (text && *text)
            return left;
    }
    return -1;
}

CVGCellType* CVGCtrl::CellTypeOfCell(int column, int row)
{
    // This fills m_typeCell rather than m_scratchCell, so calling it while a setter is in progress
    // does not overwrite that setter's cell.
    GetEffectiveCell(column, row, &m_typeCell);
    return TypeOfCell(&m_typeCell);
}

// ---- Counts and sizes ----

int CVGCtrl::SetColumnCount(int count, int repaint)
{
    if (VGLayout::SetColumnRecordCount(*m_pInfo, count) != 0)
        return 1;
    // Once columns exist, a grid with no current column moves to column 0.
    if (m_pInfo->m_currentColumn < 0 && count > 0)
        MoveToColumn(0);
    // Without a repaint, only the layout is brought up to date.
    if (m_pInfo->m_painting && repaint)
        RepaintAll();
    else
        CatchUpLayout();
    return 0;
}

int CVGCtrl::SetRowCount(int count, int repaint)
{
    CVGGridInfo& info = *m_pInfo;
    // The top row is saved before the change, so that Synchronise is called only when the new
    // count and the recomputed largest top row have moved it.
    const int topRow = info.m_topRow;
    if (VGLayout::SetRowRecordCount(info, count) != 0)
        return 1;
    VGLayout::UpdateLargestTopRow(info);
    CatchUpLayout();
    if (info.m_topRow != topRow)
        Synchronise();
    if (info.m_currentRow < 0 && count > 0)
        MoveToRow(0);
    if (info.m_painting && repaint)
        RepaintAll();
    return 0;
}

int CVGCtrl::SetUniformHeights(int on)
{
    const int result = VGLayout::SetUniformHeights(*m_pInfo, on);
    CatchUpLayout();
    return result;
}

int CVGCtrl::QueryColumnWidth(int column) const
{
    return VGLayout::ColumnWidth(*m_pInfo, column);
}

int CVGCtrl::QueryColumnWidthEx(int column, int* width) const
{
    return VGLayout::ColumnWidthEx(*m_pInfo, column, width);
}

int CVGCtrl::QueryRowHeight(int row) const
{
    return VGLayout::RowHeight(*m_pInfo, row);
}

int CVGCtrl::ResizeColumn(int column, int width)
{
    CVGGridInfo& info = *m_pInfo;
    // Negative columns are side-heading columns, so their width is set through the heading setter.
    if (column < 0)
        return SetSideHeadingColumnWidth(column, width);
    if (column >= info.m_columnCount)
        return 1;
    // The hooks below run only while the window is visible and painting. Each shown row's cell
    // type, and then OnColumnResized, may change width through the pointer, so the stored width
    // can differ from the one asked for.
    if (m_hWnd && IsWindowVisible() && info.m_painting) {
        for (int row = info.m_topRow; row <= info.m_bottomRow && row < info.m_rowCount; ++row)
            CellTypeOfCell(column, row)->OnCellWidthChanged(column, row, &width);
        OnColumnResized(column, &width);
    }
    const int result = VGLayout::StoreColumnWidth(info, column, width);
    CatchUpLayout();
    return result;
}

int CVGCtrl::ResizeRow(int row, int height)
{
    CVGGridInfo& info = *m_pInfo;
    if (row < 0)
        return SetTopHeadingRowHeight(row, height);
    if (row >= info.m_rowCount)
        return 1;
    // This mirrors ResizeColumn: each shown column's cell type, and then OnRowResized, may adjust
    // height before it is stored.
    if (m_hWnd && IsWindowVisible() && info.m_painting) {
        for (int column = info.m_leftColumn; column <= info.m_rightColumn && column < info.m_columnCount; ++column)
            CellTypeOfCell(column, row)->OnCellHeightChanged(column, row, &height);
        OnRowResized(row, &height);
    }
    const int result = VGLayout::StoreRowHeight(info, row, height);
    CatchUpLayout();
    return result;
}

int CVGCtrl::SetSideHeadingColumnWidth(int column, int width)
{
    const int result = VGLayout::SetSideHeadingColumnWidth(*m_pInfo, column, width);
    // The layout is recalculated only when the setting succeeded.
    if (result == 0)
        RecalcLayout();
    return result;
}

int CVGCtrl::SetTopHeadingRowHeight(int row, int height)
{
    const int result = VGLayout::SetTopHeadingRowHeight(*m_pInfo, row, height);
    if (result == 0)
        RecalcLayout();
    return result;
}

int CVGCtrl::SetSideHeadingWidth(int width)
{
    const int result = VGLayout::SetSideHeadingWidth(*m_pInfo, width);
    if (result == 0)
        RecalcLayout();
    return result;
}

int CVGCtrl::SetTopHeadingHeight(int height)
{
    const int result = VGLayout::SetTopHeadingHeight(*m_pInfo, height);
    if (result == 0)
        RecalcLayout();
    return result;
}

int CVGCtrl::SetFrozenColumnCount(int count)
{
    if (VGLayout::SetFrozenColumnCount(*m_pInfo, count) != 0)
        return 1;
    // The largest left column is recomputed after the frozen count changes and before the layout
    // catches up; SetFrozenRowCount does the same for the top row.
    VGLayout::UpdateLargestLeftColumn(*m_pInfo);
    CatchUpLayout();
    return 0;
}

int CVGCtrl::SetFrozenRowCount(int count)
{
    if (VGLayout::SetFrozenRowCount(*m_pInfo, count) != 0)
        return 1;
    VGLayout::UpdateLargestTopRow(*m_pInfo);
    CatchUpLayout();
    return 0;
}

int CVGCtrl::MoveColumn(int from, int to, int before)
{
    // The record move happens without a layout catch-up or a repaint here.
    return VGLayout::MoveColumnRecord(*m_pInfo, from, to, before);
}

// ---- Joins and rectangles ----

int CVGCtrl::FindJoinBlock(int* column, int* row, int* endColumn, int* endRow)
{
    if (!m_pInfo->m_joinedCells)
        return 1;
    GetEffectiveCell(*column, *row, &m_joinCell);
    int origin = 0, columnOffset = 0, rowOffset = 0;
    if (!m_joinCell.HasProperty(VGCELL_JOIN) || m_joinCell.ReadJoin(&origin, &columnOffset, &rowOffset) != 0)
        return 2;
    if (!origin) {
        *column += columnOffset;
        *row += rowOffset;
        GetEffectiveCell(*column, *row, &m_joinCell);
        // If the cell reached there is not an origin, the block shrinks to that single cell.
        // Negative extents are clamped to 0 below.
        if (m_joinCell.ReadJoin(&origin, &columnOffset, &rowOffset) != 0 || !origin)
            columnOffset = rowOffset = 0;
    }
    *endColumn = *column + std::max(0, columnOffset);
    *endRow = *row + std::max(0, rowOffset);
    return 0;
}

int CVGCtrl::FindJoinOrigin(int* column, int* row, CVGCell* cell)
{
    int endColumn = 0, endRow = 0;
    // On success, column and row now name the origin and cell holds the origin's drawn cell. Error
    // codes pass through unchanged and leave cell unfilled.
    const int result = FindJoinBlock(column, row, &endColumn, &endRow);
    if (result != 0)
        return result;
    GetEffectiveCell(*column, *row, cell);
    return 0;
}

int CVGCtrl::ComputeCellRect(int* column, int* row, RECT* rect)
{
    // Side headings are tested first, so a corner cell, where both column and row are negative, is
    // measured by the side heading.
    if (*column < 0)
        return m_sideHeading.ComputeHeadingCellRect(column, row, rect) != 0 ? 0 : 0;
    if (*row < 0)
        return m_topHeading.ComputeHeadingCellRect(column, row, rect) != 0 ? 0 : 0;
    int endColumn = *column, endRow = *row;
    if (m_pInfo->m_joinedCells) {
        int startColumn = *column, startRow = *row;
        // A joined cell moves column and row to the block's origin and spans the whole block; an
        // unjoined cell keeps its own single rectangle.
        if (FindJoinBlock(&startColumn, &startRow, &endColumn, &endRow) == 0) {
            *column = startColumn;
            *row = startRow;
        } else {
            endColumn = *column;
            endRow = *row;
        }
    }
    VGLayout::CellSpanRect(*m_pInfo, *column, *row, endColumn, endRow, rect);
    return 0;
}

int CVGCtrl::HitTestCell(int x, int y, int* column, int* row, RECT* rect)
{
    if (VGLayout::HitTestCell(*m_pInfo, x, y, column, row, rect) != 0)
        return 1;
    if (m_pInfo->m_joinedCells) {
        int startColumn = *column, startRow = *row, endColumn = 0, endRow = 0;
        // A hit inside a join block reports the origin and the rectangle of the whole block.
        if (FindJoinBlock(&startColumn, &startRow, &endColumn, &endRow) == 0) {
            *column = startColumn;
            *row = startRow;
            VGLayout::CellSpanRect(*m_pInfo, startColumn, startRow, endColumn, endRow, rect);
        }
    }
    return 0;
}

int CVGCtrl::ComputeRangeRect(int startColumn, int startRow, int endColumn, int endRow, RECT* rect)
{
    VGLayout::RangeRect(*m_pInfo, startColumn, startRow, endColumn, endRow, rect);
    return 0;
}

int CVGCtrl::RequestRowsPastEnd(int row)
{
    const int count = m_pInfo->m_rowCount;
    // This is the number of rows needed to reach row: with 10 rows, a request for row 12 gives 3.
    const int past = row - count + 1;
    int added = 0;
    // The sheet's source is asked first, then the control's hook. Both receive the same added
    // pointer, and its final value is returned.
    if (CVGDataSource* source = m_pInfo->m_pDataSource)
        source->OnPastLastRow(count, past, &added);
    OnPastLastRow(count, past, &added);
    return added;
}

// ---- Fitting ----

int CVGCtrl::FitColumnsToWidth(int first, int last)
{
    CVGGridInfo& info = *m_pInfo;
    CRect area;
    // Without a cell-area window, the stored cell-area size is used instead.
    if (m_cellArea.GetSafeHwnd())
        m_cellArea.GetClientRect(&area);
    else
        area = CRect(0, 0, info.m_cellAreaWidth, info.m_cellAreaHeight);
    std::vector<int> widths;
    if (VGLayout::FitColumnWidths(info, first, last, area.Width(), &widths) != 0)
        return 1;
    const int painting = info.m_painting;
    // Painting is forced on during the resizes, so ResizeColumn runs its cell-type and
    // OnColumnResized hooks whenever the window is visible. The saved value is restored afterwards
    // and is followed by a full repaint.
    info.m_painting = 1;
    if (!painting)
        RecalcLayout();
    for (int column = first; column <= last; ++column)
        ResizeColumn(column, widths[static_cast<size_t>(column - first)]);
    info.m_painting = painting;
    RepaintAll();
    return 0;
}

int CVGCtrl::AutoSizeColumns(int first, int last, int rows, int flags)
{
    CVGGridInfo& info = *m_pInfo;
    const int sideColumns = static_cast<int>(info.m_sideHeadingColumnWidths.size());
    // Validation returns 1 when first lies beyond the outermost side heading, 2 when last is past
    // the last column, and 3 when the range is reversed. Every width starts at a floor of 3.
    if (first < -sideColumns)
        return 1;
    if (last >= info.m_columnCount)
        return 2;
    if (last < first)
        return 3;
    std::vector<int> best(static_cast<size_t>(last - first + 1), 3);
    const HDC screen = ::GetDC(m_hWnd);
    CDC dc;
    dc.Attach(screen);
    HGDIOBJ oldFont = nullptr;
    if (info.m_pDefaultFont && info.m_pDefaultFont->GetSafeHandle())
        oldFont = dc.SelectObject(info.m_pDefaultFont->GetSafeHandle());
    CVGCell cell;
    // Bit 1 of flags includes the top heading rows in the measurement.
    const int firstRow = (flags & 1) ? -static_cast<int>(info.m_topHeadingRowHeights.size()) : 0;
    int measured = 0;
    for (int row = firstRow; row < info.m_rowCount; ++row) {
        // Hidden rows are skipped by jumping to the next shown row, and ++row then continues from
        // there. A positive rows value caps how many rows are measured; 0 or a negative value
        // measures all of them.
        row = VGLayout::ShownRowFrom(info, row);
        if (row >= info.m_rowCount || (rows > 0 && measured >= rows))
            break;
        int height = 0;
        VGLayout::RowHeightEx(info, row, &height);
        for (int column = first; column <= last; ++column) {
            GetEffectiveCell(column, row, &cell);
            // Joined cells are skipped, so a block's text does not widen a single column.
            if (cell.HasProperty(VGCELL_JOIN) && info.m_joinedCells)
                continue;
            int width = 0;
            VGLayout::ColumnWidthEx(info, column, &width);
            SIZE size = {width, height};
            TypeOfCell(&cell)->MeasureCell(&dc, &size, &cell);
            int& widest = best[static_cast<size_t>(column - first)];
            widest = std::max<int>(widest, size.cx);
        }
        ++measured;
    }
    CRect area;
    if (m_cellArea.GetSafeHwnd())
        m_cellArea.GetClientRect(&area);
    // The cap is the cell area's width minus the vertical scrollbar, or 300 when the area width is
    // 0. For example, with a cap of 500, a widest cell of 120 gives 122 and one of 700 gives 500.
    const int cap = area.Width() == 0 ? 300 : area.Width() - info.m_vScrollWidth;
    int headingTotal = 0;
    for (int column = first; column <= last; ++column) {
        const int widest = best[static_cast<size_t>(column - first)];
        int width = widest > cap ? cap : widest + 2;
        for (int row = info.m_topRow; row <= info.m_bottomRow && row < info.m_rowCount; ++row)
            CellTypeOfCell(column, row)->OnCellWidthChanged(column, row, &width);
        OnColumnResized(column, &width);
        ResizeColumn(column, width);
        // Side-heading columns are summed so that the whole side heading is widened to fit them.
        if (column < 0)
            headingTotal += width;
    }
    if (headingTotal > 0)
        SetSideHeadingWidth(headingTotal);
    // The old font is put back, and the screen DC is detached and released before the layout is
    // recalculated.
    if (oldFont)
        dc.SelectObject(oldFont);
    dc.Detach();
    ::ReleaseDC(m_hWnd, screen);
    RecalcLayout();
    return 0;
}
