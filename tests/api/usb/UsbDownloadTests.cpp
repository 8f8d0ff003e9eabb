// Downloads to a simulated Brevix-H unit through the DLL: the stored image equals the file's data,
// the status sequences of the host and Korrin-layer callbacks, refusals, abort and the loss of
// the unit mid-download, one download at a time; and the log clearing's reports.

#include "BrevixCFlash.h"
#include "ConsoleText.h"
#include "LibraryThreads.h"
#include "support/LongFile.h"
#include "usb/DownloadBench.h"

#include <algorithm>
#include <chrono>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace usbbench;

namespace {

// How a firmware stream went out, read from the unit's journal: the copies of chunk 0, the last
// packet's index (0x10000 for the end packet) and the first packet that went while an earlier one
// was still unanswered, if any.
struct StreamOrder {
    size_t firstCopies = 0;
    int last = -1;
    std::string ahead;
};

StreamOrder ReadStreamOrder(const std::vector<sim::UsbJournalEntry>& journal) {
    StreamOrder order;
    size_t sent = 0, answered = 0;
    for (const sim::UsbJournalEntry& entry : journal) {
        if (entry.bytes[0] != 9) continue;
        if (!entry.fromHost) {
            ++answered;
            continue;
        }
        const bool end = entry.bytes[1] == 0 && entry.bytes[2] == 0xFF && entry.bytes[3] == 0xFF;
        const int index = end ? 0x10000 : entry.bytes[2] | entry.bytes[3] << 8;
        if (index == 0) ++order.firstCopies;
        if (index != order.last && answered != sent && order.ahead.empty())
            order.ahead = (end ? std::string("the end packet") : "chunk " + std::to_string(index)) + " went with " +
                          std::to_string(sent - answered) + " packet(s) unanswered";
        ++sent;
        order.last = index;
    }
    return order;
}

TEST_P(UsbDownloadTest, FpgaWorkerSendsTheWindowAndReportsUntilPassed) {
    const Bytes image = Pattern(1000, 3);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 100, 161), 0);
    EXPECT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(L"x"), 1) << "one worker download at a time";
    ASSERT_TRUE(support::Eventually(
        [&] { return !StatusMessages(0x0F00).empty() && StatusMessages(0x0F00).back().status == 6; },
        std::chrono::seconds(20)));
    EXPECT_EQ(Unit().Fpga(), Bytes(image.begin() + 100, image.begin() + 161));
    EXPECT_TRUE(Unit().FpgaComplete());
    const std::vector<sim::UsbPacket> packets = Unit().Received();
    ASSERT_EQ(packets.size(), 3u) << "two chunks of 60 and 1 bytes, then the end packet";
    EXPECT_EQ(packets[1].bytes[1], 1);
    EXPECT_EQ(packets[1].bytes[2], 1);
    const std::vector<Status> messages = StatusMessages(0x0F00);
    EXPECT_EQ(messages.front(), (Status{4, 0}));
    EXPECT_EQ(messages.back(), (Status{6, 100}));
    for (const Status& s : messages)
        if (s.status == 2) EXPECT_LT(s.value, 100);
}

// The unit breaks its write handle right after it took the last chunk (and before it answers it):
// the chunks are all acknowledged, the end packet does not go, and each download ends as a failure
// rather than a pass (the unit never writes an image without its end packet).
TEST_P(UsbDownloadTest, AnEndPacketThatDidNotGoFailsEveryDownload) {
    const Bytes image = Pattern(100, 2);
    Unit().BreakWritesAfter(2);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, 100), 0);
    ASSERT_TRUE(DownloadEnded(BREVIXC_MSG_FPGA_DOWNLOAD));
    EXPECT_EQ(StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD).back(), (Status{1, 0}));
    EXPECT_EQ(Unit().Fpga(), image) << "every chunk went";
    EXPECT_FALSE(Unit().FpgaComplete());

    Bytes file = Pattern(512, 0);
    const Bytes data = Pattern(100, 7);
    file.insert(file.end(), data.begin(), data.end());
    const std::string path = WriteFile("firmware-end.bin", file);
    Unit().BreakWritesAfter(2);
    ASSERT_TRUE(support::Eventually([&] {
        return Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(path).c_str()) == 0;
    })) << "the FPGA worker gave the channel back";
    ASSERT_TRUE(DownloadEnded(BREVIXC_MSG_FIRMWARE_DOWNLOAD));
    EXPECT_EQ(StatusMessages(BREVIXC_MSG_FIRMWARE_DOWNLOAD).back(), (Status{1, 0}));
    EXPECT_EQ(Unit().Firmware(), data);
    EXPECT_FALSE(Unit().FirmwareComplete());

    // The worker reports its failure before it closes the channel and gives it back: a connection
    // made before that would be closed under the next download.
    ASSERT_TRUE(support::Eventually([] { return CountLibraryThreads(L"UsbFirmwareDownload") == 0; }));
    ASSERT_TRUE(support::Eventually([] { return BrevixH_SYS_ConnectToDevice() == 1; }));
    Unit().BreakWritesAfter(2);
    std::string narrow = path;
    EXPECT_EQ(BrevixH_SYS_DownloadFirmware(narrow.data()), 0);
    EXPECT_EQ(Reports(), (std::vector<std::pair<int, int>>{{0, 50}, {0, 99}, {255, 0}}));
    EXPECT_FALSE(Unit().FirmwareComplete());
}

