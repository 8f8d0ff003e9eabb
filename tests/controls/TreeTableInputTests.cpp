// Keyboard and mouse in the "TreeTable" window, at points taken from the item rectangles: caret
// movement, expanding, check boxes, incremental search, clicks and their notifications, multiple
// selection and drags.
#include "TreeTableHarness.h"

#include <support/gui/Input.h>
#include <support/Waiting.h>
#include <support/gui/Pump.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace treetable_test;
namespace gui = support::gui;

namespace {

using Texts = std::vector<std::wstring>;

// The caret is the item the tree answers for TVGN_CARET when asked from no item (null).
HTREEITEM Caret(const Harness& h) { return h.Next(nullptr, TVGN_CARET); }

// Sends the key-down straight to the tree with a repeat count of 1, not through the queue, so the
// tree has acted by the time this returns.
void Key(const Harness& h, UINT key) { h.Send(WM_KEYDOWN, key, 1); }

// One WM_CHAR per character, as typing would give after translation; the loop stops at the
// terminating null.
void Type(const Harness& h, const wchar_t* text) {
    for (const wchar_t* c = text; *c; ++c) h.Send(WM_CHAR, *c, 1);
}

// Packs a client point into the lParam that mouse messages carry.
LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }

TEST(TreeTableKeyboard, ArrowsMoveTheCaretAndExpandOrCollapse) {
    Harness h;
    HTREEITEM a = h.Insert(L"a");
    HTREEITEM a1 = h.Insert(L"a1", a);
    HTREEITEM b = h.Insert(L"b");
    h.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    // From a, still collapsed, Down skips its hidden child and lands on b.
    Key(h, VK_DOWN);
    EXPECT_EQ(b, Caret(h));
    Key(h, VK_UP);
    // Back on a, Right on a collapsed parent expands it without moving the caret; the second Right
    // then moves into the first child.
    Key(h, VK_RIGHT);
    EXPECT_NE(0u, h.State(a) & TVIS_EXPANDED);
    Key(h, VK_RIGHT);
    EXPECT_EQ(a1, Caret(h));
    // Backspace goes to the parent; Left on an expanded item collapses it.
    Key(h, VK_BACK);
    EXPECT_EQ(a, Caret(h));
    Key(h, VK_LEFT);
    EXPECT_EQ(0u, h.State(a) & TVIS_EXPANDED);
    Key(h, VK_END);
    EXPECT_EQ(b, Caret(h));
    Key(h, VK_HOME);
    EXPECT_EQ(a, Caret(h));
    // One TVN_KEYDOWN for each of the eight keys sent above.
    EXPECT_EQ(8u, h.Notices(TVN_KEYDOWN).size());
}

TEST(TreeTableKeyboard, SpaceTogglesTheCaretsCheckBox) {
    Harness h(TVS_HASBUTTONS | TVS_CHECKBOXES);
    HTREEITEM a = h.Insert(L"a");
    // Bits 0xF000 hold the state-image index: a new item starts at index 1, the unchecked box.
    EXPECT_EQ(0x1000u, h.State(a) & 0xF000);
    h.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    // Space on the caret moves the index from 1 to 2 and back again.
    Key(h, VK_SPACE);
    EXPECT_EQ(0x2000u, h.State(a) & 0xF000);
    Key(h, VK_SPACE);
    EXPECT_EQ(0x1000u, h.State(a) & 0xF000);
    // The keyboard toggle sends no kCheckChanged notice; the state-icon click in the mouse tests
    // does send one.
    EXPECT_TRUE(h.Notices(kCheckChanged).empty());
}

TEST(TreeTableKeyboard, CtrlArrowsScrollWithoutMovingTheCaret) {
    // 100 pixels high, so 30 rows overflow and there is room to scroll.
    Harness h(TVS_HASBUTTONS, 200, 100);
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 30; ++i) items.push_back(h.Insert(L"row"));
    h.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[0]));
    // The tree reads Ctrl from this thread's key state, not from the message, so the state is set
    // before Down and restored after it so that later tests do not see Ctrl held.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    Key(h, VK_DOWN);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(items[0], Caret(h));
    // Ctrl+Down scrolls one row: the first shown row becomes items[1] while the caret stays on
    // items[0].
    EXPECT_EQ(items[1], h.Next(nullptr, TVGN_FIRSTVISIBLE));
}

