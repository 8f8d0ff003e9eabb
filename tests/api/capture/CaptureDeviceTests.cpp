// Capture, host Rx, replay, host Tx and SDFR through the DLL against a simulated Brevix-CF with a
// capture engine: the register words each call writes, read from the tester's log of commands, and
// captures in each mode arriving in `capture_buffer` or in 0x0201 messages.

#include "BrevixCCapture.h"
#include "BrevixCCounters.h"
#include "LibraryThreads.h"
#include "device/DeviceBench.h"
#include "sim/CaptureEngine.h"
#include "sim/PortPeers.h"
#include "support/AppMessageWindow.h"
#include "support/Waiting.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using bench::ArrivedWrite;
using bench::Bytes;
using bench::Get32;
using bench::LastWrite;
using bench::Le16;
using bench::WrittenPairs;

std::unique_ptr<sim::CaptureEngine> engine;
// The hosts on the tester's ports: what they send reaches the library while the port's host receive
// is on, as Port A's network does in NIC mode.
std::unique_ptr<sim::PortPeers> peers;

const int registered = (bench::Register(1,
                                        [] {
                                            engine = std::make_unique<sim::CaptureEngine>(*bench::The().tester, 1);
                                            peers = std::make_unique<sim::PortPeers>(*bench::The().tester);
                                        }),
                        0);

constexpr uint32_t kB = 0x02000000;

uint32_t Le32At(const Bytes& b, size_t at) { return uint32_t(bench::Le32(b, at)); }

class CaptureTest : public bench::DeviceTest {
protected:
    void SetUp() override {
        bench::DeviceTest::SetUp();
        ASSERT_EQ(BrevixC_SYS_ChangeToPGMode(), 1);
        BrevixC_CancelRxCapture(255);
        bench::The().tester->ClearLog();
        support::CallbackRecorder::Instance().Clear();
    }
    void TearDown() override { BrevixC_CancelRxCapture(255); }

    // A capture start the tester has taken. The engine gets the test's frames straight from this
    // thread, not over the wire behind the start, and the call may return before the tester has
    // the start (its reply wait can run out on a busy machine): frames given then are not captured.
    static bool Started(uint8_t port, uint32_t mode, uint16_t limit) {
        const int started = BrevixC_StartRxCapture(port, mode, limit);
        bench::HandledByTester();
        return started == 1;
    }

    // Port A captures `frames` numbered frames of 64 bytes, and their upload is asked for.
    static void CaptureAndUpload(uint32_t frames) {
        ASSERT_TRUE(Started(0, 0, uint16_t(frames)));
        engine->ReceiveNumbered(0, 0, frames, 64);
        ASSERT_EQ(engine->Held(0), frames);
        ASSERT_EQ(BrevixC_StopRxCaptureNext(0, uint16_t(frames)), 1);
    }

    // The last 0x0200 report of an entry, once its records reach `held`.
    static Bytes ReportReaching(uint16_t entry, uint16_t held) {
        Bytes found;
        support::Eventually([&] {
            for (const auto& m : bench::Messages(0x0200)) {
                if (Le16(m.bytes, 16) == entry && Le16(m.bytes, 22) == held) found = m.bytes;
            }
            return !found.empty();
        });
        return found;
    }

    // Whether an upload of the entry has reported since the recorder was cleared. The tester's answer
    // to a stop-next starts the upload on the library's receive thread, which may be after the call
    // returned: until the upload reports, there may be no thread of it yet to wait for.
    static bool UploadReported(uint16_t entry) {
        return support::Eventually([entry] {
            const auto reports = bench::Messages(0x0200);
            return std::any_of(reports.begin(), reports.end(), [entry](const auto& m) { return Le16(m.bytes, 16) == entry; });
        });
    }

    // Waits until no capture or upload thread of the library runs.
    static bool CaptureThreadsEnd() {
        return support::Eventually([] { return CountLibraryThreads(L"BrevixCAPI capture") == 0; });
    }

    // A copy of an entry's records (the copy must succeed).
    static BrevixC_CaptureVector Records(uint8_t entry) {
        BrevixC_CaptureVector copy;
        EXPECT_TRUE(BrevixC_CopyCaptureBuffer(entry, copy));
        return copy;
    }

    static void SetJumbo(uint32_t port, bool on) {
        BrevixC_RxCaptureConfig_T config{};
        config.port = port;
        config.jumbo = on;
        ASSERT_EQ(BrevixC_SetRxCaptureConfiguration(config), 1);
    }
};

TEST_F(CaptureTest, HostRxConfigurationWritesAddressesControlAndOptions) {
    BrevixC_HostRxConfig_T config{};
    config.port = 1;
    config.flags = 0x04;
    const uint8_t address[6] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    std::memcpy(config.address1, address, 6);
    ASSERT_EQ(BrevixC_SetHostRxConfiguration(config), 1);
    EXPECT_EQ(LastWrite(0x41000010 + kB), 0x0A0B);
    EXPECT_EQ(LastWrite(0x41000014 + kB), 0x0C0D0E0F);
    EXPECT_EQ(LastWrite(0x41000000 + kB) & 0x101, 0x1);
    EXPECT_EQ(LastWrite(0x410000CC + kB) & 0x1C, 0x4);

    config.flags = 0x31;
    config.option = 1;
    ASSERT_EQ(BrevixC_SetHostRxConfiguration(config), 1);
    EXPECT_EQ(LastWrite(0x41000000 + kB) & 0x101, 0x101);
    EXPECT_EQ(LastWrite(0x410000CC + kB) & 0x1C, 0x18);
}

TEST_F(CaptureTest, HostRxStartsAndStopsWithOptionBitZero) {
    ASSERT_EQ(BrevixC_StartHostRx(255), 1);
    EXPECT_EQ(LastWrite(0x410000CC) & 1, 1);
    EXPECT_EQ(LastWrite(0x410000CC + kB) & 1, 1);
    ASSERT_EQ(BrevixC_StopHostRx(0), 1);
    EXPECT_EQ(ArrivedWrite(0x410000CC, LastWrite(0x410000CC) & ~1LL) & 1, 0);
    EXPECT_EQ(BrevixC_StartHostRx(2), 0);
}

TEST_F(CaptureTest, ReplayConfigurationWritesTheWrapAndTheModeWord) {
    BrevixC_ReplayConfig_T config{};
    config.port = 0;
    config.modeWord = 0x171;
    const uint8_t destination[6] = {1, 2, 3, 4, 5, 6}, source[6] = {7, 8, 9, 10, 11, 12}, tag[4] = {0x00, 0xFF, 0x00, 0x00};
    std::memcpy(config.destination, destination, 6);
    std::memcpy(config.source, source, 6);
    std::memcpy(config.tag, tag, 4);
    ASSERT_EQ(BrevixC_ReplayPacketConfig(config), 1);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x410000B0, 0x0102}, {0x410000B4, 0x03040506}, {0x410000B8, 0x0708},
        {0x410000BC, 0x090A0B0C}, {0x410000C4, 0x00FF0000}, {0x410000C0, 0x171}};
    EXPECT_EQ(WrittenPairs(), expected);
}

TEST_F(CaptureTest, ReplayTypesOfBothPortsAreKeptButOnePortAlwaysAsksForTwentyFrames) {
    ASSERT_EQ(BrevixC_ReplayPackets(255, 9), 1);
    EXPECT_EQ(ArrivedWrite(0x41000038, 16), 16);
    EXPECT_EQ(ArrivedWrite(0x41000038 + kB, 16), 16);
    ASSERT_EQ(BrevixC_ReplayPackets(0, 1), 1);
    EXPECT_EQ(ArrivedWrite(0x41000038, 64), 64);
    ASSERT_EQ(BrevixC_ExchangeVLAN(255, 1), 1);
    EXPECT_EQ(ArrivedWrite(0x41000038, 64 + 1024), 64 + 1024);
    EXPECT_EQ(ArrivedWrite(0x41000038 + kB, 64 + 1024), 64 + 1024);
    ASSERT_EQ(BrevixC_ReplayPackets(255, 9), 1);
    EXPECT_EQ(ArrivedWrite(0x41000038 + kB, 1040), 1040);
    ASSERT_EQ(BrevixC_ExchangeVLAN(255, 0), 1);
    EXPECT_EQ(BrevixC_ReplayPackets(3, 0), 0);
}

TEST_F(CaptureTest, CaptureConfigurationWritesFiltersRunWordOptionsAndControl) {
    BrevixC_RxCaptureConfig_T config{};
    config.port = 0;
    config.maskA = 0x20000000;
    config.maskB = 0x00000001;
    config.flags = 0xFFFFFFFF;
    config.lengthValue = 0x7FF;
    config.lengthMode = 3;
    config.jumbo = 1;
    const std::wstring text(400, L'n');
    config.text = text.c_str();
    ASSERT_EQ(BrevixC_SetRxCaptureConfiguration(config), 1);
    EXPECT_EQ(LastWrite(0x41000048), 0x80);
    EXPECT_EQ(LastWrite(0x4100004C), 0x8);
    EXPECT_EQ(LastWrite(0x410000C8), 0x4F9FFF8F);
    EXPECT_EQ(LastWrite(0x410000CC) & 0xFFFFF020u, 0xC7FFF020u);
    EXPECT_EQ(LastWrite(0x41000000) & 0x80000000u, 0x80000000u);
    config.jumbo = 0;
    config.text = nullptr;
    ASSERT_EQ(BrevixC_SetRxCaptureConfiguration(config), 1);
    EXPECT_EQ(BrevixC_SetRxCaptureConfiguration(BrevixC_RxCaptureConfig_T{7}), 0);
}

TEST_F(CaptureTest, HostTxWritesBothAddressesOfThePort) {
    BrevixC_HostTxConfig_T config{};
    config.port = 1;
    const uint8_t a[6] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}, b[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(config.address1, a, 6);
    std::memcpy(config.address2, b, 6);
    ASSERT_EQ(BrevixC_SetHostTxConfiguration(config), 1);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0x40000070, 0x0A0B}, {0x40000074, 0x0C0D0E0F}, {0x40000078, 0x0102}, {0x4000007C, 0x03040506}};
    EXPECT_EQ(WrittenPairs(), expected);
}

TEST_F(CaptureTest, SdfrEnableReplacesOnlyTheLowHalvesTheConfigurationLeft) {
    BrevixC_SdfrConfig_T config{};
    config.port = 0;
    config.pairA[0] = 0xF123;
    config.pairA[1] = 0xF456;
    config.words1_4[0] = 0x11111111;
    config.configuration = 0xAAAABBBB;
    ASSERT_EQ(BrevixC_SetSDFRConfiguration(config), 1);
    EXPECT_EQ(LastWrite(0x41000070), 0x01230456);
    EXPECT_EQ(LastWrite(0x41000088), 0x11111111);
    EXPECT_EQ(WrittenPairs().size(), 33u);
    ASSERT_EQ(BrevixC_SetSDFREnable(0, 0x12345678), 1);
    EXPECT_EQ(LastWrite(0x41000040), 0xAAAA5678);
    EXPECT_EQ(LastWrite(0x41000044), 0xBBBB1234);
    EXPECT_EQ(BrevixC_GetSDFREnable(0), 0x12345678u);
    EXPECT_EQ(BrevixC_GetSDFREnable(2), 0u);
    EXPECT_EQ(BrevixC_SetSDFREnable(255, 1), 0);
}

TEST_F(CaptureTest, AStartInModeZeroRunsTheTesterAndStartsNoThread) {
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 500), 1);
    EXPECT_EQ(LastWrite(0x41000038), 4);
    EXPECT_EQ(LastWrite(0x410000C8) & 0x80000000u, 0x80000000u);
    EXPECT_EQ(LastWrite(0x410000C0) & 0x171, 0);
    EXPECT_TRUE(engine->Running(0));
}

TEST_F(CaptureTest, ABlockCaptureArrivesInOrderWithLengthsAndStamps) {
    // Blocks of 100 frames chosen for the port: the upload still asks block by block for 20.
    ASSERT_EQ(BrevixC_ReplayPackets(255, 0), 1);
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 300), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 300, 100);
    ASSERT_EQ(engine->Held(0), 300u);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 300), 1);
    const Bytes report = ReportReaching(0, 300);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(Le16(report, 24), 0);
    BrevixC_CaptureVector copy;
    ASSERT_TRUE(BrevixC_CopyCaptureBuffer(0, copy));
    ASSERT_EQ(copy.size(), 300u);
    for (uint32_t i = 0; i < 300; ++i) {
        ASSERT_EQ(copy[i].length, 100u);
        ASSERT_EQ(copy[i].wireLength, 100u);
        ASSERT_EQ(copy[i].header0, engine->StampOf(0, i));
        ASSERT_EQ(Get32(Bytes(copy[i].data, copy[i].data + 4), 0), i) << "in the order captured";
        ASSERT_EQ(copy[i].port, 0u);
    }
    EXPECT_EQ(engine->Held(0), 0u) << "the tester is emptied";
    BrevixC_CaptureVector* inPlace = nullptr;
    ASSERT_EQ(BrevixC_ReadRxCaptureBuffer(0, &inPlace), 1);
    EXPECT_EQ(inPlace, &capture_buffer[0]);
    EXPECT_EQ(BrevixC_ReadRxCaptureBuffer(3, &inPlace), 0);
}

