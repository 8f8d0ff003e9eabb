// In-place editing in the "TreeTable" window: the column edit modes started by Return, typed
// characters and clicks, list cycling and check boxes without an editor, the editor windows, and
// the end of an edit with what the parent is told and may refuse.
#include "TreeTableHarness.h"

#include <support/gui/Input.h>
#include <support/gui/Pump.h>

#include <string>

using namespace treetable_test;

namespace {

// Each case gets a new tree with Name and Value columns and two items. Edit modes are set on
// column 1, and the focus is on the tree so key messages are handled as typed.
class TreeTableEdit : public ::testing::Test {
protected:
    TreeTableEdit() : h(TVS_HASBUTTONS | TVS_EDITLABELS | TVS_SHOWSELALWAYS) {
        h.Send(TVM_SETEXTENDEDSTYLE, TLS_EX_SUBSELECT, TLS_EX_SUBSELECT);
        h.AddColumn(L"Name", 150);
        h.AddColumn(L"Value", 150);
        item = h.Insert(L"first");
        next = h.Insert(L"second");
        SetFocus(h.Tree());
    }

    // Packs column 1, the mode, the flags, the separator character and the maximum count into
    // wParam, with the list in lParam; the column must accept them, returning 1.
    void Mode(int mode, int flags, const void* list = nullptr, int separator = '|', int maximum = 0) {
        ASSERT_EQ(1, h.Send(TLM_SETCOLUMNEDITMODE,
                            TVAE_COL(1) | TVAE_MODE(mode) | flags | TVAE_CHAR(separator) | TVAE_COUNT(maximum),
                            reinterpret_cast<LPARAM>(list)));
    }
    void CaretOnCell() { ASSERT_EQ(1, h.Send(TLM_SELECTCOLUMN, 1, reinterpret_cast<LPARAM>(item))); }
    // Sent straight to the tree with a repeat count of 1, not through the input queue.
    void Return() { h.Send(WM_KEYDOWN, VK_RETURN, 1); }
    // Null while no edit is open.
    HWND Editor() const { return reinterpret_cast<HWND>(h.Send(TVM_GETEDITCONTROL)); }
    // The test's parent window stays hidden, so the editor's own style tells whether it is shown.
    bool EditorShown() const { return Editor() && (GetWindowLongPtrW(Editor(), GWL_STYLE) & WS_VISIBLE); }
    // With TVIF_TLCOLUMN these helpers put the column number, 1, in cChildren.
    int Image(HTREEITEM which) const {
        TVITEMW tv{};
        tv.mask = TVIF_IMAGE | TVIF_TLCOLUMN;
        tv.hItem = which;
        tv.cChildren = 1;
        h.Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return tv.iImage;
    }
    UINT CellState() const {
        TVITEMW tv{};
        tv.mask = TVIF_STATE | TVIF_TLCOLUMN;
        tv.hItem = item;
        tv.cChildren = 1;
        // All state bits asked for, so the case can mask what it checks.
        tv.stateMask = ~0u;
        h.Send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return tv.state;
    }
    // Types into the open editor as a person would, then presses Return there.
    void TypeAndReturn(const wchar_t* text) {
        // WM_CHAR for each character, so the editor handles them as typed.
        for (const wchar_t* c = text; *c; ++c) SendMessageW(Editor(), WM_CHAR, *c, 1);
        SendMessageW(Editor(), WM_KEYDOWN, VK_RETURN, 1);
    }

