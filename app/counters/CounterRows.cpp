#include "counters/CounterRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace counters {

const RowLayout kRows[kRowCount] = {
    {L"Link ", -1, RowStyle::kPlain},
    {L"Speed ", -1, RowStyle::kPlain},
    {L"Type ", -1, RowStyle::kPlain},
    {L"Flow Control ", -1, RowStyle::kPlain},
    {L"Tx Packet ", -1, RowStyle::kBold},
    {L"Tx Byte ", -1, RowStyle::kPlain},
    {L"Tx Line Rate (Mbps) ", -1, RowStyle::kPlain},
    {L"Tx Packet Rate", -1, RowStyle::kPlain},
    {L"Rx Packet ", -1, RowStyle::kBold},
    {L"Rx Byte ", -1, RowStyle::kPlain},
    {L"Rx Line Rate (Mbps) ", -1, RowStyle::kPlain},
    {L"Rx Packet Rate", -1, RowStyle::kPlain},
    {L"CRC Error ", -1, RowStyle::kError},
    {L"Alignment Error ", -1, RowStyle::kError},
    {L"Dribble bit ", -1, RowStyle::kPlain},
    {L"Packet Size Statistics", -1, RowStyle::kPlain},
    {L"Size : Under Size ", kSizeHeadingRow, RowStyle::kError},
    {L"Size : 64 Byte ", kSizeHeadingRow, RowStyle::kPlain},
    {L"Size : 65~127 Byte ", kSizeHeadingRow, RowStyle::kPlain},
    {L"Size : 128~255 Byte ", kSizeHeadingRow, RowStyle::kPlain},
    {L"Size : 256~511 Byte ", kSizeHeadingRow, RowStyle::kPlain},
    {L"Size : 512~1023 Byte ", kSizeHeadingRow, RowStyle::kPlain},
    {L"Size : 1024~1522 Byte ", kSizeHeadingRow, RowStyle::kPlain},
    {L"Size : Over Size ", kSizeHeadingRow, RowStyle::kError},
    {L"Layer 2 Packet Counters", -1, RowStyle::kPlain},
    {L"Broadcast ", kLayer2HeadingRow, RowStyle::kPlain},
    {L"Multicast ", kLayer2HeadingRow, RowStyle::kPlain},
    {L"Unicast ", kLayer2HeadingRow, RowStyle::kPlain},
    {L"VLAN ", kLayer2HeadingRow, RowStyle::kPlain},
    {L"Pause ", kLayer2HeadingRow, RowStyle::kPlain},
    {L"Network Layer", -1, RowStyle::kPlain},
    {L"IPv4 ", kNetworkHeadingRow, RowStyle::kPlain},
    {L"IP Checksum Error", kNetworkHeadingRow, RowStyle::kError},
};

namespace {

// The rows that show one of the block's 48 counters, and which (BrevixC_PortCounters_T::counter).
struct CounterSource {
    int row;
    int counter;
};
constexpr CounterSource kCounterSources[] = {
    {8, 11},  {12, 8},  {13, 7}, {14, 6}, {16, 9}, {17, 14}, {18, 15}, {19, 16}, {20, 17}, {21, 18},
    {22, 19}, {23, 10}, {25, 0}, {26, 1}, {27, 2}, {28, 4},  {29, 3},  {31, 5},  {32, 13},
};

}  // namespace

bool IsHeading(int row) { return row == kSizeHeadingRow || row == kLayer2HeadingRow || row == kNetworkHeadingRow; }

bool ShowsCounter(int row) { return row >= kTxPacketRow && row < kRowCount && !IsHeading(row); }

uint64_t RoundMbps(uint32_t bitsPerSecond) {
    const float quotient = static_cast<float>(static_cast<double>(bitsPerSecond) / 1000000.0);
    const uint64_t whole = static_cast<uint64_t>(quotient);
    return quotient < static_cast<float>(whole) + 0.5f ? whole : whole + 1;
}

uint64_t ShownLineRate(uint32_t word, uint32_t frameRateWord, double bytesPerFrame, uint64_t linkMbps) {
    constexpr double kWireBytesPerFrame = 20;
    constexpr uint32_t kLargestWord = 0xFFFFFFFFu;
    constexpr double kTolerance = 0.10;
    const double fromFrames = static_cast<double>(frameRateWord) * (bytesPerFrame + kWireBytesPerFrame) * 8;
    // The word is believed while it agrees with the frames it counts. Saturated, wrapped past its
    // 32 bits, or counting frame bits only (no preamble and gap), it does not: the frames' own bits
    // stand in. Without a known frame size nothing checks it.
    const bool known = bytesPerFrame > 0;
    const bool believed = word != kLargestWord &&
                          (!known || std::fabs(static_cast<double>(word) - fromFrames) <= kTolerance * fromFrames);
    const uint64_t shown = believed ? RoundMbps(word) : static_cast<uint64_t>(std::llround(fromFrames / 1000000.0));
    return std::min(shown, linkMbps != 0 ? linkMbps : kFastestLinkMbps);
}

