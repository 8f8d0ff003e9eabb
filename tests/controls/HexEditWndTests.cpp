// The hex editor as a real window: keys, typing, mouse selection and auto-scroll, the clipboard,
// scroll bars, fonts, the context menu, the ways a window becomes one, and pictures of it.
#include "hexedit/HexEditWnd.h"
#include "hexedit/HexEditWndView.h"

#include "SuiteWindow.h"

#include <support/Waiting.h>
#include <support/gui/Input.h>
#include <support/gui/Picture.h>
#include <support/gui/Pump.h>

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace support::gui;

// Control id given to the editor; ChangeCounter counts only notices carrying it, so the
// single-line editor's kId + 1 is never counted.
constexpr UINT kId = 1082;
// The count of support::kPatience, passed to PumpUntil as its millisecond limit.
const int kPatienceMs = static_cast<int>(support::kPatience.count());

// A parent that counts the editor's change notifications.
class ChangeCounter : public CWnd {
public:
    // Reset to zero in each SetUp, so each case counts only its own notices.
    int changes = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // Counts only EN_CHANGE from the editor's id, then lets CWnd handle the command as usual.
        if (LOWORD(wParam) == kId && HIWORD(wParam) == EN_CHANGE) ++changes;
        return CWnd::OnCommand(wParam, lParam);
    }
};

// Records the context menu's items as they are about to show, then closes the menu.
class MenuRecordingEdit : public CHexEditWnd {
public:
    // Appended in menu order, so items[0] is the first entry; a case that opens the menu twice
    // clears it in between.
    std::vector<std::pair<UINT, bool>> items;  // command id, enabled

protected:
    void OnExtendContextMenu(CMenu& menu) override {
        // Each item's state is read by command id; either MF_GRAYED or MF_DISABLED counts it as
        // not enabled.
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            const UINT id = ::GetMenuItemID(menu, i);
            items.emplace_back(id, (menu.GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0);
        }
        // EndMenu goes through RunFromLoop instead of being called here, while the menu is only
        // about to show; it closes the menu so the WM_CONTEXTMENU send returns.
        RunFromLoop([] { ::EndMenu(); });
    }
};

// Puts the bytes as they are on the clipboard under the registered "BinaryData" format. The cases
// lead each block with four bytes that the editor does not paste. In
// PasteWritesNoMoreThanTheBlockHolds those bytes read 0x7FFFFFFF as a little-endian number, far
// more than the three bytes that follow.
void PutBinaryBlock(const std::vector<BYTE>& block) {
    // Moveable memory gives no pointer until it is locked, so the copy goes through GlobalLock.
    HGLOBAL global = ::GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(::GlobalLock(global), block.data(), block.size());
    ::GlobalUnlock(global);
    // Not deleted here: SetClipboard hands the data source, and the memory it cached, to the OLE
    // clipboard.
    auto* source = new COleDataSource;
    source->CacheGlobalData(static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"BinaryData")), global);
    source->SetClipboard();
}

// Gives back an empty string when the clipboard cannot be attached or holds no CF_TEXT.
std::string ClipboardText() {
    COleDataObject clipboard;
    if (!clipboard.AttachClipboard()) return {};
    // GetGlobalData hands back a copy of the data, so the copy is freed here once it has been
    // read.
    HGLOBAL copy = clipboard.GetGlobalData(CF_TEXT);
    if (copy == nullptr) return {};
    // Reads up to the first zero byte of the copied text.
    std::string text(static_cast<const char*>(::GlobalLock(copy)));
    ::GlobalUnlock(copy);
    ::GlobalFree(copy);
    return text;
}

