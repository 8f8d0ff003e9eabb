// The counter page follows the tester, reached and driven as an operator does: its link rows and
// rates through a loss (and what Save writes meanwhile), its Flow Control row after Apply, and its
// Update while a download holds the refresh.
#include "charts/ChartData.h"
#include "counters/CounterIds.h"
#include "counters/CounterRows.h"
#include "CounterWindowBench.h"
#include "grids/MyGrid.h"
#include "main/Globals.h"
#include "res/resource.h"
#include "support/Environment.h"
#include "support/gui/Input.h"
#include "support/gui/Pump.h"
#include "support/gui/Seams.h"
#include "support/gui/Windows.h"
#include "support/Waiting.h"
#include "VGDropListType.h"
#include "XlrdReader.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace appbench;
using namespace countertest;
using support::gui::PumpFor;
using support::gui::PumpUntil;

namespace {

const DWORD kPatience = static_cast<DWORD>(support::kPatience.count());

// A click on the drop button of a port configuration cell, then on the choice in the list it opens.
void ChooseInGrid(CVorel_TAP_Test3Dlg& dialog, int column, int row, int choice) {
    int c = column, r = row;
    RECT cell;
    dialog.portConfigGrid.ComputeCellRect(&c, &r, &cell);
    support::gui::Click(dialog.portConfigGrid.CellArea().GetSafeHwnd(),
                        POINT{cell.right - 4, (cell.top + cell.bottom) / 2});
    auto& dropList = static_cast<CVGDropListType&>(*dialog.portConfigGrid.CellTypeAt(1));
    const HWND list = dropList.List().GetSafeHwnd();
    ASSERT_NE(nullptr, list);
    ASSERT_TRUE(PumpUntil([list] { return ::IsWindowVisible(list) != FALSE; }, kPatience));
    RECT item = {};
    ASSERT_NE(LB_ERR, ::SendMessageW(list, LB_GETITEMRECT, choice, reinterpret_cast<LPARAM>(&item)));
    support::gui::Click(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    support::gui::PumpPending();
}

bool IsRateRow(int row) {
    return row == counters::kTxLineRateRow || row == counters::kTxPacketRateRow || row == counters::kRxLineRateRow ||
           row == counters::kRxPacketRateRow;
}

class CounterFollowTest : public CounterWindowBench {};

TEST_F(CounterFollowTest, ALostTesterReadsLinkDownAndNoRatesOnThePageAndInTheSheet) {
    StartBusyTester();
    const xlstest::WorkFile file = xlstest::MakeWorkFile("lost.xls");
    BoxAnswers boxes;
    support::gui::FileDialogAnswer answer(file.windowsPath);
    // The host's side of the wire goes down with the tester: the library hears of the loss.
    sim::TesterControl control(*tester_, demo_.get(), support::TestNetwork().hostInterface);
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        ASSERT_TRUE(dialog.portCounterWindow.IsWindowVisible());
        ASSERT_TRUE(PumpUntil(
            [&] { return Row(dialog, counters::kLinkRow) == L"Link Up" && Row(dialog, counters::kRxPacketRateRow) != L"0"; },
            kPatience));
        ASSERT_EQ(0u, control.Execute("lose").find("ok"));
        ASSERT_TRUE(
            PumpUntil([&] { return boxes.CountWithText(L"The device is disconnected!") == 1; }, kPatience));
        const auto lostLook = [&] {
            bool ratesZero = true;
            for (int row = 0; row < counters::kRowCount; ++row) ratesZero = ratesZero && (!IsRateRow(row) || Row(dialog, row) == L"0");
            return ratesZero && Row(dialog, counters::kLinkRow) == L"Link Down" &&
                   Row(dialog, counters::kSpeedRow) == L"n/a" && Row(dialog, counters::kTypeRow) == L"n/a";
        };
        EXPECT_TRUE(PumpUntil(lostLook, kPatience));
        // Two refresh ticks later it still reads so.
        const int samples = charts::chartData.samples;
        ASSERT_TRUE(PumpUntil([&] { return charts::chartData.samples >= samples + 2; }, kPatience));
        EXPECT_TRUE(lostLook()) << Row(dialog, counters::kLinkRow) << " " << Row(dialog, counters::kRxPacketRateRow);
        ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_SAVE);
        ASSERT_TRUE(PumpUntil([&] { return boxes.CountWithText(L"Save completed !") == 1; }, kPatience));
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
    });
    const xlstest::ReadBook book = xlstest::ReadWithXlrd(file, support::kPatience);
    ASSERT_TRUE(book.error.empty()) << testing::PrintToString(book.error);
    ASSERT_FALSE(book.sheets.empty());
    const auto text = [&](int row) {
        const auto cell = book.sheets[0].texts.find({row, 1});
        return cell == book.sheets[0].texts.end() ? std::wstring() : cell->second;
    };
    EXPECT_EQ(L"Link Down", text(counters::kLinkRow));
    EXPECT_EQ(L"n/a", text(counters::kSpeedRow));
    for (int row : {counters::kTxLineRateRow, counters::kTxPacketRateRow, counters::kRxLineRateRow,
                    counters::kRxPacketRateRow}) {
        EXPECT_EQ(L"0", text(row)) << row;
    }
}

