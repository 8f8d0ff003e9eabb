// Builds stream tables for the tests, entry by entry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SorvaneRecords.h"

namespace sorvane::test {

struct EntryRow {
    double lineRateMbps = 0;
    std::uint32_t frameLength = 64;
    std::uint64_t ifgBits = 96;
    std::uint64_t tailGapBits = 96;
    std::uint32_t burstFrames = 1;
};

inline std::unique_ptr<StreamRateTable> MakeTable(const std::vector<EntryRow>& rows) {
    auto table = std::make_unique<StreamRateTable>();
    for (const EntryRow& row : rows) {
        StreamRateEntry& entry = table->entries[table->count++];
        entry.lineRateMbps = row.lineRateMbps;
        entry.frameLength = row.frameLength;
        entry.ifgBits = row.ifgBits;
        entry.tailGapBits = row.tailGapBits;
        entry.burstFrames = row.burstFrames;
    }
    return table;
}

// A table of `count` identical entries, count written as given (it may exceed the capacity).
inline std::unique_ptr<StreamRateTable> MakeUniformTable(std::uint16_t count, const EntryRow& row) {
    auto table = std::make_unique<StreamRateTable>();
    for (std::uint16_t i = 0; i < kMaxStreams; ++i) {
        table->entries[i] = StreamRateEntry{row.lineRateMbps, 0, 0, row.frameLength, row.ifgBits,
                                            row.tailGapBits, row.burstFrames};
    }
    table->count = count;
    return table;
}

}  // namespace sorvane::test
