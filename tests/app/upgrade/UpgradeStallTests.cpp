// A download that makes no progress, as an operator meets it and on the real clock: against a
// Brevix-H whose USB unit takes packets and answers none (the simulator's `fail silent`), the
// library re-sends the first chunk and reports "erasing" every second, and none of that is
// progress. Once the page's bound has passed, Cancel is offered and says what leaving may leave on
// the tester, Cancel (Return on it) ends the transfer and the page says what happened, a quit asks
// and ends it, and after `fail none` the next Upgrade passes; in Vorels-NIC.exe itself, the real
// keyboard's Alt+F4 and Yes end the process. A loss ends the download with the loss's box and the
// upgrade page saying it failed, whichever page was shown; a change of the calendar clock neither
// offers nor ends anything. Every end but a pass leaves a line in the failure log. The bound is
// waited out on the real clock where the case is about it, in Vorels-NIC.exe itself in seconds of
// 100 ms, else passed at once on a tick count moved ahead.
#include "main/DebugStream.h"
#include "sim/TesterControl.h"
#include "support/Environment.h"
#include "support/Frames.h"
#include "support/gui/Picture.h"
#include "support/gui/Seams.h"
#include "UpgradeBench.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

using namespace upgradetest;

namespace {

constexpr wchar_t kFpgaWorker[] = L"UsbFpgaDownload";
constexpr uint8_t kFpgaChunk = 10;
const std::wstring kFpgaFailed = L"Fail to upgrade FPGA!";
const std::wstring kLost = L"The device is disconnected!";
const std::wstring kOffered = L"The upgrade has made no progress for 90 seconds: Cancel ends it.";
const std::wstring kFlashWarning =
    L"The tester's flash may now be erased or half written: it may need this upgrade again before it is switched off.";
const std::wstring kEndedEarly =
    L"The upgrade failed: it ended before the tester had taken the whole file.\n" + kFlashWarning;
const std::wstring kClearQuestion =
    L"All statistics will be lost!\nClick YES to clear all the statistics or NO to cancel?";
const std::wstring kOfferedJapanese =
    L"アップグレードが90秒間進んでいません。「Cancel」で中止できます。\n"
    L"装置のフラッシュは消去済みか、書き込み途中かもしれません。\n"
    L"電源を切る前に、このアップグレードをもう一度行う必要があるかもしれません。";
const std::wstring kEndedEarlyJapanese =
    L"アップグレード失敗: 装置がファイル全体を受け取る前に終了しました。\n"
    L"装置のフラッシュは消去済みか、書き込み途中かもしれません。\n"
    L"電源を切る前に、このアップグレードをもう一度行う必要があるかもしれません。";

// NIC mode as the tester's registers hold it: bit 7 of each port's stream control.
constexpr uint32_t kStreamControlA = 0x410000CC;
constexpr uint32_t kStreamControlB = 0x430000CC;
constexpr uint32_t kNicMode = 0x80;

// The real bound and the page's next second, with the shared patience on top.
const DWORD kOfferWaitMs = DWORD(CUpgradeDialog::kNoProgressSeconds) * 1000 + kPatienceMs;
// The bound's seconds in Vorels-NIC.exe itself, where the case is about the quit.
constexpr int kProgramSecondMs = 100;

// The program's trace lines, kept while it lives.
class ProgramLogLines {
public:
    ProgramLogLines() : previous_(ProgramLog().rdbuf(&lines_)) {}
    ~ProgramLogLines() { ProgramLog().rdbuf(previous_); }
    ProgramLogLines(const ProgramLogLines&) = delete;
    ProgramLogLines& operator=(const ProgramLogLines&) = delete;
    std::wstring Text() const { return lines_.str(); }

private:
    std::wstringbuf lines_;
    std::wstreambuf* previous_;
};

// A download a failed check left running ends at the page's time-out (the tick count moved past
// it) when the driver returns, so that the dialog can end.
class EndsAnyDownload {
public:
    explicit EndsAnyDownload(CUpgradeDialog& panel) : panel_(panel) {}
    ~EndsAnyDownload() {
        if (!panel_.downloadRunning) return;
        support::gui::FakeTicks ticks;
        ticks.Advance(ULONGLONG(CUpgradeDialog::kFpgaSeconds) * 1000);
        support::gui::PumpUntil([&] { return !panel_.downloadRunning; }, kPatienceMs);
    }
    EndsAnyDownload(const EndsAnyDownload&) = delete;
    EndsAnyDownload& operator=(const EndsAnyDownload&) = delete;

private:
    CUpgradeDialog& panel_;
};

class StalledDownloadTest : public UpgradeDialogTest {
protected:
    void SetUp() override {
        UpgradeDialogTest::SetUp();
        StartTester(3);
        image_ = ChooseFpgaImage(L"BREVIX-H_FPGA_V0102.pof", 6000);
        control_ = std::make_unique<sim::TesterControl>(*tester_, nullptr, support::TestNetwork().hostInterface);
    }
    void TearDown() override {
        if (control_->Lost()) control_->Execute("return");
        control_->Execute("fail none");
        UpgradeDialogTest::TearDown();
    }
    // The page of FPGA Upgrade shown by a click, its file chosen and Upgrade clicked, the unit made
    // silent by the simulator's command: the first chunk taken and nothing answered, the library
    // reporting that the unit erases.
    // With `byKeys` the operator reaches Upgrade by Tab from Browse and presses it with Space.
    void StartSilentDownload(CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel, bool byKeys = false) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        ASSERT_TRUE(panel.IsWindowVisible());
        Click(panel, IDC_UPGRADE_BROWSE);
        ASSERT_FALSE(Text(panel, IDC_UPGRADE_PATH).empty());
        ASSERT_EQ(control_->Execute("fail silent").find("ok"), 0u);
        tester_->Usb()->ClearReceived();
        if (byKeys) {
            dialog.SetForegroundWindow();
            ASSERT_TRUE(TabTo(panel.upgradeButton.GetSafeHwnd())) << "Tab reaches Upgrade";
            RealKeyTap(VK_SPACE);
            support::gui::PumpUntil([&] { return panel.downloadRunning; }, kPatienceMs);
        } else {
            Click(panel, IDC_UPGRADE_BUTTON);
        }
        started_ = std::chrono::steady_clock::now();
        ASSERT_TRUE(panel.downloadRunning);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return Text(panel, IDC_UPGRADE_STATUS) == L"Status: Erasing"; },
                                            kPatienceMs));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return tester_->Usb()->ReceivedCount() == 1; }, kPatienceMs))
            << "chunk 0";
        ASSERT_EQ(CountNamedThreads(kFpgaWorker), 1);
    }
    // Waits on the real clock for the page to offer Cancel; false when it did not come.
    bool AwaitCancelOffered(CUpgradeDialog& panel) {
        CWnd& cancel = *panel.GetDlgItem(IDCANCEL);
        const bool offered = support::gui::PumpUntil(
            [&] { return panel.IsWindowEnabled() && cancel.IsWindowVisible() && cancel.IsWindowEnabled(); },
            kOfferWaitMs);
        offeredAfter_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        EXPECT_TRUE(offered) << "Cancel offered once the bound has passed";
        return offered;
    }
    // Once the library's worker has ended: the unit's journal holds copies of chunk 0 alone, as many
    // as it held when the download was left.
    void ExpectTransferEndedAtChunkZero(size_t copiesWhenLeft) {
        EXPECT_TRUE(support::gui::PumpUntil([] { return CountNamedThreads(kFpgaWorker) == 0; }, kPatienceMs));
        const std::vector<sim::UsbPacket> received = tester_->Usb()->Received();
        EXPECT_EQ(received.size(), copiesWhenLeft);
        for (const sim::UsbPacket& packet : received) {
            EXPECT_EQ(packet.bytes[0], kFpgaChunk);
            EXPECT_EQ(packet.bytes[2] | packet.bytes[3] << 8, 0) << "only chunk 0 went";
        }
    }
    // Tab pressed on the real keyboard until the focus is on the control; false when a round of
    // the dialog's stops never reached it.
    static bool TabTo(HWND control) {
        for (int press = 0; press < 40; ++press) {
            support::gui::PumpPending();
            if (::GetFocus() == control) return true;
            RealKeyTap(VK_TAB);
            support::gui::PumpUntil([] { return ::GetAsyncKeyState(VK_TAB) >= 0; }, kPatienceMs);
            support::gui::PumpFor(50);
        }
        return ::GetFocus() == control;
    }
    // The failure log's lines.
    static std::wstring FailureLog() {
        const std::vector<std::wstring> logs = Logs(upgrade::kFailureLogName);
        return logs.empty() ? std::wstring() : ReadUtf16(logs.front());
    }
    // The page shown under FPGA Upgrade says that the upgrade failed, and what the flash may hold.
    static void ExpectFailureOnThePage(CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel, const std::wstring& note) {
        EXPECT_TRUE(panel.IsWindowVisible()) << "the page under FPGA Upgrade is shown, not an empty frame";
        EXPECT_EQ(support::gui::ControlText(dialog.GetSafeHwnd(), IDC_PANEL_TITLE), L"FPGA Upgrade");
        EXPECT_TRUE(Shown(panel, IDC_UPGRADE_STATUS));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_STATUS), L"Status: Fail");
        EXPECT_TRUE(Shown(panel, IDC_UPGRADE_NOTICE));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE), note);
        EXPECT_FALSE(Shown(panel, IDC_UPGRADE_ELAPSED));
    }
    // The library has told the tester of an FPGA update: 1 written to 0x400000F8.
    bool FpgaUpdateAnnounced() {
        for (const sim::LoggedFrame& logged : tester_->Device().Commands()) {
            const sim::Bytes& f = logged.bytes;
            if (!frames::FromLibrary(f) || f[14] != 0) continue;
            for (size_t i = 0; i < f[15] && 24 + 8 * i <= f.size(); ++i)
                if (frames::Get32(f, 16 + 8 * i) == 0x400000F8 && frames::Get32(f, 20 + 8 * i) == 1) return true;
        }
        return false;
    }
    bool InNicMode(uint32_t streamControl) {
        return (tester_->Device().Registers().Get(streamControl) & kNicMode) != 0;
    }

    sim::Bytes image_;
    std::unique_ptr<sim::TesterControl> control_;
    std::chrono::steady_clock::time_point started_;
    // Seconds from the Upgrade click to the offer of Cancel.
    double offeredAfter_ = 0;
};

TEST_F(StalledDownloadTest, CancelEndsADownloadWithoutProgressAndTheNextUpgradePasses) {
    // What the page says behind the failure box: the download has ended, and the offer with it.
    std::wstring noticeBehindBox;
    BoxAnswers boxes([&](const ShownBox& box) {
        if (box.text == kFpgaFailed && theMainDialog)
            noticeBehindBox = Text(theMainDialog->upgradePanel, IDC_UPGRADE_NOTICE);
        return BoxAnswers::DefaultAnswer(box);
    });
    const ProgramLogLines log;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel, true));
        CWnd& cancel = *panel.GetDlgItem(IDCANCEL);
        EXPECT_FALSE(cancel.IsWindowEnabled()) << "a download that has just begun is not left";

        // The library re-sends chunk 0 every 25 s and says "erasing" every second meanwhile: none
        // of it holds the offer back beyond the bound, nor brings it before.
        if (!AwaitCancelOffered(panel)) return;
        EXPECT_GE(offeredAfter_, CUpgradeDialog::kNoProgressSeconds - 1.0);
        EXPECT_EQ(Text(panel, IDC_UPGRADE_STATUS), L"Status: Erasing");
        EXPECT_GE(tester_->Usb()->ReceivedCount(), 3u) << "chunk 0 sent again while the unit was silent";
        EXPECT_FALSE(panel.upgradeButton.IsWindowEnabled());
        EXPECT_FALSE(panel.GetDlgItem(IDC_UPGRADE_BROWSE)->IsWindowEnabled());
        // What Cancel means is on the page, and in the program's log, before it is clicked.
        const std::wstring notice = Text(panel, IDC_UPGRADE_NOTICE);
        EXPECT_EQ(notice, kOffered + L"\n" + kFlashWarning);
        EXPECT_NE(log.Text().find(notice), std::wstring::npos);
        support::gui::PumpPending();
        SavePicture(dialog.GetSafeHwnd(), L"vorels-upgrade-stalled-cancel-offered");

        // The keyboard that pressed Upgrade reaches the offered Cancel too.
        dialog.SetForegroundWindow();
        EXPECT_TRUE(TabTo(cancel.GetSafeHwnd())) << "Tab reaches Cancel";

        // Return on the real keyboard presses the Cancel it reached: the transfer ends within a few
        // seconds, with the failure box, and the page stays, saying what happened.
        // The key is down a while, as a person's press is.
        const size_t copies = tester_->Usb()->ReceivedCount();
        RealKey(VK_RETURN, false);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, 5000)) << "Return on Cancel";
        RealKey(VK_RETURN, true);
        support::gui::PumpUntil([] { return ::GetAsyncKeyState(VK_RETURN) >= 0; }, kPatienceMs);
        support::gui::PumpPending();
        EXPECT_EQ(boxes.CountWithText(kFpgaFailed), 1u);
        EXPECT_EQ(noticeBehindBox, kEndedEarly);
        EXPECT_TRUE(dialog.ContinueModal()) << "Cancel ends the download, not the program";
        EXPECT_NE(log.Text().find(kFlashWarning, log.Text().find(notice) + notice.size()), std::wstring::npos)
            << "the end is logged with what it may leave";
        ExpectFailureOnThePage(dialog, panel, kEndedEarly);
        SavePicture(dialog.GetSafeHwnd(), L"vorels-upgrade-stalled-cancelled");
        const std::wstring failures = FailureLog();
        EXPECT_NE(failures.find(L" FPGA upgrade was ended by Cancel after it had made no progress (file "),
                  std::wstring::npos)
            << failures;
        EXPECT_NE(failures.find(kFlashWarning + L"\r\n"), std::wstring::npos) << failures;
        ExpectTransferEndedAtChunkZero(copies);

        // The unit answers again: the next Upgrade from the page passes, the whole image written.
        ASSERT_EQ(control_->Execute("fail none").find("ok"), 0u);
        tester_->Usb()->ClearReceived();
        // The note stays with the page until the next download, which shows the mode's notice.
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        ASSERT_TRUE(panel.IsWindowVisible());
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE), kEndedEarly);
        Click(panel, IDC_UPGRADE_BUTTON);
        ASSERT_TRUE(panel.downloadRunning);
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE).find(L"Due to PC hardware performance issues, FPGA"), 0u);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, kWholeImageMs));
        EXPECT_TRUE(tester_->Usb()->FpgaComplete());
        EXPECT_EQ(tester_->Usb()->Fpga(), ReversedWindow(image_));
        EXPECT_EQ(boxes.CountWithText(kFpgaFailed), 1u) << "no failure after the first";
    });
    EXPECT_EQ(Logs(L"Upgrade_FPGA_*.log").size(), 1u) << "the log of the passed download alone";
}

