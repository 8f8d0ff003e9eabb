// Keyboard, typed characters (incremental search) and mouse of the "TreeTable" window. The key and
// button handlers are entered with the lock held and give it back themselves, since their last act
// is a notification to the parent sent without it.
#include "TreeTableData.h"

#include <algorithm>

namespace {

// Incremental search: one for the whole process, shared by every TreeTable window, unlocked.
wchar_t g_search[16];
// Number of folded characters held in g_search. It is reset to 0 before an append once it exceeds
// 15, so at most 16 characters are stored and the last index written is 15.
int g_searchLength;
// GetTickCount at the last typed character. Elapsed time is computed as an unsigned DWORD
// difference, so it stays correct when the tick counter wraps.
DWORD g_searchTick;

// Makes case-insensitive search work by subtracting 0x20 from a-z and from 0xE0-0xFE, for example
// 'q' (0x71) becomes 'Q' (0x51). Characters are folded before they are stored in g_search, and
// text is folded only when it is compared.
wchar_t FoldUpper(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE)) return static_cast<wchar_t>(c - 0x20);
    return c;
}

bool HasCheckBoxes(const TreeTableData* data) { return (data->style & TVS_CHECKBOXES) != 0; }

// Flips an item's check box through set-item: state image 1 <-> 2, or bit 0x1000 with three states.
void ToggleCheckBox(TreeTableData* data, unsigned item) {
    const TreeTableItem* it = ItemOf(data, item);
    if (!it) return;
    TVITEMW tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = HandleOfItem(item);
    // The new state is derived from the item's current state, so a second call undoes the first.
    // Only the bits in the 0xF000 mask are handed to SetItem.
    tv.state = FlippedCheckState(data, it->state, 0xF000);
    tv.stateMask = 0xF000;
    SetItem(data, &tv);
}

// Sets the selection of an item's hidden descendants to the item's own (a collapsed item in a range).
void MatchHiddenDescendants(TreeTableData* data, unsigned item) {
    const TreeTableItem* it = ItemOf(data, item);
    // An expanded item's descendants are rows of their own and get their selection through the
    // range loops. Only a collapsed item's hidden descendants follow it here.
    if (!it || IsExpanded(it)) return;
    const bool selected = (it->state & TVIS_SELECTED) != 0;
    // PreorderNext walks only the subtree rooted at item, in preorder, and returns 0 when the walk
    // ends.
    for (unsigned d = PreorderNext(data, item, item); d; d = PreorderNext(data, d, item)) {
        TreeTableItem* child = data->items[d];
        if (((child->state & TVIS_SELECTED) != 0) == selected) continue;
        child->state ^= TVIS_SELECTED;
        // Keeps selectedCount in step with each flipped bit. For example, a selected parent with
        // three hidden children, one of them already selected, flips two children and adds 2.
        data->selectedCount += selected ? 1 : -1;
    }
}

void UnselectWithDescendants(TreeTableData* data, unsigned item) {
    TreeTableItem* it = ItemOf(data, item);
    if (!it || !(it->state & TVIS_SELECTED)) return;
    // The caret item is unselected through UnselectCaret and any other item through
    // ToggleSelection. When that call returns 0, the hidden descendants keep their selection.
    const int done =
        item == data->caretItem ? UnselectCaret(data, TVC_BYMOUSE) : ToggleSelection(data, item, TVC_BYMOUSE);
    if (!done) return;
    MatchHiddenDescendants(data, item);
}

void SetFocusFrame(TreeTableData* data, unsigned item, unsigned column) {
    // Only one focus frame exists at a time. The frame is set on the item itself for column 0, or
    // on a cell created through MakeCell for any other column. focusItem and focusColumn are
    // recorded even if MakeCell returns null.
    ClearFocusFrame(data);
    TreeTableItem* it = ItemOf(data, item);
    if (!it) return;
    if (column == 0) it->flags |= kFlagFocusFrame;
    else if (TreeTableSubItem* cell = MakeCell(data, item, column)) cell->flags |= kFlagFocusFrame;
    data->focusItem = item;
    data->focusColumn = column;
    RepaintItem(data, item);
}

void SelectRange(TreeTableData* data, int from, int to) {
    // from and to are row indices in either order and may be negative, for example a row of an
    // item that RowOfItem could not place. The loop is clamped to rows 0..rowCount-1, so from=5
    // and to=2 visits rows 2 to 5.
    if (from > to) std::swap(from, to);
    for (int r = std::max(from, 0); r <= to && r < static_cast<int>(data->rowCount); ++r) {
        const unsigned item = data->rows[r];
        TreeTableItem* it = ItemOf(data, item);
        if (!it) continue;
        // An already selected row is not toggled, because toggling would unselect it. Its hidden
        // descendants are still matched.
        if (!(it->state & TVIS_SELECTED) && !ToggleSelection(data, item, TVC_BYMOUSE)) continue;
        MatchHiddenDescendants(data, item);
    }
}

void ToggleExpansion(TreeTableData* data, unsigned item) {
    TreeTableItem* it = ItemOf(data, item);
    if (!it) return;
    // A partly expanded item only loses TVIS_EXPANDPARTIAL and is repainted; it does not collapse.
    // Otherwise the item toggles only if it has a button or children.
    if (IsExpanded(it) && (it->state & TVIS_EXPANDPARTIAL)) {
        it->state &= ~TVIS_EXPANDPARTIAL;
        RepaintItem(data, item);
    } else if (HasButton(it) || it->firstChild) {
        ExpandToggle(data, item, 0);
    }
}

void ScrollByKey(TreeTableData* data, UINT key) {
    long first = data->firstRow;
    long x = data->scrollX;
    // With pageRows 10, PgUp and PgDn move 9 rows, keeping one row of overlap. A pageRows of 0 or
    // 1 still moves 1 row.
    const long page = std::max(static_cast<long>(data->pageRows) - 1, 1L);
    switch (key) {
    // Ctrl+Space does not scroll. It toggles the caret item's expansion, and it does so even under
    // TVS_NOSCROLL.
    case VK_SPACE: {
        const TreeTableItem* it = ItemOf(data, data->caretItem);
        if (it && HasButton(it)) ExpandToggle(data, data->caretItem, 0);
        return;
    }
    case VK_PRIOR: first -= page; break;
    case VK_NEXT: first += page; break;
    // This can be negative when all items fit on one page; ClampFirstRow handles that value.
    case VK_END: first = static_cast<long>(data->itemCount) - static_cast<long>(data->pageRows); break;
    case VK_HOME: first = 0; break;
    // Horizontal steps are 16 pixels.
    case VK_LEFT: x -= 16; break;
    case VK_RIGHT: x += 16; break;
    case VK_UP: --first; break;
    case VK_DOWN: ++first; break;
    default: return;
    }
    if (data->style & TVS_NOSCROLL) return;
    ScrollToRow(data, ClampFirstRow(data, first));
    // The keys stop a little further right than the scroll bar does.
    const long maximum = data->columnCount
                             ? data->edges[data->columnCount] - static_cast<long>(data->clientWidth)
                             : data->widestRow - (static_cast<long>(data->clientWidth) - data->clientWidth / 2);
    // min comes before max, so a negative maximum (content narrower than the client area) gives 0.
    // For example, with edges[columnCount]=900 and clientWidth=600, x stops at 300.
    ScrollToX(data, std::max(std::min(x, maximum), 0L));
}

