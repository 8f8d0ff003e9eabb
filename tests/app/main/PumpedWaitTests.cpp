// The program's own pumped wait: whole seconds while the thread's messages are dispatched, and a
// quit message left for the loop that owns it.
#include "main/Vorel_TAP_Test3Dlg.h"
#include "support/gui/Seams.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(PumpedWait, QuitEndsTheWaitAndStaysQueuedForItsLoop) {
    ::PostQuitMessage(7);
    const DWORD start = ::GetTickCount();
    EXPECT_FALSE(CVorel_TAP_Test3Dlg::WaitSecondsPumped(5));
    EXPECT_LT(::GetTickCount() - start, 2000u) << "no spinning on the quit until the time is up";
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
}

TEST(PumpedWait, OtherMessagesAreDispatchedWhileWaiting) {
    ::PostThreadMessageW(::GetCurrentThreadId(), WM_APP, 0, 0);
    EXPECT_TRUE(CVorel_TAP_Test3Dlg::WaitSecondsPumped(1));
    MSG msg;
    EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE)) << "taken from the queue";
}

// The calendar clock steps back an hour half a second into the wait (the operator sets it, or the
// time service does): the wait still ends a second after it began. A wait that held on would be
// ended by the quit posted five seconds in.
support::gui::FakeClock* g_steppedClock = nullptr;

void CALLBACK StepTheClockBack(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    g_steppedClock->Advance(-3600);
}

void CALLBACK QuitTheWait(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    ::PostQuitMessage(0);
}

TEST(PumpedWait, AClockSteppedBackDoesNotHoldTheWait) {
    support::gui::FakeClock clock(_time64(nullptr));
    g_steppedClock = &clock;
    ::SetTimer(nullptr, 0, 500, &StepTheClockBack);
    const UINT_PTR quit = ::SetTimer(nullptr, 0, 5000, &QuitTheWait);
    EXPECT_TRUE(CVorel_TAP_Test3Dlg::WaitSecondsPumped(1));
    ::KillTimer(nullptr, quit);
    g_steppedClock = nullptr;
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace
