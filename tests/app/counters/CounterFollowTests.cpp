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
#include <map>
#include <optional>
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

// A row's number without its thousands separators.
uint64_t Number(const std::wstring& grouped) {
    std::wstring digits;
    for (wchar_t c : grouped) {
        if (c != L',') digits += c;
    }
    return digits.empty() ? 0 : std::stoull(digits);
}

size_t CountStartingWith(const BoxAnswers& boxes, const std::wstring& start) {
    size_t count = 0;
    for (const ShownBox& box : boxes.Boxes()) count += box.text.rfind(start, 0) == 0 ? 1 : 0;
    return count;
}

const std::wstring kClearQuestion = L"All statistics will be lost!";
// 500-byte frames at about 416 Mbit/s: within every model's link.
constexpr double kSteadyFrames = 100000;
constexpr uint32_t kSteadyFrameBytes = 500;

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

// On Port A's counter page of a connected tester: its replies held until the page says it does not
// answer, then released; the silence ends by itself, with no note and no Reconnect offered.
void ExpectAHeldSilenceToEndByItself(CVorel_TAP_Test3Dlg& dialog, sim::TesterControl& control) {
    const auto status = [&] { return support::gui::WindowText(dialog.connectionText.GetSafeHwnd()); };
    ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
    ASSERT_TRUE(PumpUntil([&] { return status() == L"Connected"; }, kPatience)) << status();
    ASSERT_EQ(0u, control.Execute("hold").find("ok"));
    ASSERT_TRUE(PumpUntil([&] { return status() == L"Not responding"; }, kPatience)) << status();
    ASSERT_EQ(0u, control.Execute("release").find("ok"));
    ASSERT_TRUE(PumpUntil([&] { return status() != L"Not responding"; }, kPatience)) << status();
    EXPECT_EQ(L"Connected", status());
    EXPECT_EQ(L"", ShownNote(dialog));
    EXPECT_FALSE(dialog.toolbar.IsButtonEnabled(ID_RECONNECT));
}

// The value a command frame of the tester's journal writes to the register in a general write;
// none when it writes none there.
std::optional<uint32_t> WrittenValue(const sim::Bytes& frame, uint32_t address) {
    if (frame.size() < 24 || frame[14] != 0) return std::nullopt;
    const auto word = [&](size_t at) {
        return uint32_t(frame[at]) << 24 | uint32_t(frame[at + 1]) << 16 | uint32_t(frame[at + 2]) << 8 | frame[at + 3];
    };
    for (size_t at = 16; at + 8 <= frame.size() && at < 16 + 8 * size_t(frame[15]); at += 8) {
        if (word(at) == address) return word(at + 4);
    }
    return std::nullopt;
}

