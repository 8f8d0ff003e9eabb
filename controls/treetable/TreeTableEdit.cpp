// In-place editing in the "TreeTable" window: the edit modes of the columns, the editor windows (an
// EDIT or a COMBOBOX over the cell, subclassed so that Return and Escape reach the tree), the start
// of an edit from a key, a character or a click, list cycling without an editor, and the end of an
// edit with its notification to the parent.
#include "TreeTableData.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Private WM_COMMAND codes that the subclassed editor sends to its parent under the id kEditorId;
// OnEditorCommand reads them back, and a combo box's own subclass passes them on to the tree.
constexpr UINT kEditorReturn = 0x1578;
constexpr UINT kEditorEscape = 0x1579;
constexpr UINT kEditorTextSet = 0x1000;
// Each list entry is cut to this many characters, so an entry longer than 255 characters still
// counts as one entry.
constexpr size_t kEntryLimit = 255;
// The text buffer an end-of-edit notification offers at least (the standard tree view's).
constexpr int kEndEditTextRoom = 260;

// The entries of a column's edit list. A null list is an empty list; parsing stops at the
// terminator, at the maximum number of entries, and each entry is cut at 255 characters.
std::vector<std::wstring> ListEntries(const TreeTableColumn& col) {
    // With separator ';' and list "a;;b" this gives "a", "" and "b"; with "a;" it gives only "a",
    // because the loop stops on the terminator that follows the last separator.
    std::vector<std::wstring> entries;
    if (!col.editList) return entries;
    // A maximum of zero means the default of 1024 entries.
    const size_t maximum = col.maxEntries ? col.maxEntries : 1024;
    if (col.editFlags & TVAE_PTRLIST) {
        auto strings = static_cast<const wchar_t* const*>(col.editList);
        for (size_t i = 0; i < maximum && strings[i]; ++i) entries.emplace_back(strings[i], wcsnlen(strings[i], kEntryLimit));
        return entries;
    }
    const wchar_t* s = static_cast<const wchar_t*>(col.editList);
    const wchar_t separator = col.separator;
    if (separator == 0) {
        // With no separator the whole string is a single entry, and an empty string gives no
        // entries at all.
        if (*s) entries.emplace_back(s, wcsnlen(s, kEntryLimit));
        return entries;
    }
    while (*s && entries.size() < maximum) {
        const wchar_t* end = s;
        while (*end && *end != separator) ++end;
        entries.emplace_back(s, std::min(static_cast<size_t>(end - s), kEntryLimit));
        if (!*end) break;
        s = end + 1;
    }
    return entries;
}

// Compares without regard to case against the standard combo box class; the 16-character buffer
// holds that name with room to spare.
bool IsCombo(HWND hwnd) {
    wchar_t name[16] = {};
    GetClassNameW(hwnd, name, 16);
    return _wcsicmp(name, L"ComboBox") == 0;
}

// The previous window procedure is kept in GWLP_USERDATA by Subclass, so this one procedure serves
// the editor and each child window of a combo box.
LRESULT CALLBACK TreeTableEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    HWND parent = GetParent(hwnd);
    auto command = [&](UINT code) {
        // Sends to the direct parent: the tree for the editor itself, or the combo box for its
        // inner edit field, whose WM_COMMAND case below relays the code to the tree.
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(kEditorId, code), reinterpret_cast<LPARAM>(hwnd));
    };
    switch (message) {
    case WM_SETTEXT: {
        // The text is set first, then reported, so the tree can count it as a change
        // (OnEditorCommand sets editChanged on kEditorTextSet).
        const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
        command(kEditorTextSet);
        return result;
    }
    // Asking for all keys keeps a dialog from taking Return and Escape before this control sees
    // them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            command(wParam == VK_RETURN ? kEditorReturn : kEditorEscape);
            return 0;
        }
        if (wParam == VK_DOWN) {
            // The combo box is the window itself when it carries the editor id, or else the parent
            // of its inner edit field.
            HWND combo = GetDlgCtrlID(hwnd) == kEditorId ? hwnd : parent;
            // Down opens a closed list; in an open list it falls through to the normal list
            // navigation.
            if (IsCombo(combo) && !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
                SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
                return 0;
            }
        }
        break;
    case WM_CHAR:
        // Return and Escape were handled as keys; an edit field would only beep at them.
        if (wParam == L'\r' || wParam == 0x1B) return 0;
        break;
    // A combo box gets the Return and Escape codes from its inner edit field and passes them on to
    // the tree under its own handle.
    case WM_COMMAND:
        if (HIWORD(wParam) == kEditorReturn || HIWORD(wParam) == kEditorEscape) {
            command(HIWORD(wParam));
            return 0;
        }
        break;
    case WM_MOUSEWHEEL: {
        HWND combo = GetDlgCtrlID(hwnd) == kEditorId ? hwnd : parent;
        if (IsCombo(combo) && SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) {
            const LRESULT top = SendMessageW(combo, CB_GETTOPINDEX, 0, 0);
            // One wheel notch is 120 units, so a notch up (delta +120) moves the top index up by
            // one row, and a notch down (-120) moves it down by one.
            SendMessageW(combo, CB_SETTOPINDEX, static_cast<WPARAM>(top - static_cast<short>(HIWORD(wParam)) / 120), 0);
            return 0;
        }
        break;
    }
    default: break;
    }
    return CallWindowProcW(previous, hwnd, message, wParam, lParam);
}

void Subclass(HWND hwnd) {
    // The old procedure must be stored before any message reaches TreeTableEditProc, which calls
    // it for every message it does not handle.
    const LONG_PTR previous = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TreeTableEditProc));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, previous);
}

// Used with EnumChildWindows so that a combo box's inner edit field reports Return and Escape as
// well.
BOOL CALLBACK SubclassChild(HWND child, LPARAM) {
    Subclass(child);
    return TRUE;
}

int MeasureWidth(HWND tree, HFONT font, const wchar_t* text, int length) {
    // Measures the single-line width of the text in the given font, using DT_CALCRECT, which
    // computes the rectangle without drawing.
    HDC dc = GetDC(tree);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text, length, &r, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(tree, dc);
    return r.right - r.left;
}

// The text, state and lParam of one cell; exists stays false when the item or the cell is not
// there, and then the text is empty.
struct CellText {
    std::wstring text;
    UINT state = 0;
    LPARAM lParam = 0;
    bool exists = false;
};

CellText ReadCell(TreeTableData* data, unsigned item, unsigned column) {
    CellText cell;
    const TreeTableItem* it = ItemOf(data, item);
    if (!it) return cell;
    cell.lParam = it->lParam;
    if (column == 0) {
        cell.exists = true;
        cell.state = it->state;
        if (it->text) cell.text.assign(it->text, it->textLength);
    } else if (const TreeTableSubItem* sub = CellOf(data, item, column)) {
        cell.exists = true;
        // A cell shows the item's own bits in 0xE2, such as TVIS_SELECTED, next to its own state
        // bits.
        cell.state = sub->state | (it->state & 0xE2);
        if (sub->text) cell.text.assign(sub->text, sub->textLength);
    }
    return cell;
}

// Writes through SetItem like an outside TVM_SETITEMW: TVIF_TLCOLUMN with the column in cChildren.
// A null text or state leaves that field alone, and image -3 leaves the images alone.
void SetCellValue(TreeTableData* data, unsigned item, unsigned column, const std::wstring* text, const UINT* state,
                  int image) {
    TVITEMW tv{};
    tv.mask = TVIF_TLCOLUMN;
    tv.hItem = HandleOfItem(item);
    tv.cChildren = static_cast<int>(column);
    if (text) {
        tv.mask |= TVIF_TEXT;
        tv.pszText = const_cast<wchar_t*>(text->c_str());
        tv.cchTextMax = static_cast<int>(text->size() + 1);
    }
    if (state) {
        tv.mask |= TVIF_STATE;
        tv.state = *state;
        // Only bits 0xF000 of the state are written.
        tv.stateMask = 0xF000;
    }
    if (image != -3) {
        tv.mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        tv.iImage = tv.iSelectedImage = image;
    }
    SetItem(data, &tv);
}

// Modes 4 to 7 without an editor: the cell takes the next value of its list, check-box modes toggle.
void CycleCell(TreeTableData* data, unsigned column, int mode, POINT point) {
    // Always works on the caret item. With list "a;b;c" and a cell holding "c", the match is at
    // index 2, so the chosen entry is (2+1)%3 = 0, "a". Text that matches no entry also gives
    // entry 0.
    const unsigned item = data->caretItem;
    const TreeTableColumn col = data->columns[column];
    const CellText cell = ReadCell(data, item, column);
    const bool check = mode == TVAE_CHECK || mode == TVAE_CHECKED;
    UINT state = cell.state;
    // With the state bit enabled, bit 0x8000 of a check box is the caller's and stays.
    if (check) state = FlippedCheckState(data, state, (col.editFlags & TVAE_STATEENABLE) ? 0x7000u : 0xF000u);
    const std::vector<std::wstring> entries = ListEntries(col);
    // A list mode with an empty list does nothing. A check box still toggles and keeps its text.
    if (entries.empty() && !check) return;
    std::wstring text = cell.text;
    int chosen = -1;
    if (!entries.empty()) {
        chosen = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == cell.text) {
                chosen = static_cast<int>((i + 1) % entries.size());
                break;
            }
        }
        text = entries[static_cast<size_t>(chosen)];
    }
    // With an image base in editData, the chosen entry's index is added to it: a base of 10 and
    // entry 2 give image 12.
    const int image = (col.editData >= 0 && chosen >= 0) ? col.editData + chosen : -3;
    SetCellValue(data, item, column, entries.empty() ? nullptr : &text, &state, image);
    // The item is looked up again because the store may have gone through tree code; if the item
    // is gone, no notification is sent.
    if (!ItemOf(data, item)) return;
    NMTREEVIEWW nm{};
    FillNotifyItem(data, &nm.itemNew, item, column);
    nm.itemNew.mask = 0x801D;
    nm.itemNew.state = state;
    nm.itemNew.pszText = text.data();
    nm.itemNew.cchTextMax = 256;
    nm.ptDrag = point;
    TreeTableNotify(data, &nm.hdr, check ? TLN_CHECKCHANGED : TLN_CELLCYCLED);
}

void FillCombo(TreeTableData* data, unsigned column, int mode) {
    const TreeTableColumn& col = data->columns[column];
    const CellText cell = ReadCell(data, data->editItem, column);
    int selection = mode == TVAE_CBLIST ? 0 : -1;
    const std::vector<std::wstring> entries = ListEntries(col);
    for (size_t i = 0; i < entries.size(); ++i) {
        SendMessageW(data->editor, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].c_str()));
        if (entries[i] == cell.text) selection = static_cast<int>(i);
    }
    if (selection >= 0) SendMessageW(data->editor, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

}  // namespace

// wParam packs the flags in bits 0 to 6, the mode in bits 7 to 9, the column in bits 10 to 15, the
// separator in bits 16 to 23 and the maximum entry count in bits 24 to 31. For example,
// (2<<10)|(3<<7) sets mode 3 on column 2. The list pointer is stored as given, not copied.
LRESULT SetColumnEditMode(TreeTableData* data, WPARAM wParam, LPARAM list) {
    const unsigned column = (wParam >> 10) & 0x3F;
    const int mode = static_cast<int>((wParam >> 7) & 7);
    if (column >= data->columnCount) return 0;
    TreeTableColumn& col = data->columns[column];
    const int oldMode = col.editMode;
    const int oldFlags = col.editFlags;
    // Mode 0 turns editing off and clears every edit field of the column.
    if (mode == 0) {
        col.editMode = col.editFlags = col.maxEntries = col.separator = 0;
        col.editList = nullptr;
        col.editData = -1;
    } else {
        // The first column cannot take a check-box mode.
        if ((mode == TVAE_CHECK || mode == TVAE_CHECKED) && column == 0) return 0;
        col.editMode = static_cast<uint8_t>(mode);
        col.editFlags = static_cast<uint8_t>(wParam & 0x7F);
        col.separator = static_cast<uint8_t>((wParam >> 16) & 0xFF);
        col.maxEntries = static_cast<uint8_t>((wParam >> 24) & 0xFF);
        col.editList = reinterpret_cast<const void*>(list);
        col.editData = -1;
        // Check-box images are made the first time such a mode is set, if none exist yet, and the
        // row height is computed again to fit them.
        if (mode >= TVAE_CHECK && !data->cellList) {
            MakeCheckBoxImages(data, 1);
            ComputeRowHeight(data);
        }
    }
    // The column is repainted only when a mode of 6 or 7 is set or removed, or when such a
    // column's state flag changes. Modes 6 and 7 give the same value when divided by 2, so
    // switching between them alone does not repaint.
    if (((oldFlags ^ col.editFlags) & TVAE_STATEENABLE) || oldMode / 2 != mode / 2) {
        if (mode >= 6 || oldMode >= 6) RepaintColumn(data, column);
    }
    return 1;
}

HWND StartEditor(TreeTableData* data, unsigned item, UINT argument) {
    // The argument packs the column in bits 0 to 28, the editor kind in bits 29 and 30 (0 edit
    // field, 1 drop-down combo box, 2 drop-down list, with 3 treated as 2) and a whole-cell flag
    // in bit 31.
    const unsigned column = argument & 0x1FFFFFFF;
    const int kind = static_cast<int>((argument >> 29) & 3);
    const bool wholeCell = (argument & 0x80000000u) != 0;
    if (column >= std::max(data->columnCount, 1u) || !ItemOf(data, item)) return nullptr;
    // The item is selected and scrolled into view first; either step may change the tree, so the
    // item is checked again afterwards.
    if (item != data->caretItem || column != data->caretColumn)
        SelectItem(data, item, (data->exStyle & TLS_EX_SUBSELECT) ? column : 0, TVC_UNKNOWN);
    EnsureVisible(data, item, static_cast<int>(column));
    if (!ItemOf(data, item)) return nullptr;
    // A previous editor is detached before it is destroyed, so that messages sent during its
    // destruction no longer see it as data->editor.
    if (data->editor) {
        HWND old = data->editor;
        data->editor = nullptr;
        DestroyWindow(old);
    }
    static const wchar_t* const kClasses[] = {WC_EDITW, WC_COMBOBOXW, WC_COMBOBOXW};
    static const DWORD kStyles[] = {WS_CHILD | WS_BORDER | ES_AUTOHSCROLL,
                                    WS_CHILD | WS_BORDER | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL,
                                    WS_CHILD | WS_BORDER | CBS_DROPDOWNLIST | CBS_AUTOHSCROLL | WS_VSCROLL};
    const int k = std::min(kind, 2);
    HWND editor = CreateWindowExW(0, kClasses[k], nullptr, kStyles[k], 0, 0, 0, 0, data->window, nullptr,
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(data->window, GWLP_HINSTANCE)), nullptr);
    if (!editor) return nullptr;
    data->editor = editor;
    data->editorKind = k;
    // An empty theme is set on the editor when SetWindowTheme is available.
    if (SetWindowThemeFn setTheme = BoundSetWindowTheme()) setTheme(editor, L"", L"");
    Subclass(editor);
    // The inner edit field of a combo box is subclassed too, so its Return, Escape and Down keys
    // reach TreeTableEditProc.
    EnumChildWindows(editor, SubclassChild, 0);
    SetWindowLongPtrW(editor, GWLP_ID, kEditorId);
    data->editFromCallback = 0;
    if (k > 0) SendMessageW(editor, CB_RESETCONTENT, 0, 0);

    TreeTableItem* it = data->items[item];
    HFONT normal = data->font ? data->font : data->measuredFont;
    HFONT font = normal;
    RECT rect{};
    std::wstring text;
    int width;
    const wchar_t* callbackText = nullptr;
    int callbackLength = 0;
    if (column > 0) {
        const TreeTableColumn& col = data->columns[column];
        const WPARAM flags = 0x80 | (static_cast<WPARAM>(column) << 24) | (wholeCell ? 0 : 1);
        ItemRect(data, item, flags, &rect);
        if (wholeCell && (col.editMode == TVAE_CHECK || col.editMode == TVAE_CHECKED))
            rect.left = std::min(rect.left + CheckBoxWidth(data), rect.right - 1);
        TreeTableSubItem* cell = CellOf(data, item, column);
        if (cell) {
            if (cell->text) text.assign(cell->text, cell->textLength);
            width = cell->textWidth + 10;
            if (cell->state & TVIS_BOLD) font = data->boldFont;
            if (cell->callback & kCallText) {
                // Callback text is asked from the parent; if that fails the edit does not start.
                // editFromCallback later makes TreeTableEndEdit hand the result back with
                // TVN_SETDISPINFOW instead of storing it.
                if (!AskDisplayInfo(data, item, column, kCallText, data->textBuffer, &callbackText, &callbackLength, nullptr))
                    return nullptr;
                text.assign(callbackText, static_cast<size_t>(callbackLength));
                width = MeasureWidth(data->window, font, text.c_str(), static_cast<int>(text.size()));
                data->editFromCallback = 1;
            }
            if (wholeCell && cell->image != -2) rect.left += data->imageWidth + 1;
        } else {
            width = rect.right - rect.left + 10;
        }
        if (wholeCell) {
            width = rect.right - rect.left - 2;
        } else {
            // When the editor fits the text, the width is the measured width plus 10 plus one
            // pixel per character. It is then placed by the column's alignment: in a cell spanning
            // 100 to 200, a width of 60 starts at 120 when centred, or at 140 when right-aligned.
            width += static_cast<int>(text.size());
            if (col.align == 1) rect.left += (rect.right - rect.left - width) / 2;
            else if (col.align == 2) rect.left = rect.right - width;
        }
    } else {
        ItemRect(data, item, 1, &rect);
        if (it->text) text.assign(it->text, it->textLength);
        width = it->textWidth + 10;
        if (it->state & TVIS_BOLD) font = data->boldFont;
        if (it->callback & kCallText) {
            if (!AskDisplayInfo(data, item, 0, kCallText, data->textBuffer, &callbackText, &callbackLength, nullptr))
                return nullptr;
            text.assign(callbackText, static_cast<size_t>(callbackLength));
            width = MeasureWidth(data->window, font, text.c_str(), static_cast<int>(text.size())) + 10;
            data->editFromCallback = 1;
        }
        if (wholeCell) {
            if (it->image != -2) rect.right = data->edges[1] - data->scrollX;
            width = rect.right - rect.left - 2;
        } else {
            width += static_cast<int>(text.size());
        }
    }

    NMTVDISPINFOW begin{};
    begin.item.mask = 0x801D;
    begin.item.hItem = HandleOfItem(item);
    begin.item.state = data->items[item]->state;
    begin.item.lParam = data->items[item]->lParam;
    begin.item.pszText = text.data();
    begin.item.cchTextMax = static_cast<int>(text.size());
    begin.item.cChildren = static_cast<int>(column);
    // The edit item and column are set before the notification so that the parent can read them
    // and so that a veto can end the edit through TreeTableEndEdit.
    data->editItem = item;
    data->editColumn = column;
    // A nonzero answer from the parent to TVN_BEGINLABELEDITW cancels the edit.
    if (TreeTableNotify(data, &begin.hdr, TVN_BEGINLABELEDITW)) {
        TreeTableEndEdit(data, 0);
        return nullptr;
    }
    // The edit item stays zero while focus moves, so that a kill-focus command from the editor
    // during this time is ignored by OnEditorCommand and does not end an edit that has not begun.
    data->editItem = 0;
    if (!ItemOf(data, item) || data->editor != editor) return nullptr;
    HideToolTip(data);
    width = std::max(width, 32);
    // The tree is unlocked while focus changes. Code run by the focus change may replace or
    // destroy the editor, which is why it is checked afterwards.
    UnlockTree(data);
    SetFocus(editor);
    LockTree(data);
    if (!IsWindow(editor) || data->editor != editor) return nullptr;
    // A combo box's height includes its drop-down list, so it gets 260 pixels; an edit field gets
    // the text height plus 4.
    const int height = k > 0 ? 260 : data->textHeight + 4;
    SetWindowPos(editor, HWND_TOP, rect.left + 2, rect.top + 1 - (k > 0 ? 1 : 0), width, height, SWP_SHOWWINDOW);
    SendMessageW(editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Setting the start text raises kEditorTextSet and EN_CHANGE, which mark the edit as changed;
    // the flag is restored so that only the user's input counts.
    const uint8_t changed = data->editChanged;
    SetWindowTextW(editor, text.c_str());
    data->editChanged = changed;
    // The whole start text is selected, so typing replaces it.
    if (k == 0) SendMessageW(editor, EM_SETSEL, 0, static_cast<LPARAM>(text.size()));
    else if (k == 1) SendMessageW(editor, CB_SETEDITSEL, 0xFF0000, static_cast<LPARAM>(text.size()));
    RedrawWindow(editor, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    // Set last: from here on, kill focus, Return and Escape end the edit.
    data->editItem = item;
    data->editColumn = column;
    return editor;
}

void TreeTableStartEdit(TreeTableData* data, unsigned column, UINT code, POINT point) {
    // Nothing starts while an edit is open, outside the columns, or without TVS_EDITLABELS.
    if (data->editItem || column >= data->columnCount || !(data->style & TVS_EDITLABELS)) return;
    const TreeTableColumn& col = data->columns[column];
    const int mode = col.editMode;
    if (mode == 0) return;
    if (col.editFlags & TVAE_STATEENABLE) {
        const TreeTableItem* it = ItemOf(data, data->caretItem);
        if (!it) return;
        const UINT state = column == 0 ? it->state : (CellOf(data, data->caretItem, column) ? CellOf(data, data->caretItem, column)->state : 0);
        // With TVAE_STATEENABLE, bit 0x8000 of the caret cell's state locks the cell against
        // editing.
        if (state & 0x8000) return;
    }
    // Any code other than Return, a double click or an icon click is a typed character. Only modes
    // 1, 2, 5 and 7 take typed characters, and only codes from 0x30 up; the character starts a
    // change at once.
    const bool typed = code != VK_RETURN && code != TLEDIT_DOUBLECLICK && code != TLEDIT_ICONCLICK;
    if (typed) {
        if ((mode != 1 && mode != 2 && mode != 5 && mode != 7) || (col.editFlags & TVAE_ONLYRETURN) || code < 0x30)
            return;
        data->editChanged = 1;
    } else {
        data->editChanged = 0;
    }
    if (!ItemOf(data, data->caretItem)) return;
    int editorMode = mode;
    // Of the modes from TVAE_STEP up, TVAE_STEPED and TVAE_CHECKED open an edit field unless the
    // cell's icon was clicked; every other case cycles the value in place without an editor.
    if (mode >= TVAE_STEP) {
        if ((mode == TVAE_STEPED || mode == TVAE_CHECKED) && code != TLEDIT_ICONCLICK) {
            editorMode = TVAE_EDIT;
        } else {
            CycleCell(data, column, mode, point);
            return;
        }
    }
    // The editor kind is the mode minus one: mode 1 gives an edit field, 2 a combo box and 3 a
    // drop-down list.
    UINT argument = column | (static_cast<UINT>(editorMode - 1) << 29);
    if (col.editFlags & TVAE_FULLWIDTH) argument |= 0x80000000u;
    HWND editor = StartEditor(data, data->caretItem, argument);
    if (!editor) return;
    if (editorMode == TVAE_COMBO || editorMode == TVAE_CBLIST) FillCombo(data, column, editorMode);
    // The typed character is sent on to the new editor, unlocked, so that it becomes the first
    // character of the new text.
    if (typed) {
        UnlockTree(data);
        SendMessageW(editor, WM_CHAR, code, 0);
        LockTree(data);
    }
}

// how is 0 for Escape (cancel), 1 for loss of focus and 2 for Return. Returns 1 when the result
// was stored or passed on, and 0 otherwise.
int TreeTableEndEdit(TreeTableData* data, int how) {
    const unsigned item = data->editItem, column = data->editColumn;
    const bool fromCallback = data->editFromCallback != 0;
    // The edit state is cleared first, so that a second end, or a kill focus caused by hiding the
    // editor, finds no open edit.
    data->editItem = 0;
    data->editColumn = 0;
    data->editFromCallback = 0;
    TreeTableItem* it = ItemOf(data, item);
    if (!it || (column != 0 && column >= data->columnCount)) return 0;
    // The editor's whole text: a cell may hold more than any fixed buffer, and an edit that only
    // looked at it must store it back as it was. The buffer keeps at least the room parents have
    // always had to rewrite the text in place.
    std::wstring edited;
    if (how != 0) {
        const int length = std::max(GetWindowTextLengthW(data->editor), 0);
        // Example: a 5-character text gets a buffer of 260, and a 400-character text gets a buffer
        // of 401.
        edited.assign(static_cast<size_t>(std::max(length + 1, kEndEditTextRoom)), L'\0');
        GetWindowTextW(data->editor, edited.data(), length + 1);
    }
    wchar_t* text = edited.data();
    const int textMax = static_cast<int>(edited.size());
    NMTVDISPINFOW nm{};
    FillNotifyItem(data, &nm.item, item, column);
    nm.item.mask = 0x801C;
    if (how != 0) {
        nm.item.mask = 0x801D;
        nm.item.pszText = text;
        nm.item.cchTextMax = textMax;
    }
    // Bit 0x20000000 tells the parent that the text changed, and bit 0x10000000 that the edit was
    // ended with Return.
    if (data->editChanged) nm.item.mask |= 0x20000000;
    if (how == 2) nm.item.mask |= 0x10000000;
    HWND editor = data->editor;
    // The combo box selection is read before the editor is hidden and before the parent is
    // notified.
    const int comboSelection = data->editorKind > 0 ? static_cast<int>(SendMessageW(editor, CB_GETCURSEL, 0, 0)) : -1;
    UnlockTree(data);
    ShowWindow(editor, SW_HIDE);
    LockTree(data);
    const LRESULT answer = TreeTableNotify(data, &nm.hdr, TVN_ENDLABELEDITW);
    // A cancel, or a nonzero answer from the parent, leaves the cell unchanged.
    if (how == 0 || answer != 0) return 0;
    if (!ItemOf(data, item) || (column != 0 && column >= data->columnCount)) return 0;
    // Callback text is not stored; the edited text goes back to the parent with TVN_SETDISPINFOW.
    if (fromCallback) {
        NMTVDISPINFOW set{};
        set.item.mask = 0x801D;
        set.item.stateMask = 0xFFFFFF1D;
        set.item.hItem = HandleOfItem(item);
        set.item.cChildren = static_cast<int>(column);
        set.item.pszText = text;
        set.item.cchTextMax = textMax;
        TreeTableNotify(data, &set.hdr, TVN_SETDISPINFOW);
        return 1;
    }
    const TreeTableColumn col = data->columns[column];
    const std::wstring value = text;
    int image = -3;
    if (col.editData >= 0 && col.editMode) {
        // The image index comes from the combo box selection when there is one. Otherwise it comes
        // from the list: an exact match for a pointer list, where the last match counts, or a
        // prefix match for a separated list, where the first counts. For example, "Yes, sure"
        // matches the entry "Yes".
        int index = (col.editMode == TVAE_COMBO || col.editMode == TVAE_CBLIST) ? comboSelection : -1;
        if (index < 0) {
            const std::vector<std::wstring> entries = ListEntries(col);
            for (size_t i = 0; i < entries.size(); ++i) {
                const bool match = (col.editFlags & TVAE_PTRLIST) ? entries[i] == value
                                                                  : value.compare(0, entries[i].size(), entries[i]) == 0;
                if (!match) continue;
                index = static_cast<int>(i);
                if (!(col.editFlags & TVAE_PTRLIST)) break;
            }
        }
        image = col.editData + index;
    }
    // TVAE_NEXTLINE acts only on Return and outside TVAE_STEP; in every other case the value is
    // simply stored.
    if (!(col.editFlags & TVAE_NEXTLINE) || how != 2 || col.editMode == 0 || col.editMode == TVAE_STEP) {
        SetCellValue(data, item, column, &value, nullptr, image);
        return 1;
    }
    // Return on an unchanged value neither stores it nor moves on.
    if (!data->editChanged && ReadCell(data, item, column).text == value) return 1;
    SetCellValue(data, item, column, &value, nullptr, image);
    const TreeTableItem* after = ItemOf(data, item);
    if (after && after->row && after->row < data->rowCount)
        SelectItem(data, data->rows[after->row], data->caretColumn, TVC_BYKEYBOARD | 0x8000);
    return 1;
}

void OnEditorCommand(TreeTableData* data, UINT code) {
    switch (code) {
    case EN_CHANGE:
    case CBN_EDITCHANGE:
    case CBN_SELCHANGE:
    // Any change in the editor's text or selection marks the edit as changed.
    case kEditorTextSet: data->editChanged = 1; return;
    case EN_KILLFOCUS:
    case CBN_KILLFOCUS:
    case kEditorReturn:
    case kEditorEscape: break;
    default: return;
    }
    // Ignored when no edit is open, for example while StartEditor moves focus. It is checked again
    // once the tree is locked.
    if (!data->editItem) return;
    LockTree(data);
    if (data->editItem) TreeTableEndEdit(data, code == kEditorEscape ? 0 : code == kEditorReturn ? 2 : 1);
    const bool combo = data->editorKind > 0;
    HWND tree = data->window;
    UnlockTree(data);
    // After a combo box edit, focus goes back to the tree, except when it was lost to another
    // window.
    if (combo && code != EN_KILLFOCUS) SetFocus(tree);
}
