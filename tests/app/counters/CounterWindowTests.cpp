// The live counter window in the real main dialog: its rows against the simulated tester's own
// counters for both ports, its link rows through a flap, Update (its own and the chart window's),
// Clear All, and demo mode.
#include "charts/ChartData.h"
#include "charts/ChartIds.h"
#include "counters/CounterIds.h"
#include "counters/CounterRows.h"
#include "CounterWindowBench.h"
#include "main/Globals.h"
#include "res/resource.h"
#include "support/gui/Picture.h"
#include "support/gui/Pump.h"
#include "support/gui/Windows.h"
#include "support/Waiting.h"

using namespace appbench;
using namespace countertest;
using support::gui::PumpFor;
using support::gui::PumpUntil;

namespace {

// The shared patience as the plain count that PumpUntil takes; every wait in this file ends after
// it, met or not.
const DWORD kPatience = static_cast<DWORD>(support::kPatience.count());
// The colour of the error rows' labels, counted in a capture of the counter tree to show that
// those labels are drawn red.
constexpr COLORREF kErrorRed = RGB(189, 0, 0);

// Pumps the dialog's messages until the row reads exactly the text and returns whether it did in
// time, so that callers can ASSERT or EXPECT on it.
bool WaitForRow(CVorel_TAP_Test3Dlg& dialog, int row, const std::wstring& text) {
    return PumpUntil([&] { return Row(dialog, row) == text; }, kPatience);
}

class CounterWindowTest : public CounterWindowBench {
protected:
    // The refresh runs: Port A's Rx Packet row and the chart samples move on.
    static void ExpectRefreshRuns(CVorel_TAP_Test3Dlg& dialog) {
        // Both values are taken before pumping, and the wait asks for both to move: a changed row
        // alone, or a new chart sample alone, does not prove the refresh runs.
        const std::wstring shown = Row(dialog, counters::kRxPacketRow);
        const int samples = charts::chartData.samples;
        EXPECT_TRUE(PumpUntil(
            [&] { return Row(dialog, counters::kRxPacketRow) != shown && charts::chartData.samples > samples; },
            kPatience));
    }
    // The refresh stopped: while the tester counts three more seconds' worth of Port A's frames at
    // their current rate, the row and the chart samples keep what the last tick left.
    void ExpectRefreshHeld(CVorel_TAP_Test3Dlg& dialog) {
        const std::wstring shown = Row(dialog, counters::kRxPacketRow);
        const int samples = charts::chartData.samples;
        // With a rate of zero the level below would equal the count already reached, and the wait
        // would pass at once without any time going by.
        const uint64_t rate = tester_->Counters().Get(0, sim::CounterBanks::kRxPacketRate);
        ASSERT_GT(rate, 0u);
        // Block A entry 11 is the Rx frame count that the Rx Packet row shows; for example, a
        // count of 10,000,000 at 1,488,095 a second gives a level of 14,464,285, reached about
        // three seconds later.
        const uint64_t level = tester_->Counters().Get(0, sim::CounterBanks::BlockA(11)) + 3 * rate;
        ASSERT_TRUE(
            PumpUntil([&] { return tester_->Counters().Get(0, sim::CounterBanks::BlockA(11)) >= level; }, kPatience));
        // After those seconds a running refresh would have changed the row and added samples, so
        // equal values here show that it is held.
        EXPECT_EQ(shown, Row(dialog, counters::kRxPacketRow));
        EXPECT_EQ(samples, charts::chartData.samples);
    }
    // The Update button's checked state on the counter toolbar stands for the running refresh; the
    // BOOL is turned into a bool.
    static bool UpdatePressed(CVorel_TAP_Test3Dlg& dialog) {
        return dialog.portCounterWindow.counterToolBar.IsButtonChecked(ID_COUNTER_UPDATE) != FALSE;
    }
};

TEST_F(CounterWindowTest, EveryRowOfBothPortsShowsTheTestersCounters) {
    StartBusyTester();
    BoxAnswers boxes;
    RunAndExit([this](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        // Traffic with errors of every kind on both ports, then everything holds still.
        Control().StartErrorBurst(0);
        Control().StartErrorBurst(1);
        ASSERT_TRUE(
            PumpUntil([this] { return tester_->Counters().Get(1, sim::CounterBanks::BlockA(8)) > 0; }, kPatience));
        // Frozen counters let the rows and the simulator agree exactly instead of chasing each
        // other tick by tick.
        FreezeTraffic();
        for (int port : {0, 1}) {
            ShowPort(dialog, port);
            // The rows catch up only on refresh ticks, so they are pumped for; on failure the
            // differing rows are printed.
            ASSERT_TRUE(PumpUntil([&] { return RowsMatch(dialog, port); }, kPatience)) << Mismatches(dialog, port);
            // A non-heading row with no entry in kSources must read empty, because ExpectedRow
            // returns an empty string for it.
            for (int row = counters::kTxPacketRow; row < counters::kRowCount; ++row) {
                if (counters::IsHeading(row)) continue;
                EXPECT_EQ(ExpectedRow(port, row), Row(dialog, row)) << "row " << row;
            }
            EXPECT_NE(L"0", Row(dialog, counters::kRxPacketRow)) << "the traffic counted";
            EXPECT_NE(L"0", Row(dialog, 12)) << "the burst's CRC errors counted";
            for (int heading : {15, 24, 30}) EXPECT_EQ(L"-", Row(dialog, heading));
            EXPECT_EQ(L"Link Up", Row(dialog, counters::kLinkRow));
            EXPECT_EQ(L"1000M Full", Row(dialog, counters::kSpeedRow));
            EXPECT_EQ(L"Copper", Row(dialog, counters::kTypeRow));
            // The error rows' labels are red.
            const support::gui::Picture tree =
                support::gui::CaptureWindow(dialog.portCounterWindow.counterTree.GetSafeHwnd());
            EXPECT_GT(tree.Count(kErrorRed), 50) << "port " << port;
            SavePicture(dialog, port == 0 ? L"vorels-counters-port-a" : L"vorels-counters-port-b");
        }
    });
}

TEST_F(CounterWindowTest, RefreshFeedsTheChartDataOnceATick) {
    StartBusyTester();
    BoxAnswers boxes;
    RunAndExit([](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        const int before = charts::chartData.samples;
        ASSERT_TRUE(PumpUntil([before] { return charts::chartData.samples >= before + 2; }, kPatience));
        // Waiting for two new samples makes both last and last - 1 valid indices into sampleTimes.
        const int last = charts::chartData.samples - 1;
        EXPECT_GT(charts::chartData.sampleTimes[last], charts::chartData.sampleTimes[last - 1]);
    });
}

TEST_F(CounterWindowTest, UpdateStopsTheRefreshAndStartsItAgain) {
    StartBusyTester();
    BoxAnswers boxes;
    RunAndExit([this](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ExpectRefreshRuns(dialog);
        EXPECT_TRUE(UpdatePressed(dialog)) << "the refresh runs from the start";
        const HWND window = dialog.portCounterWindow.GetSafeHwnd();
        const HWND chart = dialog.chart.GetSafeHwnd();
        const HWND toolBar = dialog.portCounterWindow.counterToolBar.GetSafeHwnd();
        // The picture shows the page, not the start-up's media detection over it.
        ASSERT_TRUE(PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatience));

        // The first press unchecks Update and holds the rows; while they are held, the chart's
        // From Sample control is enabled.
        ClickTool(window, ID_COUNTER_UPDATE);
        EXPECT_FALSE(UpdatePressed(dialog));
        ExpectRefreshHeld(dialog);
        EXPECT_TRUE(support::gui::IsEnabled(chart, IDC_CHART_FROM_SAMPLE)) << "the chart window compares";
        SavePicture(dialog, L"vorels-counters-update-off");
        // The toolbar's look while held, compared after the second press: the pixels must differ
        // once the button is checked again.
        const support::gui::Picture held = support::gui::CaptureWindow(toolBar);

        ClickTool(window, ID_COUNTER_UPDATE);
        EXPECT_TRUE(UpdatePressed(dialog));
        ExpectRefreshRuns(dialog);
        // Once the refresh runs again, From Sample is disabled again.
        EXPECT_FALSE(support::gui::IsEnabled(chart, IDC_CHART_FROM_SAMPLE));
        EXPECT_NE(held.pixels, support::gui::CaptureWindow(toolBar).pixels) << "the button's look follows";
    });
}

