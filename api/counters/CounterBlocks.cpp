/*
 * Keeps each port's counter blocks as raw 476-byte arrays written and read at byte offsets.
 * PortBlocks::Count turns a counter's new value into its statistic and its growth since the last
 * value. Each port has a working pair that the hooks change through Update and a published pair
 * that Publish replaces whole under the port's lock; the copies read only the published pair.
 */
#include "counters/CounterBlocks.h"

#include <algorithm>
#include <cstring>

namespace capi {

uint64_t CounterBlock::Get64(size_t offset) const {
    uint64_t value;
    // memcpy reads the 8 bytes whatever the offset's alignment; the offset plus 8 must stay within
    // the 476 bytes.
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
}

void CounterBlock::Put64(size_t offset, uint64_t value) { std::memcpy(bytes_.data() + offset, &value, sizeof value); }

void CounterBlock::Put32(size_t offset, uint32_t value) { std::memcpy(bytes_.data() + offset, &value, sizeof value); }

void PortBlocks::Count(size_t offset, uint64_t value) {
    const uint64_t old = statistics.Get64(offset);
    // A counter that went from 100 to 150 gives a rate of 50; a fall from 150 to 20 gives 0 and
    // the statistic becomes 20.
    rates.Put64(offset, value > old ? value - old : 0);
    statistics.Put64(offset, value);
}

CounterBlocks& CounterBlocks::Instance() {
    static CounterBlocks blocks;
    return blocks;
}

void CounterBlocks::Publish(uint8_t port) {
    std::lock_guard<std::mutex> guard(ports_[port].lock);
    // The whole working pair, answer times included, is copied at once, so a copy made after this
    // never mixes two polls.
    ports_[port].published = ports_[port].working;
}

void CounterBlocks::CopyStatistics(uint8_t port, void* out, uint64_t* answeredAt) const {
    std::lock_guard<std::mutex> guard(ports_[port].lock);
    std::memcpy(out, ports_[port].published.statistics.Bytes(), kCounterBlockBytes);
    if (answeredAt != nullptr) {
        const auto& times = ports_[port].published.answeredAt;
        std::copy(times.begin(), times.end(), answeredAt);
    }
}

void CounterBlocks::CopyRates(uint8_t port, void* out) const {
    std::lock_guard<std::mutex> guard(ports_[port].lock);
    std::memcpy(out, ports_[port].published.rates.Bytes(), kCounterBlockBytes);
}

void CounterBlocks::ClearStatistics(uint8_t port) {
    std::lock_guard<std::mutex> guard(ports_[port].lock);
    // Only the statistics are zeroed; the rates keep their last values.
    ports_[port].working.statistics.Clear();
    ports_[port].published.statistics.Clear();
    // The zeroes are nobody's answer: a copy tells no answer time until the tester's next one.
    ports_[port].working.answeredAt = {};
    ports_[port].published.answeredAt = {};
}

void CounterBlocks::ClearAll() {
    // Each port's lock is taken in turn, never both at once.
    for (Port& port : ports_) {
        std::lock_guard<std::mutex> guard(port.lock);
        port.working = PortBlocks{};
        port.published = PortBlocks{};
    }
}

}  // namespace capi
