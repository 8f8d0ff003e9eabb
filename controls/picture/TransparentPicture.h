// A static control that paints a bitmap resource over whatever lies behind it, the colour
// RGB(140, 0, 140) of the bitmap left out.
#pragma once

#include <framework/Framework.h>

class CTransparentPicture : public CStatic {
public:
    static constexpr COLORREF kTransparentColor = RGB(140, 0, 140);

    void SetBitmap(UINT nIDResource);
    UINT BitmapId() const { return m_bitmapId; }
    // The bitmap's size in pixels (0 x 0 without one): the size the control needs to show it whole,
    // whatever the dialog units of its template come to in the dialog's font.
    CSize BitmapSize() const;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

private:
    UINT m_bitmapId = 0;

    DECLARE_MESSAGE_MAP()
};