TEST_F(CounterWindowTest, TheChartWindowsUpdateStopsAndStartsTheLiveRows) {
    StartBusyTester();
    BoxAnswers boxes;
    RunAndExit([this](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ClickTool(dialog.GetSafeHwnd(), ID_CHART);
        const HWND chart = dialog.chart.GetSafeHwnd();
        ASSERT_TRUE(::IsWindowVisible(chart));

        // The chart window shows the one refresh running, as the counter window does: its first
        // press stops the rows, the next starts them again.
        EXPECT_TRUE(UpdatePressed(dialog));
        ExpectRefreshRuns(dialog);

        // The chart's own Update button drives the same refresh, so the counter toolbar's button
        // follows it.
        ClickTool(chart, ID_CHART_UPDATE);
        EXPECT_FALSE(UpdatePressed(dialog));
        ExpectRefreshHeld(dialog);

        ClickTool(chart, ID_CHART_UPDATE);
        EXPECT_TRUE(UpdatePressed(dialog));
        ExpectRefreshRuns(dialog);
        dialog.chart.ShowWindow(SW_HIDE);
    });
}

TEST_F(CounterWindowTest, LinkRowsFollowAFlapOfTheShownPort) {
    StartBusyTester();
    BoxAnswers boxes;
    RunAndExit([this](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 1);
        // The up state is seen first, so the later rows are known to come from the flap rather
        // than from a page not yet filled.
        ASSERT_TRUE(WaitForRow(dialog, counters::kSpeedRow, L"1000M Full"));
        // The control channel's reply starts with "ok" when the command was taken.
        EXPECT_EQ("ok", Control().Execute("link b down").substr(0, 2));
        ASSERT_TRUE(WaitForRow(dialog, counters::kLinkRow, L"Link Down"));
        EXPECT_TRUE(WaitForRow(dialog, counters::kSpeedRow, L"n/a"));
        // The link-down look sets the speed row and the type row together, so once speed reads n/a
        // the type row can be read at once.
        EXPECT_EQ(L"n/a", Row(dialog, counters::kTypeRow));
        SavePicture(dialog, L"vorels-link-down");

        // Port A's link stayed up.
        ShowPort(dialog, 0);
        EXPECT_TRUE(WaitForRow(dialog, counters::kLinkRow, L"Link Up"));
        EXPECT_TRUE(WaitForRow(dialog, counters::kSpeedRow, L"1000M Full"));

        ShowPort(dialog, 1);
        EXPECT_EQ("ok", Control().Execute("link b up").substr(0, 2));
        EXPECT_TRUE(WaitForRow(dialog, counters::kLinkRow, L"Link Up"));
        EXPECT_TRUE(WaitForRow(dialog, counters::kSpeedRow, L"1000M Full"));
        EXPECT_EQ(L"Copper", Row(dialog, counters::kTypeRow));
    });
}