// Moves the caret by one key. The starting point is the caret's row, or, with no caret, the row of
// the focus frame's item. The key then picks a new row and column, which are clamped. Finally the
// target item is selected, scrolled into view, and a pending anchor or Shift range is applied.
void MoveCaretByKey(TreeTableData* data, UINT key, bool shift) {
    int row = -1;
    unsigned column = data->caretColumn;
    if (data->caretItem) {
        row = std::max(RowOfItem(data, data->caretItem), 0);
    } else if (data->focusItem) {
        unsigned up = data->focusItem;
        while (up && ItemOf(data, up) && !data->items[up]->row) up = data->items[up]->parent;
        row = std::max(RowOfItem(data, up), 0);
        column = data->focusColumn;
        if (data->selectedCount < 2) ClearFocusFrame(data);
    }
    const int oldRow = row;
    const unsigned oldColumn = column;
    const bool columns = (data->exStyle & TLS_EX_SUBSELECT) != 0;
    const int page = std::max(static_cast<int>(data->pageRows) - 1, 1);
    // With no caret and no focus item, row is -1 and there is no current item. Down then lands on
    // row 0, and Up also clamps to row 0.
    const unsigned current = row >= 0 && row < static_cast<int>(data->rowCount) ? data->rows[row] : 0;
    const TreeTableItem* it = ItemOf(data, current);
    switch (key) {
    // Backspace moves to the parent's row, or to row 0 for a top-level item.
    case VK_BACK: row = it && it->parent ? RowOfItem(data, it->parent) : 0; break;
    case VK_SPACE:
        // Space only toggles the check box in column 0. The row does not change, so the caret
        // usually stays where it is.
        if (HasCheckBoxes(data) && column == 0 && data->caretItem) ToggleCheckBox(data, data->caretItem);
        break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_END: row = static_cast<int>(data->rowCount) - 1; break;
    case VK_HOME: row = 0; break;
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT:
        // With sub-selection and more than one column, Left steps a column (never below 0).
        // Otherwise it moves a collapsed or childless item to its parent, or collapses an expanded
        // item that has a button.
        if (columns && data->columnCount > 1) {
            if (column > 0) --column;
        } else if (it && (!IsExpanded(it) || !it->firstChild)) {
            if (it->parent) row = RowOfItem(data, it->parent);
        } else if (it && HasButton(it)) {
            ExpandToggle(data, current, 0);
        }
        break;
    case VK_RIGHT:
        // With sub-selection the column may pass the last one here; the clamp below pulls it back.
        if (columns) {
            ++column;
        } else if (it && !IsExpanded(it) && HasButton(it)) {
            ExpandToggle(data, current, 0);
        } else if (it && IsExpanded(it)) {
            ++row;
        }
        break;
    default: return;
    }
    if (!columns || data->columnCount == 0) column = 0;
    else column = std::min(column, data->columnCount - 1);
    if (data->rowCount == 0) return;
    row = std::clamp(row, 0, static_cast<int>(data->rowCount) - 1);
    // No movement means no selection change. TVN_KEYDOWN is still sent by the caller.
    if (row == oldRow && column == oldColumn) return;
    const unsigned previousCaret = data->caretItem;
    // With at most one item selected, the old caret becomes the anchor for a later Shift range.
    // With a multi-selection the anchor is kept and the focus frame is cleared instead.
    if (data->selectedCount < 2) data->anchor = previousCaret;
    else ClearFocusFrame(data);
    const unsigned item = data->rows[row];
    // 0x8000 is added only when Shift is up and no anchor is pending.
    const UINT action = TVC_BYKEYBOARD | ((shift || data->anchorPending) ? 0 : 0x8000);
    SelectItem(data, item, column, action);
    if (!(data->style & TVS_NOSCROLL)) EnsureVisible(data, item, static_cast<int>(column));
    // A Ctrl-click sets anchorPending. The next key move selects from that anchor to the new item,
    // and the flag is then cleared.
    if (data->anchorPending) {
        SelectRange(data, RowOfItem(data, data->anchor), RowOfItem(data, item));
        data->anchorPending = 0;
    } else if (HasMultiSelect(data) && shift && oldRow >= 0) {
        const int anchorRow = RowOfItem(data, data->anchor);
        int lo, hi;
        if (row > oldRow) {
            lo = (anchorRow >= 0 && anchorRow < oldRow) ? oldRow + 1 : oldRow;
            hi = row;
        } else {
            lo = row;
            hi = anchorRow > oldRow ? oldRow - 1 : oldRow;
        }
        for (int r = hi; r >= lo; --r) {
            if (r == row || r == anchorRow || r < 0 || r >= static_cast<int>(data->rowCount)) continue;
            const unsigned rowItem = data->rows[r];
            if (ToggleSelection(data, rowItem, TVC_BYKEYBOARD)) MatchHiddenDescendants(data, rowItem);
        }
    }
}

