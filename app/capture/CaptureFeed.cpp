/*
 * Copies capture records out of the library's vector into large reserved byte blocks and gives
 * them back as numbered rows. Add walks from the position reached up to the given end, appends
 * each record's bytes to the last block or to a new one, and keeps where they lie. Row reads a row
 * back from that place, and KeptBytes totals the storage of both vectors and all blocks.
 */
#include "capture/CaptureFeed.h"

#include <algorithm>

namespace capture {

namespace {

// The rows' bytes are kept in blocks of this size (a larger frame has a block of its own), so that
// a long capture is never copied again to grow its storage.
constexpr size_t kBlockBytes = 1 << 20;

}  // namespace

void CaptureFeed::Add(const BrevixC_CaptureVector& records, size_t end) {
    const size_t last = std::min(end, records.size());
    for (size_t index = static_cast<size_t>(nextIndex_); index < last; ++index) {
        const BrevixC_PKTCAP_Content_S& record = records[index];
        Placed placed;
        placed.length = record.length;
        placed.wire = record.wireLength;
        // A record with no data keeps its lengths but stores no bytes.
        placed.stored = record.data ? record.length : 0;
        // A new block starts when the last one lacks spare capacity, so the insert never
        // reallocates a block and earlier offsets stay valid; with 1,000,000 of 1,048,576 bytes
        // used, a 60,000-byte frame starts a new block.
        if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < placed.stored) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max<size_t>(kBlockBytes, placed.stored));
        }
        std::vector<uint8_t>& block = blocks_.back();
        placed.block = static_cast<uint32_t>(blocks_.size() - 1);
        placed.offset = static_cast<uint32_t>(block.size());
        if (placed.stored) block.insert(block.end(), record.data, record.data + placed.stored);
        rows_.push_back(placed);
        ++nextIndex_;
    }
}

bool CaptureFeed::Row(int row, size_t most, CaptureRow& frame) const {
    if (row < 0 || row >= RowCount()) return false;
    const Placed& placed = rows_[static_cast<size_t>(row)];
    // Numbers count from 1 over all rows taken.
    frame.number = row + 1;
    frame.length = placed.length;
    frame.wireLength = placed.wire;
    frame.bytes.clear();
    if (placed.stored) {
        const uint8_t* begin = blocks_[placed.block].data() + placed.offset;
        frame.bytes.assign(begin, begin + std::min<size_t>(placed.stored, most));
    }
    return true;
}

size_t CaptureFeed::KeptBytes() const {
    size_t bytes = blocks_.capacity() * sizeof(std::vector<uint8_t>) + rows_.capacity() * sizeof(Placed);
    for (const std::vector<uint8_t>& block : blocks_) bytes += block.capacity();
    return bytes;
}

}  // namespace capture