bool WritesRegister(const sim::Bytes& frame, uint32_t address) { return WrittenValue(frame, address).has_value(); }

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
        // The operator puts Port B into NIC mode, then comes back to Port A.
        ChooseMenuCommand(dialog, ID_PORT_B_COUNTER);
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
            L"The tester does not answer: nothing shown here is live. Check its power and cable; once it "
            L"answers again, the rows go on by themselves.";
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

        // The simulator starts again, its counters from 0; the program sees its answers and offers
        // Reconnect, which it says will clear the counters, in the operator's language.
        StartBusyTester(4);
        ASSERT_TRUE(PumpUntil([&] {
            return support::gui::WindowText(dialog.connectionText.GetSafeHwnd()) == L"Responding again";
        }, kPatience));
        EXPECT_EQ(0u, ShownNote(dialog).find(L"The tester answers again but no longer has its settings"))
            << ShownNote(dialog);
        ChooseMenuCommand(dialog, ID_LANGUAGE_JAPANESE);
        tester_->Device().ClearLog();
        ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
        ASSERT_TRUE(PumpUntil([&] { return boxes.CountWithText(L"再接続しました!") == 1; }, kPatience));
        EXPECT_EQ(1u, CountStartingWith(boxes, L"再接続すると、装置の両ポートのカウンタ"));
        EXPECT_EQ(L"接続済み", support::gui::WindowText(dialog.connectionText.GetSafeHwnd()));
        ChooseMenuCommand(dialog, ID_LANGUAGE_ENGLISH);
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
        // The media detection runs on a thread of the library's: its last write ends it.
        const auto mediaSent = [&] {
            journal = tester_->Device().Commands();
            const auto writes = [&](uint32_t address) {
                return std::any_of(journal.begin(), journal.end(),
                                   [&](const sim::LoggedFrame& frame) { return WritesRegister(frame.bytes, address); });
            };
            return writes(0x400000E8) && writes(0x400000EC);
        };
        EXPECT_TRUE(PumpUntil(mediaSent, kPatience));
    });
    bool portA = false, portB = false, mediaA = false, mediaB = false;
    // NIC mode: bit 7 of the port's capture options word, as the last write of the Reconnect left it.
    uint32_t optionsA = 0, optionsB = 0, hostSwitch = 0;
    for (const sim::LoggedFrame& frame : journal) {
        hostSwitch = WrittenValue(frame.bytes, 0x40000054).value_or(hostSwitch);
        portA = portA || WritesRegister(frame.bytes, 0x41000030);
        portB = portB || WritesRegister(frame.bytes, 0x43000030);
        optionsA = WrittenValue(frame.bytes, 0x410000CC).value_or(optionsA);
        optionsB = WrittenValue(frame.bytes, 0x430000CC).value_or(optionsB);
        // The media choice: each port's SFP enable word.
        mediaA = mediaA || WritesRegister(frame.bytes, 0x400000E8);
        mediaB = mediaB || WritesRegister(frame.bytes, 0x400000EC);
    }
    EXPECT_TRUE(portA && portB) << "both ports' configuration went to the tester again";
    EXPECT_TRUE((optionsA & optionsB & 0x80) != 0) << "both ports the operator had in NIC mode are in it again";
    EXPECT_EQ(1u, hostSwitch) << "Port A, the one shown, takes the host switch as before the silence";
    EXPECT_TRUE(mediaA && mediaB) << "both ports' media went to the tester again";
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

