// Pictures of a filled "TreeTable" window for a person to look at: columns, images, colours, check
// boxes, an open editor and a tip over a clipped text.
#include "TreeTableHarness.h"
#include <support/Waiting.h>

#include <support/gui/Picture.h>
#include <support/gui/Pump.h>

using namespace treetable_test;
namespace gui = support::gui;

namespace {

// Builds four 16 by 16 images, each a coloured 12 by 12 square inside a two-pixel border of
// RGB(255, 0, 255). That border colour is passed as the mask colour, so the border is transparent
// when drawn.
HIMAGELIST MakeImages() {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
    const COLORREF colours[] = {RGB(40, 110, 200), RGB(230, 160, 40), RGB(60, 170, 80), RGB(200, 60, 60)};
    HDC screen = GetDC(nullptr);
    for (COLORREF c : colours) {
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 16, 16}, inner{2, 2, 14, 14};
        HBRUSH white = CreateSolidBrush(RGB(255, 0, 255)), brush = CreateSolidBrush(c);
        FillRect(dc, &all, white);
        FillRect(dc, &inner, brush);
        DeleteObject(white);
        DeleteObject(brush);
        SelectObject(dc, old);
        ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
        // The bitmap is deselected before ImageList_AddMasked and deleted after it, as the list
        // keeps its own copy.
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    ReleaseDC(nullptr, screen);
    return list;
}

TEST(TreeTablePictures, AFilledTreeAnEditorAndATip) {
    // The 480 by 260 size leaves the weighted column narrower than the long counter name, so one
    // row's text is clipped. TVS_EDITLABELS is needed for the cell editor opened further down.
    Harness h(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS, 480, 260, true);
    // The list made by MakeImages holds four images, 0 to 3, which the rows pick by their image
    // field.
    h.Send(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(MakeImages()));
    // Turns on grid lines, selection of single cells and alternating row colours for the picture.
    h.Send(TVM_SETEXTENDEDSTYLE, 0, TLS_EX_GRIDLINES | TLS_EX_SUBSELECT | TLS_EX_ALTERNATECOLOR);
    // Fixed columns first: a weighted column shares what they leave.
    h.AddColumn(L"Port A", 90, HDF_RIGHT);
    // Port A and Port B get 90 pixels each and On gets 40; whatever width is left goes to the
    // weighted column.
    h.AddColumn(L"Port B", 90, HDF_RIGHT);
    h.AddColumn(L"On", 40, HDF_CENTER);
    LVCOLUMNW counter{};
    counter.mask = TLCF_TEXT | TLCF_WEIGHT;
    counter.pszText = const_cast<wchar_t*>(L"Counter");
    // With TLCF_WEIGHT in the mask, cx is given as 1, so this is the only column that takes the
    // width the fixed ones leave.
    counter.cx = 1;
    // Inserted at index 0, so the counter names sit in column 0 and Port A, Port B and On become
    // columns 1, 2 and 3, as the SetText calls and edit modes below assume.
    h.Send(TLM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&counter));
    // Port A cells open an editor on double click; the On column is shown as check boxes.
    h.Send(TLM_SETCOLUMNEDITMODE, TVAE_COL(1) | TVAE_MODE(TVAE_EDIT) | TVAE_DBLCLICK);
    h.Send(TLM_SETCOLUMNEDITMODE, TVAE_COL(3) | TVAE_MODE(TVAE_CHECK));
    struct Row {
        const wchar_t* name;
        const wchar_t* a;
        const wchar_t* b;
        int image;
    };
    // Group rows have no port values, so `add` gives them only a name and an image.
    const Row groups[] = {{L"Frames", nullptr, nullptr, 0}, {L"Errors", nullptr, nullptr, 3}};
    const Row frames[] = {{L"Rx frames", L"1,204,331", L"1,198,002", 1},
                          {L"Tx frames", L"1,204,330", L"1,198,010", 1},
                          {L"Broadcast and multicast frames received on the port", L"8,112", L"7,990", 2}};
    const Row errors[] = {{L"CRC errors", L"0", L"3", 3}, {L"Alignment errors", L"0", L"0", 3}};
    // Appends a row as the last child of `parent`, then fills columns 1 and 2 only where the row
    // has values.
    auto add = [&](const Row& r, HTREEITEM parent) {
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.pszText = const_cast<wchar_t*>(r.name);
        insert.item.iImage = insert.item.iSelectedImage = r.image;
        HTREEITEM item = reinterpret_cast<HTREEITEM>(h.Send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        if (r.a) h.SetText(item, 1, r.a);
        if (r.b) h.SetText(item, 2, r.b);
        // Only rows with a Port A value get a state change; error rows (image 3) get 0x2000 and
        // the others 0x1000, within the mask 0xF000.
        if (r.a) {
            TVITEMW tv{};
            tv.mask = TVIF_STATE | TVIF_TLCOLUMN;
            tv.hItem = item;
            tv.cChildren = 3;
            tv.state = r.image == 3 ? 0x2000 : 0x1000;
            tv.stateMask = 0xF000;
            h.Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        }
        return item;
    };
    HTREEITEM g0 = add(groups[0], TVI_ROOT);
    for (const Row& r : frames) add(r, g0);
    HTREEITEM g1 = add(groups[1], TVI_ROOT);
    HTREEITEM crc = nullptr;
    // `crc` is set on the first pass only and kept after that, so it ends up as the "CRC errors"
    // row while "Alignment errors" is still added.
    for (const Row& r : errors) crc = crc ? (add(r, g1), crc) : add(r, g1);
    // Both groups are expanded so every row shows in the pictures.
    h.Send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(g0));
    h.Send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(g1));
    // The WPARAM carries the item handle with 2 placed in bits 24 and above; the text and
    // background colours are set the same way on the CRC row.
    h.Send(TLM_SETITEMTEXTCOLOR, reinterpret_cast<WPARAM>(crc) | (2u << 24), RGB(200, 0, 0));
    h.Send(TLM_SETITEMBKCOLOR, reinterpret_cast<WPARAM>(crc) | (2u << 24), RGB(255, 225, 225));
    TVITEMW bold{};
    bold.mask = TVIF_STATE;
    bold.hItem = g1;
    // Sets the Errors group in bold.
    bold.state = bold.stateMask = TVIS_BOLD;
    h.Send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&bold));
    SetFocus(h.Tree());
    // Focus is set first, so "Rx frames", the first child of Frames, is drawn as a focused
    // selection.
    h.Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(h.Next(g0, TVGN_CHILD)));
    // Handles pending paint messages so the capture shows the finished drawing.
    gui::PumpPending();
    const gui::Picture filled = gui::CaptureWindow(h.Parent());
    EXPECT_TRUE(gui::SavePng(filled, gui::PicturePath(L"treetable-filled")));

    // A tip over the clipped counter name.
    HTREEITEM clipped = h.Next(h.Next(h.Next(g0, TVGN_CHILD), TVGN_NEXT), TVGN_NEXT);
    // Hovers 20 pixels into the clipped text, halfway between its top and bottom.
    const RECT text = h.ItemRect(clipped, -1, true);
    h.Hover(POINT{text.left + 20, (text.top + text.bottom) / 2});
    HWND tip = reinterpret_cast<HWND>(h.Send(TVM_GETTOOLTIPS));
    // Waits up to a scaled 5000 ms for the tip to appear, then pumps for 200 ms more so the tip
    // has drawn.
    EXPECT_TRUE(gui::PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, support::ScaledMs(5000)));
    gui::PumpFor(200);
    // The tip is a popup of its own: take the screen around the tree.
    RECT around{};
    GetWindowRect(h.Parent(), &around);
    HDC screen = GetDC(nullptr);
    // Capturing from the screen DC takes in the tip window as well as the tree.
    const gui::Picture withTip = gui::CaptureDC(screen, around);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(gui::SavePng(withTip, gui::PicturePath(L"treetable-tip")));
    // Moves the pointer away from the clipped text before the editor picture is taken.
    h.Hover(POINT{5, 250});

    // An editor open on a cell.
    h.Send(TLM_SELECTCOLUMN, 1, reinterpret_cast<LPARAM>(crc));
    // The WPARAM of 1 opens the editor on column 1 (Port A) of the CRC row, which
    // TLM_SETCOLUMNEDITMODE made editable; a null handle means no editor opened.
    HWND editor = reinterpret_cast<HWND>(h.Send(TVM_EDITLABELW, 1, reinterpret_cast<LPARAM>(crc)));
    ASSERT_NE(nullptr, editor);
    gui::PumpPending();
    const gui::Picture editing = gui::CaptureWindow(h.Parent());
    EXPECT_TRUE(gui::SavePng(editing, gui::PicturePath(L"treetable-editor")));
    // A nonzero WPARAM to TVM_ENDEDITLABELNOW cancels the edit, so the cell text stays as it was.
    h.Send(TVM_ENDEDITLABELNOW, 1);
}

}  // namespace