// Template over the editor class, so the context-menu cases get the same window, data and layout
// with MenuRecordingEdit. Each case has its own editor, while the parent is one window opened per
// suite.
template <class Edit>
class HexEditFixture : public ::testing::Test {
protected:
    using Parent = SuiteWindow<ChangeCounter>;
    // Each suite, HexEditWindowTest and HexEditMenuTest, opens one parent window and closes it
    // again.
    static void SetUpTestSuite() {
        Parent::Open(L"Hex editor", CRect(520, 560, 1240, 980), WS_OVERLAPPEDWINDOW, COLOR_BTNFACE);
    }
    static void TearDownTestSuite() { Parent::Close(); }
    void SetUp() override {
        ASSERT_NE(nullptr, parent.GetSafeHwnd());
        parent.changes = 0;
        // iota on BYTE wraps, so bytes[i] is i % 256. For example, bytes[100] is 100, bytes[256]
        // is 0 and bytes.back() is 0xFF.
        bytes.resize(4096);
        std::iota(bytes.begin(), bytes.end(), 0);
        ASSERT_TRUE(edit.Create(nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_MULTILINE, CRect(10, 10, 690, 370),
                                &parent, kId));
        edit.SetAddressSize(8, false);
        edit.SetShowAddress(true, false);
        // Sixteen bytes a row put byte n at row n / 16, column n % 16, which DigitPoint and every
        // offset in the cases rely on.
        edit.SetBytesPerRow(16, false, false);
        edit.SetShowAscii(true, true);
        // The editor works on the vector's own storage, which is why the cases check bytes
        // directly after typing and pasting.
        edit.SetData(bytes.data(), static_cast<int>(bytes.size()), false);
        // Key and character messages only reach the editor once it has the focus.
        edit.SetFocus();
        PumpPending();
    }
    void TearDown() override {
        // Guarded because a case may leave the editor without a window.
        if (edit.GetSafeHwnd() != nullptr) edit.DestroyWindow();
        PumpPending();
    }

    const HexEditState& S() const { return edit.State(); }
    // The middle of a digit of a shown byte, in the editor's client coordinates.
    CPoint DigitPoint(int byte, bool low = false) const {
        // For byte 35 with the low digit: column 3 and row 2 - topRow. Each byte takes three
        // character widths (two digits and a gap), so x is left + hexX - hScroll + (9 + 1) *
        // charWidth + 1, and y is the middle of that row. It only points inside the view for rows
        // that are shown.
        const int column = byte % S().rowBytes;
        const int row = byte / S().rowBytes - S().topRow;
        return CPoint(S().contentRect.left + S().hexX - S().hScroll + (3 * column + (low ? 1 : 0)) * S().charWidth + 1,
                      S().contentRect.top + row * S().lineHeight + S().lineHeight / 2);
    }
    void Key(UINT vk, Modifiers modifiers = {}) {
        // Pumps after the key so that whatever the key handler queued has run before the case
        // checks the state.
        PressKey(edit, vk, modifiers);
        PumpPending();
    }

    // Bound when the fixture is built, after SetUpTestSuite has opened the window.
    ChangeCounter& parent = *Parent::window;
    Edit edit;
    std::vector<BYTE> bytes;
};

using HexEditWindowTest = HexEditFixture<CHexEditWnd>;

TEST_F(HexEditWindowTest, TypedDigitsOverwriteNibblesAndTellTheParent) {
    // 'A' fills the high digit and '5' the low one; the caret then moves to byte 1, back on its
    // high digit. Each digit sends one EN_CHANGE, which makes two.
    bytes[0] = 0;
    TypeText(edit, L"A5");
    PumpPending();
    EXPECT_EQ(0xA5, bytes[0]);
    EXPECT_EQ(1, S().caretPos);
    EXPECT_TRUE(S().highNibble);
    EXPECT_EQ(2, parent.changes);
    // Non-hex characters and Backspace leave byte 1 at its iota value and send no notice.
    TypeText(edit, L"xg\b");  // not hex digits
    PumpPending();
    EXPECT_EQ(1, bytes[1]);
    EXPECT_EQ(2, parent.changes);
}

TEST_F(HexEditWindowTest, TypingOnTheLastLowNibbleStaysThere) {
    // End puts the caret on the low digit of byte 4095, which holds 0xFF; 'c' makes it 0xFC, and
    // with no byte after it the caret stays there.
    Key(VK_END);
    TypeText(edit, L"c");
    PumpPending();
    EXPECT_EQ(0xFC, bytes.back());
    EXPECT_EQ(4095, S().caretPos);
    EXPECT_FALSE(S().highNibble);
}

