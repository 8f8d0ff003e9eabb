// One port's capture list over the library's capture vector. Each capture report says how many
// records the vector holds; the records not taken yet are copied out of the vector as the reports
// come, and each row keeps its copy for the life of the program, whatever the library does with the
// vector afterwards (a new capture or a new connection empties it). A report below the position
// reached belongs to a capture started since: its records are taken from the vector's start again,
// and the rows before them stay as they were.
#pragma once

#include "BrevixCCapture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture {

struct CaptureRow {
    int number = 0;              // from 1, continuing across captures
    uint32_t length = 0;         // the record's byte length
    std::vector<uint8_t> bytes;  // the frame as the record holds it
};

class CaptureFeed {
public:
    // Where the records not taken yet begin in the vector, once reports have said it held as few as
    // `lowestCount` records.
    int FirstNew(int lowestCount);
    // The vector's records from FirstNew's position on, copied out of it: each becomes a row.
    void Add(const BrevixC_CaptureVector& records);
    // Before this program has the vector emptied for a new capture: its next records are taken from
    // the start.
    void StartAgain() { nextIndex_ = 0; }

    // A row's frame with at most `most` of its bytes; false for no such row.
    bool Row(int row, size_t most, CaptureRow& frame) const;

    int NextIndex() const { return nextIndex_; }
    int RowCount() const { return static_cast<int>(rows_.size()); }
    // The storage of the rows' copies.
    size_t KeptBytes() const;

private:
    // Where a row's bytes are: the rows' bytes lie end to end in blocks that are never moved.
    struct Placed {
        uint32_t block = 0;
        uint32_t offset = 0;
        uint32_t stored = 0;  // bytes held
        uint32_t length = 0;  // the record's byte length
    };
    std::vector<std::vector<uint8_t>> blocks_;
    std::vector<Placed> rows_;
    // The vector's records [0, nextIndex_) are rows already.
    int nextIndex_ = 0;
};

}  // namespace capture