TEST_F(StalledDownloadTest, AltF4AnsweredYesEndsADownloadWithoutProgressAndTheProgram) {
    BoxAnswers boxes;
    size_t copies = 0;
    const INT_PTR result = RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        support::gui::FakeTicks ticks;
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel));
        ASSERT_TRUE(InNicMode(kStreamControlA));

        // While the download is young, Alt+F4 is refused.
        dialog.SetForegroundWindow();
        TypeAltF4();
        EXPECT_TRUE(support::gui::PumpUntil([&] { return boxes.CountWithText(kUpgradeKeepsProgram) == 1; },
                                            kPatienceMs));
        EXPECT_TRUE(dialog.ContinueModal());

        // Past the bound (the tick count moved ahead), Alt+F4 asks whether to end the download and
        // quit: Yes.
        ticks.Advance(ULONGLONG(CUpgradeDialog::kNoProgressSeconds) * 1000);
        if (!AwaitCancelOffered(panel)) return;
        const size_t before = boxes.Boxes().size();
        copies = tester_->Usb()->ReceivedCount();
        dialog.SetForegroundWindow();
        TypeAltF4();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.ContinueModal(); }, kPatienceMs))
            << "the program ends";
        const std::vector<ShownBox> shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1) << "one question, no failure box";
        EXPECT_EQ(shown.back().type & MB_YESNO, UINT(MB_YESNO));
        EXPECT_EQ(shown.back().text,
                  L"The upgrade has made no progress for a while, or the device is disconnected.\nQuitting now ends "
                  L"the upgrade. " +
                      kFlashWarning +
                      L"\nClick YES to end the upgrade and quit Vorels-NIC, or click NO to cancel.");
        EXPECT_FALSE(panel.downloadRunning);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Ended as any quit: both ports out of NIC mode, the library terminated (its threads, the
    // download worker with them, ended), and the unit took nothing more.
    EXPECT_FALSE(InNicMode(kStreamControlA));
    EXPECT_FALSE(InNicMode(kStreamControlB));
    EXPECT_TRUE(support::Eventually([] { return CountNamedThreads(L"BrevixCAPI") == 0; }));
    ExpectTransferEndedAtChunkZero(copies);
}

