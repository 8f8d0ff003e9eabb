/*
 * Drives GUI tests with mouse and keyboard input in two ways. Most helpers post window messages
 * and then call PumpPending, so the handlers run before the helper returns. The Real helpers use
 * SendInput instead, so the events pass through the system input queue. ClickAt and DragAt find
 * their target through MouseTarget, which follows mouse capture or walks down to the deepest
 * visible, enabled child under the point, as real hit testing would. PressKey changes the thread's
 * keyboard state while its messages are handled and then restores it, so key-state queries see the
 * modifiers.
 */
#include <support/gui/Input.h>
#include <support/gui/Pump.h>

#include <vector>

namespace support::gui {
namespace {

// The short casts keep negative coordinates signed in each 16-bit half: x = -5 packs as 0xFFFB.
LPARAM Pack(POINT p) { return MAKELPARAM(static_cast<short>(p.x), static_cast<short>(p.y)); }

// Any button other than Left or Right is treated as the middle button.
UINT DownMessage(Button b) { return b == Button::Left ? WM_LBUTTONDOWN : b == Button::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN; }
UINT UpMessage(Button b) { return b == Button::Left ? WM_LBUTTONUP : b == Button::Right ? WM_RBUTTONUP : WM_MBUTTONUP; }
UINT DoubleMessage(Button b) {
    return b == Button::Left ? WM_LBUTTONDBLCLK : b == Button::Right ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
}
WPARAM KeyFlag(Button b) { return b == Button::Left ? MK_LBUTTON : b == Button::Right ? MK_RBUTTON : MK_MBUTTON; }

LPARAM KeyData(UINT vk, bool up, bool alt = false) {
    UINT scan = ::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    // Bits 0-15 hold a repeat count of 1 and bits 16-23 hold the scan code.
    LPARAM data = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    // The context code: the key came with Alt held.
    if (alt) data |= 1u << 29;
    // On release, bit 30 (previously down) and bit 31 (transition) are both set.
    if (up) data |= (1u << 30) | (1u << 31);
    return data;
}

}  // namespace

void MouseMove(HWND hwnd, POINT client, bool leftHeld) {
    ::PostMessageW(hwnd, WM_MOUSEMOVE, leftHeld ? MK_LBUTTON : 0, Pack(client));
    PumpPending();
}

void MouseDown(HWND hwnd, POINT client, Button button) {
    ::PostMessageW(hwnd, WM_MOUSEMOVE, 0, Pack(client));
    ::PostMessageW(hwnd, DownMessage(button), KeyFlag(button), Pack(client));
    PumpPending();
}

void MouseUp(HWND hwnd, POINT client, Button button) {
    ::PostMessageW(hwnd, UpMessage(button), 0, Pack(client));
    PumpPending();
}

void Click(HWND hwnd, POINT client, Button button) {
    MouseDown(hwnd, client, button);
    MouseUp(hwnd, client, button);
}

void DoubleClick(HWND hwnd, POINT client, Button button) {
    // This gives the system's order of down, up, double-click, up, with the double-click taking
    // the place of the second down.
    Click(hwnd, client, button);
    ::PostMessageW(hwnd, DoubleMessage(button), KeyFlag(button), Pack(client));
    ::PostMessageW(hwnd, UpMessage(button), 0, Pack(client));
    PumpPending();
}

void Wheel(HWND hwnd, POINT client, int notches) {
    POINT screen = client;
    ::ClientToScreen(hwnd, &screen);
    ::PostMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(notches * WHEEL_DELTA)), Pack(screen));
    PumpPending();
}

void ClickButton(HWND dialog, int nID) {
    HWND control = ::GetDlgItem(dialog, nID);
    // If the dialog has no such control, nothing is clicked.
    if (control == nullptr) return;
    RECT client;
    ::GetClientRect(control, &client);
    // The centre of the client area, e.g. (40, 12) for an 80 by 24 control.
    Click(control, POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2});
}

bool ClickOnScreen(HWND control) {
    if (control == nullptr) return false;
    RECT client;
    ::GetClientRect(control, &client);
    POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    const HWND root = ::GetAncestor(control, GA_ROOT);
    ::MapWindowPoints(control, root, &at, 1);
    POINT local;
    const HWND target = MouseTarget(root, at, &local);
    // If another window covers the centre, the hit test lands elsewhere and false is returned
    // without clicking.
    if (target != control && !::IsChild(control, target)) return false;
    ClickAt(root, at);
    return true;
}

