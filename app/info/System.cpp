#include "info/System.h"

#include "info/PanelGrid.h"

CSystem::CSystem(CWnd* pParent) : CDialog(IDD, pParent) {}

void CSystem::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INFO_SYSTEM_PICTURE, picture);
    DDX_Control(pDX, IDC_INFO_SYSTEM_LOGO, logo);
}

BOOL CSystem::OnInitDialog() {
    CDialog::OnInitDialog();
    picture.SetBitmap(IDB_INFO_SYSTEM_PICTURE);
    logo.SetBitmap(IDB_INFO_LOGO);

    // The grid takes the frame's right less 57 pixels as its width, the bottom less 70 as its height.
    const info::IdentityGridLayout layout = {
        IDC_INFO_SYSTEM_GRID, IDC_INFO_SYSTEM_FRAME, 57,        70, kRowHeight,
        kSideHeadingWidth,    kValueColumnWidth,     L"Arial ",
    };
    info::PlaceIdentityGrid(*this, infoGrid, layout);
    // The grid's rows and columns are pixels, the frame dialog units: with a narrow dialog font the
    // grid grows to its whole table, and the pictures keep right of it and below it.
    info::GrowToTable(*this, infoGrid);
    CRect gap(0, 0, 4, 4);
    MapDialogRect(&gap);
    const CRect grid = info::RectIn(*this, infoGrid);
    info::FitPicture(*this, picture, CPoint(grid.right + gap.right, 0));
    info::FitPicture(*this, logo, CPoint(0, grid.bottom + gap.bottom));
    info::GrowToChildren(*this);
    return TRUE;
}
