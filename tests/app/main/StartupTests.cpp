// Start-up: one copy at a time, the demo question both ways, and a connected start whose tree,
// grids and pictures show the simulated tester's identity for each model.
#include "BrevixCAPI.h"
#include "DialogBench.h"
#include "main/Globals.h"
#include "main/Vorel_TAP_Test3App.h"
#include "res/resource.h"
#include "support/gui/Input.h"
#include "support/gui/Picture.h"
#include "support/gui/Pump.h"
#include "support/gui/Windows.h"
#include "support/Waiting.h"

#include <atomic>
#include <thread>

using namespace appbench;
using support::gui::IsShown;

namespace {

// The exact text the dialog shows when it finds no tester. The answer functions compare each box's
// text with it, so a change to the wording makes that box fall to the other answer.
const std::wstring kDemoQuestion =
    L"Vorels-NIC cannot detect your Brevix-A/C/H!\nWould you like to run Vorels-NIC under Demo mode (for Demo "
    L"purpose only) instead?";

// Reads the child's rectangle in screen coordinates and converts it into the parent's client
// coordinates. This lets the upgrade panel's placement be compared directly with its frame's.
CRect ClientRectOf(CWnd& parent, CWnd& child) {
    CRect rect;
    child.GetWindowRect(&rect);
    parent.ScreenToClient(&rect);
    return rect;
}

// Takes column then row, unlike the row-first order a reader might expect. The cell is copied out
// through a CString into a std::wstring so that EXPECT_EQ compares wide strings.
std::wstring GridText(CVGCtrl& grid, int column, int row) {
    CString text;
    grid.CopyCellText(column, row, &text);
    return std::wstring(text.GetString());
}

class StartupTest : public DialogBench {
protected:
    StartupTest() { RealStartSeconds(); }
};

TEST_F(StartupTest, SecondCopyIsToldAndDoesNotStart) {
    // The named instance mutex is created first, so InitInstance finds it already held and refuses
    // to start. The handle stays open until InitInstance has returned.
    HANDLE first = ::CreateMutexW(nullptr, FALSE, CVorel_TAP_Test3App::kInstanceMutex);
    ASSERT_NE(first, nullptr);
    BoxAnswers boxes;
    // The refusal is reported by a false return and by exactly one box, the second-copy text under
    // the program's caption.
    EXPECT_FALSE(theApp.InitInstance());
    ::CloseHandle(first);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(CVorel_TAP_Test3App::kSecondCopyText, boxes.Boxes()[0].text);
    EXPECT_EQ(L"Vorels-NIC", boxes.Boxes()[0].caption);
    EXPECT_EQ(nullptr, theMainDialog) << "no dialog was made";
}

TEST_F(StartupTest, DeclinedDemoEndsBeforeTheDialogIsShown) {
    // Returns No to the demo question and OK to any other box, so a declined start is the only
    // path taken.
    BoxAnswers boxes([](const ShownBox& box) { return box.text == kDemoQuestion ? IDNO : IDOK; });
    bool everShown = false;
    {
        CVorel_TAP_Test3Dlg dialog;
        EXPECT_EQ(IDOK, dialog.DoModal());
        // Read before the dialog's destructor runs, so it records whether the start-up ever
        // reached its shown state.
        everShown = startupDone != 0;
    }
    ASSERT_EQ(1u, boxes.Boxes().size()) << "the question alone";
    EXPECT_EQ(L"Message", boxes.Boxes()[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes.Boxes()[0].type);
    EXPECT_FALSE(everShown);
    // After a decline the run mode is never set. After an accepted demo it reads "DEMO", as the
    // next test shows.
    EXPECT_TRUE(runMode.IsEmpty());
}

TEST_F(StartupTest, AcceptedDemoShowsSampleIdentityAndTheDemoPicture) {
    BoxAnswers boxes([](const ShownBox& box) {
        // The demo question is captured as a picture and answered Yes. Every other box gets the
        // bench's default answer.
        if (box.text == kDemoQuestion) return ShowBoxForPicture(box, nullptr, L"vorels-demo-question", IDYES);
        return BoxAnswers::DefaultAnswer(box);
    });
    // The driver runs with the dialog up, ends it through Exit, and RunDialog hands back DoModal's
    // result.
    const INT_PTR result = RunDialog([this](CVorel_TAP_Test3Dlg& dialog) {
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_EQ(CString(L"DEMO"), runMode);
        // Seventeen items, the same count the connected test expects from models 3 and 4, which
        // have the firmware controller.
        EXPECT_EQ(17, TreeItemCount());  // with Frame Capture and its two ports
        EXPECT_EQ(L"S/N : 0JBVX3000000", TreeText(dialog, CVorel_TAP_Test3Dlg::kItemSerial));
        EXPECT_EQ(L"Firmware Upgrade", TreeText(dialog, CVorel_TAP_Test3Dlg::kItemFirmwareUpgrade));
        EXPECT_EQ(L"Brevix-C/A", GridText(dialog.aboutPanel.aboutGrid, 0, 0));
        EXPECT_EQ(L"Brevix-A/C", GridText(dialog.systemInformation.infoGrid, 0, 0));
        EXPECT_FALSE(dialog.aboutPanel.IsWindowVisible()) << "the About panel is a store, never shown";

        HWND self = dialog.GetSafeHwnd();
        EXPECT_TRUE(IsShown(self, IDC_PICTURE_DEMO));
        EXPECT_FALSE(IsShown(self, IDC_PICTURE_SPLASH_ANIM));
        EXPECT_FALSE(IsShown(self, IDC_PICTURE_SPLASH_STILL));
        // In demo mode the Reconnect button is present but disabled, rather than hidden.
        EXPECT_FALSE(dialog.toolbar.IsButtonEnabled(ID_RECONNECT));
        EXPECT_FALSE(dialog.toolbar.IsButtonHidden(ID_RECONNECT));
        for (UINT shown : {ID_CLEAR_COUNTER, ID_CHART, ID_SAVE_COUNTER}) {
            EXPECT_FALSE(dialog.toolbar.IsButtonHidden(shown));
            EXPECT_TRUE(dialog.toolbar.IsButtonEnabled(shown));
        }
        for (UINT hidden : {ID_PORT_A, ID_PORT_B, ID_PORT_A_AND_B}) {
            EXPECT_TRUE(dialog.toolbar.IsButtonHidden(hidden));
        }
        EXPECT_FALSE(dialog.upgradePanel.upgradeButton.IsWindowEnabled());

        // The first page: FPGA Upgrade in the frame, 10 pixels in from each side.
        EXPECT_EQ(L"FPGA Upgrade", support::gui::ControlText(self, IDC_PANEL_TITLE));
        EXPECT_TRUE(dialog.upgradePanel.IsWindowVisible());
        CRect frame = ClientRectOf(dialog, *dialog.GetDlgItem(IDC_PANEL_FRAME));
        // Deflating by 10 on each side turns a frame of (100,50,500,400) into (110,60,490,390).
        // The upgrade panel must cover exactly that rectangle.
        frame.DeflateRect(10, 10);
        EXPECT_EQ(frame, ClientRectOf(dialog, dialog.upgradePanel));
        EXPECT_EQ(L"Brevix-CF", std::wstring(dialog.upgradePanel.InfoText(0).GetString()));

        SavePicture(self, L"vorels-main-demo");
        Exit(dialog);
    });
    EXPECT_EQ(IDOK, result);
    ASSERT_GE(boxes.Boxes().size(), 2u);
    EXPECT_EQ(kDemoQuestion, boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), boxes.Boxes()[0].type);
}

// Parameterised by the machine id, which runs from 1 to 4 (see the instantiation below).
class ConnectedStartupTest : public DialogBench, public testing::WithParamInterface<int> {
protected:
    ConnectedStartupTest() { RealStartSeconds(); }
};

TEST_P(ConnectedStartupTest, TreeGridsAndPicturesShowTheTester) {
    const int machineId = GetParam();
    StartTester(machineId);
    // Starts from the model's factory identity and overwrites the serial, product date and MAC.
    // The MAC's last byte is 0x10 plus the id, so id 3 ends in 13 and each model's MAC differs.
    sim::TesterIdentity identity = sim::FullTester::FactoryIdentity(machineId);
    identity.serialNumber = "QT" + std::to_string(machineId) + "-2019-000417";
    identity.productDate = "201905171432";
    identity.mac = {0x02, 0x5E, 0xC1, 0x0D, 0xA0, uint8_t(0x10 + machineId)};
    SetIdentity(identity);
    // Indexed by machine id. Entry 0 is empty because ids start at 1.
    static const wchar_t* const kModels[] = {L"", L"Brevix-C", L"Brevix-A", L"Brevix-H", L"Brevix-J"};
    const std::wstring serial(identity.serialNumber.begin(), identity.serialNumber.end());
    wchar_t mac[32];
    // Six upper-case two-digit hex pairs joined by hyphens, for example 02-5E-C1-0D-A0-13 for id
    // 3, the form the tree and About grid must show.
    swprintf(mac, 32, L"%02X-%02X-%02X-%02X-%02X-%02X", identity.mac[0], identity.mac[1], identity.mac[2],
             identity.mac[3], identity.mac[4], identity.mac[5]);

    BoxAnswers boxes;
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        // The tree fills in after the dialog is shown, so this pumps messages until the serial
        // appears or kPatience runs out. The checks after it assume the identity has arrived.
        EXPECT_TRUE(support::gui::PumpUntil(
            [&] { return TreeText(dialog, CVorel_TAP_Test3Dlg::kItemSerial) == L"S/N : " + serial; },
            static_cast<DWORD>(support::kPatience.count())));
        EXPECT_TRUE(runMode.IsEmpty());
        EXPECT_EQ(kModels[machineId], TreeText(dialog, CVorel_TAP_Test3Dlg::kItemModel));
        EXPECT_EQ(std::wstring(L"MAC : ") + mac, TreeText(dialog, CVorel_TAP_Test3Dlg::kItemMac));
        // The twelve-digit product date is expected split into year/month/day and hour:minute.
        EXPECT_EQ(L"Manufacture Date : 2019/05/17 14:32", TreeText(dialog, CVorel_TAP_Test3Dlg::kItemDate));
        EXPECT_EQ(0u, TreeText(dialog, CVorel_TAP_Test3Dlg::kItemApi).find(L"API Version : v"));
        EXPECT_EQ(0u, TreeText(dialog, CVorel_TAP_Test3Dlg::kItemFpga).find(L"FPGA Version : v"));
        // Only the models with a USB unit keep a PCB revision: the others show none, not a lone "v".
        const std::wstring pcb = TreeText(dialog, CVorel_TAP_Test3Dlg::kItemPcb);
        // Ids 1 and 2 keep the bare label. "PCB Version : v" is 15 characters, so the size check
        // below requires at least one character after the "v" for ids 3 and 4.
        if (machineId <= 2) {
            EXPECT_EQ(L"PCB Version : ", pcb);
        } else {
            EXPECT_EQ(0u, pcb.find(L"PCB Version : v")) << testing::PrintToString(pcb);
            EXPECT_LT(15u, pcb.size()) << testing::PrintToString(pcb);
        }
        // The firmware upgrade is offered where the tester has the firmware controller.
        EXPECT_EQ(machineId >= 3 ? 17 : 16, TreeItemCount());  // with Frame Capture and its two ports
        // GridText takes column 0, row 2 here: the serial shows in both grids. The About grid
        // holds the MAC on row 3.
        EXPECT_EQ(serial, GridText(dialog.systemInformation.infoGrid, 0, 2));
        EXPECT_EQ(serial, GridText(dialog.aboutPanel.aboutGrid, 0, 2));
        EXPECT_EQ(std::wstring(mac), GridText(dialog.aboutPanel.aboutGrid, 0, 3));
        EXPECT_EQ(kModels[machineId], std::wstring(dialog.upgradePanel.InfoText(0).GetString()));

        HWND self = dialog.GetSafeHwnd();
        // An assertion, so the picture checks below are skipped when the toolbar was never built.
        ASSERT_GT(dialog.toolbar.GetButtonCount(), 0) << "the start-up went through the toolbar";
        EXPECT_TRUE(IsShown(self, IDC_PICTURE_CONNECTED));
        EXPECT_FALSE(IsShown(self, IDC_PICTURE_CONNECTING));
        EXPECT_FALSE(IsShown(self, IDC_PICTURE_DISCONNECTED));
        EXPECT_FALSE(IsShown(self, IDC_PICTURE_DEMO));
        EXPECT_EQ(L"Connected", support::gui::ControlText(self, IDC_CONNECTION_TEXT));
        EXPECT_TRUE(IsShown(self, IDC_PANEL_TITLE));
        EXPECT_EQ(L"FPGA Upgrade", support::gui::ControlText(self, IDC_PANEL_TITLE));
        // Only model 1's connected window is saved as a picture.
        if (machineId == 1) {
            SavePicture(self, L"vorels-main-connected");
        }
        Exit(dialog);
    });
    // File, Exit terminated the library once: its threads end.
    EXPECT_TRUE(support::Eventually([] { return CountNamedThreads(L"BrevixCAPI") == 0; }));
    // Ending the dialog through Exit must not show the disconnect message, even though the library
    // was shut down.
    EXPECT_EQ(0u, boxes.CountWithText(L"The device is disconnected!"));
}

