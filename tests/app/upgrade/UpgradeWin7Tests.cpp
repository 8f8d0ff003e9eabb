// An FPGA upgrade of a Brevix-CF through the Windows 7 library, on the main dialog's own thread
// for the whole download (about eight minutes against the simulated chip driver): its progress,
// File > Exit and Alt+F4 answered while it runs and File > Exit after it, its completion box and the
// flash holding the image; no start without the library's connection to the chip driver; a loss
// during the download told by the loss box alone and by the page afterwards, Tab and Shift+Tab
// moving through the window meanwhile; the library's own boxes owned by the main window.
#include "counters/CounterIds.h"
#include "sim/TesterControl.h"
#include "support/BoxWatcher.h"
#include "support/Environment.h"
#include "UpgradeBench.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace upgradetest;

namespace {

TEST_F(UpgradeDialogTest, FpgaUpgradeOfABrevixCfRunsThroughTheWindows7LibraryToItsCompletionBox) {
    sim::FullTester& tester = StartTester(1);
    const sim::Bytes image = ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 20000);
    // While the completion box is up the page's bar shows the download whole, on the screen too.
    int positionAtBox = -1, highestPosition = -1;
    COLORREF endOfBar = 0;
    const BoxAnswers::Answer pictureOfBox = PictureOfBox(L"Complete FPGA upgrade!", L"vorels-upgrade-fpga-done");
    BoxAnswers boxes([&](const ShownBox& box) {
        if (box.text.rfind(L"Complete FPGA upgrade!", 0) == 0 && theMainDialog) {
            CProgressCtrl& bar = theMainDialog->upgradePanel.progressBar;
            positionAtBox = bar.GetPos();
            highestPosition = int(bar.SendMessage(PBM_GETRANGE, FALSE, 0));
            const support::gui::Picture picture = support::gui::CaptureWindow(bar.GetSafeHwnd(), false);
            support::gui::SavePng(picture, support::gui::PicturePath(L"vorels-upgrade-fpga-done-bar"));
            endOfBar = picture.At(picture.width * 19 / 20, picture.height / 2);
        }
        return pictureOfBox(box);
    });
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ASSERT_TRUE(OpenPageAndBrowse(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade));

