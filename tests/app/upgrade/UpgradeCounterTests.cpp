// The counter page around FPGA upgrades, driven by real clicks and keys: once a Brevix-H's USB unit
// (or a Brevix-CF's) has passed its download, or refused it with no unit there, the counters and
// rates move, no note stands over them, and a capture brings its frames again; a Windows 7 download
// holds the once-a-second refresh stopped whatever Update says, until it ends, and the page says so
// meanwhile; after a download through the registers the page says that the counters are no longer
// read until a Reconnect; frames of the network under test that read like the library's messages
// leave such a download running; pollers the library holds without the program knowing are no
// silence.
#include "BrevixCFlash.h"
#include "BrevixCPorts.h"
#include "capture/CaptureIds.h"
#include "charts/ChartData.h"
#include "charts/Refresh.h"
#include "counters/CounterIds.h"
#include "counters/CounterRows.h"
#include "main/VersionTests.h"
#include "sim/CaptureEngine.h"
#include "sim/DemoTraffic.h"
#include "sim/TesterControl.h"
#include "sim/UsbUnit.h"
#include "support/Environment.h"
#include "support/Frames.h"
#include "support/TesterLink.h"
#include "UpgradeBench.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace upgradetest;

namespace {

std::wstring Row(CVorel_TAP_Test3Dlg& dialog, int row) {
    return std::wstring(dialog.portCounterWindow.RowValue(row).GetString());
}

bool UpdatePressed(CVorel_TAP_Test3Dlg& dialog) {
    return dialog.portCounterWindow.counterToolBar.IsButtonChecked(ID_COUNTER_UPDATE) != FALSE;
}

const std::wstring kHeldNote =
    L"The counters are not refreshed while the upgrade runs: nothing shown here is live until it has ended.";
const std::wstring kHeldNoteJapanese =
    L"アップグレード中はカウンタを更新しません。終了するまで、ここに表示されている値は現在の値ではありません。";
const std::wstring kStoppedNote =
    L"The FPGA download has stopped the reading of the tester's counters: nothing shown here is live. Restart the "
    L"tester, then press Reconnect.";
const std::wstring kStoppedNoteJapanese =
    L"FPGAダウンロードにより装置のカウンタの読み取りが停止しました。ここに表示されている値は現在の値ではありません。"
    L"装置を再起動してから「再接続」を押してください。";
const std::wstring kFpgaFailed = L"Fail to upgrade FPGA!";
constexpr int kRateRows[] = {counters::kTxLineRateRow, counters::kTxPacketRateRow, counters::kRxLineRateRow,
                             counters::kRxPacketRateRow};

// The counter page's note as the screen shows it: its text while it is shown, empty while hidden.
std::wstring ShownNote(HWND page) {
    HWND note = ::GetDlgItem(page, IDC_COUNTER_NOTE);
    if (note == nullptr || !::IsWindowVisible(note)) return {};
    return support::gui::WindowText(note);
}

// How many dark pixels the note's place on the page holds on the screen: the text drawn.
int NoteInk(HWND page) {
    HWND note = ::GetDlgItem(page, IDC_COUNTER_NOTE);
    if (note == nullptr) return 0;
    RECT area = {};
    ::GetWindowRect(note, &area);
    ::MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&area), 2);
    return DarkPixels(support::gui::CaptureWindow(page), area);
}

// The library's reads of Port A's counter block, where the simulator keeps it, since `since`.
int CounterPolls(sim::FullTester& tester, sim::Tester::Clock::time_point since) {
    int polls = 0;
    for (const sim::LoggedFrame& logged : tester.Device().Commands()) {
        const sim::Bytes& f = logged.bytes;
        polls += logged.at >= since && frames::FromLibrary(f) && f[14] == 3 && f[15] == 42 &&
                 frames::Get32(f, 16) == tester.Counters().Base(0);
    }
    return polls;
}