TEST_F(CounterFollowTest, FlowControlRowShowsWhatApplySentToTheShownPortAndTheSheetKeepsIt) {
    StartBusyTester();
    const xlstest::WorkFile file = xlstest::MakeWorkFile("flow.xls");
    BoxAnswers boxes;
    support::gui::FileDialogAnswer answer(file.windowsPath);
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ASSERT_TRUE(PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatience));
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemPortConfiguration);
        ASSERT_TRUE(dialog.portConfigGrid.IsWindowVisible());
        // Port B's flow control off; Port A's stays on.
        ChooseInGrid(dialog, 2, 1, 1);
        ASSERT_EQ(L"Disable", std::wstring(dialog.portConfigGrid.GetCellText(2, 1)));
        ClickControl(*dialog.GetDlgItem(IDC_APPLY));
        support::gui::PumpPending();

        ChooseMenuCommand(dialog, ID_PORT_B_COUNTER);
        ASSERT_TRUE(dialog.portCounterWindow.IsWindowVisible());
        EXPECT_TRUE(PumpUntil([&] { return Row(dialog, counters::kFlowControlRow) == L"Disable"; }, kPatience))
            << Row(dialog, counters::kFlowControlRow);
        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        EXPECT_TRUE(PumpUntil([&] { return Row(dialog, counters::kFlowControlRow) == L"Enable"; }, kPatience))
            << Row(dialog, counters::kFlowControlRow);
        ChooseMenuCommand(dialog, ID_PORT_B_COUNTER);
        ASSERT_TRUE(PumpUntil([&] { return Row(dialog, counters::kFlowControlRow) == L"Disable"; }, kPatience));
        ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_SAVE);
        ASSERT_TRUE(PumpUntil([&] { return boxes.CountWithText(L"Save completed !") == 1; }, kPatience));
    });
    const xlstest::ReadBook book = xlstest::ReadWithXlrd(file, support::kPatience);
    ASSERT_TRUE(book.error.empty()) << testing::PrintToString(book.error);
    ASSERT_FALSE(book.sheets.empty());
    const auto cell = book.sheets[0].texts.find({counters::kFlowControlRow, 1});
    ASSERT_NE(book.sheets[0].texts.end(), cell);
    EXPECT_EQ(L"Disable", cell->second);
}

// The counter page's note as the screen shows it: its text while shown, empty while hidden.
std::wstring ShownNote(CVorel_TAP_Test3Dlg& dialog) {
    HWND note = ::GetDlgItem(dialog.portCounterWindow.GetSafeHwnd(), IDC_COUNTER_NOTE);
    if (note == nullptr || !::IsWindowVisible(note)) return {};
    return support::gui::WindowText(note);
}

// Whether a command frame of the tester's journal is a general write naming the register.
bool WritesRegister(const sim::Bytes& frame, uint32_t address) {
    if (frame.size() < 24 || frame[14] != 0) return false;
    for (size_t at = 16; at + 8 <= frame.size() && at < 16 + 8 * size_t(frame[15]); at += 8) {
        const uint32_t word = uint32_t(frame[at]) << 24 | uint32_t(frame[at + 1]) << 16 | uint32_t(frame[at + 2]) << 8 |
                              frame[at + 3];
        if (word == address) return true;
    }
    return false;
}