TEST_F(StalledDownloadTest, ALossDuringADownloadLeavesThePageSayingItFailed) {
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_TRUE(ChooseMenuItem(dialog, L"Language", 1, [&] { return dialog.languageIndex == 3; }));
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel));
        const size_t before = boxes.Boxes().size();
        ASSERT_EQ(control_->Execute("lose").find("ok"), 0u);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return boxes.Boxes().size() == before + 1; }, kPatienceMs));
        EXPECT_FALSE(panel.downloadRunning) << "the loss ends the download";
        // Once the library's worker has ended (its last report a failure), the loss's box is still
        // the only one, and the page, where it was, says that the upgrade failed.
        ExpectTransferEndedAtChunkZero(1);
        support::gui::PumpPending();
        const std::vector<ShownBox> shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().text, L"装置切断しました!");
        EXPECT_TRUE(panel.IsWindowVisible()) << "the page under FPGA Upgrade stays";
        EXPECT_TRUE(Shown(panel, IDC_UPGRADE_STATUS));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_STATUS), L"Status: Fail");
        EXPECT_TRUE(Shown(panel, IDC_UPGRADE_NOTICE));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE), kEndedEarlyJapanese);
        EXPECT_FALSE(Shown(panel, IDC_UPGRADE_ELAPSED));
        SavePicture(dialog.GetSafeHwnd(), L"vorels-upgrade-lost-during-download");
        EXPECT_NE(FailureLog().find(L" FPGA upgrade ended by the tester's loss (file "), std::wstring::npos);
        // The note speaks the language chosen next.
        ASSERT_TRUE(ChooseMenuItem(dialog, L"言語", 0, [&] { return dialog.languageIndex == 0; }));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE), kEndedEarly);
        // The note belongs to the FPGA page: the firmware page does not show it, and the FPGA page
        // shows it again whenever it is shown, the flash still in doubt.
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFirmwareUpgrade);
        EXPECT_FALSE(Shown(panel, IDC_UPGRADE_NOTICE));
        EXPECT_FALSE(Shown(panel, IDC_UPGRADE_STATUS));
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        ExpectFailureOnThePage(dialog, panel, kEndedEarly);
    });
}

TEST_F(StalledDownloadTest, ACalendarClockThatRunsAheadNeitherEndsNorOffersToEnd) {
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel));
        CWnd& cancel = *panel.GetDlgItem(IDCANCEL);
        bool offered = false;
        {
            // Every reading of the calendar clock moves it on by two minutes, past the page's
            // 40 minutes within seconds: while the page's elapsed time moves on by three seconds
            // of the tick count, the download goes on, and Cancel is not offered.
            const support::gui::FakeClock clock(_time64(nullptr), 120);
            const int from = ElapsedShown(panel);
            EXPECT_TRUE(support::gui::PumpUntil(
                [&] {
                    offered = offered || cancel.IsWindowEnabled() != FALSE;
                    return !panel.downloadRunning || ElapsedShown(panel) >= from + 3;
                },
                3 * kPatienceMs));
        }
        EXPECT_TRUE(panel.downloadRunning) << "the download goes on";
        EXPECT_FALSE(offered);
        EXPECT_EQ(boxes.CountWithText(kFpgaFailed), 0u);
        EXPECT_LT(ElapsedShown(panel), CUpgradeDialog::kNoProgressSeconds);

        // The page's 40 minutes on the tick count do end it.
        support::gui::FakeTicks ticks;
        ticks.Advance(ULONGLONG(CUpgradeDialog::kFpgaSeconds) * 1000);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, kPatienceMs));
        EXPECT_EQ(boxes.CountWithText(kFpgaFailed), 1u) << "ended by the page's time-out";
        EXPECT_NE(FailureLog().find(L" FPGA upgrade timed out (file "), std::wstring::npos);
    });
}