// When the tester received each request for the next block of 20 frames from a port (replay
// command 64, the VLAN exchange bit aside, at the port's replay command register).
std::vector<std::chrono::steady_clock::time_point> BlockRequestTimes(uint32_t replayCommandRegister) {
    std::vector<std::chrono::steady_clock::time_point> times;
    for (const sim::LoggedFrame& f : bench::The().tester->Commands()) {
        if (!frames::FromLibrary(f.bytes) || f.bytes[14] != 0) continue;
        for (size_t i = 0; i < f.bytes[15] && 24 + 8 * i <= f.bytes.size(); ++i) {
            if (Get32(f.bytes, 16 + 8 * i) == replayCommandRegister && (Get32(f.bytes, 20 + 8 * i) & ~1024u) == 64)
                times.push_back(f.at);
        }
    }
    return times;
}

TEST_F(CaptureTest, AnUploadAsksForABlockEveryTwentyMillisecondsWorkIncluded) {
    // A block request takes time of its own (its register write and a 2 ms pause after it): asked
    // for that long plus 20 ms apart, no two requests could come less than 22 ms apart. Paced from
    // one request to the next, requests on time are one 20 ms period apart; a busy machine may make
    // many late, but not all of them over an upload of 60 blocks.
    constexpr uint32_t kBlocks = 60;
    constexpr uint32_t kFrames = kBlocks * 20;
    ASSERT_NO_FATAL_FAILURE(CaptureAndUpload(kFrames));
    // The requests themselves, whether or not the host has taken in the frames yet.
    std::vector<std::chrono::steady_clock::time_point> times;
    ASSERT_TRUE(support::Eventually([&] { return (times = BlockRequestTimes(0x41000038)).size() >= kBlocks; }));
    ASSERT_EQ(times.size(), size_t(kBlocks));
    std::vector<double> gaps;
    std::string seen;
    for (size_t i = 1; i < times.size(); ++i) {
        gaps.push_back(std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
        seen += std::to_string(int(gaps.back() + 0.5)) + " ";
    }
    // Below 21 ms, to leave a millisecond for when the tester happened to log each request.
    const auto onePeriodApart = std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap < 21; });
    EXPECT_GE(onePeriodApart, 10) << "gaps in ms: " << seen;
    // Nor faster than a period a block, less the part of a period by which a late first request
    // may have been caught up with, and a little for the logging.
    const double span = std::chrono::duration<double, std::milli>(times.back() - times.front()).count();
    EXPECT_GT(span, 20.0 * gaps.size() - 25) << "gaps in ms: " << seen;
}

TEST_F(CaptureTest, RegisterRepliesComeThroughAnUploadWhileTheQueueMutexIsHeldAndEveryFrameFollowsInOrder) {
    constexpr uint32_t kFrames = 200;
    constexpr uint32_t kScratch = 0x41000004;
    bench::The().tester->Registers().Set(kScratch, 0x5A5AA5A5);
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, kFrames), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, kFrames, 1518);
    const size_t sentBefore = engine->Sent(0);
    // "Mutex" held here, as a long hold by an upload or a host call would: the block requests go
    // on, and the receive thread meets full-size captured frames before the read's reply.
    HANDLE queueMutex = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, L"Mutex");
    ASSERT_NE(queueMutex, nullptr);
    // A library thread may still hold it a moment (the previous capture's last upload): taken
    // within the shared patience.
    ASSERT_EQ(WaitForSingleObject(queueMutex, static_cast<DWORD>(support::kPatience.count())), WAIT_OBJECT_0);
    const int stopNext = BrevixC_StopRxCaptureNext(0, kFrames);
    const bool flooded = support::Eventually([sentBefore] { return engine->Sent(0) - sentBefore >= 60; });
    uint32_t value = 0;
    const int read = BVT_Read(kScratch, &value);
    ReleaseMutex(queueMutex);
    CloseHandle(queueMutex);
    ASSERT_EQ(stopNext, 1);
    ASSERT_TRUE(flooded);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(value, 0x5A5AA5A5u);
    ASSERT_FALSE(ReportReaching(0, kFrames).empty());
    const BrevixC_CaptureVector copy = Records(0);
    ASSERT_EQ(copy.size(), kFrames);
    for (uint32_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(copy[i].length, 1518u);
        ASSERT_EQ(Get32(Bytes(copy[i].data, copy[i].data + 4), 0), i) << "in the order captured";
    }
}

TEST_F(CaptureTest, AnUploadOfManyBlocksAsksForEachOnceAndHoldsEveryFrame) {
    // Each request brings 20 frames, one request every 20 ms: the tester sends the 1,200 frames in
    // 1.2 s. An upload that takes them in at that pace holds the last ones moments after the last
    // request; one that stalls on each frame falls further behind with every block (at half the
    // pace it ends over a second after the last request, at an eighth over eight). Measured from
    // the last request, a busy machine's late requests cost the bound nothing.
    constexpr uint32_t kBlocks = 60;
    constexpr uint32_t kFrames = kBlocks * 20;
    ASSERT_NO_FATAL_FAILURE(CaptureAndUpload(kFrames));
    ASSERT_FALSE(ReportReaching(0, uint16_t(kFrames)).empty());
    const std::vector<std::chrono::steady_clock::time_point> requests = BlockRequestTimes(0x41000038);
    ASSERT_EQ(requests.size(), size_t(kBlocks));
    std::chrono::steady_clock::time_point held{};
    for (const auto& m : bench::Messages(0x0200)) {
        if (Le16(m.bytes, 16) == 0 && Le16(m.bytes, 22) == kFrames) {
            held = m.at;
            break;
        }
    }
    const double lagMs = std::chrono::duration<double, std::milli>(held - requests.back()).count();
    EXPECT_LT(lagMs, support::Scaled(std::chrono::milliseconds(1500)).count()) << "the last frames held this long after the last request";
}

TEST_F(CaptureTest, AJumboFrameIsRebuiltFromItsChunks) {
    BrevixC_RxCaptureConfig_T config{};
    config.port = 1;
    config.jumbo = 1;
    ASSERT_EQ(BrevixC_SetRxCaptureConfiguration(config), 1);
    ASSERT_TRUE(Started(1, 0, 0));
    engine->ReceiveNumbered(1, 77, 1, 7000);
    engine->ReceiveNumbered(1, 78, 1, 90);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(1, 0), 1);
    BrevixC_CaptureVector copy;
    ASSERT_TRUE(support::Eventually([&] { return BrevixC_CopyCaptureBuffer(1, copy) && copy.size() == 2; }));
    EXPECT_EQ(copy[0].length, 7000u);
    EXPECT_EQ(Get32(Bytes(copy[0].data, copy[0].data + 4), 0), 77u);
    for (uint32_t k = 4; k < 7000; ++k) ASSERT_EQ(copy[0].data[k], uint8_t(k * 7)) << k;
    EXPECT_EQ(copy[1].length, 90u);
    config.jumbo = 0;
    BrevixC_SetRxCaptureConfiguration(config);
}

// Frames of 80, 2032, 2033 and 9000 bytes forwarded at once, jumbo capture off and on: one 0x0201
// message each, in order, with the bytes the tester kept of it (a long frame without jumbo capture
// its first 2000, its wire length above them); a block upload of the same frames gives the same.
TEST_F(CaptureTest, InstantCaptureForwardsEachFrameOnceWholeOrCut) {
    constexpr uint32_t kLengths[] = {80, 2032, 2033, 9000};
    for (const bool jumbo : {false, true}) {
        SCOPED_TRACE(jumbo ? "jumbo capture" : "no jumbo capture");
        SetJumbo(1, jumbo);
        support::CallbackRecorder::Instance().Clear();
        ASSERT_EQ(BrevixC_StartRxCapture(1, 1, 0), 1);
        EXPECT_EQ(LastWrite(0x410000C0 + kB), 0x171);
        for (uint32_t i = 0; i < 4; ++i) engine->ReceiveNumbered(1, 500 + i, 1, kLengths[i]);
        std::vector<support::HostMessage> frames;
        ASSERT_TRUE(support::Eventually([&] { return (frames = bench::Messages(0x0201)).size() >= 4; }));
        ASSERT_EQ(BrevixC_StopRxCapture(1), 1);
        EXPECT_EQ(LastWrite(0x410000C8 + kB) & 0x80000000u, 0u);
        ASSERT_TRUE(CaptureThreadsEnd());
        frames = bench::Messages(0x0201);
        ASSERT_EQ(frames.size(), 4u);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t kept = jumbo || kLengths[i] <= 2032 ? kLengths[i] : 2000;
            EXPECT_EQ(Le16(frames[i].bytes, 16), 1);
            EXPECT_EQ(Le32At(frames[i].bytes, 18 + 4), kLengths[i]);  // wire length
            EXPECT_EQ(Le32At(frames[i].bytes, 18 + 8), kept);         // bytes held
            EXPECT_EQ(Le32At(frames[i].bytes, 18 + 20), 1u);          // port
            const Bytes& bytes = frames[i].frame;
            ASSERT_EQ(bytes.size(), kept);
            EXPECT_EQ(Get32(bytes, 0), 500 + i);
            for (uint32_t k = 4; k < kept; ++k) ASSERT_EQ(bytes[k], uint8_t(k * 7)) << i << " at " << k;
        }
        // The same traffic captured into the tester and uploaded gives the same frames.
        ASSERT_EQ(BrevixC_StartRxCapture(1, 0, 0), 1);
        ASSERT_TRUE(support::Eventually([] { return engine->Running(1); }));
        for (uint32_t i = 0; i < 4; ++i) engine->ReceiveNumbered(1, 500 + i, 1, kLengths[i]);
        ASSERT_EQ(BrevixC_StopRxCaptureNext(1, 0), 1);
        ASSERT_FALSE(ReportReaching(1, 4).empty());
        ASSERT_TRUE(CaptureThreadsEnd());
        const BrevixC_CaptureVector records = Records(1);
        ASSERT_EQ(records.size(), 4u);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(records[i].wireLength, kLengths[i]);
            EXPECT_EQ(Bytes(records[i].data, records[i].data + records[i].length), frames[i].frame) << i;
        }
    }
    SetJumbo(1, false);
}

// The tester chunks a port's long frames by that port's own jumbo setting: the both-ports entry
// rebuilds each port's frames by it. Three short frames of Port A, then two of 5000 bytes on Port B;
// `jumboPort` has jumbo capture on, the other port off.
class MixedJumboTest : public CaptureTest {
protected:
    // Port B's records in the both-ports entry, after the capture of both ports.
    std::vector<BrevixC_PKTCAP_Content_S> PortBInBothEntry(uint32_t jumboPort, uint32_t stampStep) {
        std::vector<BrevixC_PKTCAP_Content_S> portB;
        SetJumbo(jumboPort, true);
        engine->SetStampStep(stampStep);
        const auto restore = [jumboPort] {
            SetJumbo(jumboPort, false);
            engine->SetStampStep(1000);
        };
        [&] {
            ASSERT_EQ(BrevixC_StartRxCapture(255, 0, 0), 1);
            ASSERT_TRUE(support::Eventually([] { return engine->Running(0) && engine->Running(1); }));
            engine->ReceiveNumbered(0, 0, 3, 100);
            engine->ReceiveNumbered(1, 1000, 2, 5000);
            ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 0), 1);
            ASSERT_FALSE(ReportReaching(1, 2).empty());
            ASSERT_TRUE(CaptureThreadsEnd());
            EXPECT_EQ(Records(1).size(), 2u) << "Port B's own entry";
            for (const auto& record : Records(2))
                if (record.port == 1) portB.push_back(record);
        }();
        restore();
        return portB;
    }
};

TEST_F(MixedJumboTest, PortBsJumboChunksMakeWholeFramesInTheBothPortsEntry) {
    const auto portB = PortBInBothEntry(1, 1000);
    ASSERT_EQ(portB.size(), 2u) << "a chunk is no frame of its own";
    for (const auto& record : portB) {
        EXPECT_EQ(record.length, 5000u);
        EXPECT_EQ(record.wireLength, 5000u);
    }
}

