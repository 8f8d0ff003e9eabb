#include "charts/ChartData.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace charts {

const char* const kSizeClassNames[kSizeClasses] = {"Under Size",   "64Byte",        "65~127 Byte",    "128~255 Byte",
                                                   "256~511 Byte", "512~1023 Byte", "1024~1522 Byte", "Over Size"};
const char* const kFrameTypeNames[kFrameTypes] = {"BC", "MC", "UC", "VLAN", "IPv4", "ICMP", "ARP", "Pause"};
const int kFrameTypeColors[kFrameTypes] = {0xB8BC9C, 0xA0BDC4, 0x999966, 0x333366,
                                           0xC3C3E6, 0xA044C4, 0xA0B564, 0xA0F5F4};
const char* const kLineSeriesNames[kLineSeries] = {
    "Rx Packet", "Tx Packet", "Rx Byte",  "Tx Byte",  "CRC Error", "Alignment Error", "Dribble Error",
    "SDFR-DA",   "SDFR-SA",   "SDFR-VID", "SDFR-DIP", "SDFR-SIP",  "SDFR-DPort",      "SDFR-SPort"};
const unsigned kLineSeriesColors[kLineSeries] = {0xFF,     0xFF3300, 0xCC00,   0x77EE,   0x6005FF,
                                                 0xFFFF0C, 0x1C35,   0xE001791, 0xD0FE,   0x4F2301,
                                                 0x43CC00, 0x37E6,   0xFF3700, 0x9C04};

ChartData chartData = {};

namespace {

// Where each series finds its value in a display record; -1: no counter row shows it (the tester's
// counter block counts neither ICMP nor ARP frames, and no SDFR matches).
constexpr int kSizeClassRows[kSizeClasses] = {16, 17, 18, 19, 20, 21, 22, 23};
constexpr int kFrameTypeRows[kFrameTypes] = {25, 26, 27, 28, 31, -1, -1, 29};
constexpr int kLineSeriesRows[kLineSeries] = {8, 4, 9, 5, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1};

// Which answer of the tester brings each line series' counter (AnswerTimes): 0 the 42-counter
// block, 1 the traffic registers.
constexpr int kLineSeriesAnswers[kLineSeries] = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int kAnswers = 2;

// Where a port's per-second values count from: for each answer, the time of the last one a
// sample brought and that sample's history slot (no time: nothing to count from), with the line
// series' totals it held.
struct LineReference {
    double totals[kLineSeries];
    double answeredAt[kAnswers];
    int sample[kAnswers];
    // After a break: no answer counts until one that came after `resumeAfter`, so that the counting
    // never rests on a copy the library took before the tester was polled again.
    bool awaiting;
    double resumeAfter;
};
LineReference lineReferences[kPorts];

ChartSampleListener sampleListener = nullptr;
void* sampleListenerContext = nullptr;

double RowValue(const uint64_t* record, int row) { return row < 0 ? 0.0 : static_cast<double>(record[row]); }

void FillHistory(double* series) { std::fill(series, series + kHistorySamples, kNoValue); }

// Makes room for one more sample by moving every history back one slot.
void DropOldestSample(ChartData& data) {
    auto shift = [](double* series) {
        std::memmove(series, series + 1, sizeof(double) * (kHistorySamples - 1));
        series[kHistorySamples - 1] = kNoValue;
    };
    shift(data.sampleTimes);
    for (auto& series : data.sizeClassHistory) shift(series);
    for (auto& series : data.typeCounterHistory) shift(series);
    for (auto& series : data.lineHistory) shift(series);
    for (LineReference& reference : lineReferences) {
        for (int& slot : reference.sample) --slot;
    }
    --data.samples;
}

// Days from 0001-01-01 to the date, in the Gregorian calendar carried back.
long long DaysFromYearOne(int year, int month, int day) {
    const int y = year - (month <= 2);
    const long long era = y / 400, yearOfEra = y - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 306 days separate 0000-03-01, where the eras start, from 0001-01-01.
    return era * 146097 + dayOfEra - 306;
}

// The line series of one port at a new sample. The tester's counters reach the records once a
// poll round, about once a second, but a round may come late or early (a busy tester answers when
// it can, and reads its counters then), two may land inside one refresh second, and nothing is
// sampled while the refresh pauses (Update off, a download, a connect): so a sample that brings a
// new answer holds the increase since the last one divided by the seconds between the two answers,
// and so do the samples in between, which saw none. Until then nothing is known of their traffic:
// they hold no value (the line ends before them), never a 0 that a busy link did not have. A new
// answer that moved nothing is an idle second: 0, and the counting goes on from it.
void AddLineValues(ChartData& data, int port, const uint64_t* record, int sample, const AnswerTimes& answered) {
    LineReference& reference = lineReferences[port];
    const double times[kAnswers] = {answered.counters, answered.traffic};
    if (reference.awaiting && times[0] > reference.resumeAfter && times[1] > reference.resumeAfter) {
        reference.awaiting = false;
    }
    double totals[kLineSeries];
    bool restarted = false;
    for (int s = 0; s < kLineSeries; ++s) {
        totals[s] = RowValue(record, kLineSeriesRows[s]);
        if (reference.answeredAt[kLineSeriesAnswers[s]] == kNoValue) continue;
        restarted = restarted || totals[s] < reference.totals[s];
    }
    auto put = [&](int s, int slot, double value) {
        if (kLineSeriesRows[s] >= 0) data.lineHistory[port * kLineSeries + s][slot] = value;
    };
    for (int answer = 0; answer < kAnswers; ++answer) {
        double& since = reference.answeredAt[answer];
        const bool known = !reference.awaiting && times[answer] > 0;
        const bool counting = known && !restarted && since != kNoValue && times[answer] >= since;
        const bool fresh = counting && times[answer] > since;
        for (int s = 0; s < kLineSeries; ++s) {
            if (kLineSeriesAnswers[s] != answer) continue;
            if (!fresh) {
                put(s, sample, kNoValue);
                continue;
            }
            const double perSecond = (totals[s] - reference.totals[s]) / (times[answer] - since);
            for (int slot = std::max(reference.sample[answer] + 1, 0); slot <= sample; ++slot) put(s, slot, perSecond);
        }
        if (counting && !fresh) continue;
        // The first answer, counters that started again (a connect clears them) at a moment nobody
        // knows, or a fresh answer: the counting goes on from here; nothing known: from nowhere.
        since = known ? times[answer] : kNoValue;
        reference.sample[answer] = sample;
        for (int s = 0; s < kLineSeries; ++s) {
            if (kLineSeriesAnswers[s] == answer) reference.totals[s] = totals[s];
        }
    }
}

}  // namespace

