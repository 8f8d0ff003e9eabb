// The capture list's rows copied out of the library's capture vector across reports and captures.
#include "capture/CaptureFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using capture::CaptureFeed;
using capture::CaptureRow;

// A record whose two bytes name the capture and the frame.
BrevixC_PKTCAP_Content_S Record(uint8_t capture, uint8_t frame) {
    BrevixC_PKTCAP_Content_S record;
    record.length = 2;
    record.data = static_cast<uint8_t*>(std::malloc(2));
    record.data[0] = capture;
    record.data[1] = frame;
    return record;
}

BrevixC_CaptureVector Capture(uint8_t capture, int frames) {
    BrevixC_CaptureVector vector;
    for (int i = 0; i < frames; ++i) vector.push_back(Record(capture, static_cast<uint8_t>(i)));
    return vector;
}

// Each row's number and bytes.
std::vector<std::vector<uint8_t>> Rows(const CaptureFeed& feed) {
    std::vector<std::vector<uint8_t>> rows;
    for (int row = 0; row < feed.RowCount(); ++row) {
        CaptureRow frame;
        EXPECT_TRUE(feed.Row(row, 100, frame));
        EXPECT_EQ(frame.number, row + 1);
        rows.push_back(frame.bytes);
    }
    return rows;
}

TEST(CaptureFeed, EachReportAddsTheRecordsAfterThoseShown) {
    CaptureFeed feed;
    const BrevixC_CaptureVector records = Capture(1, 5);
    feed.Add(records, 2);
    EXPECT_EQ(feed.NextIndex(), 2);
    feed.Add(records, 5);
    EXPECT_EQ(feed.RowCount(), 5);
    EXPECT_EQ(Rows(feed), (std::vector<std::vector<uint8_t>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}));
    CaptureRow beyond;
    EXPECT_FALSE(feed.Row(5, 100, beyond));
}

// The rows are copies: the vector emptied or refilled (a new capture, a new connection) leaves them
// as they were, and the next capture's records follow them, numbered on.
TEST(CaptureFeed, RowsKeepTheirBytesWhateverBecomesOfTheVector) {
    CaptureFeed feed;
    {
        BrevixC_CaptureVector first = Capture(1, 3);
        feed.Add(first, 3);
        first.clear();
    }
    feed.StartAgain();
    const BrevixC_CaptureVector second = Capture(2, 2);
    feed.Add(second, 4);
    EXPECT_EQ(Rows(feed), (std::vector<std::vector<uint8_t>>{{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}}));
    CaptureRow whole;
    ASSERT_TRUE(feed.Row(4, static_cast<size_t>(-1), whole));
    EXPECT_EQ(whole.bytes, (std::vector<uint8_t>{2, 1}));
}

// Only the program's own start takes the vector from its start again: a count below the position
// reached (a late report of an earlier upload, or a forged one), or a vector holding fewer records
// than it, adds no row.
TEST(CaptureFeed, ACountBelowThePositionAddsNothing) {
    CaptureFeed feed;
    BrevixC_CaptureVector records = Capture(1, 6);
    feed.Add(records, 6);
    feed.Add(records, 2);
    EXPECT_EQ(feed.RowCount(), 6);
    EXPECT_EQ(feed.NextIndex(), 6);
    records.resize(2);
    feed.Add(records, 8);
    records = Capture(1, 8);
    feed.Add(records, 8);
    const auto rows = Rows(feed);
    ASSERT_EQ(rows.size(), 8u);
    for (uint8_t frame = 0; frame < 8; ++frame) EXPECT_EQ(rows[frame], (std::vector<uint8_t>{1, frame}));
}

// Frames past a block's end start the next block; a frame larger than a block has one of its own.
TEST(CaptureFeed, ARowGivesTheBytesAskedForAndARecordWithoutBytesItsLength) {
    CaptureFeed feed;
    BrevixC_CaptureVector frames = Capture(3, 1);
    frames.emplace_back();
    frames[1].length = 60;
    BrevixC_PKTCAP_Content_S large;
    large.length = (1u << 20) + 7;
    large.data = static_cast<uint8_t*>(std::malloc(large.length));
    for (uint32_t i = 0; i < large.length; ++i) large.data[i] = static_cast<uint8_t>(i * 13);
    frames.push_back(large);
    frames.push_back(Record(3, 9));
    feed.Add(frames, frames.size());
    CaptureRow row;
    ASSERT_TRUE(feed.Row(0, 1, row));
    EXPECT_EQ(row.bytes, std::vector<uint8_t>{3});
    EXPECT_EQ(row.length, 2u);
    ASSERT_TRUE(feed.Row(1, 100, row));
    EXPECT_TRUE(row.bytes.empty());
    EXPECT_EQ(row.length, 60u);
    ASSERT_TRUE(feed.Row(2, static_cast<size_t>(-1), row));
    EXPECT_EQ(row.bytes, std::vector<uint8_t>(large.data, large.data + large.length));
    ASSERT_TRUE(feed.Row(3, 100, row));
    EXPECT_EQ(row.bytes, (std::vector<uint8_t>{3, 9}));
}

}  // namespace