TEST_F(MixedJumboTest, PortBsLongFramesCutShortStayTwoRecordsInTheBothPortsEntry) {
    // Back to back, as frames captured at line rate are: stamps 10 apart.
    const auto portB = PortBInBothEntry(0, 10);
    ASSERT_EQ(portB.size(), 2u) << "two frames are not glued into one";
    for (const auto& record : portB) {
        EXPECT_EQ(record.wireLength, 5000u);
        EXPECT_LE(record.length, 2032u) << "the first bytes alone, without jumbo capture";
    }
}

TEST_F(CaptureTest, BothPortsCaptureFillsEachPortAndTheBothPortsEntry) {
    ASSERT_TRUE(Started(255, 0, 40));
    engine->ReceiveNumbered(0, 0, 40, 64);
    engine->ReceiveNumbered(1, 1000, 40, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 40), 1);
    ASSERT_FALSE(ReportReaching(0, 40).empty());
    ASSERT_FALSE(ReportReaching(1, 40).empty());
    ASSERT_FALSE(ReportReaching(2, 80).empty());
    // The both-ports upload ends by halting each port; no halt goes to an address past Port B.
    EXPECT_EQ(ArrivedWrite(0x41000038 + kB, 512), 512);
    EXPECT_EQ(LastWrite(0x45000038), -1);
    BrevixC_CaptureVector both;
    ASSERT_TRUE(BrevixC_CopyCaptureBuffer(2, both));
    size_t portB = 0;
    for (const auto& record : both) portB += record.port;
    EXPECT_EQ(portB, 40u);
}

// A Port A upload fills Port A's vector and the both-ports vector from the same frames: each frame's
// bytes are held once, for both records. A cancel of Port A clears its vector and leaves the
// both-ports records their bytes; a second capture fills both afresh.
TEST_F(CaptureTest, APortAUploadKeepsEachFrameOnceForBothItsVectors) {
    constexpr uint32_t kFrames = 200, kBytes = 300;
    const auto framed = [](const BrevixC_PKTCAP_Content_S& record, uint32_t number, uint32_t i) {
        Bytes expected(kBytes);
        for (uint32_t k = 0; k < kBytes; ++k) expected[k] = uint8_t(k * 7 + i);
        expected[0] = uint8_t(number >> 24);
        expected[1] = uint8_t(number >> 16);
        expected[2] = uint8_t(number >> 8);
        expected[3] = uint8_t(number);
        return record.length == kBytes && record.data && Bytes(record.data, record.data + kBytes) == expected;
    };
    for (uint32_t first : {0u, 5000u}) {
        support::CallbackRecorder::Instance().Clear();
        ASSERT_EQ(BrevixC_StartRxCapture(0, 0, kFrames), 1);
        ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
        engine->ReceiveNumbered(0, first, kFrames, kBytes);
        ASSERT_EQ(BrevixC_StopRxCaptureNext(0, kFrames), 1);
        ASSERT_FALSE(ReportReaching(0, kFrames).empty());
        ASSERT_TRUE(CaptureThreadsEnd());
        // The both-ports entry follows Port A's upload: the same frames, each held once.
        ASSERT_EQ(capture_buffer[0].size(), kFrames);
        ASSERT_EQ(capture_buffer[2].size(), kFrames);
        for (uint32_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(capture_buffer[2][i].data, capture_buffer[0][i].data) << i;
            ASSERT_TRUE(framed(capture_buffer[0][i], first + i, i)) << i;
        }
    }
    ASSERT_EQ(BrevixC_CancelRxCapture(0), 1);
    EXPECT_TRUE(capture_buffer[0].empty());
    // Blocks of the frames' size taken and written over: a block freed with Port A's records would
    // likely be among them.
    std::vector<Bytes> scribbled(400, Bytes(kBytes, 0xEE));
    ASSERT_FALSE(capture_buffer[2].empty());
    for (uint32_t i = 0; i < capture_buffer[2].size(); ++i) ASSERT_TRUE(framed(capture_buffer[2][i], 5000 + i, i)) << i;
}

TEST_F(CaptureTest, CancelClearsTheVectorsStopsTheRunAndHaltsTheUpload) {
    ASSERT_TRUE(Started(0, 0, 100));
    engine->ReceiveNumbered(0, 0, 100, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 100), 1);
    ASSERT_TRUE(support::Eventually([] { return !capture_buffer[0].empty() || !bench::Messages(0x0200).empty(); }));
    ASSERT_EQ(BrevixC_CancelRxCapture(0), 1);
    EXPECT_EQ(LastWrite(0x410000C8) & 0x80000000u, 0u);
    EXPECT_EQ(LastWrite(0x41000038), 512);
    BrevixC_CaptureVector copy;
    ASSERT_TRUE(BrevixC_CopyCaptureBuffer(0, copy));
    EXPECT_TRUE(copy.empty());
}

// Runs `body` on a thread of its own with its windows, the way a host's GUI thread makes its calls:
// a call that waits for itself must fail the case, not stop the program. False when the body has
// not ended in time; its thread is then left to itself.
bool EndsOnAGuiThread(std::function<void()> body) {
    const auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread gui([body = std::move(body), done] {
        body();
        *done = true;
    });
    if (!support::Eventually([&] { return done->load(); }, 2 * support::kPatience)) {
        gui.detach();
        return false;
    }
    gui.join();
    return true;
}

void DispatchPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// A cancel's register calls let the caller's window messages through; a handler among them may
// cancel again on the same thread, as a second click on Cancel does. The handler below cancels
// Port A, and notes whether the cancel it interrupted had written the run word and not yet halted
// the port: a handler dispatched just before the halt is sent.
struct NestedCancels {
    std::atomic<int> dispatched{0};
    std::atomic<int> beforeTheHalt{0};
    std::atomic<int> failed{0};
} nested;

void CancelAgain() {
    uint32_t lastOfPortA = 0;
    for (const auto& pair : bench::WrittenPairs()) {
        if (pair.first == 0x410000C8 || pair.first == 0x41000038) lastOfPortA = pair.first;
    }
    if (lastOfPortA == 0x410000C8) ++nested.beforeTheHalt;
    if (BrevixC_CancelRxCapture(0) != 1) ++nested.failed;
    ++nested.dispatched;
}

TEST_F(CaptureTest, ACancelCalledFromAMessageDispatchedInsideACancelRunsAndNeitherHangs) {
    // A repeated run starts counting afresh.
    nested.dispatched = 0;
    nested.beforeTheHalt = 0;
    nested.failed = 0;
    std::atomic<int> outerFailed{0};
    const bool ended = EndsOnAGuiThread([&] {
        const support::AppMessageWindow window(&CancelAgain);
        // Which register call lets messages through depends on every thread's calls: cancel until
        // a few handlers ran inside a cancel between its run word and its halt. A handler that ran
        // at the run word's write instead is followed by one register read, which moves the next
        // call that lets messages through along by one.
        const auto end = std::chrono::steady_clock::now() + support::kPatience;
        int posted = 0;
        while (nested.beforeTheHalt < 3 && std::chrono::steady_clock::now() < end) {
            if (posted == nested.dispatched) ++posted, window.Post();
            const int dispatched = nested.dispatched, beforeTheHalt = nested.beforeTheHalt;
            if (BrevixC_CancelRxCapture(0) != 1) ++outerFailed;
            uint32_t value = 0;
            if (nested.dispatched > dispatched && nested.beforeTheHalt == beforeTheHalt) BVT_Read(0x41000004, &value);
        }
        DispatchPending();
    });
    ASSERT_TRUE(ended) << "a cancel never returned; " << nested.dispatched << " handlers had run";
    EXPECT_GE(nested.beforeTheHalt, 3) << "handlers run before a halt: " << nested.beforeTheHalt << " of "
                                       << nested.dispatched;
    EXPECT_EQ(nested.failed, 0);
    EXPECT_EQ(outerFailed, 0);
    // Each cancel, nested or not, halted the port.
    EXPECT_EQ(LastWrite(0x41000038), 512);
}

// The host starts a capture from a message that a cancel let through, as a click on Start that
// came while Cancel ran: the capture it starts is the port's from then on, and nothing the cancel
// still does may undo it. The handler below starts Port A in mode 0 and notes whether that
// happened inside a cancel.
struct StartsInsideCancels {
    bool cancelling = false;  // the GUI thread's own
    std::atomic<int> inside{0};
    std::atomic<int> failed{0};
} starts;

void StartFromMessage() {
    if (BrevixC_StartRxCapture(0, 0, 40) != 1) ++starts.failed;
    if (starts.cancelling) ++starts.inside;
}

TEST_F(CaptureTest, ACaptureStartedFromAMessageThatACancelDispatchedOutlivesTheCancel) {
    starts.inside = 0;
    starts.failed = 0;
    std::atomic<int> undone{0};
    std::string first;  // what the first undone start found, written by the GUI thread before it ends
    const bool ended = EndsOnAGuiThread([&] {
        const support::AppMessageWindow window(&StartFromMessage);
        const auto end = std::chrono::steady_clock::now() + support::kPatience;
        while (starts.inside < 3 && std::chrono::steady_clock::now() < end) {
            window.Post();
            const int inside = starts.inside;
            starts.cancelling = true;
            BrevixC_CancelRxCapture(0);
            starts.cancelling = false;
            if (starts.inside > inside) {
                // The tester's capture runs from a cleared store, as the start left it.
                const int64_t replay = LastWrite(0x41000038), run = LastWrite(0x410000C8);
                if (replay != 4 || !(run & 0x80000000u) || !engine->Running(0)) {
                    if (undone++ == 0)
                        first = "replay command " + std::to_string(replay) + ", run word " + std::to_string(run);
                }
            }
            // A start the cancel did not let through runs now, outside it.
            DispatchPending();
        }
    });
    ASSERT_TRUE(ended) << "a cancel or a start never returned";
    ASSERT_GE(starts.inside, 3) << "starts run inside a cancel";
    EXPECT_EQ(starts.failed, 0);
    EXPECT_EQ(undone, 0) << "of " << starts.inside << " starts inside a cancel; the first found " << first;
    // The last of them captures and uploads as any capture does.
    engine->ReceiveNumbered(0, 0, 40, 64);
    ASSERT_EQ(engine->Held(0), 40u);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 40), 1);
    ASSERT_TRUE(UploadReported(0));
    ASSERT_TRUE(CaptureThreadsEnd());
    const BrevixC_CaptureVector records = Records(0);
    ASSERT_EQ(records.size(), 40u);
    for (uint32_t i = 0; i < 40; ++i) ASSERT_EQ(Get32(Bytes(records[i].data, records[i].data + 4), 0), i);
}

// The reply wait the library works with in this run (BREVIX_REPLY_WAIT_MS, 10 to 1000 ms).
std::chrono::milliseconds LibraryReplyWait() {
    const char* asked = std::getenv("BREVIX_REPLY_WAIT_MS");
    return std::chrono::milliseconds(std::clamp(asked ? std::atoi(asked) : 10, 10, 1000));
}

// The tester loses the stop-next's first two status reads and answers the third only after the
// library stopped waiting for it: the stop-next fails, and the answer that comes at last starts no
// upload. The next stop-next uploads every frame.
TEST_F(CaptureTest, AStopNextAnswerThatComesAfterItsLastReadGaveUpIsNotTaken) {
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 40), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 40, 64);
    {
        std::atomic<int> reads{0};
        bench::Interception late([&](const Bytes& frame) {
            if (!frames::FromLibrary(frame) || frame.size() < 20 || Get32(frame, 16) != (0x80000000u | 0x41000024))
                return false;
            if (++reads < 3) return true;
            std::this_thread::sleep_for(2 * LibraryReplyWait() + std::chrono::milliseconds(50));
            return false;
        });
        EXPECT_EQ(BrevixC_StopRxCaptureNext(0, 40), 0);
        // The tester answers in order: once a later read is answered, the late answer has come.
        bench::HandledByTester();
        ASSERT_EQ(reads, 3);
    }
    EXPECT_EQ(CountLibraryThreads(L"BrevixCAPI capture"), 0);
    EXPECT_EQ(engine->Held(0), 40u) << "no block was asked for";
    EXPECT_TRUE(bench::Messages(0x0200).empty());

    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 40), 1);
    // The call returns once the tester answered; the answer starts the upload a moment later.
    ASSERT_FALSE(ReportReaching(0, 40).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    EXPECT_EQ(Records(0).size(), 40u);
}

TEST_F(CaptureTest, StopNextIsRefusedForAnUnknownPort) { EXPECT_EQ(BrevixC_StopRxCaptureNext(7, 10), 0); }

TEST_F(CaptureTest, TheTapCaptureModeNeedsTheTapDevice) {
    EXPECT_EQ(BrevixC_SetTapRxCaptureMode(0, 2), 0);
}

