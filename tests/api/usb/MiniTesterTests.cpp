// The Quillet mini-testers' commands against a simulated unit: write forms, request bytes, the
// chunked reads and what reaches the outputs.

#include "support/Waiting.h"
#include "usb/UsbBench.h"

#include <cstring>

using namespace usbbench;

namespace {

class MiniTesterTest : public UsbTest {};

// StartDHCPTest carries no data and goes as a HID report when the transport is HID. StartTx
// carries a value and goes as a plain packet in both transports.
TEST_P(MiniTesterTest, CommandsWithoutDataUseTheReportFormAndTheOthersThePlainPacket) {
    EXPECT_EQ(Quillet_StartDHCPTest(), 1);
    EXPECT_EQ(Quillet_StartTx(0x0102), 1);
    const std::vector<sim::UsbPacket> packets = Unit().Received();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].bytes, Packet({65}));
    EXPECT_EQ(packets[0].report, Hid());
    // 0x0102 is placed low byte first from byte 2 (0x02, then 0x01), and byte 1 stays 0.
    EXPECT_EQ(packets[1].bytes, Packet({35, 0, 0x02, 0x01}));
    EXPECT_FALSE(packets[1].report);
}

TEST_P(MiniTesterTest, RecordsGoFromByteTwoAndBothTxConfigurationsShareTheirCode) {
    Quillet_SWTxConfig_T shortConfig{};
    Quillet_LWTxConfig_T longConfig{};
    for (size_t i = 0; i < 48; ++i) longConfig.bytes[i] = uint8_t(0x40 + i);
    std::memset(shortConfig.bytes, 0x11, sizeof shortConfig.bytes);
    EXPECT_EQ(Quillet_SetSWTxConfig(shortConfig), 1);
    // The short record, every byte 0x11, starts at byte 2 and ends at byte 33. Byte 34 being 0
    // shows that nothing past it was filled.
    EXPECT_EQ(Unit().LastRequest(34)[33], 0x11);
    EXPECT_EQ(Unit().LastRequest(34)[34], 0);
    EXPECT_EQ(Quillet_SetLWTxConfig(longConfig), 1);
    const Bytes sent = Unit().LastRequest(34);
    // The 48 long-record bytes (0x40 to 0x6F) fill bytes 2 to 49 of a packet with the same code 34
    // as the short record.
    EXPECT_TRUE(std::equal(longConfig.bytes, longConfig.bytes + 48, sent.begin() + 2));
    EXPECT_EQ(Quillet_SetMediaConfig(0x00ABCDEF), 1);
    // 0x00ABCDEF goes low byte first from byte 2: EF, CD, AB.
    EXPECT_EQ(Unit().LastRequest(28), Packet({28, 0, 0xEF, 0xCD, 0xAB}));
    EXPECT_EQ(Quillet_RTTestInit(0x1FF), 1);
    // RTTestInit keeps only the low byte of 0x1FF and puts it at byte 1, not byte 2.
    EXPECT_EQ(Unit().LastRequest(64), Packet({64, 0xFF}));
}

TEST_P(MiniTesterTest, CountersArriveInFourChunksWithThePortAppended) {
    Bytes counters(240);
    for (size_t i = 0; i < counters.size(); ++i) counters[i] = uint8_t(i + 1);
    Unit().SetReplyData(30, counters);
    Quillet_Counter_T out;
    std::memset(&out, 0xEE, sizeof out);
    ASSERT_EQ(Quillet_GetCounter(&out, 1), 1);
    // The 240 reply bytes come in four reads of 60. Only the first 220 reach the output, and byte
    // 220 takes the port argument instead.
    EXPECT_EQ(Unit().ReceivedCount(), 4u);
    EXPECT_TRUE(std::equal(out.bytes, out.bytes + 220, counters.begin()));
    EXPECT_EQ(out.bytes[220], 1) << "the port, which the reply does not carry";
}

TEST_P(MiniTesterTest, WlanMessageDataReadsWholeChunksAndCopiesTheLengthAsked) {
    Bytes message(120);
    for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(200 - i);
    Unit().SetReplyData(50, message);
    uint8_t out[70];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(Quillet_GetWlanMessageData(out, 0), 1);
    EXPECT_EQ(Unit().ReceivedCount(), 0u) << "nothing to read, nothing sent";
    // 61 bytes need two 60-byte chunks. Only 61 of the 120 bytes fetched are copied, so out[61]
    // keeps its 0xEE.
    ASSERT_EQ(Quillet_GetWlanMessageData(out, 61), 1);
    EXPECT_EQ(Unit().ReceivedCount(), 2u);
    EXPECT_TRUE(std::equal(out, out + 61, message.begin()));
    EXPECT_EQ(out[61], 0xEE);
}

