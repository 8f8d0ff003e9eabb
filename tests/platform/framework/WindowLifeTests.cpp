// A window object's life: creation, subclassing an existing window, the handle map, timers, and
// destruction from inside the window's own handler.
#include <framework/Framework.h>
#include <support/Waiting.h>
#include <support/gui/Input.h>
#include <support/gui/Pump.h>
#include <support/gui/Windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts what it sees and lets the edit control's own procedure do the typing.
class CCountingEdit : public CEdit {
public:
    // Characters that reached OnChar while the wrapper was subclassed. Unsubclassing stops further
    // additions.
    std::wstring seen;

protected:
    void OnChar(UINT nChar, UINT, UINT) {
        seen.push_back(static_cast<wchar_t>(nChar));
        // Default hands the character to the edit's saved procedure. Without it the characters
        // would be counted but the edit would not get them through this path.
        Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingEdit, CEdit)
    ON_WM_CHAR()
END_MESSAGE_MAP()

class WindowLifeTest : public ::testing::Test {
protected:
    // A plain STATIC window with no framework object, used as the parent of the edits.
    void SetUp() override {
        host = ::CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(nullptr, host);
    }
    // Destroying the host also destroys any child edits made by MakeEdit.
    void TearDown() override { ::DestroyWindow(host); }

    HWND MakeEdit() {
        // Control id 10 is the one SubclassDlgItem looks up below.
        return ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, host,
                                 reinterpret_cast<HMENU>(10), nullptr, nullptr);
    }

    HWND host = nullptr;
};

TEST_F(WindowLifeTest, SubclassedWindowKeepsItsProcedureForDefault) {
    HWND edit = MakeEdit();
    // The class procedure is saved so the test can check that unsubclassing restores exactly this
    // value.
    auto classProcedure = ::GetWindowLongPtrW(edit, GWLP_WNDPROC);
    CCountingEdit wrapper;
    ASSERT_TRUE(wrapper.SubclassWindow(edit));
    EXPECT_NE(classProcedure, ::GetWindowLongPtrW(edit, GWLP_WNDPROC));

    support::gui::TypeText(edit, L"héllo");
    EXPECT_EQ(L"héllo", wrapper.seen);
    EXPECT_EQ(L"héllo", support::gui::WindowText(edit));

    EXPECT_EQ(edit, wrapper.UnsubclassWindow());
    EXPECT_EQ(classProcedure, ::GetWindowLongPtrW(edit, GWLP_WNDPROC));
    support::gui::TypeText(edit, L"!");
    EXPECT_EQ(L"héllo", wrapper.seen);
    EXPECT_EQ(L"héllo!", support::gui::WindowText(edit));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit));
}

TEST_F(WindowLifeTest, SubclassDlgItemFindsTheControlById) {
    HWND edit = MakeEdit();
    CCountingEdit wrapper;
    CWnd parent;
    ASSERT_TRUE(parent.Attach(host));
    EXPECT_TRUE(wrapper.SubclassDlgItem(10, &parent));
    EXPECT_EQ(edit, wrapper.m_hWnd);
    CCountingEdit second;
    // Id 10 is already wrapped by another object, so a second object is refused. No control has id
    // 11.
    EXPECT_FALSE(second.SubclassDlgItem(10, &parent));  // one object per window
    EXPECT_FALSE(second.SubclassDlgItem(11, &parent));
    wrapper.UnsubclassWindow();
    // Detach first, so that parent no longer holds host when it is destroyed. TearDown destroys
    // the window itself.
    parent.Detach();
}

TEST_F(WindowLifeTest, FromHandleWrapsForeignWindowsUntilIdle) {
    HWND edit = MakeEdit();
    // FromHandle makes a temporary wrapper that repeated calls return again. It is not in the
    // permanent map, and AfxDeleteTempObjects frees it.
    CWnd* temporary = CWnd::FromHandle(edit);
    ASSERT_NE(nullptr, temporary);
    EXPECT_EQ(edit, temporary->m_hWnd);
    EXPECT_EQ(temporary, CWnd::FromHandle(edit));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(edit));
    AfxDeleteTempObjects();
    EXPECT_TRUE(::IsWindow(edit));  // dropping the wrapper leaves the window alone

    CCountingEdit permanent;
    permanent.SubclassWindow(edit);
    // Once subclassed, FromHandle returns the permanent object instead of a temporary one.
    EXPECT_EQ(&permanent, CWnd::FromHandle(edit));
    permanent.UnsubclassWindow();
}