TEST(TreeTableKeyboard, TypingSearchesTheRowsFromTheCaret) {
    Harness h;
    const std::vector<HTREEITEM> items = h.InsertAll({L"alpha", L"bravo", L"beta", L"Boat", L"charlie"});
    h.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[0]));
    Sleep(1100);  // the search state is shared by the process: start from an old one
    // From alpha, "b" finds the next row starting with b: bravo.
    Type(h, L"b");
    EXPECT_EQ(items[1], Caret(h));
    // The same letter again cycles to the next b row, beta, instead of searching for "bb".
    Type(h, L"b");
    EXPECT_EQ(items[2], Caret(h));
    // "bo" matches "Boat" despite the case; the string is kept upper-cased as "BO" and its length,
    // 1, is answered.
    Type(h, L"o");
    EXPECT_EQ(items[3], Caret(h));
    wchar_t buffer[20] = {};
    EXPECT_EQ(1, h.Send(TVM_GETISEARCHSTRINGW, 0, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_STREQ(L"BO", buffer);
    Sleep(1100);
    // Once the search times out the string is empty, so "a" starts a fresh search and wraps from
    // Boat back to alpha.
    EXPECT_EQ(0, h.Send(TVM_GETISEARCHSTRINGW));
    Type(h, L"a");
    EXPECT_EQ(items[0], Caret(h));
}

TEST(TreeTableKeyboard, AKeyTheParentHandledSwallowsItsCharacter) {
    Harness h;
    const std::vector<HTREEITEM> items = h.InsertAll({L"alpha", L"bravo"});
    h.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[0]));
    // Answering 1 to TVN_KEYDOWN marks the key as the parent's; the WM_CHAR that follows must then
    // be dropped, or the search would move the caret to bravo.
    h.answer = [](NMHDR* header) { return header->code == TVN_KEYDOWN ? LRESULT{1} : LRESULT{0}; };
    Key(h, 'B');
    Type(h, L"b");
    EXPECT_EQ(items[0], Caret(h));
}

class TreeTableMouse : public ::testing::Test {
protected:
    TreeTableMouse() : h(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES) {
        a = h.Insert(L"alpha", TVI_ROOT, TVI_LAST, 11);
        a1 = h.Insert(L"child", a);
        b = h.Insert(L"bravo");
        c = h.Insert(L"charlie");
        UpdateWindow(h.Tree());
        HDC dc = CreateCompatibleDC(nullptr);
        // Painting into a memory DC sets the label widths that ItemRect(..., true) reports;
        // without it the Label points could miss the text.
        h.Send(WM_PAINT, reinterpret_cast<WPARAM>(dc));  // measures the texts
        DeleteDC(dc);
    }
    // Six pixels inside the text rectangle's left edge, at the row's vertical middle.
    POINT Label(HTREEITEM item) const {
        const RECT r = h.ItemRect(item, -1, true);
        return POINT{r.left + 6, (r.top + r.bottom) / 2};
    }
    // x = 7 lands on a root item's expand button when lines are drawn at the root; the hit-test
    // test names the same point TVHT_ONITEMBUTTON.
    POINT Button(HTREEITEM item) const {
        const RECT r = h.ItemRect(item);
        return POINT{7, (r.top + r.bottom) / 2};
    }
    // Eight pixels left of the text, where the check box is drawn.
    POINT StateIcon(HTREEITEM item) const {
        const RECT r = h.ItemRect(item, -1, true);
        return POINT{r.left - 8, (r.top + r.bottom) / 2};
    }

    Harness h;
    HTREEITEM a = nullptr, a1 = nullptr, b = nullptr, c = nullptr;
};

TEST_F(TreeTableMouse, AClickOnALabelSelectsAndTellsTheParent) {
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(Label(b)));
    h.Send(WM_LBUTTONUP, 0, At(Label(b)));
    EXPECT_EQ(b, Caret(h));
    // Exactly one NM_CLICK, naming b, with the press point in the tree's client coordinates.
    ASSERT_EQ(1u, h.Notices(NM_CLICK).size());
    EXPECT_EQ(b, h.Notices(NM_CLICK)[0].item);
    EXPECT_EQ(Label(b).x, h.Notices(NM_CLICK)[0].point.x);
    EXPECT_EQ(h.Tree(), GetFocus());
}

