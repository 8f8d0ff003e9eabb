// The counter page's numbers as the operator reads and saves them: a 10G line at full rate, whose
// rate word stops at 4.29 Gbit/s, line rates that stay the tester's second through a Reconnect and
// a lost reply, and the shown port's own numbers after a switch of port with the refresh stopped.
// The saved workbook is read back by xlrd.
#include "BrevixCTx.h"
#include "charts/ChartData.h"
#include "counters/CounterIds.h"
#include "counters/CounterRows.h"
#include "CounterWindowBench.h"
#include "res/resource.h"
#include "sim/CounterBanks.h"
#include "support/gui/Pump.h"
#include "support/gui/Seams.h"
#include "support/Environment.h"
#include "support/Waiting.h"
#include "XlrdReader.h"

#include <atomic>
#include <cwctype>
#include <regex>
#include <vector>

using namespace appbench;
using namespace countertest;
using support::gui::PumpUntil;

namespace {

const DWORD kPatience = static_cast<DWORD>(support::kPatience.count());

// 64-byte frames filling a 10 Gbit/s line: each takes 84 bytes of it with preamble and gap.
constexpr double kFullLineFrames = 10e9 / (84 * 8);
constexpr uint32_t kFrameBytes = 64;

// A row's number as shown ("10,001" is 10001); -1 for a text that is not one.
long long ShownNumber(const std::wstring& text) {
    std::wstring digits;
    for (wchar_t c : text) {
        if (c == L',') continue;
        if (!std::iswdigit(c)) return -1;
        digits += c;
    }
    return digits.empty() ? -1 : std::stoll(digits);
}

uint32_t FirstWord(const sim::Bytes& frame) {
    return uint32_t(frame[16]) << 24 | uint32_t(frame[17]) << 16 | uint32_t(frame[18]) << 8 | frame[19];
}

bool AboutFullLine(long long megabits) { return megabits >= 9000 && megabits <= 11000; }

std::wstring SheetCell(const xlstest::ReadSheet& sheet, int row, int column) {
    const auto cell = sheet.texts.find({row, column});
    return cell == sheet.texts.end() ? L"" : cell->second;
}

// Whether the sheet's name ends with the port's (" Port B").
testing::AssertionResult NamedForPort(const xlstest::ReadSheet& sheet, wchar_t port) {
    if (std::regex_search(sheet.name, std::wregex(std::wstring(L" Port ") + port + L"$")))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(sheet.name);
}

// The tester falls silent and the program's box of the loss comes.
void LoseTester(sim::TesterControl& control, const BoxAnswers& boxes) {
    ASSERT_EQ(0u, control.Execute("lose").find("ok"));
    ASSERT_TRUE(PumpUntil([&] { return boxes.CountWithText(L"The device is disconnected!") == 1; }, kPatience));
}

// 1000-byte frames; each takes 1020 bytes of the line with preamble and gap.
constexpr uint32_t kBigFrameBytes = 1000;
double FramesForLineRate(double bitsPerSecond) { return bitsPerSecond / ((kBigFrameBytes + 20) * 8); }

class CounterRateTest : public CounterWindowBench {
protected:
    // The Rx line rate row at each refresh until `refreshes` more have come, and whether Rx Packet
    // had counted anything by then (before the first poll of a connection nothing is shown).
    struct Reading {
        long long rxLineRate;
        bool counted;
    };
    std::vector<Reading> ReadRefreshes(CVorel_TAP_Test3Dlg& dialog, int refreshes) {
        std::vector<Reading> readings;
        const int until = charts::chartData.samples + refreshes;
        int seen = charts::chartData.samples;
        PumpUntil([&] {
            // The refresh adds its sample and sets the rows in one handler: a new sample's rows are in.
            if (charts::chartData.samples != seen) {
                seen = charts::chartData.samples;
                const CString packets = dialog.portCounterWindow.RowValue(counters::kRxPacketRow);
                readings.push_back({ShownNumber(dialog.portCounterWindow.RowValue(counters::kRxLineRateRow).GetString()),
                                    packets != L"0"});
            }
            return seen >= until;
        }, kPatience);
        return readings;
    }

