/*
 * Paints a bitmap resource onto a static control with one colour keyed out, so the parent's
 * drawing shows through around it. OnPaint lets the static paint first, then blits the bitmap at
 * the top-left corner with TransparentBlt. The erase and reflected colour handlers leave the
 * background unpainted. SetBitmap stores the resource ID for OnPaint and BitmapSize, which each
 * load the bitmap anew.
 */
#include "picture/TransparentPicture.h"

BEGIN_MESSAGE_MAP(CTransparentPicture, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CTransparentPicture::SetBitmap(UINT nIDResource) {
    // The static itself must draw no picture of its own: this control paints the bitmap.
    if (GetSafeHwnd() != nullptr) ModifyStyle(0x000E, 0);
    // Repaints only when the ID changes; before the window exists the ID is just stored for its
    // first paint.
    const bool changed = nIDResource != m_bitmapId;
    m_bitmapId = nIDResource;
    if (GetSafeHwnd() != nullptr && changed) Invalidate();
}

CSize CTransparentPicture::BitmapSize() const {
    if (m_bitmapId == 0) return CSize(0, 0);
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(m_bitmapId), RT_BITMAP);
    CBitmap bitmap;
    BITMAP info = {};
    if (!bitmap.Attach(::LoadBitmapW(module, MAKEINTRESOURCEW(m_bitmapId))) ||
        bitmap.GetObject(sizeof info, &info) == 0)
        return CSize(0, 0);
    return CSize(info.bmWidth, info.bmHeight);
}

void CTransparentPicture::OnPaint() {
    // The static's own painting runs first, so the bitmap is drawn over it through a separate
    // client DC.
    Default();
    if (m_bitmapId == 0) return;
    HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCEW(m_bitmapId), RT_BITMAP);
    HBITMAP bitmap = ::LoadBitmapW(module, MAKEINTRESOURCEW(m_bitmapId));
    if (bitmap == nullptr) return;
    BITMAP info = {};
    ::GetObjectW(bitmap, sizeof info, &info);
    HDC screen = ::GetDC(nullptr);
    // The screen DC is needed only to make a compatible memory DC, so it is released at once.
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ previous = ::SelectObject(memory, bitmap);
    HDC client = ::GetDC(m_hWnd);
    ::TransparentBlt(client, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, info.bmWidth, info.bmHeight, kTransparentColor);
    ::ReleaseDC(m_hWnd, client);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    ::DeleteObject(bitmap);
}

// Returning TRUE with nothing painted marks the background erased and leaves what lies behind
// visible.
BOOL CTransparentPicture::OnEraseBkgnd(CDC* pDC) {
    pDC->SetBkMode(TRANSPARENT);
    pDC->SelectStockObject(NULL_BRUSH);
    return TRUE;
}

HBRUSH CTransparentPicture::CtlColor(CDC* pDC, UINT) {
    pDC->SetBkMode(TRANSPARENT);
    // The null brush makes the static paint no background of its own.
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}