TEST_F(TreeTableMouse, TheButtonTogglesAndADoubleClickOnTheLabelToo) {
    // The expand button acts at button-down: no button-up is sent, yet a is expanded and its child
    // is the second row.
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(Button(a)));
    EXPECT_NE(0u, h.State(a) & TVIS_EXPANDED);
    EXPECT_EQ((Texts{L"alpha", L"child", L"bravo", L"charlie"}), h.RowTexts());
    // A double click on the label collapses a again and is reported once as NM_DBLCLK.
    h.Send(WM_LBUTTONDBLCLK, MK_LBUTTON, At(Label(a)));
    EXPECT_EQ(0u, h.State(a) & TVIS_EXPANDED);
    EXPECT_EQ(1u, h.Notices(NM_DBLCLK).size());
}

TEST_F(TreeTableMouse, AClickOnTheStateIconTogglesTheCheckBoxAndTellsTheParent) {
    // The state icon toggles at button-down, from index 1 to 2, and the parent is told the item
    // and its text.
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(StateIcon(c)));
    EXPECT_EQ(0x2000u, h.State(c) & 0xF000);
    ASSERT_EQ(1u, h.Notices(kCheckChanged).size());
    EXPECT_EQ(c, h.Notices(kCheckChanged)[0].item);
    EXPECT_EQ(L"charlie", h.Notices(kCheckChanged)[0].text);
}

TEST_F(TreeTableMouse, ARightClickNamesTheItemAndNothingHitNamesNone) {
    h.Send(WM_RBUTTONDOWN, MK_RBUTTON, At(Label(c)));
    // (50, 280) lies below the four rows, so this click names no item.
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 280));
    ASSERT_EQ(1u, h.Notices(NM_RCLICK).size());
    EXPECT_EQ(c, h.Notices(NM_RCLICK)[0].item);
    ASSERT_EQ(1u, h.Notices(NM_CLICK).size());
    EXPECT_EQ(nullptr, h.Notices(NM_CLICK)[0].item);
}

TEST_F(TreeTableMouse, MovingWithTheButtonDownStartsADrag) {
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(Label(b)));
    // A move onto another row with the left button held begins a drag of the pressed item, b.
    h.Send(WM_MOUSEMOVE, MK_LBUTTON, At(Label(c)));
    ASSERT_EQ(1u, h.Notices(TVN_BEGINDRAGW).size());
    EXPECT_EQ(b, h.Notices(TVN_BEGINDRAGW)[0].item);
    EXPECT_EQ(2u, h.Notices(TVN_BEGINDRAGW)[0].action);
    // A further move in the same drag sends no second TVN_BEGINDRAGW.
    h.Send(WM_MOUSEMOVE, MK_LBUTTON, At(Label(b)));
    EXPECT_EQ(1u, h.Notices(TVN_BEGINDRAGW).size());
}

TEST_F(TreeTableMouse, CtrlAndShiftClicksBuildAMultipleSelection) {
    h.Send(TVM_SETEXTENDEDSTYLE, TLS_EX_MULTISELECT, TLS_EX_MULTISELECT);
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(Label(a)));
    h.Send(WM_LBUTTONUP, 0, At(Label(a)));
    // Shift-click selects every item from the anchor a down to c, a1 included.
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, At(Label(c)));
    h.Send(WM_LBUTTONUP, 0, At(Label(c)));
    for (HTREEITEM item : {a, a1, b, c}) EXPECT_NE(0u, h.State(item) & TVIS_SELECTED);
    // Ctrl on a selected item takes it out.
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, At(Label(b)));
    h.Send(WM_LBUTTONUP, 0, At(Label(b)));
    EXPECT_EQ(0u, h.State(b) & TVIS_SELECTED);
    EXPECT_NE(0u, h.State(c) & TVIS_SELECTED);
    // A plain click on a selected item acts at the button-up: only it stays selected.
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(Label(a)));
    // Between button-down and button-up c is still selected; only the up narrows the selection to
    // a.
    EXPECT_NE(0u, h.State(c) & TVIS_SELECTED);
    h.Send(WM_LBUTTONUP, 0, At(Label(a)));
    EXPECT_EQ(0u, h.State(c) & TVIS_SELECTED);
    EXPECT_NE(0u, h.State(a) & TVIS_SELECTED);
    EXPECT_EQ(a, Caret(h));
}

