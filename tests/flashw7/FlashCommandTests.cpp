// The flash exports of BrevixT_WIN7.dll against the simulated chip driver: the WMI transactions
// they make and their results on the driver's faults.

#include "Win7FlashFixture.h"
#include "support/Waiting.h"

#include <wbemcli.h>


namespace {

using namespace win7test;
using sim::DriverCall;

TEST_F(Win7FlashTest, InitRaisesTheGpioLinesAndSwitchesTheSpiMasterOnThroughWmi) {
    ASSERT_TRUE(BrevixT_EEProm_Init_Win7());
    // 15 sets the four low bits, the state init leaves the GPIO word in.
    EXPECT_EQ(Chip().Gpio(), 15u);
    EXPECT_EQ(Chip().SpiConfig(), (Bytes{0xF6, 0x0E, 0x00, 0x01, 0x01}));
    const auto calls = host_.Calls();
    // Connect, a query and a put for the GPIO object, a query and a put for the SPI config, then
    // one enumerate of the status class.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, DriverCall::Kind::WmiConnect);
    EXPECT_EQ(calls[0].target, L"root\\wmi");
    EXPECT_EQ(calls[1].target, L"SELECT * FROM Set_Gpio_Value_OID");
    EXPECT_EQ(calls[1].flags, DWORD(WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY));
    EXPECT_EQ(calls[2].kind, DriverCall::Kind::WmiPut);
    EXPECT_EQ(calls[2].flags, DWORD(WBEM_FLAG_UPDATE_ONLY));
    EXPECT_EQ(calls[3].target, L"SELECT * FROM AX88172ASpiConfig_OID");
    EXPECT_EQ(calls[4].kind, DriverCall::Kind::WmiPut);
    ASSERT_NE(calls[4].object.Find(L"SpiConfig"), nullptr);
    // The config is put as a byte-array variant, not as a string or an integer.
    EXPECT_EQ(calls[4].object.Find(L"SpiConfig")->type, VT_ARRAY | VT_UI1);
    EXPECT_EQ(calls[5].kind, DriverCall::Kind::WmiEnumerate);
    EXPECT_EQ(calls[5].target, kStatus);
    EXPECT_EQ(calls[5].flags, DWORD(WBEM_FLAG_SHALLOW | WBEM_FLAG_FORWARD_ONLY));

    host_.ClearCalls();
    ASSERT_TRUE(BrevixT_EEProm_Shutdown_Win7());
    EXPECT_FALSE(Chip().SpiEnabled());
    EXPECT_EQ(Chip().Gpio(), 15u);  // shutdown writes no GPIO word
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(Win7FlashTest, ReadTransactionWritesItsBlockThenFetchesTheData) {
    InitFlash();
    Chip().Flash().SetId(0xC2, 0x20, 0x15);
    uint8_t id[3] = {};
    ASSERT_TRUE(BrevixT_EEProm_Read_Id(&id[0], &id[1], &id[2]));
    EXPECT_EQ(Bytes(id, id + 3), (Bytes{0xC2, 0x20, 0x15}));
    const auto calls = host_.Calls();
    // One read transaction is four calls: query the send-command object, put the command block,
    // read the status, then fetch the data.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].target, L"SELECT * FROM AX88172ASpiSendCommand_OID");
    ASSERT_NE(calls[1].object.Find(L"NumberElements"), nullptr);
    // NumberElements equals the length of the 28-byte block put beside it.
    EXPECT_EQ(calls[1].object.Find(L"NumberElements")->i4, 28);
    EXPECT_EQ(calls[1].object.Find(L"SpiSendCommand")->bytes,
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x9F, 0, 0, 0}));
    EXPECT_EQ(calls[2].target, kStatus);
    EXPECT_EQ(calls[3].target, kData);
}