TEST_F(CaptureTest, ACaptureStoppingAtItsSizeLimitUploadsByItself) {
    ASSERT_TRUE(Started(0, 2, 50));
    engine->ReceiveNumbered(0, 0, 60, 64);
    // The counter poll sees the tester holding enough and asks for the upload.
    ASSERT_FALSE(ReportReaching(0, 50).empty());
    BrevixC_CaptureVector copy;
    ASSERT_TRUE(BrevixC_CopyCaptureBuffer(0, copy));
    EXPECT_EQ(copy.size(), 50u);
}

// The records of an entry are the tester's frames numbered `first` on, in order, and no others.
void ExpectNumbered(const BrevixC_CaptureVector& records, size_t count, uint32_t first = 0) {
    ASSERT_EQ(records.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_GE(records[i].length, 4u) << i;
        ASSERT_EQ(Get32(Bytes(records[i].data, records[i].data + 4), 0), first + i) << i;
    }
}

// The limit met exactly, neither passed nor short of it.
TEST_F(CaptureTest, ASizeLimitReachedExactlyStartsTheUpload) {
    ASSERT_EQ(BrevixC_StartRxCapture(0, 2, 50), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 50, 64);
    const Bytes last = ReportReaching(0, 50);
    ASSERT_FALSE(last.empty()) << "no upload; the tester holds " << engine->Held(0);
    EXPECT_EQ(Le16(last, 24), 0);
    ASSERT_TRUE(CaptureThreadsEnd());
    ExpectNumbered(Records(0), 50);
}

// The store overflows between two polls: the tester reads 0xFFFF, a count that means it is full.
TEST_F(CaptureTest, ASizeLimitPassedWithinOnePollByAStoreThatOverflowsStillUploads) {
    ASSERT_EQ(BrevixC_StartRxCapture(0, 2, 100), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, uint32_t(engine->Capacity()) + 10, 64);
    const Bytes last = ReportReaching(0, 100);
    ASSERT_FALSE(last.empty()) << "no upload of the full store";
    EXPECT_EQ(Le16(last, 24), 0);
    ASSERT_TRUE(CaptureThreadsEnd());
    ExpectNumbered(Records(0), 100);
}

// Both ports up to a limit: Port B reaches it a second after Port A's upload has ended. The
// both-ports entry waits for Port B's frames: it holds both ports' whatever the time between.
TEST_F(CaptureTest, ABothPortsCaptureUpToALimitGathersAPortThatReachesItLater) {
    ASSERT_EQ(BrevixC_StartRxCapture(255, 2, 20), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0) && engine->Running(1); }));
    engine->ReceiveNumbered(0, 0, 20, 64);
    ASSERT_FALSE(ReportReaching(0, 20).empty());
    ASSERT_FALSE(ReportReaching(2, 20).empty());
    // Port A's own upload has ended, its frames in the both-ports entry: Port B's come a while after.
    ASSERT_TRUE(support::Eventually([] { return CountLibraryThreads(L"BrevixCAPI capture") <= 1; }));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    engine->ReceiveNumbered(1, 1000, 20, 64);
    ASSERT_FALSE(ReportReaching(1, 20).empty());
    const Bytes both = ReportReaching(2, 40);
    ASSERT_FALSE(both.empty()) << "the both-ports entry holds " << Records(2).size();
    EXPECT_EQ(Le16(both, 24), 0);
    ASSERT_TRUE(CaptureThreadsEnd());
    const BrevixC_CaptureVector records = Records(2);
    ASSERT_EQ(records.size(), 40u);
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const auto& r) { return r.port == 1; }), 20);
}

// With a limit of 0 the capture fills the store, and the upload takes all of it; so with a limit
// past the store, which can never hold more.
class CaptureUpToTheCapacityTest : public CaptureTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(CaptureUpToTheCapacityTest, OverflowingInOneBurstStartsItsUploadWithinSeconds) {
    const uint32_t capacity = uint32_t(engine->Capacity());
    const uint16_t limit = GetParam() ? uint16_t(capacity + GetParam()) : 0;
    ASSERT_EQ(BrevixC_StartRxCapture(0, 2, limit), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, capacity + 500, 64);
    const auto start = std::chrono::steady_clock::now();
    Bytes report;
    ASSERT_TRUE(support::Eventually([&] {
        for (const auto& m : bench::Messages(0x0200)) {
            if (Le16(m.bytes, 16) == 0 && Le16(m.bytes, 22) > 0) report = m.bytes;
        }
        return !report.empty();
    })) << "no upload; the tester holds " << engine->Held(0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, support::Scaled(std::chrono::seconds(5)));
    EXPECT_EQ(uint32_t(Le16(report, 22)) + Le16(report, 24), capacity) << "held and still to come: the capacity";
    // Its first records are the first frames captured; the cancel of the tear-down ends it.
    const BrevixC_CaptureVector records = Records(0);
    ASSERT_FALSE(records.empty());
    ExpectNumbered(BrevixC_CaptureVector(records.begin(), records.begin() + std::min<size_t>(records.size(), 100)),
                   std::min<size_t>(records.size(), 100));
}

INSTANTIATE_TEST_SUITE_P(Limits, CaptureUpToTheCapacityTest, ::testing::Values(uint16_t(0), uint16_t(7000)));

// A Port A capture after a both-ports one, uploaded with a limit of 0: the both-ports entry counts
// Port A's frames only, never Port B's count of the capture before.
TEST_F(CaptureTest, APortAUploadOfItsWholeStoreAfterABothPortsCaptureFillsTheBothPortsEntryWithItsFrames) {
    ASSERT_TRUE(Started(255, 0, 20));
    engine->ReceiveNumbered(0, 0, 20, 64);
    engine->ReceiveNumbered(1, 1000, 20, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 20), 1);
    ASSERT_FALSE(ReportReaching(2, 40).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    support::CallbackRecorder::Instance().Clear();
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 0), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 500, 30, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 0), 1);
    const Bytes last = ReportReaching(2, 30);
    ASSERT_FALSE(last.empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    EXPECT_EQ(Le16(last, 24), 0) << "frames still to come of a count that held Port B's";
    ExpectNumbered(Records(2), 30, 500);
    ExpectNumbered(Records(0), 30, 500);
}

// A frame of Port A's network that begins with the library's own message header, the type given and
// the payload's first bytes; 60 bytes in all.
Bytes ForgedMessage(uint16_t type, std::initializer_list<uint8_t> payload) {
    Bytes frame = {0x00, 0x22, 0x33, 0x44, 0x55, 0x66, 0x66, 0x55, 0x44, 0x33, 0x22, 0x00, 0x04, 0xFF,
                   uint8_t(type >> 8), uint8_t(type)};
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.resize(60, 0);
    return frame;
}

// A frame of Port A's network sent to the capture wrap's addresses: an IPv4 datagram, which the
// wrap's fields read as a frame of 17 bytes carrying 64.
Bytes ForgedWrap(uint8_t port) {
    Bytes frame = {0x02, 0x5E, 0xC1, 0x0D, 0x11, 0x00, 0x02, 0x5E, 0xC1, 0x0D, 0x11, port, 0x08, 0x00,
                   0x45, 0x00, 0x00, 0x56, 0x12, 0x34, 0x40, 0x00, 0x40, 0x11};
    frame.resize(100, 0);
    frame[36] = 0x00;  // where a captured frame's number would start: a number the tester never sent
    frame[37] = 0x77;
    return frame;
}

// Port A's network sends the host frames that look like the library's messages and captured frames
// while a Port A upload runs: the upload holds exactly the tester's frames, the host is told of no
// capture, loss or download it did not have, and frames of other kinds reach it unchanged.
TEST_F(CaptureTest, FramesFromTheNetworkUnderTestNeverPassForTheLibrarysMessagesOrCapturedFrames) {
    ASSERT_EQ(BrevixC_StartHostRx(0), 1);
    ASSERT_TRUE(support::Eventually([] { return peers->HostReceiveOn(0); }));
    constexpr uint32_t kFrames = 400;
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, kFrames), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, kFrames, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, kFrames), 1);
    ASSERT_TRUE(support::Eventually([] { return !bench::Messages(0x0200).empty(); }));
    // A capture report of 7777 records, the tester lost, an FPGA download passed, and two wraps.
    const Bytes forged[] = {ForgedMessage(0x0200, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61, 0x1E}),
                            ForgedMessage(0xFF00, {0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}),
                            ForgedMessage(0x0F00, {0x00, 0x00, 0x06, 0x00, 0x64, 0x00}), ForgedWrap(0), ForgedWrap(0)};
    for (const Bytes& frame : forged) ASSERT_TRUE(peers->Inject(0, frame));
    // An 802.3 frame whose length field reads 04 FF, from a host of the network: a frame like any other.
    Bytes ordinary = ForgedMessage(0x0200, {0x00, 0x00});
    ordinary[6] = 0x00;
    ordinary[7] = 0x1C;
    ASSERT_TRUE(peers->Inject(0, ordinary));
    // The receive thread takes the frames in order: once the ordinary one arrived, so had the others.
    ASSERT_TRUE(support::Eventually([&] {
        for (const auto& m : support::CallbackRecorder::Instance().Messages()) {
            if (m.bytes == ordinary) return true;
        }
        return false;
    }));
    ASSERT_FALSE(ReportReaching(0, kFrames).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    ASSERT_EQ(BrevixC_StopHostRx(0), 1);
    ExpectNumbered(Records(0), kFrames);
    ExpectNumbered(Records(2), kFrames);
    for (const auto& m : bench::Messages(0x0200)) EXPECT_NE(Le16(m.bytes, 22), 7777) << "a forged capture report";
    EXPECT_TRUE(bench::Messages(0xFF00).empty()) << "a forged loss";
    EXPECT_TRUE(bench::Messages(0x0F00).empty()) << "a forged download status";
}

// A frame of Port A's network whose every field agrees with a capture wrap of Port A: a frame of 64
// bytes on the wire, the 64 bytes after the wrap, numbered 0x00777777 where a captured frame's
// number starts.
Bytes ConsistentForgedWrap() {
    Bytes frame = {0x02, 0x5E, 0xC1, 0x0D, 0x11, 0x00, 0x02, 0x5E, 0xC1, 0x0D, 0x11, 0x00};
    frame.resize(36 + 64, 0);
    frame[18] = 0x10;  // a stamp
    frame[23] = 64;    // the wire length
    frame[37] = frame[38] = frame[39] = 0x77;
    return frame;
}

// The forged wrap comes while no upload runs, and during the upload right after the first block's
// frames, before the next block is asked for (the port-queue worker asks every 20 ms); with jumbo
// capture on too, whose block may bring chunks, each no frame of its own. The upload holds exactly
// the tester's frames.
TEST_F(CaptureTest, AConsistentForgedWrapBeyondTheBlocksAskedForIsNoRecord) {
    ASSERT_EQ(BrevixC_StartHostRx(0), 1);
    ASSERT_TRUE(support::Eventually([] { return peers->HostReceiveOn(0); }));
    struct Quiet {
        ~Quiet() {
            engine->SetAfterBlock({});
            BrevixC_StopHostRx(0);
        }
    } quiet;
    for (const bool jumbo : {false, true}) {
        SCOPED_TRACE(jumbo ? "jumbo capture" : "no jumbo capture");
        SetJumbo(0, jumbo);
        support::CallbackRecorder::Instance().Clear();
        ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 40), 1);
        ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
        engine->ReceiveNumbered(0, 0, 40, 64);
        ASSERT_TRUE(peers->Inject(0, ConsistentForgedWrap()));
        std::atomic<bool> injected{false};
        engine->SetAfterBlock([&](int port, size_t blocks) {
            if (port == 0 && blocks == 1) injected = peers->Inject(0, ConsistentForgedWrap());
        });
        ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 40), 1);
        ASSERT_FALSE(ReportReaching(0, 40).empty());
        ASSERT_TRUE(CaptureThreadsEnd());
        engine->SetAfterBlock({});
        ASSERT_TRUE(injected);
        ExpectNumbered(Records(0), 40);
        ExpectNumbered(Records(2), 40);
    }
    SetJumbo(0, false);
}

// The replay commands the tester received at a port's replay command register, in order, without
// the VLAN exchange bit: 4 starts a capture, 64 asks for a block, 512 halts the upload.
std::vector<uint32_t> ReplayCommands(uint32_t replayCommandRegister) {
    std::vector<uint32_t> commands;
    for (const sim::LoggedFrame& f : bench::The().tester->Commands()) {
        if (!frames::FromLibrary(f.bytes) || f.bytes[14] != 0) continue;
        for (size_t i = 0; i < f.bytes[15] && 24 + 8 * i <= f.bytes.size(); ++i) {
            if (Get32(f.bytes, 16 + 8 * i) == replayCommandRegister) commands.push_back(Get32(f.bytes, 20 + 8 * i) & ~1024u);
        }
    }
    return commands;
}

