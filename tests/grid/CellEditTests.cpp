// In-cell editing under the test display: the editors laid over cells, the keys that end an edit
// and where editing goes on, Escape, masks, refused values and the edit-starting refusals.
#include "CaseName.h"
#include "GridInputFixture.h"
#include "VGMultiSelect.h"

#include <cstring>
#include <vector>

using support::gui::Click;
using support::gui::PressKey;
using support::gui::TypeText;
using support::gui::Modifiers;

namespace {

// One case of the exit-key test: the key and modifiers pressed in the editor of cell (1,1), and
// the cell where editing is expected to go on. From (1,1), Tab gives (2,1), Shift+Tab (0,1), Enter
// and Down (1,2), Up (1,0).
struct ExitKeyCase {
    std::string name;
    UINT key;
    Modifiers modifiers;
    bool caretToStart;  // Home first, so that the selection is empty at position 0
    int nextColumn;
    int nextRow;
};

// The grid-input fixture made to run once for each exit-key case.
class ExitKeyTest : public GridInputTest, public ::testing::WithParamInterface<ExitKeyCase> {};

}  // namespace

// Fill gives each cell the text "column,row", as the check on "1,1" shows. The key must record
// exactly one uncancelled finish with the text unchanged. It must then reopen the editor, focused,
// in the next cell with that cell's own text.
TEST_P(ExitKeyTest, MovesToTheNextCellWithOneFinishCall)
{
    const ExitKeyCase& c = GetParam();
    Fill(4, 4);
    grid.MoveToCell(1, 1);
    ASSERT_EQ(0, grid.EditCurrentCell());
    ASSERT_EQ(Editor(), ::GetFocus());
    EXPECT_EQ(L"1,1", WindowText(Editor()));
    // The editor opens with its whole text selected, so a Left at once would only collapse the
    // selection. Home leaves the caret at 0 with nothing selected, so Left then leaves the cell.
    if (c.caretToStart)
        PressKey(nullptr, VK_HOME);
    PressKey(nullptr, c.key, c.modifiers);

    ASSERT_EQ(1u, grid.finishes.size());
    EXPECT_EQ(L"1,1", grid.finishes[0].text);
    EXPECT_EQ(0, grid.finishes[0].cancelled);
    EXPECT_EQ(c.nextColumn, grid.QueryCurrentColumn());
    EXPECT_EQ(c.nextRow, grid.QueryCurrentRow());
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(c.nextColumn, grid.QueryEditColumn());
    EXPECT_EQ(c.nextRow, grid.QueryEditRow());
    EXPECT_EQ(Editor(), ::GetFocus());
    // The expected editor text, built in the same "column,row" form Fill uses; 16 wide characters
    // hold two small numbers, the comma and the terminator.
    wchar_t next[16];
    std::swprintf(next, 16, L"%d,%d", c.nextColumn, c.nextRow);
    EXPECT_EQ(next, WindowText(Editor()));
}

// Right leaves the cell here because the whole text is selected as the edit opens; inside the text
// it only moves the caret, as the next test shows.
INSTANTIATE_TEST_SUITE_P(
    Keys, ExitKeyTest,
    ::testing::Values(ExitKeyCase{"Tab", VK_TAB, {}, false, 2, 1},
                      ExitKeyCase{"ShiftTab", VK_TAB, {false, true}, false, 0, 1},
                      ExitKeyCase{"Enter", VK_RETURN, {}, false, 1, 2},
                      ExitKeyCase{"Down", VK_DOWN, {}, false, 1, 2},
                      ExitKeyCase{"Up", VK_UP, {}, false, 1, 0},
                      ExitKeyCase{"RightWithTheWholeTextSelected", VK_RIGHT, {}, false, 2, 1},
                      ExitKeyCase{"LeftAtTheStart", VK_LEFT, {}, true, 0, 1}),
    CaseName());

