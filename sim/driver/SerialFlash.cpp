/*
 * Simulates an SPI NOR flash part whose memory starts erased to 0xFF, decoding one command per
 * Transact call. Programs and erases are staged in running_ with a busy deadline. SettleLocked
 * copies them into memory only once the deadline has passed, and that happens lazily at the next
 * Transact, Contents or Load. Status reads combine the protection bits, write enable and busy, and
 * block protection can refuse writes. Setters inject test faults: dropped page programs, ignored
 * write enables, erases that never end or leave cells unchanged, a forced status and extra busy
 * reads.
 */
#include "sim/SerialFlash.h"

#include <algorithm>

namespace sim {
namespace {

enum Opcode : uint8_t {
    kWriteStatus = 0x01,
    kPageProgram = 0x02,
    kRead = 0x03,
    kWriteDisable = 0x04,
    kReadStatus = 0x05,
    kWriteEnable = 0x06,
    kFastRead = 0x0B,
    kReadId = 0x9F,
    kChipErase = 0xC7,
    kSectorErase = 0xD8,
};

}  // namespace

SerialFlash::SerialFlash() : memory_(kSize, 0xFF) {}

size_t SerialFlash::Address(const Bytes& command) {
    // A 2 MiB part ignores the address bits above bit 20.
    return (size_t(command[1]) << 16 | size_t(command[2]) << 8 | command[3]) % kSize;
}

bool SerialFlash::ProtectedLocked(size_t address) const {
    // Block-protect bits 2-4: none, the top 1/32 of the part, 1/16, 1/8, 1/4, 1/2, then all of it.
    const unsigned level = (protection_ >> 2) & 0x07;
    if (level == 0) return false;
    // Example: level 3 protects the top (kSize/32)<<2, an eighth of the part, which for 2 MiB is
    // 256 KiB from 0x1C0000. Levels 6 and 7 protect everything.
    const size_t top = level >= 6 ? kSize : (kSize / 32) << (level - 1);
    return address >= kSize - top;
}

// A program or erase of a protected area is not carried out, and its write enable is used up: the
// status then reads idle (the protect bits alone), as if it had ended.
bool SerialFlash::RefuseLocked(size_t first, size_t last) {
    // Protected areas form a suffix at the top of the part, so checking the two ends is enough to
    // catch any overlap.
    if (!ProtectedLocked(first) && !ProtectedLocked(last)) return false;
    writeEnabled_ = false;
    return true;
}

uint8_t SerialFlash::TakeStatusLocked() {
    // A forced status is returned as is and does not spend the busy-read count.
    if (forcedStatus_) return *forcedStatus_;
    const bool busy = BusyLocked();
    // Busy is sampled before the count of remaining busy reads drops.
    if (busyReadsLeft_ > 0) --busyReadsLeft_;
    return uint8_t(protection_ | (writeEnabled_ ? kStatusWriteEnabled : 0) | (busy ? kStatusBusy : 0));
}

void SerialFlash::StartEraseLocked(Clock::time_point now, size_t address, size_t length,
                                   std::chrono::microseconds busyTime) {
    ++erases_;
    busyReadsLeft_ = eraseBusyReads_;
    // A never-ending erase stays busy forever, and with no cells staged it would change nothing
    // even if settled.
    if (eraseFault_ == EraseFault::NeverEnds) {
        busyUntil_ = Clock::time_point::max();
        running_ = Running{address, {}};
        return;
    }
    busyUntil_ = now + busyTime;
    // LeavesCells finishes on time but stages no cells, so memory keeps its old contents while
    // write enable is still cleared.
    running_ = Running{address, eraseFault_ == EraseFault::LeavesCells ? Bytes() : Bytes(length, 0xFF)};
    // Settling at once lets a zero busy time finish within the same call.
    SettleLocked();
}

void SerialFlash::SettleLocked() const {
    if (!running_ || BusyLocked()) return;
    std::copy(running_->cells.begin(), running_->cells.end(), memory_.begin() + running_->address);
    running_.reset();
    writeEnabled_ = false;
}

Bytes SerialFlash::Transact(const Bytes& command, const Bytes& data, size_t readLength) {
    // Unread positions keep 0xFF, and an empty command returns only those.
    Bytes out(readLength, 0xFF);
    if (command.empty()) return out;
    std::lock_guard<std::mutex> guard(lock_);
    SettleLocked();
    const uint8_t opcode = command[0];
    // Status can be read while busy; every other opcode below is ignored until the part is idle.
    if (opcode == kReadStatus) {
        std::fill(out.begin(), out.end(), TakeStatusLocked());  // the part repeats the status byte
        return out;
    }
    if (BusyLocked()) return out;

    const Clock::time_point now = Clock::now();
    switch (opcode) {
    case kWriteEnable:
        if (!ignoreWriteEnables_) writeEnabled_ = true;
        break;
    case kWriteDisable:
        writeEnabled_ = false;
        break;
    case kReadId:
        // Only the first three bytes carry the identity; longer reads keep 0xFF past them.
        for (size_t i = 0; i < readLength && i < 3; ++i) out[i] = id_[i];
        break;
    case kRead:
    case kFastRead: {
        const size_t needed = opcode == kRead ? 4 : 5;
        if (command.size() < needed) break;
        const size_t start = Address(command);
        // Reads wrap at the end of the part.
        for (size_t i = 0; i < readLength; ++i) out[i] = memory_[(start + i) % kSize];
        break;
    }
    case kWriteStatus:
        if (!writeEnabled_ || data.empty()) break;
        // Only bits 2-7 are kept, and the write uses up write enable.
        protection_ = data[0] & 0xFC;
        writeEnabled_ = false;
        break;
    case kPageProgram: {
        if (!writeEnabled_ || command.size() < 4) break;
        const size_t address = Address(command);
        const size_t page = address - address % kPageSize;
        // The whole page must be unprotected, even if the data covers only part of it.
        if (RefuseLocked(page, page + kPageSize - 1)) break;
        auto dropped = droppedPrograms_.find(page / kPageSize);
        // A dropped program uses up write enable but counts nothing, leaving the page as it was.
        if (dropped != droppedPrograms_.end() && dropped->second > 0) {
            --dropped->second;
            writeEnabled_ = false;
            break;
        }
        // More than a page: only the last 256 bytes stay, and the address wraps within the page.
        // The cells change when the program time has passed, not before.
        const size_t skip = data.size() > kPageSize ? data.size() - kPageSize : 0;
        Bytes cells = Bytes(memory_.begin() + page, memory_.begin() + page + kPageSize);
        // Each data byte is ANDed in, so bits only go from 1 to 0. Example: 300 bytes at page
        // offset 0x10 skip 44, so byte 44 lands at 0x10, byte 283 at 0xFF, and bytes 284-299 wrap
        // to 0x00-0x0F.
        for (size_t i = skip; i < data.size(); ++i) cells[(address % kPageSize + i - skip) % kPageSize] &= data[i];
        ++pagePrograms_;
        busyUntil_ = now + busyTimes_.pageProgram;
        running_ = Running{page, std::move(cells)};
        SettleLocked();
        break;
    }
    case kSectorErase: {
        if (!writeEnabled_ || command.size() < 4) break;
        // The address is rounded down to the start of its sector.
        const size_t sector = Address(command) / kSectorSize * kSectorSize;
        if (RefuseLocked(sector, sector + kSectorSize - 1)) break;
        StartEraseLocked(now, sector, kSectorSize, busyTimes_.sectorErase);
        break;
    }
    case kChipErase:
        // Any protected sector refuses the whole chip erase.
        if (!writeEnabled_ || RefuseLocked(0, kSize - 1)) break;
        StartEraseLocked(now, 0, kSize, busyTimes_.chipErase);
        break;
    default:
        break;  // an opcode the part does not know is ignored
    }
    return out;
}

void SerialFlash::SetBusyTimes(const BusyTimes& times) {
    std::lock_guard<std::mutex> guard(lock_);
    busyTimes_ = times;
}

void SerialFlash::SetEraseFault(EraseFault fault) {
    std::lock_guard<std::mutex> guard(lock_);
    eraseFault_ = fault;
}

void SerialFlash::IgnoreWriteEnables(bool ignore) {
    std::lock_guard<std::mutex> guard(lock_);
    ignoreWriteEnables_ = ignore;
}

void SerialFlash::SetEraseBusyReads(size_t reads) {
    std::lock_guard<std::mutex> guard(lock_);
    eraseBusyReads_ = reads;
}

void SerialFlash::DropPagePrograms(size_t page, size_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    droppedPrograms_[page] = count;
}

void SerialFlash::SetId(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity) {
    std::lock_guard<std::mutex> guard(lock_);
    id_[0] = manufacturer, id_[1] = memoryType, id_[2] = capacity;
}

void SerialFlash::ForceStatus(std::optional<uint8_t> status) {
    std::lock_guard<std::mutex> guard(lock_);
    forcedStatus_ = status;
}

Bytes SerialFlash::Contents(size_t address, size_t length) const {
    std::lock_guard<std::mutex> guard(lock_);
    // Settling first makes a finished operation show in the result.
    SettleLocked();
    Bytes out;
    for (size_t i = 0; i < length; ++i) out.push_back(memory_[(address + i) % kSize]);
    return out;
}

void SerialFlash::Load(size_t address, const Bytes& bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    SettleLocked();
    // Load writes straight into memory, bypassing protection, write enable and the AND rule.
    for (size_t i = 0; i < bytes.size(); ++i) memory_[(address + i) % kSize] = bytes[i];
}

bool SerialFlash::WriteEnabled() const {
    std::lock_guard<std::mutex> guard(lock_);
    return writeEnabled_;
}

bool SerialFlash::Busy() const {
    std::lock_guard<std::mutex> guard(lock_);
    return BusyLocked();
}

size_t SerialFlash::PagePrograms() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pagePrograms_;
}

size_t SerialFlash::Erases() const {
    std::lock_guard<std::mutex> guard(lock_);
    return erases_;
}

}  // namespace sim