TEST_F(TreeTableMouse, ACtrlClickOnTheSelectedCaretTellsTheParentAndAPlainClickThenLeavesOneItem) {
    h.Send(TVM_SETEXTENDEDSTYLE, TLS_EX_MULTISELECT, TLS_EX_MULTISELECT);
    auto click = [&](HTREEITEM item, WPARAM keys) {
        h.Send(WM_LBUTTONDOWN, MK_LBUTTON | keys, At(Label(item)));
        h.Send(WM_LBUTTONUP, 0, At(Label(item)));
    };
    click(a, 0);
    click(c, MK_CONTROL);
    ASSERT_EQ(c, Caret(h));
    // Clearing keeps only the notices of the second Ctrl-click.
    h.Clear();
    click(c, MK_CONTROL);
    // Ctrl-click on the selected caret unselects it; both selection notices name c with the
    // selected bit off, the state it goes to.
    EXPECT_EQ(0u, h.State(c) & TVIS_SELECTED);
    for (UINT code : {static_cast<UINT>(TVN_SELCHANGINGW), static_cast<UINT>(TVN_SELCHANGEDW)}) {
        ASSERT_EQ(1u, h.Notices(code).size()) << code;
        EXPECT_EQ(c, h.Notices(code)[0].item);
        EXPECT_EQ(0u, h.Notices(code)[0].state & TVIS_SELECTED);
    }
    // A plain click on an unselected item drops every other selection.
    click(b, 0);
    EXPECT_EQ(0u, h.State(a) & TVIS_SELECTED);
    EXPECT_EQ(0u, h.State(c) & TVIS_SELECTED);
    EXPECT_NE(0u, h.State(b) & TVIS_SELECTED);
    // The caret unselected by Ctrl is selected again by a plain click on it.
    click(b, MK_CONTROL);
    ASSERT_EQ(0u, h.State(b) & TVIS_SELECTED);
    click(b, 0);
    EXPECT_NE(0u, h.State(b) & TVIS_SELECTED);
}

TEST_F(TreeTableMouse, APlainClickOnASelectedItemArmsNoDragForTheNextPressOnEmptyRows) {
    h.Send(TVM_SETEXTENDEDSTYLE, TLS_EX_MULTISELECT, TLS_EX_MULTISELECT);
    // The gui functions post input through the queue, as real input arrives, so presses and moves
    // are handled in order.
    gui::Click(h.Tree(), Label(a));
    gui::Click(h.Tree(), Label(c));  // a plain click on an item not selected: no click waits
    gui::Click(h.Tree(), Label(c));  // on the selected one: it acts at the button-up
    ASSERT_EQ(c, Caret(h));
    h.Clear();
    // Below every row, so the press hits no item; the move with the button held must not start a
    // drag of c left over from the click that waited for its button-up.
    const POINT empty{50, 280};
    gui::MouseDown(h.Tree(), empty);
    gui::MouseMove(h.Tree(), POINT{60, 250}, true);
    gui::MouseUp(h.Tree(), POINT{60, 250});
    // A drag from an item after it: the tree handled the moves above before this one.
    gui::MouseDown(h.Tree(), Label(b));
    gui::MouseMove(h.Tree(), Label(a), true);
    gui::MouseUp(h.Tree(), Label(a));
    // Only the drag from b begins, and the first NM_CLICK, from the empty press, names no item.
    ASSERT_EQ(1u, h.Notices(TVN_BEGINDRAGW).size());
    EXPECT_EQ(b, h.Notices(TVN_BEGINDRAGW)[0].item);
    ASSERT_FALSE(h.Notices(NM_CLICK).empty());
    EXPECT_EQ(nullptr, h.Notices(NM_CLICK)[0].item);
}