// StartCellEdit with L'a' opens the editor holding "a", so the typed "bc" gives "abc". Left then
// Right keeps the caret inside the text and records no finish. Only a Right with the caret at the
// end finishes, stores "abc" and moves to column 1.
TEST_F(GridInputTest, TypedTextIsStoredAndTheRightArrowInsideTheTextOnlyMovesTheCaret)
{
    Fill(3, 3);
    ASSERT_EQ(0, grid.StartCellEdit(0, 0, L'a'));
    TypeText(nullptr, L"bc");
    EXPECT_EQ(L"abc", WindowText(Editor()));
    PressKey(nullptr, VK_LEFT);
    PressKey(nullptr, VK_RIGHT);
    EXPECT_TRUE(grid.finishes.empty());
    PressKey(nullptr, VK_RIGHT);  // now at the end
    ASSERT_EQ(1u, grid.finishes.size());
    EXPECT_EQ(L"abc", std::wstring(grid.GetCellText(0, 0)));
    EXPECT_EQ(1, grid.QueryCurrentColumn());
}

// In a 3-by-3 grid, Tab from column 2 of row 1 goes on editing at column 0 of that same row 1, not
// of the row below.
TEST_F(GridInputTest, TheLastColumnWrapsToTheFirstColumnOfTheRowGiven)
{
    Fill(3, 3);
    grid.MoveToCell(2, 1);
    grid.EditCurrentCell();
    PressKey(nullptr, VK_TAB);
    EXPECT_EQ(0, grid.QueryCurrentColumn());
    EXPECT_EQ(1, grid.QueryCurrentRow());
    EXPECT_TRUE(grid.IsEditing());
}

namespace {

// A push button of the test dialog; `first` puts it first in the Tab order, else it comes last.
HWND AddButton(CDialog& dialog, int id, int top, bool first)
{
    // The button sits at x 420 in the dialog and is destroyed by the test that adds it.
    HWND button = ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 420, top, 80, 24,
                                    dialog.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                    nullptr);
    ::SetWindowPos(button, first ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return button;
}

}  // namespace

// Without an edit, Tab on the cell area moves the focus to the dialog's control after the grid and
// leaves the current cell at (1,1). Shift+Tab moves it to the control before. Ctrl+Tab acts as
// Tab.
TEST_F(GridInputTest, TabAndShiftTabLeaveTheCellsForTheDialogsNextAndPreviousControl)
{
    Fill(3, 3);
    HWND before = AddButton(*dialog, 201, 10, true);
    HWND after = AddButton(*dialog, 202, 40, false);
    grid.MoveToCell(1, 1);
    PressKey(nullptr, VK_TAB);
    EXPECT_EQ(after, ::GetFocus());
    EXPECT_EQ(1, grid.QueryCurrentColumn()) << "the current cell stays";
    EXPECT_EQ(1, grid.QueryCurrentRow());
    // The previous key moved the focus to a button, so the cell area is given it back before the
    // next key.
    grid.CellArea().SetFocus();
    PressKey(nullptr, VK_TAB, Modifiers{false, true});
    EXPECT_EQ(before, ::GetFocus());
    grid.CellArea().SetFocus();
    PressKey(nullptr, VK_TAB, Modifiers{true});
    EXPECT_EQ(after, ::GetFocus()) << "Ctrl+Tab as Tab";
    // Back by Shift+Tab from the control after the grid: the grid's cells, at the same cell.
    PressKey(nullptr, VK_TAB, Modifiers{false, true});
    EXPECT_EQ(Cells(), ::GetFocus());
    EXPECT_EQ(1, grid.QueryCurrentColumn());
    ::DestroyWindow(before);
    ::DestroyWindow(after);
}

// During an edit, Tab only moves the edit from column 0 to column 1. Ctrl+Tab and Ctrl+Shift+Tab
// leave the grid, each ending the edit and hiding the editor.
TEST_F(GridInputTest, InTheEditorTabMovesBetweenCellsAndCtrlTabLeavesTheGrid)
{
    Fill(3, 3);
    HWND before = AddButton(*dialog, 201, 10, true);
    HWND after = AddButton(*dialog, 202, 40, false);
    grid.EditCurrentCell();
    PressKey(nullptr, VK_TAB);
    EXPECT_EQ(Editor(), ::GetFocus()) << "Tab goes on editing in the next cell";
    EXPECT_EQ(1, grid.QueryEditColumn());
    TypeText(nullptr, L"new");
    PressKey(nullptr, VK_TAB, Modifiers{true});
    EXPECT_EQ(after, ::GetFocus());
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_FALSE(::IsWindowVisible(Editor()));
    grid.CellArea().SetFocus();
    grid.EditCurrentCell();
    PressKey(nullptr, VK_TAB, Modifiers{true, true});
    EXPECT_EQ(before, ::GetFocus());
    EXPECT_FALSE(grid.IsEditing());
    ::DestroyWindow(before);
    ::DestroyWindow(after);
}