// The operator's keys during a download, on the real keyboard: Upgrade pressed with Space disables
// itself and leaves the focus on the page, where Space and Return press nothing (on the main
// toolbar's Clear Counter they would ask to clear every counter).
TEST_F(StalledDownloadTest, UpgradeByKeysLeavesTheFocusOnThePageWhereKeysPressNothing) {
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel, true));
        support::gui::PumpPending();
        const HWND focus = ::GetFocus();
        const std::wstring focusName = support::gui::ClassName(focus) + L" " + support::gui::WindowText(focus);
        EXPECT_TRUE(focus == panel.GetSafeHwnd() || ::IsChild(panel.GetSafeHwnd(), focus))
            << "the focus is on " << std::string(focusName.begin(), focusName.end());
        SavePicture(dialog.GetSafeHwnd(), L"vorels-upgrade-running-focus");
        RealKeyTap(VK_SPACE);
        RealKeyTap(VK_RETURN);
        // Tab moves the focus on once the keys before it were taken.
        RealKeyTap(VK_TAB);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return ::GetFocus() != focus; }, kPatienceMs)) << "Tab moves on";
        EXPECT_EQ(boxes.CountWithText(kClearQuestion), 0u);
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(panel.downloadRunning);
    });
}

// Answers boxes as BoxAnswers does, but holds the first that `holds` picks open while the page's 40
// minutes pass on the tick count (its time-out ends the download meanwhile), then answers it
// `answer`; the boxes shown over it are counted.
class BoxHeldOpen {
public:
    BoxHeldOpen(std::function<bool(const ShownBox&)> holds, int answer) : holds_(std::move(holds)), answer_(answer) {}
    // From now on the tick count is the test's, and `panel`'s download is the one that ends.
    void Start(CUpgradeDialog& panel) {
        panel_ = &panel;
        ticks = std::make_unique<support::gui::FakeTicks>();
    }
    int Answer(const ShownBox& box) {
        if (open_) ++boxesOver;
        if (held_ || !holds_(box)) return BoxAnswers::DefaultAnswer(box);
        held_ = open_ = true;
        ticks->Advance(ULONGLONG(CUpgradeDialog::kFpgaSeconds) * 1000);
        support::gui::PumpUntil([&] { return !panel_->downloadRunning; }, kPatienceMs);
        support::gui::PumpPending();
        open_ = false;
        return answer_;
    }

    std::unique_ptr<support::gui::FakeTicks> ticks;
    size_t boxesOver = 0;

private:
    std::function<bool(const ShownBox&)> holds_;
    int answer_;
    CUpgradeDialog* panel_ = nullptr;
    bool held_ = false, open_ = false;
};

// Past the bound (the tick count moved ahead), Alt+F4 asks whether to quit; the page's time-out
// ends the download while the question is open: its failure box waits for the answer (No) instead
// of standing over the question.
TEST_F(StalledDownloadTest, ADownloadsEndWhileTheQuitQuestionIsOpenWaitsForTheAnswer) {
    // The question is answered No; the quit at the test's end, Yes.
    BoxHeldOpen question([](const ShownBox& box) { return (box.type & MB_YESNO) != 0; }, IDNO);
    BoxAnswers boxes([&](const ShownBox& box) { return question.Answer(box); });
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        question.Start(panel);
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel));
        question.ticks->Advance(ULONGLONG(CUpgradeDialog::kNoProgressSeconds) * 1000);
        if (!AwaitCancelOffered(panel)) return;
        // The offer speaks the language chosen while it stands.
        ASSERT_TRUE(ChooseMenuItem(dialog, L"Language", 1, [&] { return dialog.languageIndex == 3; }));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE), kOfferedJapanese);
        ASSERT_TRUE(ChooseMenuItem(dialog, L"言語", 0, [&] { return dialog.languageIndex == 0; }));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE), kOffered + L"\n" + kFlashWarning);
        dialog.SetForegroundWindow();
        TypeAltF4();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return boxes.CountWithText(kFpgaFailed) == 1; }, 2 * kPatienceMs));
        const std::vector<ShownBox> shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].type & MB_YESNO, UINT(MB_YESNO)) << "the quit question first";
        EXPECT_EQ(shown[1].text, kFpgaFailed) << "then the end's box";
        EXPECT_EQ(question.boxesOver, 0u) << "no box over the open question";
        EXPECT_FALSE(panel.downloadRunning);
        EXPECT_TRUE(dialog.ContinueModal()) << "No keeps the program";
    });
    question.ticks.reset();
}

