/*
 * Drives a SPI flash chip through a transport that holds a WMI connection and runs SPI
 * transactions, with every pause taken from a clock. Init connects, raises the GPIO value and
 * switches the SPI interface on; Shutdown switches it off and disconnects. Each command sends an
 * opcode with an optional address and payload. Status writes, page programs and erases send a
 * write enable first. Sector erase polls status through a shared helper, while chip erase polls
 * against a time bound.
 */
#include "FlashCommands.h"

namespace win7 {
namespace {

using spiflash::Direction;
using spiflash::kGpioRaised;
using spiflash::kPageProgramPauseMs;
using spiflash::kPageWriteEnableFailures;
using spiflash::kSectorErasePollMs;
using spiflash::kWriteEnableRetryMs;

constexpr uint32_t kReadPauseMs = 20;

}  // namespace

FlashCommands& FlashCommands::Instance() {
    // Allocated on the first call and never deleted, so no destructor runs at program exit and
    // every call returns the same layer.
    static FlashCommands* const layer = new FlashCommands(SystemClock());
    return *layer;
}

bool FlashCommands::Init(bool sharedCom) {
    if (!(sharedCom ? transport_.WmiConnectShared() : transport_.WmiConnect())) return false;
    ResetGpio();
    if (!transport_.SpiSetInterface(true, false, false, spiflash::kSpiMode, spiflash::kSpiClock)) {
        // A failed SPI switch closes the connection opened above, so a failed Init leaves nothing
        // connected.
        transport_.WmiDisconnect();
        return false;
    }
    return true;
}

bool FlashCommands::Shutdown() {
    // When switching SPI off fails, the connection stays open and the call reports false.
    if (!transport_.SpiSetInterface(false, false, false, 0, 0)) return false;
    transport_.WmiDisconnect();
    return true;
}

// A GPIO write that did not reach the driver goes unnoticed: the SPI switch that follows it at
// initialisation is what tells whether the driver answers.
bool FlashCommands::ResetGpio() {
    gpio_ = kGpioRaised;
    transport_.WmiSetGpioValue(&gpio_);
    return true;
}

bool FlashCommands::WriteEnable() {
    const uint8_t command = spiflash::kOpWriteEnable;
    return transport_.SpiTransact(Direction::Write, &command, 1, nullptr, 0);
}

bool FlashCommands::WriteDisable() {
    const uint8_t command = spiflash::kOpWriteDisable;
    return transport_.SpiTransact(Direction::Write, &command, 1, nullptr, 0);
}

bool FlashCommands::ReadStatus(uint8_t* status) {
    const uint8_t command = spiflash::kOpReadStatus;
    return transport_.SpiTransact(Direction::Read, &command, 1, status, 1);
}

bool FlashCommands::WriteStatus(const uint8_t* status) {
    if (!WriteEnable()) return false;
    const uint8_t command = spiflash::kOpWriteStatus;
    uint8_t value = *status;
    return transport_.SpiTransact(Direction::Write, &command, 1, &value, 1);
}

bool FlashCommands::ReadId(uint8_t* manufacturer, uint8_t* memoryType, uint8_t* capacity) {
    const uint8_t command = spiflash::kOpReadId;
    uint8_t id[3] = {};
    // On a failed transaction the three outputs are left untouched.
    if (!transport_.SpiTransact(Direction::Read, &command, 1, id, 3)) return false;
    *manufacturer = id[0];
    *memoryType = id[1];
    *capacity = id[2];
    return true;
}

bool FlashCommands::FastRead(uint8_t* buffer, uint32_t address, uint16_t length) {
    // Only 24 address bits are sent; for example 0x1234567 goes out as 0x234567.
    const auto command = spiflash::FastReadCommand(address & 0xFFFFFF);
    return transport_.SpiTransact(Direction::Read, command.data(), uint32_t(command.size()), buffer, length);
}

// A plain read addresses a page: 03, page bits 15-8, 7-0, 0.
bool FlashCommands::ReadPage(uint8_t* buffer, uint16_t page, uint16_t length) {
    clock_.WaitMs(kReadPauseMs);
    // The page number times the page size gives the byte address of the page's first byte.
    const auto command = spiflash::ReadCommand(uint32_t(page) * spiflash::kPageSize);
    return transport_.SpiTransact(Direction::Read, command.data(), uint32_t(command.size()), buffer, length);
}

// Programming is not followed by a status poll: the pause before the next write enable covers the
// page's busy time.
bool FlashCommands::PageProgram(uint16_t page, const uint8_t* data, uint16_t length) {
    if (page >= spiflash::kPageCount) return false;
    // Longer data is cut to one page rather than rejected, so the excess bytes are silently not
    // written.
    if (length > spiflash::kPageSize) length = spiflash::kPageSize;
    const auto command = spiflash::PageProgramCommand(page);
    if (!InsistOnWriteEnable()) return false;
    clock_.WaitMs(kPageProgramPauseMs);
    if (!transport_.SpiTransact(Direction::Write, command.data(), uint32_t(command.size()), const_cast<uint8_t*>(data),
                                length))
        return false;
    clock_.WaitMs(kPageProgramPauseMs);
    return true;
}

bool FlashCommands::SectorErase(uint8_t sector) {
    if (!WriteEnable()) return false;
    const auto command = spiflash::SectorEraseCommand(sector);
    if (!transport_.SpiTransact(Direction::Write, command.data(), uint32_t(command.size()), nullptr, 0)) return false;
    // Completion comes from status reads, with kSectorErasePollMs between them.
    return PollErase(kSectorErasePollMs);
}

bool FlashCommands::InsistOnWriteEnable() {
    // The loop gives up on the kPageWriteEnableFailures-th failure, waiting kWriteEnableRetryMs
    // between attempts.
    for (int failures = 0; !WriteEnable();) {
        // Retries help a busy chip, not an adapter that is gone: each would only fail again.
        if (++failures == kPageWriteEnableFailures || transport_.DriverGone()) return false;
        clock_.WaitMs(kWriteEnableRetryMs);
    }
    return true;
}

bool FlashCommands::ChipErase() {
    // Unconfirmed counts as failure here, so no polling follows a start that may not have gone
    // out.
    return StartChipErase() == spiflash::EraseStart::Sent && PollChipErase();
}

spiflash::EraseStart FlashCommands::StartChipErase() {
    if (!InsistOnWriteEnable()) return spiflash::EraseStart::NotSent;
    const uint8_t command = spiflash::kOpChipErase;
    if (transport_.SpiTransact(Direction::Write, &command, 1, nullptr, 0)) return spiflash::EraseStart::Sent;
    // Unconfirmed means the transport saw the command leave even though the transaction failed, so
    // the erase may be running.
    return transport_.LastCommandSent() ? spiflash::EraseStart::Unconfirmed : spiflash::EraseStart::NotSent;
}

// Bounded by the clock, not by a count of reads: a part takes seconds to erase however fast its
// status is read.
bool FlashCommands::PollChipErase() {
    const DWORD start = clock_.Ticks();
    for (;;) {
        uint8_t status = 0;
        if (!ReadStatus(&status)) return false;
        if (spiflash::InterpretEraseStatus(status) == spiflash::EraseStatus::Finished) return true;
        // Unsigned tick subtraction stays correct across a tick counter wrap. The status is read
        // before the bound is checked, so an erase that finishes at the last moment still counts.
        if (clock_.Ticks() - start >= kChipEraseBoundMs) return false;
        clock_.WaitMs(kChipErasePollMs);
    }
}

bool FlashCommands::PollErase(uint32_t pauseMs) {
    // The two lambdas adapt ReadStatus and the clock's wait to the helper, which decides when to
    // stop.
    return spiflash::PollEraseStatus([this](uint8_t* status) { return ReadStatus(status); },
                                     [this, pauseMs] { clock_.WaitMs(pauseMs); });
}

}  // namespace win7
