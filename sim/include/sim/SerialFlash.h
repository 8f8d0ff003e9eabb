#pragma once
// The tester's serial (SPI) flash: 2 MiB in 256-byte pages and 64 KiB sectors. Erasing sets bytes
// to 0xFF, programming can only clear bits. Program, erase and status-register writes need the
// write-enable latch. The latch stays set while the operation runs and clears when it ends, so a
// busy part reads 0x03 (write in progress, write enable latched) all through a program or erase;
// every other command is ignored meanwhile, as on the part itself. A command that needs the latch
// and finds it clear is ignored too. The block-protect bits (2-4 of the status) keep the top of
// the part from programs and erases, and a chip erase from running at all while any is set.
//
// A program's or erase's cells change only once its time has passed. A chip erase takes seconds
// unless a test shortens it.

#include "sim/Link.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

namespace sim {

class SerialFlash {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kSize = 2 * 1024 * 1024;
    static constexpr size_t kPageSize = 256;
    static constexpr size_t kSectorSize = 64 * 1024;
    static constexpr uint8_t kStatusBusy = 0x01;
    static constexpr uint8_t kStatusWriteEnabled = 0x02;

    struct BusyTimes {
        std::chrono::microseconds pageProgram{0};
        std::chrono::microseconds sectorErase{0};
        std::chrono::microseconds chipErase{std::chrono::seconds(3)};
    };

    // How an erase the part accepted goes wrong.
    enum class EraseFault {
        None,
        NeverEnds,    // busy (0x03) for good; no cell changes
        LeavesCells,  // ends in its time, but leaves every cell as it was
    };

    SerialFlash();

    // One SPI transaction: the command bytes (opcode, address ...), the bytes written after them,
    // and the number of bytes clocked back. Returns those bytes (0xFF where nothing drives them).
    Bytes Transact(const Bytes& command, const Bytes& data, size_t readLength);

    void SetBusyTimes(const BusyTimes& times);
    // Each erase started afterwards also stays busy until this many status reads have answered
    // busy: a busy spell that does not depend on how fast the host polls.
    void SetEraseBusyReads(size_t reads);
    void SetId(uint8_t manufacturer, uint8_t memoryType, uint8_t capacity);
    // Fault: every status read answers this value; nullopt restores the true status.
    void ForceStatus(std::optional<uint8_t> status);

    // Fault: the next `count` programs of this page leave it untouched, as a worn page would.
    void DropPagePrograms(size_t page, size_t count);
    // Fault: each erase accepted afterwards goes wrong so.
    void SetEraseFault(EraseFault fault);
    // Fault: write enables are not latched (a part that misses the command): every program and
    // erase after them is ignored, and the status reads idle.
    void IgnoreWriteEnables(bool ignore);

    // Direct access for tests: no command, no busy time.
    Bytes Contents(size_t address, size_t length) const;
    void Load(size_t address, const Bytes& bytes);
    bool WriteEnabled() const;
    bool Busy() const;
    // Operations that changed the memory since construction.
    size_t PagePrograms() const;
    size_t Erases() const;

private:
    bool BusyLocked() const { return busyReadsLeft_ > 0 || Clock::now() < busyUntil_; }
    uint8_t TakeStatusLocked();
    bool ProtectedLocked(size_t address) const;
    // A program or erase touching [first, last] under the protect bits: refused, and true.
    bool RefuseLocked(size_t first, size_t last);
    // Ends the running program or erase once its time has passed: its cells are stored and the
    // write-enable latch clears.
    void SettleLocked() const;
    void StartEraseLocked(Clock::time_point now, size_t address, size_t length, std::chrono::microseconds busyTime);
    static size_t Address(const Bytes& command);

    // Everything below is guarded by lock_: the driver's pipe threads and tests touch it.
    mutable std::mutex lock_;
    struct Running {
        size_t address;  // the first cell it changes
        Bytes cells;     // the cells as they will read once it has ended
    };
    // Settled by the readers too, hence mutable.
    mutable Bytes memory_;
    mutable std::optional<Running> running_;
    uint8_t id_[3] = {0x20, 0x20, 0x15};
    mutable bool writeEnabled_ = false;
    uint8_t protection_ = 0;  // status bits 2-7, as last written
    Clock::time_point busyUntil_{};
    BusyTimes busyTimes_;
    size_t eraseBusyReads_ = 0;
    size_t busyReadsLeft_ = 0;
    std::optional<uint8_t> forcedStatus_;
    EraseFault eraseFault_ = EraseFault::None;
    bool ignoreWriteEnables_ = false;
    std::map<size_t, size_t> droppedPrograms_;  // page -> programs still to drop
    size_t pagePrograms_ = 0;
    size_t erases_ = 0;
};

}  // namespace sim