    std::vector<Reading> ReadThroughALostReply(bool trafficReply, double bitsPerSecond, int roundsFirst);

    // Update clicked on the page's toolbar: the once-a-second refresh stops.
    static void PauseRefresh(CVorel_TAP_Test3Dlg& dialog) {
        ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_UPDATE);
        ASSERT_FALSE(dialog.portCounterWindow.counterToolBar.IsButtonChecked(ID_COUNTER_UPDATE));
    }

    // Saves the shown page by the main toolbar's Save Counter (or the page's own Save, which a lost
    // tester leaves) into the file; its one sheet of rows.
    xlstest::ReadSheet SaveAndRead(CVorel_TAP_Test3Dlg& dialog, const std::string& name, bool pageSave = false) {
        const xlstest::WorkFile file = xlstest::MakeWorkFile(name);
        {
            support::gui::FileDialogAnswer answer(file.windowsPath);
            if (pageSave) ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_SAVE);
            else ClickTool(dialog.GetSafeHwnd(), ID_SAVE_COUNTER);
            EXPECT_EQ(1u, answer.Dialogs().size());
        }
        const xlstest::ReadBook book = xlstest::ReadWithXlrd(file, support::kPatience);
        EXPECT_TRUE(book.error.empty()) << testing::PrintToString(book.error);
        return book.sheets.empty() ? xlstest::ReadSheet{} : book.sheets[0];
    }
};

TEST_F(CounterRateTest, FullLineOnA10GLinkReadsTenThousandMbpsOnThePageTheSheetAndTheChart) {
    StartTester(3);
    tester_->Counters().SetTraffic(0, kFullLineFrames, kFrameBytes);
    AlternateSlowRounds();
    BoxAnswers boxes;
    xlstest::ReadSheet sheet;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ASSERT_TRUE(PumpUntil([&] { return dialog.portCounterWindow.RowValue(0) == L"Link Up"; }, kPatience));
        EXPECT_EQ(L"10G Full", dialog.portCounterWindow.RowValue(counters::kSpeedRow));
        ASSERT_EQ(1, BrevixC_StartTxPkt(0, 0x00010001, 1, 1000, 0));
        // The word the tester gives is at its largest: it alone would read 4,295.
        ASSERT_TRUE(support::Eventually([&] {
            return tester_->Counters().Get(0, sim::CounterBanks::kTxLineRate) == 0xFFFFFFFFu;
        }));
        const bool full = PumpUntil(
            [&] { return AboutFullLine(ShownNumber(dialog.portCounterWindow.RowValue(counters::kTxLineRateRow).GetString())); },
            kPatience);
        EXPECT_TRUE(full) << testing::PrintToString(Row(dialog, counters::kTxLineRateRow));
        // 14,880,952 frames of 84 wire bytes a second: 9,999.99 Mbit/s.
        EXPECT_EQ(L"10,000", Row(dialog, counters::kTxLineRateRow));
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-10g-full-line");
        sheet = SaveAndRead(dialog, "full-line.xls");

        // The chart's Tx lines over the next seconds, which nothing caps at the link's speed: each
        // second counted, its bytes and frames make the line rate, however unevenly the rounds came.
        const int from = charts::chartData.samples;
        ASSERT_TRUE(PumpUntil([&] { return charts::chartData.samples >= from + 5; }, kPatience));
        int counted = 0;
        for (int sample = from; sample < charts::chartData.samples - 1; ++sample) {
            const double bytes = charts::chartData.lineHistory[3][sample];
            const double frames = charts::chartData.lineHistory[1][sample];
            if (bytes >= charts::kNoValue) continue;
            ++counted;
            EXPECT_NEAR(10000, (bytes + 20 * frames) * 8 / 1e6, 1000) << "sample " << sample;
        }
        EXPECT_LE(3, counted);
        BrevixC_StopTxPkt(0);
    });
    ASSERT_EQ(counters::kRowCount, sheet.rows);
    EXPECT_EQ(L"Tx Line Rate (Mbps) ", SheetCell(sheet, counters::kTxLineRateRow, 0));
    EXPECT_EQ(L"10,000", SheetCell(sheet, counters::kTxLineRateRow, 1));
}

