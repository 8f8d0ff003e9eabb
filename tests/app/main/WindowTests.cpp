// What the operator sees of the main dialog's windows, reached by real input: the chart and alarm
// windows come back in front when asked for again, the device tree's highlight stays on the shown
// page's item however the page was reached, and the counter page and the tree speak the current
// language with one form of each text.
#include "DialogBench.h"
#include "charts/ChartIds.h"
#include "main/Globals.h"
#include "res/resource.h"
#include "support/gui/Input.h"
#include "support/gui/Picture.h"
#include "support/gui/Pump.h"
#include "support/gui/Windows.h"
#include "support/Waiting.h"
#include "treetable/TreeTable.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>

using namespace appbench;
using Dialog = CVorel_TAP_Test3Dlg;

namespace {

const DWORD kPatienceMs = static_cast<DWORD>(support::kPatience.count());

// A mouse click on the device tree's item, where a real pointer lands in the dialog.
void ClickTreeItem(Dialog& dialog, int item) {
    const HTREEITEM handle = treeItems[item];
    ASSERT_NE(nullptr, handle);
    RECT rect = {};
    std::memcpy(&rect, &handle, sizeof handle);  // the item goes in where the rectangle comes back
    dialog.deviceTree.SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    POINT at{rect.left + 4, (rect.top + rect.bottom) / 2};
    ::MapWindowPoints(dialog.deviceTree.GetSafeHwnd(), dialog.GetSafeHwnd(), &at, 1);
    support::gui::ClickAt(dialog.GetSafeHwnd(), at);
    support::gui::PumpPending();
}

// The item numbers of the tree's selected item, -1 for none.
int HighlightedItem(Dialog& dialog) {
    const auto selected = reinterpret_cast<HTREEITEM>(
        dialog.deviceTree.SendMessage(TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (selected == nullptr) return -1;
    for (int item = 0; item < 30; ++item) {
        if (treeItems[item] == selected) return item;
    }
    return -2;
}

// Whether `upper` lies above `lower` in the Z order of the top-level windows.
bool Above(HWND upper, HWND lower) {
    for (HWND window = ::GetWindow(upper, GW_HWNDNEXT); window != nullptr; window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (window == lower) return true;
    }
    return false;
}

std::wstring ColumnHeading(CTreeTableCtrl& tree, int column) {
    wchar_t text[64] = {};
    LVCOLUMNW heading = {};
    heading.mask = LVCF_TEXT;
    heading.pszText = text;
    heading.cchTextMax = 64;
    tree.SendMessage(TLM_GETCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading));
    return text;
}

class WindowTest : public DialogBench {};

// The chart window from the toolbar's Chart button and the alarm report from its menu item: asked
// for again while minimised or behind the main window, each comes back whole and in front.
TEST_F(WindowTest, ChartAndAlarmReportComeBackRestoredAndInFront) {
    StartTester(1);
    BoxAnswers boxes;
    RunDialog([](Dialog& dialog) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.aboutVersions[0].IsEmpty(); }, kPatienceMs));
        const auto askFor = [&](CWnd& window) {
            if (&window == &dialog.chart) {
                ClickTool(dialog.GetSafeHwnd(), ID_CHART);
            } else {
                ChooseMenuItem(dialog, 2, 3);  // Media Status, Alarm Report
            }
            support::gui::PumpFor(300);
        };
        for (CWnd* window : {static_cast<CWnd*>(&dialog.chart), static_cast<CWnd*>(&dialog.alarmReport)}) {
            const char* name = window == &dialog.chart ? "chart" : "alarm report";
            HWND handle = window->GetSafeHwnd();
            askFor(*window);
            ASSERT_TRUE(window->IsWindowVisible()) << name;

            // Minimised (its title bar's button), then asked for: restored.
            window->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
            support::gui::PumpFor(300);
            ASSERT_TRUE(::IsIconic(handle)) << name;
            askFor(*window);
            EXPECT_FALSE(::IsIconic(handle)) << name << " restored";
            EXPECT_TRUE(window->IsWindowVisible()) << name;
            EXPECT_TRUE(Above(handle, dialog.GetSafeHwnd())) << name << " in front of the main window";

            // Put behind the main window (as another program's window manager may), then asked for.
            ::SetWindowPos(handle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            support::gui::PumpFor(300);
            if (Above(dialog.GetSafeHwnd(), handle)) {
                askFor(*window);
                EXPECT_TRUE(Above(handle, dialog.GetSafeHwnd())) << name << " brought in front";
            }
            EXPECT_EQ(handle, ::GetActiveWindow()) << name << " active";
            support::gui::SavePng(support::gui::CaptureWindow(handle, false),
                                  support::gui::PicturePath(window == &dialog.chart ? L"windows-chart-back"
                                                                                    : L"windows-alarm-back"));
            window->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            support::gui::PumpPending();
        }
        Exit(dialog);
    });
}