// Without a download, Return and Escape on the page's Cancel (reached by Tab) hide nothing: the
// page stays, and Tab goes on from Cancel.
TEST_F(StalledDownloadTest, ReturnAndEscapeOnAnIdlePagesCancelHideNothing) {
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        ASSERT_TRUE(panel.IsWindowVisible());
        const HWND cancel = panel.GetDlgItem(IDCANCEL)->GetSafeHwnd();
        ASSERT_TRUE(::IsWindowVisible(cancel) && ::IsWindowEnabled(cancel));
        dialog.SetForegroundWindow();
        ASSERT_TRUE(TabTo(cancel)) << "Tab reaches Cancel";
        for (WORD key : {VK_RETURN, VK_ESCAPE}) {
            RealKey(key, false);
            support::gui::PumpFor(200);
            RealKey(key, true);
            support::gui::PumpUntil([key] { return ::GetAsyncKeyState(key) >= 0; }, kPatienceMs);
        }
        // Tab, pressed after them, moves on once the keys before it were taken.
        RealKeyTap(VK_TAB);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return ::GetFocus() != cancel; }, kPatienceMs)) << "Tab moves on";
        EXPECT_TRUE(panel.IsWindowVisible()) << "the page stays";
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_TRUE(dialog.ContinueModal());
    });
}

// Before the bound Alt+F4 is answered by the "upgrade in progress" box; the page's time-out ends
// the download while that box is open: the end's box waits for it to close instead of standing
// over it.
TEST_F(StalledDownloadTest, ADownloadsEndWhileTheInProgressBoxIsOpenWaitsForItToClose) {
    BoxHeldOpen inProgress([](const ShownBox& box) { return box.text == kUpgradeKeepsProgram; }, IDOK);
    BoxAnswers boxes([&](const ShownBox& box) { return inProgress.Answer(box); });
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        inProgress.Start(panel);
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel));
        dialog.SetForegroundWindow();
        TypeAltF4();
        ASSERT_TRUE(support::gui::PumpUntil([&] { return boxes.CountWithText(kFpgaFailed) == 1; }, 2 * kPatienceMs));
        const std::vector<ShownBox> shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, kUpgradeKeepsProgram) << "the in-progress box first";
        EXPECT_EQ(shown[1].text, kFpgaFailed) << "then the end's box";
        EXPECT_EQ(inProgress.boxesOver, 0u) << "no box over the open box";
        EXPECT_FALSE(panel.downloadRunning);
        EXPECT_TRUE(dialog.ContinueModal());
    });
    inProgress.ticks.reset();
}

// A loss while the counter page is shown: the loss's box is the one box, and the upgrade page,
// opened afterwards, says that the upgrade failed and what the flash may hold.
TEST_F(StalledDownloadTest, ALossWhileAnotherPageIsShownLeavesTheUpgradePageSayingItFailed) {
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        const EndsAnyDownload ending(panel);
        ASSERT_NO_FATAL_FAILURE(StartSilentDownload(dialog, panel));
        ChooseMenuCommand(dialog, ID_PORT_A_COUNTER);
        ASSERT_TRUE(dialog.portCounterWindow.IsWindowVisible());
        ASSERT_FALSE(panel.IsWindowVisible());
        ASSERT_EQ(control_->Execute("lose").find("ok"), 0u);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return boxes.CountWithText(kLost) == 1; }, kPatienceMs));
        EXPECT_FALSE(panel.downloadRunning) << "the loss ends the download";
        ExpectTransferEndedAtChunkZero(1);
        support::gui::PumpPending();
        EXPECT_EQ(boxes.Boxes().size(), 1u) << "the loss's box alone";
        EXPECT_TRUE(dialog.portCounterWindow.IsWindowVisible()) << "the page shown stays";
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        ExpectFailureOnThePage(dialog, panel, kEndedEarly);
        SavePicture(dialog.GetSafeHwnd(), L"vorels-upgrade-lost-on-another-page");
        EXPECT_NE(FailureLog().find(L" FPGA upgrade ended by the tester's loss (file "), std::wstring::npos);
    });
}