// Machine id 3 on its 10G link, 8 Gbit/s arriving at Port A (past the rate word's 4.29 Gbit/s):
// through a loss, the tester's return and Reconnect, every refresh reads the tester's second. The
// first poll after the connect counts everything since the connect's clear, which is more than a
// second's worth with the start-up's seconds at their real length.
TEST_F(CounterRateTest, EveryRefreshAfterAReconnectReadsTheTestersSecondOnA10GLink) {
    RealStartSeconds();
    StartTester(3);
    tester_->Counters().SetIncoming(0, FramesForLineRate(8e9), kBigFrameBytes);
    BoxAnswers boxes;
    sim::TesterControl control(*tester_, nullptr, support::TestNetwork().hostInterface);
    std::vector<Reading> readings;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ASSERT_TRUE(PumpUntil([&] {
            return dialog.portCounterWindow.RowValue(counters::kLinkRow) == L"Link Up" &&
                   dialog.portCounterWindow.RowValue(counters::kRxLineRateRow) != L"0";
        }, kPatience));
        EXPECT_EQ(L"10G Full", dialog.portCounterWindow.RowValue(counters::kSpeedRow));
        ASSERT_NO_FATAL_FAILURE(LoseTester(control, boxes));
        // The traffic goes on arriving while the tester is lost.
        const int lostAt = charts::chartData.samples;
        ASSERT_TRUE(PumpUntil([&] { return charts::chartData.samples >= lostAt + 3; }, kPatience));
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
        ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
        ASSERT_TRUE(
            PumpUntil([&] { return boxes.CountWithText(L"Connection has been re-established!") == 1; }, kPatience));
        readings = ReadRefreshes(dialog, 6);
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-after-reconnect-10g");
    });
    ASSERT_EQ(6u, readings.size());
    int counted = 0;
    for (const Reading& reading : readings) {
        if (!reading.counted) continue;
        ++counted;
        EXPECT_LE(reading.rxLineRate, 10000);
        EXPECT_NEAR(8000, reading.rxLineRate, 800) << "refresh " << counted;
    }
    EXPECT_LE(4, counted);
}

// Machine id 3 on its 10G link, `bitsPerSecond` arriving at Port A: once the page has shown the
// link up and `roundsFirst` refreshes, one of Port A's two replies goes unanswered once (Rx bytes
// come with the traffic registers' reply, Rx frames with block A's); the five refreshes after it.
// At 8 Gbit/s the rate word is saturated and the row is the frame-rate word times the mean frame's
// bits.
std::vector<CounterRateTest::Reading> CounterRateTest::ReadThroughALostReply(bool trafficReply, double bitsPerSecond,
                                                                             int roundsFirst) {
    StartTester(3);
    // The general read of Port A's 21 traffic registers, or the sequential 64-bit read of its block A.
    const uint8_t kind = trafficReply ? 0 : 3;
    const uint8_t count = trafficReply ? 21 : 42;
    const uint32_t first = trafficReply ? 0x80000000u | (tester_->Counters().Base(0) + sim::CounterBanks::kTxPackets)
                                        : tester_->Counters().Base(0) + sim::CounterBanks::kBlockA;
    tester_->Counters().SetIncoming(0, FramesForLineRate(bitsPerSecond), kBigFrameBytes);
    BoxAnswers boxes;
    std::vector<Reading> readings;
    std::atomic<int> dropped{0};
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ASSERT_TRUE(PumpUntil([&] {
            return dialog.portCounterWindow.RowValue(counters::kLinkRow) == L"Link Up" &&
                   dialog.portCounterWindow.RowValue(counters::kRxLineRateRow) != L"0";
        }, kPatience));
        if (roundsFirst > 0) ReadRefreshes(dialog, roundsFirst);
        tester_->Device().SetInterceptor([&](const sim::Bytes& frame) {
            if (frame.size() < 20 || frame[14] != kind || frame[15] != count || FirstWord(frame) != first) return false;
            int none = 0;
            return dropped.compare_exchange_strong(none, 1);
        });
        readings = ReadRefreshes(dialog, 5);
        tester_->Device().SetInterceptor(nullptr);
    });
    EXPECT_EQ(1, dropped.load());
    return readings;
}