double MeanFrameBytes(uint64_t bytesIncrease, uint64_t framesIncrease, uint64_t bytesTotal, uint64_t framesTotal) {
    if (framesIncrease != 0) return static_cast<double>(bytesIncrease) / static_cast<double>(framesIncrease);
    if (framesTotal != 0) return static_cast<double>(bytesTotal) / static_cast<double>(framesTotal);
    return 0;
}

std::wstring GroupThousands(uint64_t value) {
    const std::wstring digits = std::to_wstring(value);
    if (digits.size() <= 3) return digits;
    size_t lead = digits.size() % 3;
    if (lead == 0) lead = 3;
    std::wstring grouped = digits.substr(0, lead);
    for (size_t at = lead; at < digits.size(); at += 3) grouped += L"," + digits.substr(at, 3);
    return grouped;
}

void FillDisplayRecord(const BrevixC_PortCounters_T& block, const BrevixC_PortCounters_T& rates, uint64_t linkMbps,
                       DisplayRecord& record, double rxFrameBytes) {
    const uint64_t rxFrames = block.counter[BREVIXC_COUNTER_RX_PACKETS];
    const double txFrameBytes = MeanFrameBytes(rates.txBytes, rates.txPackets, block.txBytes, block.txPackets);
    if (rxFrameBytes < 0) {
        rxFrameBytes = MeanFrameBytes(rates.rxBytes, rates.counter[BREVIXC_COUNTER_RX_PACKETS], block.rxBytes, rxFrames);
    }
    record[kTxPacketRow] = block.txPackets;
    record[kTxByteRow] = block.txBytes;
    record[kTxLineRateRow] = ShownLineRate(block.txLineRate, block.txPacketRate, txFrameBytes, linkMbps);
    record[kTxPacketRateRow] = block.txPacketRate;
    record[kRxByteRow] = block.rxBytes;
    record[kRxLineRateRow] = ShownLineRate(block.rxLineRate, block.rxPacketRate, rxFrameBytes, linkMbps);
    record[kRxPacketRateRow] = block.rxPacketRate;
    for (const CounterSource& source : kCounterSources) record[source.row] = block.counter[source.counter];
    record[kSizeHeadingRow] = 0;
    record[kLayer2HeadingRow] = 0;
}

bool TotalsWentBack(const DisplayRecord& before, const DisplayRecord& now) {
    for (int row = 0; row < kRowCount; ++row) {
        const bool rate = row == kTxLineRateRow || row == kTxPacketRateRow || row == kRxLineRateRow ||
                          row == kRxPacketRateRow;
        if (ShowsCounter(row) && !rate && now[row] < before[row]) return true;
    }
    return false;
}

void RxFrameSizes::Follow(int port, const BrevixC_PortCounters_T& statistics) {
    NoteRxTotals(port, statistics, last_[port]);
    last_[port] = statistics;
}

void RxFrameSizes::NoteRxTotals(int port, const BrevixC_PortCounters_T& statistics,
                                    const BrevixC_PortCounters_T& previous) {
    // Rx bytes come with the traffic registers' reply, Rx frames with block A's: a copy in which one
    // moved and the other did not lost a reply, and the increase of the one that moved covers more
    // than the other's. A copy in which both moved holds both totals fresh: the mean is taken
    // between two such copies, as far apart as the kept ones allow, so that neither a lost reply nor
    // the few milliseconds between the two replies of a round tell much.
    const RxTotals now{statistics.rxBytes, statistics.counter[BREVIXC_COUNTER_RX_PACKETS]};
    std::deque<RxTotals>& kept = wholeTotals_[port];
    // Counters cleared (a connect, Clear All): the totals count from zero.
    if (kept.empty() || now.bytes < kept.back().bytes || now.frames < kept.back().frames) kept.assign(1, RxTotals{});
    const bool bytesMoved = now.bytes != previous.rxBytes;
    const bool framesMoved = now.frames != previous.counter[BREVIXC_COUNTER_RX_PACKETS];
    if (!bytesMoved || !framesMoved) return;
    kept.push_back(now);
    if (kept.size() > kMeanCopies) kept.pop_front();
    const RxTotals& first = kept.front();
    if (now.frames > first.frames && now.bytes >= first.bytes) {
        rxFrameBytes_[port] =
            static_cast<double>(now.bytes - first.bytes) / static_cast<double>(now.frames - first.frames);
    }
}