// The tester lost while Upgrade's call into the library still waits for the unit's channel, which
// another caller's log read holds (the silent unit never answers it, so it waits out its 5 s): the
// loss the library reports inside the call ends the download there, with the loss's box alone and
// the page saying that it failed and what the flash may hold, long before the page's bound would
// offer Cancel; the transfer the call still starts once the channel is free is stopped at once.
TEST_F(StalledDownloadTest, ALossReportedInsideUpgradesCallEndsTheDownloadAtOnce) {
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        const EndsAnyDownload ending(panel);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        Click(panel, IDC_UPGRADE_BROWSE);
        ASSERT_FALSE(Text(panel, IDC_UPGRADE_PATH).empty());
        // Another host caller opens the unit's channel, as a program that reads its logs does.
        ASSERT_EQ(BrevixH_SYS_SetDeviceType(4), 1);
        ASSERT_NE(BrevixH_SYS_ConnectToDevice(), 0);
        ASSERT_EQ(control_->Execute("fail silent").find("ok"), 0u);
        tester_->Usb()->ClearReceived();
        const HWND window = dialog.GetSafeHwnd();
        const HWND status = panel.GetDlgItem(IDC_UPGRADE_STATUS)->GetSafeHwnd();
        std::atomic<bool> reading{true}, lostWhileReading{false}, failedWhileReading{false};
        using GetLogChunk = int(__stdcall*)(uint8_t*, uint16_t, uint8_t);
        const auto getLogChunk = reinterpret_cast<GetLogChunk>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(::GetModuleHandleW(L"BrevixCAPI.dll"), "_Korrin_GetLog_SN@12")));
        ASSERT_NE(getLogChunk, nullptr);
        std::thread reader([&] {
            std::vector<uint8_t> entry(4096);
            getLogChunk(entry.data(), 0, 0);
            reading = false;
        });
        // Once the call has told the tester of the update, the tester is lost; the window shows the
        // loss, and the page the failure, while the log read still holds the channel: inside the call.
        const auto whileReading = [&](const std::function<bool()>& shown, std::atomic<bool>& seen) {
            support::Eventually([&] {
                if (shown()) {
                    seen = reading.load();
                    return true;
                }
                return !reading;
            });
        };
        std::thread operatorThread([&] {
            if (!support::Eventually([&] { return FpgaUpdateAnnounced(); })) return;
            control_->Execute("lose");
            whileReading([&] { return support::gui::ControlText(window, IDC_CONNECTION_TEXT) == L"Disconnected"; },
                         lostWhileReading);
            whileReading([&] { return support::gui::WindowText(status) == L"Status: Fail"; }, failedWhileReading);
        });
        const bool readStarted =
            support::gui::PumpUntil([&] { return tester_->Usb()->ReceivedCount() == 1; }, kPatienceMs);
        const auto clicked = std::chrono::steady_clock::now();
        if (readStarted) {
            dialog.SetForegroundWindow();
            RealClick(panel.upgradeButton.GetSafeHwnd());
        }
        // The call returns once the read has given the channel back.
        const bool ended = support::gui::PumpUntil(
            [&] { return !reading && panel.IsWindowEnabled() && !panel.DownloadInProgress(); }, 2 * kPatienceMs);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
        support::gui::PumpUntil([&] { return !reading; }, kPatienceMs);
        reader.join();
        operatorThread.join();
        ASSERT_TRUE(readStarted) << "the log read reached the unit";
        ASSERT_TRUE(lostWhileReading) << "the loss reached the window inside Upgrade's call";
        EXPECT_TRUE(failedWhileReading) << "the page said the upgrade failed inside the call";
        EXPECT_TRUE(ended) << "the loss ended the download";
        EXPECT_LT(seconds, CUpgradeDialog::kNoProgressSeconds / 3);
        support::gui::PumpPending();
        std::wstring shown;
        for (const ShownBox& box : boxes.Boxes()) shown += L"[" + box.text + L"] ";
        ASSERT_EQ(boxes.Boxes().size(), 1u) << "the loss's box alone: " << shown;
        EXPECT_EQ(boxes.Boxes()[0].text, kLost);
        ExpectFailureOnThePage(dialog, panel, kEndedEarly);
        SavePicture(window, L"vorels-upgrade-lost-inside-the-call");
        EXPECT_NE(FailureLog().find(L" FPGA upgrade ended by the tester's loss (file "), std::wstring::npos);
        // The transfer started after the loss ends at once: the unit took chunk 0 at most.
        EXPECT_TRUE(support::gui::PumpUntil([] { return CountNamedThreads(kFpgaWorker) == 0; }, kPatienceMs));
        for (const sim::UsbPacket& packet : tester_->Usb()->Received()) {
            if (packet.bytes[0] == kFpgaChunk) {
                EXPECT_EQ(packet.bytes[2] | packet.bytes[3] << 8, 0);
            }
        }
        EXPECT_EQ(boxes.Boxes().size(), 1u) << "nothing more once the transfer ended";
    });
}