// A counter poll of Port A whose traffic registers' reply (Rx bytes among them) is lost: the next
// poll's increase of bytes is two seconds', of frames one second's. At 3 Gbit/s on a 10G link the
// rate word holds the rate, and the row shows the tester's second.
TEST_F(CounterRateTest, ALostCounterReplyAt3GbitsOnA10GLinkReadsTheTestersSecond) {
    const std::vector<Reading> readings = ReadThroughALostReply(true, 3e9, 0);
    ASSERT_EQ(5u, readings.size());
    for (const Reading& reading : readings) EXPECT_NEAR(3000, reading.rxLineRate, 300);
}

// At 8 Gbit/s the row is the frame-rate word times the mean frame's wire bits: within a hundredth
// of the line rate, which a mean taken from increases of different seconds misses.
TEST_F(CounterRateTest, ALostReplyOfRxBytesAt8GbitsOnA10GLinkReadsTheTestersSecond) {
    const std::vector<Reading> readings = ReadThroughALostReply(true, 8e9, 3);
    ASSERT_EQ(5u, readings.size());
    for (const Reading& reading : readings) EXPECT_NEAR(8000, reading.rxLineRate, 80);
}

TEST_F(CounterRateTest, ALostReplyOfRxFramesAt8GbitsOnA10GLinkReadsTheTestersSecond) {
    const std::vector<Reading> readings = ReadThroughALostReply(false, 8e9, 3);
    ASSERT_EQ(5u, readings.size());
    for (const Reading& reading : readings) EXPECT_NEAR(8000, reading.rxLineRate, 80);
}

TEST_F(CounterRateTest, WithUpdateOffTheSwitchedPortShowsAndSavesItsOwnNumbers) {
    StartBusyTester();
    BoxAnswers boxes;
    std::wstring portBSent, portASent;
    xlstest::ReadSheet portBSheet, portASheet;
    std::wstring titleB;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        FreezeTraffic();
        ASSERT_TRUE(PumpUntil([&] { return RowsMatch(dialog, 0); }, kPatience)) << Mismatches(dialog, 0);
        // The last refresh before the pause has both ports' frozen counters.
        ASSERT_TRUE(PumpUntil([&] {
            return counters::GroupThousands(CCounterWindow::DisplayRecordOf(1)[counters::kTxPacketRow]) ==
                   ExpectedRow(1, counters::kTxPacketRow);
        }, kPatience));
        portASent = ExpectedRow(0, counters::kTxPacketRow);
        portBSent = ExpectedRow(1, counters::kTxPacketRow);
        ASSERT_NE(portASent, portBSent) << "the ports' numbers differ";
        ASSERT_NO_FATAL_FAILURE(PauseRefresh(dialog));

        ChooseMenuCommand(dialog, ID_PORT_B_COUNTER);
        CString title;
        dialog.panelTitle.GetWindowText(title);
        titleB = title.GetString();
        EXPECT_EQ(portBSent, Row(dialog, counters::kTxPacketRow)) << "Port B's numbers at once";
        EXPECT_TRUE(RowsMatch(dialog, 1)) << Mismatches(dialog, 1);
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-paused-port-b");
        portBSheet = SaveAndRead(dialog, "paused-port-b.xls");

        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        EXPECT_EQ(portASent, Row(dialog, counters::kTxPacketRow));
        portASheet = SaveAndRead(dialog, "paused-port-a.xls");
        EXPECT_FALSE(dialog.portCounterWindow.counterToolBar.IsButtonChecked(ID_COUNTER_UPDATE)) << "still paused";
    });
    EXPECT_NE(std::wstring::npos, titleB.find(L"Counter Window-Port B")) << testing::PrintToString(titleB);
    EXPECT_TRUE(NamedForPort(portBSheet, L'B'));
    EXPECT_EQ(portBSent, SheetCell(portBSheet, counters::kTxPacketRow, 1));
    EXPECT_TRUE(NamedForPort(portASheet, L'A'));
    EXPECT_EQ(portASent, SheetCell(portASheet, counters::kTxPacketRow, 1));
}