LRESULT SendKeyDown(TreeTableData* data, UINT key, LPARAM lParam) {
    NMTVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    nm.flags = static_cast<UINT>(lParam);
    // The answer is stored in keyHandled by the callers. A nonzero answer makes TreeTableChar
    // ignore the character message that follows.
    return TreeTableNotify(data, &nm.hdr, TVN_KEYDOWN);
}

bool TextStartsWith(const wchar_t* text, int length, const wchar_t* prefix, int prefixLength) {
    // Only the text is folded, since the prefix is already stored folded. Text shorter than the
    // prefix never matches.
    if (length < prefixLength) return false;
    for (int i = 0; i < prefixLength; ++i)
        if (FoldUpper(text[i]) != prefix[i]) return false;
    return true;
}

// Tests the row's text in the caret column. Column 0 text is asked from the parent when it is a
// callback, or taken from the item otherwise. A missing cell gives empty text, which can never
// match the buffer of at least one character.
bool RowMatches(TreeTableData* data, unsigned row) {
    if (row >= data->rowCount) return false;  // the parent may have changed the rows meanwhile
    const unsigned item = data->rows[row];
    const TreeTableItem* it = ItemOf(data, item);
    if (!it) return false;
    const wchar_t* text = L"";
    int length = 0;
    if (data->caretColumn == 0) {
        if (it->callback & kCallText) {
            if (!AskDisplayInfo(data, item, 0, kCallText, data->textBuffer, &text, &length, nullptr)) return false;
        } else {
            text = it->text ? it->text : L"";
            length = it->textLength;
        }
    } else if (const TreeTableSubItem* cell = CellOf(data, item, data->caretColumn)) {
        text = cell->text ? cell->text : L"";
        length = cell->textLength;
    }
    return TextStartsWith(text, length, g_search, g_searchLength);
}

}  // namespace

LRESULT GetISearchString(wchar_t* buffer) {
    // The buffer counts as current for 750 ms after the last typed character.
    const bool recent = GetTickCount() - g_searchTick <= 750;
    // With a null buffer, the call returns only the length, or 0 once the buffer is stale.
    // Otherwise the buffer receives the characters and a terminator, so it needs room for
    // g_searchLength+1 characters.
    if (!buffer) return recent ? g_searchLength : 0;
    if (!recent) {
        buffer[0] = 0;
        return 0;
    }
    for (int i = 0; i < g_searchLength; ++i) buffer[i] = g_search[i];
    buffer[g_searchLength] = 0;
    return 1;
}

void TreeTableKeyDown(TreeTableData* data, UINT key, LPARAM lParam) {
    if (!data->enabled) {
        // Every path releases the lock exactly once.
        UnlockTree(data);
        return;
    }
    HWND hwnd = data->window;
    if (!data->focused) {
        // The lock is released around SetFocus, since SetFocus sends focus messages to the windows
        // involved.
        UnlockTree(data);
        SetFocus(hwnd);
        LockTree(data);
    }
    // GetKeyState is negative while the key is down.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // Return is sent to the parent first. Editing then starts when the caret column has an edit
    // mode; holding Ctrl passes TLEDIT_ICONCLICK instead of VK_RETURN.
    if (key == VK_RETURN) {
        data->keyHandled = SendKeyDown(data, key, lParam) != 0;
        if (data->caretColumn < data->columnCount && data->columns[data->caretColumn].editMode) {
            const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            TreeTableStartEdit(data, data->caretColumn, ctrl ? TLEDIT_ICONCLICK : VK_RETURN, point);
        }
        UnlockTree(data);
        return;
    }
    // Ctrl without Shift scrolls. Plain keys and Ctrl+Shift move the caret.
    if (ctrl && !shift) ScrollByKey(data, key);
    else MoveCaretByKey(data, key, shift);
    data->keyHandled = SendKeyDown(data, key, lParam) != 0;
    UnlockTree(data);
}