// The share of pixels that two pictures of one place have alike.
double Alike(const support::gui::Picture& a, const support::gui::Picture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return 0;
    size_t same = 0;
    for (size_t at = 0; at < a.pixels.size(); ++at) same += a.pixels[at] == b.pixels[at];
    return static_cast<double>(same) / static_cast<double>(a.pixels.size());
}

// A point of the screen on the main window's device tree, below its items, that no window of the
// list covers: a click there only activates the main window.
POINT FreeSpotOfTheMainWindow(Dialog& dialog, std::initializer_list<HWND> covering) {
    RECT tree = {};
    dialog.deviceTree.GetWindowRect(&tree);
    for (int y = tree.bottom - 8; y > tree.top + 8; y -= 16) {
        for (int x = tree.left + 8; x < tree.right - 8; x += 16) {
            const POINT spot{x, y};
            bool free = ::WindowFromPoint(spot) == dialog.deviceTree.GetSafeHwnd();
            for (HWND window : covering) {
                RECT rect = {};
                ::GetWindowRect(window, &rect);
                free = free && !::PtInRect(&rect, spot);
            }
            if (free) return spot;
        }
    }
    ADD_FAILURE() << "no spot of the tree lies free of the windows";
    return POINT{tree.left + 8, tree.bottom - 8};
}

// What the screen shows in the place of Port A's series grid of the chart: it stays as it is while
// the chart lies in front (the charts beside it move with the traffic).
support::gui::Picture ChartSeriesPlace(Dialog& dialog) {
    return support::gui::CaptureWindow(dialog.chart.GetDlgItem(IDC_CHART_GRID_A_FRAME)->GetSafeHwnd());
}