// The paused page shows and saves one record per port. With Update off, a lost tester leaves every
// port without rates: Port B, switched to after the loss, reads none, and its sheet neither.
TEST_F(CounterRateTest, WithUpdateOffALostTestersOtherPortShowsAndSavesNoRates) {
    StartBusyTester();
    BoxAnswers boxes;
    sim::TesterControl control(*tester_, demo_.get(), support::TestNetwork().hostInterface);
    xlstest::ReadSheet sheet;
    std::wstring packets;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ASSERT_TRUE(PumpUntil([&] {
            return CCounterWindow::DisplayRecordOf(1)[counters::kRxLineRateRow] != 0 &&
                   CCounterWindow::DisplayRecordOf(1)[counters::kTxPacketRateRow] != 0;
        }, kPatience)) << "Port B's rates are live";
        ASSERT_NO_FATAL_FAILURE(PauseRefresh(dialog));
        ASSERT_NO_FATAL_FAILURE(LoseTester(control, boxes));
        ChooseMenuCommand(dialog, ID_PORT_B_COUNTER);
        EXPECT_EQ(L"Link Down", dialog.portCounterWindow.RowValue(counters::kLinkRow));
        for (int row : {counters::kTxLineRateRow, counters::kTxPacketRateRow, counters::kRxLineRateRow,
                        counters::kRxPacketRateRow}) {
            EXPECT_EQ(L"0", dialog.portCounterWindow.RowValue(row)) << row;
        }
        packets = dialog.portCounterWindow.RowValue(counters::kTxPacketRow).GetString();
        EXPECT_NE(L"0", packets) << "the last live counters stay";
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-paused-lost-port-b");
        sheet = SaveAndRead(dialog, "paused-lost-port-b.xls", true);
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
    });
    EXPECT_EQ(L"Link Down", SheetCell(sheet, counters::kLinkRow, 1));
    EXPECT_EQ(packets, SheetCell(sheet, counters::kTxPacketRow, 1));
    for (int row : {counters::kTxLineRateRow, counters::kTxPacketRateRow, counters::kRxLineRateRow,
                    counters::kRxPacketRateRow}) {
        EXPECT_EQ(L"0", SheetCell(sheet, row, 1)) << row;
    }
}

// With Update off, Clear All on Port A clears Port A's counters on the tester and on the page;
// Port B's, which the tester kept, show and save as they are.
TEST_F(CounterRateTest, WithUpdateOffClearAllOnPortAKeepsPortBsNumbers) {
    StartBusyTester();
    BoxAnswers boxes;
    xlstest::ReadSheet sheet;
    std::wstring portBSent, portAShown;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        FreezeTraffic();
        ASSERT_TRUE(PumpUntil([&] {
            return counters::GroupThousands(CCounterWindow::DisplayRecordOf(1)[counters::kTxPacketRow]) ==
                   ExpectedRow(1, counters::kTxPacketRow);
        }, kPatience));
        portBSent = ExpectedRow(1, counters::kTxPacketRow);
        ASSERT_NE(L"0", portBSent);
        ASSERT_NO_FATAL_FAILURE(PauseRefresh(dialog));
        ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_CLEAR_ALL);
        portAShown = dialog.portCounterWindow.RowValue(counters::kTxPacketRow).GetString();
        EXPECT_TRUE(support::Eventually([&] { return ExpectedRow(0, counters::kTxPacketRow) == L"0"; }))
            << "Port A cleared on the tester";
        EXPECT_EQ(portBSent, ExpectedRow(1, counters::kTxPacketRow)) << "Port B kept on the tester";
        ChooseMenuCommand(dialog, ID_PORT_B_COUNTER);
        EXPECT_EQ(portBSent, Row(dialog, counters::kTxPacketRow));
        EXPECT_EQ(ExpectedRow(1, counters::kRxPacketRow), Row(dialog, counters::kRxPacketRow));
        sheet = SaveAndRead(dialog, "paused-cleared-a-port-b.xls");
    });
    EXPECT_EQ(L"0", portAShown) << "Port A's rows read its cleared counters";
    EXPECT_TRUE(NamedForPort(sheet, L'B'));
    EXPECT_EQ(portBSent, SheetCell(sheet, counters::kTxPacketRow, 1));
}