void TreeTableChar(TreeTableData* data, wchar_t character, LPARAM keyData) {
    // Control characters are ignored, as is any character whose key the parent already handled
    // through TVN_KEYDOWN.
    if (character < 0x20 || data->keyHandled) return;
    const unsigned caretColumn = data->caretColumn;
    if (caretColumn < data->columnCount) {
        const TreeTableColumn& col = data->columns[caretColumn];
        const int mode = col.editMode;
        // Edit modes 1, 2, 5 and 7 start editing with the typed character, unless the column
        // accepts only Return.
        if ((mode == 1 || mode == 2 || mode == 5 || mode == 7) && !(col.editFlags & TVAE_ONLYRETURN)) {
            TreeTableStartEdit(data, caretColumn, character,
                               POINT{static_cast<short>(LOWORD(keyData)), static_cast<short>(HIWORD(keyData))});
            return;
        }
    }
    if (data->rowCount == 0 || (data->exStyle & TLS_EX_NOINCSEARCH)) return;
    const wchar_t folded = FoldUpper(character);
    const int last = static_cast<int>(data->rowCount) - 1;
    int start = std::max(RowOfItem(data, data->caretItem), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD now = GetTickCount();
        // The time allowed between characters grows with the buffer: 500 ms before the first
        // character, 750 ms up to two, and 1000 ms after that.
        const DWORD limit = g_searchLength == 0 ? 500 : g_searchLength <= 2 ? 750 : 1000;
        // Typing the same single character again restarts the buffer, so repeating a letter cycles
        // through the rows starting with it.
        if (now - g_searchTick > limit || g_searchLength > 15 || (g_searchLength == 1 && g_search[0] == folded))
            g_searchLength = 0;
        g_search[g_searchLength++] = folded;
        // A longer buffer starts one row back, so the current row is tested again. With the caret
        // on row 4, typing "A" then "B" starts at 3 and tests row 4 first.
        if (g_searchLength > 1) start = start == 0 ? last : start - 1;
        g_searchTick = now;
        // Visits every row except start, wrapping from last to 0.
        for (int r = start == last ? 0 : start + 1; r != start; r = r == last ? 0 : r + 1) {
            if (r > last) break;
            if (RowMatches(data, static_cast<unsigned>(r))) {
                const unsigned item = data->rows[r];
                // The item is scrolled into view only if it still exists after SelectItem.
                SelectItem(data, item, caretColumn, TVC_BYKEYBOARD | 0x8000);
                if (ItemOf(data, item)) EnsureVisible(data, item, static_cast<int>(caretColumn));
                return;
            }
        }
        // A miss on a single character ends the search. A longer buffer gets one more attempt with
        // just the new character.
        if (g_searchLength < 2) return;
        // Nothing starts with the whole buffer: search this character alone from the next row.
        g_searchLength = 0;
        // Restores the original start row, since the second attempt has a buffer of length 1 and
        // skips the step back. Caret row 4: the first attempt starts at 3, the second at 4 and
        // tests from row 5.
        start = std::min(start + 1, last);
    }
}