TEST_F(HexEditWindowTest, ReadOnlyRefusesTypingAndPasting) {
    edit.SetReadOnly(true, true);
    TypeText(edit, L"ff");
    PutBinaryBlock({1, 0, 0, 0, 0xEE});
    // Ctrl+V; even with a one-byte block on the clipboard, nothing is written and no notice is
    // sent.
    Key('V', {true});
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(0, parent.changes);
}

TEST_F(HexEditWindowTest, ShiftWithCursorKeysSelectsFromTheAnchor) {
    Key(VK_DOWN);
    // Right steps one digit, so two presses go from byte 16's high digit to byte 17's, and Down
    // adds 16 to give 33. The anchor at 16 stays the other end, so two Ups, to byte 1, give 1..16,
    // and a third clamps at byte 0.
    Key(VK_RIGHT, {false, true});
    Key(VK_RIGHT, {false, true});
    Key(VK_DOWN, {false, true});
    EXPECT_EQ(16, S().selBegin);
    EXPECT_EQ(33, S().selEnd);
    Key(VK_UP, {false, true});
    Key(VK_UP, {false, true});
    EXPECT_EQ(1, S().selBegin);
    EXPECT_EQ(16, S().selEnd);
    Key(VK_UP, {false, true});  // stops on the first byte
    EXPECT_EQ(0, S().selBegin);
    // Left without Shift drops the selection.
    Key(VK_LEFT);
    EXPECT_FALSE(S().HasSelection());
}

TEST_F(HexEditWindowTest, PageDownScrollsTheCaretIntoView) {
    for (int i = 0; i < 3; ++i) Key(VK_NEXT);
    // Each PageDown moves drawRows - 1 rows of 16 bytes, and the view scrolls so the caret's row
    // stays within pageRows of topRow.
    EXPECT_EQ(3 * (S().drawRows - 1) * 16, S().caretPos);
    EXPECT_GT(S().topRow, 0);
    EXPECT_LT(S().caretPos / 16 - S().topRow, S().pageRows);
    EXPECT_EQ(S().topRow, edit.GetScrollPos(SB_VERT));
}

TEST_F(HexEditWindowTest, ClickPlacesTheCaretAndADragSelects) {
    // Clicking the low digit of byte 35 puts the caret on that digit.
    Click(edit, DigitPoint(35, true));
    EXPECT_EQ(35, S().caretPos);
    EXPECT_FALSE(S().highNibble);
    MouseDown(edit, DigitPoint(18));
    MouseMove(edit, DigitPoint(50), true);
    MouseMove(edit, DigitPoint(52), true);
    MouseUp(edit, DigitPoint(52));
    EXPECT_EQ(18, S().selBegin);
    EXPECT_EQ(52, S().selEnd);
    // Releasing the button also releases the mouse capture.
    EXPECT_EQ(nullptr, ::GetCapture());
    // A double click selects just the byte under it, from 7 to 7.
    DoubleClick(edit, DigitPoint(7));
    EXPECT_EQ(7, S().selBegin);
    EXPECT_EQ(7, S().selEnd);
}

TEST_F(HexEditWindowTest, DraggingAboveTheContentScrollsUpUntilReleased) {
    // Two pages down, so there are rows above the view to scroll back to.
    edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    const int top = S().topRow;
    ASSERT_GT(top, 2);
    MouseDown(edit, DigitPoint(top * 16 + 4));
    // With the button still down and the mouse 40 pixels above the client area, the view keeps
    // scrolling up until the button is released. The case waits for two rows of it.
    MouseMove(edit, CPoint(200, -40), true);
    EXPECT_TRUE(PumpUntil([&] { return S().topRow <= top - 2; }, kPatienceMs));
    MouseUp(edit, CPoint(200, -40));
    EXPECT_FALSE(S().autoScrollOn);
    // The selection grows up to at least the last byte of row top - 2, while its end stays on the
    // pressed byte.
    EXPECT_LE(S().selBegin, (top - 2) * 16 + 15);
    EXPECT_EQ(top * 16 + 4, S().selEnd);
}