// The page's Clear All while the tester is lost: the tester cleared nothing, so the rows and the sheet keep the last live counters.
TEST_F(CounterRateTest, ClearAllOfALostTesterKeepsTheLastLiveCounters) {
    StartBusyTester();
    BoxAnswers boxes;
    sim::TesterControl control(*tester_, demo_.get(), support::TestNetwork().hostInterface);
    xlstest::ReadSheet sheet;
    std::wstring txPackets, rxPackets;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ASSERT_TRUE(PumpUntil([&] { return CCounterWindow::DisplayRecordOf(0)[counters::kRxPacketRow] != 0; }, kPatience));
        ASSERT_NO_FATAL_FAILURE(LoseTester(control, boxes));
        txPackets = dialog.portCounterWindow.RowValue(counters::kTxPacketRow).GetString();
        rxPackets = dialog.portCounterWindow.RowValue(counters::kRxPacketRow).GetString();
        ASSERT_NE(L"0", rxPackets);
        ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_CLEAR_ALL);
        EXPECT_EQ(txPackets, Row(dialog, counters::kTxPacketRow));
        EXPECT_EQ(rxPackets, Row(dialog, counters::kRxPacketRow));
        sheet = SaveAndRead(dialog, "lost-cleared.xls", true);
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
    });
    EXPECT_EQ(txPackets, SheetCell(sheet, counters::kTxPacketRow, 1));
    EXPECT_EQ(rxPackets, SheetCell(sheet, counters::kRxPacketRow, 1));
}

// After the lost tester's return, until Reconnect, the page shows one state: link down, no rates,
// and the counters of the loss, however the library's copy moves meanwhile.
TEST_F(CounterRateTest, AfterTheTestersReturnThePageHoldsTheLossUntilReconnect) {
    StartBusyTester();
    BoxAnswers boxes;
    sim::TesterControl control(*tester_, demo_.get(), support::TestNetwork().hostInterface);
    std::wstring atLoss;
    std::vector<std::wstring> shown;
    uint64_t testerAtReturn = 0, testerLater = 0;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        ShowPort(dialog, 0);
        ASSERT_TRUE(PumpUntil([&] { return dialog.portCounterWindow.RowValue(counters::kRxPacketRateRow) != L"0"; },
                              kPatience));
        ASSERT_NO_FATAL_FAILURE(LoseTester(control, boxes));
        const int lostAt = charts::chartData.samples;
        ASSERT_TRUE(PumpUntil([&] { return charts::chartData.samples >= lostAt + 1; }, kPatience));
        atLoss = dialog.portCounterWindow.RowValue(counters::kRxPacketRow).GetString();
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
        testerAtReturn = tester_->Counters().Get(0, sim::CounterBanks::BlockA(sim::CounterBanks::kRxPackets));
        // Each refresh's rows, until four have come.
        const int back = charts::chartData.samples;
        int seen = back;
        ASSERT_TRUE(PumpUntil([&] {
            if (charts::chartData.samples != seen) {
                seen = charts::chartData.samples;
                shown.push_back(dialog.portCounterWindow.RowValue(counters::kRxPacketRow).GetString());
                for (int row : {counters::kRxLineRateRow, counters::kRxPacketRateRow}) {
                    EXPECT_EQ(L"0", dialog.portCounterWindow.RowValue(row)) << row;
                }
                EXPECT_EQ(L"Link Down", dialog.portCounterWindow.RowValue(counters::kLinkRow));
            }
            return seen >= back + 4;
        }, kPatience));
        testerLater = tester_->Counters().Get(0, sim::CounterBanks::BlockA(sim::CounterBanks::kRxPackets));
    });
    EXPECT_GT(testerLater, testerAtReturn) << "the tester counted on";
    ASSERT_FALSE(shown.empty());
    for (const std::wstring& packets : shown) EXPECT_EQ(atLoss, packets);
}

}  // namespace