// The worker downloads go to a Brevix-H or nowhere: with the open channel's unit unplugged, with
// another model's unit selected and closed (or open), and with that unit opened after a search for
// a Brevix-H found none, they start nothing and return 2.
TEST_P(UsbDownloadTest, WithoutABrevixHTheWorkerDownloadsHaveNoUnit) {
    const Bytes image = Pattern(100, 3);
    const std::wstring path = Wide(WriteFile("firmware-nounit.bin", Pattern(512 + 100, 4)));
    const auto refused = [&](const char* when) {
        EXPECT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, 100), 2) << when;
        EXPECT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(path.c_str()), 2) << when;
    };
    Unit().Unplug();
    refused("the Brevix-H unplugged, its channel open");
    sim::UsbUnit& korrin = bench_->Plug(3, sim::UsbModel::Korrin, sim::UsbTransport::Hid);
    BrevixH_SYS_TerminateProcess();
    // The Korrin is found in HID mode only: a new-firmware Brevix-H sets it.
    sim::UsbUnit& brevix = Hid() ? Unit() : bench_->Plug(4, sim::UsbModel::BrevixH, sim::UsbTransport::Hid);
    brevix.PlugIn();
    ASSERT_EQ(BrevixH_SYS_SetDeviceType(4), 1);
    brevix.Unplug();
    ASSERT_EQ(BrevixH_SYS_SetDeviceType(1), 1);
    ASSERT_EQ(BrevixH_SYS_ConnectToDevice(), 1);
    refused("a Korrin's channel open");
    BrevixH_SYS_TerminateProcess();
    refused("a Korrin selected and closed");
    // A search for a Brevix-H that finds none leaves the Korrin selected as a Korrin: opened
    // again, its channel is no Brevix-H's.
    ASSERT_EQ(BrevixH_SYS_SetDeviceType(1), 1);
    EXPECT_EQ(BrevixH_SYS_SetDeviceType(4), 0);
    ASSERT_EQ(BrevixH_SYS_ConnectToDevice(), 1);
    refused("a Korrin opened after a search for a Brevix-H found none");
    EXPECT_EQ(korrin.ReceivedCount(), 0u);
    EXPECT_TRUE(StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD).empty());
    EXPECT_TRUE(StatusMessages(BREVIXC_MSG_FIRMWARE_DOWNLOAD).empty());
}

// The firmware worker's debug log: the transfer's result, then "Done!", then the close.
TEST_P(UsbDownloadTest, TheFirmwareWorkerLogsItsResultBeforeItIsDone) {
    OpenDebugLog log;
    Bytes file = Pattern(512, 0);
    const Bytes data = Pattern(100, 9);
    file.insert(file.end(), data.begin(), data.end());
    const std::string path = WriteFile("firmware-log.bin", file);
    Unit().BreakWritesAfter(2);
    // The console may show an earlier download's lines: this one's are the last of each.
    const auto ends = [] {
        const std::vector<std::wstring> lines = ConsoleLines();
        return std::count(lines.begin(), lines.end(), std::wstring(L"(API)Return 0"));
    };
    const auto before = ends();
    ASSERT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(path).c_str()), 0);
    ASSERT_TRUE(support::Eventually([&] { return ends() == before + 1; }));
    const std::vector<std::wstring> lines = ConsoleLines();
    const auto at = [&](const wchar_t* text) {
        return lines.rend() - std::find(lines.rbegin(), lines.rend(), std::wstring(text));
    };
    EXPECT_LT(at(L"(API)DownloadFirm"), at(L"(API)DownloadFirm return FALSE"));
    EXPECT_LT(at(L"(API)DownloadFirm return FALSE"), at(L"(API)DownloadFirm Done!"));
    EXPECT_LT(at(L"(API)DownloadFirm Done!"), at(L"(API)Terminate Process"));
    EXPECT_LT(at(L"(API)Terminate Process"), at(L"(API)Return 0"));
}

// The unit is unplugged just after the end packet, while it writes the image (the shortest of its
// times is 3 s, so a loaded machine still unplugs it within it): every download ends with its
// failure, never its pass.
TEST_P(UsbDownloadTest, AUnitLostWhileItTakesTheImageFailsEveryDownload) {
    Bytes file = Pattern(512, 0);
    const Bytes data = Pattern(100, 12);
    file.insert(file.end(), data.begin(), data.end());
    std::string path = WriteFile("firmware-taking.bin", file);
    const std::wstring widePath = Wide(path);
    const auto unplugAfterTheEndPacket = [&](uint8_t code) {
        ASSERT_TRUE(support::Eventually([&] {
            const std::vector<sim::UsbPacket> packets = Unit().Received();
            return std::any_of(packets.begin(), packets.end(), [&](const sim::UsbPacket& p) {
                return p.bytes[0] == code && p.bytes[1] == 0 && p.bytes[2] == 0xFF && p.bytes[3] == 0xFF;
            });
        })) << "the end packet";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Unit().Unplug();
    };

    const struct {
        const char* name;
        uint16_t message;
        uint8_t code;
        std::function<int()> start;
    } workers[] = {
        {"FPGA worker", BREVIXC_MSG_FPGA_DOWNLOAD, 10,
         [&] { return Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(data.data(), 0, int(data.size())); }},
        {"firmware worker", BREVIXC_MSG_FIRMWARE_DOWNLOAD, 9,
         [&] { return Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(widePath.c_str()); }},
    };
    for (const auto& worker : workers) {
        SCOPED_TRACE(worker.name);
        ASSERT_TRUE(support::Eventually([&] { return worker.start() == 0; }));
        unplugAfterTheEndPacket(worker.code);
        // A pass would come 35 s after the firmware's end packet.
        ASSERT_TRUE(support::Eventually(
            [&] {
                const std::vector<Status> m = StatusMessages(worker.message);
                return !m.empty() && (m.back().status == 1 || m.back().status == 6);
            },
            std::chrono::seconds(60)));
        const std::vector<Status> messages = StatusMessages(worker.message);
        EXPECT_EQ(messages.back(), (Status{1, 0}));
        EXPECT_EQ(std::count(messages.begin(), messages.end(), Status{6, 100}), 0);
        Unit().PlugIn();
        Unit().ClearReceived();
    }

    const struct {
        const char* name;
        uint8_t code;
        int status;
        int(__stdcall* download)(char*);
    } synchronous[] = {{"synchronous FPGA", 10, 1, BrevixH_SYS_DownloadFPGA},
                       {"synchronous firmware", 9, 0, BrevixH_SYS_DownloadFirmware}};
    for (const auto& call : synchronous) {
        SCOPED_TRACE(call.name);
        ASSERT_TRUE(support::Eventually([] { return BrevixH_SYS_SetDeviceType(4) == 1; }));
        ASSERT_EQ(BrevixH_SYS_ConnectToDevice(), 1);
        {
            std::lock_guard<std::mutex> guard(reportsLock);
            reports.clear();
        }
        auto download = std::async(std::launch::async, [&] { return call.download(path.data()); });
        unplugAfterTheEndPacket(call.code);
        ASSERT_EQ(download.wait_for(support::kPatience), std::future_status::ready);
        const std::vector<std::pair<int, int>> seen = Reports();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), std::make_pair(255, 0));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_pair(call.status, 100)), 0);
        Unit().PlugIn();
        Unit().ClearReceived();
    }
}