TEST_F(TreeTableMouse, APlainClickOnASelectedItemArmsNoDragForAPressOutsideTheTree) {
    h.Send(TVM_SETEXTENDEDSTYLE, TLS_EX_MULTISELECT, TLS_EX_MULTISELECT);
    gui::Click(h.Tree(), Label(a));
    gui::Click(h.Tree(), Label(c));
    gui::Click(h.Tree(), Label(c));  // on the selected one: it acts at the button-up
    ASSERT_EQ(c, Caret(h));
    h.Clear();
    // Pressed beside the tree, in its parent, and moved in with the button held: the tree sees no
    // press, only the moves.
    RECT parent{};
    GetClientRect(h.Parent(), &parent);
    RECT tree{};
    GetWindowRect(h.Tree(), &tree);
    // Maps the tree's screen rectangle into parent coordinates as two POINTs, the layout of a
    // RECT.
    MapWindowPoints(nullptr, h.Parent(), reinterpret_cast<POINT*>(&tree), 2);
    // Halfway between the tree's right edge and the parent's, so the press goes to the parent; the
    // assertion stops the test if there is no room beside the tree.
    const POINT beside{(tree.right + parent.right) / 2, 50};
    ASSERT_GT(beside.x, tree.right);
    gui::MouseDown(h.Parent(), beside);
    gui::MouseMove(h.Tree(), Label(b), true);
    gui::MouseMove(h.Tree(), Label(a), true);
    gui::MouseUp(h.Tree(), Label(a));
    // A click on an item after it: the tree handled the moves above before this one.
    gui::Click(h.Tree(), Label(b));
    ASSERT_FALSE(h.Notices(NM_CLICK).empty());
    // The last click names b and no drag began, so the moves with the button held did not act on
    // the earlier c.
    EXPECT_EQ(b, h.Notices(NM_CLICK).back().item);
    EXPECT_TRUE(h.Notices(TVN_BEGINDRAGW).empty()) << "a drag of the earlier item began";
}

TEST_F(TreeTableMouse, AParentThatDestroysTheTreeInsideANotificationLeavesTheNextTreeAlone) {
    // The next tree is made at once, as a program that rebuilds a panel would; its record is the
    // likeliest to take the place of the one destroyed.
    std::unique_ptr<Harness> next;
    // Only the first TVN_SELCHANGEDW destroys the tree; once next exists, later notices are
    // answered with 0 and nothing is rebuilt.
    h.answer = [&](NMHDR* header) -> LRESULT {
        if (header->code != static_cast<UINT>(TVN_SELCHANGEDW) || next) return 0;
        DestroyWindow(h.Tree());
        next = std::make_unique<Harness>();
        next->Insert(L"fresh");
        // Drops the notices from making and filling the new tree, so anything the destroyed tree's
        // click sends to it afterwards shows in Codes.
        next->Clear();
        return 0;
    };
    h.Send(WM_LBUTTONDOWN, MK_LBUTTON, At(Label(b)));
    ASSERT_TRUE(next);
    EXPECT_FALSE(IsWindow(h.Tree()));
    EXPECT_TRUE(next->Codes().empty());
    EXPECT_EQ(nullptr, next->Next(nullptr, TVGN_CARET));
    // Its lock is as it was: another thread's call is answered.
    std::atomic<LRESULT> count{-1};
    // SendMessageW from another thread waits until this thread pumps messages, so the answer can
    // only come through the pumping below.
    std::thread other([&] { count = SendMessageW(next->Tree(), TVM_GETCOUNT, 0, 0); });
    // Short pumps: the answer is set on the other thread after this one handled the call.
    const auto deadline = std::chrono::steady_clock::now() + support::kPatience;
    while (count == -1 && std::chrono::steady_clock::now() < deadline) gui::PumpUntil([&] { return count != -1; }, 20);
    const bool answered = count != -1;
    // Joins only once answered; a thread still waiting is detached so the test cannot hang on
    // join.
    if (answered) other.join();
    else other.detach();
    EXPECT_TRUE(answered);
    // The new tree holds one item, "fresh".
    EXPECT_EQ(1, count);
}

TEST_F(TreeTableMouse, PostedInputReachesTheTreeThroughTheQueue) {
    // Click and DoubleClick post through the queue rather than send; the double click on a's label
    // expands it.
    gui::Click(h.Tree(), Label(c));
    EXPECT_EQ(c, Caret(h));
    gui::DoubleClick(h.Tree(), Label(a));
    EXPECT_NE(0u, h.State(a) & TVIS_EXPANDED);
}

}  // namespace