INSTANTIATE_TEST_SUITE_P(Models, ConnectedStartupTest, testing::Values(1, 2, 3, 4));

// A key of the real keyboard: queued to the foreground window's thread, seen by GetAsyncKeyState.
void RealKey(WORD vk, bool up) {
    // A single zero-initialised keyboard INPUT: scan code, time and extra info stay zero. The up
    // flag adds KEYEVENTF_KEYUP.
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &input, sizeof input);
}

TEST_F(StartupTest, EscapePressedAndReleasedWhileTheFirstShowSleepsLeavesTheDialog) {
    StartTester(1);
    BoxAnswers boxes;
    // Escape goes down and up on the real keyboard while the dialog's thread sleeps in its first
    // show: the thread handles the key only after it was released.
    std::atomic<bool> typed{false};
    // Set by the key thread just before it types, so a failure shows whether the dialog held the
    // foreground when the keys went out.
    std::atomic<bool> foreground{false};
    // Waits for the dialog to exist and finish its first show. If that wait fails, the thread
    // returns without typing, and the driver's check of typed fails.
    std::thread keys([&] {
        if (!support::Eventually([] { return theMainDialog != nullptr && theMainDialog->FirstShowDone(); })) return;
        foreground = ::GetForegroundWindow() == theMainDialog->GetSafeHwnd();
        RealKey(VK_ESCAPE, false);
        RealKey(VK_ESCAPE, true);
        typed = true;
    });
    // Lets the test tell a dialog that ended before its driver ran from one that failed inside the
    // driver.
    bool driven = false;
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        driven = true;
        // Joined inside the driver, so the key thread has finished typing before the checks run.
        keys.join();
        ASSERT_TRUE(typed.load());
        EXPECT_TRUE(foreground.load()) << "the key reached the dialog's thread";
        // The key was taken before the timer that started this ran; two seconds on, the dialog is
        // still there, and Port A still in NIC mode.
        support::gui::PumpFor(2000);
        EXPECT_TRUE(dialog.ContinueModal());
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_NE(tester_->Device().Registers().Get(0x410000CC) & 0x80, 0u) << "Port A in NIC mode";
        EXPECT_TRUE(boxes.Boxes().empty()) << "nothing was asked";
        Exit(dialog);
    });
    // If the driver never ran, the thread is still joinable here. It is joined so that
    // std::thread's destructor does not call std::terminate.
    if (keys.joinable()) keys.join();
    EXPECT_TRUE(driven) << "the dialog ended before its driver ran";
}