// A general reply as another tester on Port A's network sends it to the library's command source
// (a trace of a host link replayed there does the same): the pairs given, padded to `pairs`.
Bytes ForeignReply(std::initializer_list<uint32_t> words, uint8_t pairs) {
    Bytes frame = {0x02, 0x5E, 0xC1, 0x0D, 0x00, 0x00, 0x02, 0x5E, 0xC1, 0x0D, 0xFF, 0x44, 0xFF, 0x04, 0x00, pairs};
    frame.resize(std::max<size_t>(60, 16 + 8 * size_t(pairs)), 0);
    size_t at = 16;
    for (uint32_t w : words) frames::Put32(frame, at, w), at += 4;
    return frame;
}

// The same from a station that gives the tester's own address as its source (a trace of this
// tester's link replayed there): only a reply that answers a read still outstanding is taken.
Bytes AsTheTester(Bytes frame) {
    frame[11] = 0x00;
    return frame;
}

// Port A's traffic register list answered with a block count: the 21 pairs, the last the count.
Bytes ForeignTrafficReply(uint32_t blockCount) {
    Bytes frame = ForeignReply({0xC2000200}, 21);
    frames::Put32(frame, 16 + 8 * 20, 0xC1000028);
    frames::Put32(frame, 20 + 8 * 20, blockCount);
    return frame;
}

struct ForgedReplies {
    const char* name;
    std::vector<Bytes> frames;
    // Also sent the moment the tester receives a read of this register, ahead of its answer.
    uint32_t ahead;
};

void PrintTo(const ForgedReplies& forged, std::ostream* out) { *out << forged.name; }

class ForgedReplyTest : public CaptureTest, public testing::WithParamInterface<ForgedReplies> {
protected:
    void Forge() const {
        for (const Bytes& frame : GetParam().frames) EXPECT_TRUE(peers->Inject(0, frame));
    }
};

// Port A's network carries frames like the tester's replies, to the library's address, while a
// capture of 400 frames up to its limit runs, ahead of the tester's answers to the reads they
// copy, and after each block of its upload. The capture goes on to its limit, every frame is
// uploaded once and in order, the upload is never halted, and the machine stays what it is.
TEST_P(ForgedReplyTest, ChangesNothingOfACaptureOrItsUpload) {
    ASSERT_EQ(BrevixC_StartHostRx(0), 1);
    ASSERT_TRUE(support::Eventually([] { return peers->HostReceiveOn(0); }));
    const uint32_t ahead = GetParam().ahead;
    const bench::Interception forgeAhead([&](const Bytes& frame) {
        if (ahead != 0 && frames::FromLibrary(frame) && frame[14] == 0 && Get32(frame, 16) == (ahead | 0x80000000u)) Forge();
        return false;
    });
    ASSERT_EQ(BrevixC_StartRxCapture(0, 2, 400), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 200, 64);
    Forge();
    // Two whole poll rounds after the forgeries: a count taken from one would have stopped the
    // capture by then.
    const uint32_t rounds = BrevixC_ReadCounterPollRounds();
    ASSERT_TRUE(support::Eventually([&] { return BrevixC_ReadCounterPollRounds() - rounds >= 3; }));
    ASSERT_TRUE(engine->Running(0));
    struct Quiet {
        ~Quiet() { engine->SetAfterBlock({}); }
    } quiet;
    engine->SetAfterBlock([&](int port, size_t) {
        if (port == 0) Forge();
    });
    engine->ReceiveNumbered(0, 200, 200, 64);
    ASSERT_FALSE(ReportReaching(0, 400).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    engine->SetAfterBlock({});
    ASSERT_EQ(BrevixC_StopHostRx(0), 1);
    ExpectNumbered(Records(0), 400);
    // The upload's own halt, once every block came, is the only one.
    const std::vector<uint32_t> replay = ReplayCommands(0x41000038);
    EXPECT_EQ(std::count(replay.begin(), replay.end(), 512u), 1);
    EXPECT_EQ(replay.back(), 512u);
    EXPECT_EQ(BrevixC_GetMachineID(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    FromAnotherStation, ForgedReplyTest,
    testing::Values(
        ForgedReplies{"BrevixJSystemId",
                      std::vector<Bytes>(3, ForeignReply({0xC0000000, 0xDD802001, 0xC000000C, 0x00000010}, 2)), 0},
        ForgedReplies{"BrevixJSystemIdAsTheTester",
                      std::vector<Bytes>(3, AsTheTester(ForeignReply({0xC0000000, 0xDD802001, 0xC000000C, 0x00000010}, 2))),
                      0},
        ForgedReplies{"EmptyStore", {ForeignTrafficReply(0x0000)}, 0x42000200},
        ForgedReplies{"FullStore", {ForeignTrafficReply(0xFFFF0000)}, 0x42000200},
        ForgedReplies{"CaptureStatusOfFewerFrames", {ForeignReply({0xC1000024, 100, 0xC1000028, 100u << 16}, 2)}, 0x41000024}),
    [](const auto& info) { return std::string(info.param.name); });

// A silent tester whose status reads are answered from Port A's network: no poll counts as
// answered.
TEST_F(CaptureTest, ForgedStatusRepliesLeaveASilentTesterSilent) {
    ASSERT_EQ(BrevixC_StartHostRx(0), 1);
    ASSERT_TRUE(support::Eventually([] { return peers->HostReceiveOn(0); }));
    const Bytes forged = ForeignReply({0xC2000050, 0x1234}, 1);
    const bench::Interception forgeAhead([&](const Bytes& frame) {
        if (frames::FromLibrary(frame) && frame[14] == 0 && Get32(frame, 16) == 0xC2000050) peers->Inject(0, forged);
        return false;
    });
    bench::The().tester->SetSilent(true);
    const bench::AnsweredPolls polls = bench::AnsweredOverTwoWholeRounds();
    bench::The().tester->SetSilent(false);
    ASSERT_EQ(BrevixC_StopHostRx(0), 1);
    ASSERT_TRUE(polls.ended);
    EXPECT_EQ(polls.after, polls.before);
}

// A Reconnect while Port A's host receive is still on, and another station of that network answers
// connect's first system ID read ahead of the tester: which is the tester cannot be told, so that
// connect fails rather than take the other station's answers for the tester's. It connects again.
TEST_F(CaptureTest, AConnectWhoseFirstReadAnotherStationAnswersFails) {
    ASSERT_EQ(BrevixC_StartHostRx(0), 1);
    ASSERT_TRUE(support::Eventually([] { return peers->HostReceiveOn(0); }));
    BrevixC_SYS_TerminateProcess();
    ASSERT_TRUE(peers->HostReceiveOn(0));
    std::atomic<bool> forged{false};
    const bench::Interception forgeAhead([&](const Bytes& frame) {
        if (frames::FromLibrary(frame) && frame[14] == 0 && frame[15] == 2 && Get32(frame, 16) == 0xC0000000 &&
            !forged.exchange(true)) {
            peers->Inject(0, ForeignReply({0xC0000000, 0xDD100000, 0xC000000C, 0}, 2));
        }
        return false;
    });
    char model[32] = {};
    ASSERT_EQ(BrevixC_SYS_DetectBrevixCDevice(model), 1);
    EXPECT_EQ(BrevixC_SYS_ConnectToBrevixCDevice(), 0);
    ASSERT_TRUE(forged);
    ASSERT_EQ(BrevixC_SYS_ConnectToBrevixCDevice(), 1);
    EXPECT_EQ(BrevixC_GetMachineID(), 1);
    EXPECT_EQ(BrevixC_StopHostRx(0), 1);
}

// A cancel made while a stop-next's answer is on its way: the tester answers every command late
// (within the library's reply wait), the stop-next runs on a thread of its own, and the cancel is
// made the moment the tester has the stop-next's status read, so the block count that would start
// the upload comes after the cancel began. The cancel wins every time: the late answer starts no
// upload, and no block is asked for after the cancel's halt.
TEST_F(CaptureTest, ACancelRightAfterAStopNextIsNeverUndoneByItsAnswer) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 25;
    const auto delay = std::chrono::duration_cast<Clock::duration>(LibraryReplyWait() / 3);
    std::atomic<bool> asked{false};
    std::atomic<Clock::rep> askedAt{0};
    bench::Interception watch([&](const Bytes& frame) {
        if (frames::FromLibrary(frame) && frame.size() >= 20 && frame[15] == 2 &&
            Get32(frame, 16) == (0x80000000u | 0x41000024)) {
            askedAt = Clock::now().time_since_epoch().count();
            asked = true;
        }
        return false;
    });
    // Rounds whose cancel began before the tester's answer left.
    int raced = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(Started(0, 0, 40));
        engine->ReceiveNumbered(0, 0, 40, 64);
        asked = false;
        const size_t reports = bench::Messages(0x0200).size();
        bench::The().tester->SetReplyDelay(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
        std::atomic<int> stopped{-1};
        std::thread stopNext([&] { stopped = BrevixC_StopRxCaptureNext(0, 40); });
        const bool reached = support::Eventually([&] { return asked.load(); });
        const bool early = reached && Clock::now().time_since_epoch().count() - askedAt < delay.count();
        const int cancelled = BrevixC_CancelRxCapture(0);
        stopNext.join();
        bench::The().tester->SetReplyDelay(std::chrono::milliseconds(0));
        ASSERT_TRUE(reached) << "round " << round;
        ASSERT_EQ(cancelled, 1);
        ASSERT_EQ(stopped, 1) << "round " << round;
        if (!early) continue;
        ++raced;
        // The answer came (the cancel's own replies follow it) and started nothing: no upload runs,
        // none reported, none left a record.
        ASSERT_TRUE(CaptureThreadsEnd()) << "an upload runs after the cancel of round " << round;
        ASSERT_EQ(bench::Messages(0x0200).size(), reports) << "round " << round;
        ASSERT_TRUE(Records(0).empty()) << "round " << round;
    }
    EXPECT_GE(raced, kRounds / 5) << "cancels made before the answer came";
    // Two more rounds of the counter poller: a block request of a late upload, 20 ms apart, would
    // have come by then.
    const uint32_t rounds = BrevixC_ReadCounterPollRounds();
    ASSERT_TRUE(support::Eventually([&] { return BrevixC_ReadCounterPollRounds() >= rounds + 2; }));
    bench::HandledByTester();
    const std::vector<uint32_t> commands = ReplayCommands(0x41000038);
    int starts = 0;
    bool halted = false;
    for (uint32_t command : commands) {
        if (command == 4) ++starts, halted = false;
        if (command == 512) halted = true;
        EXPECT_FALSE(halted && command == 64) << "a block asked for after the cancel of capture " << starts;
    }
    EXPECT_EQ(starts, kRounds);
    EXPECT_EQ(CountLibraryThreads(L"BrevixCAPI capture"), 0);
    EXPECT_TRUE(capture_buffer[0].empty());
}

// A write of Port A's capture run word that stops the capture (the run bit clear).
bool StopsPortA(const Bytes& frame) {
    return frames::FromLibrary(frame) && frame.size() >= 24 && frame[14] == 0 && frame[15] == 1 &&
           Get32(frame, 16) == 0x410000C8 && !(Get32(frame, 20) & 0x80000000u);
}

// A command of Port A's capture registers (its first address 0x41000000-0x410000FF).
bool OfPortACapture(const Bytes& frame) {
    return frames::FromLibrary(frame) && frame.size() >= 20 && (Get32(frame, 16) & 0x7FFFFF00u) == 0x41000000;
}

// The counter poll finds a size-limited capture full and stops it, and the host cancels while the
// tester takes the stop's run word late. The stop-next began before the cancel: from then on it
// asks for no block count, so no upload, block request, report or record follows the cancel. The
// cancel's own run word write loses its reply (the cancel waits its reply wait out), which gives a
// stop-next that went on all the time it needs to read the block count before the cancel's halt.
// A round races when the cancel's write reached the tester before anything else the stop-next sent.
TEST_F(CaptureTest, ACancelMadeWhileTheLimitsStopNextWritesItsRunWordIsNeverUndoneByIt) {
    constexpr int kRounds = 5;
    const auto hold = LibraryReplyWait() / 3;
    // 0: waiting for the stop-next's write; 1: held it, the next of Port A's capture commands tells
    // whether the round raced; 2: told.
    std::atomic<int> stage{2};
    std::atomic<bool> raced{false};
    bench::Interception watch([&](const Bytes& frame) {
        if (stage == 0 && StopsPortA(frame)) {
            stage = 1;
            std::this_thread::sleep_for(hold);
        } else if (stage == 1 && OfPortACapture(frame)) {
            raced = StopsPortA(frame);
            if (raced) bench::The().tester->DropReplies(1);
            stage = 2;
        }
        return false;
    });
    int racedRounds = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(BrevixC_StartRxCapture(0, 2, 40), 1);
        ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
        bench::HandledByTester();
        bench::The().tester->ClearLog();
        const size_t reports = bench::Messages(0x0200).size();
        raced = false;
        stage = 0;
        engine->ReceiveNumbered(0, 0, 40, 64);
        const bool held = support::Eventually([&] { return stage >= 1; });
        const int cancelled = held ? BrevixC_CancelRxCapture(0) : 0;
        ASSERT_TRUE(held) << "the poll stopped no capture in round " << round;
        ASSERT_EQ(cancelled, 1);
        // Two more poll rounds: the round of the stop-next has ended, and a block request of an upload
        // it started, 20 ms apart, would have come.
        const uint32_t polls = BrevixC_ReadCounterPollRounds();
        ASSERT_TRUE(support::Eventually([&] { return BrevixC_ReadCounterPollRounds() >= polls + 2; }));
        bench::HandledByTester();
        stage = 2;
        const std::vector<uint32_t> commands = ReplayCommands(0x41000038);
        const auto halt = std::find(commands.begin(), commands.end(), 512u);
        ASSERT_NE(halt, commands.end()) << "the cancel's halt, round " << round;
        EXPECT_EQ(std::count(halt, commands.end(), 64u), 0) << "blocks asked for after the halt of round " << round;
        ASSERT_TRUE(CaptureThreadsEnd()) << "an upload runs after the cancel of round " << round;
        ASSERT_TRUE(Records(0).empty()) << "round " << round;
        ASSERT_TRUE(Records(2).empty()) << "round " << round;
        // A round whose cancel came before the stop-next went on: no block was ever asked for, and
        // no upload reported.
        if (!raced) continue;
        ++racedRounds;
        EXPECT_EQ(std::count(commands.begin(), commands.end(), 64u), 0) << "blocks asked for in round " << round;
        ASSERT_EQ(bench::Messages(0x0200).size(), reports) << "round " << round;
    }
    EXPECT_GE(racedRounds, kRounds / 2 + 1) << "cancels that came while the stop-next wrote";
}

// The same with a new capture started while the tester takes the stop's run word late: the stop-next
// of the capture before starts no upload, and the new capture captures and uploads exactly its own
// frames.
TEST_F(CaptureTest, AStartMadeWhileTheLimitsStopNextWritesItsRunWordKeepsThePort) {
    constexpr int kRounds = 3;
    const auto hold = LibraryReplyWait() / 3;
    std::atomic<bool> armed{false}, holding{false};
    bench::Interception watch([&](const Bytes& frame) {
        if (armed && StopsPortA(frame)) {
            armed = false;
            holding = true;
            std::this_thread::sleep_for(hold);
        }
        return false;
    });
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(BrevixC_StartRxCapture(0, 2, 40), 1);
        ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
        support::CallbackRecorder::Instance().Clear();
        holding = false;
        armed = true;
        engine->ReceiveNumbered(0, 0, 40, 64);
        const bool held = support::Eventually([&] { return holding.load(); });
        const int started = held ? BrevixC_StartRxCapture(0, 0, 30) : 0;
        armed = false;
        ASSERT_TRUE(held) << "the poll stopped no capture in round " << round;
        ASSERT_EQ(started, 1);
        const uint32_t polls = BrevixC_ReadCounterPollRounds();
        ASSERT_TRUE(support::Eventually([&] { return BrevixC_ReadCounterPollRounds() >= polls + 2; }));
        bench::HandledByTester();
        ASSERT_TRUE(engine->Running(0)) << "the new capture was stopped, round " << round;
        ASSERT_TRUE(bench::Messages(0x0200).empty()) << "an upload of the capture before, round " << round;
        engine->ReceiveNumbered(0, 1000, 30, 64);
        ASSERT_EQ(engine->Held(0), 30u) << "round " << round;
        ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 30), 1);
        ASSERT_FALSE(ReportReaching(0, 30).empty()) << "round " << round;
        ASSERT_TRUE(CaptureThreadsEnd());
        ExpectNumbered(Records(0), 30, 1000);
    }
}

