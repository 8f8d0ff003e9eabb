// The serial flash commands: one SPI transaction each, with the erase polling and the page
// program's write-enable retries.

#include "connection/DeviceState.h"
#include "runtime/PumpWait.h"
#include "serialflash/FlashLayer.h"
#include "serialflash/FlashOutput.h"

#include <algorithm>

namespace capi {
namespace {

using spiflash::Direction;
using spiflash::EraseStatus;
using spiflash::kErasePolls;
using spiflash::kPageProgramPauseMs;
using spiflash::kPageWriteEnableFailures;
using spiflash::kSectorErasePollMs;
using spiflash::kWriteEnableRetryMs;

constexpr int kChipEraseWriteEnableTries = 1000;
// A page program takes a few milliseconds at most: a part busy for longer than these reads is
// not taking pages.
constexpr uint32_t kBusyPollMs = 1;

}  // namespace

FlashLayer& FlashLayer::Instance() {
    static FlashLayer layer;
    return layer;
}

bool FlashLayer::Init() {
    open_ = false;
    if (!WmiConnect() || !ResetGpio()) return false;
    if (!SpiSetInterface(true, false, false, spiflash::kSpiMode, spiflash::kSpiClock)) {
        ShowFlashBox("Set SPI Interface fail!", "Error");
        return false;
    }
    open_ = true;
    return true;
}

bool FlashLayer::ResetGpio() {
    gpio_ = spiflash::kGpioRaised;
    return WmiSetGpioValue(&gpio_);
}

// The layer is closed from the first step on, whether the rest goes through or not: a shutdown
// that failed half-way may have lowered the GPIO lines already, and the next download must
// initialise again rather than erase and program with the lines low.
bool FlashLayer::Shutdown() {
    open_ = false;
    gpio_ = 0;
    if (!WmiSetGpioValue(&gpio_)) return false;
    if (!SpiSetInterface(false, false, false, 0, 0)) return false;
    WmiDisconnect();
    return true;
}

bool FlashLayer::WriteEnable() {
    const uint8_t command = spiflash::kOpWriteEnable;
    return SpiTransact(Direction::Write, &command, 1, nullptr, 0);
}

bool FlashLayer::WriteDisable() {
    const uint8_t command = spiflash::kOpWriteDisable;
    return SpiTransact(Direction::Write, &command, 1, nullptr, 0);
}

bool FlashLayer::ReadStatus(uint8_t* status) {
    const uint8_t command = spiflash::kOpReadStatus;
    return SpiTransact(Direction::Read, &command, 1, status, 1);
}

bool FlashLayer::WriteStatus(const uint8_t* status) {
    if (!WriteEnable()) return false;
    const uint8_t command = spiflash::kOpWriteStatus;
    uint8_t value = *status;
    return SpiTransact(Direction::Write, &command, 1, &value, 1);
}

bool FlashLayer::ReadId(uint8_t* manufacturer, uint8_t* memoryType, uint8_t* capacity) {
    const uint8_t command = spiflash::kOpReadId;
    uint8_t id[3] = {};
    if (!SpiTransact(Direction::Read, &command, 1, id, 3)) return false;
    *manufacturer = id[0];
    *memoryType = id[1];
    *capacity = id[2];
    return true;
}

bool FlashLayer::SectorErase(uint8_t sector) {
    if (!WriteEnable()) return false;
    const auto command = spiflash::SectorEraseCommand(sector);
    if (!SpiTransact(Direction::Write, command.data(), uint32_t(command.size()), nullptr, 0)) return false;
    return spiflash::PollEraseStatus([this](uint8_t* status) { return ReadStatus(status); },
                                     [] { PumpWait(kSectorErasePollMs); });
}

// The chip erase insists on its write enable and then polls back to back; a status of 3 is not a
// failure here, only one more busy reading.
bool FlashLayer::ChipErase() { return StartChipErase() == spiflash::EraseStart::Sent && PollChipErase(); }

spiflash::EraseStart FlashLayer::StartChipErase(const std::function<bool()>& stop) {
    int tries = 0;
    while (!WriteEnable())
        if (++tries == kChipEraseWriteEnableTries || DeviceLost() || (stop && stop())) return spiflash::EraseStart::NotSent;
    // The last moment at which the old image can still be kept.
    if (stop && stop()) return spiflash::EraseStart::NotSent;
    const uint8_t command = spiflash::kOpChipErase;
    return SpiTransact(Direction::Write, &command, 1, nullptr, 0) ? spiflash::EraseStart::Sent
                                                                 : spiflash::EraseStart::Unconfirmed;
}

bool FlashLayer::PollChipErase(const std::function<bool()>& stop) {
    for (int poll = 0; poll < kErasePolls; ++poll) {
        uint8_t status = 0;
        if (!ReadStatus(&status)) return false;
        if (spiflash::InterpretEraseStatus(status) == EraseStatus::Finished) return true;
        if (DeviceLost() || (stop && stop())) return false;
    }
    return false;
}

bool FlashLayer::Read(uint8_t* buffer, uint32_t address, uint16_t length) {
    const auto command = spiflash::ReadCommand(address & 0xFFFFFF);
    return SpiTransact(Direction::Read, command.data(), uint32_t(command.size()), buffer, length);
}

bool FlashLayer::FastRead(uint8_t* buffer, uint32_t address, uint16_t length) {
    const auto command = spiflash::FastReadCommand(address & 0xFFFFFF);
    return SpiTransact(Direction::Read, command.data(), uint32_t(command.size()), buffer, length);
}

// Programming is not followed by a status poll: the pause before the next write enable covers the
// page's busy time here; the FPGA download reads the status after each page and the page back.
bool FlashLayer::PageProgram(uint16_t page, const uint8_t* data, uint16_t length) {
    if (page >= spiflash::kPageCount) return false;
    if (length > spiflash::kPageSize) length = spiflash::kPageSize;
    const auto command = spiflash::PageProgramCommand(page);
    int failures = 0;
    while (!WriteEnable()) {
        PumpWait(kWriteEnableRetryMs);
        if (++failures == kPageWriteEnableFailures || DeviceLost()) return false;
    }
    PumpWait(kPageProgramPauseMs);
    if (DeviceLost()) return false;
    if (!SpiTransact(Direction::Write, command.data(), uint32_t(command.size()), const_cast<uint8_t*>(data), length))
        return false;
    PumpWait(kPageProgramPauseMs);
    return true;
}

bool FlashLayer::WaitWhileBusy(int polls, const std::function<bool()>& stop) {
    for (int poll = 0; poll < polls; ++poll) {
        if (poll > 0) PumpWait(kBusyPollMs);
        uint8_t status = 0;
        if (ReadStatus(&status) && !(status & spiflash::kStatusBusyBit)) return true;
        if (DeviceLost() || (stop && stop())) return false;
    }
    return false;
}

spiflash::EraseStatus FlashLayer::WaitForEraseEnd(uint32_t boundMs, const std::function<bool()>& stop) {
    const DWORD start = GetTickCount();
    for (;;) {
        uint8_t status = 0;
        if (ReadStatus(&status) && spiflash::InterpretEraseStatus(status) == EraseStatus::Finished)
            return EraseStatus::Finished;
        if (DeviceLost() || (stop && stop()) || GetTickCount() - start >= boundMs) return EraseStatus::Busy;
        PumpWait(kBusyPollMs);
    }
}

bool FlashLayer::ProgramAndCheckPage(uint16_t page, const uint8_t* data, uint16_t length,
                                     const std::function<bool()>& stop) {
    length = uint16_t(std::min<uint32_t>(length, spiflash::kPageSize));
    uint8_t stored[spiflash::kPageSize];
    return PageProgram(page, data, length) && WaitWhileBusy(kPageBusyPolls, stop) &&
           Read(stored, uint32_t(page) * spiflash::kPageSize, length) && std::equal(data, data + length, stored);
}

}  // namespace capi