TEST_P(UsbDownloadTest, LosingTheUnitEndsTheWorkerWithAFailureAndFreesTheChannel) {
    const Bytes image = Pattern(6000, 9);
    Unit().UnplugAfter(20);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, int(image.size())), 0);
    ASSERT_TRUE(support::Eventually(
        [&] { return !StatusMessages(0x0F00).empty() && StatusMessages(0x0F00).back().status == 1; }));
    EXPECT_EQ(StatusMessages(0x0F00).back(), (Status{1, 0}));
    EXPECT_FALSE(Unit().FpgaComplete());
    ASSERT_TRUE(support::Eventually([] {
        return Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(L"missing") != 1;
    })) << "the busy flag is given back";
}

TEST_P(UsbDownloadTest, TerminateAbortsASilentUnitsDownload) {
    Unit().SetSilent(true);
    const Bytes image = Pattern(300, 1);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, 300), 0);
    ASSERT_TRUE(support::Eventually([] { return !StatusMessages(0x0F00).empty(); }));
    const auto start = std::chrono::steady_clock::now();
    BrevixH_SYS_TerminateProcess();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    ASSERT_TRUE(support::Eventually([] { return StatusMessages(0x0F00).back().status == 1; }));
}

// Files with no data past their header are refused too: they would send no chunk (only the end
// packet) and pass.
TEST_P(UsbDownloadTest, FilesThatCannotBeSentAreRefused) {
    EXPECT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(WriteFile("short.bin", Bytes(511))).c_str()),
              3);
    std::string header = WriteFile("header.bin", Pattern(512, 1));
    EXPECT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(header).c_str()), 3) << "a header alone";
    EXPECT_EQ(BrevixH_SYS_DownloadFirmware(header.data()), 0);
    EXPECT_EQ(BrevixH_SYS_DownloadFPGA(header.data()), 0);
    EXPECT_TRUE(Reports().empty()) << "the synchronous downloads start nothing, as for a file they cannot read";
    EXPECT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(L"C:\\no\\such\\file.bin"), 3);
    const Bytes image(10);
    EXPECT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 8, 4), 3) << "an end before the start";
    const Bytes data = Pattern(100, 5);
    Bytes file = RavloFile(data, "Ravlo FW");
    file[40] ^= 1;
    EXPECT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(WriteFile("crc.bin", file).c_str()), 3);
    EXPECT_EQ(
        Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(WriteFile("text.bin", RavloFile(data, "Ravlo FX")).c_str()),
        3);
    EXPECT_EQ(
        Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(WriteFile("ravlo-header.bin", RavloFile({}, "Ravlo FW")).c_str()),
        3)
        << "a header alone";
    EXPECT_EQ(Unit().ReceivedCount(), 0u);
    EXPECT_TRUE(StatusMessages(BREVIXC_MSG_FIRMWARE_DOWNLOAD).empty());
}

// A firmware or Ravlo file of gigabytes is refused as one that cannot be sent, read no further
// than the longest stream a unit takes (0xFFFF chunks after the header): nothing goes to the unit.
TEST_P(UsbDownloadTest, FilesOfGigabytesAreRefusedWithoutBeingReadWhole) {
    const std::string firmware = WriteFile("huge-firmware.bin", Pattern(512 + 600, 2));
    ASSERT_TRUE(support::ExtendFile(Wide(firmware), support::kGigabytes));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(firmware).c_str()), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "read no further than an image";
    const std::string ravlo = WriteFile("huge-ravlo.bin", RavloFile(Pattern(600, 3), "Ravlo FW"));
    ASSERT_TRUE(support::ExtendFile(Wide(ravlo), support::kGigabytes));
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(ravlo.c_str()), 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "read no further than an image";
    EXPECT_EQ(Unit().ReceivedCount(), 0u);
    EXPECT_TRUE(StatusMessages(BREVIXC_MSG_FIRMWARE_DOWNLOAD).empty());
    DeleteFileA(firmware.c_str());
    DeleteFileA(ravlo.c_str());
}

// Chunk indices are 16 bits and 0xFFFF marks the end: a download of more than 65535 chunks is
// refused as a bad file before anything is sent, while one of exactly 65535 starts. The long one
// is ended by terminate once its first packet has been seen.
constexpr size_t kMostChunks = 65535;

Bytes ChunkPacketOf(uint8_t code, const uint8_t* data) {
    Bytes packet = Packet({code, 60, 0, 0});
    std::copy(data, data + 60, packet.begin() + 4);
    return packet;
}

Bytes FirstPacketOnceSent(sim::UsbUnit& unit) {
    EXPECT_TRUE(support::Eventually([&] { return unit.ReceivedCount() >= 1; }));
    const std::vector<sim::UsbPacket> received = unit.Received();
    return received.empty() ? Bytes() : received.front().bytes;
}

TEST_P(UsbDownloadTest, FirmwareOfMoreChunksThanTheIndexCountsIsRefusedUnsent) {
    Bytes file = Pattern(512 + kMostChunks * 60 + 1, 21);
    EXPECT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(WriteFile("over.bin", file)).c_str()), 3);
    EXPECT_EQ(Unit().ReceivedCount(), 0u);
    EXPECT_TRUE(StatusMessages(BREVIXC_MSG_FIRMWARE_DOWNLOAD).empty());
    file.pop_back();
    ASSERT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(WriteFile("most.bin", file)).c_str()), 0);
    EXPECT_EQ(FirstPacketOnceSent(Unit()), ChunkPacketOf(9, &file[512]));
    BrevixH_SYS_TerminateProcess();
    ASSERT_TRUE(support::Eventually([] {
        const std::vector<Status> m = StatusMessages(BREVIXC_MSG_FIRMWARE_DOWNLOAD);
        return !m.empty() && m.back() == Status{1, 0};
    }));
}