        // The download runs on this thread: a thread of the test watches it, keeps its picture and
        // tries to close the program, as the operator would.
        std::atomic<bool> running{true};
        std::atomic<bool> moved{false};
        std::atomic<int> refusedQuits{0};
        std::atomic<bool> watched{false};
        // What the watcher read, for a failure's message: the statuses in turn, and how many reads.
        std::mutex seenLock;
        std::vector<std::wstring> seen;
        int reads = 0;
        std::thread watcher([&] {
            HWND window = dialog.GetSafeHwnd();
            HWND status = panel.GetDlgItem(IDC_UPGRADE_STATUS)->GetSafeHwnd();
            HWND progress = panel.progressBar.GetSafeHwnd();
            HWND elapsedText = panel.GetDlgItem(IDC_UPGRADE_ELAPSED)->GetSafeHwnd();
            int firstElapsed = -1, firstPosition = -1;
            while (running && !moved) {
                const int elapsed = ElapsedSeconds(support::gui::WindowText(elapsedText));
                const int position = int(::SendMessageW(progress, PBM_GETPOS, 0, 0));
                const std::wstring statusText = support::gui::WindowText(status);
                {
                    std::lock_guard<std::mutex> lock(seenLock);
                    if (seen.empty() || seen.back() != statusText) seen.push_back(statusText);
                    reads++;
                }
                if (statusText == L"Status: Upgrade FPGA file") {
                    if (firstElapsed < 0) firstElapsed = elapsed, firstPosition = position;
                    else if (elapsed > firstElapsed + 1 && position > firstPosition) moved = true;
                }
                ::Sleep(100);
            }
            if (moved) {
                support::gui::SavePng(support::gui::CaptureWindow(window, false),
                                      support::gui::PicturePath(L"vorels-upgrade-fpga-running"));
                refusedQuits = RefusedQuits(dialog, boxes, [](auto done) { return support::Eventually(done); });
            }
            watched = true;
        });
        Click(panel, IDC_UPGRADE_BUTTON);
        running = false;
        // The watcher reads and draws this thread's windows through messages: serve them until it
        // is done, or the two threads would wait for each other.
        EXPECT_TRUE(support::gui::PumpUntil([&] { return watched.load(); }, DWORD(support::kPatience.count())));
        watcher.join();
        std::wstring statuses;
        for (const std::wstring& text : seen) statuses += L"[" + text + L"] ";
        EXPECT_TRUE(moved) << "progress and elapsed time moved while pages were programmed; " << reads
                           << " reads saw " << statuses;
        EXPECT_EQ(refusedQuits, 2) << "File > Exit and Alt+F4 answered while pages were programmed";
        for (int id : {IDC_UPGRADE_BUTTON, IDCANCEL, IDC_UPGRADE_BROWSE})
            EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), id)) << id << " looks as it works: disabled";
        EXPECT_EQ(Text(panel, IDC_UPGRADE_STATUS), L"Status: Finish!");
        EXPECT_FALSE(panel.downloadRunning);
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_UPGRADE_PATH))
            << "the page waits for the tester and the program to restart";
        const int shown = ElapsedShown(panel);
        support::gui::PumpFor(2500);
        EXPECT_EQ(ElapsedShown(panel), shown) << "the finish stopped the elapsed-time timer";
        EXPECT_TRUE(ExitByKeys(dialog)) << "File > Exit ends the program once the download has ended";
    });
    EXPECT_EQ(positionAtBox, highestPosition) << "the bar is full while the completion box is up";
    EXPECT_EQ(endOfBar, ::GetSysColor(COLOR_HIGHLIGHT)) << "the bar's end drawn filled";
    const std::vector<ShownBox> shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].text, L"Complete FPGA upgrade! \nPlease restart Brevix-series and Vorels-NIC!");
    EXPECT_EQ(shown[3].type & MB_YESNO, UINT(MB_YESNO)) << "the quit question";
    const sim::Bytes window = ReversedWindow(image);
    EXPECT_EQ(tester.Driver().Flash().Contents(0, window.size()), window) << "the flash holds the image";
    EXPECT_TRUE(Logs(L"Upgrade_FPGA_*.log").empty()) << "the Windows 7 route writes no upgrade log";
}

// The chip driver gone when the program starts: the library's connection fails with its own
// boxes, each owned by the main window, and Upgrade is then refused with one box of the program's.
TEST_F(UpgradeDialogTest, WithoutTheChipDriverAtStartUpUpgradeIsRefusedAndTheLibrarysBoxesAreOwned) {
    sim::FullTester& tester = StartTester(1);
    ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 20000);
    tester.Driver().SetPresent(false);
    LibraryBoxes libraryBoxes;
    BoxAnswers boxes;
    HWND window = nullptr;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        window = dialog.GetSafeHwnd();
        tester.Driver().SetPresent(true);
        ASSERT_TRUE(OpenPageAndBrowse(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade));
        Click(panel, IDC_UPGRADE_BUTTON);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_NE(boxes.Boxes()[0].text.find(L"FPGA upgrade is not possible"), std::wstring::npos);
        EXPECT_EQ(boxes.Boxes()[0].owner, window);
        EXPECT_TRUE(panel.IsWindowEnabled());
        EXPECT_FALSE(Shown(panel, IDC_UPGRADE_ELAPSED));
        EXPECT_EQ(tester.Driver().Flash().Erases(), 0u);
        const std::vector<std::wstring> failures = Logs(upgrade::kFailureLogName);
        ASSERT_EQ(failures.size(), 1u) << "the refusal is logged";
        EXPECT_NE(ReadUtf16(failures[0]).find(L" FPGA upgrade was refused: the tester's flash cannot be reached (file "),
                  std::wstring::npos);
    });
    const std::vector<LibraryBoxes::Box> shown = libraryBoxes.Boxes();
    ASSERT_FALSE(shown.empty()) << "the library told of the missing driver";
    for (const LibraryBoxes::Box& box : shown) EXPECT_EQ(box.owner, window) << "owned by the main window: " << box.text;
}