// A unit that answers a read twice: the spare reply is passed over by a read of another code (over
// mpusbapi the channel is not emptied before it, as nothing is owed), and taken away before the
// next read of its own code; each read gets its own answer.
TEST_P(MiniTesterTest, ASpareReplyAnswersNeitherAnotherCodeNorTheNextReadOfItsOwn) {
    Unit().SetReplyData(52, {0x11, 0x22});
    Unit().SetReplyData(66, {0x66, 0x77});
    uint16_t attenuation = 0;
    uint8_t dhcp[2] = {};
    // Each spare is waited for where the host reads (a HID report is handed over a moment later).
    const auto spareArrived = [&] { return support::Eventually([&] { return Unit().LateRepliesPending() == 0; }); };
    // The next code-52 read is answered twice. The first answer, 0x11 0x22, is read little-endian
    // as 0x2211.
    Unit().RepeatReplies(1);
    ASSERT_EQ(Quillet_GetWlanAttenuation(&attenuation), 1);
    ASSERT_TRUE(spareArrived());
    EXPECT_EQ(attenuation, 0x2211);
    // A code-66 read right after must get its own 0x66 0x77, not the code-52 spare still waiting.
    ASSERT_EQ(Quillet_GetDHCPTestStatus(dhcp), 1);
    EXPECT_EQ(dhcp[0], 0x66);
    EXPECT_EQ(dhcp[1], 0x77);
    Unit().RepeatReplies(1);
    ASSERT_EQ(Quillet_GetWlanAttenuation(&attenuation), 1);
    ASSERT_TRUE(spareArrived());
    // The spare from the read above still holds 0x11 0x22. If the next read took it, attenuation
    // would be 0x2211 instead of 0x4433.
    Unit().SetReplyData(52, {0x33, 0x44});
    ASSERT_EQ(Quillet_GetWlanAttenuation(&attenuation), 1);
    EXPECT_EQ(attenuation, 0x4433) << "the spare of the read before was taken for this one's";
    EXPECT_EQ(Unit().ReceivedCount(), 4u);
}

TEST_P(MiniTesterTest, StatusReadsTakeTheirFieldsFromTheReply) {
    Bytes status(26);
    for (size_t i = 0; i < status.size(); ++i) status[i] = uint8_t(0x30 + i);
    Unit().SetReplyData(29, status);
    uint8_t ip[26] = {};
    ASSERT_EQ(Quillet_GetIPStatus(ip), 1);
    EXPECT_TRUE(std::equal(ip, ip + 26, status.begin())) << "the status fields reach the output";
    int link = 0;
    ASSERT_EQ(Quillet_GetLinkStatus(&link), 1);
    // Link status is the code-29 reply's first four bytes read little-endian: 0x30, 0x31, 0x32,
    // 0x33 give 0x33323130.
    EXPECT_EQ(link, 0x33323130);

    Unit().SetReplyData(97, {7, 0, 0x34, 0x12});
    Quillet_SessionStatus_T session;
    std::memset(&session, 0xEE, sizeof session);
    ASSERT_EQ(Quillet_GetSessionTestStatus(&session), 1);
    // Reply bytes 0 and 2 land at the same offsets, but output byte 1 is not written, so it keeps
    // 0xEE.
    EXPECT_EQ(session.bytes[0], 7);
    EXPECT_EQ(session.bytes[1], 0xEE);
    EXPECT_EQ(session.bytes[2], 0x34);
}

TEST_P(MiniTesterTest, DhcpListTakesSeventeenSlicesAndKeepsWhatCameBeforeAFailure) {
    Bytes list(1020);
    // 1020 bytes are 17 slices of 60, each filled with its own number from 1 to 17, so a slice
    // copied to the wrong place shows.
    for (size_t i = 0; i < list.size(); ++i) list[i] = uint8_t(i / 60 + 1);
    Unit().SetReplyData(68, list);
    Bytes out(1020, 0);
    ASSERT_EQ(Quillet_GetDHCPIPList(out.data()), 1);
    EXPECT_EQ(out, list);
    std::fill(out.begin(), out.end(), 0);
    // With no reply the call returns 0, and the zeroed output is left as it was.
    Unit().SetSilent(true);
    EXPECT_EQ(Quillet_GetDHCPIPList(out.data()), 0);
    EXPECT_EQ(out, Bytes(1020, 0));
}

INSTANTIATE_TEST_SUITE_P(Transports, MiniTesterTest, testing::Values(sim::UsbTransport::Hid, sim::UsbTransport::Mpusb),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