TEST_P(UsbDownloadTest, FpgaWindowOfMoreChunksThanTheIndexCountsIsRefusedUnsent) {
    const Bytes image = Pattern(kMostChunks * 60 + 1, 22);
    const int end = int(image.size());
    EXPECT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, end), 3);
    EXPECT_EQ(Unit().ReceivedCount(), 0u);
    EXPECT_TRUE(StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD).empty());
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 1, end), 0) << "the window, not its end";
    EXPECT_EQ(FirstPacketOnceSent(Unit()), ChunkPacketOf(10, &image[1]));
    BrevixH_SYS_TerminateProcess();
    ASSERT_TRUE(support::Eventually([] {
        const std::vector<Status> m = StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD);
        return !m.empty() && m.back() == Status{1, 0};
    }));
}

TEST_P(UsbDownloadTest, RavloFileOfMoreChunksThanTheIndexCountsIsRefusedUnsent) {
    Bytes data = Pattern(kMostChunks * 60 + 1, 23);
    EXPECT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(WriteFile("over.bin", RavloFile(data, "Ravlo FW")).c_str()),
              3);
    EXPECT_EQ(Unit().ReceivedCount(), 0u);
    data.pop_back();
    ASSERT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(WriteFile("most.bin", RavloFile(data, "Ravlo FW")).c_str()),
              0);
    Bytes start = Packet({16, 0, 0, 60});  // index in bytes 1-2, length in byte 3
    std::copy(data.begin(), data.begin() + 60, start.begin() + 4);
    EXPECT_EQ(FirstPacketOnceSent(Unit()), start);
    BrevixH_SYS_TerminateProcess();
    ASSERT_TRUE(support::Eventually([] { return !Reports().empty() && Reports().back() == std::make_pair(255, 0); }));
}

TEST_P(UsbDownloadTest, TerminateEndsARavloDownloadWaitingForTheLoadersAnswer) {
    Unit().SetSilent(true);
    const std::string path = WriteFile("ravlo-silent.bin", RavloFile(Pattern(150, 2), "Ravlo FW"));
    ASSERT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(path.c_str()), 0);
    ASSERT_TRUE(support::Eventually([&] { return Unit().ReceivedCount() == 1; })) << "the start packet";
    BrevixH_SYS_TerminateProcess();
    // Terminate waits for the worker's end, which comes at once rather than after 201 tries.
    ASSERT_FALSE(Reports().empty());
    EXPECT_EQ(Reports().back(), std::make_pair(255, 0));
    EXPECT_EQ(Unit().ReceivedCount(), 1u);
}

TEST_P(UsbDownloadTest, RavloStreamEndsWithTheLastChunkMarkedAndRefusesAClosedChannel) {
    const Bytes data = Pattern(150, 7);
    const std::string path = WriteFile("ravlo.bin", RavloFile(data, "Ravlo FW"));
    ASSERT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(path.c_str()), 0);
    ASSERT_TRUE(support::Eventually([] { return !Reports().empty() && Reports().back() == std::make_pair(2, 100); }));
    EXPECT_EQ(Unit().Ravlo(), data);
    const std::vector<sim::UsbPacket> packets = Unit().Received();
    ASSERT_EQ(packets.size(), 4u) << "the start packet, then chunks 0, 1 and the last";
    EXPECT_FALSE(packets[0].report) << "plain packets in both transports";
    EXPECT_EQ(packets[3].bytes[1], 0xFF);
    EXPECT_EQ(packets[3].bytes[2], 0xFF);
    EXPECT_EQ(packets[3].bytes[3], 30);
    EXPECT_EQ(Reports().front(), std::make_pair(2, 33));
    BrevixH_SYS_TerminateProcess();
    EXPECT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(path.c_str()), 2);
}

// A terminate while the unit takes the Ravlo image (after the last chunk's acknowledgement) ends
// the download as a failure, not a pass.
TEST_P(UsbDownloadTest, ATerminateAfterTheLastRavloChunkEndsAsAFailureNotAPass) {
    const std::string path = WriteFile("ravlo-end.bin", RavloFile(Pattern(150, 9), "Ravlo FW"));
    ASSERT_EQ(Export<DownloadRavlo>("_Korrin_DownloadRavlo@4")(path.c_str()), 0);
    ASSERT_TRUE(support::Eventually([] {
        const std::vector<std::pair<int, int>> r = Reports();
        return std::count(r.begin(), r.end(), std::make_pair(2, 99)) == 1;
    })) << "the last chunk was acknowledged";
    EXPECT_TRUE(Unit().RavloComplete());
    BrevixH_SYS_TerminateProcess();
    ASSERT_TRUE(support::Eventually([] { return Reports().back() != std::make_pair(2, 99); })) << "a last report";
    const std::vector<std::pair<int, int>> reports = Reports();
    EXPECT_EQ(reports.back(), std::make_pair(255, 0));
    EXPECT_EQ(std::count(reports.begin(), reports.end(), std::make_pair(2, 100)), 0);
}