// Entered with the lock held. The handler hit-tests the point and acts on the part that was hit:
// the expand button, the check box, the item, or a cell. It then sends NM_CLICK, NM_DBLCLK,
// NM_RCLICK or NM_RDBLCLK and releases the lock.
void TreeTableMouseProc(TreeTableData* data, UINT message, WPARAM wParam, POINT point, bool pendingClick) {
    HWND hwnd = data->window;
    if (!data->enabled) {
        UnlockTree(data);
        return;
    }
    if (!data->focused) {
        UnlockTree(data);
        SetFocus(hwnd);
        // If SetFocus left another tree, or none, on the window, data is not used again and no
        // lock is taken.
        if (TreeOf(hwnd) != data) return;
        LockTree(data);
    }
    UINT flags = 0;
    const unsigned item = HitTest(data, point, &flags);
    // The column comes from bits 24-31, but only when a bit of 0xF00000 is set.
    const unsigned hitColumn = (flags & 0xF00000) ? (flags >> 24) & 0xFF : 0;
    const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK;
    const bool dbl = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
    // Double clicks are never presses, so they never arm a drag.
    const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN;
    const bool ctrl = (wParam & MK_CONTROL) != 0, shift = (wParam & MK_SHIFT) != 0;
    const bool fullRow = (data->style & TVS_FULLROWSELECT) != 0;
    const UINT itemPart = fullRow ? 0x66 : 0x46, cellPart = fullRow ? 0x700000 : 0x600000;
    const bool multi = HasMultiSelect(data);
    // A press arms a drag only from the item it lands on; one on nothing disarms the button's
    // earlier one. The click replayed at the button-up is no press: the button is already up.
    if (press && !pendingClick) data->dragButtons &= left ? ~1 : ~2;
    auto armDrag = [&](unsigned column) {
        // Records what OnMouseMove needs to start a drag once the pointer moves.
        if ((data->style & TVS_DISABLEDRAGDROP) || !press || pendingClick) return;
        data->dragButtons |= left ? 1 : 2;
        data->dragItem = item;
        data->dragColumn = column;
    };
    TreeTableItem* it = ItemOf(data, item);
    if (it && (flags & TVHT_ONITEMBUTTON)) {
        // Only the left button toggles expansion; a right click on the button only produces the
        // notification.
        if (left) ToggleExpansion(data, item);
    } else if (it && (flags & TVHT_ONITEMSTATEICON) && HasCheckBoxes(data) && left) {
        ToggleCheckBox(data, item);
        // TLN_CHECKCHANGED is sent only if the item survived SetItem.
        if (ItemOf(data, item)) {
            NMTREEVIEWW nm{};
            FillNotifyItem(data, &nm.itemNew, item, 0);
            nm.itemNew.mask = TVIF_STATE | TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
            // pszText points at the item's own text storage.
            nm.itemNew.pszText = data->items[item]->text;
            nm.itemNew.cchTextMax = data->items[item]->textLength;
            nm.ptDrag = point;
            TreeTableNotify(data, &nm.hdr, TLN_CHECKCHANGED);
        }
    } else if (it && (flags & itemPart)) {
        armDrag(0);
        const bool selected = (it->state & TVIS_SELECTED) != 0;
        bool done = false;
        if (multi) {
            // A right click inside a multi-selection keeps the selection.
            if (!left && selected && data->selectedCount >= 2) {
                done = true;
            } else if (left && !ctrl && !shift && selected && data->selectedCount > 0 && !pendingClick && !dbl) {
                data->clickPending = 1;
                done = true;
            } else if (shift && left) {
                // The Shift range starts at the caret or focus item, or at the anchor left by a
                // Ctrl-click.
                int from = RowOfItem(data, data->caretItem ? data->caretItem : data->focusItem);
                if (data->anchorPending) {
                    from = RowOfItem(data, data->anchor);
                    data->anchorPending = 0;
                }
                SelectRange(data, from, RowOfItem(data, item));
                SetFocusFrame(data, item, 0);
                SelectItem(data, item, 0, TVC_BYMOUSE);
                done = true;
            } else if (ctrl) {
                // The Ctrl-clicked item becomes the anchor for the next Shift range. If it was
                // selected, it and its hidden descendants are unselected and a focus frame marks
                // it instead.
                data->anchor = item;
                data->anchorPending = 1;
                if (left && selected) {
                    UnselectWithDescendants(data, item);
                    SetFocusFrame(data, item, 0);
                    done = true;
                }
            }
        }
        if (!done && ItemOf(data, item)) {
            ClearFocusFrame(data);
            // Ctrl leaves out the 0x8000 bit that a plain click adds.
            SelectItem(data, item, 0, ctrl ? TVC_BYMOUSE : (TVC_BYMOUSE | 0x8000));
            EnsureVisible(data, item, 0);
            // A left double click either edits column 0, when that column allows double-click
            // editing, or toggles expansion.
            if (dbl && left && ItemOf(data, item)) {
                if (data->columnCount && (data->columns[0].editFlags & TVAE_DBLCLICK))
                    TreeTableStartEdit(data, 0, TLEDIT_DOUBLECLICK, point);
                else
                    ToggleExpansion(data, item);
            }
        }
    } else if (it && (flags & cellPart)) {
        // Without sub-selection, a click on a cell acts on column 0.
        const unsigned column = (data->exStyle & TLS_EX_SUBSELECT) ? hitColumn : 0;
        armDrag(column);
        if (multi && ctrl && left && (it->state & TVIS_SELECTED)) {
            UnselectWithDescendants(data, item);
            SetFocusFrame(data, item, column);
        } else {
            ClearFocusFrame(data);
            SelectItem(data, item, column, ctrl ? TVC_BYMOUSE : (TVC_BYMOUSE | 0x8000));
            EnsureVisible(data, item, static_cast<int>(column));
            // A column outside the column array has no edit flags.
            const UINT editFlags = column < data->columnCount ? data->columns[column].editFlags : 0;
            const bool onIcon = (flags & TLHT_ONCOLUMNICON) != 0;
            if (dbl && left && ItemOf(data, item)) {
                if (editFlags & TVAE_DBLCLICK)
                    TreeTableStartEdit(data, column, onIcon ? TLEDIT_ICONCLICK : TLEDIT_DOUBLECLICK, point);
                else
                    ToggleExpansion(data, item);
            } else if (left && !dbl && onIcon && (editFlags & TVAE_ICONCLICK)) {
                TreeTableStartEdit(data, column, TLEDIT_ICONCLICK, point);
            }
        }
    }
    static const UINT kCodes[] = {NM_CLICK, NM_DBLCLK, NM_RCLICK, NM_RDBLCLK};
    // Index 0 is a left click, 1 a left double click, 2 a right click and 3 a right double click.
    const int code = static_cast<int>(kCodes[(left ? 0 : 2) + (dbl ? 1 : 0)]);
    NMTREEVIEWW nm{};
    // The item is 0 when nothing was hit or the item is gone. The hit column is also placed in
    // cChildren.
    FillNotifyItem(data, &nm.itemNew, ItemOf(data, item) ? item : 0, hitColumn);
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | 0x4000;
    nm.itemNew.stateMask = ~0u;
    nm.itemNew.pszText = reinterpret_cast<LPWSTR>(static_cast<LONG_PTR>(-1));
    nm.itemNew.cchTextMax = -1;
    nm.itemNew.cChildren = static_cast<int>(hitColumn);
    nm.ptDrag = point;
    TreeTableNotify(data, &nm.hdr, code);
    UnlockTree(data);
}