TEST_F(CounterWindowTest, ClearCounterClearsTheShownPortOnTheTesterAndTheRows) {
    StartBusyTester();
    BoxAnswers boxes;
    RunAndExit([this, &boxes](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        // Port A must have counted frames first, so that the clear has something to take away.
        ASSERT_TRUE(
            PumpUntil([this] { return tester_->Counters().Get(0, sim::CounterBanks::BlockA(11)) > 0; }, kPatience));
        FreezeTraffic();
        ASSERT_TRUE(PumpUntil([&] { return RowsMatch(dialog, 0); }, kPatience)) << Mismatches(dialog, 0);
        // Port B's count, kept to show that clearing Port A leaves it untouched.
        const uint64_t portBFrames = tester_->Counters().Get(1, sim::CounterBanks::BlockA(11));
        ASSERT_GT(portBFrames, 0u);

        const size_t boxesBefore = boxes.Boxes().size();
        // Clear asks a yes/no question, and BoxAnswers answers it; exactly one new box must
        // appear.
        ClickTool(dialog.GetSafeHwnd(), ID_CLEAR_COUNTER);
        ASSERT_EQ(boxesBefore + 1, boxes.Boxes().size());
        EXPECT_NE(0u, boxes.Boxes().back().type & MB_YESNO) << "the question, answered Yes";
        // Read without pumping: right after the clear, every row from Rx Packet on, headings
        // included, reads "0".
        for (int row = counters::kRxPacketRow; row < counters::kRowCount; ++row)
            EXPECT_EQ(L"0", Row(dialog, row)) << row;
        // The chart's sample count starts again from zero.
        EXPECT_EQ(0, charts::chartData.samples) << "the chart histories start again";
        EXPECT_EQ(0u, tester_->Counters().Get(0, sim::CounterBanks::BlockA(11))) << "port A cleared on the tester";
        EXPECT_EQ(portBFrames, tester_->Counters().Get(1, sim::CounterBanks::BlockA(11))) << "port B kept";

        // The next ticks show the cleared counters again, headings and all.
        ASSERT_TRUE(WaitForRow(dialog, counters::kSizeHeadingRow, L"-"));
        EXPECT_TRUE(PumpUntil([&] { return RowsMatch(dialog, 0); }, kPatience)) << Mismatches(dialog, 0);
        EXPECT_EQ(L"0", Row(dialog, counters::kRxPacketRow));
    });
}