// The unit is still erasing when the worker sends chunk 0 again, and then answers both copies: at
// once one after the other, or the second copy after it erased again (12 s after the first copy,
// later than a period after the second). The spare acknowledgement is not taken for chunk 1's: the
// journal shows every chunk answered before the next one went, to the end, and the image is whole. Every reply comes a little late, as a
// real unit's, so that a download running one acknowledgement ahead would send a chunk before the
// last one was answered.
TEST_P(UsbDownloadTest, AChunkAnsweredTwiceAfterItsResendDoesNotPutTheDownloadAhead) {
    Bytes file = Pattern(512, 0);
    const Bytes data = Pattern(20 * 60 + 17, 31);
    file.insert(file.end(), data.begin(), data.end());
    const std::wstring path = Wide(WriteFile("firmware-twice.bin", file));
    for (const uint32_t secondAnswerMs : {0u, 7000u}) {
        SCOPED_TRACE("the second copy answered " + std::to_string(secondAnswerMs) + " ms late");
        Unit().ClearFaults();
        Unit().ClearReceived();
        Unit().DelayReplies(15);
        Unit().DelayNextReplies(1, 6000);
        if (secondAnswerMs) Unit().DelayReplyTo(2, secondAnswerMs);
        ASSERT_TRUE(support::Eventually([&] {
            return Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(path.c_str()) == 0;
        }));
        ASSERT_TRUE(support::Eventually([&] { return ReadStreamOrder(Unit().Journal()).last == 0x10000; },
                                        std::chrono::seconds(60)));
        EXPECT_TRUE(Unit().FirmwareComplete());
        EXPECT_EQ(Unit().Firmware(), data);
        const StreamOrder order = ReadStreamOrder(Unit().Journal());
        EXPECT_EQ(order.firstCopies, 2u) << "chunk 0 went again while the unit was erasing";
        EXPECT_EQ(order.last, 0x10000) << "the end packet last";
        EXPECT_TRUE(order.ahead.empty()) << order.ahead;
        BrevixH_SYS_TerminateProcess();
    }
}

// The unit answers a synchronous download's chunk 0 after the download gave it up, and that answer
// waits in the channel when the next download starts. It answers nothing of the next download: the
// journal shows each chunk answered before the next one went, and the image is whole.
TEST_P(UsbDownloadTest, ALateAnswerToAFailedDownloadIsNotTakenByTheNextDownload) {
    Bytes file = Pattern(512, 0);
    const Bytes data = Pattern(6 * 60 + 7, 23);
    file.insert(file.end(), data.begin(), data.end());
    std::string path = WriteFile("firmware-late.bin", file);
    Unit().DelayNextReplies(1, 5600);
    EXPECT_EQ(BrevixH_SYS_DownloadFirmware(path.data()), 0);
    ASSERT_EQ(Reports(), (std::vector<std::pair<int, int>>{{255, 0}})) << "chunk 0 given up";
    ASSERT_TRUE(support::Eventually([&] { return Unit().LateRepliesPending() == 0; })) << "the late answer came";
    Unit().ClearReceived();
    // Replies a little late, as a real unit's: a download that took the old answer for chunk 0's
    // would send chunk 1 before the unit answered chunk 0.
    Unit().DelayReplies(15);
    EXPECT_EQ(BrevixH_SYS_DownloadFirmware(path.data()), 0);
    EXPECT_EQ(Reports().back(), std::make_pair(0, 100));
    EXPECT_EQ(Unit().Firmware(), data);
    const StreamOrder order = ReadStreamOrder(Unit().Journal());
    EXPECT_EQ(order.firstCopies, 1u);
    EXPECT_EQ(order.last, 0x10000) << "the end packet last";
    EXPECT_TRUE(order.ahead.empty()) << order.ahead;
}

// The unit's answer to chunk 5 is lost: the chunk goes again after its period. Its one answer
// does not tell which copy it answers, so the answer the other copy may still owe is waited for
// (the period beside the longest the unit took to answer a packet, here chunk 5's own), and chunk 6
// follows then: once, as its answer is not taken by a spare.
TEST_P(UsbDownloadTest, AChunkWhoseAnswerWasLostGoesOnAfterItsSecondCopysPeriod) {
    Bytes file = Pattern(512, 0);
    const Bytes data = Pattern(12 * 60, 17);
    file.insert(file.end(), data.begin(), data.end());
    const std::wstring path = Wide(WriteFile("firmware-lost.bin", file));
    Unit().DropReplyTo(6);
    ASSERT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(path.c_str()), 0);
    ASSERT_TRUE(support::Eventually([&] { return Unit().FirmwareComplete(); }, std::chrono::seconds(30)));
    EXPECT_EQ(Unit().Firmware(), data);
    std::vector<std::chrono::steady_clock::time_point> fifth, sixth;
    for (const sim::UsbJournalEntry& entry : Unit().Journal()) {
        if (!entry.fromHost || entry.bytes[0] != 9) continue;
        const int index = entry.bytes[2] | entry.bytes[3] << 8;
        if (index == 5) fifth.push_back(entry.at);
        if (index == 6) sixth.push_back(entry.at);
    }
    ASSERT_EQ(fifth.size(), 2u) << "chunk 5 went again";
    ASSERT_EQ(sixth.size(), 1u);
    EXPECT_GE(sixth[0] - fifth[1], std::chrono::milliseconds(2 * 5000 - 10)) << "the owed answer waited for";
}

TEST_P(UsbDownloadTest, SynchronousFirmwareReportsEachChunkThenOneHundred) {
    Bytes file = Pattern(512, 0);
    const Bytes data = Pattern(125, 40);
    file.insert(file.end(), data.begin(), data.end());
    std::string path = WriteFile("firmware.bin", file);
    EXPECT_EQ(BrevixH_SYS_DownloadFirmware(path.data()), 0);
    EXPECT_EQ(Unit().Firmware(), data);
    EXPECT_TRUE(Unit().FirmwareComplete());
    EXPECT_EQ(Reports(), (std::vector<std::pair<int, int>>{{0, 33}, {0, 66}, {0, 99}, {0, 100}}));
}

TEST_P(UsbDownloadTest, SynchronousFpgaFailsAtTheFirstDeadlineWhenTheUnitIsGone) {
    Bytes file = Pattern(512 + 200, 0);
    std::string path = WriteFile("fpga.bin", file);
    Unit().UnplugAfter(2);
    EXPECT_EQ(BrevixH_SYS_DownloadFPGA(path.data()), 0);
    EXPECT_EQ(Reports().back(), std::make_pair(255, 0));
}