// Escape records one finish marked cancelled (1). The typed "new" is dropped, so the cell keeps
// "0,0". The focus returns to the cell area, and the dialog stays open and visible.
TEST_F(GridInputTest, EscapeKeepsTheValueAndTheDialogOpen)
{
    Fill(3, 3);
    grid.EditCurrentCell();
    TypeText(nullptr, L"new");
    PressKey(nullptr, VK_ESCAPE);
    ASSERT_EQ(1u, grid.finishes.size());
    EXPECT_EQ(1, grid.finishes[0].cancelled);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_FALSE(::IsWindowVisible(Editor()));
    EXPECT_EQ(L"0,0", std::wstring(grid.GetCellText(0, 0)));
    EXPECT_EQ(0, grid.QueryCurrentColumn());
    EXPECT_EQ(Cells(), ::GetFocus());
    EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
    EXPECT_TRUE(::IsWindowVisible(dialog->GetSafeHwnd()));
}

// The fixture's grid is expected to refuse the text "refused". Its finish is recorded, but the
// editor stays open and focused with the typed text, the cell keeps "0,0" and the current row
// stays 0.
TEST_F(GridInputTest, ARefusedValueKeepsTheEditorOpenWithTheTextAsTyped)
{
    Fill(3, 3);
    grid.EditCurrentCell();
    TypeText(nullptr, L"refused");
    PressKey(nullptr, VK_RETURN);
    // The editor takes the focus back once the focus change is over.
    support::gui::PumpPending();
    EXPECT_EQ(1u, grid.finishes.size());
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_TRUE(::IsWindowVisible(Editor()));
    EXPECT_EQ(Editor(), ::GetFocus());
    EXPECT_EQ(L"refused", WindowText(Editor()));
    EXPECT_EQ(L"0,0", std::wstring(grid.GetCellText(0, 0)));
    EXPECT_EQ(0, grid.QueryCurrentRow());

    // The cell then holds "fine" alone, so this typing replaces the refused text, and Return
    // stores it and moves on to row 1.
    TypeText(nullptr, L"fine");
    PressKey(nullptr, VK_RETURN);
    EXPECT_EQ(2u, grid.finishes.size());
    EXPECT_EQ(L"fine", std::wstring(grid.GetCellText(0, 0)));
    EXPECT_EQ(1, grid.QueryCurrentRow());
}

// A click on cell (2,2) during an edit records one finish and stores "kept" in (0,0). It makes the
// clicked cell current without opening a new edit there.
TEST_F(GridInputTest, AClickElsewhereEndsTheEditWithoutMovingOn)
{
    Fill(3, 3);
    grid.EditCurrentCell();
    TypeText(nullptr, L"kept");
    Click(Cells(), CellCentre(2, 2));
    ASSERT_EQ(1u, grid.finishes.size());
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(L"kept", std::wstring(grid.GetCellText(0, 0)));
    EXPECT_EQ(2, grid.QueryCurrentColumn());
    EXPECT_EQ(2, grid.QueryCurrentRow());
}

// The cell is stored as the number 5, and the typed "42" replaces its text. After Return the cell
// still reads as VGDATA_NUMBER, with the value 42.0.
TEST_F(GridInputTest, ANumberCellStaysANumber)
{
    Fill(2, 2);
    CVGCell cell;
    cell.PutNumber(5);
    grid.StoreCell(0, 0, &cell);
    grid.EditCurrentCell();
    TypeText(nullptr, L"42");
    PressKey(nullptr, VK_RETURN);
    grid.GetStoredCell(0, 0, &cell);
    EXPECT_EQ(VGDATA_NUMBER, cell.ReadDataType());
    EXPECT_EQ(42.0, cell.ReadNumber());
}