// A plain Ethernet II frame of 64 bytes, numbered in its payload.
sim::Bytes Frame(int number) {
    sim::Bytes frame(60, 0);
    const uint8_t header[14] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x00, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x88, 0xB5};
    std::copy(std::begin(header), std::end(header), frame.begin());
    frame[14] = static_cast<uint8_t>(number);
    return frame;
}

// The demonstration's traffic, whose rates swell and ebb from second to second, with no link flap
// of its own: rates that are read again move.
std::unique_ptr<sim::DemoTraffic> MovingRates(sim::FullTester& tester) {
    sim::DemoTraffic::Schedule schedule;
    schedule.firstFlap = std::chrono::hours(1);
    auto traffic = std::make_unique<sim::DemoTraffic>(tester, schedule);
    traffic->Start();
    return traffic;
}

// The rows of the rates the tester's link partners' frames move: each reads a number, then another.
void ExpectRatesLive(CVorel_TAP_Test3Dlg& dialog) {
    for (int row : {counters::kRxLineRateRow, counters::kRxPacketRateRow}) {
        EXPECT_TRUE(
            support::gui::PumpUntil([&] { return Row(dialog, row) != L"0" && !Row(dialog, row).empty(); }, kPatienceMs))
            << "row " << row << " reads " << Row(dialog, row);
        const std::wstring first = Row(dialog, row);
        EXPECT_TRUE(
            support::gui::PumpUntil([&] { return Row(dialog, row) != first && Row(dialog, row) != L"0"; }, kPatienceMs))
            << "row " << row << " stays at " << first;
    }
}

// Port A's counter page, chosen from the Statistics menu.
bool ShowCounters(CVorel_TAP_Test3Dlg& dialog) {
    return ChooseMenuItem(dialog, L"Statistics", 0, [&] { return dialog.portCounterWindow.IsWindowVisible() != FALSE; });
}

// The FPGA upgrade page, opened by a click on its item of the device tree, and Browse clicked: the
// image file the test chose is in the path box.
void BrowseForImage(CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
    ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
    ASSERT_TRUE(support::gui::PumpUntil([&] { return panel.IsWindowVisible() != FALSE; }, kPatienceMs));
    Click(panel, IDC_UPGRADE_BROWSE);
    support::gui::PumpPending();
}

// The same, then Upgrade clicked: the download runs.
void StartDownload(CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
    ASSERT_NO_FATAL_FAILURE(BrowseForImage(dialog, panel));
    Click(panel, IDC_UPGRADE_BUTTON);
    ASSERT_TRUE(support::gui::PumpUntil([&] { return panel.downloadRunning; }, kPatienceMs));
}

TEST_F(UpgradeDialogTest, AfterAUsbFpgaDownloadPassesCountersMoveAndACaptureBringsFramesAgain) {
    const support::ShortUsbSeconds usbSeconds;
    sim::FullTester& tester = StartTester(3);
    const std::unique_ptr<sim::DemoTraffic> traffic = MovingRates(tester);
    ChooseFpgaImage(L"BREVIX-H_FPGA_V0102.pof", 1000);
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_NO_FATAL_FAILURE(StartDownload(dialog, panel));
        ASSERT_FALSE(charts::RefreshRunning()) << "the download holds the refresh";

        // The download passes; the operator opens Port A's counters, which run again.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, kWholeImageMs));
        ASSERT_TRUE(tester.Usb()->FpgaComplete());
        ASSERT_TRUE(ShowCounters(dialog));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return UpdatePressed(dialog); }, kPatienceMs));

        // Within three seconds the counters move again: the page shows the tester's new count.
        const DWORD passed = ::GetTickCount();
        const std::wstring before = Row(dialog, counters::kRxPacketRow);
        EXPECT_TRUE(support::gui::PumpUntil(
            [&] { return Row(dialog, counters::kRxPacketRow) != before && ::GetTickCount() - passed <= 3000; }, 3000))
            << "the counters froze after the download: " << before;
        const std::wstring later = Row(dialog, counters::kRxPacketRow);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return Row(dialog, counters::kRxPacketRow) != later; }, kPatienceMs));
        // The USB unit wrote the image: the counters are live, and the page says nothing else; the
        // rates are read again too.
        EXPECT_EQ(L"", ShownNote(dialog.portCounterWindow.GetSafeHwnd()));
        ExpectRatesLive(dialog);
        SavePicture(dialog.GetSafeHwnd(), L"vorels-upgrade-usb-pass-counters");

        // A capture on Port A brings the frames the port received.
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemCaptureA);
        CCaptureReport& capture = dialog.captureA;
        ASSERT_TRUE(support::gui::PumpUntil([&] { return capture.IsWindowVisible() != FALSE; }, kPatienceMs));
        const int rows = capture.captureList.GetItemCount();
        Click(capture, IDC_CAPTURE_START);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return tester.Captures().Running(0); }, kPatienceMs));
        for (int i = 0; i < 5; ++i) tester.Captures().Receive(0, Frame(i));
        Click(capture, IDC_CAPTURE_STOP);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return capture.captureList.GetItemCount() >= rows + 5; }, kPatienceMs))
            << capture.captureList.GetItemCount() << " rows after the capture, " << rows << " before";
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return support::gui::IsEnabled(capture.GetSafeHwnd(), IDC_CAPTURE_START); }, kPatienceMs));
    });
}