// A tester that stops answering while its wire stays up (the simulator's process ended): no loss
// is reported, yet within seconds the page and the status say so in either language, the rates
// read 0, the chart's lines draw no idle seconds for the silence and Reconnect is offered. Started
// again, Reconnect sends it its port configuration and its counters move.
TEST_F(CounterFollowTest, ATesterThatStopsAnsweringIsShownSoAndReconnectSetsItUpAgain) {
    StartBusyTester(4);
    BoxAnswers boxes;
    const xlstest::WorkFile file = xlstest::MakeWorkFile("not-answering.xls");
    std::vector<sim::LoggedFrame> journal;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        ASSERT_TRUE(PumpUntil([&] {
            return Row(dialog, counters::kLinkRow) == L"Link Up" && Row(dialog, counters::kRxPacketRateRow) != L"0";
        }, kPatience));
        EXPECT_FALSE(dialog.toolbar.IsButtonEnabled(ID_RECONNECT));
        // The simulator ends: nothing answers on the wire, which stays up.
        const int silentFrom = charts::chartData.samples;
        control_.reset();
        demo_->Stop();
        demo_.reset();
        tester_.reset();
        const std::wstring silentNote =
            L"The tester does not answer: nothing shown here is live. Check its power and cable; once it is "
            L"back, press Reconnect.";
        ASSERT_TRUE(PumpUntil([&] { return ShownNote(dialog) == silentNote; }, kPatience)) << ShownNote(dialog);
        // The chart's Rx Packet line knows nothing of the silent seconds: none of them reads 0
        // frames a second, as if the busy link had gone idle.
        ASSERT_GE(charts::chartData.samples - silentFrom, 4);
        for (int sample = silentFrom; sample < charts::chartData.samples; ++sample) {
            EXPECT_NE(0, charts::chartData.lineHistory[0][sample]) << "sample " << sample;
        }
        EXPECT_EQ(L"Not responding", support::gui::WindowText(dialog.connectionText.GetSafeHwnd()));
        EXPECT_TRUE(dialog.toolbar.IsButtonEnabled(ID_RECONNECT));
        EXPECT_EQ(L"Link Down", Row(dialog, counters::kLinkRow)) << "its last link report no longer holds";
        EXPECT_EQ(L"n/a", Row(dialog, counters::kSpeedRow));
        for (int row = 0; row < counters::kRowCount; ++row) {
            if (IsRateRow(row)) {
                EXPECT_EQ(L"0", Row(dialog, row)) << row;
            }
        }
        EXPECT_EQ(0, boxes.CountWithText(L"The device is disconnected!")) << "no loss was reported";
        {
            support::gui::FileDialogAnswer answer(file.windowsPath);
            ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_SAVE);
            ASSERT_TRUE(PumpUntil([&] { return boxes.CountWithText(L"Save completed !") == 1; }, kPatience));
        }
        ChooseMenuCommand(dialog, ID_LANGUAGE_JAPANESE);
        EXPECT_EQ(L"応答なし", support::gui::WindowText(dialog.connectionText.GetSafeHwnd()));
        EXPECT_EQ(0u, ShownNote(dialog).find(L"装置が応答しません。")) << ShownNote(dialog);
        ChooseMenuCommand(dialog, ID_LANGUAGE_ENGLISH);
        EXPECT_EQ(L"Not responding", support::gui::WindowText(dialog.connectionText.GetSafeHwnd()));
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-tester-not-answering");

        // The simulator starts again; the program sees its answers and offers Reconnect.
        StartBusyTester(4);
        ASSERT_TRUE(PumpUntil([&] {
            return support::gui::WindowText(dialog.connectionText.GetSafeHwnd()) == L"Responding again";
        }, kPatience));
        EXPECT_EQ(0u, ShownNote(dialog).find(L"The tester answers again: press Reconnect")) << ShownNote(dialog);
        tester_->Device().ClearLog();
        ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
        ASSERT_TRUE(
            PumpUntil([&] { return boxes.CountWithText(L"Connection has been re-established!") == 1; }, kPatience));
        EXPECT_EQ(L"Connected", support::gui::WindowText(dialog.connectionText.GetSafeHwnd()));
        EXPECT_EQ(L"", ShownNote(dialog));
        // The counters move again: two refreshes that read more than the one before.
        std::wstring last = Row(dialog, counters::kRxPacketRow);
        int moves = 0;
        EXPECT_TRUE(PumpUntil([&] {
            const std::wstring now = Row(dialog, counters::kRxPacketRow);
            if (now != last && now != L"0") ++moves;
            last = now;
            return moves >= 2;
        }, kPatience)) << testing::PrintToString(last);
        journal = tester_->Device().Commands();
    });
    bool portA = false, portB = false;
    for (const sim::LoggedFrame& frame : journal) {
        portA = portA || WritesRegister(frame.bytes, 0x41000030);
        portB = portB || WritesRegister(frame.bytes, 0x43000030);
    }
    EXPECT_TRUE(portA && portB) << "both ports' configuration went to the tester again";
    // The sheet saved meanwhile presents no rate as current.
    const xlstest::ReadBook book = xlstest::ReadWithXlrd(file, support::kPatience);
    ASSERT_TRUE(book.error.empty()) << testing::PrintToString(book.error);
    ASSERT_FALSE(book.sheets.empty());
    for (int row = 0; row < counters::kRowCount; ++row) {
        if (!IsRateRow(row)) continue;
        const auto cell = book.sheets[0].texts.find({row, 1});
        EXPECT_TRUE(cell != book.sheets[0].texts.end() && cell->second == L"0") << row;
    }
}