// In a cell styled VGSTYLE_WORDWRAP, Ctrl+Enter puts "\r\n" into the editor with no finish. A
// plain Enter then stores both lines and moves on to row 1.
TEST_F(GridInputTest, CtrlEnterBreaksTheLineInAWordWrapCell)
{
    Fill(2, 2);
    grid.SetCellTypeStyle(0, 0, VGSTYLE_WORDWRAP);
    grid.StartCellEdit(0, 0, L'a');
    PressKey(nullptr, VK_RETURN, {true});
    TypeText(nullptr, L"b");
    EXPECT_TRUE(grid.finishes.empty());
    EXPECT_EQ(L"a\r\nb", WindowText(Editor()));
    PressKey(nullptr, VK_RETURN);
    EXPECT_EQ(L"a\r\nb", std::wstring(grid.GetCellText(0, 0)));
    EXPECT_EQ(1, grid.QueryCurrentRow());
}

// The cell is read first so that setting read-only keeps the rest of it. A start on that cell
// returns 1 with no edit. A start on (0,1) opens an edit, and a second start on (0,0) returns 1
// and leaves that edit at (0,1).
TEST_F(GridInputTest, AReadOnlyCellAndASecondStartAreRefused)
{
    Fill(2, 2);
    CVGCell cell;
    grid.GetStoredCell(1, 0, &cell);
    cell.PutReadOnly(1);
    grid.StoreCell(1, 0, &cell);
    EXPECT_EQ(1, grid.StartCellEdit(1, 0, 0));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(0, grid.StartCellEdit(0, 1, 0));
    EXPECT_EQ(1, grid.StartCellEdit(0, 0, 0));
    EXPECT_EQ(0, grid.QueryEditColumn());
    EXPECT_EQ(1, grid.QueryEditRow());
}

// A start refused because of the cell type leaves no edit behind, so a start on (0,0) right after
// returns 0 and edits.
TEST_F(GridInputTest, ACellTypeThatRefusesEditingLeavesTheNextEditFree)
{
    Fill(2, 2);
    grid.SetCellTypeIndex(1, 1, 2);  // a check box: never edited in place
    EXPECT_EQ(1, grid.StartCellEdit(1, 1, 0));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(0, grid.StartCellEdit(0, 0, 0));
    EXPECT_TRUE(grid.IsEditing());
}

// With mask "(000) 000", "5" gives "(5" and "x" is refused. The next two fives give "(555". Before
// "1", the run of literals ") " is put in, so "12" ends as "(555) 12". Six characters are typed,
// the refused x among them, and editKeys is expected at 6.
TEST_F(GridInputTest, AMaskedCellUsesTheMaskedEditorAndItsRules)
{
    Fill(2, 2);
    CVGCell cell;
    cell.PutMask(L"(000) 000");
    grid.StoreCell(1, 1, &cell);
    ASSERT_EQ(0, grid.StartCellEdit(1, 1, 0));
    const HWND masked = grid.MaskedEditor().GetSafeHwnd();
    ASSERT_EQ(masked, ::GetFocus());
    TypeText(nullptr, L"5x5512");
    // Literals are typed ahead of the digits, each literal of a run of them; the x is refused.
    EXPECT_EQ(L"(555) 12", WindowText(masked));
    EXPECT_EQ(6, grid.editKeys);
    PressKey(nullptr, VK_RETURN);
    EXPECT_EQ(L"(555) 12", std::wstring(grid.GetCellText(1, 1)));
}

// Only the second grid's OnEditStarting returns 0. Its EditCurrentCell returns 1 with no edit,
// while the fixture's grid still opens an edit, returning 0. The second grid's window is destroyed
// because the object is local.
TEST_F(GridInputTest, TheApplicationMayRefuseToStartAnEdit)
{
    class Refusing : public InputGrid {
    public:
        int OnEditStarting(int, int, CWnd**) override { return 0; }
    };
    Fill(2, 2);
    Refusing other;
    AttachSecond(other);
    other.SetColumnCount(2, 0);
    other.SetRowCount(2, 0);
    other.MoveToCell(0, 0);
    EXPECT_EQ(1, other.EditCurrentCell());
    EXPECT_FALSE(other.IsEditing());
    EXPECT_EQ(0, grid.EditCurrentCell());
    other.DestroyWindow();
}