// The tester holds its replies for six seconds while its wire stays up (a busy receive path), then
// answers again: the page says it does not answer and Clear Counter that it cleared nothing; once
// the answers are back the rows run on by themselves from where they stood (Rx Packet never goes
// back), the status reads "Connected" and no Reconnect is needed. A tester whose long counter
// replies are lost while its status replies come does not answer either. Through it all each second
// of the chart's Rx Packet line agrees with the page's Rx Packet Rate of that second, and so does
// the sheet saved after the silence.
TEST_F(CounterFollowTest, ATransientSilenceEndsByItselfWithTheCountersIntact) {
    // A steady load arriving at Port A: each second's count is the one before's, however unevenly
    // the tester answers the rounds.
    StartTester(4);
    tester_->Counters().SetIncoming(0, kSteadyFrames, kSteadyFrameBytes);
    AlternateSlowRounds();
    control_ = std::make_unique<sim::TesterControl>(*tester_, nullptr, std::string());
    BoxAnswers boxes;
    const xlstest::WorkFile file = xlstest::MakeWorkFile("silence-ended.xls");
    // The page's Rx Packet Rate when each chart sample was new, and Rx Packet as it went.
    std::map<int, uint64_t> pageRates;
    uint64_t mostRxPackets = 0;
    bool wentBack = false;
    int savedSample = -1;
    int comparedFrom = 0;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        const auto status = [&] { return support::gui::WindowText(dialog.connectionText.GetSafeHwnd()); };
        const auto watching = [&](const std::function<bool()>& done) {
            return [&, done] {
                const uint64_t rxPackets = Number(Row(dialog, counters::kRxPacketRow));
                wentBack = wentBack || rxPackets < mostRxPackets;
                mostRxPackets = std::max(mostRxPackets, rxPackets);
                if (charts::chartData.samples > 0) {
                    pageRates.emplace(charts::chartData.samples - 1, Number(Row(dialog, counters::kRxPacketRateRow)));
                }
                return done();
            };
        };
        // The seconds the chart and the page both hold a rate for, once the chart's line has them (a
        // second that brought no new answer takes its value with the next one).
        const auto compared = [&] {
            const double* rxPackets = charts::chartData.lineHistory[0];
            return std::count_if(pageRates.begin(), pageRates.end(), [&](const auto& seen) {
                return seen.first >= comparedFrom && seen.second != 0 && rxPackets[seen.first] < 1e300;
            });
        };
        const auto samplesOn = [&](int count) {
            const int from = charts::chartData.samples;
            return PumpUntil(watching([&] { return charts::chartData.samples >= from + count; }), kPatience);
        };
        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        ASSERT_TRUE(PumpUntil(watching([&] { return Row(dialog, counters::kRxPacketRateRow) != L"0"; }), kPatience));
        // The traffic settles after the start (the partners' light load quietened).
        ASSERT_TRUE(samplesOn(2));
        comparedFrom = charts::chartData.samples;
        ASSERT_TRUE(samplesOn(3));

        ASSERT_EQ(0u, Control().Execute("hold").find("ok"));
        const DWORD heldAt = ::GetTickCount();
        ASSERT_TRUE(PumpUntil(watching([&] { return status() == L"Not responding"; }), kPatience)) << status();
        const std::wstring frozen = Row(dialog, counters::kRxPacketRow);
        ClickTool(dialog.GetSafeHwnd(), ID_CLEAR_COUNTER);
        ASSERT_TRUE(PumpUntil(watching([&] { return CountStartingWith(boxes, L"Nothing was cleared") == 1; }),
                              kPatience));
        EXPECT_EQ(0u, CountStartingWith(boxes, kClearQuestion));
        EXPECT_EQ(frozen, Row(dialog, counters::kRxPacketRow));
        PumpUntil(watching([&] { return ::GetTickCount() - heldAt >= 6000; }), kPatience);
        ASSERT_EQ(0u, Control().Execute("release").find("ok"));

        ASSERT_TRUE(PumpUntil(watching([&] { return status() == L"Connected"; }), kPatience)) << status();
        EXPECT_EQ(L"", ShownNote(dialog));
        EXPECT_FALSE(dialog.toolbar.IsButtonEnabled(ID_RECONNECT));
        EXPECT_TRUE(PumpUntil(watching([&] {
            return Number(Row(dialog, counters::kRxPacketRow)) > Number(frozen) &&
                   Row(dialog, counters::kRxPacketRateRow) != L"0" && Row(dialog, counters::kLinkRow) == L"Link Up";
        }), kPatience)) << Row(dialog, counters::kRxPacketRow) << " after " << frozen;
        ASSERT_TRUE(samplesOn(2));
        {
            support::gui::FileDialogAnswer answer(file.windowsPath);
            // The sheet takes the page's rates of now; the chart's latest second that has its value.
            savedSample = charts::chartData.samples - 1;
            while (savedSample > 0 && charts::chartData.lineHistory[0][savedSample] >= 1e300) --savedSample;
            ClickTool(dialog.portCounterWindow.GetSafeHwnd(), ID_COUNTER_SAVE);
            ASSERT_TRUE(PumpUntil(watching([&] { return boxes.CountWithText(L"Save completed !") == 1; }), kPatience));
        }

        ASSERT_EQ(0u, Control().Execute("short only").find("ok"));
        EXPECT_TRUE(PumpUntil(watching([&] { return status() == L"Not responding"; }), kPatience)) << status();
        ASSERT_EQ(0u, Control().Execute("short all").find("ok"));
        EXPECT_TRUE(PumpUntil(watching([&] { return status() == L"Connected"; }), kPatience)) << status();
        ASSERT_TRUE(samplesOn(4));
        EXPECT_TRUE(PumpUntil(watching([&] { return compared() >= 6; }), kPatience)) << compared() << " seconds compared";
        EXPECT_EQ(0u, boxes.CountWithText(L"Connection has been re-established!"));
    });
    EXPECT_FALSE(wentBack) << "Rx Packet went back";
    const double* rxPackets = charts::chartData.lineHistory[0];
    int compared = 0;
    for (const auto& [sample, pageRate] : pageRates) {
        if (sample < comparedFrom || pageRate == 0 || rxPackets[sample] >= 1e300) continue;
        ++compared;
        EXPECT_NEAR(double(pageRate), rxPackets[sample], 0.1 * double(pageRate)) << "sample " << sample;
    }
    EXPECT_LE(6, compared);
    const xlstest::ReadBook book = xlstest::ReadWithXlrd(file, support::kPatience);
    ASSERT_TRUE(book.error.empty()) << testing::PrintToString(book.error);
    ASSERT_FALSE(book.sheets.empty());
    const auto cell = book.sheets[0].texts.find({counters::kRxPacketRateRow, 1});
    ASSERT_NE(book.sheets[0].texts.end(), cell);
    ASSERT_GE(savedSample, 0);
    ASSERT_LT(rxPackets[savedSample], 1e300);
    EXPECT_NEAR(rxPackets[savedSample], double(Number(cell->second)), 0.1 * rxPackets[savedSample]);
}