// While an upload of 200 frames runs (the tester holds its blocks), the host asks for a stop-next of
// 50, which is refused: the entry runs. The upload keeps the limit it began with and ends with all
// 200 frames, as its last report says.
TEST_F(CaptureTest, AStopNextRefusedDuringAnUploadLeavesTheUploadItsLimit) {
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 200), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 200, 64);
    engine->HoldBlocks(true);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 200), 1);
    const bool asked = support::Eventually([] { return engine->WaitingRequests(0) >= 1; });
    const int refused = asked ? BrevixC_StopRxCaptureNext(0, 50) : -1;
    engine->HoldBlocks(false);
    ASSERT_TRUE(asked);
    EXPECT_EQ(refused, 0) << "a stop-next while the entry uploads";
    const Bytes last = ReportReaching(0, 200);
    ASSERT_TRUE(CaptureThreadsEnd());
    ASSERT_FALSE(last.empty()) << "the upload ended short";
    EXPECT_EQ(Le16(last, 24), 0);
    for (const auto& m : bench::Messages(0x0200)) {
        if (Le16(m.bytes, 16) == 0 && Le16(m.bytes, 24) == 0) EXPECT_EQ(Le16(m.bytes, 22), 200) << "reported complete";
    }
    ExpectNumbered(Records(0), 200);
    ExpectNumbered(Records(2), 200);
}

// The host holds the upload's capture report for three seconds; meanwhile it cancels and starts the
// next capture, which the tester fills. The old upload, let go at last, neither halts the tester
// (which would drop the new capture) nor reports, and the new capture uploads whole.
TEST_F(CaptureTest, AnUploadHeldInTheHostCallbackTouchesNothingOfTheCaptureAfterItsCancel) {
    ASSERT_TRUE(Started(0, 0, 200));
    engine->ReceiveNumbered(0, 0, 200, 64);
    support::CallbackRecorder::Instance().Block(0x0200);
    const auto held = std::chrono::steady_clock::now();
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 200), 1);
    const bool waiting = support::Eventually([] { return support::CallbackRecorder::Instance().Waiting() >= 1; });
    if (!waiting) support::CallbackRecorder::Instance().Unblock();
    ASSERT_TRUE(waiting);
    ASSERT_EQ(BrevixC_CancelRxCapture(0), 1);
    const size_t reportsAtCancel = bench::Messages(0x0200).size();
    ASSERT_TRUE(Started(0, 0, 50));
    engine->ReceiveNumbered(0, 1000, 50, 64);
    const size_t halts = engine->Halts(0);
    std::this_thread::sleep_until(held + std::chrono::seconds(3));
    support::CallbackRecorder::Instance().Unblock();
    // The old thread has ended once no capture thread runs (the new capture has none yet).
    ASSERT_TRUE(CaptureThreadsEnd());
    bench::HandledByTester();
    EXPECT_EQ(engine->Halts(0), halts) << "the old upload halted the new capture";
    EXPECT_EQ(engine->Held(0), 50u);
    EXPECT_EQ(bench::Messages(0x0200).size(), reportsAtCancel) << "a report of the cancelled upload";
    EXPECT_TRUE(capture_buffer[0].empty());
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 50), 1);
    ASSERT_FALSE(ReportReaching(0, 50).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    ExpectNumbered(Records(0), 50, 1000);
}

// Port B's stop-next is answered late, while a start of Port B waits for the both-ports upload of
// Port A that the host holds in its callback: the answer starts no upload of the new capture, which
// would halt it in the tester as it ends.
TEST_F(CaptureTest, AStartBeforeALateStopNextAnswerIsNeverHaltedByTheUploadItWouldStart) {
    ASSERT_EQ(BrevixC_StartRxCapture(1, 0, 40), 1);
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 200), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0) && engine->Running(1); }));
    engine->ReceiveNumbered(1, 1000, 40, 64);
    engine->ReceiveNumbered(0, 0, 200, 64);
    support::CallbackRecorder::Instance().Block(0x0200);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 200), 1);
    const bool waiting = support::Eventually([] { return support::CallbackRecorder::Instance().Waiting() >= 2; });
    if (!waiting) support::CallbackRecorder::Instance().Unblock();
    ASSERT_TRUE(waiting) << "Port A's upload and its both-ports entry are held";
    std::atomic<bool> answering{false};
    bench::Interception late([&](const Bytes& frame) {
        if (!frames::FromLibrary(frame) || frame.size() < 20 || Get32(frame, 16) != (0x80000000u | (0x41000024 + kB)))
            return false;
        answering = true;
        std::this_thread::sleep_for(LibraryReplyWait() * 3 / 4);
        return false;
    });
    std::atomic<int> stopNext{-1};
    std::thread other([&] { stopNext = BrevixC_StopRxCaptureNext(1, 40); });
    const bool asked = support::Eventually([&] { return answering.load(); });
    const size_t halts = engine->Halts(1);
    const int started = asked ? BrevixC_StartRxCapture(1, 0, 50) : 0;
    other.join();
    support::CallbackRecorder::Instance().Unblock();
    ASSERT_TRUE(asked);
    ASSERT_EQ(started, 1);
    ASSERT_TRUE(CaptureThreadsEnd());
    bench::HandledByTester();
    EXPECT_EQ(engine->Halts(1), halts) << "the late answer's upload halted the new capture";
    EXPECT_TRUE(engine->Running(1));
    for (const auto& m : bench::Messages(0x0200)) EXPECT_NE(Le16(m.bytes, 16), 1) << "an upload of Port B's old frames";
    engine->ReceiveNumbered(1, 2000, 50, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(1, 50), 1);
    ASSERT_FALSE(ReportReaching(1, 50).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    ExpectNumbered(Records(1), 50, 2000);
}

// Forwarding stopped and started again while the host holds a forwarded frame for three seconds: the
// new forwarding runs, and forwards every frame after the old one is let go.
TEST_F(CaptureTest, ForwardingStartedAgainWhileTheHostHoldsAFrameForwardsAgain) {
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(1, 1), 1);
    support::CallbackRecorder::Instance().Block(0x0201);
    const auto held = std::chrono::steady_clock::now();
    engine->ReceiveNumbered(1, 0, 1, 64);
    const bool waiting = support::Eventually([] { return support::CallbackRecorder::Instance().Waiting() >= 1; });
    if (!waiting) support::CallbackRecorder::Instance().Unblock();
    ASSERT_TRUE(waiting);
    // Stopped, which waits for nothing, and started again, which waits for the old thread a while.
    ASSERT_EQ(BrevixC_StopRxCapture(1), 1);
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(1, 1), 1);
    std::this_thread::sleep_until(held + std::chrono::seconds(3));
    support::CallbackRecorder::Instance().Unblock();
    support::CallbackRecorder::Instance().Clear();
    engine->ReceiveNumbered(1, 10, 3, 64);
    std::vector<support::HostMessage> frames;
    EXPECT_TRUE(support::Eventually([&] { return (frames = bench::Messages(0x0201)).size() >= 3; }))
        << "the forwarding is dead";
    ASSERT_EQ(BrevixC_StopRxCapture(1), 1);
    ASSERT_TRUE(CaptureThreadsEnd());
    frames = bench::Messages(0x0201);
    ASSERT_EQ(frames.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        BrevixC_PKTCAP_Content_S record;
        std::memcpy(&record, frames[i].bytes.data() + 18, sizeof record);
        record.data = nullptr;  // the library's own block, valid only during the callback
        EXPECT_EQ(record.port, 1u);
        EXPECT_EQ(record.length, 64u);
    }
}

// Port A's capture configuration for the length of a case: jumbo capture and the capture length
// (0: frames kept whole), and the tester's stamps a frame apart; all back to their defaults after.
struct PortAConfiguration {
    PortAConfiguration(bool jumbo, uint16_t captureLength, uint32_t stampStep = 1000) {
        Apply(jumbo, captureLength);
        engine->SetStampStep(stampStep);
    }
    ~PortAConfiguration() {
        Apply(false, 0);
        engine->SetStampStep(1000);
    }
    static void Apply(bool jumbo, uint16_t captureLength) {
        BrevixC_RxCaptureConfig_T config{};
        config.port = 0;
        config.jumbo = jumbo;
        config.flags = captureLength ? 1u << 28 : 0;
        config.lengthValue = captureLength;
        EXPECT_EQ(BrevixC_SetRxCaptureConfiguration(config), 1);
    }
};

