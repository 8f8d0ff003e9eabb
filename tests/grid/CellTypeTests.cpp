// The built-in cell types under the test display: the drop list's list of choices, the check box,
// the spin button and the side arrows, driven by the mouse and keys as a person would.
#include "CaseName.h"
#include "GridInputFixture.h"

#include "VGSpinButtonType.h"
#include "VGXPThemes.h"

#include <support/Waiting.h>
#include <support/gui/Picture.h>
#include <support/gui/Pump.h>

using support::gui::Click;
using support::gui::PressKey;
using Messages = std::vector<std::string>;

namespace {

class DropListTest : public GridInputTest {
protected:
    void SetUp() override
    {
        GridInputTest::SetUp();
        Fill(3, 8);
        // Fill(3, 8) gives the grid rows down to 7, which the twenty-choice test uses as the row
        // near the bottom; cell (1,1) then gets type index 1, which Type() takes to be the drop
        // list.
        grid.SetCellTypeIndex(1, 1, 1);
        // The last line feed matters: only a piece that a line feed ends is a choice, so without
        // it Blue would be dropped and the list would show two items.
        SetChoices(L"Red\nGreen\nBlue\n");
    }
    // The choices live in the cell's label. The stored cell is read, changed and stored back, so
    // its text and other settings stay as they were.
    void SetChoices(LPCWSTR label, int column = 1, int row = 1)
    {
        CVGCell cell;
        grid.GetStoredCell(column, row, &cell);
        cell.PutLabel(label);
        grid.StoreCell(column, row, &cell);
    }
    // The cast is unchecked and holds only while the grid's type at index 1 is a CVGDropListType.
    CVGDropListType& Type() { return static_cast<CVGDropListType&>(*grid.CellTypeAt(1)); }
    // Null while no list is open, so the tests compare it with nullptr to see whether the list is
    // shown or gone.
    HWND List() { return Type().List().GetSafeHwnd(); }
    // A press and release on the cell's button.
    void ClickButton(int column = 1, int row = 1)
    {
        // ComputeCellRect takes the column and row by pointer, which is why the by-value
        // parameters are passed as addresses here. The click goes 4 pixels inside the cell's right
        // edge, on the button, at half the cell's height.
        RECT rect;
        grid.ComputeCellRect(&column, &row, &rect);
        Click(Cells(), POINT{rect.right - 4, (rect.top + rect.bottom) / 2});
    }
    void ClickItem(int index)
    {
        // The item's rectangle is in the list's client coordinates, so the click is sent to the
        // list window rather than to the cells.
        RECT item;
        ::SendMessageW(List(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        Click(List(), POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    }
    int ItemCount() { return static_cast<int>(::SendMessageW(List(), LB_GETCOUNT, 0, 0)); }
    // A press and release of the real mouse at a point of the screen: the input goes where the
    // system sends it (to a window holding the capture, if one does).
    static void RealClick(POINT screen)
    {
        // The INPUT records are zeroed and carry no move flag, so the press and release happen
        // where SetCursorPos just put the cursor. SendInput returns how many events it queued, and
        // both must go in.
        ASSERT_TRUE(::SetCursorPos(screen.x, screen.y));
        INPUT clicks[2] = {};
        clicks[0].type = clicks[1].type = INPUT_MOUSE;
        clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ASSERT_EQ(2u, ::SendInput(2, clicks, sizeof(INPUT)));
    }
    // The same at a point of a window, dispatched until the list is gone, whichever way it went.
    void RealClickUntilListCloses(HWND window, POINT client)
    {
        // The handle is kept before clicking because List() turns null once the list closes, and
        // the wait must watch that very window until it is destroyed.
        const HWND list = List();
        ::ClientToScreen(window, &client);
        RealClick(client);
        ASSERT_TRUE(support::gui::PumpUntil([list] { return !::IsWindow(list); },
                                            static_cast<DWORD>(support::kPatience.count())));
        // Messages queued while the list was closing, such as the change of focus or capture, are
        // handled here before the test checks them.
        support::gui::PumpPending();
    }
    // Opens the list from the keyboard and selects its first item with the down arrow.
    void OpenFromTheKeyboard()
    {
        grid.MoveToCell(1, 1);
        PressKey(Cells(), VK_RETURN);
        ASSERT_NE(nullptr, List());
        // The list holds the mouse capture, so a RealClick anywhere on the screen is delivered to
        // the list first.
        ASSERT_EQ(List(), ::GetCapture());
        PressKey(List(), VK_DOWN);
        // A selection must exist after the down arrow; otherwise the later tests could pass
        // without any item being chosen.
        ASSERT_NE(LB_ERR, ::SendMessageW(List(), LB_GETCURSEL, 0, 0));
    }
};

}  // namespace

// "Red\nGreen\nBlue" ends with no line feed, so Blue is not a choice: only Red and Green are split
// off, and Green is the tail. Adding the last feed makes three choices.
TEST(DropListChoices, EachPieceThatALineFeedEndsIsAChoice)
{
    CStringList choices;
    CVGDropListType::SplitChoices(L"Red\nGreen\nBlue", &choices);
    ASSERT_EQ(2, choices.GetCount());
    EXPECT_EQ(CString(L"Green"), choices.GetTail());
    choices.RemoveAll();
    CVGDropListType::SplitChoices(L"Red\nGreen\nBlue\n", &choices);
    EXPECT_EQ(3, choices.GetCount());
}

// Opening reports 100 with the count of choices. A clicked item then reports 102 with its index,
// 101 with its text and 103 with the text stored. The list is destroyed, the focus goes back to
// the cells and ListColumn ends at -1.
TEST_F(DropListTest, TheButtonOpensTheChoicesAndAClickedItemIsStoredAndReported)
{
    ClickButton();
    ASSERT_NE(nullptr, List());
    EXPECT_TRUE(::IsWindowVisible(List()));
    EXPECT_EQ(List(), ::GetFocus());
    EXPECT_EQ(3, ItemCount());
    EXPECT_EQ((Messages{"type 1 1,1 100 3 choices"}), grid.typeMessages);

    ClickItem(1);
    EXPECT_EQ((Messages{"type 1 1,1 100 3 choices", "type 1 1,1 102 1", "type 1 1,1 101 Green", "type 1 1,1 103 Green"}),
              grid.typeMessages);
    EXPECT_EQ(L"Green", std::wstring(grid.GetCellText(1, 1)));
    EXPECT_EQ(nullptr, List());
    EXPECT_EQ(Cells(), ::GetFocus());
    EXPECT_EQ(-1, Type().ListColumn());
}

TEST_F(DropListTest, EnterOpensTheListAndEnterChoosesTheSelectedItem)
{
    grid.MoveToCell(1, 1);
    PressKey(Cells(), VK_RETURN);
    ASSERT_NE(nullptr, List());
    ::SendMessageW(List(), LB_SETCURSEL, 2, 0);
    PressKey(List(), VK_RETURN);
    EXPECT_EQ(L"Blue", std::wstring(grid.GetCellText(1, 1)));
    EXPECT_EQ(nullptr, List());
}

// Cell (0,6) lies outside the open list, so the click reaches the list only through its capture.
// The list closes, the cell keeps the text Fill gave it and only the opening message is reported.
// ListColumn is -2 here, as after Escape, and not the -1 seen after a choice.
TEST_F(DropListTest, AListOpenedFromTheKeyboardTakesNoChoiceFromAClickElsewhere)
{
    OpenFromTheKeyboard();
    RealClickUntilListCloses(Cells(), CellCentre(0, 6));
    EXPECT_EQ(L"1,1", std::wstring(grid.GetCellText(1, 1)));
    EXPECT_EQ((Messages{"type 1 1,1 100 3 choices"}), grid.typeMessages);
    EXPECT_EQ(-2, Type().ListColumn());
    EXPECT_EQ(Cells(), ::GetFocus());
    EXPECT_EQ(nullptr, ::GetCapture());
}

// Unlike ClickItem, this click goes through the system, and so through the capture, onto item 2,
// and it must still store the choice.
TEST_F(DropListTest, AListOpenedFromTheKeyboardTakesARealClickOnAnItem)
{
    OpenFromTheKeyboard();
    RECT item;
    ::SendMessageW(List(), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    RealClickUntilListCloses(List(), POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    EXPECT_EQ(L"Blue", std::wstring(grid.GetCellText(1, 1)));
    EXPECT_EQ(Cells(), ::GetFocus());
}

// Twenty choices are more than the fifteen rows the list shows, so it gets a scroll bar.
TEST_F(DropListTest, TheScrollBarOfAListOpenedFromTheKeyboardScrollsItUnderARealClick)
{
    std::wstring label;
    for (int i = 0; i < 20; ++i)
        label += L"Choice " + std::to_wstring(i) + L"\n";
    SetChoices(label.c_str());
    OpenFromTheKeyboard();
    const HWND list = List();
    CRect frame;
    ::GetWindowRect(list, &frame);
    // The down arrow at the foot of the list's scroll bar.
    RealClick(POINT{frame.right - 1 - ::GetSystemMetrics(SM_CXVSCROLL) / 2,
                    frame.bottom - 1 - ::GetSystemMetrics(SM_CYVSCROLL) / 2});
    // The test waits until the top index moves off 0, which shows that the click scrolled the
    // list. The list must then still be open, still hold the capture, and the cell must still be
    // unchanged.
    EXPECT_TRUE(support::gui::PumpUntil([list] { return ::SendMessageW(list, LB_GETTOPINDEX, 0, 0) > 0; },
                                        static_cast<DWORD>(support::kPatience.count())));
    support::gui::PumpPending();
    EXPECT_TRUE(::IsWindow(list));
    EXPECT_EQ(list, ::GetCapture());
    EXPECT_EQ(L"1,1", std::wstring(grid.GetCellText(1, 1)));
}

TEST_F(DropListTest, EscapeClosesTheListAndTheCellKeepsItsValue)
{
    // Item 2 is selected before Escape, so this checks that a selection alone stores nothing.
    ClickButton();
    ASSERT_NE(nullptr, List());
    ::SendMessageW(List(), LB_SETCURSEL, 2, 0);
    PressKey(List(), VK_ESCAPE);
    EXPECT_EQ(nullptr, List());
    EXPECT_EQ(L"1,1", std::wstring(grid.GetCellText(1, 1)));
    EXPECT_EQ(-2, Type().ListColumn());
    // Only the opening message is recorded, and the dialog stays visible after the Escape key.
    EXPECT_EQ(1u, grid.typeMessages.size());
    EXPECT_TRUE(::IsWindowVisible(dialog->GetSafeHwnd()));
    EXPECT_EQ(Cells(), ::GetFocus()) << "the focus is back on the cell";
}

TEST_F(DropListTest, TheListOpensWithTheCellsValueMarked)
{
    grid.MoveToCell(1, 1);
    PressKey(Cells(), VK_RETURN);
    ASSERT_NE(nullptr, List());
    // The list marks the item equal to the cell's text. "1,1" matches none, so nothing is selected
    // at first.
    EXPECT_EQ(LB_ERR, ::SendMessageW(List(), LB_GETCURSEL, 0, 0)) << "\"1,1\" is none of the choices";
    ClickItem(2);
    ASSERT_EQ(L"Blue", std::wstring(grid.GetCellText(1, 1)));
    PressKey(Cells(), VK_RETURN);
    ASSERT_NE(nullptr, List());
    // After Blue is stored, reopening selects index 2. The up arrow then moves from there to
    // Green, at index 1.
    EXPECT_EQ(2, ::SendMessageW(List(), LB_GETCURSEL, 0, 0));
    PressKey(List(), VK_UP);
    PressKey(List(), VK_RETURN);
    EXPECT_EQ(L"Green", std::wstring(grid.GetCellText(1, 1))) << "the keys start from the value";
}

TEST_F(DropListTest, TheApplicationMayKeepTheListClosed)
{
    // Answering 0 to message 100 keeps the list closed, and then the open message is the only one
    // recorded.
    grid.answers[100] = 0;
    ClickButton();
    EXPECT_EQ(nullptr, List());
    EXPECT_EQ(1u, grid.typeMessages.size());
}

TEST_F(DropListTest, TheApplicationMayRefuseOrChangeTheChoice)
{
    // Answering 0 to 101 refuses Red: the messages stop after 101, no 103 follows and the cell
    // keeps its text.
    grid.answers[101] = 0;
    ClickButton();
    ClickItem(0);
    EXPECT_EQ(L"1,1", std::wstring(grid.GetCellText(1, 1)));
    EXPECT_EQ((Messages{"type 1 1,1 100 3 choices", "type 1 1,1 102 0", "type 1 1,1 101 Red"}), grid.typeMessages);

    // Both the answers and the log are cleared, so the second half starts with no refusal and
    // counts only its own messages.
    grid.answers.clear();
    grid.typeMessages.clear();
    // The replacement set by the application is what gets stored and what the 103 message reports,
    // not the clicked Red.
    grid.chosenReplacement = L"Crimson";
    ClickButton();
    ClickItem(0);
    EXPECT_EQ(L"Crimson", std::wstring(grid.GetCellText(1, 1)));
    EXPECT_EQ("type 1 1,1 103 Crimson", grid.typeMessages.back());
}

TEST_F(DropListTest, AReadOnlyCellNeverOpensItsList)
{
    CVGCell cell;
    grid.GetStoredCell(1, 1, &cell);
    cell.PutReadOnly(1);
    grid.StoreCell(1, 1, &cell);
    ClickButton();
    EXPECT_EQ(nullptr, List());
    // A read-only cell sends no message at all, not even the opening 100 that an application could
    // answer.
    EXPECT_TRUE(grid.typeMessages.empty());
}

TEST_F(DropListTest, TwentyChoicesShowFifteenRowsAndAListNearTheBottomOpensAbove)
{
    std::wstring label;
    for (int i = 0; i < 20; ++i)
        label += L"Choice " + std::to_wstring(i) + L"\n";
    const int lastRow = 7;
    grid.SetCellTypeIndex(1, lastRow, 1);
    SetChoices(label.c_str(), 1, lastRow);
    ClickButton(1, lastRow);
    ASSERT_NE(nullptr, List());
    EXPECT_EQ(20, ItemCount());
    RECT client, item;
    ::GetClientRect(List(), &client);
    ::SendMessageW(List(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    // The client height divided by one item's height gives the visible rows. Twenty choices show
    // fifteen, and the scroll bar carries the rest.
    EXPECT_EQ(15, (client.bottom - client.top) / (item.bottom - item.top));
    EXPECT_TRUE(::GetWindowLongW(List(), GWL_STYLE) & WS_VSCROLL);
    CRect list;
    ::GetWindowRect(List(), &list);
    // The list's screen rectangle is turned into cell-area coordinates so that it can be compared
    // with the cell's rectangle from ComputeCellRect.
    grid.CellArea().ScreenToClient(&list);
    int column = 1, row = lastRow;
    RECT cell;
    grid.ComputeCellRect(&column, &row, &cell);
    // Opening above means the list's top is above the cell's bottom, while still at or below the
    // top of the cell area.
    EXPECT_LT(list.top, cell.bottom);
    EXPECT_GE(list.top, 0);
    // The list is closed again so that it does not outlive the test.
    PressKey(List(), VK_ESCAPE);
}

namespace {

// One parameter set for the click test: a check-box style and the values expected after each click
// in turn.
struct CheckBoxCase {
    std::string name;
    int style;
    std::vector<int> values;  // after each click
};

class CheckBoxTest : public GridInputTest, public ::testing::WithParamInterface<CheckBoxCase> {
protected:
    void SetUp() override
    {
        GridInputTest::SetUp();
        Fill(3, 3);
        // Cell (1,1) gets type index 2, the check box. Cell (2,2) gets "0" here but receives its
        // type only in the test that needs a second box.
        grid.SetCellTypeIndex(1, 1, 2);
        grid.SetCellText(1, 1, L"0");
        grid.SetCellText(2, 2, L"0");
    }
    POINT BoxCentre(int column, int row, int style)
    {
        RECT rect;
        grid.ComputeCellRect(&column, &row, &rect);
        // The box's place depends on the style, so the click point is worked out from the same
        // style that the cell is drawn with.
        const CRect box = CVGCheckBoxType::BoxRect(rect, style, 0, 1.0);
        return box.CenterPoint();
    }
    int Value(int column, int row)
    {
        CVGCell cell;
        // The effective cell is read and its number cut to an int, which is the check state that
        // the tests compare.
        grid.GetEffectiveCell(column, row, &cell);
        return static_cast<int>(cell.ReadNumber());
    }
};

}  // namespace

TEST_P(CheckBoxTest, EachClickOnTheBoxStepsTheValueAndTellsTheApplication)
{
    const CheckBoxCase& c = GetParam();
    // The style is set first and the text is then reset to "0", so every case starts unchecked.
    grid.SetCellTypeStyle(1, 1, c.style);
    grid.SetCellText(1, 1, L"0");
    Messages expected;
    for (int value : c.values) {
        Click(Cells(), BoxCentre(1, 1, c.style));
        EXPECT_EQ(value, Value(1, 1));
        // Each click reports message 53 with the new value, so the expected log is built alongside
        // the values.
        expected.push_back("type 2 1,1 53 " + std::to_string(value));
    }
    EXPECT_EQ(expected, grid.typeMessages);
}

// Two states toggle 0→1→0→1. With three states the value goes 1, 2 and then wraps to 0, whether
// the box is square or round.
INSTANTIATE_TEST_SUITE_P(States, CheckBoxTest,
                         ::testing::Values(CheckBoxCase{"TwoStates", 0, {1, 0, 1}},
                                           CheckBoxCase{"ThreeStates", VGCHECK_THREESTATE, {1, 2, 0}},
                                           CheckBoxCase{"RoundWithThreeStates", VGCHECK_ROUND | VGCHECK_THREESTATE, {1, 2, 0}}),
                         CaseName());

TEST_F(CheckBoxTest, TheSpaceKeyStepsTheCurrentCheckBoxAndAClickBesideTheBoxDoesNot)
{
    grid.MoveToCell(1, 1);
    PressKey(Cells(), VK_SPACE);
    EXPECT_EQ(1, Value(1, 1));
    EXPECT_EQ((Messages{"type 2 1,1 53 1"}), grid.typeMessages);
    int column = 1, row = 1;
    RECT rect;
    grid.ComputeCellRect(&column, &row, &rect);
    // Five pixels inside the right edge lies beside the box, so this click must leave the value at
    // 1.
    Click(Cells(), POINT{rect.right - 5, (rect.top + rect.bottom) / 2});
    EXPECT_EQ(1, Value(1, 1));
}

TEST_F(CheckBoxTest, AReadOnlyOrDisabledCheckBoxIgnoresClicksAndSpace)
{
    CVGCell cell;
    grid.GetStoredCell(1, 1, &cell);
    cell.PutReadOnly(1);
    grid.StoreCell(1, 1, &cell);
    grid.SetCellTypeIndex(2, 2, 2);
    // Cell (2,2) is made a check box with the disabled style, while (1,1) is read-only.
    grid.SetCellTypeStyle(2, 2, VGSTYLE_DISABLED);
    Click(Cells(), BoxCentre(1, 1, 0));
    Click(Cells(), BoxCentre(2, 2, VGSTYLE_DISABLED));
    // Space is pressed once on whichever cell is current and again after moving to the read-only
    // (1,1). Neither press may change a value or send a message.
    PressKey(Cells(), VK_SPACE);
    grid.MoveToCell(1, 1);
    PressKey(Cells(), VK_SPACE);
    EXPECT_EQ(0, Value(1, 1));
    EXPECT_EQ(0, Value(2, 2));
    EXPECT_TRUE(grid.typeMessages.empty());
}

TEST_F(GridInputTest, TheSpinButtonHalvesStepTheValueUpAndDown)
{
    Fill(3, 3);
    CVGSpinButtonType spin;
    // A type registered at run time gets an index from the grid, and the messages name the type by
    // that index.
    const int index = grid.RegisterCellType(&spin);
    grid.SetCellTypeIndex(1, 1, index);
    grid.SetCellText(1, 1, L"5");
    int column = 1, row = 1;
    RECT rect;
    grid.ComputeCellRect(&column, &row, &rect);
    // Both points are 4 pixels inside the right edge. The upper one is 3 pixels below the top and
    // the lower one 3 above the bottom, one in each half of the button.
    const POINT upper = {rect.right - 4, rect.top + 3};
    const POINT lower = {rect.right - 4, rect.bottom - 3};
    Click(Cells(), upper);
    Click(Cells(), upper);
    // Two clicks on the upper half take 5 to 7.
    EXPECT_EQ(L"7", std::wstring(grid.GetCellText(1, 1)));
    support::gui::MouseDown(Cells(), lower);
    // While the mouse is held down the lower half reads 2. It reads 0 after release, when the
    // value has dropped to 6.
    EXPECT_EQ(2, spin.PressedHalf());
    support::gui::MouseUp(Cells(), lower);
    EXPECT_EQ(0, spin.PressedHalf());
    EXPECT_EQ(L"6", std::wstring(grid.GetCellText(1, 1)));
    // The upper half reports 16 on each click and the lower half reports 17.
    EXPECT_EQ((Messages{"type " + std::to_string(index) + " 1,1 16 0", "type " + std::to_string(index) + " 1,1 16 0",
                        "type " + std::to_string(index) + " 1,1 17 0"}),
              grid.typeMessages);
}

TEST_F(GridInputTest, SideArrowsPointTheWayTheirStyleSays)
{
    Fill(4, 2);
    const int styles[4] = {VGARROW_RIGHT, VGARROW_LEFT, VGARROW_DOUBLERIGHT, VGARROW_DOUBLELEFT};
    for (int c = 0; c < 4; ++c) {
        grid.SetCellTypeIndex(c, 1, 3);
        grid.SetCellTypeStyle(c, 1, styles[c]);
        // Blue text makes the arrows the only blue pixels, so counting blue per column of pixels
        // measures them.
        grid.SetCellTextColor(c, 1, RGB(0, 0, 0xFF));
    }
    grid.RepaintAll();
    support::gui::PumpPending();
    const support::gui::Picture picture = support::gui::CaptureWindow(Cells());
    for (int c = 0; c < 4; ++c) {
        int column = c, row = 1;
        RECT rect;
        grid.ComputeCellRect(&column, &row, &rect);
        // Arrows of strokes 7, 5, 3 and 1 pixels high: the tallest stroke is the wide end, the
        // single pixel the point.
        int total = 0, tallest = 0, tallestX = -1, pointX = -1;
        for (int x = rect.left; x < rect.right; ++x) {
            const int n = picture.Count(RGB(0, 0, 0xFF), RECT{x, rect.top, x + 1, rect.bottom});
            total += n;
            if (n > tallest) {
                tallest = n;
                tallestX = x;
            }
            // pointX is the first column holding a single pixel, and tallestX is the first column
            // holding seven. A right arrow is 7,5,3,1 from left to right, so its wide end comes
            // first. A double arrow repeats this, and its first arrow decides the order.
            if (n == 1 && pointX < 0)
                pointX = x;
        }
        const bool pointsRight = styles[c] == VGARROW_RIGHT || styles[c] == VGARROW_DOUBLERIGHT;
        // One arrow has 7+5+3+1 = 16 blue pixels and a double has 32.
        EXPECT_EQ(c < 2 ? 16 : 32, total) << c;
        EXPECT_EQ(7, tallest) << c;
        EXPECT_EQ(pointsRight, tallestX < pointX) << c;
    }
    // The arrow type does not offer editing inside the cell.
    EXPECT_EQ(0, grid.CellTypeAt(3)->CanEditInCell());
}

namespace {

// A sheet with every built-in type in its styles and states, for a person to look at.
void ShowEveryCellType(InputGrid& grid, CVGSpinButtonType& spin)
{
    // Five columns, each 74 pixels wide, and eight rows. Row -1 takes the headings.
    grid.SetColumnCount(5, 0);
    grid.SetRowCount(8, 0);
    for (int c = 0; c < 5; ++c)
        grid.ResizeColumn(c, 74);
    const wchar_t* headings[5] = {L"Drop list", L"Check", L"Check", L"Arrows", L"Spin"};
    for (int c = 0; c < 5; ++c)
        grid.SetCellText(c, -1, headings[c]);
    // The spin type is registered by its address, so the caller keeps it alive for as long as the
    // grid draws it.
    const int spinIndex = grid.RegisterCellType(&spin);
    const int checkStyles[8] = {0, VGCHECK_SUNKEN, VGCHECK_RAISED, VGCHECK_ROUND, VGCHECK_TICK,
                                VGCHECK_THREESTATE, VGCHECK_BOXONLY | VGCHECK_TICK, VGSTYLE_DISABLED};
    const int arrowStyles[4] = {VGARROW_RIGHT, VGARROW_LEFT, VGARROW_DOUBLERIGHT, VGARROW_DOUBLELEFT};
    for (int r = 0; r < 8; ++r) {
        grid.SetCellTypeIndex(0, r, 1);
        CVGCell cell;
        grid.GetStoredCell(0, r, &cell);
        cell.PutText(r % 2 ? L"Green" : L"Red");
        cell.PutLabel(L"Red\nGreen\nBlue\n");
        cell.PutReadOnly(r == 7);
        grid.StoreCell(0, r, &cell);
        for (int c = 1; c <= 2; ++c) {
            grid.SetCellTypeIndex(c, r, 2);
            grid.SetCellTypeStyle(c, r, checkStyles[r]);
            grid.GetStoredCell(c, r, &cell);
            // Column 1 is unchecked in every row. Column 2 is checked, except row 5, which has the
            // three-state style and gets the value 2.
            cell.PutNumber(c == 1 ? 0 : (r == 5 ? 2 : 1));
            cell.PutLabel(c == 1 ? L"Off" : L"On");
            cell.PutAlignment(4 | 0x20);
            grid.StoreCell(c, r, &cell);
        }
        grid.SetCellTypeIndex(3, r, 3);
        // r % 4 repeats the four arrow styles, so rows 0 and 4 both point right.
        grid.SetCellTypeStyle(3, r, arrowStyles[r % 4]);
        grid.SetCellTypeIndex(4, r, spinIndex);
        grid.SetCellText(4, r, std::to_wstring(r * 10).c_str());
    }
    // Cell (0,2) is a drop list, so Enter later opens its list.
    grid.MoveToCell(0, 2);
    grid.MoveWindow(10, 10, 430, 200, TRUE);
}

// Whether two equal rectangles of the picture hold the same pixels.
bool SamePixels(const support::gui::Picture& picture, const RECT& a, const RECT& b)
{
    // The loop uses only the size of a, so b is expected to be the same size.
    for (int y = 0; y < a.bottom - a.top; ++y) {
        for (int x = 0; x < a.right - a.left; ++x) {
            if (picture.At(a.left + x, a.top + y) != picture.At(b.left + x, b.top + y))
                return false;
        }
    }
    return true;
}

// The sheet of every type, compared with itself: cells alike in what they hold look alike, cells that
// differ in state or style look different, and the whole equals a fresh paint of it. The visual
// styles draw one checked box for every mark and no read-only look of their own.
void ExpectEveryCellTypeDrawn(GridInputTest& test, InputGrid& grid, const support::gui::Picture& shown,
                              const std::wstring& name, bool classic)
{
    CRect cells;
    grid.CellArea().GetWindowRect(&cells);
    // The picture is of the whole grid window, and cell rectangles are relative to the cell area.
    // Converting the cell area's rectangle into the grid's client coordinates gives the offset to
    // add to them.
    grid.ScreenToClient(&cells);
    // The left part of a cell, where a check box or the drop list's text is, in the picture.
    auto part = [&](int column, int row, int width) {
        RECT rect;
        grid.ComputeCellRect(&column, &row, &rect);
        // Each part starts one pixel inside the cell's left and top, ends one pixel above its
        // bottom, and runs for the given width.
        return RECT{cells.left + rect.left + 1, cells.top + rect.top + 1, cells.left + rect.left + width,
                    cells.top + rect.bottom - 1};
    };
    // 73 pixels cover the 74-pixel column from its second pixel on.
    auto whole = [&](int column, int row) { return part(column, row, 73); };
    // Rows 0 and 4 of column 1 are both unchecked, with the plain and tick styles, so they must
    // match. Column 2 is checked in both rows, so with the classic drawing a cross and a tick
    // differ.
    EXPECT_TRUE(SamePixels(shown, part(1, 0, 20), part(1, 4, 20))) << "two empty boxes";
    EXPECT_FALSE(SamePixels(shown, part(1, 0, 20), part(2, 0, 20))) << "an empty box and a crossed one";
    if (classic)
        EXPECT_FALSE(SamePixels(shown, part(2, 0, 20), part(2, 4, 20))) << "a cross and a tick";
    EXPECT_FALSE(SamePixels(shown, part(1, 0, 20), part(1, 3, 20))) << "a square and a round box";
    EXPECT_TRUE(SamePixels(shown, whole(3, 0), whole(3, 4))) << "two right arrows";
    EXPECT_FALSE(SamePixels(shown, whole(3, 0), whole(3, 1))) << "a right and a left arrow";
    EXPECT_FALSE(SamePixels(shown, whole(3, 0), whole(3, 2))) << "a single and a double arrow";
    // Rows 0 and 4 both show Red, and row 1 shows Green. Row 7 shows Green as well but is
    // read-only, which only the classic drawing shows.
    EXPECT_TRUE(SamePixels(shown, whole(0, 0), whole(0, 4))) << "two drop lists showing Red";
    EXPECT_FALSE(SamePixels(shown, whole(0, 0), whole(0, 1))) << "Red and Green";
    if (classic)
        EXPECT_FALSE(SamePixels(shown, whole(0, 1), whole(0, 7))) << "a drop list and a read-only one";
    // The spin cells of rows 0 and 1 hold 0 and 10.
    EXPECT_FALSE(SamePixels(shown, whole(4, 0), whole(4, 1))) << "two spin numbers";
    EXPECT_EQ(0, test.DiffersFromFullRepaint(grid, name));
}

}  // namespace

TEST_F(GridInputTest, PictureOfEveryBuiltInCellTypeInClassicDrawing)
{
    CVGSpinButtonType spin;
    ShowEveryCellType(grid, spin);
    grid.RepaintAll();
    support::gui::PumpPending();
    const support::gui::Picture types = support::gui::CaptureWindow(grid.GetSafeHwnd());
    EXPECT_TRUE(support::gui::SavePng(types, support::gui::PicturePath(L"grid-cell-types-classic")));
    ExpectEveryCellTypeDrawn(*this, grid, types, L"grid-cell-types-classic", true);

    // The drop list open under its cell, and the plain editor over a spin cell.
    PressKey(Cells(), VK_RETURN);
    auto& dropList = static_cast<CVGDropListType&>(*grid.CellTypeAt(1));
    ASSERT_NE(nullptr, dropList.List().GetSafeHwnd());
    ::SendMessageW(dropList.List().GetSafeHwnd(), LB_SETCURSEL, 1, 0);
    support::gui::PumpPending();
    EXPECT_TRUE(support::gui::SavePng(support::gui::CaptureWindow(grid.GetSafeHwnd()),
                                      support::gui::PicturePath(L"grid-drop-list-open-classic")));
    PressKey(nullptr, VK_ESCAPE);
    // The editor is started with the key '4' on the spin cell of row 3. The typed text then goes
    // to the window that has the focus, which is why no target window is given.
    ASSERT_EQ(0, grid.StartCellEdit(4, 3, L'4'));
    support::gui::TypeText(nullptr, L"2 and more");
    support::gui::PumpPending();
    EXPECT_TRUE(support::gui::SavePng(support::gui::CaptureWindow(grid.GetSafeHwnd()),
                                      support::gui::PicturePath(L"grid-editor-classic")));
    PressKey(nullptr, VK_ESCAPE);
}

TEST_F(GridInputTest, PictureOfEveryBuiltInCellTypeInThemedDrawing)
{
    // A fake platform names a theme library and a version function that reports 5.1, so that theme
    // drawing can be turned on.
    static auto version51 = [](DWORD* major, DWORD* minor) {
        *major = 5;
        *minor = 1;
    };
    VGXPThemes::SetPlatform(VGXPThemes::Platform{L"picture_uxtheme.dll", L"comctl32.dll", version51});
    VGXPThemes::SetUseThemes(1);
    VGXPThemes::SetThemeStyle(2);
    ASSERT_TRUE(VGXPThemes::ThemesAvailable());
    CVGSpinButtonType spin;
    ShowEveryCellType(grid, spin);
    grid.RepaintAll();
    support::gui::PumpPending();
    const support::gui::Picture types = support::gui::CaptureWindow(grid.GetSafeHwnd());
    EXPECT_TRUE(support::gui::SavePng(types, support::gui::PicturePath(L"grid-cell-types-themed")));
    ExpectEveryCellTypeDrawn(*this, grid, types, L"grid-cell-types-themed", false);
    ASSERT_EQ(0, grid.StartCellEdit(4, 3, L'4'));
    support::gui::TypeText(nullptr, L"2 and more");
    support::gui::PumpPending();
    EXPECT_TRUE(support::gui::SavePng(support::gui::CaptureWindow(grid.GetSafeHwnd()),
                                      support::gui::PicturePath(L"grid-editor-themed")));
    PressKey(nullptr, VK_ESCAPE);
    // The theme settings outlive this test, so they and the default platform are set back for the
    // tests that follow.
    VGXPThemes::SetUseThemes(0);
    VGXPThemes::SetThemeStyle(0);
    VGXPThemes::SetPlatform(VGXPThemes::DefaultPlatform());
}