TEST_F(HexEditWindowTest, ALostCaptureStopsTheAutoScroll) {
    edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    const int top = S().topRow;
    MouseDown(edit, DigitPoint(top * 16 + 4));
    MouseMove(edit, CPoint(200, -40), true);
    ASSERT_TRUE(PumpUntil([&] { return S().topRow < top; }, kPatienceMs));
    // Another window takes the mouse, as a menu or a message box would.
    parent.SetCapture();
    ::ReleaseCapture();
    const int stopped = S().topRow;
    // Long enough for many steps of the scroll, had it gone on: a marker timer of this thread.
    static bool s_marked;
    s_marked = false;
    // A thread timer with a callback and no window fires from this thread's message dispatch, here
    // after 300 ms.
    const UINT_PTR marker = ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) { s_marked = true; });
    ASSERT_TRUE(PumpUntil([&] { return s_marked; }, kPatienceMs));
    ::KillTimer(nullptr, marker);
    EXPECT_EQ(stopped, S().topRow);
    // A top row above zero shows the scroll had not already stopped at the top, so a scroll that
    // went on would have changed it.
    EXPECT_GT(stopped, 0);
}

TEST_F(HexEditWindowTest, CopyAndPasteRoundTripThroughTheClipboard) {
    // Bytes 16..19 hold 0x10..0x13, and copying gives them as spaced hex digits ending in a
    // newline.
    edit.SetSelection(16, 19, false, true);
    Key('C', {true});
    EXPECT_EQ("10 11 12 13\n", ClipboardText());
    edit.SetSelection(100, 100, false, true);
    // The paste writes four bytes at 100..103 and leaves byte 104 at its own value, 104. The
    // pasted bytes are selected, the caret sits on the last of them, and the whole paste sends one
    // notice.
    Key('V', {true});
    EXPECT_EQ((std::vector<BYTE>{0x10, 0x11, 0x12, 0x13, 104}),
              std::vector<BYTE>(bytes.begin() + 100, bytes.begin() + 105));
    EXPECT_EQ(100, S().selBegin);
    EXPECT_EQ(103, S().selEnd);
    EXPECT_EQ(103, S().caretPos);
    EXPECT_EQ(1, parent.changes);
}

TEST_F(HexEditWindowTest, PasteWritesNoMoreThanTheBlockHolds) {
    PutBinaryBlock({0xFF, 0xFF, 0xFF, 0x7F, 0xD1, 0xD2, 0xD3});
    Key('V', {true});
    // Only the three data bytes go to bytes 0..2, byte 3 keeps 3, and the selection ends on the
    // last byte written.
    EXPECT_EQ((std::vector<BYTE>{0xD1, 0xD2, 0xD3, 3}), std::vector<BYTE>(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ(2, S().selEnd);
}

TEST_F(HexEditWindowTest, PasteOfAnEmptyBlockChangesNothing) {
    // A block with no data bytes leaves the caret, the selection and the notice count as they
    // were.
    PutBinaryBlock({0, 0, 0, 0});
    Key('V', {true});
    EXPECT_EQ(0, S().caretPos);
    EXPECT_FALSE(S().HasSelection());
    EXPECT_EQ(0, parent.changes);
}

TEST_F(HexEditWindowTest, ScrollBarsAndWheelMoveTheTopRow) {
    SCROLLINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(edit.GetScrollInfo(SB_VERT, &info, SIF_ALL));
    // With nPage equal to pageRows, a range ending at maxTopRow + pageRows - 1 lets the thumb
    // reach exactly maxTopRow.
    EXPECT_EQ(S().maxTopRow + S().pageRows - 1, info.nMax);
    EXPECT_EQ(static_cast<UINT>(S().pageRows), info.nPage);
    edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(S().pageRows, S().topRow);
    edit.SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(S().pageRows - 1, S().topRow);
    // One notch down, which moves one row here, back to pageRows.
    edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(100, 100));
    EXPECT_EQ(S().pageRows, S().topRow);
    for (int i = 0; i < 20; ++i) edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(S().maxTopRow, S().topRow);
    // 4096 bytes make 256 rows, so the last page is full when topRow is 256 - pageRows.
    EXPECT_EQ(256 - S().pageRows, S().maxTopRow);
}

TEST_F(HexEditWindowTest, OnlyAFixedPitchFontReplacesTheFont) {
    const LRESULT held = edit.SendMessage(WM_GETFONT);
    // The stock GUI font is proportional and is ignored, so WM_GETFONT still returns the font held
    // before.
    edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    EXPECT_EQ(held, edit.SendMessage(WM_GETFONT));
    CFont courier;
    LOGFONTW logFont = {};
    logFont.lfHeight = -24;
    // No face name is given; only the fixed pitch and a 24-pixel character height are asked for.
    logFont.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    ASSERT_TRUE(courier.CreateFontIndirect(&logFont));
    edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(courier)), TRUE);
    EXPECT_NE(held, edit.SendMessage(WM_GETFONT));
    // Runs the pending paint before lineHeight is read.
    edit.UpdateWindow();
    EXPECT_GE(S().lineHeight, 20);
}

