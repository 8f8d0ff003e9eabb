// The counter window's rows as plain values: the row table, a port's display record filled from the
// API's statistics block or from the demo generator, and the texts the rows show. No window here, so
// the tests and the spreadsheet export can use them as they are.
#pragma once

#include "BrevixCCounters.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace counters {

constexpr int kRowCount = 33;
// Slot r of a display record holds the value of row r; the two slots past the last row stay 0.
constexpr int kRecordSlots = 35;
using DisplayRecord = std::array<uint64_t, kRecordSlots>;

enum Row {
    kLinkRow = 0,
    kSpeedRow = 1,
    kTypeRow = 2,
    kFlowControlRow = 3,
    kTxPacketRow = 4,
    kTxByteRow = 5,
    kTxLineRateRow = 6,
    kTxPacketRateRow = 7,
    kRxPacketRow = 8,
    kRxByteRow = 9,
    kRxLineRateRow = 10,
    kRxPacketRateRow = 11,
    kSizeHeadingRow = 15,
    kLayer2HeadingRow = 24,
    kNetworkHeadingRow = 30,
};

enum class RowStyle { kPlain, kBold, kError };
// Column 0's colour of the error rows, as a COLORREF (RGB(189, 0, 0)).
constexpr uint32_t kErrorTextColor = 189;

struct RowLayout {
    const wchar_t* label;
    int parent;  // the heading row it hangs under, -1 at the top
    RowStyle style;
};
extern const RowLayout kRows[kRowCount];

// Whether column 1 of the row shows its record value (the counter rows), rather than a link text,
// the constant "0" of Flow Control or the "-" of a heading.
bool ShowsCounter(int row);
bool IsHeading(int row);

// A line rate in bits per second as whole Mbps, half rounding up; the quotient is held in single
// precision first, so very large words round as that precision allows.
uint64_t RoundMbps(uint32_t bitsPerSecond);
// The line rate a row shows, in whole Mbps. The port's rate word is 32 bits of bits a second, so
// from 4.29 Gbit/s on (a 10G link) it stays at its largest value: there the rate is the frame-rate
// word (frames a second, which a 10G line cannot saturate) times the bits each frame takes on the
// wire (`bytesPerFrame` and 20 bytes of preamble and gap). The word is taken to count wire bits
// (frame and 20 bytes); one more than 10 % away from the frame-rate word's bits (a word that wrapped,
// or that counts frame bits only) is not believed either, and those bits are shown instead. Both
// words are the tester's own second;
// an increase of the counters may cover more (a poll after a connect, a download, a lost reply),
// and is used only for the mean frame size. No rate is shown above the link's speed (`linkMbps`, or the fastest link of any
// model when it is not known).
uint64_t ShownLineRate(uint32_t word, uint32_t frameRateWord, double bytesPerFrame, uint64_t linkMbps);
// The mean size of the frames a rate word counts: of the poll's increase, or of the totals when the
// poll counted no frame; 0 when no frame was ever counted.
double MeanFrameBytes(uint64_t bytesIncrease, uint64_t framesIncrease, uint64_t bytesTotal, uint64_t framesTotal);
// The fastest link of any model: 10G.
constexpr uint64_t kFastestLinkMbps = 10000;
// Decimal with "," between groups of three digits: 1234567 is "1,234,567".
std::wstring GroupThousands(uint64_t value);

// A port's display record from its statistics block and its rate block (the increase over the last
// poll), on a link of `linkMbps` (0: not known): the one place the shown rates are worked out,
// which the rows, the spreadsheet and the chart read. The rows without a counter stay as they were.
// `rxFrameBytes` is the mean Rx frame size to use (RxFrameSizes::RxFrameBytes); negative: the
// mean of the rate block's increases.
void FillDisplayRecord(const BrevixC_PortCounters_T& block, const BrevixC_PortCounters_T& rates, uint64_t linkMbps,
                       DisplayRecord& record, double rxFrameBytes = -1);

// Whether any counter total of `now` is below the one of `before` (the rates aside): the tester's
// counters started over, or were cleared.
bool TotalsWentBack(const DisplayRecord& before, const DisplayRecord& now);

// The mean size of each port's Rx frames, followed over the copies of its statistics block.
class RxFrameSizes {
public:
    // Each refresh's copy of the port's block.
    void Follow(int port, const BrevixC_PortCounters_T& statistics);
    // Rx bytes and Rx frames come with two replies of a round, and a lost reply makes the next
    // increase of its counter cover two rounds: the mean is that of the totals' increase between
    // copies in which both moved (up to a few rounds apart, or since the counters were cleared);
    // before any, the totals'.
    double RxFrameBytes(int port, const BrevixC_PortCounters_T& statistics) const;

private:
    struct RxTotals {
        uint64_t bytes;
        uint64_t frames;
    };
    static constexpr size_t kMeanCopies = 9;
    void NoteRxTotals(int port, const BrevixC_PortCounters_T& statistics, const BrevixC_PortCounters_T& previous);

    std::array<BrevixC_PortCounters_T, 2> last_{};
    std::array<std::deque<RxTotals>, 2> wholeTotals_{};
    std::array<double, 2> rxFrameBytes_{};
};

// One demo tick over both ports' records; `draw` is the seeded pseudo-random generator.
void AdvanceDemoValues(DisplayRecord& portA, DisplayRecord& portB, const std::function<uint32_t()>& draw);

// Tree images of the link rows (bitmap 268).
enum Image {
    kImageNotApplicable = 3,
    kImageLinkDown = 4,
    kImageLinkUp = 5,
    kImage10M = 6,
    kImage100M = 7,
    kImage1000M = 8,
    kImage10G = 9,
    kImageFiber = 10,
    kImageCopper = 11,
};

// The link code the record holds before the first link report: link down.
constexpr uint16_t kLinkDown = 255;
// The link the demo shows on both ports: 1000 Mbit/s full duplex, copper.
constexpr uint16_t kDemoLinkCode = 9;
constexpr uint16_t kDemoMediaType = 0;

// What one of the API's link and speed codes means (the words of its 0x0400 link report): the
// one table the counter rows, the spreadsheet and the media panels read.
struct LinkSpeed {
    uint16_t code;
    const wchar_t* speed;   // "10M" ... "10G"
    const wchar_t* duplex;  // "Half" or "Full"
    const wchar_t* text;    // the counter page's speed row: speed and duplex
    Image image;
    uint64_t mbps;
};
// The entry of a code; null for link down and for a code the API does not send.
const LinkSpeed* FindLinkSpeed(uint16_t linkCode);
// The speed of a link code in Mbps; 0 for link down and an unknown code.
uint64_t LinkMbps(uint16_t linkCode);

// A port's link as the API's link report gives it: its speed code and media code.
struct PortLink {
    uint16_t code;
    uint16_t media;
};

struct RowLook {
    int image;
    const wchar_t* text;  // null: the row keeps what it shows
};
struct LinkLook {
    RowLook link;
    RowLook speed;
    RowLook type;
};
// What rows 0-2 show for a link code and media byte as the API reports them.
LinkLook DescribeLink(uint16_t linkCode, uint16_t mediaType);

}  // namespace counters