// The data starts as Clear All leaves it.
const bool chartDataReady = (ResetChartData(), true);

void ResetChartData() {
    ChartData& data = chartData;
    FillHistory(data.sampleTimes);
    for (auto& series : data.sizeClassHistory) FillHistory(series);
    for (auto& series : data.typeCounterHistory) FillHistory(series);
    for (auto& series : data.lineHistory) FillHistory(series);
    data.samples = 0;
    for (int port = 0; port < kPorts; ++port) {
        std::fill(std::begin(data.currentSizeClasses[port]), std::end(data.currentSizeClasses[port]), 0.0);
        std::fill(std::begin(data.barTops[port]), std::end(data.barTops[port]), 0.0);
        std::fill(std::begin(data.barBottoms[port]), std::end(data.barBottoms[port]), 0.0);
        std::fill(std::begin(lineReferences[port].answeredAt), std::end(lineReferences[port].answeredAt), kNoValue);
        lineReferences[port].awaiting = false;
    }
    if (sampleListener != nullptr) sampleListener(sampleListenerContext, -1, false);
}

void ClearComparisonFlags() {
    chartData.pieComparison = 0;
    chartData.barComparison = 0;
    chartData.distinctSamples = 0;
}

void BreakLineReferences(double now) {
    for (LineReference& reference : lineReferences) {
        std::fill(std::begin(reference.answeredAt), std::end(reference.answeredAt), kNoValue);
        reference.awaiting = true;
        reference.resumeAfter = now;
    }
}

int AddChartSample(const uint64_t* portA, const uint64_t* portB, double time, double answeredAt) {
    return AddChartSample(portA, portB, time, {AnswerTimes{answeredAt, answeredAt}, AnswerTimes{answeredAt, answeredAt}});
}

int AddChartSample(const uint64_t* portA, const uint64_t* portB, double time,
                   const std::array<AnswerTimes, kPorts>& answeredAt) {
    ChartData& data = chartData;
    const bool dropped = data.samples >= kHistorySamples;
    if (dropped) DropOldestSample(data);
    const int sample = data.samples++;
    data.sampleTimes[sample] = time;
    const uint64_t* records[kPorts] = {portA, portB};
    for (int port = 0; port < kPorts; ++port) {
        const uint64_t* record = records[port];
        for (int c = 0; c < kSizeClasses; ++c) {
            const double value = RowValue(record, kSizeClassRows[c]);
            data.currentSizeClasses[port][c] = value;
            data.sizeClassHistory[port * kSizeClasses + c][sample] = value;
        }
        for (int t = 0; t < kFrameTypes; ++t) {
            const double value = RowValue(record, kFrameTypeRows[t]);
            // The first bar after a reset floats up from zero.
            data.barBottoms[port][t] = sample > 0 ? data.typeCounterHistory[port * kFrameTypes + t][sample - 1] : 0.0;
            data.barTops[port][t] = value;
            data.typeCounterHistory[port * kFrameTypes + t][sample] = value;
        }
        AddLineValues(data, port, record, sample, answeredAt[port]);
    }
    if (sampleListener != nullptr) sampleListener(sampleListenerContext, sample, dropped);
    return sample;
}

bool CompareChartSamples(int from, int to) {
    ChartData& data = chartData;
    if (from < 0 || to < 0 || from >= data.samples || to >= data.samples) return false;
    const int earlier = std::min(from, to), later = std::max(from, to);
    data.pieComparison = data.barComparison = data.distinctSamples = 1;
    if (earlier < later) {
        data.chosenSampleTimes[0] = data.sampleTimes[earlier];
        data.chosenSampleTimes[1] = data.sampleTimes[later];
    } else {
        data.distinctSamples = 0;
    }
    for (int port = 0; port < kPorts; ++port) {
        for (int c = 0; c < kSizeClasses; ++c) {
            const double* series = data.sizeClassHistory[port * kSizeClasses + c];
            data.sizeClassDifferences[port][c] = series[later] - series[earlier];
        }
        for (int t = 0; t < kFrameTypes; ++t) {
            const double* series = data.typeCounterHistory[port * kFrameTypes + t];
            data.comparisonBarTops[port][t] = series[earlier];
            data.comparisonBarBottoms[port][t] = series[later];
        }
    }
    return true;
}

double ChartTimeNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const long long days = DaysFromYearOne(now.wYear, now.wMonth, now.wDay);
    return static_cast<double>(days) * 86400.0 + now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond +
           now.wMilliseconds / 1000.0;
}

void SetChartSampleListener(ChartSampleListener listener, void* context) {
    sampleListener = listener;
    sampleListenerContext = context;
}

}  // namespace charts
