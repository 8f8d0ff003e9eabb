#include "MessagePump.h"

#include <windows.h>

namespace hostio {
namespace {

bool IsDialogWindow(HWND window) {
    wchar_t name[8] = {};
    return GetClassNameW(window, name, 8) == 6 && lstrcmpW(name, L"#32770") == 0;
}

}  // namespace

bool PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Taken again at once by the next look: whoever pumps stops here, or it would spin.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        // Tab and Shift+Tab go to the dialog navigation of their top-level dialog, as in a modal
        // loop, so that the focus moves during the wait. Every other key is dispatched as it is:
        // Return and Escape would press the dialog's OK or Cancel (a window's own key filters, which
        // keep them from that, are not run here), and that must not happen inside a library's call.
        const bool tab = (message.message == WM_KEYDOWN || message.message == WM_KEYUP || message.message == WM_CHAR) &&
                         message.wParam == VK_TAB;
        const HWND top = tab && message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        if (top != nullptr && IsDialogWindow(top) && IsDialogMessageW(top, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

// The time is measured as a difference of tick counts, which stays right across the 49.7-day
// wrap, and the thread sleeps between messages instead of polling the queue.
void PumpWait(uint32_t milliseconds) {
    const DWORD start = GetTickCount();
    bool pumping = PumpMessages();
    for (DWORD elapsed = GetTickCount() - start; elapsed < milliseconds; elapsed = GetTickCount() - start) {
        if (!pumping) {
            Sleep(milliseconds - elapsed);
            continue;
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        pumping = PumpMessages();
    }
}

}  // namespace hostio