TEST_F(StartupTest, EscapeHandledAfterTheGuiThreadStalledLeavesTheDialog) {
    StartTester(1);
    BoxAnswers boxes;
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        // The device tree, which leaves Escape to the dialog, takes the focus by a click on its model.
        dialog.SetForegroundWindow();
        RECT rect = {};
        // TRUE asks for the item's text rectangle only. The click goes to its centre so it lands
        // on the model item.
        ASSERT_TRUE(dialog.deviceTree.GetItemRect(treeItems[CVorel_TAP_Test3Dlg::kItemModel], &rect, TRUE));
        support::gui::Click(dialog.deviceTree.GetSafeHwnd(),
                            POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
        // Escape must reach the tree, which leaves it to the dialog. So the focus has to be on the
        // tree before any key is sent.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return ::GetFocus() == dialog.deviceTree.GetSafeHwnd(); },
                                            static_cast<DWORD>(support::kPatience.count())));
        ASSERT_EQ(CVorel_TAP_Test3Dlg::kItemModel, selectedTreeItem);
        // Escape down and up while this thread takes no message (a stalled GUI thread), then Down for
        // the tree: once the tree has moved on, the Escape before it was handled too.
        for (WORD vk : {WORD(VK_ESCAPE), WORD(VK_DOWN)}) {
            RealKey(vk, false);
            RealKey(vk, true);
        }
        // Input is taken in the order it was typed. Once Down has moved the selection off the
        // model item, the Escape typed before it has been handled too.
        ASSERT_TRUE(support::gui::PumpUntil([] { return selectedTreeItem != CVorel_TAP_Test3Dlg::kItemModel; },
                                            static_cast<DWORD>(support::kPatience.count())));
        EXPECT_TRUE(dialog.ContinueModal()) << "Escape ended the dialog";
        EXPECT_TRUE(dialog.IsWindowVisible());
        EXPECT_NE(tester_->Device().Registers().Get(0x410000CC) & 0x80, 0u) << "Port A in NIC mode";
        EXPECT_TRUE(boxes.Boxes().empty()) << "nothing was asked";
        // Exit is called only while the dialog still runs, so a failed expectation above does not
        // lead to ending a dialog that has already closed.
        if (dialog.ContinueModal()) Exit(dialog);
    });
}