// A Brevix-H on its 10G link with 3 Gbit/s arriving at Port A (1000-byte frames) through a USB FPGA
// download, which holds the counter pollers while it runs: the first poll after it counts the
// whole download's frames, and every refresh after it still reads the tester's second.
TEST_F(UpgradeDialogTest, TheRefreshesAfterAUsbFpgaDownloadReadTheTestersSecond) {
    sim::FullTester& tester = StartTester(3);
    tester.Counters().SetIncoming(0, 3e9 / ((1000 + 20) * 8), 1000);
    ChooseFpgaImage(L"BREVIX-H_FPGA_V0102.pof", 200000);
    BoxAnswers boxes;
    std::vector<std::wstring> rates;
    DWORD took = 0;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_TRUE(ShowCounters(dialog));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return Row(dialog, counters::kRxLineRateRow) != L"0"; }, kPatienceMs));
        ASSERT_NO_FATAL_FAILURE(StartDownload(dialog, panel));
        const DWORD started = ::GetTickCount();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, kWholeImageMs));
        took = ::GetTickCount() - started;
        ASSERT_TRUE(tester.Usb()->FpgaComplete());
        ASSERT_TRUE(ShowCounters(dialog));
        // The rate row at each of the next five refreshes.
        const int until = charts::chartData.samples + 5;
        int seen = charts::chartData.samples;
        ASSERT_TRUE(support::gui::PumpUntil([&] {
            if (charts::chartData.samples != seen) {
                seen = charts::chartData.samples;
                rates.push_back(Row(dialog, counters::kRxLineRateRow));
            }
            return seen >= until;
        }, 2 * kPatienceMs));
    });
    EXPECT_LE(2000u, took) << "the pollers rested long enough for the first poll to count more than a second";
    ASSERT_EQ(5u, rates.size());
    for (const std::wstring& rate : rates) EXPECT_TRUE(rate == L"2,999" || rate == L"3,000") << testing::PrintToString(rate);
}