// Without jumbo capture the tester sends a long frame's first bytes: a row of their own, cut short,
// between the frames before and after it.
TEST_F(CaptureTest, AFrameLongerThanTheWholeLimitWithoutJumboCaptureIsARecordCutShort) {
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 3), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 1, 100);
    engine->ReceiveNumbered(0, 1, 1, 3000);
    engine->ReceiveNumbered(0, 2, 1, 100);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 3), 1);
    ASSERT_FALSE(ReportReaching(0, 3).empty()) << "records " << Records(0).size();
    ASSERT_TRUE(CaptureThreadsEnd());
    const BrevixC_CaptureVector records = Records(0);
    ExpectNumbered(records, 3);
    EXPECT_EQ(records[1].wireLength, 3000u);
    EXPECT_EQ(records[1].length, 2000u) << "the bytes that came";
    for (uint32_t k = 4; k < 2000; ++k) ASSERT_EQ(records[1].data[k], uint8_t(k * 7 + 0)) << k;
    EXPECT_EQ(records[2].length, 100u);
}

// Jumbo frames cut at a capture length of 100 bytes, captured back to back (stamps 40 apart, closer
// than one frame's chunks): each is a record of its 100 bytes with its own wire length.
TEST_F(CaptureTest, JumboFramesCutAtTheCaptureLengthBackToBackAreOneRecordEach) {
    const PortAConfiguration configuration(true, 100, 40);
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 0), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 3, 5000);
    engine->ReceiveNumbered(0, 3, 1, 80);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 0), 1);
    // The call returns once the tester answered; the answer starts the upload a moment later.
    ASSERT_FALSE(ReportReaching(0, 4).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    const BrevixC_CaptureVector records = Records(0);
    ExpectNumbered(records, 4);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].wireLength, 5000u) << i;
        EXPECT_EQ(records[i].length, 100u) << i;
        EXPECT_EQ(records[i].header0, engine->StampOf(0, i)) << i;
    }
    EXPECT_EQ(records[3].length, 80u);
}

// A configuration that comes after the capture started, before its upload (it stops the capture
// in the tester): the frames held were cut by the length in force at the start, and are rebuilt by
// it. Jumbo frames cut at 100 bytes stay one record each when the length is switched off; whole
// jumbo frames stay whole when a length of 100 comes.
TEST_F(CaptureTest, AConfigurationBetweenTheStartAndTheUploadNeitherGluesNorSplitsTheCapturedFrames) {
    const PortAConfiguration configuration(true, 100, 40);
    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 0), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 0, 3, 5000);
    engine->ReceiveNumbered(0, 3, 1, 80);
    PortAConfiguration::Apply(true, 0);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 0), 1);
    // The call returns once the tester answered; the answer starts the upload a moment later.
    ASSERT_FALSE(ReportReaching(0, 4).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    BrevixC_CaptureVector records = Records(0);
    ASSERT_NO_FATAL_FAILURE(ExpectNumbered(records, 4));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i].wireLength, 5000u) << i;
        EXPECT_EQ(records[i].length, 100u) << i;
    }
    EXPECT_EQ(records[3].length, 80u);

    ASSERT_EQ(BrevixC_StartRxCapture(0, 0, 0), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0); }));
    engine->ReceiveNumbered(0, 10, 3, 5000);
    PortAConfiguration::Apply(true, 100);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 0), 1);
    ASSERT_FALSE(ReportReaching(0, 3).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    records = Records(0);
    ASSERT_NO_FATAL_FAILURE(ExpectNumbered(records, 3, 10));
    for (uint32_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].length, 5000u) << i;
        for (uint32_t k = 4; k < 5000; ++k) ASSERT_EQ(records[i].data[k], uint8_t(k * 7 + i)) << i << " " << k;
    }
}

// A both-ports upload of jumbo frames: each chunk counts as one of a block's frames, so Port A's
// seventh frame straddles its first two blocks, with Port B's first block between them. It is one
// record in Port A's vector and in the both-ports vector.
TEST_F(CaptureTest, AJumboFrameStraddlingTwoBlocksIsOneRecordOfTheBothPortsEntry) {
    const PortAConfiguration configuration(true, 0);
    ASSERT_EQ(BrevixC_StartRxCapture(255, 0, 0), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0) && engine->Running(1); }));
    engine->ReceiveNumbered(0, 0, 7, 5000);
    engine->ReceiveNumbered(1, 1000, 40, 100);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 0), 1);
    // Port B's answer, the last, starts its upload a moment after the call returned.
    ASSERT_FALSE(ReportReaching(1, 40).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    ExpectNumbered(Records(0), 7);
    for (const auto& record : Records(0)) EXPECT_EQ(record.length, 5000u);
    ExpectNumbered(Records(1), 40, 1000);
    BrevixC_CaptureVector portA, portB;
    for (const auto& record : Records(2)) (record.port == 0 ? portA : portB).push_back(record);
    ExpectNumbered(portA, 7);
    for (uint32_t i = 0; i < portA.size(); ++i) {
        EXPECT_EQ(portA[i].length, 5000u) << i;
        for (uint32_t k = 4; k < 5000; ++k) ASSERT_EQ(portA[i].data[k], uint8_t(k * 7 + i)) << i << " " << k;
    }
    ExpectNumbered(portB, 40, 1000);
}

// Capture after capture while the counter poller reads every second: none may stall. Runs for
// BREVIX_CAPTURE_SOAK_SECONDS (a minute in a soak run), a few seconds by default.
TEST_F(CaptureTest, CapturesAndTheCounterPollerRunTogetherWithoutAStall) {
    const char* soak = std::getenv("BREVIX_CAPTURE_SOAK_SECONDS");
    const auto length = std::chrono::seconds(soak ? std::atoi(soak) : 3);
    const auto end = std::chrono::steady_clock::now() + length;
    int rounds = 0;
    while (std::chrono::steady_clock::now() < end || rounds == 0) {
        support::CallbackRecorder::Instance().Clear();
        ASSERT_TRUE(Started(0, 0, 120));
        engine->ReceiveNumbered(0, uint32_t(rounds) << 16, 120, 200);
        ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 120), 1)
            << "round " << rounds << ", capture threads " << CountLibraryThreads(L"BrevixCAPI capture")
            << ", reports " << bench::Messages(0x0200).size() << ", held " << engine->Held(0);
        ASSERT_FALSE(ReportReaching(0, 120).empty()) << "round " << rounds;
        // A progress report may already hold every frame while the upload is still ending (it
        // halts the tester and pauses before its final report); the next capture of the port can
        // start once its threads are gone.
        ASSERT_TRUE(support::Eventually([] { return CountLibraryThreads(L"BrevixCAPI capture") == 0; }))
            << "round " << rounds;
        ++rounds;
    }
    // The poller's reads went on between the captures' commands.
    const size_t polls = bench::LibraryCommands().size() - bench::CommandsBesidesPolls().size();
    EXPECT_GE(polls, size_t(1));
}

// Last in the program's order only by name; it connects again before it ends.
TEST_F(CaptureTest, TerminateDuringAnUploadLeavesNoCaptureThreadAndEmptyVectors) {
    ASSERT_TRUE(Started(0, 0, 3000));
    engine->ReceiveNumbered(0, 0, 3000, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 3000), 1);
    ASSERT_TRUE(support::Eventually([] { return !bench::Messages(0x0200).empty(); }));
    ASSERT_GT(CountLibraryThreads(L"BrevixCAPI capture"), 0);
    BrevixC_SYS_TerminateProcess();
    EXPECT_EQ(CountLibraryThreads(L"BrevixCAPI capture"), 0);
    for (const auto& vector : capture_buffer) EXPECT_TRUE(vector.empty());
    ASSERT_EQ(BrevixC_SYS_Init(support::CallbackRecorder::Callback, 0), 1);
    char model[32] = {};
    ASSERT_EQ(BrevixC_SYS_DetectBrevixCDevice(model), 1);
    ASSERT_EQ(BrevixC_SYS_ConnectToBrevixCDevice(), 1);
}

TEST_F(CaptureTest, AStopNextAskingForMoreThanTheTesterHoldsEndsWhenNothingMoreComes) {
    ASSERT_TRUE(Started(0, 0, 100));
    engine->ReceiveNumbered(0, 0, 30, 64);
    const size_t halts = engine->Halts(0);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 100), 1);
    ASSERT_TRUE(UploadReported(0));
    ASSERT_TRUE(CaptureThreadsEnd()) << "reports " << bench::Messages(0x0200).size();
    const Bytes last = ReportReaching(0, 30);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(Le16(last, 24), 70) << "frames still to come of the 100 asked for";
    EXPECT_EQ(Records(0).size(), 30u);
    // The tester counts the halt when its frame arrives, which on a busy machine may be after the
    // library's wait for the echo gave up and the threads ended.
    EXPECT_TRUE(support::Eventually([&] { return engine->Halts(0) > halts; }));
    EXPECT_EQ(engine->Halts(0), halts + 1) << "the upload halts the port when it ends";
}

// Counter poll reads of the port's block-count register since the tester's log was cleared: each
// lets the library see whether the tester's capture store is empty.
size_t PollsOfBlockCount(uint32_t port) {
    size_t polls = 0;
    for (const Bytes& f : bench::LibraryCommands()) {
        if (f[14] != 0 || f.size() < 24 || (Get32(f, 16) & 0x7FFFFFFFu) == 0x41000024 + port * kB) continue;
        for (size_t i = 0; i < f[15] && 24 + 8 * i <= f.size(); ++i) {
            if (Get32(f, 16 + 8 * i) == (0x80000000u | (0x41000028 + port * kB))) ++polls;
        }
    }
    return polls;
}

TEST_F(CaptureTest, AStopNextAfterAnUploadAndAForwardingTakesEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(CaptureAndUpload(20));
    ASSERT_TRUE(UploadReported(0));
    ASSERT_TRUE(CaptureThreadsEnd());
    // The counter poll sees the tester emptied by that upload.
    bench::The().tester->ClearLog();
    ASSERT_TRUE(support::Eventually([] { return PollsOfBlockCount(0) >= 1; }));
    // Forwarding on and off: the tester's capture runs on and keeps what it receives.
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(0, 1), 1);
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(0, 0), 1);
    ASSERT_TRUE(CaptureThreadsEnd());
    bench::HandledByTester();
    engine->ReceiveNumbered(0, 0, 200, 64);
    ASSERT_EQ(engine->Held(0), 200u);
    // The tester answers the third block request late, as a busy one may: the upload meets a pause.
    int requests = 0;
    bench::Interception late([&](const Bytes& frame) {
        for (size_t at = 16; frames::FromLibrary(frame) && at + 8 <= frame.size(); at += 8) {
            if (Get32(frame, at) == 0x41000038 && (Get32(frame, at + 4) & ~1024u) == 64 && ++requests == 3)
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return false;
    });
    support::CallbackRecorder::Instance().Clear();
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 200), 1);
    ASSERT_TRUE(UploadReported(0));
    ASSERT_TRUE(CaptureThreadsEnd());
    const BrevixC_CaptureVector records = Records(0);
    ASSERT_EQ(records.size(), 200u);
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(Get32(Bytes(records[i].data, records[i].data + 4), 0), i);
}

TEST_F(CaptureTest, AJumboUploadEndsByItselfAndTheBothPortsEntryRebuildsPortAsJumboFrames) {
    SetJumbo(0, true);
    ASSERT_TRUE(Started(255, 0, 0));
    engine->ReceiveNumbered(0, 10, 1, 5000);
    engine->ReceiveNumbered(0, 11, 1, 100);
    engine->ReceiveNumbered(1, 20, 2, 100);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 0), 1);
    // Port B's answer, the last, starts its upload a moment after the call returned.
    const bool reported = !ReportReaching(1, 2).empty();
    const bool ended = CaptureThreadsEnd();
    SetJumbo(0, false);
    ASSERT_TRUE(reported);
    ASSERT_TRUE(ended);
    const BrevixC_CaptureVector a = Records(0), both = Records(2);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].length, 5000u);
    EXPECT_EQ(Records(1).size(), 2u);
    ASSERT_EQ(both.size(), 4u) << "Port A's jumbo frame is one record of entry 2 as well";
    EXPECT_EQ(std::count_if(both.begin(), both.end(), [](const auto& r) { return r.length == 5000; }), 1);
}

TEST_F(CaptureTest, AStopNextOfBothPortsGivesTheBothPortsEntryItsLimitBeforeTheUploadsStart) {
    ASSERT_TRUE(Started(255, 0, 5));
    engine->ReceiveNumbered(0, 0, 40, 64);
    engine->ReceiveNumbered(1, 1000, 40, 64);
    // Port B's status read is answered late, well after Port A's block count has started the
    // both-ports upload, as a busy tester may.
    bench::Interception late([](const Bytes& frame) {
        for (size_t at = 16; frames::FromLibrary(frame) && at + 4 <= frame.size(); at += 4) {
            if ((Get32(frame, at) & 0x7FFFFFFFu) == 0x43000024) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    });
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 40), 1);
    ASSERT_FALSE(ReportReaching(2, 80).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    EXPECT_EQ(Records(0).size(), 40u);
    EXPECT_EQ(Records(1).size(), 40u);
    EXPECT_EQ(Records(2).size(), 80u);
}