// The focus of the thread that runs the window, read from another thread.
HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// The tester lost during the erase's wait, then the chip driver gone: the library's failed
// transaction shows its boxes (owned by the main window) and returns; the loss box follows it, and
// it is the program's only box of the download; the page then says that the upgrade failed and
// what the flash may hold, and the failure log has its line. Before the loss, during the erase's
// wait inside the library, Tab and Shift+Tab on the real keyboard move the focus.
TEST_F(UpgradeDialogTest, ALossDuringAWindows7DownloadIsToldByTheLossBoxAloneAndThePage) {
    sim::FullTester& tester = StartTester(1);
    sim::TesterControl control(tester, nullptr, support::TestNetwork().hostInterface);
    ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 20000);
    LibraryBoxes libraryBoxes;
    BoxAnswers boxes;
    HWND window = nullptr;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        window = dialog.GetSafeHwnd();
        ASSERT_TRUE(OpenPageAndBrowse(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade));
        const HWND status = panel.GetDlgItem(IDC_UPGRADE_STATUS)->GetSafeHwnd();
        std::atomic<bool> returned{false}, lossShown{false}, done{false}, tabbed{false}, shiftTabbed{false};
        std::thread operatorThread([&] {
            if (support::Eventually([&] { return support::gui::WindowText(status) == L"Status: Erase EEProm"; })) {
                ::SetForegroundWindow(window);
                const HWND before = FocusOf(window);
                RealKeyTap(VK_TAB);
                tabbed = support::Eventually([&] { return FocusOf(window) != before; });
                const HWND after = FocusOf(window);
                RealKey(VK_SHIFT, false);
                RealKeyTap(VK_TAB);
                RealKey(VK_SHIFT, true);
                shiftTabbed = support::Eventually([&] { return FocusOf(window) != after; });
                control.Execute("lose");
                lossShown = support::Eventually(
                    [&] { return support::gui::ControlText(window, IDC_CONNECTION_TEXT) == L"Disconnected"; });
            }
            tester.Driver().SetPresent(false);
            support::Eventually([&] { return returned.load(); }, std::chrono::seconds(30) + support::kPatience);
            done = true;
        });
        Click(panel, IDC_UPGRADE_BUTTON);
        returned = true;
        EXPECT_TRUE(support::gui::PumpUntil([&] { return done.load(); }, kPatienceMs));
        operatorThread.join();
        ASSERT_TRUE(lossShown) << "the loss reached the window during the download";
        EXPECT_TRUE(tabbed) << "Tab moved the focus during the library's wait";
        EXPECT_TRUE(shiftTabbed) << "Shift+Tab moved the focus during the library's wait";
        support::gui::PumpPending();
        const std::vector<ShownBox> shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u) << "one box of the program's: " << (shown.empty() ? std::wstring() : shown.back().text);
        EXPECT_EQ(shown[0].text, L"The device is disconnected!");
        EXPECT_EQ(shown[0].owner, window);
        EXPECT_EQ(tester.Driver().Flash().Erases(), 1u);
        // The page says that the erased flash may need the upgrade again.
        EXPECT_TRUE(panel.IsWindowVisible());
        EXPECT_TRUE(Shown(panel, IDC_UPGRADE_STATUS));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_STATUS), L"Status: Fail");
        EXPECT_TRUE(Shown(panel, IDC_UPGRADE_NOTICE));
        EXPECT_EQ(
            Text(panel, IDC_UPGRADE_NOTICE),
            L"The upgrade failed: it ended before the tester had taken the whole file.\nThe tester's flash may now "
            L"be erased or half written: it may need this upgrade again before it is switched off.");
        SavePicture(window, L"vorels-upgrade-win7-lost");
        const std::vector<std::wstring> failures = Logs(upgrade::kFailureLogName);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(ReadUtf16(failures[0]).find(L" FPGA upgrade ended by the tester's loss (file "), std::wstring::npos);
    });
    control.Execute("return");
    tester.Driver().SetPresent(true);
    const std::vector<LibraryBoxes::Box> shown = libraryBoxes.Boxes();
    ASSERT_FALSE(shown.empty()) << "the library told of the failed transaction";
    for (const LibraryBoxes::Box& box : shown) EXPECT_EQ(box.owner, window) << "owned by the main window: " << box.text;
}