HWND MouseTarget(HWND root, POINT rootClient, POINT* targetClient) {
    POINT screen = rootClient;
    ::ClientToScreen(root, &screen);
    HWND target = ::GetCapture();
    // Only a capture held by a window of this thread redirects the target.
    if (target == nullptr || ::GetWindowThreadProcessId(target, nullptr) != ::GetCurrentThreadId()) {
        target = root;
        for (;;) {
            POINT inTarget = screen;
            ::ScreenToClient(target, &inTarget);
            // ChildWindowFromPointEx returns the window itself when no child is hit, which ends
            // the descent at the deepest child.
            HWND child = ::ChildWindowFromPointEx(target, inTarget, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
            if (child == nullptr || child == target) break;
            target = child;
        }
    }
    *targetClient = screen;
    ::ScreenToClient(target, targetClient);
    return target;
}

namespace {
void PostMouseAt(HWND root, POINT rootClient, UINT message, WPARAM keys) {
    POINT client;
    HWND target = MouseTarget(root, rootClient, &client);
    POINT screen = rootClient;
    ::ClientToScreen(root, &screen);
    // The message's pointer position is taken when it is posted.
    ::SetCursorPos(screen.x, screen.y);
    ::PostMessageW(target, message, keys, Pack(client));
    PumpPending();
}
}  // namespace

void ClickAt(HWND root, POINT rootClient, Button button) {
    PostMouseAt(root, rootClient, WM_MOUSEMOVE, 0);
    PostMouseAt(root, rootClient, DownMessage(button), KeyFlag(button));
    PostMouseAt(root, rootClient, UpMessage(button), 0);
}

void DragAt(HWND root, POINT from, POINT to, int steps) {
    PostMouseAt(root, from, WM_MOUSEMOVE, 0);
    PostMouseAt(root, from, WM_LBUTTONDOWN, MK_LBUTTON);
    for (int i = 1; i <= steps; ++i) {
        // Integer steps end exactly on to: from x 0 to 10 in 3 steps gives 3, 6 and 10. With steps
        // 0 no moves are posted.
        POINT at = {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        PostMouseAt(root, at, WM_MOUSEMOVE, MK_LBUTTON);
    }
    PostMouseAt(root, to, WM_LBUTTONUP, 0);
}

void PressKey(HWND hwnd, UINT vk, Modifiers modifiers) {
    // A null window means this thread's focus window.
    if (hwnd == nullptr) hwnd = ::GetFocus();
    BYTE saved[256];
    ::GetKeyboardState(saved);
    BYTE held[256];
    ::memcpy(held, saved, sizeof held);
    // The high bit marks a key as down. Both the generic and the left-hand codes are set, so
    // key-state checks by either code see the key held.
    if (modifiers.ctrl) held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    if (modifiers.shift) held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    if (modifiers.alt) held[VK_MENU] = held[VK_LMENU] = 0x80;
    held[vk] = 0x80;
    ::SetKeyboardState(held);
    // With Alt held the system-key messages are used, as the system sends them.
    UINT down = modifiers.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    UINT up = modifiers.alt ? WM_SYSKEYUP : WM_KEYUP;
    ::PostMessageW(hwnd, down, vk, KeyData(vk, false, modifiers.alt));
    PumpPending();
    // The key is released before its up message while the modifiers stay held. The saved state is
    // restored at the end.
    held[vk] = 0;
    ::SetKeyboardState(held);
    ::PostMessageW(hwnd, up, vk, KeyData(vk, true, modifiers.alt));
    PumpPending();
    ::SetKeyboardState(saved);
}

void TypeText(HWND hwnd, const std::wstring& text) {
    if (hwnd == nullptr) hwnd = ::GetFocus();
    // lParam 1 is a repeat count of one. Each UTF-16 unit is its own message.
    for (wchar_t ch : text) ::PostMessageW(hwnd, WM_CHAR, ch, 1);
    PumpPending();
}

namespace {
INPUT MoveTo(POINT screen) {
    INPUT move = {};
    move.type = INPUT_MOUSE;
    // Absolute positions span 0-65535 across the screen. Rounding up keeps the pixel: x 1 on a
    // 1920-pixel screen gives 35 rather than 34, which would map back to pixel 0.
    move.mi.dx = (screen.x * 65536 + ::GetSystemMetrics(SM_CXSCREEN) - 1) / ::GetSystemMetrics(SM_CXSCREEN);
    move.mi.dy = (screen.y * 65536 + ::GetSystemMetrics(SM_CYSCREEN) - 1) / ::GetSystemMetrics(SM_CYSCREEN);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return move;
}
}  // namespace

// The move goes into the input queue with the buttons: the pointer's warp alone reaches the
// program through the display's events, which a busy program may read after the click.
void RealClick(POINT screen) {
    ::SetCursorPos(screen.x, screen.y);
    // The two button entries carry no coordinates, so they act where the move leaves the pointer.
    INPUT clicks[3] = {MoveTo(screen)};
    clicks[1].type = clicks[2].type = INPUT_MOUSE;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(3, clicks, sizeof(INPUT));
}

void RealMouseTo(POINT screen) {
    INPUT move = MoveTo(screen);
    ::SendInput(1, &move, sizeof move);
}

void RealKeyTap(WORD vk, Modifiers modifiers) {
    std::vector<WORD> held;
    if (modifiers.ctrl) held.push_back(VK_CONTROL);
    if (modifiers.shift) held.push_back(VK_SHIFT);
    if (modifiers.alt) held.push_back(VK_MENU);
    std::vector<INPUT> keys;
    const auto key = [&keys](WORD code, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        keys.push_back(input);
    };
    // Modifiers go down in order and come up in reverse: Ctrl+Shift gives Ctrl, Shift, key down,
    // key up, Shift, Ctrl.
    for (WORD modifier : held) key(modifier, false);
    key(vk, false);
    key(vk, true);
    for (auto at = held.rbegin(); at != held.rend(); ++at) key(*at, true);
    ::SendInput(static_cast<UINT>(keys.size()), keys.data(), sizeof(INPUT));
}

}  // namespace support::gui