// The chart, the alarm report and System Requirements are owned by the main window and stay in
// front of it on the screen when the operator clicks the main window (the real mouse, so the system
// activates and raises it) or switches the language; System Requirements asked for again while
// behind comes to the front.
TEST_F(WindowTest, OwnedWindowsStayInFrontOfTheMainWindowOnTheScreen) {
    StartTester(1);
    BoxAnswers boxes;
    RunDialog([](Dialog& dialog) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.aboutVersions[0].IsEmpty(); }, kPatienceMs));
        // The start-up's media detection shows its progress window (owned too) for a while.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));
        struct Owned {
            CWnd* window;
            const char* name;
            std::function<void()> askFor;
            std::function<support::gui::Picture()> steadyPart;
        };
        const auto whole = [](CWnd& window) { return [&window] { return support::gui::CaptureWindow(window.GetSafeHwnd()); }; };
        const Owned owned[] = {
            {&dialog.chart, "chart", [&] { ClickTool(dialog.GetSafeHwnd(), ID_CHART); }, [&] { return ChartSeriesPlace(dialog); }},
            {&dialog.alarmReport, "alarm report", [&] { ChooseMenuItem(dialog, 2, 3); }, whole(dialog.alarmReport)},
            {&dialog.requirements, "System Requirements", [&] { ChooseMenuItem(dialog, 4, 1); }, whole(dialog.requirements)},
        };
        for (const Owned& each : owned) {
            const HWND handle = each.window->GetSafeHwnd();
            each.askFor();
            ASSERT_TRUE(support::gui::PumpUntil([&] { return ::IsWindowVisible(handle) != FALSE; }, kPatienceMs))
                << each.name;
            support::gui::PumpFor(500);
            const support::gui::Picture shown = each.steadyPart();

            support::gui::RealClick(FreeSpotOfTheMainWindow(dialog, {handle}));
            ASSERT_TRUE(support::gui::PumpUntil([&] { return ::GetActiveWindow() == dialog.GetSafeHwnd(); },
                                                kPatienceMs))
                << "the click activated the main window";
            support::gui::PumpFor(500);
            const support::gui::Picture afterClick = each.steadyPart();
            EXPECT_GT(Alike(shown, afterClick), 0.97) << each.name << " stays in front of the clicked main window";
            SavePicture(dialog.GetSafeHwnd(), L"windows-owned-after-click");

            // Asked for again while the main window is active: it comes to the front and takes the
            // activation.
            each.askFor();
            ASSERT_TRUE(support::gui::PumpUntil([&] { return ::GetActiveWindow() == handle; }, kPatienceMs))
                << each.name << " asked for again is active";
            support::gui::PumpFor(300);
            EXPECT_GT(Alike(shown, each.steadyPart()), 0.97) << each.name << " asked for again is in front";
            each.window->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            support::gui::PumpPending();
        }

        // A language switch from the menu bar by the real mouse and keys, the chart and System
        // Requirements open: the click activates and raises the main window, and both stay in front.
        ClickTool(dialog.GetSafeHwnd(), ID_CHART);
        ChooseMenuItem(dialog, 4, 1);  // Help, System Requirements
        const HWND requirements = dialog.requirements.GetSafeHwnd();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return ::GetActiveWindow() == requirements; }, kPatienceMs));
        // System Requirements, centred as the chart is, goes to the chart's left: both in sight.
        RECT chartPlace = {}, place = {};
        dialog.chart.GetWindowRect(&chartPlace);
        dialog.requirements.GetWindowRect(&place);
        dialog.requirements.SetWindowPos(nullptr, chartPlace.left - (place.right - place.left) / 2, place.top, 0, 0,
                                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        support::gui::PumpFor(500);
        // The series' colour swatches and the table's rows: the language changes only the names
        // beside the swatches and the table's headings.
        const auto swatches = [&] { return ChartSeriesPlace(dialog).Count(RGB(255, 0, 0)); };
        const auto table = [&] {
            return support::gui::CaptureWindow(dialog.requirements.requirementsGrid.CellArea().GetSafeHwnd());
        };
        const int swatch = swatches();
        const support::gui::Picture rows = table();
        ASSERT_GT(swatch, 20) << "the chart's first swatch shows";
        support::gui::RealClick(FreeSpotOfTheMainWindow(dialog, {dialog.chart.GetSafeHwnd(), requirements}));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return ::GetActiveWindow() == dialog.GetSafeHwnd(); }, kPatienceMs))
            << "the click activated the main window";
        ChooseMenuItem(dialog, 3, 1);  // Language, Japanese
        ASSERT_TRUE(support::gui::PumpUntil([&] { return dialog.languageIndex == 3; }, kPatienceMs));
        ASSERT_TRUE(dialog.requirements.IsWindowVisible());
        ASSERT_TRUE(dialog.chart.IsWindowVisible());
        support::gui::PumpFor(500);
        EXPECT_EQ(swatch, swatches()) << "the chart stays in front through the switch";
        EXPECT_GT(Alike(rows, table()), 0.97) << "System Requirements stays in front through the switch";
        SavePicture(dialog.GetSafeHwnd(), L"windows-owned-after-language");
        Exit(dialog);
    });
}

// The tree's highlight is on the shown page's item, whether the tree, a menu or the toolbar showed
// the page, and on no item while a page without one shows.
TEST_F(WindowTest, TheTreeHighlightFollowsTheShownPage) {
    StartTester(3);
    BoxAnswers boxes;
    RunDialog([](Dialog& dialog) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.aboutVersions[0].IsEmpty(); }, kPatienceMs));
        EXPECT_EQ(Dialog::kItemFpgaUpgrade, HighlightedItem(dialog)) << "the first page's item";

        ClickTreeItem(dialog, Dialog::kItemPortConfiguration);
        ASSERT_EQ(Dialog::Page::kPortConfiguration, dialog.ShownPage());
        EXPECT_EQ(Dialog::kItemPortConfiguration, HighlightedItem(dialog));

        ChooseMenuItem(dialog, 1, 0);  // Statistics, Port A Counter
        ASSERT_EQ(Dialog::Page::kCounterA, dialog.ShownPage());
        EXPECT_EQ(-1, HighlightedItem(dialog)) << "the counter page has no tree item";

        ClickTreeItem(dialog, Dialog::kItemFirmwareUpgrade);
        ASSERT_EQ(Dialog::Page::kFirmwareUpgrade, dialog.ShownPage());
        EXPECT_EQ(Dialog::kItemFirmwareUpgrade, HighlightedItem(dialog));

        ChooseMenuItem(dialog, 2, 1);  // Media Status, Port B
        ASSERT_EQ(Dialog::Page::kMediaB, dialog.ShownPage());
        EXPECT_EQ(-1, HighlightedItem(dialog));

        // The item chosen again after a page without one: its page shows, highlighted.
        ClickTreeItem(dialog, Dialog::kItemFirmwareUpgrade);
        ASSERT_EQ(Dialog::Page::kFirmwareUpgrade, dialog.ShownPage());
        EXPECT_EQ(Dialog::kItemFirmwareUpgrade, HighlightedItem(dialog));

        ClickTreeItem(dialog, Dialog::kItemCaptureB);
        ASSERT_EQ(Dialog::Page::kCaptureB, dialog.ShownPage());
        EXPECT_EQ(Dialog::kItemCaptureB, HighlightedItem(dialog));

        ChooseMenuItem(dialog, 3, 1);  // Language, Japanese
        ASSERT_EQ(3, dialog.languageIndex);
        EXPECT_EQ(Dialog::Page::kCaptureB, dialog.ShownPage());
        EXPECT_EQ(Dialog::kItemCaptureB, HighlightedItem(dialog));
        support::gui::SavePng(support::gui::CaptureWindow(dialog.GetSafeHwnd(), false),
                              support::gui::PicturePath(L"windows-tree-follows"));
        Exit(dialog);
    });
}