// The operator's keys during a Windows 7 download, on the real keyboard, in English and in
// Japanese: inside the library's wait Tab reaches the main toolbar, where every button is disabled
// meanwhile, so that Space, Return and the arrows press nothing: no question to clear the counters,
// no chart, no Save As, no reconnect; nor do clicks on the counter page's Save and Clear All. The
// download's failure box is the program's one box, and once the download has ended the buttons are
// back.
class Windows7KeysTest : public UpgradeDialogTest, public testing::WithParamInterface<int> {};

TEST_P(Windows7KeysTest, PressNoButtonOfTheMainToolbar) {
    const int language = GetParam();
    sim::FullTester& tester = StartTester(1);
    ChooseFpgaImage(L"BREVIX-C_FPGA_V0102.pof", 20000);
    LibraryBoxes libraryBoxes;
    BoxAnswers boxes;
    int fileDialogs = 0;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        if (language == 3) {
            ASSERT_TRUE(ChooseMenuItem(dialog, L"Language", 1, [&] { return dialog.languageIndex == 3; }));
        }
        ASSERT_TRUE(OpenPageAndBrowse(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade));
        framework::SetFileDialogStandIn([&](CFileDialog&) {
            ++fileDialogs;
            return INT_PTR(IDCANCEL);
        });
        const HWND window = dialog.GetSafeHwnd();
        const HWND bar = dialog.toolbar.GetSafeHwnd();
        const HWND status = panel.GetDlgItem(IDC_UPGRADE_STATUS)->GetSafeHwnd();
        std::atomic<bool> onBar{false}, keysTaken{false}, returned{false}, done{false};
        std::atomic<int> enabledDuring{-1}, pageEnabledDuring{-1};
        std::atomic<bool> pageClicksTaken{false};
        std::thread operatorThread([&] {
            if (support::Eventually([&] { return support::gui::WindowText(status) == L"Status: Erase EEProm"; })) {
                ::SetForegroundWindow(window);
                for (int press = 0; press < 40 && !onBar; ++press) {
                    const HWND before = FocusOf(window);
                    RealKeyTap(VK_TAB);
                    support::Eventually([&] { return FocusOf(window) != before; });
                    onBar = FocusOf(window) == bar;
                }
                if (onBar) {
                    int enabled = 0;
                    for (UINT command : {ID_RECONNECT, ID_CLEAR_COUNTER, ID_CHART, ID_SAVE_COUNTER})
                        enabled += ::SendMessageW(bar, TB_ISBUTTONENABLED, command, 0) != 0 ? 1 : 0;
                    enabledDuring = enabled;
                    for (int button = 0; button < 5; ++button) {
                        RealKeyTap(VK_SPACE);
                        RealKeyTap(VK_RETURN);
                        RealKeyTap(VK_RIGHT);
                    }
                    // Tab moves on once the keys before it were taken.
                    RealKeyTap(VK_TAB);
                    keysTaken = support::Eventually([&] { return FocusOf(window) != bar; });
                    // The counter page stays open to the menu; its own Save and Clear All are held
                    // too. Port B's page after them shows that the clicks were taken.
                    const HWND pageBar = dialog.portCounterWindow.counterToolBar.GetSafeHwnd();
                    const wchar_t* statistics = language == 0 ? L"Statistics" : L"統計";
                    if (TypeMenuChoice(dialog, statistics, 0) &&
                        support::Eventually([&] { return dialog.portCounterWindow.IsWindowVisible() != FALSE; })) {
                        int enabled = 0;
                        for (UINT command : {ID_COUNTER_SAVE, ID_COUNTER_CLEAR_ALL}) {
                            enabled += ::SendMessageW(pageBar, TB_ISBUTTONENABLED, command, 0) != 0 ? 1 : 0;
                            RECT rect = {};
                            ::SendMessageW(pageBar, TB_GETITEMRECT, ::SendMessageW(pageBar, TB_COMMANDTOINDEX, command, 0),
                                           reinterpret_cast<LPARAM>(&rect));
                            POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
                            ::ClientToScreen(pageBar, &middle);
                            RealClick(middle);
                        }
                        pageEnabledDuring = enabled;
                        pageClicksTaken = TypeMenuChoice(dialog, statistics, 1) && support::Eventually([&] {
                            return (::GetMenuState(::GetMenu(window), ID_PORT_B_COUNTER, MF_BYCOMMAND) & MF_CHECKED) != 0;
                        });
                    }
                }
            }
            // The chip driver gone, the library's next transaction fails and the download ends.
            tester.Driver().SetPresent(false);
            support::Eventually([&] { return returned.load(); }, std::chrono::seconds(30) + support::kPatience);
            done = true;
        });
        Click(panel, IDC_UPGRADE_BUTTON);
        returned = true;
        EXPECT_TRUE(support::gui::PumpUntil([&] { return done.load(); }, kPatienceMs));
        operatorThread.join();
        tester.Driver().SetPresent(true);
        support::gui::PumpPending();
        ASSERT_TRUE(onBar) << "Tab reached the main toolbar during the library's wait";
        EXPECT_EQ(enabledDuring, 0) << "buttons of the main toolbar enabled during the download";
        EXPECT_TRUE(keysTaken) << "the keys reached the toolbar before Tab left it";
        EXPECT_TRUE(pageClicksTaken) << "the counter page's buttons clicked during the download";
        EXPECT_EQ(pageEnabledDuring, 0) << "Save or Clear All of the counter page enabled during the download";
        std::wstring shown;
        for (const ShownBox& box : boxes.Boxes()) shown += L"[" + box.text + L"] ";
        ASSERT_EQ(boxes.Boxes().size(), 1u) << "the failure box alone: " << std::string(shown.begin(), shown.end());
        EXPECT_EQ(boxes.Boxes()[0].text, language == 0 ? L"Fail to upgrade FPGA!" : L"FPGAアップグレード失敗!");
        EXPECT_FALSE(dialog.chart.IsWindowVisible()) << "no chart";
        EXPECT_EQ(fileDialogs, 0) << "no Save As";
        for (UINT command : {ID_CLEAR_COUNTER, ID_CHART, ID_SAVE_COUNTER})
            EXPECT_TRUE(dialog.toolbar.IsButtonEnabled(int(command))) << command << " back after the download";
        EXPECT_FALSE(dialog.toolbar.IsButtonEnabled(ID_RECONNECT)) << "the tester is still connected";
        for (UINT command : {ID_COUNTER_SAVE, ID_COUNTER_CLEAR_ALL})
            EXPECT_TRUE(dialog.portCounterWindow.counterToolBar.IsButtonEnabled(int(command))) << command << " back";
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, Windows7KeysTest, testing::Values(0, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "English" : "Japanese");
                         });

}  // namespace