TEST_P(UsbDownloadTest, LosingTheUnitMidFirmwareEndsItOnceLeavesNoThreadAndTheUnitOpensAgain) {
    const std::string path = WriteFile("firmware-lost.bin", Pattern(512 + 6000, 5));
    Unit().UnplugAfter(20);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(path).c_str()), 0);
    const auto failed = [] {
        const std::vector<Status> m = StatusMessages(BREVIXC_MSG_FIRMWARE_DOWNLOAD);
        return std::count(m.begin(), m.end(), Status{1, 0});
    };
    ASSERT_TRUE(support::Eventually([&] { return failed() >= 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(Unit().FirmwareComplete());
    BrevixH_SYS_TerminateProcess();
    EXPECT_EQ(CountLibraryThreads(L"BrevixCAPI"), 0);
    EXPECT_EQ(failed(), 1) << "one failure, and nothing after terminate";
    Unit().PlugIn();
    ASSERT_EQ(BrevixH_SYS_SetDeviceType(4), 1);
    EXPECT_EQ(BrevixH_SYS_ConnectToDevice(), 1);
}

// While a worker download waits for a silent unit, a command from another thread gets its failure
// result at once and sends nothing; terminate then ends the download.
TEST_P(UsbDownloadTest, ACommandDuringADownloadReturnsAtOnce) {
    Unit().SetSilent(true);
    const std::string firmware = WriteFile("firmware-busy.bin", Pattern(512 + 100, 3));
    const Bytes image = Pattern(100, 4);
    const struct {
        const char* name;
        std::function<int()> start;
    } downloads[] = {
        {"firmware", [&] { return Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(Wide(firmware).c_str()); }},
        {"FPGA", [&] { return Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, 100); }},
    };
    for (const auto& d : downloads) {
        ASSERT_EQ(BrevixH_SYS_ConnectToDevice(), 1) << d.name;
        Unit().ClearReceived();
        ASSERT_EQ(d.start(), 0) << d.name;
        ASSERT_TRUE(support::Eventually([&] { return Unit().ReceivedCount() == 1; })) << d.name << ": the first chunk";
        auto command = std::async(std::launch::async, [] {
            uint32_t value = 0;
            return Export<int(__stdcall*)(uint16_t, uint32_t*)>("_Korrin_ReadReg@8")(1, &value);
        });
        const bool returned = command.wait_for(support::kPatience) == std::future_status::ready;
        BrevixH_SYS_TerminateProcess();
        ASSERT_TRUE(returned) << d.name << ": the command waited for the download";
        EXPECT_EQ(command.get(), 0) << d.name;
        EXPECT_TRUE(Unit().LastRequest(1).empty()) << d.name << ": the command sent nothing";
    }
}

// One download at a time per unit, whichever call starts it: a worker download asked for while a
// synchronous one runs cannot write its first chunk (which makes the unit erase) into it.
TEST_P(UsbDownloadTest, AWorkerDownloadDoesNotCutIntoASynchronousOne) {
    const Bytes file = Pattern(512 + 2000 * 60, 11);
    std::string path = WriteFile("fpga-sync.bin", file);
    const Bytes other = Pattern(100 * 60, 12);
    auto synchronous = std::async(std::launch::async, [&] { return BrevixH_SYS_DownloadFPGA(path.data()); });
    ASSERT_TRUE(support::Eventually([&] { return Unit().ReceivedCount() >= 20; }));
    const int worker = Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(other.data(), 0, int(other.size()));
    synchronous.get();
    if (worker == 0)
        ASSERT_TRUE(DownloadEnded(BREVIXC_MSG_FPGA_DOWNLOAD));
    EXPECT_TRUE(Unit().FpgaComplete());
    const Bytes stored = Unit().Fpga();
    EXPECT_TRUE(stored == Bytes(file.begin() + 512, file.end()) || stored == other)
        << "the unit holds neither image whole: " << stored.size() << " bytes";
    EXPECT_EQ(worker, 1) << "the worker is refused while the synchronous download runs";
    EXPECT_EQ(Reports().back(), std::make_pair(1, 100));
}

// The Ethernet side's terminate calls end a USB worker download before its next chunk, and its
// last report is a failure.
TEST_P(UsbDownloadTest, EthernetTerminateCallsEndAUsbWorkerBeforeItsNextChunk) {
    const struct {
        const char* name;
        std::function<void()> terminate;
    } calls[] = {
        {"BrevixC_SYS_DownloadFPGA_Terminate", [] { BrevixC_SYS_DownloadFPGA_Terminate(); }},
        {"BrevixC_SYS_TerminateProcess", [] { BrevixC_SYS_TerminateProcess(); }},
    };
    const Bytes image = Pattern(300, 6);
    Unit().SetSilent(true);
    for (const auto& call : calls) {
        support::CallbackRecorder::Instance().Clear();
        Unit().ClearReceived();
        ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, int(image.size())), 0) << call.name;
        ASSERT_TRUE(support::Eventually([&] { return Unit().ReceivedCount() == 1; })) << call.name << ": chunk 0";
        call.terminate();
        ASSERT_TRUE(support::Eventually([] {
            const std::vector<Status> m = StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD);
            return !m.empty() && m.back() == Status{1, 0};
        })) << call.name;
        EXPECT_EQ(Unit().ReceivedCount(), 1u) << call.name << ": nothing after chunk 0";
        ASSERT_TRUE(support::Eventually([] {
            return Export<DownloadFirmware>("_Korrin_DownloadFirmware@4")(L"x") != 1;
        })) << call.name << ": the channel is free again";
    }
}

TEST_P(UsbDownloadTest, ATerminateWhileTheUnitTakesTheImageEndsAsAFailureNotAPass) {
    const Bytes image = Pattern(100, 8);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, int(image.size())), 0);
    ASSERT_TRUE(support::Eventually([&] { return Unit().FpgaComplete(); })) << "the end packet came";
    BrevixC_SYS_DownloadFPGA_Terminate();
    ASSERT_TRUE(DownloadEnded(BREVIXC_MSG_FPGA_DOWNLOAD));
    const std::vector<Status> messages = StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD);
    EXPECT_EQ(messages.back(), (Status{1, 0}));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), Status{6, 100}), 0);
}

INSTANTIATE_TEST_SUITE_P(Transports, UsbDownloadTest, testing::Values(sim::UsbTransport::Hid, sim::UsbTransport::Mpusb),
                         [](const auto& info) { return TransportName(info.param); });