// A tester that answers for a few seconds, then stops again before Reconnect: the page and the
// status say again that it does not answer.
TEST_F(CounterFollowTest, ATesterThatAnswersAgainThenStopsAgainIsShownNotAnswering) {
    StartBusyTester(4);
    BoxAnswers boxes;
    const std::wstring silentNote =
        L"The tester does not answer: nothing shown here is live. Check its power and cable; once it "
        L"answers again, the rows go on by themselves.";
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

// An idle tester's totals read 0 whether it held its replies for a while or restarted meanwhile.
// Held and released, it goes live by itself; held while the operator switched to Port B, whose NIC
// mode it never took, or restarted, with its power-on set-up (its second SDFR word reads 0, not the
// connect's 31), it is offered Reconnect, which sets it up again.
TEST_F(CounterFollowTest, AnIdleTesterThatRestartedIsToldFromOneThatHeldItsReplies) {
    constexpr uint32_t kSdfrWordB = 0x41000044, kCaptureOptionsB = 0x430000CC;
    const auto startIdleTester = [&] {
        StartTester(4).QuietPartners();
        control_ = std::make_unique<sim::TesterControl>(*tester_, nullptr, std::string());
    };
    startIdleTester();
    // A program before took Port B out of NIC mode, which leaves its host receive bit; no connect
    // writes that word.
    tester_->Device().Registers().Set(kCaptureOptionsB, 0x01);
    BoxAnswers boxes;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        const auto status = [&] { return support::gui::WindowText(dialog.connectionText.GetSafeHwnd()); };
        ASSERT_NO_FATAL_FAILURE(ExpectAHeldSilenceToEndByItself(dialog, Control()));
        EXPECT_EQ(L"0", Row(dialog, counters::kRxPacketRow));
        const auto reconnect = [&] {
            const size_t back = boxes.CountWithText(L"Connection has been re-established!");
            ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
            ASSERT_TRUE(PumpUntil(
                [&] { return boxes.CountWithText(L"Connection has been re-established!") == back + 1; }, kPatience));
            EXPECT_EQ(L"Connected", status());
            EXPECT_EQ(L"", ShownNote(dialog));
        };

        ASSERT_EQ(0u, Control().Execute("hold").find("ok"));
        ASSERT_TRUE(PumpUntil([&] { return status() == L"Not responding"; }, kPatience)) << status();
        ChooseMenuCommand(dialog, ID_PORT_B_COUNTER);
        ASSERT_EQ(0u, Control().Execute("release").find("ok"));
        ASSERT_TRUE(PumpUntil([&] { return status() == L"Responding again"; }, kPatience)) << status();
        EXPECT_EQ(0u, tester_->Device().Registers().Get(kCaptureOptionsB) & 0x80);
        reconnect();
        EXPECT_NE(0u, tester_->Device().Registers().Get(kCaptureOptionsB) & 0x80);

        control_.reset();
        tester_.reset();
        ASSERT_TRUE(PumpUntil([&] { return status() == L"Not responding"; }, kPatience)) << status();
        startIdleTester();
        ASSERT_TRUE(PumpUntil([&] { return status() == L"Responding again"; }, kPatience)) << status();
        EXPECT_EQ(0u, ShownNote(dialog).find(L"The tester answers again but no longer has its settings"))
            << ShownNote(dialog);
        EXPECT_EQ(0u, tester_->Device().Registers().Get(kSdfrWordB));
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-tester-restarted");
        reconnect();
        EXPECT_EQ(31u, tester_->Device().Registers().Get(kSdfrWordB));
    });
}