// A both-ports stop-next with no limit, after a capture in which Port B held 5 frames, Port B's
// answer coming late: the both-ports entry counts this capture's frames of both ports, whatever
// answer comes first, never Port B's count of the capture before.
TEST_F(CaptureTest, ABothPortsUploadOfWholeStoresCountsBothPortsOfThisCaptureWhicheverAnswersFirst) {
    ASSERT_EQ(BrevixC_StartRxCapture(1, 0, 5), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(1); }));
    engine->ReceiveNumbered(1, 0, 5, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(1, 0), 1);
    ASSERT_FALSE(ReportReaching(1, 5).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    support::CallbackRecorder::Instance().Clear();
    ASSERT_EQ(BrevixC_StartRxCapture(255, 0, 0), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(0) && engine->Running(1); }));
    engine->ReceiveNumbered(0, 0, 30, 64);
    engine->ReceiveNumbered(1, 1000, 40, 64);
    bench::Interception late([](const Bytes& frame) {
        for (size_t at = 16; frames::FromLibrary(frame) && at + 4 <= frame.size(); at += 4) {
            if ((Get32(frame, at) & 0x7FFFFFFFu) == 0x43000024) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    });
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 0), 1);
    const Bytes last = ReportReaching(2, 70);
    ASSERT_FALSE(last.empty()) << "the both-ports entry holds " << Records(2).size();
    EXPECT_EQ(Le16(last, 24), 0);
    ASSERT_TRUE(CaptureThreadsEnd());
    ExpectNumbered(Records(0), 30);
    ExpectNumbered(Records(1), 40, 1000);
    const BrevixC_CaptureVector both = Records(2);
    ASSERT_EQ(both.size(), 70u);
    EXPECT_EQ(std::count_if(both.begin(), both.end(), [](const auto& r) { return r.port == 1; }), 40);
}

// The library's reads of a port's capture status (the stop-next's question) the tester received.
size_t StatusReads(uint32_t port) {
    size_t reads = 0;
    for (const Bytes& f : bench::LibraryCommands()) {
        if (f[14] == 0 && Get32(f, 16) == (0x80000000u | (0x41000024 + port * kB))) ++reads;
    }
    return reads;
}

// Port B's answer to the stop-next is lost once: the library asks again, and the both-ports upload,
// which waits for Port B's frames, ends with them.
TEST_F(CaptureTest, ABothPortsUploadWhosePortBAnswerIsLostOnceAsksAgainAndEndsWithEveryFrame) {
    ASSERT_TRUE(Started(255, 0, 40));
    engine->ReceiveNumbered(0, 0, 40, 64);
    engine->ReceiveNumbered(1, 1000, 40, 64);
    std::atomic<int> lost{0};
    bench::Interception lose([&](const Bytes& frame) {
        if (lost || !frames::FromLibrary(frame) || frame.size() < 20) return false;
        return (lost = Get32(frame, 16) == (0x80000000u | (0x41000024 + kB))) != 0;
    });
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 40), 1);
    ASSERT_EQ(lost, 1);
    const Bytes last = ReportReaching(2, 80);
    ASSERT_FALSE(last.empty()) << "the both-ports upload holds " << Records(2).size();
    EXPECT_EQ(Le16(last, 24), 0);
    ASSERT_TRUE(CaptureThreadsEnd());
    EXPECT_EQ(Records(0).size(), 40u);
    EXPECT_EQ(Records(1).size(), 40u);
    EXPECT_EQ(Records(2).size(), 80u);
    EXPECT_EQ(StatusReads(1), 2u) << "the lost read and the one made again";
    EXPECT_EQ(engine->Held(1), 0u);
}

// Port B never answers: the stop-next gives up on it after a few reads, and the both-ports upload
// ends with Port A's frames and its final report instead of waiting for Port B's for ever.
TEST_F(CaptureTest, ABothPortsUploadEndsWithWhatItHasWhenPortBNeverAnswers) {
    ASSERT_TRUE(Started(255, 0, 40));
    engine->ReceiveNumbered(0, 0, 40, 64);
    engine->ReceiveNumbered(1, 1000, 40, 64);
    std::atomic<int> lost{0};
    bench::Interception lose([&](const Bytes& frame) {
        if (!frames::FromLibrary(frame) || frame.size() < 20 || Get32(frame, 16) != (0x80000000u | (0x41000024 + kB)))
            return false;
        ++lost;
        return true;
    });
    EXPECT_EQ(BrevixC_StopRxCaptureNext(255, 40), 0) << "Port B's upload was never asked for";
    EXPECT_GE(lost, 2) << "the status read was made again";
    ASSERT_TRUE(CaptureThreadsEnd()) << "reports " << bench::Messages(0x0200).size();
    const Bytes last = ReportReaching(2, 40);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(Le16(last, 24), 40) << "Port B's 40 frames did not come";
    const BrevixC_CaptureVector both = Records(2);
    EXPECT_EQ(both.size(), 40u);
    for (const auto& record : both) EXPECT_EQ(record.port, 0u);
    EXPECT_EQ(Records(0).size(), 40u);
    EXPECT_EQ(engine->Held(1), 40u) << "Port B's frames stay in the tester";
}

TEST_F(CaptureTest, TheBothPortsUploadEndingFirstHaltsNeitherAnUploadingNorAnIdlePort) {
    // Entry 2 is left with a limit of 10 from a both-ports start; Port A then uploads 100 alone.
    ASSERT_EQ(BrevixC_StartRxCapture(255, 0, 5), 1);
    ASSERT_EQ(BrevixC_CancelRxCapture(1), 1);
    ASSERT_TRUE(Started(0, 0, 100));
    engine->ReceiveNumbered(0, 0, 100, 64);
    const size_t haltsA = engine->Halts(0), haltsB = engine->Halts(1);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 100), 1);
    // The call returns once the tester answered; the answer starts the upload a moment later.
    ASSERT_FALSE(ReportReaching(0, 100).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    EXPECT_EQ(Records(0).size(), 100u);
    // The both-ports entry follows Port A's upload, not the limit the both-ports start left it.
    const Bytes both = ReportReaching(2, 100);
    ASSERT_FALSE(both.empty()) << "the both-ports entry holds " << Records(2).size();
    EXPECT_EQ(Le16(both, 24), 0);
    const BrevixC_CaptureVector records = Records(2);
    ASSERT_EQ(records.size(), 100u);
    for (uint32_t i = 0; i < 100; ++i) ASSERT_EQ(Get32(Bytes(records[i].data, records[i].data + 4), 0), i);
    EXPECT_TRUE(support::Eventually([&] { return engine->Halts(0) > haltsA; })) << "Port A's halt arrives";
    EXPECT_EQ(engine->Halts(0), haltsA + 1) << "only Port A's own upload halts it";
    EXPECT_EQ(engine->Halts(1), haltsB) << "the idle port is not halted";
}

TEST_F(CaptureTest, StoppingABothPortsInstantCaptureEndsItWhole) {
    ASSERT_TRUE(Started(255, 1, 0));
    engine->ReceiveNumbered(0, 0, 3, 64);
    engine->ReceiveNumbered(1, 100, 3, 64);
    ASSERT_TRUE(support::Eventually([] {
        const auto frames = bench::Messages(0x0201);
        return std::count_if(frames.begin(), frames.end(), [](const auto& m) { return Le16(m.bytes, 16) == 2; }) == 6;
    }));
    ASSERT_EQ(BrevixC_StopRxCapture(255), 1);
    ASSERT_TRUE(CaptureThreadsEnd());
    // The next both-ports capture uploads in blocks again.
    ASSERT_TRUE(Started(255, 0, 10));
    engine->ReceiveNumbered(0, 0, 10, 64);
    engine->ReceiveNumbered(1, 100, 10, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(255, 10), 1);
    ASSERT_FALSE(ReportReaching(2, 20).empty());
    EXPECT_EQ(Records(2).size(), 20u);
}

TEST_F(CaptureTest, SwitchingBothPortsForwardingOffStartsNoThread) {
    ASSERT_TRUE(CaptureThreadsEnd());
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(255, 0), 1);
    // Threads are started within the call: none may run once it returns.
    EXPECT_EQ(CountLibraryThreads(L"BrevixCAPI capture"), 0);
}

TEST_F(CaptureTest, ForwardingSwitchedOffAndStraightBackOnStillForwards) {
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(1, 1), 1);
    bench::HandledByTester();
    engine->ReceiveNumbered(1, 0, 2, 64);
    ASSERT_TRUE(support::Eventually([] { return bench::Messages(0x0201).size() == 2; }));
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(1, 0), 1);
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(1, 1), 1);
    support::CallbackRecorder::Instance().Clear();
    bench::HandledByTester();
    engine->ReceiveNumbered(1, 10, 3, 64);
    ASSERT_TRUE(support::Eventually([] { return bench::Messages(0x0201).size() == 3; }));
    ASSERT_EQ(BrevixC_StopRxCapture(1), 1);
}

TEST_F(CaptureTest, ACancelEmptiesTheBothPortsQueueOfTheCaptureItEnds) {
    ASSERT_TRUE(Started(1, 1, 0));
    engine->ReceiveNumbered(1, 0, 5, 64);
    ASSERT_TRUE(support::Eventually([] { return bench::Messages(0x0201).size() == 5; }));
    ASSERT_EQ(BrevixC_CancelRxCapture(1), 1);
    ASSERT_TRUE(Started(0, 0, 10));
    engine->ReceiveNumbered(0, 0, 10, 64);
    ASSERT_EQ(BrevixC_StopRxCaptureNext(0, 10), 1);
    // The call returns once the tester answered; the answer starts the uploads a moment later.
    ASSERT_FALSE(ReportReaching(0, 10).empty());
    ASSERT_TRUE(CaptureThreadsEnd());
    const BrevixC_CaptureVector both = Records(2);
    EXPECT_FALSE(both.empty());
    for (const auto& record : both) EXPECT_EQ(record.port, 0u) << "a frame of the cancelled capture";
}

TEST_F(CaptureTest, OnlyTheWholePortWord255NamesBothPorts) {
    constexpr uint32_t kNotAPort = 0x1FF;
    BrevixC_RxCaptureConfig_T capture{};
    capture.port = kNotAPort;
    BrevixC_HostRxConfig_T hostRx{};
    std::memcpy(&hostRx, &kNotAPort, 4);
    BrevixC_ReplayConfig_T replay{};
    replay.port = kNotAPort;
    BrevixC_HostTxConfig_T hostTx{};
    hostTx.port = kNotAPort;
    BrevixC_SdfrConfig_T sdfr{};
    sdfr.port = kNotAPort;
    EXPECT_EQ(BrevixC_SetRxCaptureConfiguration(capture), 0);
    EXPECT_EQ(BrevixC_SetHostRxConfiguration(hostRx), 0);
    EXPECT_EQ(BrevixC_ReplayPacketConfig(replay), 0);
    EXPECT_EQ(BrevixC_SetHostTxConfiguration(hostTx), 0);
    EXPECT_EQ(BrevixC_SetSDFRConfiguration(sdfr), 0);
    bench::HandledByTester();
    EXPECT_TRUE(bench::WrittenPairs().empty());
    replay.port = 255;
    ASSERT_EQ(BrevixC_ReplayPacketConfig(replay), 1);
    EXPECT_EQ(LastWrite(0x410000C0), 0);
    EXPECT_EQ(LastWrite(0x410000C0 + kB), 0);
}

// It connects again before it ends.
TEST_F(CaptureTest, AConnectAfterTerminateStartsFromCleanCaptureRunAndModeWords) {
    BrevixC_RxCaptureConfig_T config{};
    config.port = 1;
    config.flags = 0x0F;
    ASSERT_EQ(BrevixC_SetRxCaptureConfiguration(config), 1);
    ASSERT_EQ(BrevixC_StartRxCaptureInstant_Forward(1, 1), 1);
    BrevixC_SYS_TerminateProcess();
    char model[32] = {};
    ASSERT_EQ(BrevixC_SYS_DetectBrevixCDevice(model), 1);
    ASSERT_EQ(BrevixC_SYS_ConnectToBrevixCDevice(), 1);
    bench::The().tester->ClearLog();
    ASSERT_EQ(BrevixC_StopRxCaptureNext(1, 0), 1);
    EXPECT_EQ(LastWrite(0x410000C8 + kB), 0) << "the run word";
    EXPECT_EQ(LastWrite(0x410000C0 + kB), 0x71) << "the mode word, without forwarding";
}

}  // namespace
