/*
 * Helpers that lay out the information panels' grids and pictures in a panel's client coordinates.
 * ControlRect and RectIn turn a window's screen rectangle into those coordinates, and the placing,
 * fitting and growing code builds on them. PlaceLabelledGrid sets up a one-column grid whose row
 * labels sit in the side heading, and PlaceIdentityGrid gives it the identity labels.
 * TableShortfall measures how much a grid's cell area lacks for its whole table, which GrowToTable
 * and callers such as SysReqDialog::FitTable then add. FitPicture and GrowToChildren fit pictures
 * to their bitmaps and grow the panel around its children.
 */
#include "info/PanelGrid.h"

#include <algorithm>

namespace info {
namespace {

constexpr int kFontHeight = 16;
constexpr int kFontWeight = 1;

}  // namespace

const LPCWSTR kIdentityRowLabels[kIdentityRows] = {
    L"Model",      L"Agent / Customer", L"S/N", L"MAC", L"PCB Version", L"API Version", L"FPGA version",
    L"FW version", L"Manufacture Date",
};

CRect ControlRect(CWnd& dialog, int controlId) {
    CRect rect;
    if (CWnd* control = dialog.GetDlgItem(controlId)) {
        control->GetWindowRect(&rect);
        dialog.ScreenToClient(&rect);
    }
    return rect;
}

void PlaceIdentityGrid(CWnd& panel, CVGCtrl& grid, const IdentityGridLayout& layout) {
    PlaceLabelledGrid(panel, grid, layout, kIdentityRowLabels, kIdentityRows);
}

void PlaceLabelledGrid(CWnd& panel, CVGCtrl& grid, const IdentityGridLayout& layout, const LPCWSTR* labels,
                       int rowCount) {
    // The frame is read before the grid is attached and moved, so the grid takes the frame's
    // place. As an example, with a frame at left 10, top 20, right 200, bottom 300 and margins of
    // 20, the grid is placed at (12, 22) with size 180 by 280.
    const CRect frame = ControlRect(panel, layout.frameId);
    grid.AttachToDialogItem(layout.gridId, &panel);
    grid.MoveWindow(frame.left + 2, frame.top + 2, frame.right - layout.rightMargin,
                    frame.bottom - layout.bottomMargin);

    grid.SetColumnCount(1, FALSE);
    grid.SetRowCount(rowCount, FALSE);
    grid.ResizeColumn(-1, layout.sideHeadingWidth);
    grid.ResizeColumn(0, layout.valueColumnWidth);
    // The top heading row is emptied and given height 0, so only the side heading and the value
    // column show.
    grid.SetCellText(0, -1, L"");
    grid.ResizeRow(-1, 0);
    const int font = grid.RegisterFont(layout.fontFace, kFontHeight, kFontWeight);
    for (int row = 0; row < rowCount; ++row) {
        grid.ResizeRow(row, layout.rowHeight);
        grid.SetCellText(-1, row, labels[row]);
        // The side heading's cell (-1) and the value cell (0) of each row get the same alignment
        // and font.
        for (int column : {-1, 0}) {
            grid.SetCellAlignment(column, row, kVerticalCentre);
            grid.SetCellFont(column, row, font);
        }
    }
}

CSize TableShortfall(CVGCtrl& grid) {
    int width = 0, height = 0;
    // Only the indices from 0 up to each count are summed, one pixel more than their sum being
    // needed.
    for (int column = 0; column < grid.QueryColumnCount(); ++column) width += grid.QueryColumnWidth(column);
    for (int row = 0; row < grid.QueryRowCount(); ++row) height += grid.QueryRowHeight(row);
    CRect cells;
    grid.CellArea().GetClientRect(&cells);
    // A scroll bar shown beside the cells goes once the table fits: its room is the table's too.
    const auto room = [](CWnd& bar, bool across) {
        CRect place;
        bar.GetWindowRect(&place);
        // The style, not IsWindowVisible: the panel may not show yet.
        return (bar.GetStyle() & WS_VISIBLE) ? (across ? place.Height() : place.Width()) : 0;
    };
    // The vertical bar's width adds to the width and the horizontal bar's height to the height.
    // For example, columns of 272 pixels in cells 250 wide make a shortfall of 23, or 6 once a
    // visible 17-pixel vertical bar is counted.
    const int roomRight = room(grid.VScroll(), false), roomBelow = room(grid.HScroll(), true);
    return CSize(std::max(0, width + 1 - cells.Width() - roomRight), std::max(0, height + 1 - cells.Height() - roomBelow));
}

void GrowToTable(CWnd& panel, CVGCtrl& grid) {
    const CSize more = TableShortfall(grid);
    if (more.cx == 0 && more.cy == 0) return;
    CRect place;
    grid.GetWindowRect(&place);
    panel.ScreenToClient(&place);
    place.right += more.cx;
    place.bottom += more.cy;
    grid.MoveWindow(&place);
}

CRect RectIn(CWnd& panel, CWnd& window) {
    CRect rect;
    window.GetWindowRect(&rect);
    panel.ScreenToClient(&rect);
    return rect;
}

void FitPicture(CWnd& panel, CTransparentPicture& picture, CPoint least) {
    const CRect place = RectIn(panel, picture);
    const CSize size = picture.BitmapSize();
    // A bitmap with no width or height leaves the picture where and as large as it was.
    if (size.cx == 0 || size.cy == 0) return;
    // For example, a place at (5, 0) with `least` (0, 120) puts the picture at (5, 120).
    picture.MoveWindow(std::max(place.left, least.x), std::max(place.top, least.y), size.cx, size.cy);
}

void GrowToChildren(CWnd& panel) {
    CRect children;
    for (CWnd* child = panel.GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
        children.UnionRect(&children, RectIn(panel, *child));
    // With no children, or none with an area, the panel keeps its size.
    if (children.IsRectEmpty()) return;
    CRect client;
    panel.GetClientRect(&client);
    // Adding the left margin to the right edge keeps an equal margin on the right. For example,
    // children from left 8 to right 300 in a client area 290 wide grow it by 18.
    const int moreWidth = std::max<int>(0, children.right + children.left - client.right);
    const int moreHeight = std::max<int>(0, children.bottom + children.top - client.bottom);
    if (moreWidth == 0 && moreHeight == 0) return;
    CRect window;
    panel.GetWindowRect(&window);
    // The window's outer size grows by the client area's lack, so the frame's own size stays as it
    // is.
    panel.SetWindowPos(nullptr, 0, 0, window.Width() + moreWidth, window.Height() + moreHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace info