// A tester whose SDFR words read 0 whatever was written to them reads no set-up back from the start:
// its read-back tells nothing, and a silence that ends goes live by itself as the totals allow.
TEST_F(CounterFollowTest, ATesterThatReadsOtherwiseThanWrittenStillEndsASilenceByItself) {
    StartTester(4).QuietPartners();
    control_ = std::make_unique<sim::TesterControl>(*tester_, nullptr, std::string());
    tester_->Device().Registers().OnRead(0x41000044, [](uint32_t) { return 0u; });
    tester_->Device().Registers().OnRead(0x43000044, [](uint32_t) { return 0u; });
    BoxAnswers boxes;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) { ExpectAHeldSilenceToEndByItself(dialog, Control()); });
}

// After a loss, the tester's return and Reconnect, the chart's lines count from a new reference:
// the lost seconds are a gap, and each second counted agrees with the page's Rx Packet Rate of that
// second, though the tester answers its rounds unevenly.
class ChartReconnectTest : public CounterWindowBench, public testing::WithParamInterface<int> {};

TEST_P(ChartReconnectTest, ChartLinesAfterAReconnectHaveAGapAndAgreeWithThePage) {
    StartTester(GetParam());
    tester_->Counters().SetIncoming(0, kSteadyFrames, kSteadyFrameBytes);
    AlternateSlowRounds();
    BoxAnswers boxes;
    sim::TesterControl control(*tester_, nullptr, support::TestNetwork().hostInterface);
    // The page's Rx Packet Rate when each chart sample was new.
    std::map<int, uint64_t> pageRates;
    RunAndExit([&](CVorel_TAP_Test3Dlg& dialog) {
        const auto watching = [&](const std::function<bool()>& done) {
            return [&, done] {
                if (charts::chartData.samples > 0) {
                    pageRates.emplace(charts::chartData.samples - 1, Number(Row(dialog, counters::kRxPacketRateRow)));
                }
                return done();
            };
        };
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
        const double* rxPackets = charts::chartData.lineHistory[0];
        int gaps = 0, counted = 0;
        for (int sample = lostAt; sample < charts::chartData.samples - 1; ++sample) {
            if (rxPackets[sample] >= 1e300) {
                ++gaps;
                continue;
            }
            ++counted;
            const auto page = pageRates.find(sample);
            ASSERT_NE(pageRates.end(), page) << "sample " << sample;
            EXPECT_NEAR(double(page->second), rxPackets[sample], 0.1 * double(page->second))
                << "sample " << sample << " of " << charts::chartData.samples;
        }
        EXPECT_LE(4, gaps) << "the lost seconds";
        EXPECT_LE(4, counted) << "the line counts again after the reconnect";
        ASSERT_GT(lostAt, 1);
    });
}

INSTANTIATE_TEST_SUITE_P(Models, ChartReconnectTest, testing::Values(1, 3, 4));

}  // namespace