// A tester that answers for a few seconds, then stops again before Reconnect: the page and the
// status say again that it does not answer.
TEST_F(CounterFollowTest, ATesterThatAnswersAgainThenStopsAgainIsShownNotAnswering) {
    StartBusyTester(4);
    BoxAnswers boxes;
    const std::wstring silentNote =
        L"The tester does not answer: nothing shown here is live. Check its power and cable; once it is "
        L"back, press Reconnect.";
    const auto endSimulator = [&] {
        control_.reset();
        demo_->Stop();
        demo_.reset();
        tester_.reset();
    };
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        const auto status = [&] { return support::gui::WindowText(dialog.connectionText.GetSafeHwnd()); };
        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        ASSERT_TRUE(PumpUntil([&] { return Row(dialog, counters::kRxPacketRateRow) != L"0"; }, kPatience));
        endSimulator();
        ASSERT_TRUE(PumpUntil([&] { return status() == L"Not responding"; }, kPatience)) << status();
        StartBusyTester(4);
        ASSERT_TRUE(PumpUntil([&] { return status() == L"Responding again"; }, kPatience)) << status();
        endSimulator();
        EXPECT_TRUE(PumpUntil([&] { return status() == L"Not responding" && ShownNote(dialog) == silentNote; },
                              kPatience))
            << status() << " / " << ShownNote(dialog);
        EXPECT_TRUE(dialog.toolbar.IsButtonEnabled(ID_RECONNECT));
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-tester-silent-again");
    });
}

// After a loss, the tester's return and Reconnect, the chart's lines count from a new reference:
// the lost seconds are a gap, and no second holds more frames than the link carries.
class ChartReconnectTest : public CounterWindowBench, public testing::WithParamInterface<int> {};

TEST_P(ChartReconnectTest, ChartLinesAfterAReconnectHaveAGapAndNoSpike) {
    StartBusyTester(GetParam());
    BoxAnswers boxes;
    sim::TesterControl control(*tester_, demo_.get(), support::TestNetwork().hostInterface);
    // The most frames a second Port A received at any moment of the test, as the tester counts them.
    uint64_t mostPerSecond = 0;
    const auto watching = [&](const std::function<bool()>& done) {
        return [&, done] {
            mostPerSecond = std::max(mostPerSecond, tester_->Counters().Get(0, sim::CounterBanks::kRxPacketRate));
            return done();
        };
    };
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        ASSERT_TRUE(PumpUntil(watching([&] { return Row(dialog, counters::kRxPacketRateRow) != L"0"; }), kPatience));
        const int counting = charts::chartData.samples;  // three seconds' samples of the tester's rate
        ASSERT_TRUE(PumpUntil(watching([&] { return charts::chartData.samples >= counting + 3; }), kPatience));
        ASSERT_EQ(0u, control.Execute("lose").find("ok"));
        ASSERT_TRUE(PumpUntil(
            watching([&] { return boxes.CountWithText(L"The device is disconnected!") == 1; }), kPatience));
        const int lostAt = charts::chartData.samples;
        ASSERT_TRUE(PumpUntil(watching([&] { return charts::chartData.samples >= lostAt + 4; }), kPatience))
            << "four seconds lost";
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
        ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
        ASSERT_TRUE(PumpUntil(
            watching([&] { return boxes.CountWithText(L"Connection has been re-established!") == 1; }), kPatience));
        const int back = charts::chartData.samples;
        ASSERT_TRUE(PumpUntil(watching([&] { return charts::chartData.samples >= back + 8; }), kPatience));
        ASSERT_GT(mostPerSecond, 0u);
        // A second spread over late polls holds their mean: none holds more than the most the tester
        // counted in a second (twice that, for a poll that came a little late).
        const double most = 2.0 * static_cast<double>(mostPerSecond);
        const double* rxPackets = charts::chartData.lineHistory[0];
        int gaps = 0, counted = 0;
        for (int sample = lostAt; sample < charts::chartData.samples; ++sample) {
            if (rxPackets[sample] >= 1e300) {
                ++gaps;
                continue;
            }
            ++counted;
            EXPECT_LE(rxPackets[sample], most) << "sample " << sample << " of " << charts::chartData.samples;
        }
        EXPECT_LE(4, gaps) << "the lost seconds";
        EXPECT_LE(4, counted) << "the line counts again after the reconnect";
        ASSERT_GT(lostAt, 1);
    });
}

INSTANTIATE_TEST_SUITE_P(Models, ChartReconnectTest, testing::Values(1, 3, 4));

}  // namespace