double RxFrameSizes::RxFrameBytes(int port, const BrevixC_PortCounters_T& statistics) const {
    if (rxFrameBytes_[port] > 0) return rxFrameBytes_[port];
    const uint64_t frames = statistics.counter[BREVIXC_COUNTER_RX_PACKETS];
    return frames != 0 ? static_cast<double>(statistics.rxBytes) / static_cast<double>(frames) : 0;
}

void AdvanceDemoValues(DisplayRecord& portA, DisplayRecord& portB, const std::function<uint32_t()>& draw) {
    struct Step {
        int row;
        uint32_t modulus;
    };
    static constexpr Step kGrowing[] = {{17, 12000}, {18, 3000},  {19, 1000}, {20, 100}, {21, 10},
                                        {22, 10},    {31, 10000}, {25, 100},  {26, 100}, {27, 15000}};
    DisplayRecord* const ports[] = {&portA, &portB};
    for (const Step& step : kGrowing) {
        for (DisplayRecord* record : ports) (*record)[step.row] += draw() % step.modulus;
    }
    for (DisplayRecord* record : ports) {
        DisplayRecord& r = *record;
        r[kRxPacketRow] = r[25] + r[26] + r[27];
        r[kRxByteRow] = 64 * r[17] + 128 * r[18] + 256 * r[19] + 512 * r[20] + 1023 * r[21] + 1522 * r[22];
    }
    for (DisplayRecord* record : ports) (*record)[kTxPacketRow] += draw() % 10000;
    for (DisplayRecord* record : ports) {
        DisplayRecord& r = *record;
        r[kTxByteRow] = 128 * r[kTxPacketRow];
        for (int errorRow : {12, 13, 14, 16, 23}) r[errorRow] = 0;
    }
    for (DisplayRecord* record : ports) {
        DisplayRecord& r = *record;
        r[kRxLineRateRow] = draw() % 10 + 9;
        r[kTxLineRateRow] = draw() % 10 + 10;
        r[kRxPacketRateRow] = draw() % 1000 + 9000;
        r[kTxPacketRateRow] = draw() % 1000 + 10000;
    }
}

namespace {

// The API's codes (the link report of machine ids 1 and 2 gives 0-9; the multi-gigabit PHY of
// machine id 4 and machine ids 3 and 4 give 11-17); the multi-gigabit ones are full duplex.
constexpr LinkSpeed kLinkSpeeds[] = {
    {0, L"10M", L"Half", L"10M Half", kImage10M, 10},
    {1, L"10M", L"Full", L"10M Full", kImage10M, 10},
    {2, L"100M", L"Half", L"100M Half", kImage100M, 100},
    {3, L"100M", L"Full", L"100M Full", kImage100M, 100},
    {8, L"1000M", L"Half", L"1000M Half", kImage1000M, 1000},
    {9, L"1000M", L"Full", L"1000M Full", kImage1000M, 1000},
    {11, L"1000M", L"Full", L"1000M Full", kImage1000M, 1000},
    {13, L"10G", L"Full", L"10G Full", kImage10G, 10000},
    {15, L"2.5G", L"Full", L"2.5G Full", kImage10G, 2500},
    {17, L"5G", L"Full", L"5G Full", kImage10G, 5000},
};

}  // namespace

const LinkSpeed* FindLinkSpeed(uint16_t linkCode) {
    for (const LinkSpeed& entry : kLinkSpeeds) {
        if (entry.code == linkCode) return &entry;
    }
    return nullptr;
}

uint64_t LinkMbps(uint16_t linkCode) {
    const LinkSpeed* speed = FindLinkSpeed(linkCode);
    return speed != nullptr ? speed->mbps : 0;
}

LinkLook DescribeLink(uint16_t linkCode, uint16_t mediaType) {
    if (linkCode == kLinkDown) {
        return {{kImageLinkDown, L"Link Down"}, {kImageNotApplicable, L"n/a"}, {kImageNotApplicable, L"n/a"}};
    }
    LinkLook look{{kImageLinkUp, L"Link Up"}, {kImageNotApplicable, nullptr}, {kImageCopper, L"Copper"}};
    if (mediaType == 1) look.type = {kImageFiber, L"Fiber"};
    // A code the table does not know leaves the speed row as it was.
    if (const LinkSpeed* speed = FindLinkSpeed(linkCode)) look.speed = {speed->image, speed->text};
    return look;
}

}  // namespace counters