// A USB FPGA download the program did not start (another host of the library's) holds the pollers
// for longer than the silence the page waits for: the library sends no round meanwhile, so the
// tester is never said not to answer, and the counters move again once the download has ended.
TEST_F(UpgradeDialogTest, PollersTheLibraryHoldsWithoutTheProgramKnowingAreNoSilence) {
    sim::FullTester& tester = StartTester(3);
    tester.Counters().SetIncoming(0, 3e9 / ((1000 + 20) * 8), 1000);
    const std::wstring image = files_.Write(L"BREVIX-H_FPGA_V0102.pof", support::PofImage(60000));
    BoxAnswers boxes;
    std::vector<std::wstring> statuses;
    DWORD took = 0;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog&) {
        ASSERT_TRUE(ShowCounters(dialog));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return Row(dialog, counters::kRxLineRateRow) != L"0"; }, kPatienceMs));
        // The unit answers chunk 0 once it has erased its flash, some seconds on: the download
        // outlasts the page's silence however fast the machine is.
        tester.Usb()->DelayNextReplies(1, (CCounterWindow::kSilentSeconds + 3) * 1000);
        const DWORD started = ::GetTickCount();
        ASSERT_EQ(1, BrevixC_SYS_DownloadFPGAW(image.c_str(), 0));
        const auto noteStatus = [&] {
            const std::wstring status = support::gui::WindowText(dialog.connectionText.GetSafeHwnd());
            if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
        };
        ASSERT_TRUE(support::gui::PumpUntil([&] {
            noteStatus();
            return tester.Usb()->FpgaComplete();
        }, kWholeImageMs));
        took = ::GetTickCount() - started;
        // Counters that move again are the marker that the watch has seen the pollers run again.
        std::wstring last = Row(dialog, counters::kRxPacketRow);
        int moves = 0;
        EXPECT_TRUE(support::gui::PumpUntil([&] {
            noteStatus();
            const std::wstring now = Row(dialog, counters::kRxPacketRow);
            if (now != last) ++moves;
            last = now;
            return moves >= 3;
        }, 2 * kPatienceMs));
    });
    EXPECT_LE(DWORD(CCounterWindow::kSilentSeconds + 2) * 1000, took) << "the download outlasted the silence's wait";
    EXPECT_EQ(std::vector<std::wstring>{L"Connected"}, statuses);
}

// With its USB unit unplugged a Brevix-H refuses the FPGA download; once its failure box is answered
// the counters move again at once and the tester's counters are polled again.
TEST_F(UpgradeDialogTest, AFpgaDownloadRefusedForWantOfTheUsbUnitGivesTheCountersBack) {
    sim::FullTester& tester = StartTester(3);
    ChooseFpgaImage(L"BREVIX-H_FPGA_V0102.pof", 1000);
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_NO_FATAL_FAILURE(BrowseForImage(dialog, panel));
        tester.Usb()->Unplug();
        Click(panel, IDC_UPGRADE_BUTTON);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return boxes.CountWithText(kFpgaFailed) == 1; }, kPatienceMs));
        const auto answered = sim::Tester::Clock::now();
        const DWORD answeredTick = ::GetTickCount();
        ASSERT_FALSE(dialog.TesterLost()) << "the unit's absence is no loss of the tester";
        // The page stays, saying what happened.
        EXPECT_TRUE(panel.IsWindowVisible());
        EXPECT_EQ(Text(panel, IDC_UPGRADE_STATUS), L"Status: Fail");
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE), L"The upgrade was refused: nothing was written to the tester.");

        ASSERT_TRUE(ShowCounters(dialog));
        const std::wstring before = Row(dialog, counters::kRxPacketRow);
        EXPECT_TRUE(support::gui::PumpUntil(
            [&] { return Row(dialog, counters::kRxPacketRow) != before && ::GetTickCount() - answeredTick <= 3000; },
            3000))
            << "the counters froze after the refused download: " << before;
        EXPECT_TRUE(support::gui::PumpUntil([&] { return CounterPolls(tester, answered) >= 2; }, kPatienceMs))
            << "the tester's counters were not polled again";
        EXPECT_EQ(L"", ShownNote(dialog.portCounterWindow.GetSafeHwnd()));
        tester.Usb()->PlugIn();
    });
}

