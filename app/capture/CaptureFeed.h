// One port's capture list over the library's capture vector. Each capture report says how many
// records the vector holds; the records not taken yet are copied out of the vector as the reports
// come, each straight into the rows' storage, and each row keeps its copy for the life of the
// program, whatever the library does with the vector afterwards (a new capture or a new connection
// empties it). Only this program's own start of a capture takes the vector from its start again: a
// report below the position reached (a late one of an earlier upload, or a forged one) adds nothing.
#pragma once

#include "BrevixCCapture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture {

struct CaptureRow {
    int number = 0;              // from 1, continuing across captures
    uint32_t length = 0;         // the record's byte length
    uint32_t wireLength = 0;     // the frame's length on the wire: above `length` for a frame cut short
    std::vector<uint8_t> bytes;  // the frame as the record holds it
};

class CaptureFeed {
public:
    // The vector's records from the position reached up to `end` (or its end), copied out of it in
    // place: each becomes a row. The caller holds the library's mutex around it.
    void Add(const BrevixC_CaptureVector& records, size_t end);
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
        uint32_t wire = 0;    // the frame's length on the wire
    };
    std::vector<std::vector<uint8_t>> blocks_;
    std::vector<Placed> rows_;
    // The vector's records [0, nextIndex_) are rows already.
    int nextIndex_ = 0;
};

}  // namespace capture