// The log clearing reports to the host without the device lock: a callback that sends to a thread
// which is itself calling another command holds neither up.
class ClearLogTest : public UsbDownloadTest {
protected:
    void TearDown() override {
        Export<Init>("_Korrin_Init@4")(nullptr);
        UsbDownloadTest::TearDown();
    }
};

HWND reportWindow = nullptr;
std::atomic<int> reportsSeen{0};
std::atomic<int> lastPercent{-1};
std::atomic<bool> reportStuck{false};

void __stdcall SendReportToTestThread(int, const uint8_t* percent, int) {
    DWORD_PTR result = 0;
    if (reportStuck) return;
    if (!SendMessageTimeoutW(reportWindow, WM_APP, 0, LPARAM(*percent), SMTO_NORMAL, DWORD(support::kPatience.count()),
                             &result))
        reportStuck = true;
}

LRESULT CALLBACK ReportWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message != WM_APP) return DefWindowProcW(window, message, w, l);
    ++reportsSeen;
    lastPercent = int(l);
    return 0;
}

// Dispatches this thread's messages, sent ones included, until the condition holds.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

TEST_P(ClearLogTest, ReportsReachAThreadThatCallsAnotherCommandMeanwhile) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = ReportWindow;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"UsbClearLogReports";
    RegisterClassW(&cls);
    reportWindow = CreateWindowW(cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(reportWindow, nullptr);
    reportsSeen = 0;
    lastPercent = -1;
    reportStuck = false;
    Unit().AddLogEntry(Bytes(100, 7));
    Export<Init>("_Korrin_Init@4")(SendReportToTestThread);

    auto clearing = std::async(std::launch::async, [] { return Export<NoArgs>("_Korrin_ClearLog@0")(); });
    ASSERT_TRUE(PumpUntil([] { return reportsSeen >= 1; }, support::kPatience));
    uint32_t value = 0;
    using ReadReg = int(__stdcall*)(uint16_t, uint32_t*);
    EXPECT_EQ(Export<ReadReg>("_Korrin_ReadReg@8")(0x10, &value), 0) << "the clearing has the channel";
    const auto cleared = [&] { return clearing.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    ASSERT_TRUE(PumpUntil(cleared, 3 * support::kPatience));
    EXPECT_EQ(clearing.get(), 1);
    EXPECT_FALSE(reportStuck) << "a report waited for the thread that waited for the lock";
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(Unit().LogEntries(), 0u);
    EXPECT_TRUE(Unit().LastRequest(1).empty()) << "the read sent nothing into the clearing";
    DestroyWindow(reportWindow);
}

INSTANTIATE_TEST_SUITE_P(Transports, ClearLogTest, testing::Values(sim::UsbTransport::Hid),
                         [](const auto& info) { return TransportName(info.param); });

// A transfer that fails while the unit stays plugged in does not mark it lost: the next download
// goes through.
// Calls that come while an open of the unit is held in the simulated driver (the old firmware's).
//
// A terminate that comes while a download's start opens the unit: the open is answered only once
// the terminating thread waits for the download (it answers a message sent to its window there,
// after it asked the download to end). That download ends before terminate returns: no download
// thread runs then, and the next host message is the next download's.
class HeldOpenTest : public UsbDownloadTest {};

LRESULT CALLBACK MarkWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_APP) return 1;
    return DefWindowProcW(window, message, w, l);
}

TEST_P(HeldOpenTest, ATerminateDuringADownloadsStartEndsThatDownload) {
    BrevixH_SYS_TerminateProcess();
    Unit().SetSilent(true);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = MarkWindow;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TerminateRaceMark";
    RegisterClassW(&windowClass);
    std::promise<HWND> window;
    std::promise<void> opening;
    std::atomic<bool> answered{false};
    std::size_t messagesAtReturn = 0;
    int threadsAtReturn = -1;
    std::thread terminating([&] {
        HWND mark = CreateWindowW(L"TerminateRaceMark", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        window.set_value(mark);
        opening.get_future().wait();
        BrevixC_SYS_TerminateProcess();
        messagesAtReturn = support::CallbackRecorder::Instance().OfType(BREVIXC_MSG_FPGA_DOWNLOAD).size();
        threadsAtReturn = CountLibraryThreads(L"BrevixCAPI");
        DestroyWindow(mark);
    });
    const HWND mark = window.get_future().get();
    Unit().OnNextWriteOpen([&] {
        opening.set_value();
        DWORD_PTR result = 0;
        answered = SendMessageTimeoutW(mark, WM_APP, 0, 0, SMTO_BLOCK, 20000, &result) && result == 1;
    });
    const Bytes image = Pattern(300, 5);
    const int started = Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, int(image.size()));
    terminating.join();
    ASSERT_TRUE(answered) << "the terminate waited for the download it asked to end";
    ASSERT_EQ(started, 0);
    EXPECT_EQ(threadsAtReturn, 0) << "no download thread once terminate returned";
    const std::vector<Status> ended = StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD);
    ASSERT_EQ(ended.size(), messagesAtReturn);
    ASSERT_FALSE(ended.empty());
    EXPECT_EQ(ended.back(), (Status{1, 0})) << "the download ended as a failure before terminate returned";

    // The next download's messages follow, and nothing of the first one among them.
    Unit().SetSilent(false);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, 61), 0);
    ASSERT_TRUE(support::Eventually([] { return StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD).back().status == 6; }));
    const std::vector<Status> all = StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD);
    EXPECT_EQ(std::vector<Status>(all.begin() + std::ptrdiff_t(messagesAtReturn), all.end()),
              (std::vector<Status>{{4, 0}, {6, 100}}));
    EXPECT_EQ(Unit().Fpga(), Bytes(image.begin(), image.begin() + 61));
}