// A Brevix-CF with a USB unit that the library found at its start: the library sends the FPGA
// image through the unit, as for a Brevix-H, and polls again after it; the page follows the
// library's route, so the counter page says nothing of stopped counters, and they move.
TEST_F(UpgradeDialogTest, AFpgaDownloadOfABrevixCfThroughItsUsbUnitLeavesTheCountersLive) {
    const support::ShortUsbSeconds usbSeconds;
    const VistaStandIn vista;
    std::string error;
    auto link = support::OpenTesterLink(support::TestNetwork(), &error);
    ASSERT_TRUE(link) << error;
    tester_ = std::make_unique<sim::FullTester>(std::move(link), 1, L"");
    tester_->AddUsbUnit();
    tester_->Start();
    tester_->Host().Attach();
    sim::FullTester& tester = *tester_;
    const std::unique_ptr<sim::DemoTraffic> traffic = MovingRates(tester);
    const sim::Bytes image = ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 6000);
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_EQ(BrevixC_Has_PIC24(), 1) << "the library found the unit";
        const HWND pageWindow = dialog.portCounterWindow.GetSafeHwnd();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));
        ASSERT_NO_FATAL_FAILURE(StartDownload(dialog, panel));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, kWholeImageMs));
        ASSERT_EQ(0u, boxes.CountWithText(kFpgaFailed));
        EXPECT_TRUE(tester.Usb()->FpgaComplete()) << "the image went through the unit";
        EXPECT_EQ(tester.Usb()->Fpga(), ReversedWindow(image));

        ASSERT_TRUE(ShowCounters(dialog));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return UpdatePressed(dialog); }, kPatienceMs));
        const std::wstring before = Row(dialog, counters::kRxPacketRow);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return Row(dialog, counters::kRxPacketRow) != before; }, kPatienceMs))
            << "the counters froze after the download: " << before;
        EXPECT_EQ(L"", ShownNote(pageWindow)) << "no note of stopped counters";
        ExpectRatesLive(dialog);
        SavePicture(dialog.GetSafeHwnd(), L"vorels-upgrade-cf-usb-counters");
    });
}

// A frame of the network under test whose bytes 12-15 read like a message of the library's of
// `type` (on the wire 04 FF is an 802.3 length), with 16-bit `value` at 18 and 0 at 20.
sim::Bytes TypeOnlyForgery(uint16_t type, uint16_t value) {
    sim::Bytes frame = Frame(0);
    frame[12] = 0x04;
    frame[13] = 0xFF;
    frame[14] = static_cast<uint8_t>(type >> 8);
    frame[15] = static_cast<uint8_t>(type);
    frame[18] = static_cast<uint8_t>(value);
    frame[19] = static_cast<uint8_t>(value >> 8);
    frame[20] = frame[21] = 0;
    return frame;
}

