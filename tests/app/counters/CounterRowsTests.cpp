// The counter rows' texts: line rates in whole Mbps, counters with thousands separators, the link
// rows by the API's link codes, and the demo generator's sums.
#include "counters/CounterRows.h"

#include <gtest/gtest.h>

#include <random>

using namespace counters;

namespace {

TEST(RoundMbpsTest, HalfAMegabitRoundsUp) {
    EXPECT_EQ(0u, RoundMbps(0));
    EXPECT_EQ(0u, RoundMbps(499999));
    EXPECT_EQ(1u, RoundMbps(500000));
    EXPECT_EQ(1u, RoundMbps(1499999));
    EXPECT_EQ(2u, RoundMbps(1500000));
    // Full gigabit line rate in bits per second.
    EXPECT_EQ(1000u, RoundMbps(1000000000));
    EXPECT_EQ(4295u, RoundMbps(0xFFFFFFFFu));
}

TEST(ShownLineRateTest, TheWordHoldsUntilItCannotThenTheFrameRateTells) {
    // 1500-byte frames at 1 Gbit/s: 82,237 a second; the word holds it.
    EXPECT_EQ(1000u, ShownLineRate(1000000000u, 82237, 1500, 1000));
    // A word that holds is kept, whatever frame size the counters' increase gives.
    EXPECT_EQ(700u, ShownLineRate(700000000u, 0, 0, 1000));
    // 64-byte frames filling a 10G line: the word stops at its largest value; the frame rate and
    // the frame size make the rate.
    EXPECT_EQ(10000u, ShownLineRate(0xFFFFFFFFu, 14880952, 64, 10000));
    // 1000-byte frames at 6 Gbit/s: the word saturated.
    EXPECT_EQ(6000u, ShownLineRate(0xFFFFFFFFu, 6000000000ull / ((1000 + 20) * 8), 1000, 10000));
    // 64-byte frames at 1 Gbit/s (1,488,095 a second on the wire): a word within a tenth of their
    // wire bits is believed, one that counts their frame bits only (762 Mbit/s) is not.
    EXPECT_EQ(1050u, ShownLineRate(1050000000u, 1488095, 64, 10000));
    EXPECT_EQ(1000u, ShownLineRate(761904640u, 1488095, 64, 10000));
    // 1000-byte frames at 6 Gbit/s, the word wrapped past its 32 bits rather than saturated.
    EXPECT_EQ(6000u, ShownLineRate(static_cast<uint32_t>(6000000000ull - 0x100000000ull), 735294, 1000, 10000));
    // A saturated word over a quiet second: nothing moved.
    EXPECT_EQ(0u, ShownLineRate(0xFFFFFFFFu, 0, 0, 10000));
    // Never above the link's speed, nor above the fastest link when the link is not known.
    EXPECT_EQ(1000u, ShownLineRate(0xFFFFFFFFu, 14880952, 64, 1000));
    EXPECT_EQ(kFastestLinkMbps, ShownLineRate(0xFFFFFFFFu, 30000000, 64, 0));
}

// A poll's increase may cover several seconds (the first poll after a connect, after a download,
// after a lost reply): the row shows the tester's second all the same.
TEST(FillDisplayRecordTest, AnIncreaseOfSeveralSecondsShowsTheTestersSecond) {
    constexpr uint64_t kFrames = 980392;  // 1000-byte frames at 8 Gbit/s
    constexpr uint64_t kLinkMbps = 10000;
    for (uint64_t seconds : {1ull, 2ull, 3ull, 600ull}) {
        BrevixC_PortCounters_T block{}, rates{};
        block.txLineRate = block.rxLineRate = 0xFFFFFFFFu;
        block.txPacketRate = block.rxPacketRate = kFrames;
        rates.txPackets = rates.counter[BREVIXC_COUNTER_RX_PACKETS] = kFrames * seconds;
        rates.txBytes = rates.rxBytes = kFrames * seconds * 1000;
        block.txPackets = block.counter[BREVIXC_COUNTER_RX_PACKETS] = rates.txPackets;
        block.txBytes = block.rxBytes = rates.txBytes;
        DisplayRecord record{};
        FillDisplayRecord(block, rates, kLinkMbps, record);
        EXPECT_EQ(8000u, record[kTxLineRateRow]) << seconds;
        EXPECT_EQ(8000u, record[kRxLineRateRow]) << seconds;
    }
    // 3 Gbit/s, which the word holds, with a lost reply: the increase is two seconds'.
    BrevixC_PortCounters_T block{}, rates{};
    block.txLineRate = 3000000000u;
    block.txPacketRate = 367647;
    rates.txPackets = 2 * 367647;
    rates.txBytes = rates.txPackets * 1000;
    DisplayRecord record{};
    FillDisplayRecord(block, rates, kLinkMbps, record);
    EXPECT_EQ(3000u, record[kTxLineRateRow]);
}

TEST(GroupThousandsTest, GroupsOfThreeFromTheRight) {
    const std::pair<uint64_t, const wchar_t*> cases[] = {
        {0, L"0"},
        {999, L"999"},
        {1000, L"1,000"},
        {123456, L"123,456"},
        {1234567, L"1,234,567"},
        {18446744073709551615ull, L"18,446,744,073,709,551,615"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(text, GroupThousands(value)) << value;
}

TEST(DescribeLinkTest, LinkDownShowsNotApplicableWhateverTheMedia) {
    for (uint16_t media : {0, 1, 7}) {
        const LinkLook look = DescribeLink(kLinkDown, media);
        EXPECT_STREQ(L"Link Down", look.link.text);
        EXPECT_EQ(kImageLinkDown, look.link.image);
        EXPECT_STREQ(L"n/a", look.speed.text);
        EXPECT_STREQ(L"n/a", look.type.text);
        EXPECT_EQ(kImageNotApplicable, look.speed.image);
        EXPECT_EQ(kImageNotApplicable, look.type.image);
    }
}

TEST(DescribeLinkTest, SpeedsByTheApiCodes) {
    const struct {
        uint16_t code;
        const wchar_t* speed;
        int image;
    } cases[] = {{0, L"10M Half", kImage10M},      {1, L"10M Full", kImage10M},     {2, L"100M Half", kImage100M},
                 {3, L"100M Full", kImage100M},    {8, L"1000M Half", kImage1000M}, {9, L"1000M Full", kImage1000M},
                 {11, L"1000M Full", kImage1000M}, {13, L"10G Full", kImage10G},    {15, L"2.5G Full", kImage10G},
                 {17, L"5G Full", kImage10G}};
    for (const auto& c : cases) {
        const LinkLook look = DescribeLink(c.code, 0);
        EXPECT_STREQ(L"Link Up", look.link.text);
        EXPECT_STREQ(c.speed, look.speed.text) << c.code;
        EXPECT_EQ(c.image, look.speed.image) << c.code;
        EXPECT_STREQ(L"Copper", look.type.text);
    }
}

TEST(DescribeLinkTest, UnknownCodeIsUpAndLeavesTheSpeedRow) {
    const LinkLook look = DescribeLink(4, 1);
    EXPECT_STREQ(L"Link Up", look.link.text);
    EXPECT_EQ(nullptr, look.speed.text);
    EXPECT_STREQ(L"Fiber", look.type.text);
    EXPECT_EQ(kImageFiber, look.type.image);
}

TEST(DemoValuesTest, TotalsFollowTheirPartsAndErrorsStayZero) {
    DisplayRecord a{}, b{};
    a[12] = b[13] = 5;  // a stale error count goes
    std::mt19937 generator(7);
    for (int tick = 0; tick < 5; ++tick) {
        AdvanceDemoValues(a, b, [&generator] { return static_cast<uint32_t>(generator()); });
        for (const DisplayRecord* r : {&a, &b}) {
            const DisplayRecord& v = *r;
            // Every frame size class counted by its own byte size; Rx packets are the L2 kinds.
            EXPECT_EQ(v[25] + v[26] + v[27], v[kRxPacketRow]);
            EXPECT_EQ(64 * v[17] + 128 * v[18] + 256 * v[19] + 512 * v[20] + 1023 * v[21] + 1522 * v[22],
                      v[kRxByteRow]);
            EXPECT_EQ(128 * v[kTxPacketRow], v[kTxByteRow]);
            for (int row : {12, 13, 14, 16, 23, 28, 29, 32}) EXPECT_EQ(0u, v[row]) << row;
            EXPECT_GE(v[kRxLineRateRow], 9u);
            EXPECT_LE(v[kRxLineRateRow], 18u);
            EXPECT_GE(v[kTxPacketRateRow], 10000u);
            EXPECT_LT(v[kTxPacketRateRow], 11000u);
        }
    }
    EXPECT_NE(a, b) << "each port draws its own values";
}

}  // namespace
