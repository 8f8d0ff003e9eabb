#include "info/MainView.h"

#include "info/PanelGrid.h"

BEGIN_MESSAGE_MAP(CMainView, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CMainView::CMainView(CWnd* pParent) : CDialog(IDD, pParent) {}

void CMainView::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INFO_MAIN_PICTURE, picture);
    DDX_Control(pDX, IDC_INFO_MAIN_LOGO, logo);
}

BOOL CMainView::OnInitDialog() {
    CDialog::OnInitDialog();
    picture.SetBitmap(IDB_INFO_MAIN_PICTURE);
    logo.SetBitmap(IDB_INFO_LOGO);
    // Each picture takes its bitmap's size, the logo keeping below the tester the gap the template
    // leaves, and the page grows to hold them: a narrow dialog font makes the template's places
    // smaller than the pictures.
    const int gap = info::RectIn(*this, logo).top - info::RectIn(*this, picture).bottom;
    info::FitPicture(*this, picture, CPoint(0, 0));
    info::FitPicture(*this, logo, CPoint(0, info::RectIn(*this, picture).bottom + gap));
    info::GrowToChildren(*this);
    return TRUE;
}

HBRUSH CMainView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(backBrush_.GetSafeHandle());
}