// A Brevix-CF's FPGA download through the device API (off Windows 7) stops the library's pollers
// for good: once it has passed, the counter page says that nothing it shows is live and how to bring
// it back, in either language, and the rates read 0; Reconnect, offered meanwhile, brings the
// polling and the live rows back and the note goes. Frames on Port A (which takes the network's
// frames to the host from the start) that read like the download's pass or the tester's loss by
// their type alone leave the download running meanwhile: no box, no alarm line, and the library goes
// on talking to the tester to the download's end.
TEST_F(UpgradeDialogTest, AfterAnFpgaDownloadThroughTheRegistersThePageSaysItsCountersStopUntilReconnect) {
    const VistaStandIn vista;
    const support::ShortEraseSeconds shortSeconds;
    sim::FullTester& tester = StartTester(1);
    // Both ports busy the whole time, with no link flap of their own.
    sim::DemoTraffic::Schedule schedule;
    schedule.firstFlap = std::chrono::hours(1);
    sim::DemoTraffic traffic(tester, schedule);
    traffic.Start();
    ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 1000);
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        CCounterWindow& page = dialog.portCounterWindow;
        const HWND pageWindow = page.GetSafeHwnd();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));
        ASSERT_NO_FATAL_FAILURE(StartDownload(dialog, panel));

        // Meanwhile the page says that its refresh is held.
        ASSERT_TRUE(ShowCounters(dialog));
        EXPECT_TRUE(support::gui::PumpUntil([&] { return ShownNote(pageWindow) == kHeldNote; }, kPatienceMs))
            << "the note reads: " << ShownNote(pageWindow);

        // The forged pass and loss, then a link report asked for now, behind them on the same wire.
        const size_t alarms = size_t(dialog.alarmReport.alarmList.GetCount());
        ASSERT_TRUE(tester.Peers().Inject(0, TypeOnlyForgery(BREVIXC_MSG_FPGA_DOWNLOAD, 6)));
        ASSERT_TRUE(tester.Peers().Inject(0, TypeOnlyForgery(BREVIXC_MSG_DEVICE_LOST, BREVIXC_LOST_DEVICE)));
        constexpr uint16_t kUnset = 0x1234;
        page.linkCodeB = kUnset;
        BrevixC_GetLinkStatus();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return page.linkCodeB != kUnset; }, kPatienceMs));
        const auto handled = sim::Tester::Clock::now();
        EXPECT_TRUE(panel.downloadRunning);
        EXPECT_TRUE(boxes.Boxes().empty()) << "a box: " << (boxes.Boxes().empty() ? L"" : boxes.Boxes()[0].text);
        EXPECT_EQ(alarms, size_t(dialog.alarmReport.alarmList.GetCount()));
        EXPECT_EQ(L"Connected", support::gui::ControlText(dialog.GetSafeHwnd(), IDC_CONNECTION_TEXT));

        // The chip erase's short minute, then the pages: the download passes (its log's box answered),
        // the library writing pages after the frames.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, kWholeImageMs));
        size_t pagesAfter = 0;
        for (const sim::LoggedFrame& logged : tester.Device().Commands())
            pagesAfter += logged.at >= handled && frames::FromLibrary(logged.bytes);
        EXPECT_GT(pagesAfter, 0u) << "the download's pages after the frames";
        ASSERT_EQ(0u, boxes.CountWithText(kFpgaFailed));
        EXPECT_EQ(0u, boxes.CountWithText(L"The device is disconnected!"));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return UpdatePressed(dialog); }, kPatienceMs));
        EXPECT_TRUE(support::gui::PumpUntil([&] { return ShownNote(pageWindow) == kStoppedNote; }, kPatienceMs))
            << "the note reads: " << ShownNote(pageWindow);

        // The refresh runs while the tester counts three seconds more of Port A's frames: the rows
        // stand, the rates read 0, and the tester sees no counter poll. The first tick after the
        // download shows the library's last poll, which may have come after the last tick before it.
        const int released = charts::chartData.samples;
        ASSERT_TRUE(support::gui::PumpUntil([&] { return charts::chartData.samples > released; }, kPatienceMs));
        const auto stopped = sim::Tester::Clock::now();
        const std::wstring shown = Row(dialog, counters::kRxPacketRow);
        const int samples = charts::chartData.samples;
        const uint64_t rate = tester.Counters().Get(0, sim::CounterBanks::kRxPacketRate);
        ASSERT_GT(rate, 0u);
        const uint64_t level = tester.Counters().Get(0, sim::CounterBanks::BlockA(11)) + 3 * rate;
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] {
                return tester.Counters().Get(0, sim::CounterBanks::BlockA(11)) >= level &&
                       charts::chartData.samples >= samples + 2;
            },
            kPatienceMs));
        EXPECT_EQ(shown, Row(dialog, counters::kRxPacketRow));
        for (int row : kRateRows) EXPECT_EQ(L"0", Row(dialog, row)) << "row " << row;
        EXPECT_EQ(0, CounterPolls(tester, stopped));
        EXPECT_TRUE(support::gui::PumpUntil([&] { return NoteInk(pageWindow) > 50; }, kPatienceMs))
            << "the note is drawn";
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-stopped");

        // The note speaks the language chosen.
        ChooseMenuCommand(dialog, ID_LANGUAGE_JAPANESE);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return ShownNote(pageWindow) == kStoppedNoteJapanese; }, kPatienceMs))
            << "the note reads: " << ShownNote(pageWindow);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return NoteInk(pageWindow) > 50; }, kPatienceMs))
            << "the Japanese note is drawn";
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-stopped-japanese");

        // Reconnect connects anew: the counters are polled and move, the rates with them, and the
        // note goes. Its box speaks the language chosen too.
        const auto reconnect = sim::Tester::Clock::now();
        ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return boxes.CountWithText(L"再接続しました!") == 1; }, kPatienceMs));
        EXPECT_TRUE(support::gui::PumpUntil([&] { return CounterPolls(tester, reconnect) >= 2; }, kPatienceMs));
        EXPECT_TRUE(support::gui::PumpUntil([&] { return Row(dialog, counters::kRxPacketRow) != shown; }, kPatienceMs));
        EXPECT_TRUE(support::gui::PumpUntil([&] { return Row(dialog, counters::kRxPacketRateRow) != L"0"; }, kPatienceMs));
        EXPECT_EQ(L"", ShownNote(pageWindow));
        EXPECT_EQ(support::gui::ControlText(dialog.GetSafeHwnd(), IDC_CONNECTION_TEXT), L"接続済み")
            << "connected again, in the program's language";
        SavePicture(dialog.GetSafeHwnd(), L"vorels-counters-reconnected");
    });
}