// Vorels-NIC.exe itself, by the real mouse and keyboard alone: Browse's file dialog answered by
// typing the image's path, Upgrade against the silent unit, the bound waited out in its short
// seconds, then Alt+F4 and Yes. The process ends, with both of the tester's ports out of NIC mode
// and the unit taking nothing more.
TEST_F(StalledDownloadTest, InTheProgramItselfAltF4AndYesEndADownloadWithoutProgressAndTheProcess) {
    RealStartSeconds();
    const support::ShortSeconds boundSeconds("BREVIX_UPGRADE_SECOND_MS", kProgramSecondMs);
    const std::wstring image = files_.Write(L"BREVIX-H_FPGA_V0102.pof", image_);
    ProgramRun program;
    ASSERT_TRUE(program.Started());
    ASSERT_NE(program.WaitForWindow(L"#32770", L"Vorels-NIC"), nullptr);
    // The page's controls, found from outside: the main window is the program's window of that
    // title whose child dialog, the upgrade page, holds them (a box of the program may bear the
    // title too, and on a busy machine lie above the main window).
    struct Search {
        DWORD process;
        HWND main;
        HWND page;
    } search{program.Id(), nullptr, nullptr};
    ASSERT_TRUE(support::Eventually([&search] {
        ::EnumWindows(
            [](HWND window, LPARAM s) -> BOOL {
                auto* search = reinterpret_cast<Search*>(s);
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                if (process != search->process) return TRUE;
                for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
                    if (::GetDlgItem(child, IDC_UPGRADE_BROWSE) == nullptr) continue;
                    search->main = window;
                    search->page = child;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.page != nullptr;
    })) << "the upgrade page is made";
    HWND main = search.main;
    HWND page = search.page;
    HWND browse = ::GetDlgItem(page, IDC_UPGRADE_BROWSE);
    HWND upgrade = ::GetDlgItem(page, IDC_UPGRADE_BUTTON);
    HWND cancel = ::GetDlgItem(page, IDCANCEL);
    HWND status = ::GetDlgItem(page, IDC_UPGRADE_STATUS);
    // The start-up's media detection holds the window a while, its panel on top; the page opens
    // with it.
    const auto detecting = [main] {
        bool shown = false;
        ::EnumChildWindows(
            main,
            [](HWND child, LPARAM shown) -> BOOL {
                if (::IsWindowVisible(child) && support::gui::WindowText(child) == L"Detecting media, please wait!")
                    *reinterpret_cast<bool*>(shown) = true;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&shown));
        return shown;
    };
    ASSERT_TRUE(support::Eventually([&] {
        return support::gui::WindowText(::GetDlgItem(main, IDC_PANEL_TITLE)) == L"FPGA Upgrade" &&
               ::IsWindowVisible(browse) && ::IsWindowEnabled(page) && !detecting();
    }));

    // Browse, the path typed into the file dialog, Return.
    HWND open = nullptr;
    for (int attempt = 0; attempt < 5 && open == nullptr; ++attempt) {
        ::SetForegroundWindow(main);
        RealClick(browse);
        open = program.WaitForWindow(L"#32770", L"Open", std::chrono::seconds(5));
    }
    ASSERT_NE(open, nullptr) << "Browse opens the file dialog";
    ASSERT_TRUE(support::Eventually([&] { return ::GetForegroundWindow() == open; }));
    RealType(image);
    RealKey(VK_RETURN, false);
    RealKey(VK_RETURN, true);
    HWND path = ::GetDlgItem(page, IDC_UPGRADE_PATH);
    // The edit's text is its own, not its caption: asked for by a message, as across programs.
    const auto pathText = [path] {
        wchar_t text[MAX_PATH] = {};
        DWORD_PTR length = 0;
        ::SendMessageTimeoutW(path, WM_GETTEXT, MAX_PATH, LPARAM(text), SMTO_ABORTIFHUNG, 5000, &length);
        return std::wstring(text);
    };
    ASSERT_TRUE(support::Eventually([&] { return pathText() == image; })) << pathText();

    ASSERT_EQ(control_->Execute("fail silent").find("ok"), 0u);
    tester_->Usb()->ClearReceived();
    ::SetForegroundWindow(main);
    RealClick(upgrade);
    ASSERT_TRUE(support::Eventually([&] { return support::gui::WindowText(status) == L"Status: Erasing"; }));
    ASSERT_TRUE(InNicMode(kStreamControlA));
    ASSERT_EQ(CountNamedThreads(kFpgaWorker, program.Id()), 1) << "the download's worker runs in the program";

    // The bound: Cancel is offered.
    EXPECT_TRUE(support::Eventually(
        [&] { return ::IsWindowEnabled(cancel) && ::IsWindowVisible(cancel); },
        std::chrono::milliseconds(DWORD(CUpgradeDialog::kNoProgressSeconds) * kProgramSecondMs + kPatienceMs)));
    const size_t copies = tester_->Usb()->ReceivedCount();
    HWND question = nullptr;
    for (int attempt = 0; attempt < 5 && question == nullptr; ++attempt) {
        ::SetForegroundWindow(main);
        ASSERT_TRUE(support::Eventually([&] { return ::GetForegroundWindow() == main; }));
        RealKey(VK_MENU, false);
        RealKey(VK_F4, false);
        RealKey(VK_F4, true);
        RealKey(VK_MENU, true);
        question = program.WaitForWindow(L"#32770", L"Message", std::chrono::seconds(5));
    }
    ASSERT_NE(question, nullptr) << "Alt+F4 asks";
    ASSERT_EQ(BoxText(question).find(L"The upgrade has made no progress for a while"), 0u)
        << BoxText(question) << "; shown: " << program.ShownWindows();
    HWND yes = ::GetDlgItem(question, IDYES);
    ASSERT_NE(yes, nullptr);
    RealClick(yes);
    // Yes aborts the worker at once: one that went on would hold the quit for its bounds.
    const auto workerEnded = [&] {
        const DWORD code = program.WaitForExit(std::chrono::milliseconds(0));
        return code != STILL_ACTIVE || CountNamedThreads(kFpgaWorker, program.Id()) == 0;
    };
    EXPECT_TRUE(support::Eventually(workerEnded, std::chrono::milliseconds(2500)))
        << "the download's worker ended within moments of Yes";
    // The program's quit waits for the download's worker (bounded at 5 s, then 5 s for its
    // thread) before it ends its connection: the end may take those bounds on top of the patience.
    const DWORD exitCode = program.WaitForExit(support::kPatience + std::chrono::seconds(10));
    EXPECT_EQ(exitCode, 0u) << "the process ends; shown: " << program.ShownWindows();
    if (exitCode == STILL_ACTIVE)
        support::gui::SavePng(support::gui::CaptureWindow(::GetDesktopWindow(), false),
                              support::gui::PicturePath(L"stall-program-not-ended"));
    // The register writes reach the simulated tester on its own thread.
    EXPECT_TRUE(support::Eventually([&] { return !InNicMode(kStreamControlA) && !InNicMode(kStreamControlB); }));
    const std::vector<sim::UsbPacket> received = tester_->Usb()->Received();
    EXPECT_LE(received.size(), copies + 1) << "the transfer ended with the program";
    for (const sim::UsbPacket& packet : received) EXPECT_EQ(packet.bytes[2] | packet.bytes[3] << 8, 0);
}

}  // namespace