// Deletes itself when its window goes, which it destroys from its own click handler.
class CSelfClosingWindow : public CWnd {
public:
    // Static because the object deletes itself and cannot be inspected afterwards. The test resets
    // it before use.
    static int deleted;
    ~CSelfClosingWindow() override { ++deleted; }

protected:
    void OnLButtonDown(UINT, CPoint) { DestroyWindow(); }
    // delete this requires a heap object, which is why the test creates it with new.
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};
int CSelfClosingWindow::deleted = 0;

BEGIN_MESSAGE_MAP(CSelfClosingWindow, CWnd)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(WindowLifeTest, DestroyingTheWindowInsideItsOwnHandlerIsSafe) {
    CSelfClosingWindow::deleted = 0;
    auto* window = new CSelfClosingWindow;
    ASSERT_TRUE(window->CreateEx(0, nullptr, L"self", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    HWND hwnd = window->m_hWnd;
    support::gui::Click(hwnd, POINT{10, 10});
    EXPECT_EQ(1, CSelfClosingWindow::deleted);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hwnd));
}

// Refuses creation in OnCreate: CreateEx fails and the object is told the window is gone.
class CRefusingWindow : public CWnd {
public:
    bool sawNcDestroy = false;

protected:
    // Returning -1 makes CreateEx fail. PostNcDestroy still runs, and this stack object only
    // records it instead of deleting itself.
    int OnCreate(LPCREATESTRUCT) { return -1; }
    void PostNcDestroy() override { sawNcDestroy = true; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingWindow, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(WindowLifeTest, CreationRefusedInOnCreateFailsCleanly) {
    CRefusingWindow window;
    EXPECT_FALSE(window.CreateEx(0, nullptr, L"no", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
    EXPECT_EQ(nullptr, window.m_hWnd);
    EXPECT_TRUE(window.sawNcDestroy);
}

class CTickingWindow : public CWnd {
public:
    int ticks[3] = {0, 0, 0};

protected:
    void OnTimer(UINT_PTR id) {
        // The bound keeps ticks in range for unexpected ids. Timer 2 kills itself on its first
        // tick, so ticks[2] stays 1.
        if (id < 3) ++ticks[id];
        if (id == 2) KillTimer(2);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTickingWindow, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(WindowLifeTest, TimersFireDuringAPumpedWait) {
    CTickingWindow window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"timer", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
    window.SetTimer(1, 10);
    window.SetTimer(2, 10);
    EXPECT_TRUE(support::gui::PumpUntil([&] { return window.ticks[1] >= 3; }, support::ScaledMs(5000)));
    EXPECT_EQ(1, window.ticks[2]);  // killed by its own first tick
    window.KillTimer(1);
    int stopped = window.ticks[1];
    // After KillTimer(1), pumping for 60 more must not raise the count, because no tick of timer 1
    // arrives after the kill.
    support::gui::PumpFor(60);
    EXPECT_EQ(stopped, window.ticks[1]);
    window.DestroyWindow();
}

}  // namespace

namespace {

// Keeps its vertical scrolling in a scroll-bar control beside its content.
class CWindowWithBarControl : public CWnd {
public:
    CScrollBar bar;
    // Returning the control for SB_VERT sends the window's vertical scroll calls to that control.
    // Null for any other bar leaves those on the window's own bars.
    CScrollBar* GetScrollBarCtrl(int nBar) const override {
        return nBar == SB_VERT ? const_cast<CScrollBar*>(&bar) : nullptr;
    }
};

TEST_F(WindowLifeTest, ScrollOperationsUseTheWindowsScrollBarControl) {
    CWindowWithBarControl window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0));
    ASSERT_TRUE(window.bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(180, 0, 196, 150), &window, 6));
    SCROLLINFO info = {};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 0;
    window.SetScrollInfo(SB_VERT, &info);
    window.SetScrollPos(SB_VERT, 40);
    EXPECT_EQ(40, window.bar.GetScrollPos());
    EXPECT_EQ(40, window.GetScrollPos(SB_VERT));
    // The limit is nMax - nPage + 1 = 99 - 10 + 1 = 90.
    EXPECT_EQ(90, window.GetScrollLimit(SB_VERT));
    EXPECT_EQ(0, ::GetScrollPos(window.m_hWnd, SB_VERT));  // the window's own bar is untouched
    window.DestroyWindow();
}

}  // namespace

namespace {

class CHintLikeWindow : public CWnd {
public:
    int paints = 0;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        ++paints;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHintLikeWindow, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(WindowLifeTest, ClassNamingTheFrameworkProcedureFallsBackToTheDefault) {
    WNDCLASSW wc = {};
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    // The class names AfxWndProc directly, and the framework object is still attached on CreateEx.
    // Messages with no map entry, such as WM_SETTEXT, go to the default procedure.
    wc.lpfnWndProc = AfxWndProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // The system colour index plus one, as a window class takes a colour in place of a brush
    // handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1);
    wc.lpszClassName = L"FrameworkTests.Hint";
    ASSERT_TRUE(AfxRegisterClass(&wc));
    CHintLikeWindow window;
    ASSERT_TRUE(window.CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"FrameworkTests.Hint", L"", WS_POPUP | WS_BORDER,
                                CRect(0, 0, 80, 20), nullptr, 0));
    window.SetWindowText(L"tip text");  // handled by the default procedure
    EXPECT_EQ(L"tip text", support::gui::WindowText(window.m_hWnd));
    window.ShowWindow(SW_SHOWNOACTIVATE);
    // UpdateWindow sends WM_PAINT straight away when the window needs painting, so the count rises
    // without pumping.
    window.UpdateWindow();
    EXPECT_GE(window.paints, 1);
    window.DestroyWindow();
    EXPECT_EQ(nullptr, window.m_hWnd);
}

}  // namespace

namespace {

// Follows a drag as a splitter would: capture on press, moves while captured, release.
class CDragRecorder : public CWnd {
public:
    CPoint pressed;
    CPoint released;
    int movesWhileCaptured = 0;

protected:
    void OnLButtonDown(UINT, CPoint point) {
        pressed = point;
        // Capture keeps the mouse messages coming to the bar after the pointer leaves its 10-pixel
        // width.
        SetCapture();
    }
    void OnMouseMove(UINT, CPoint) {
        // Only moves while the bar holds capture are counted.
        if (GetCapture() == this) ++movesWhileCaptured;
    }
    void OnLButtonUp(UINT, CPoint point) {
        released = point;
        ::ReleaseCapture();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDragRecorder, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

TEST_F(WindowLifeTest, InputAtAPointReachesTheChildUnderItAndFollowsCapture) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"frame", WS_POPUP | WS_VISIBLE, CRect(50, 50, 350, 250), nullptr, 0));
    CDragRecorder bar;
    // The bar spans x 100 to 110 in frame coordinates. The press at frame (105, 50) is bar (5,
    // 50), and the release at (205, 60) is bar (105, 60).
    ASSERT_TRUE(bar.Create(nullptr, L"", WS_CHILD | WS_VISIBLE, CRect(100, 0, 110, 200), &frame, 1));
    support::gui::DragAt(frame.m_hWnd, POINT{105, 50}, POINT{205, 60});
    EXPECT_EQ(CPoint(5, 50), bar.pressed);
    EXPECT_EQ(CPoint(105, 60), bar.released);  // outside the bar, still its own coordinates
    EXPECT_GE(bar.movesWhileCaptured, 4);  // moving the pointer itself adds its own moves
    frame.DestroyWindow();
}

}  // namespace