void OnMouseMove(TreeTableData* data, WPARAM wParam, POINT point) {
    if (!data->enabled) return;
    UINT flags = 0;
    unsigned item = HitTest(data, point, &flags);
    if (!(data->style & TVS_NOTOOLTIPS)) {
        // The point is hit-tested again after UpdateToolTip, and that second result drives
        // tracking and dragging.
        UpdateToolTip(data, item, flags);
        item = HitTest(data, point, &flags);
    }
    if (data->style & TVS_TRACKSELECT) {
        const bool fullRow = (data->style & TVS_FULLROWSELECT) != 0;
        const UINT parts = fullRow ? 0x700066 : 0x600046;
        // The hilite column comes from bits 24-31, but only when a bit of 0x600000 is set.
        if (item && (flags & parts)) SetDropHilite(data, item, (flags & 0x600000) ? (flags >> 24) & 0xFF : 0);
    }
    const bool leftHeld = (data->dragButtons & 1) && (wParam & MK_LBUTTON);
    const bool rightHeld = (data->dragButtons & 2) && (wParam & MK_RBUTTON);
    // A drag starts on the first move with an armed button still held, provided the drag item
    // still exists. Clearing the drag bits makes it start only once, and clearing clickPending
    // drops the deferred click.
    if ((leftHeld || rightHeld) && ItemOf(data, data->dragItem)) {
        const unsigned dragItem = data->dragItem, dragColumn = data->dragColumn;
        data->dragButtons = 0;
        data->clickPending = 0;
        // 1 is passed for an expanded drag item and 2 otherwise.
        NotifyTree(data, leftHeld ? TVN_BEGINDRAGW : TVN_BEGINRDRAGW,
                   IsExpanded(data->items[dragItem]) ? 1u : 2u, dragItem, dragColumn, 0, 0, point);
    }
}