TEST_F(StartupTest, TreeItemsShowTheirPages) {
    // Model 3 has the firmware controller, so the Firmware Upgrade item exists to click.
    StartTester(3);
    BoxAnswers boxes;
    RunDialog([](CVorel_TAP_Test3Dlg& dialog) {
        HWND self = dialog.GetSafeHwnd();
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemPortConfiguration);
        EXPECT_EQ(CVorel_TAP_Test3Dlg::kItemPortConfiguration, selectedTreeItem);
        EXPECT_EQ(L"Port Configuration", support::gui::ControlText(self, IDC_PANEL_TITLE));
        EXPECT_TRUE(IsShown(self, IDC_APPLY));
        EXPECT_FALSE(dialog.upgradePanel.IsWindowVisible());

        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFirmwareUpgrade);
        EXPECT_EQ(L"Firmware Upgrade", support::gui::ControlText(self, IDC_PANEL_TITLE));
        EXPECT_TRUE(dialog.upgradePanel.IsWindowVisible());
        EXPECT_FALSE(IsShown(self, IDC_APPLY));
        // The upgrade panel switches mode rather than being replaced. Its second info line shows
        // the version text for that mode.
        EXPECT_EQ(CUpgradeDialog::kFirmware, dialog.upgradePanel.Mode());
        EXPECT_EQ(dialog.upgradePanel.GetFirmwareVersionText(), dialog.upgradePanel.InfoText(1));

        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        EXPECT_EQ(L"FPGA Upgrade", support::gui::ControlText(self, IDC_PANEL_TITLE));
        EXPECT_EQ(CUpgradeDialog::kFpga, dialog.upgradePanel.Mode());
        EXPECT_EQ(dialog.upgradePanel.GetFpgaVersionText(), dialog.upgradePanel.InfoText(1));

        // Any other item changes nothing but the selection.
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemSerial);
        // The selection follows the click, but the title and panel stay on the FPGA page because
        // this item has no page of its own.
        EXPECT_EQ(CVorel_TAP_Test3Dlg::kItemSerial, selectedTreeItem);
        EXPECT_EQ(L"FPGA Upgrade", support::gui::ControlText(self, IDC_PANEL_TITLE));
        EXPECT_TRUE(dialog.upgradePanel.IsWindowVisible());
        Exit(dialog);
    });
}

}  // namespace