namespace {

// The three ways a person pastes into an edit box.
enum class PasteBy { CtrlV, ShiftInsert, ContextMenu };

struct PasteCase {
    std::string name;
    PasteBy by;
};

// The text goes in with its terminator, in movable global memory. Once SetClipboardData takes the
// memory, the system owns it, so it is not freed here.
void PutOnClipboard(const std::wstring& text)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(::GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(memory);
    ::SetClipboardData(CF_UNICODETEXT, memory);
    ::CloseClipboard();
}

// A picture and no text on the clipboard.
void PutPictureOnClipboard()
{
    // An 8-by-8 bitmap, compatible with the screen, becomes the clipboard's only format, so a
    // paste finds no text.
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    const HDC screen = ::GetDC(nullptr);
    ::SetClipboardData(CF_BITMAP, ::CreateCompatibleBitmap(screen, 8, 8));
    ::ReleaseDC(nullptr, screen);
    ::CloseClipboard();
}

class MaskPasteTest : public GridInputTest, public ::testing::WithParamInterface<PasteCase> {};

}  // namespace

// "ab12c3-45" pasted into mask "(000) 000" keeps only the digits 1 to 5, giving "(123) 45". Ctrl+Z
// then restores the text the edit began with. A second paste over the whole text is stored by
// Return.
TEST_P(MaskPasteTest, PastedTextIsConformedToTheMaskAndCanBeUndone)
{
    Fill(2, 2);
    CVGCell cell;
    cell.PutMask(L"(000) 000");
    grid.StoreCell(1, 1, &cell);
    PutOnClipboard(L"ab12c3-45");
    const HWND masked = grid.MaskedEditor().GetSafeHwnd();
    auto paste = [&] {
        switch (GetParam().by) {
        case PasteBy::CtrlV: PressKey(nullptr, 'V', {true}); break;
        case PasteBy::ShiftInsert: PressKey(nullptr, VK_INSERT, {false, true}); break;
        // The timer fires once, because it is killed in its own callback, 50 ms on, while the
        // menu's loop runs. It sends a P key press and release.
        case PasteBy::ContextMenu: {
            // The edit box's own menu: P picks Paste once the menu's loop runs.
            ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
                ::KillTimer(nullptr, id);
                INPUT keys[2] = {};
                keys[0].type = keys[1].type = INPUT_KEYBOARD;
                keys[0].ki.wVk = keys[1].ki.wVk = 'P';
                keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
                ::SendInput(2, keys, sizeof(INPUT));
            });
            // The menu is asked for 4 pixels inside the editor's top-left corner, in screen
            // coordinates. Pending messages are pumped afterwards so the paste is carried out
            // before the check.
            RECT rect;
            ::GetWindowRect(masked, &rect);
            ::SendMessageW(masked, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(masked),
                           MAKELPARAM(rect.left + 4, rect.top + 4));
            support::gui::PumpPending();
            break;
        }
        }
    };
    // Into an empty cell, and over a filled one, whose whole text an edit starts with selected.
    for (const std::wstring before : {L"", L"(999) 888"}) {
        grid.SetCellText(1, 1, before.c_str());
        ASSERT_EQ(0, grid.StartCellEdit(1, 1, 0));
        ASSERT_EQ(masked, ::GetFocus());
        paste();
        EXPECT_EQ(L"(123) 45", WindowText(masked));
        PressKey(nullptr, 'Z', {true});
        EXPECT_EQ(before, WindowText(masked));
        ::SendMessageW(masked, EM_SETSEL, 0, -1);
        paste();
        PressKey(nullptr, VK_RETURN);
        PressKey(nullptr, VK_ESCAPE);  // the edit that goes on in the next row
        EXPECT_EQ(L"(123) 45", std::wstring(grid.GetCellText(1, 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, MaskPasteTest,
                         ::testing::Values(PasteCase{"CtrlV", PasteBy::CtrlV},
                                           PasteCase{"ShiftInsert", PasteBy::ShiftInsert},
                                           PasteCase{"ContextMenu", PasteBy::ContextMenu}),
                         CaseName());

namespace {

// Gives the cell a mask and a text that fits it, as the application stores one.
void StoreMasked(CVGCtrl& grid, int column, int row, LPCWSTR mask, LPCWSTR text)
{
    CVGCell cell;
    cell.PutMask(mask);
    cell.PutText(text);
    grid.StoreCell(column, row, &cell);
}


// keys runs after Home, and shown is the text expected both in the editor and, after Return, in
// the cell.
struct MaskedChangeCase {
    std::string name;
    LPCWSTR mask;
    LPCWSTR text;
    void (*keys)();  // from the start of the text
    LPCWSTR shown;
};

class MaskedChangeTest : public GridInputTest, public ::testing::WithParamInterface<MaskedChangeCase> {};

// Right presses the right arrow with the given modifiers; Shift extends the selection by one
// character.
void Right(Modifiers modifiers = {}) { PressKey(nullptr, VK_RIGHT, modifiers); }

}  // namespace

// What each change shows is what the edit stores: a character typed inside the text takes the
// place of the one at the caret, and what follows a deletion moves onto positions of other rules
// and is conformed at once.
TEST_P(MaskedChangeTest, ShowsWhatTheEditStores)
{
    // After Return stores the edit, Escape ends the edit that goes on in the next row. The cell
    // must then hold exactly what the editor showed.
    Fill(2, 2);
    StoreMasked(grid, 0, 0, GetParam().mask, GetParam().text);
    ASSERT_EQ(0, grid.StartCellEdit(0, 0, 0));
    PressKey(nullptr, VK_HOME);
    GetParam().keys();
    EXPECT_EQ(GetParam().shown, WindowText(grid.MaskedEditor().GetSafeHwnd()));
    PressKey(nullptr, VK_RETURN);
    PressKey(nullptr, VK_ESCAPE);
    EXPECT_EQ(GetParam().shown, std::wstring(grid.GetCellText(0, 0)));
}

// "ab1" on "LL00": c takes the place of b and 7 that of 1, so "ac7". On "\A00" the A is a literal;
// 1 and 2 fill the digits and 3 is refused. Backspace removes b, and 1 and 2 move onto a letter
// position and are dropped, leaving "a". Deleting or cutting the 1 of "12-34" moves 2, 3 and 4
// forward over the literal, giving "23-4". Typing c over "ab" drops the 1 and 2 the same way,
// leaving "c".
INSTANTIATE_TEST_SUITE_P(
    Changes, MaskedChangeTest,
    ::testing::Values(
        MaskedChangeCase{"TypingInside", L"LL00", L"ab1", [] { Right(), TypeText(nullptr, L"c7"); }, L"ac7"},
        MaskedChangeCase{"AFullMaskRefusesMore", L"\\A00", L"", [] { TypeText(nullptr, L"123"); }, L"A12"},
        MaskedChangeCase{"PasteWithoutText", L"LL00", L"ab12", [] {
                             PutPictureOnClipboard();
                             PressKey(nullptr, VK_END, {false, true});
                             PressKey(nullptr, 'V', {true});
                             PressKey(nullptr, VK_INSERT, {false, true});
                         }, L"ab12"},
        MaskedChangeCase{"Backspace", L"LL00", L"ab12", [] { Right(), Right(), PressKey(nullptr, VK_BACK); }, L"a"},
        MaskedChangeCase{"Delete", L"00-00", L"12-34", [] { PressKey(nullptr, VK_DELETE); }, L"23-4"},
        MaskedChangeCase{"Cut", L"00-00", L"12-34", [] { Right({false, true}), PressKey(nullptr, 'X', {true}); }, L"23-4"},
        MaskedChangeCase{"TypingOverASelection", L"LL00", L"ab12",
                         [] { Right({false, true}), Right({false, true}), TypeText(nullptr, L"c"); }, L"c"},
        MaskedChangeCase{"UndoOfADelete", L"00-00", L"12-34",
                         [] { PressKey(nullptr, VK_DELETE), PressKey(nullptr, 'Z', {true}); }, L"12-34"}),
    CaseName());

// In a 5-by-5 grid, moves to (99,99) or (5,0) return 1 and leave (2,2) current. An edit start
// there returns 2, with no edit and no finish recorded.
TEST_F(GridInputTest, ACellPastTheLastIsRefusedForMovesAndEdits)
{
    Fill(5, 5);
    grid.MoveToCell(2, 2);
    EXPECT_EQ(1, grid.MoveToCell(99, 99));
    EXPECT_EQ(1, grid.MoveToCell(5, 0));
    EXPECT_EQ(std::make_pair(2, 2), std::make_pair(grid.QueryCurrentColumn(), grid.QueryCurrentRow()));
    EXPECT_EQ(2, grid.StartCellEdit(99, 99, L'x'));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(std::make_pair(2, 2), std::make_pair(grid.QueryCurrentColumn(), grid.QueryCurrentRow()));
    EXPECT_TRUE(grid.finishes.empty());
}

// SetFirstVisibleRow(30) leaves current row 2 out of view. Editing it must scroll the top row back
// to 2 or above and lay the visible editor inside the cell area before the typed text is stored.
TEST_F(GridInputTest, EditingACurrentCellScrolledOutOfViewBringsItBack)
{
    Fill(3, 60);
    grid.MoveToCell(1, 2);
    grid.SetFirstVisibleRow(30);  // as the scroll bar does: the current cell stays where it was
    support::gui::PumpPending();
    ASSERT_EQ(30, grid.QueryTopRow());
    ASSERT_EQ(0, grid.EditCurrentCell());
    EXPECT_LE(grid.QueryTopRow(), 2);
    CRect editor, cells;
    grid.PlainEditor().GetWindowRect(&editor);
    grid.CellArea().GetWindowRect(&cells);
    EXPECT_TRUE(::IsWindowVisible(Editor()));
    EXPECT_EQ(editor, editor & cells) << "the editor lies inside the cell area";
    TypeText(nullptr, L"abc");
    PressKey(nullptr, VK_RETURN);
    EXPECT_EQ(L"abc", std::wstring(grid.GetCellText(1, 2)));
}

TEST_F(GridInputTest, AFormattedMaskKeepsEachLiteralOnceTypedPastedOrEditedAgain)
{
    Fill(3, 3);
    auto open = [this](int column, LPCWSTR mask, LPCWSTR text) {
        StoreMasked(grid, column, 1, mask, text);
        EXPECT_EQ(0, grid.StartCellEdit(column, 1, 0));
        return grid.MaskedEditor().GetSafeHwnd();
    };
    // Return stores the edit and Escape ends the one that goes on in the next row: the cell's text.
    auto store = [this](int column) {
        PressKey(nullptr, VK_RETURN);
        PressKey(nullptr, VK_ESCAPE);
        return std::wstring(grid.GetCellText(column, 1));
    };
    // Typed, with or without the literal where it stands ('#' would take a '-' too).
    HWND masked = open(0, L"###-####", L"");
    TypeText(nullptr, L"1234567");
    EXPECT_EQ(L"123-4567", WindowText(masked));
    EXPECT_EQ(L"123-4567", store(0));
    masked = open(0, L"###-####", L"");
    TypeText(nullptr, L"765-4321");
    EXPECT_EQ(L"765-4321", WindowText(masked));
    EXPECT_EQ(L"765-4321", store(0));
    // Ten digits fill "(999) 999-9999" as "(555) 123-4567"; the literals are added once each.
    masked = open(1, L"(999) 999-9999", L"");
    TypeText(nullptr, L"5551234567");
    EXPECT_EQ(L"(555) 123-4567", WindowText(masked));
    EXPECT_EQ(L"(555) 123-4567", store(1));
    // A stored formatted text edited again, and ended unchanged.
    masked = open(1, L"(999) 999-9999", L"(555) 123-4567");
    PressKey(nullptr, VK_END);
    PressKey(nullptr, VK_BACK);
    TypeText(nullptr, L"8");
    EXPECT_EQ(L"(555) 123-4568", WindowText(masked));
    EXPECT_EQ(L"(555) 123-4568", store(1));
    // A stored formatted text opened and ended unchanged is stored as it was.
    open(1, L"(999) 999-9999", L"(555) 123-4567");
    EXPECT_EQ(L"(555) 123-4567", store(1));
    // Pasted formatted, over the whole text the editor selects as it opens.
    PutOnClipboard(L"(555) 987-6543");
    masked = open(1, L"(999) 999-9999", L"(555) 123-4567");
    PressKey(nullptr, 'V', {true});
    EXPECT_EQ(L"(555) 987-6543", WindowText(masked));
    EXPECT_EQ(L"(555) 987-6543", store(1));
    PutOnClipboard(L"246-8024");
    masked = open(0, L"###-####", L"123-4567");
    PressKey(nullptr, 'V', {true});
    EXPECT_EQ(L"246-8024", WindowText(masked));
    EXPECT_EQ(L"246-8024", store(0));
}

// With only "b" selected in "ab12", c replaces just that character and 1 and 2 stay on their digit
// positions: "ac12".
TEST_F(GridInputTest, ACharacterTypedOverASelectionTakesOnlyItsPlace)
{
    Fill(2, 2);
    StoreMasked(grid, 0, 1, L"LL00", L"ab12");
    ASSERT_EQ(0, grid.StartCellEdit(0, 1, 0));
    PressKey(nullptr, VK_HOME);
    PressKey(nullptr, VK_RIGHT);
    PressKey(nullptr, VK_RIGHT, {false, true});  // the b selected
    TypeText(nullptr, L"c");
    EXPECT_EQ(L"ac12", WindowText(grid.MaskedEditor().GetSafeHwnd()));
    PressKey(nullptr, VK_RETURN);
    EXPECT_EQ(L"ac12", std::wstring(grid.GetCellText(0, 1)));
}

// The edit at row 3 is ended by Return after the rows shrink to 3 or 2, with the editor hidden.
// Once 5 rows are back, cell (1,3) holds its Fill text "1,3", not "lost".
TEST_F(GridInputTest, AnEditWhoseRowWentMeanwhileEndsAndStoresNothing)
{
    // The program drops the rows down to the edited one, and below it, then adds them again.
    for (int count : {3, 2}) {
        Fill(3, 5);
        grid.MoveToCell(1, 3);
        ASSERT_EQ(0, grid.EditCurrentCell());
        TypeText(nullptr, L"lost");
        grid.SetRowCount(count, 1);
        PressKey(nullptr, VK_RETURN);
        EXPECT_FALSE(grid.IsEditing()) << count;
        EXPECT_FALSE(::IsWindowVisible(Editor())) << count;
        grid.SetRowCount(5, 1);
        EXPECT_EQ(L"1,3", std::wstring(grid.GetCellText(1, 3))) << count;
    }
}

TEST_F(GridInputTest, ACellBeforeTheFirstHeadingIsRefusedAndTheSelectionKept)
{
    Fill(5, 5);
    // With multiple selection on, Down from (1,0) starts a block at (1,1) and Shift+Right extends
    // it to (2,1), read as {1,1,2,1}.
    grid.Info()->m_multipleSelection = 1;
    grid.CellArea().SetFocus();
    grid.MoveToCell(1, 0);
    PressKey(grid.CellArea().GetSafeHwnd(), VK_DOWN);  // a plain move starts the block where it lands
    PressKey(grid.CellArea().GetSafeHwnd(), VK_RIGHT, {false, true});
    int bounds[4] = {};
    grid.Info()->m_selection->QuerySelectionBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3]);
    ASSERT_EQ((std::vector<int>{1, 1, 2, 1}), std::vector<int>(bounds, bounds + 4));
    // The heading counts give a column and a row one before the first heading. Moves there return
    // 1; edit starts there, or at column 9 of 5, return 2. The current cell and the block stay as
    // they were, with no finish recorded.
    const int side = static_cast<int>(grid.Info()->m_sideHeadingColumnWidths.size());
    const int top = static_cast<int>(grid.Info()->m_topHeadingRowHeights.size());
    EXPECT_EQ(1, grid.MoveToCell(-side - 1, 2));
    EXPECT_EQ(1, grid.MoveToCell(2, -top - 1));
    EXPECT_EQ(2, grid.StartCellEdit(-side - 1, 1, L'x'));
    EXPECT_EQ(2, grid.StartCellEdit(1, -top - 1, L'x'));
    EXPECT_EQ(2, grid.StartCellEdit(9, 1, L'x'));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(std::make_pair(1, 1), std::make_pair(grid.QueryCurrentColumn(), grid.QueryCurrentRow()));
    grid.Info()->m_selection->QuerySelectionBounds(&bounds[0], &bounds[1], &bounds[2], &bounds[3]);
    EXPECT_EQ((std::vector<int>{1, 1, 2, 1}), std::vector<int>(bounds, bounds + 4));
    EXPECT_TRUE(grid.finishes.empty());
}