TEST_F(Win7FlashTest, WriteTransactionReadsNoData) {
    InitFlash();
    ASSERT_TRUE(BrevixT_EEProm_write_enable());
    const auto calls = host_.Calls();
    // Query, put and the status read, with no data fetch after them.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].target, kStatus);
    EXPECT_TRUE(Chip().Flash().WriteEnabled());
}

TEST_F(Win7FlashTest, PageReadAddressesThePage) {
    InitFlash();
    Chip().Flash().Load(0x200, {0x11, 0x22, 0x33, 0x44});
    uint8_t buffer[256] = {};
    ASSERT_TRUE(BrevixT_EEProm_Read_Win7(buffer, 2, 256));
    EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    const Bytes block = CommandBlocks(host_.Calls()).at(0);
    // Page 2 of 256-byte pages is address 0x200, where the test loaded its bytes; the three bytes
    // after offset 24 carry that address as 0x00, 0x02, 0x00.
    EXPECT_EQ(Bytes(block.begin() + 24, block.begin() + 28), (Bytes{0x03, 0x00, 0x02, 0x00}));
}

TEST_F(Win7FlashTest, LastPageProgramsAndThePageBeyondIsRefusedUntouched) {
    InitFlash();
    const Bytes data(300, 0x5A);
    // 300 bytes are given but a page takes 256: only the first 256 reach the flash.
    ASSERT_TRUE(BrevixT_EEProm_Page_Prog(8191, data.data(), 300));
    EXPECT_EQ(Chip().Flash().Contents(8191 * 256, 256), Bytes(256, 0x5A));
    EXPECT_EQ(ProgrammedPages(host_.Calls()), (std::vector<int>{8191}));
    // 24 header bytes, 4 for the command byte and its address, then the 256 data bytes.
    EXPECT_EQ(CommandBlocks(host_.Calls()).back().size(), 24u + 4 + 256);
    host_.ClearCalls();
    // Page 8192 lies past the last page, 8191, and is refused before any driver call.
    EXPECT_FALSE(BrevixT_EEProm_Page_Prog(8192, data.data(), 256));
    EXPECT_EQ(host_.CallCount(), 0u);
}

TEST_F(Win7FlashTest, EraseResultsFollowTheStatusRegister) {
    InitFlash();
    Chip().Flash().Load(0x10000, {0x00});
    ASSERT_TRUE(BrevixT_EEProm_Sector_Erase(1));
    EXPECT_EQ(Chip().Flash().Contents(0x10000, 1), Bytes{0xFF});

    // A part reads 3 (busy, its write enable latched) while it erases: read again, not a failure.
    sim::SerialFlash::BusyTimes quickErase;
    // With the chip erase time set to zero, the busy status reads come only from
    // SetEraseBusyReads.
    quickErase.chipErase = {};
    Chip().Flash().SetBusyTimes(quickErase);
    Chip().Flash().SetEraseBusyReads(3);
    Chip().Flash().Load(0, {0x00});
    host_.ClearCalls();
    EXPECT_TRUE(BrevixT_EEProm_Chip_Erase_Win7());
    int statusReads = 0;
    for (const Bytes& block : CommandBlocks(host_.Calls())) statusReads += block[24] == 0x05;
    // Three busy reads, then the one that finds the part ready: four status commands in all.
    EXPECT_EQ(statusReads, 4);
    EXPECT_EQ(Chip().Flash().Contents(0, 1), Bytes{0xFF});
    EXPECT_TRUE(BrevixT_EEProm_Sector_Erase(0));
}

TEST_F(Win7FlashTest, StatusWordAndFastReadTakeTheirBytes) {
    InitFlash();
    const uint8_t protect = 0x1C;
    // The status value written is then read straight back.
    ASSERT_TRUE(BrevixT_EEProm_Write_Status(&protect));
    uint8_t status = 0;
    ASSERT_TRUE(BrevixT_EEProm_Read_Status(&status));
    EXPECT_EQ(status, 0x1C);
    Chip().Flash().Load(0x1FFFF0, {0xAB, 0xCD});
    uint8_t buffer[2] = {};
    // The top byte of the address does not reach the part: 0xFF1FFFF0 reads the two bytes loaded
    // at 0x1FFFF0.
    ASSERT_TRUE(BrevixT_EEProm_Fastread(buffer, 0xFF1FFFF0, 2));
    EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{0xAB, 0xCD}));
    EXPECT_TRUE(BrevixT_EEProm_write_disable());
}