// The counter page's heading and named rows are in the current language whichever page was shown
// at the switch, and the heading has one form ("Port A") from the start on.
TEST_F(WindowTest, TheCounterPageSpeaksTheLanguageSwitchedFromAnotherPage) {
    StartTester(1);
    BoxAnswers boxes;
    RunDialog([](Dialog& dialog) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.aboutVersions[0].IsEmpty(); }, kPatienceMs));
        CCounterWindow& page = dialog.portCounterWindow;
        const auto expectLanguage = [&](const wchar_t* library, const wchar_t* heading, const char* when) {
            EXPECT_EQ(std::wstring(heading), ColumnHeading(page.counterTree, 1)) << when;
            const std::pair<int, UINT> rows[] = {{CCounterWindow::kLinkRow, IDS_LINK},
                                                 {CCounterWindow::kSpeedRow, IDS_SPEED},
                                                 {CCounterWindow::kTypeRow, IDS_TYPE},
                                                 {CCounterWindow::kFlowControlRow, IDS_FLOW_CONTROL}};
            for (const auto& [row, id] : rows) {
                EXPECT_EQ(LibraryText(library, id), page.RowLabel(row)) << when << ", row " << row;
            }
        };
        EXPECT_EQ(L"Port A", ColumnHeading(page.counterTree, 1)) << "at start";

        // Japanese chosen on the port configuration page, then the counter page from the menu.
        ClickTreeItem(dialog, Dialog::kItemPortConfiguration);
        ChooseMenuItem(dialog, 3, 1);
        ASSERT_EQ(3, dialog.languageIndex);
        ChooseMenuItem(dialog, 1, 0);
        ASSERT_EQ(Dialog::Page::kCounterA, dialog.ShownPage());
        const std::wstring port = LibraryText(L"LangJP.dll", IDS_PORT).GetString();
        expectLanguage(L"LangJP.dll", (port + L" A").c_str(), "Japanese");
        support::gui::SavePng(support::gui::CaptureWindow(dialog.GetSafeHwnd(), false),
                              support::gui::PicturePath(L"windows-counter-japanese"));

        // English chosen on an upgrade page, then Port B's counter page.
        ClickTreeItem(dialog, Dialog::kItemFpgaUpgrade);
        ChooseMenuItem(dialog, 3, 0);
        ASSERT_EQ(0, dialog.languageIndex);
        ChooseMenuItem(dialog, 1, 1);
        ASSERT_EQ(Dialog::Page::kCounterB, dialog.ShownPage());
        expectLanguage(L"LangENG.dll", L"Port B", "English");

        // Switched on the counter page itself: the same form.
        ChooseMenuItem(dialog, 3, 1);
        ChooseMenuItem(dialog, 3, 0);
        expectLanguage(L"LangENG.dll", L"Port B", "English again");
        Exit(dialog);
    });
}

