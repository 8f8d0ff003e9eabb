/*
 * A dialog that only shows a fixed table: each model's required FPGA, firmware and AP versions,
 * one model per grid row under a heading row. OnInitDialog fills the grid, then FitTable grows the
 * grid to its whole table and the dialog around the grid and its OK button. Retext replaces the
 * title and two column headings with the caller's texts. PreTranslateMessage lets Return and
 * Escape close it.
 */
#include "info/SysReqDialog.h"

#include "info/PanelGrid.h"

#include <algorithm>

namespace {

constexpr short kCentred = 4;
constexpr LPCWSTR kHeadings[SysReqDialog::kColumns] = {L"Model", L"FPGA", L"Firmware", L"AP"};

}  // namespace

// Pixel widths of the four columns, 272 in all.
const int SysReqDialog::kColumnWidths[kColumns] = {60, 60, 92, 60};

// One row per model, its columns in the order of kHeadings.
const LPCWSTR SysReqDialog::kRequirements[kModels][kColumns] = {
    {L"Brevix-C", L"v1.3b004", L"v0.9b010", L"v1.1b012"},
    {L"Brevix-A", L"v1.3b004", L"v0.9b012", L"v1.1b012"},
    {L"Brevix-H", L"v0.9b043", L"v0.1b007", L"v1.1b012"},
};

SysReqDialog::SysReqDialog(CWnd* pParent) : CDialog(IDD, pParent) {}

void SysReqDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL SysReqDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const CRect place = info::ControlRect(*this, IDC_INFO_REQUIREMENTS_GRID);
    requirementsGrid.AttachToDialogItem(IDC_INFO_REQUIREMENTS_GRID, this);
    requirementsGrid.MoveWindow(&place);
    requirementsGrid.ShowWindow(SW_SHOW);

    requirementsGrid.SetColumnCount(kColumns, FALSE);
    requirementsGrid.SetRowCount(kModels, FALSE);
    // The side heading column gets width 0, so only the four value columns show.
    requirementsGrid.ResizeColumn(-1, 0);
    for (int column = 0; column < kColumns; ++column) requirementsGrid.ResizeColumn(column, kColumnWidths[column]);
    // The last model's row keeps the grid's default height.
    requirementsGrid.ResizeRow(-1, kHeadingHeight);
    requirementsGrid.ResizeRow(0, kRowHeight);
    requirementsGrid.ResizeRow(1, kRowHeight);
    for (int column = 0; column < kColumns; ++column) {
        requirementsGrid.SetCellAlignment(column, -1, kCentred);
        // The heading row (-1) carries the column titles.
        requirementsGrid.SetCellText(column, -1, kHeadings[column]);
    }
    for (int row = 0; row < kModels; ++row)
        for (int column = 0; column < kColumns; ++column)
            requirementsGrid.SetCellText(column, row, kRequirements[row][column]);
    // The table must be fitted last, since its shortfall is measured from the widths and heights
    // set above.
    FitTable();
    return TRUE;
}

BOOL SysReqDialog::PreTranslateMessage(MSG* pMsg) {
    // The window only shows: Return and Escape close it wherever its focus is (the grid, which asks
    // for every key, would take both).
    const bool mine = pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd);
    if (mine && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        if (pMsg->wParam == VK_RETURN) OnOK(); else OnCancel();
        // Returning TRUE keeps the key from reaching the grid.
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void SysReqDialog::FitTable() {
    // The grid grows to the whole table, the window to the grid, and OK keeps its place below the
    // grid.
    const CSize more = info::TableShortfall(requirementsGrid);
    const int moreWidth = more.cx, moreHeight = more.cy;
    if (moreWidth == 0 && moreHeight == 0) return;

    // The margins and the gap are measured before anything moves, so the grown window keeps them.
    CRect grid = info::ControlRect(*this, IDC_INFO_REQUIREMENTS_GRID);
    const CRect ok = info::ControlRect(*this, IDOK);
    CRect client;
    GetClientRect(&client);
    const int rightMargin = client.right - std::max(grid.right, ok.right);
    const int gapBelowGrid = ok.top - grid.bottom;
    const int bottomMargin = client.bottom - ok.bottom;

    grid.right += moreWidth;
    grid.bottom += moreHeight;
    requirementsGrid.MoveWindow(&grid);
    // The window never gets narrower. For example, with a client right edge of 300, a grid right
    // edge of 280, an OK button right edge of 270 and a shortfall of 23, rightMargin is 20 and the
    // new right edge is max(300, 323), which is 323. OK's right edge then lands at 303.
    const int right = std::max(client.right, grid.right + rightMargin);
    const int okTop = grid.bottom + gapBelowGrid;
    if (CWnd* button = GetDlgItem(IDOK))
        button->MoveWindow(right - rightMargin - ok.Width(), okTop, ok.Width(), ok.Height());
    CRect window;
    GetWindowRect(&window);
    // The window's outer size grows by as much as the client area must, so its border and caption
    // stay the same.
    SetWindowPos(nullptr, 0, 0, window.Width() + (right - client.right),
                 window.Height() + (okTop + ok.Height() + bottomMargin - client.bottom),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SysReqDialog::Retext(LPCWSTR title, LPCWSTR platformTitle, LPCWSTR modelHeading, LPCWSTR firmwareHeading) {
    SetWindowText(title);
    SetDlgItemText(IDC_INFO_REQUIREMENTS_TITLE, platformTitle);
    // Only the model (0) and firmware (2) headings are retexted; FPGA and AP keep their texts.
    requirementsGrid.SetCellText(0, -1, modelHeading);
    requirementsGrid.SetCellText(2, -1, firmwareHeading);
    // The whole grid is repainted so the new headings show.
    requirementsGrid.RepaintAll();
}