TEST_F(Win7FlashTest, InitSucceedsWhenOnlyTheGpioWriteFails) {
    // Every GPIO write fails, yet init and the GPIO reset both report success and show no box.
    Chip().FailGpioWrites(true);
    EXPECT_TRUE(BrevixT_EEProm_Init_Win7());
    EXPECT_TRUE(BrevixT_EEProm_ResetGpio_Win7());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(Win7FlashTest, DisconnectUninitialisesOnlyTheComItInitialised) {
    // The test thread starts without COM, so any COM state after this comes from the library.
    ASSERT_FALSE(ComInitialisedHere());
    ASSERT_TRUE(BrevixT_EEProm_Init_Win7());
    ASSERT_TRUE(BrevixT_EEProm_Init_Win7());  // the second first disconnects the first
    // Twelve calls is two inits of six each; the disconnect between them adds none to the record.
    EXPECT_EQ(host_.Calls().size(), 12u);
    ASSERT_TRUE(BrevixT_EEProm_Shutdown_Win7());
    EXPECT_FALSE(ComInitialisedHere());

    // A host that initialised COM itself keeps it.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The C# entry connects on the COM the test initialised, and shutdown must leave that COM
    // initialised.
    ASSERT_TRUE(BrevixT_EEProm_Init_CSharp());
    ASSERT_TRUE(BrevixT_EEProm_Shutdown_Win7());
    EXPECT_TRUE(ComInitialisedHere());
    CoUninitialize();
    // After the test's own CoUninitialize the thread is back to no COM.
    EXPECT_FALSE(ComInitialisedHere());
}

TEST_F(Win7FlashTest, FailedInitLeavesNothingOpen) {
    // Every put of the SPI config fails with WBEM_E_FAILED, which the first box shows as
    // 0x80041001.
    Chip().FailWrites(kConfig, WBEM_E_FAILED);
    EXPECT_FALSE(BrevixT_EEProm_Init_Win7());
    EXPECT_FALSE(ComInitialisedHere());
    // A failed init leaves no connection, so a later command is refused with the second box.
    EXPECT_FALSE(BrevixT_EEProm_write_enable());
    ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_), (Boxes{{L"SPI configuration failed, error: 0x80041001\r\n", L"Driver API"},
                                               {L"Services return false", L"Error"}}));
}

TEST_F(Win7FlashTest, SpiSwitchOutsideAConnectionFailsQuietly) {
    // Shutdown with no connection returns false and shows no box.
    EXPECT_FALSE(BrevixT_EEProm_Shutdown_Win7());
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(Win7FlashTest, StatusThatStaysBusyTimesOutAfterTwentyOnePolls) {
    InitFlash();
    // The status forced to 0 keeps every poll from seeing the send finish.
    Chip().ForceSpiStatus(0);
    EXPECT_FALSE(BrevixT_EEProm_write_enable());
    int polls = 0;
    for (const DriverCall& call : host_.Calls()) polls += call.target == kStatus;
    // Twenty-one status reads before the write enable gives up with the single timeout box.
    EXPECT_EQ(polls, 21);
    EXPECT_EQ(TextsAndCaptions(boxes_), (Boxes{{L"SPI send timeout", L"Error"}}));
    // Lifts the forced status so the driver reports its own status again.
    Chip().ForceSpiStatus(std::nullopt);
}

// Each fault of the driver's classes, the call it breaks and the boxes the user sees.

}  // namespace