// Upgrade clicked: the Windows 7 library's download runs on this thread, which serves the input that
// `operate` gives meanwhile from a thread of its own. Once `operate` has returned the chip driver
// goes away, so that the download ends (the library finds it gone at its first page after the
// erase's fixed 30 s wait) with the library's boxes, which the bench answers; then the driver comes
// back.
void DownloadWhileOperating(sim::FullTester& tester, CUpgradeDialog& panel, const std::function<void()>& operate) {
    std::atomic<bool> operated{false};
    std::thread operatorThread([&] {
        operate();
        operated = true;
        tester.Driver().SetPresent(false);
    });
    {
        LibraryBoxes libraryBoxes;
        Click(panel, IDC_UPGRADE_BUTTON);
    }
    EXPECT_TRUE(operated) << "the download ended before the operator was done";
    operatorThread.join();
    tester.Driver().SetPresent(true);
}

// The Windows 7 library's download runs on the dialog's thread, which serves the operator's input
// meanwhile: Update on the counter page, pressed during it, leaves the refresh stopped; the download's
// end (here a failure: the chip driver goes away) starts it again.
TEST_F(UpgradeDialogTest, UpdatePressedDuringAWindows7DownloadLeavesTheRefreshStoppedUntilTheDownloadEnds) {
    // The driver goes away during the 30 s after the erase, which the download sits out before it
    // looks again.
    const support::ShortWin7Seconds win7Seconds;
    sim::FullTester& tester = StartTester(1);
    ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 20000);
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_NO_FATAL_FAILURE(BrowseForImage(dialog, panel));
        ASSERT_TRUE(charts::RefreshRunning());

        // A thread of the test acts as the operator while this thread runs the download.
        HWND counterPage = dialog.portCounterWindow.GetSafeHwnd();
        HWND updateBar = dialog.portCounterWindow.counterToolBar.GetSafeHwnd();
        HWND elapsedText = panel.GetDlgItem(IDC_UPGRADE_ELAPSED)->GetSafeHwnd();
        const auto checked = [updateBar] {
            return ::SendMessageW(updateBar, TB_ISBUTTONCHECKED, ID_COUNTER_UPDATE, 0) != 0;
        };
        std::atomic<bool> pressed{false}, stayedStopped{false};
        std::atomic<int> samplesBefore{-1}, samplesAfter{-1};
        DownloadWhileOperating(tester, panel, [&] {
            const auto elapsed = [&] { return ElapsedSeconds(support::gui::WindowText(elapsedText)); };
            if (support::Eventually([&] { return elapsed() >= 1; }) &&
                TypeMenuChoice(dialog, L"Statistics", 0) &&
                support::Eventually([&] { return ::IsWindowVisible(counterPage) != FALSE; })) {
                samplesBefore = charts::chartData.samples;
                const auto index = static_cast<WPARAM>(::SendMessageW(updateBar, TB_COMMANDTOINDEX, ID_COUNTER_UPDATE, 0));
                RECT rect = {};
                ::SendMessageW(updateBar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
                POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
                ::ClientToScreen(updateBar, &middle);
                RealClick(middle);
                pressed = true;
                // Two ticks of the page's clock later the refresh still stands.
                const int now = elapsed();
                support::Eventually([&] { return elapsed() >= now + 2; });
                stayedStopped = !checked() && !charts::RefreshRunning();
                samplesAfter = charts::chartData.samples;
            }
        });
        ASSERT_TRUE(pressed) << "the counter page was not reached during the download";
        EXPECT_TRUE(stayedStopped) << "Update started the refresh during the download";
        EXPECT_EQ(samplesBefore.load(), samplesAfter.load()) << "the refresh ran during the download";
        // The download has ended: the refresh runs, and the page's Update shows it.
        EXPECT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning && charts::RefreshRunning(); },
                                            kPatienceMs));
        EXPECT_TRUE(support::gui::PumpUntil(checked, kPatienceMs));
    });
}

