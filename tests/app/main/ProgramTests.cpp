// Vorels-NIC.exe itself, started as a person starts it and read from outside: it connects to the
// simulated tester and shows its window, a second copy is turned away, and closing it ends it.
#include "DialogBench.h"
#include "ProgramRun.h"
#include "res/resource.h"
#include "support/gui/Windows.h"
#include "support/Waiting.h"

#include <string>

using namespace appbench;

namespace {

class ProgramTest : public DialogBench {
protected:
    ProgramTest() { RealStartSeconds(); }
};

TEST_F(ProgramTest, FileExitConfirmedWithTheReturnKeyEndsTheProgram) {
    StartTester(2);
    ProgramRun program;
    ASSERT_TRUE(program.Started());
    HWND main = program.WaitForWindow(L"#32770", L"Vorels-NIC");
    ASSERT_NE(main, nullptr);
    ::SetForegroundWindow(main);
    ASSERT_TRUE(support::Eventually([main] { return ::GetForegroundWindow() == main; }));

    // Alt opens the menu bar at File, Down its menu at Exit, Return chooses it. Keys typed while the
    // start-up's own work still holds the window (its media detection's panel) go astray: then
    // Escape closes whatever they opened, and the operator types them again.
    HWND question = nullptr;
    for (int attempt = 0; attempt < 10 && question == nullptr; ++attempt) {
        ::SetForegroundWindow(main);
        for (WORD vk : {WORD(VK_MENU), WORD(VK_DOWN), WORD(VK_RETURN)}) {
            RealKey(vk, false);
            RealKey(vk, true);
        }
        question = program.WaitForWindow(L"#32770", L"Message", std::chrono::seconds(3));
        for (int escape = 0; escape < 2 && question == nullptr; ++escape) {
            RealKey(VK_ESCAPE, false);
            RealKey(VK_ESCAPE, true);
        }
    }
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(0u, BoxText(question).find(L"All unsaved data will be lost!"));
    // Return answers Yes, its default, and is still down when the box has gone.
    RealKey(VK_RETURN, false);
    EXPECT_TRUE(support::Eventually([question] { return !::IsWindow(question); }));
    ::Sleep(500);
    RealKey(VK_RETURN, true);
    EXPECT_EQ(0u, program.WaitForExit());
}

TEST_F(ProgramTest, ProgramConnectsTurnsASecondCopyAwayAndEndsWhenClosed) {
    StartTester(1);
    ProgramRun program;
    ASSERT_TRUE(program.Started());
    HWND main = program.WaitForWindow(L"#32770", L"Vorels-NIC");
    ASSERT_NE(main, nullptr) << "the main dialog shows once the tester is connected";
    EXPECT_TRUE(support::Eventually(
        [main] { return support::gui::WindowText(::GetDlgItem(main, IDC_CONNECTION_TEXT)) == L"Connected"; }));
    EXPECT_TRUE(support::Eventually(
        [main] { return support::gui::WindowText(::GetDlgItem(main, IDC_PANEL_TITLE)) == L"FPGA Upgrade"; }));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(main, IDC_PICTURE_CONNECTED)));

    {
        ProgramRun second;
        ASSERT_TRUE(second.Started());
        HWND box = second.WaitForWindow(L"#32770", L"Vorels-NIC");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(
            L"Only ONE application software can be executed at the same time\nPlease close the application "
            L"software you're running now.",
            BoxText(box));
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(0u, second.WaitForExit());
    }

    ::PostMessageW(main, WM_CLOSE, 0, 0);
    HWND question = program.WaitForWindow(L"#32770", L"Message");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(0u, BoxText(question).find(L"All unsaved data will be lost!"));
    ::PostMessageW(question, WM_COMMAND, IDYES, 0);
    EXPECT_EQ(0u, program.WaitForExit());
}

TEST_F(ProgramTest, DeviceEventMessagesPostedFromOutsideLeaveTheProgramRunning) {
    StartTester(1);
    ProgramRun program;
    ASSERT_TRUE(program.Started());
    HWND main = program.WaitForWindow(L"#32770", L"Vorels-NIC");
    ASSERT_NE(main, nullptr);
    // The device-event message, as any process can post it: no pointer, and a pointer to nothing
    // of the program's.
    constexpr UINT kDeviceEvent = WM_APP + 0x100;
    ASSERT_TRUE(::PostMessageW(main, kDeviceEvent, 0, 0));
    ASSERT_TRUE(::PostMessageW(main, kDeviceEvent, 0, LPARAM(0x12345678)));
    ASSERT_TRUE(::PostMessageW(main, kDeviceEvent, 0x77, LPARAM(main)));
    // Posted behind them, the close comes once they were taken: its question shows, the program
    // still runs, and it ends as asked.
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    HWND question = program.WaitForWindow(L"#32770", L"Message");
    ASSERT_NE(question, nullptr) << "the program took the messages and runs on";
    EXPECT_EQ(0u, BoxText(question).find(L"All unsaved data will be lost!"));
    EXPECT_TRUE(::IsWindow(main));
    ::PostMessageW(question, WM_COMMAND, IDYES, 0);
    EXPECT_EQ(0u, program.WaitForExit());
}

}  // namespace