TEST_F(CounterWindowTest, DemoValuesMoveWithALinkUpAtGigabit) {
    BoxAnswers boxes;
    // No tester is started, and SetUp limits the search to this program's own wire, so the dialog
    // runs in demo mode.
    RunAndExit([](CVorel_TAP_Test3Dlg& dialog) {
        ASSERT_TRUE(IsDemoMode());
        ShowPort(dialog, 1);
        ASSERT_TRUE(WaitForRow(dialog, counters::kLinkRow, L"Link Up"));
        EXPECT_EQ(L"1000M Full", Row(dialog, counters::kSpeedRow));

        // Clear All empties the rows; the demo's next ticks move them again, all but the kinds it
        // never counts.
        ClickTool(dialog.GetSafeHwnd(), ID_CLEAR_COUNTER);
        EXPECT_EQ(L"0", Row(dialog, counters::kRxPacketRow));
        // The first demo tick after the clear moves the row off "0", and a later tick moves it
        // again.
        ASSERT_TRUE(PumpUntil([&] { return Row(dialog, counters::kRxPacketRow) != L"0"; }, kPatience));
        const std::wstring first = Row(dialog, counters::kRxPacketRow);
        EXPECT_TRUE(PumpUntil([&] { return Row(dialog, counters::kRxPacketRow) != first; }, kPatience));
        // These are the same rows that AdvanceDemoValues keeps at zero in the unit test.
        for (int row : {12, 13, 14, 16, 23, 28, 29, 32}) EXPECT_EQ(L"0", Row(dialog, row)) << row;
        EXPECT_EQ(L"1000M Full", Row(dialog, counters::kSpeedRow));
    });
}

TEST_F(CounterWindowTest, ToolbarTipsAreTheCommandsLabels) {
    BoxAnswers boxes;
    RunAndExit([](CVorel_TAP_Test3Dlg& dialog) {
        CCounterWindow& window = dialog.portCounterWindow;
        const std::pair<UINT, const wchar_t*> tips[] = {
            {ID_COUNTER_SAVE, L"Save"}, {ID_COUNTER_UPDATE, L"Update"}, {ID_COUNTER_CLEAR_ALL, L"Clear All"}};
        for (const auto& [command, text] : tips) {
            // A tooltip's request for text, built as the toolbar's tooltip would send it; the
            // window's WM_NOTIFY handler must fill szText.
            NMTTDISPINFOW request{};
            request.hdr.hwndFrom = window.counterToolBar.GetSafeHwnd();
            request.hdr.idFrom = command;
            request.hdr.code = TTN_NEEDTEXTW;
            window.SendMessage(WM_NOTIFY, command, reinterpret_cast<LPARAM>(&request));
            EXPECT_STREQ(text, request.szText);
        }
    });
}

// Whatever size the page owner gives the window (the main dialog's frame differs with its font),
// the toolbar runs along its top and the tree takes all the rest.
TEST(CounterWindowLayout, TheTreeFillsTheWindowBelowTheToolbarAtEverySize) {
    // Points resource loading at this module, so that Create can find the IDD template outside the
    // running application.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"STATIC", L"counter window host", WS_POPUP, 0, 0, 1000, 700, nullptr, nullptr));
    CCounterWindow window(&host);
    ASSERT_TRUE(window.Create(CCounterWindow::IDD, &host));
    // The sizes include a small one, 300 by 120, to check that the layout holds even at that size.
    for (const CSize size : {CSize(715, 525), CSize(565, 525), CSize(900, 640), CSize(300, 120)}) {
        window.MoveWindow(0, 0, size.cx, size.cy);
        CRect client, toolbar, tree;
        window.GetClientRect(&client);
        // Both window rectangles are turned into the counter window's client coordinates before
        // they are compared.
        window.counterToolBar.GetWindowRect(&toolbar);
        window.ScreenToClient(&toolbar);
        window.counterTree.GetWindowRect(&tree);
        window.ScreenToClient(&tree);
        EXPECT_EQ(client.Width(), toolbar.Width()) << size.cx;
        const auto corners = [](const RECT& r) {
            return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
                   std::to_string(r.bottom);
        };
        // The rectangles are compared as text, so a failure prints the tree's four corners against
        // the expected ones.
        EXPECT_EQ(corners(CRect(0, toolbar.bottom, client.right, client.bottom)), corners(tree))
            << size.cx << "x" << size.cy;
    }
    // The counter window was created with the host as its parent, so it goes when the host is
    // destroyed.
    host.DestroyWindow();
}

}  // namespace