// While the Windows 7 library's download holds the refresh, the counter page says so, in the
// language chosen meanwhile; once the download has ended (the chip driver gone) the note goes and
// the rows are live again.
TEST_F(UpgradeDialogTest, TheCounterPageSaysItsRefreshIsHeldWhileAWindows7DownloadRuns) {
    sim::FullTester& tester = StartTester(1);
    ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 20000);
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_NO_FATAL_FAILURE(BrowseForImage(dialog, panel));
        const HWND page = dialog.portCounterWindow.GetSafeHwnd();
        EXPECT_EQ(L"", ShownNote(page)) << "the rows are live before the download";
        // The pictures show the page, not the start-up's media detection over it.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));

        // A thread of the test acts as the operator while this thread runs the download.
        HWND dialogWindow = dialog.GetSafeHwnd();
        HWND elapsedText = panel.GetDlgItem(IDC_UPGRADE_ELAPSED)->GetSafeHwnd();
        std::wstring english, japanese;
        int englishInk = 0, japaneseInk = 0;
        DownloadWhileOperating(tester, panel, [&] {
            const auto elapsed = [&] { return ElapsedSeconds(support::gui::WindowText(elapsedText)); };
            if (support::Eventually([&] { return elapsed() >= 1; }) && TypeMenuChoice(dialog, L"Statistics", 0) &&
                support::Eventually([&] { return ::IsWindowVisible(page) != FALSE; })) {
                support::Eventually([&] { return ShownNote(page) == kHeldNote && NoteInk(page) > 50; });
                english = ShownNote(page);
                englishInk = NoteInk(page);
                support::gui::SavePng(support::gui::CaptureWindow(dialogWindow, false),
                                      support::gui::PicturePath(L"vorels-counters-held"));
                // Language, Japanese: the second item of the fourth menu.
                if (TypeMenuChoice(dialog, L"Language", 1)) {
                    support::Eventually([&] { return ShownNote(page) == kHeldNoteJapanese && NoteInk(page) > 50; });
                    japanese = ShownNote(page);
                    japaneseInk = NoteInk(page);
                    support::gui::SavePng(support::gui::CaptureWindow(dialogWindow, false),
                                          support::gui::PicturePath(L"vorels-counters-held-japanese"));
                }
            }
        });
        EXPECT_EQ(kHeldNote, english);
        EXPECT_GT(englishInk, 50) << "the note is drawn";
        EXPECT_EQ(kHeldNoteJapanese, japanese);
        EXPECT_GT(japaneseInk, 50) << "the Japanese note is drawn";

        // The download has ended: the refresh runs, the rows move and the note has gone.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning && charts::RefreshRunning(); },
                                            kPatienceMs));
        const std::wstring before = Row(dialog, counters::kRxPacketRow);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return Row(dialog, counters::kRxPacketRow) != before; }, kPatienceMs));
        EXPECT_EQ(L"", ShownNote(page));
    });
}

}  // namespace