// Two hosts' threads start firmware downloads by narrow paths at once: the second call comes while
// the first one's start opens the unit (and is refused, as a download runs). The first download
// still sends its own file: each call converts its path for itself.
TEST_P(HeldOpenTest, NarrowPathsOfTwoCallsAtOnceStayApart) {
    BrevixC_SYS_Init(support::CallbackRecorder::Callback, 255);  // the unit answers the start now
    Bytes first = Pattern(512, 0), second = Pattern(512, 0);
    const Bytes firstData = Pattern(130, 41), secondData = Pattern(130, 42);
    first.insert(first.end(), firstData.begin(), firstData.end());
    second.insert(second.end(), secondData.begin(), secondData.end());
    std::string firstPath = WriteFile("narrow-first.bin", first);
    std::string secondPath = WriteFile("narrow-second.bin", second);
    int secondResult = -1;
    Unit().OnNextWriteOpen([&] {
        std::thread other([&] { secondResult = BrevixC_SYS_DownloadFirmware(secondPath.c_str()); });
        other.join();
    });
    EXPECT_EQ(BrevixC_SYS_DownloadFirmware(firstPath.c_str()), 1);
    EXPECT_EQ(secondResult, 0) << "refused: a download runs";
    ASSERT_TRUE(Unit().AwaitFirmwareComplete(support::kPatience));
    EXPECT_EQ(Unit().Firmware(), firstData);
}

// Another thread selects a Korrin while the open of the Brevix-H's pipes is under way: the open
// finishes with the selection it started with: both pipes go to the Brevix-H.
TEST_P(HeldOpenTest, ASelectionDuringAnOpenDoesNotSplitTheChannel) {
    sim::UsbUnit& korrin = bench_->Plug(3, sim::UsbModel::Korrin, sim::UsbTransport::Hid);
    BrevixH_SYS_TerminateProcess();
    std::future_status selected = std::future_status::timeout;
    int found = -1;
    Unit().OnNextWriteOpen([&] {
        auto select = std::async(std::launch::async, [] { return int(BrevixH_SYS_SetDeviceType(1)); });
        selected = select.wait_for(support::kPatience);
        if (selected == std::future_status::ready) found = select.get();
    });
    ASSERT_EQ(BrevixH_SYS_ConnectToDevice(), 1);
    ASSERT_EQ(selected, std::future_status::ready);
    ASSERT_EQ(found, 1) << "the Korrin was found and selected meanwhile";
    uint32_t value = 0;
    Unit().SetRegister(0x0012, 0x01020304);
    ASSERT_EQ(Export<int(__stdcall*)(uint16_t, uint32_t*)>("_Korrin_ReadReg@8")(0x0012, &value), 1);
    EXPECT_EQ(value, 0x01020304u) << "the channel's two pipes go to the Brevix-H";
    EXPECT_EQ(korrin.ReceivedCount(), 0u);
}

// Only the old firmware's open goes through the simulated driver, where it can be held.
INSTANTIATE_TEST_SUITE_P(Transports, HeldOpenTest, testing::Values(sim::UsbTransport::Mpusb),
                         [](const auto& info) { return TransportName(info.param); });

// A unit that stops taking reports after chunk 0 (its pipe has no buffer: the next write waits for
// it). The stuck write is given up within its bound, so a terminate ends the download with a
// failure before it returns, and the next download starts on a new handle and passes with the
// image whole.
class StuckWriteTest : public UsbDownloadTest {};

TEST_P(StuckWriteTest, AUnitThatStopsTakingReportsHoldsNeitherTheDownloadNorTheChannel) {
    BrevixH_SYS_TerminateProcess();
    Unit().Unplug();
    Unit().SetHidPipeBuffer(0);
    Unit().PlugIn();
    ASSERT_EQ(BrevixH_SYS_SetDeviceType(4), 1);
    ASSERT_EQ(BrevixH_SYS_ConnectToDevice(), 1);
    Unit().StopTakingPacketsAfter(1);
    const Bytes image = Pattern(600, 13);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, int(image.size())), 0);
    ASSERT_TRUE(support::Eventually([&] { return Unit().BytesWaitingUntaken() > 0; })) << "chunk 1 waits";
    EXPECT_EQ(Unit().ReceivedCount(), 1u);
    // The Ethernet side's terminate asks the download to end without closing the channel first.
    const auto start = std::chrono::steady_clock::now();
    BrevixC_SYS_TerminateProcess();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "terminate waited out its bound";
    const std::vector<Status> ended = StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD);
    ASSERT_FALSE(ended.empty());
    EXPECT_EQ(ended.back(), (Status{1, 0})) << "the download ended before terminate returned";
    EXPECT_EQ(CountLibraryThreads(L"BrevixCAPI"), 0);

    support::CallbackRecorder::Instance().Clear();
    Unit().ClearReceived();
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, int(image.size())), 0)
        << "the channel is free";
    ASSERT_TRUE(DownloadEnded(BREVIXC_MSG_FPGA_DOWNLOAD));
    EXPECT_EQ(StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD).back(), (Status{6, 100}));
    EXPECT_EQ(Unit().Fpga(), image);
    EXPECT_TRUE(Unit().FpgaComplete());
}

// Only a HID unit's writes can wait: the old firmware's driver bounds its own.
INSTANTIATE_TEST_SUITE_P(Transports, StuckWriteTest, testing::Values(sim::UsbTransport::Hid),
                         [](const auto& info) { return TransportName(info.param); });

class TransferFaultTest : public UsbDownloadTest {};

TEST_P(TransferFaultTest, AFailedWriteOfAUnitStillPresentDoesNotEndLaterDownloads) {
    Unit().FailWrites(1);
    EXPECT_EQ(Export<int(__stdcall*)(uint16_t, uint32_t)>("_Korrin_WriteToReg@8")(1, 2), 0);
    const Bytes image = Pattern(60, 8);
    ASSERT_EQ(Export<DownloadFpga>("_Korrin_DownloadFPGA@12")(image.data(), 0, 60), 0);
    ASSERT_TRUE(DownloadEnded(BREVIXC_MSG_FPGA_DOWNLOAD));
    EXPECT_EQ(StatusMessages(BREVIXC_MSG_FPGA_DOWNLOAD).back(), (Status{6, 100}));
    EXPECT_EQ(Unit().Fpga(), image);
    EXPECT_TRUE(Unit().FpgaComplete());
}

INSTANTIATE_TEST_SUITE_P(Transports, TransferFaultTest, testing::Values(sim::UsbTransport::Mpusb),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