    Harness h;
    HTREEITEM item = nullptr;
    HTREEITEM next = nullptr;
};

TEST_F(TreeTableEdit, StepModeTakesTheNextEntryOrTheFirstForAnUnknownText) {
    Mode(TVAE_STEP, 0, L"Off|On");
    CaretOnCell();
    struct Case {
        const wchar_t* before;
        const wchar_t* after;
    };
    // With "Off|On": "On" wraps round to the first entry, "Off" goes to "On", and a text not in
    // the list gets the first entry, "Off".
    for (Case c : {Case{L"On", L"Off"}, Case{L"Off", L"On"}, Case{L"maybe", L"Off"}}) {
        h.SetText(item, 1, c.before);
        // Cleared each time so that exactly one kCellCycled notice belongs to this Return.
        h.Clear();
        Return();
        EXPECT_EQ(c.after, h.Text(item, 1)) << c.before;
        ASSERT_EQ(1u, h.Notices(kCellCycled).size());
        EXPECT_EQ(c.after, h.Notices(kCellCycled)[0].text);
        EXPECT_EQ(1, h.Notices(kCellCycled)[0].column);
    }
    EXPECT_FALSE(EditorShown());
}

TEST_F(TreeTableEdit, CheckModeWithoutAListTogglesOnlyTheCheckBox) {
    Mode(TVAE_CHECK, 0);
    CaretOnCell();
    h.SetText(item, 1, L"kept");
    Return();
    // The bits under 0xF000 change on each Return, while the text stays "kept" and each change
    // sends one kCheckChanged notice.
    EXPECT_EQ(0x1000u, CellState() & 0xF000);
    Return();
    EXPECT_EQ(0x2000u, CellState() & 0xF000);
    EXPECT_EQ(L"kept", h.Text(item, 1));
    EXPECT_EQ(2u, h.Notices(kCheckChanged).size());
}

TEST_F(TreeTableEdit, ANullListInAStepColumnMakesActivationsDoNothing) {
    Mode(TVAE_STEP, 0, nullptr);
    CaretOnCell();
    h.SetText(item, 1, L"same");
    h.Clear();
    Return();
    EXPECT_EQ(L"same", h.Text(item, 1));
    EXPECT_TRUE(h.Notices(kCellCycled).empty());
    // With no list, nothing cycles, but the key still reaches the tree.
    EXPECT_EQ(1u, h.Notices(TVN_KEYDOWN).size());  // the positive marker: the key was handled
}

TEST_F(TreeTableEdit, ListComboPreselectsTheFirstEntryAndAnEditableComboNothing) {
    h.SetText(item, 1, L"not listed");
    CaretOnCell();
    Mode(TVAE_CBLIST, 0, L"a|b|c");
    Return();
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(3, SendMessageW(Editor(), CB_GETCOUNT, 0, 0));
    // The text is not in the list, yet the dropdown list selects index 0.
    EXPECT_EQ(0, SendMessageW(Editor(), CB_GETCURSEL, 0, 0));
    SendMessageW(Editor(), WM_KEYDOWN, VK_ESCAPE, 1);
    // Escape closes the editor and gives the focus back to the tree.
    EXPECT_EQ(h.Tree(), GetFocus());
    Mode(TVAE_COMBO, 0, L"a|b|c");
    Return();
    ASSERT_TRUE(EditorShown());
    // The editable combo selects nothing, giving CB_ERR.
    EXPECT_EQ(CB_ERR, SendMessageW(Editor(), CB_GETCURSEL, 0, 0));
    // A wParam of 1 cancels the open edit, so the next case starts with none.
    h.Send(TVM_ENDEDITLABELNOW, 1);
}

TEST_F(TreeTableEdit, ListsStopAtTheirMaximumAndCutLongEntries) {
    // Static, so the list the column was given outlives the Mode call until Return reads it.
    static const std::wstring longEntry(300, L'x');
    static const std::wstring list = L"one|" + longEntry + L"|three|four";
    CaretOnCell();
    Mode(TVAE_CBLIST, 0, list.c_str(), '|', 3);
    Return();
    ASSERT_TRUE(EditorShown());
    // A maximum of 3 drops "four", and the 300-character entry is cut to 255.
    EXPECT_EQ(3, SendMessageW(Editor(), CB_GETCOUNT, 0, 0));
    EXPECT_EQ(255, SendMessageW(Editor(), CB_GETLBTEXTLEN, 1, 0));
    h.Send(TVM_ENDEDITLABELNOW, 1);
    Mode(TVAE_CBLIST, 0, nullptr);
    Return();
    ASSERT_TRUE(EditorShown());
    // A null list opens an empty combo.
    EXPECT_EQ(0, SendMessageW(Editor(), CB_GETCOUNT, 0, 0));
    h.Send(TVM_ENDEDITLABELNOW, 1);
    static const wchar_t* const pointers[] = {L"p", L"q", nullptr};
    // TVAE_PTRLIST takes an array of string pointers ending in nullptr, here two entries.
    Mode(TVAE_CBLIST, TVAE_PTRLIST, pointers);
    Return();
    EXPECT_EQ(2, SendMessageW(Editor(), CB_GETCOUNT, 0, 0));
    h.Send(TVM_ENDEDITLABELNOW, 1);
}

TEST_F(TreeTableEdit, ADigitOpensTheEditBoxWithItAndAPlusSignDoesNothing) {
    Mode(TVAE_EDIT, 0);
    CaretOnCell();
    // '+' opens no editor, while a digit opens one holding that digit.
    h.Send(WM_CHAR, L'+', 1);
    EXPECT_EQ(nullptr, Editor());
    h.Send(WM_CHAR, L'5', 1);
    ASSERT_TRUE(EditorShown());
    wchar_t text[16] = {};
    GetWindowTextW(Editor(), text, 16);
    EXPECT_STREQ(L"5", text);
    SendMessageW(Editor(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(L"5", h.Text(item, 1));
    EXPECT_EQ(h.Tree(), GetFocus());
    ASSERT_EQ(1u, h.Notices(TVN_ENDLABELEDITW).size());
    EXPECT_NE(0u, h.Notices(TVN_ENDLABELEDITW)[0].mask & 0x30000000);
}

TEST_F(TreeTableEdit, AnUnchangedReturnCommitNeitherStoresNorMovesTheCaret) {
    Mode(TVAE_EDIT, TVAE_NEXTLINE);
    h.SetText(item, 1, L"same");
    CaretOnCell();
    Return();
    ASSERT_TRUE(EditorShown());
    SendMessageW(Editor(), WM_KEYDOWN, VK_RETURN, 1);
    // Returning text unchanged moves the caret neither to the next line nor off the item.
    EXPECT_EQ(item, h.Next(nullptr, TVGN_CARET));
    // The editor's own text at the start is no change by the user.
    ASSERT_EQ(1u, h.Notices(TVN_ENDLABELEDITW).size());
    EXPECT_EQ(0u, h.Notices(TVN_ENDLABELEDITW)[0].mask & 0x20000000);
    Return();
    SetWindowTextW(Editor(), L"");
    // After the editor is emptied and "new" is typed, the commit stores it and TVAE_NEXTLINE moves
    // the caret to the next item, still in column 1.
    TypeAndReturn(L"new");
    EXPECT_EQ(L"new", h.Text(item, 1));
    EXPECT_EQ(next, h.Next(nullptr, TVGN_CARET));
    EXPECT_EQ(1, static_cast<int>(h.Send(TVM_GETNEXTITEM, TLGN_CARETCOLUMN)));
}

TEST_F(TreeTableEdit, AParentThatRefusesTheTextLeavesTheCellAlone) {
    Mode(TVAE_EDIT, 0);
    h.SetText(item, 1, L"before");
    CaretOnCell();
    Return();
    SetWindowTextW(Editor(), L"after");
    // Returning 1 to the end notice refuses the text: the commit returns 0 and the cell keeps
    // "before", yet the editor closes.
    h.answer = [](NMHDR* header) { return header->code == TVN_ENDLABELEDITW ? LRESULT{1} : LRESULT{0}; };
    EXPECT_EQ(0, h.Send(TVM_ENDEDITLABELNOW, 0));
    EXPECT_EQ(L"before", h.Text(item, 1));
    EXPECT_FALSE(EditorShown());
}

TEST_F(TreeTableEdit, ACommitKeepsATextLongerThan259Characters) {
    namespace gui = support::gui;
    Mode(TVAE_EDIT, 0);
    std::wstring text;
    // One digit each pass, so the loop ends at exactly 280 characters.
    for (int i = 0; text.size() < 280; ++i) text += std::to_wstring(i % 10);
    h.SetText(item, 1, text.c_str());
    ASSERT_EQ(text, h.Text(item, 1));
    CaretOnCell();
    // Looked at and left with Return: stored back whole.
    gui::PressKey(h.Tree(), VK_RETURN);
    ASSERT_TRUE(EditorShown());
    gui::PressKey(Editor(), VK_RETURN);
    ASSERT_FALSE(EditorShown());
    EXPECT_EQ(text, h.Text(item, 1));
    ASSERT_EQ(1u, h.Notices(TVN_ENDLABELEDITW).size());
    EXPECT_EQ(text, h.Notices(TVN_ENDLABELEDITW)[0].text);
    // One character typed at its end.
    gui::PressKey(h.Tree(), VK_RETURN);
    ASSERT_TRUE(EditorShown());
    // End and then '!' make the text 281 characters long.
    gui::PressKey(Editor(), VK_END);
    gui::TypeText(Editor(), L"!");
    gui::PressKey(Editor(), VK_RETURN);
    EXPECT_EQ(text + L"!", h.Text(item, 1));
}

TEST_F(TreeTableEdit, AParentMayRewriteTheTextInPlaceLongerThanItWas) {
    Mode(TVAE_EDIT, 0);
    h.SetText(item, 1, L"ab");
    CaretOnCell();
    int room = -1;
    h.answer = [&room](NMHDR* header) {
        if (header->code != TVN_ENDLABELEDITW) return LRESULT{0};
        auto info = reinterpret_cast<NMTVDISPINFOW*>(header);
        room = info->item.cchTextMax;
        // lstrcpynW stops at cchTextMax, so the parent's 29-character text fits only because the
        // room is at least 260.
        lstrcpynW(info->item.pszText, L"a longer text from the parent", info->item.cchTextMax);
        return LRESULT{0};
    };
    Return();
    ASSERT_TRUE(EditorShown());
    SendMessageW(Editor(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(L"a longer text from the parent", h.Text(item, 1));
    EXPECT_GE(room, 260);
    // An emptied editor offers the same room.
    room = -1;
    Return();
    ASSERT_TRUE(EditorShown());
    // Even an empty editor offers 260 characters, and the parent writes its text over it again.
    SetWindowTextW(Editor(), L"");
    SendMessageW(Editor(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_GE(room, 260);
    EXPECT_EQ(L"a longer text from the parent", h.Text(item, 1));
}

TEST_F(TreeTableEdit, ACommittedTextLooksUpItsImageInTheList) {
    Mode(TVAE_EDIT, 0, L"a|b|c");
    // Base image 10 for column 1. An entry's image is 10 plus its list index: "b" is at 1, giving
    // 11, and "c and more" gives 12 by the "c" entry at index 2. A text matching no entry gets 9.
    ASSERT_EQ(1, h.Send(TLM_SETCOLUMNEDITDATA, 1, 10));
    CaretOnCell();
    struct Case {
        const wchar_t* text;
        int image;
    };
    for (Case c : {Case{L"b", 11}, Case{L"zzz", 9}, Case{L"c and more", 12}}) {
        Return();
        ASSERT_TRUE(EditorShown());
        SetWindowTextW(Editor(), c.text);
        EXPECT_EQ(1, h.Send(TVM_ENDEDITLABELNOW, 0));
        EXPECT_EQ(c.image, Image(item)) << c.text;
    }
    // Column 0 refuses because it has no edit mode.
    EXPECT_EQ(0, h.Send(TLM_SETCOLUMNEDITDATA, 0, 10));  // column 0 has no edit mode
}

TEST_F(TreeTableEdit, AnEmptyCellOpensAnEmptyEditorAtLeast32PixelsWide) {
    Mode(TVAE_EDIT, 0);
    CaretOnCell();
    Return();
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(0, GetWindowTextLengthW(Editor()));
    RECT r{};
    GetWindowRect(Editor(), &r);
    // Even with no text, the editor is at least 32 pixels wide.
    EXPECT_GE(r.right - r.left, 32);
    h.Send(TVM_ENDEDITLABELNOW, 1);
}

TEST_F(TreeTableEdit, TheParentMayRefuseToBeginAnEdit) {
    Mode(TVAE_EDIT, 0);
    CaretOnCell();
    // Refusing the begin notice leaves no edit open, so ending one afterwards returns 0.
    h.answer = [](NMHDR* header) { return header->code == TVN_BEGINLABELEDITW ? LRESULT{1} : LRESULT{0}; };
    Return();
    EXPECT_FALSE(EditorShown());
    ASSERT_EQ(1u, h.Notices(TVN_BEGINLABELEDITW).size());
    EXPECT_EQ(0, h.Send(TVM_ENDEDITLABELNOW, 0));
}

TEST_F(TreeTableEdit, ModeSixIsRefusedForTheTreeColumnAndEditsNeedTheStyle) {
    // Column 0 refuses TVAE_CHECK, and column 5 does not exist in a two-column tree.
    EXPECT_EQ(0, h.Send(TLM_SETCOLUMNEDITMODE, TVAE_COL(0) | TVAE_MODE(TVAE_CHECK)));
    EXPECT_EQ(0, h.Send(TLM_SETCOLUMNEDITMODE, TVAE_COL(5) | TVAE_MODE(TVAE_EDIT)));
    Harness plain(TVS_HASBUTTONS);
    plain.AddColumn(L"Name", 150);
    HTREEITEM one = plain.Insert(L"one");
    // Without TVS_EDITLABELS, TVM_EDITLABELW returns no editor.
    EXPECT_EQ(0, plain.Send(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(one)));
}

TEST_F(TreeTableEdit, AReadOnlyCellRefusesToStart) {
    Mode(TVAE_EDIT, TVAE_STATEENABLE);
    TVITEMW tv{};
    tv.mask = TVIF_STATE | TVIF_TLCOLUMN;
    tv.hItem = item;
    tv.cChildren = 1;
    // Sets the 0x8000 state bit on the cell, which TVAE_STATEENABLE makes the column honour.
    tv.state = tv.stateMask = 0x8000;
    h.Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    CaretOnCell();
    Return();
    EXPECT_EQ(nullptr, Editor());
}

TEST_F(TreeTableEdit, DestroyingTheTreeWithAFocusedEditorFinishes) {
    Mode(TVAE_EDIT, 0);
    CaretOnCell();
    Return();
    ASSERT_TRUE(EditorShown());
    SetFocus(Editor());
    ASSERT_EQ(Editor(), GetFocus());
    // The editor's loss of focus reaches the tree from inside its own destruction.
    EXPECT_TRUE(DestroyWindow(h.Tree()));
    EXPECT_FALSE(IsWindow(h.Tree()));
}

TEST_F(TreeTableEdit, AnEditOpenedOverAnOpenOneFirstStoresTheOldText) {
    h.SetText(item, 1, L"old");
    h.SetText(next, 1, L"other");
    HWND first = reinterpret_cast<HWND>(h.Send(TVM_EDITLABELW, 1, reinterpret_cast<LPARAM>(item)));
    ASSERT_NE(nullptr, first);
    // EM_SETSEL at 3 puts the caret after "old".
    SendMessageW(first, EM_SETSEL, 3, 3);  // after the whole text, which opens selected
    for (const wchar_t* c = L" and new"; *c; ++c) SendMessageW(first, WM_CHAR, *c, 1);
    h.Clear();
    // Opening an edit on the next item first commits the open one, destroying its editor and
    // sending one end notice for the first item.
    HWND second = reinterpret_cast<HWND>(h.Send(TVM_EDITLABELW, 1, reinterpret_cast<LPARAM>(next)));
    ASSERT_NE(nullptr, second);
    EXPECT_FALSE(IsWindow(first));
    ASSERT_EQ(1u, h.Notices(TVN_ENDLABELEDITW).size());
    EXPECT_EQ(item, h.Notices(TVN_ENDLABELEDITW)[0].item);
    EXPECT_EQ(L"old and new", h.Text(item, 1));
    EXPECT_EQ(L"other", h.Text(next, 1));
    wchar_t text[16] = {};
    GetWindowTextW(second, text, 16);
    EXPECT_STREQ(L"other", text);
}

TEST_F(TreeTableEdit, EditingTheTreeColumnUsesTheItemText) {
    // Column 0 in edit mode opens its editor on the item's own text, and the commit renames the
    // item.
    ASSERT_EQ(1, h.Send(TLM_SETCOLUMNEDITMODE, TVAE_COL(0) | TVAE_MODE(TVAE_EDIT)));
    h.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    Return();
    ASSERT_TRUE(EditorShown());
    wchar_t text[16] = {};
    GetWindowTextW(Editor(), text, 16);
    EXPECT_STREQ(L"first", text);
    SetWindowTextW(Editor(), L"renamed");
    SendMessageW(Editor(), WM_KEYDOWN, VK_RETURN, 1);
    EXPECT_EQ(L"renamed", h.Text(item));
}

}  // namespace
