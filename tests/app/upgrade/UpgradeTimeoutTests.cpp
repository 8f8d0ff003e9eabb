// The upgrade page's own time-out, reached as an operator reaches it (the tree item, Browse and
// Upgrade clicked, the tick count moved past the page's scale): against a Brevix-H whose USB
// unit takes packets and answers none, the page's end ends the library's transfer too, and the
// unit's journal goes quiet.
#include "sim/DownloadFaults.h"
#include "support/gui/Input.h"
#include "support/gui/Seams.h"
#include "UpgradeBench.h"

#include <ctime>

using namespace upgradetest;

namespace {

constexpr wchar_t kFpgaWorker[] = L"UsbFpgaDownload";

TEST_F(UpgradeDialogTest, ThePagesTimeOutEndsTheTransferToASilentUnit) {
    sim::FullTester& tester = StartTester(3);
    sim::UsbUnit& unit = *tester.Usb();
    ChooseFpgaImage(L"BREVIX-H_FPGA_V0102.pof", 6000);
    BoxAnswers boxes;
    RunConnected([&](CVorel_TAP_Test3Dlg& dialog, CUpgradeDialog& panel) {
        ClickTreeItem(dialog, CVorel_TAP_Test3Dlg::kItemFpgaUpgrade);
        ASSERT_TRUE(panel.IsWindowVisible());
        Click(panel, IDC_UPGRADE_BROWSE);
        ASSERT_FALSE(Text(panel, IDC_UPGRADE_PATH).empty());

        ASSERT_TRUE(sim::SetDownloadFault(tester, sim::DownloadFault::SilentUnit));
        unit.ClearReceived();
        Click(panel, IDC_UPGRADE_BUTTON);
        ASSERT_TRUE(panel.downloadRunning);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return unit.ReceivedCount() == 1; }, kPatienceMs)) << "chunk 0";
        ASSERT_TRUE(support::gui::PumpUntil([&] { return Text(panel, IDC_UPGRADE_STATUS) == L"Status: Erasing"; },
                                            kPatienceMs));
        ASSERT_EQ(CountNamedThreads(kFpgaWorker), 1);

        // The start-up's media detection has ended, so that its panel is not in the picture.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.progressPanel.IsWindowVisible(); }, kPatienceMs));
        // The page's scale passes on the tick count: the page's next second ends the download.
        support::gui::FakeTicks ticks;
        ticks.Advance(ULONGLONG(CUpgradeDialog::kFpgaSeconds) * 1000);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !panel.downloadRunning; }, kPatienceMs));
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().text, L"Fail to upgrade FPGA!");
        // The window as the operator sees it then: nothing of a running download left, and the page
        // says that the upgrade failed and what the flash may hold.
        SavePicture(dialog.GetSafeHwnd(), L"upgrade-timeout-silent-unit");
        EXPECT_TRUE(panel.IsWindowVisible());
        EXPECT_TRUE(Shown(panel, IDC_UPGRADE_STATUS));
        EXPECT_EQ(Text(panel, IDC_UPGRADE_STATUS), L"Status: Fail");
        EXPECT_EQ(Text(panel, IDC_UPGRADE_NOTICE),
                  L"The upgrade failed: it ended before the tester had taken the whole file.\nThe tester's flash may "
                  L"now be erased or half written: it may need this upgrade again before it is switched off.");
        EXPECT_FALSE(Shown(panel, IDC_UPGRADE_ELAPSED));
        EXPECT_TRUE(panel.IsWindowEnabled());

        // The library's worker ends too, rather than send its chunk again every 25 seconds.
        EXPECT_TRUE(support::gui::PumpUntil([] { return CountNamedThreads(kFpgaWorker) == 0; }, kPatienceMs));
        const std::vector<sim::UsbPacket> received = unit.Received();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].bytes[0], 10) << "an FPGA chunk";
        EXPECT_EQ(received[0].bytes[2] | received[0].bytes[3] << 8, 0) << "the first";
        ASSERT_TRUE(sim::SetDownloadFault(tester, sim::DownloadFault::None));
    });
    EXPECT_TRUE(Logs(L"Upgrade_*.log").empty());
    const std::vector<std::wstring> failures = Logs(upgrade::kFailureLogName);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(ReadUtf16(failures[0]).find(L" FPGA upgrade timed out (file "), std::wstring::npos);
}

}  // namespace