TEST_F(HexEditWindowTest, ASingleLineEditorShowsOneRowWithoutScrollBars) {
    CHexEditWnd line;
    // Without ES_MULTILINE and only 20 pixels tall; it uses kId + 1 so the parent does not count
    // its notices.
    ASSERT_TRUE(line.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 380, 690, 400), &parent, kId + 1));
    bytes[399] = 0xEE;
    line.SetData(bytes.data(), 400, false);
    line.SetFocus();
    PressKey(line, VK_END);
    PumpPending();
    // A single-line editor puts all 400 bytes on one row and shows no scroll bars, and End scrolls
    // it sideways to its far end.
    EXPECT_EQ(400, line.State().rowBytes);
    EXPECT_EQ(0u, line.GetStyle() & (WS_VSCROLL | WS_HSCROLL));
    EXPECT_EQ(line.State().maxHScroll, line.State().hScroll);
    // The far end of a row longer than any fixed row buffer still shows its digits.
    const Picture picture = CaptureWindow(line);
    // Only the right half is searched, where the last bytes' digits are drawn after that scroll.
    const RECT right = {picture.width / 2, 0, picture.width, picture.height};
    EXPECT_GT(picture.Count(line.State().hexText, right), 10);
}

TEST_F(HexEditWindowTest, AnEditorWithoutABufferPaintsOnlyItsBackground) {
    // With no buffer, every pixel inside the 2-pixel border is expected in the background colour
    // the case checks for.
    edit.SetData(nullptr, 0, false);
    PumpPending();
    const Picture picture = CaptureWindow(edit);
    const RECT inside = {2, 2, picture.width - 2, picture.height - 2};
    EXPECT_EQ((picture.width - 4) * (picture.height - 4), picture.Count(RGB(210, 210, 210), inside));
}

TEST_F(HexEditWindowTest, AnEditControlTakenOverBecomesAMultiLineHexView) {
    const HWND control = ::CreateWindowExW(0, L"EDIT", nullptr, WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 400, 200,
                                           parent, reinterpret_cast<HMENU>(1083), AfxGetInstanceHandle(), nullptr);
    ASSERT_NE(nullptr, control);
    CHexEditWnd taker;
    // A plain EDIT window taken over by the editor keeps its ES_MULTILINE style and so lays out 16
    // bytes a row.
    ASSERT_TRUE(taker.SubclassWindow(control));
    taker.SetData(bytes.data(), 64, false);
    // Sent by hand so that layout is worked out for the 400x200 client area, which is inset by 5
    // pixels on each side.
    taker.SendMessage(WM_SIZE);
    EXPECT_EQ(16, taker.State().rowBytes);
    EXPECT_EQ(CRect(5, 5, 395, 195), taker.State().contentRect);
}