// The tree's tooltip window over the screen rectangle, shown; null while none shows there.
HWND ShownTipOver(const RECT& place) {
    struct Search {
        RECT place;
        HWND found;
    } search{place, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND window, LPARAM lParam) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(lParam);
        wchar_t name[32] = {};
        ::GetClassNameW(window, name, 32);
        RECT rect = {}, common = {};
        ::GetWindowRect(window, &rect);
        if (::lstrcmpiW(name, TOOLTIPS_CLASSW) == 0 && ::IsWindowVisible(window) &&
            ::IntersectRect(&common, &rect, &search.place))
            search.found = window;
        return search.found == nullptr;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The real pointer rests on the tree's item, whose text the tree cuts at its edge: a tip shows the
// whole text.
void ExpectWholeInTheTreesTip(Dialog& dialog, int item, const std::wstring& text) {
    HTREEITEM handle = treeItems[item];
    RECT place = {};
    std::memcpy(&place, &handle, sizeof handle);
    ASSERT_TRUE(dialog.deviceTree.SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&place)));
    ::MapWindowPoints(dialog.deviceTree.GetSafeHwnd(), nullptr, reinterpret_cast<POINT*>(&place), 2);
    RECT tree = {};
    dialog.deviceTree.GetClientRect(&tree);
    ::MapWindowPoints(dialog.deviceTree.GetSafeHwnd(), nullptr, reinterpret_cast<POINT*>(&tree), 2);
    support::gui::RealMouseTo({place.left + 12, (place.top + place.bottom) / 2});
    HWND tip = nullptr;
    ASSERT_TRUE(support::gui::PumpUntil([&] { return (tip = ShownTipOver(place)) != nullptr; }, kPatienceMs))
        << "a tip over the cut text";
    RECT shown = {};
    ::GetWindowRect(tip, &shown);
    EXPECT_GT(shown.right, tree.right) << "the tip reaches past the tree's edge";
    // The tip is as wide as the whole text in the tree's font (the system's icon title font where
    // the tree was given none), and shows ink across it.
    LOGFONTW rows{};
    ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof rows, &rows, 0);
    rows.lfWeight = FW_NORMAL;
    CFont own;
    own.CreateFontIndirect(&rows);
    const auto given = reinterpret_cast<HFONT>(dialog.deviceTree.SendMessage(WM_GETFONT));
    CClientDC dc(&dialog.deviceTree);
    CFont* font = dc.SelectObject(given ? CFont::FromHandle(given) : &own);
    const int whole = dc.GetTextExtent(text.c_str()).cx;
    dc.SelectObject(font);
    EXPECT_LE(whole, shown.right - shown.left) << "the tip holds the whole text";
    const support::gui::Picture picture = support::gui::CaptureWindow(tip);
    support::gui::SavePng(picture, support::gui::PicturePath(L"windows-tree-tip"));
    const COLORREF paper = picture.At(3, 3);
    int first = int(picture.width), last = -1;
    for (int x = 2; x < int(picture.width) - 2; ++x)
        for (int y = 2; y < int(picture.height) - 2; ++y)
            if (picture.At(x, y) != paper) first = std::min(first, x), last = std::max(last, x);
    EXPECT_LE(int(picture.width) * 3 / 4, last - first + 1) << "ink across the tip";
}

// The tree names the agent in one form, at start and after a language switch; the name, cut at the
// tree's edge with the narrow dialog font, shows whole in a tip while the pointer rests on it.
TEST_F(WindowTest, TheTreeNamesTheAgentAlikeBeforeAndAfterALanguageSwitch) {
    StartTester(2);
    BoxAnswers boxes;
    RunDialog([](Dialog& dialog) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.aboutVersions[0].IsEmpty(); }, kPatienceMs));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return dialog.FirstShowDone(); }, kPatienceMs));
        EXPECT_EQ(L"Agent / Customer : Quendal Agent", TreeTextOf(dialog, Dialog::kItemAgent)) << "at start";
        ChooseMenuItem(dialog, 3, 1);
        ASSERT_EQ(3, dialog.languageIndex);
        EXPECT_EQ(L"Agent / Customer : Quendal Agent", TreeTextOf(dialog, Dialog::kItemAgent)) << "in Japanese";
        ChooseMenuItem(dialog, 3, 0);
        EXPECT_EQ(L"Agent / Customer : Quendal Agent", TreeTextOf(dialog, Dialog::kItemAgent)) << "in English";
        ExpectWholeInTheTreesTip(dialog, Dialog::kItemAgent, TreeTextOf(dialog, Dialog::kItemAgent));
        Exit(dialog);
    });
}

}  // namespace