TEST_F(HexEditWindowTest, AWindowOfTheSelfCreatingClassMakesAndDeletesItsObject) {
    // Made by CreateWindowExW alone with the editor's class name, with no object built beforehand.
    const HWND hwnd = ::CreateWindowExW(0, L"CHexEditWnd_SC", nullptr, WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0,
                                        200, 100, parent, nullptr, AfxGetInstanceHandle(), nullptr);
    ASSERT_NE(nullptr, hwnd);
    auto* object = DYNAMIC_DOWNCAST(CHexEditWnd, CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(nullptr, object);
    EXPECT_TRUE(object->State().autoDelete);
    ::DestroyWindow(hwnd);
    // After DestroyWindow the handle no longer maps to an object.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hwnd));
}

TEST_F(HexEditWindowTest, TheViewFillsItselfWithOneEditor) {
    auto* view = new CHexEditWndView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 150), &parent, 7));
    CRect area;
    view->HexEdit().GetWindowRect(&area);
    EXPECT_EQ(CSize(300, 150), area.Size());
    view->MoveWindow(0, 0, 320, 180);
    view->HexEdit().GetWindowRect(&area);
    EXPECT_EQ(CSize(320, 180), area.Size());
    // The view's child editor carries control id 256 and follows the view's size when the view is
    // moved.
    EXPECT_EQ(256, view->HexEdit().GetDlgCtrlID());
    view->DestroyWindow();
}

using HexEditMenuTest = HexEditFixture<MenuRecordingEdit>;

TEST_F(HexEditMenuTest, CopyIsGreyedWithoutASelectionAndPasteWhenReadOnly) {
    PutBinaryBlock({1, 0, 0, 0, 9});
    // An lParam of (-1, -1) means a menu asked for from the keyboard.
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(2u, edit.items.size());
    // With no selection, Copy is greyed; Paste is enabled because a BinaryData block is on the
    // clipboard.
    EXPECT_EQ(std::make_pair(UINT(ID_EDIT_COPY), false), edit.items[0]);
    EXPECT_EQ(std::make_pair(UINT(ID_EDIT_PASTE), true), edit.items[1]);
    edit.items.clear();
    edit.SetReadOnly(true, false);
    // Read-only with bytes 3..9 selected turns the two states round.
    edit.SetSelection(3, 9, false, true);
    edit.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit.m_hWnd), MAKELPARAM(-1, -1));
    ASSERT_EQ(2u, edit.items.size());
    EXPECT_TRUE(edit.items[0].second);
    EXPECT_FALSE(edit.items[1].second);
}

TEST_F(HexEditWindowTest, PictureOfTheEditorWithASelection) {
    // Zeroes the buffer, then copies the text with its terminating zero to offset 8.
    bytes.assign(bytes.size(), 0);
    const char text[] = "Brevix capture: frame 0001 ARP who-has 192.168.1.1 tell 192.168.1.20";
    std::memcpy(bytes.data() + 8, text, sizeof text);
    // The new bytes handed over, as the program hands a frame to its view.
    edit.SetData(bytes.data(), static_cast<int>(bytes.size()), false);
    edit.SetSelection(20, 45, false, true);
    edit.SetFocus();
    PumpPending();
    const Picture picture = CaptureWindow(edit, false);
    SavePng(picture, PicturePath(L"hexedit-selection"));
    EXPECT_GT(picture.Count(RGB(255, 0, 0)), 50);            // addresses
    EXPECT_GT(picture.Count(RGB(0, 0, 255)), 200);           // digits
    EXPECT_GT(picture.Count(RGB(100, 200, 100)), 50);        // characters
    // 26 selected bytes, from 20 to 45, so the band must cover more than 48 pixels a byte.
    EXPECT_GT(picture.Count(S().selBackActive), 26 * 16 * 3);  // the selected bytes' band
}

}  // namespace
