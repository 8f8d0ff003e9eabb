/*
 * Encodes the serial flash's command bytes and the two driver records: the SPI configuration bytes
 * and the command block, whose six-word header is written little-endian. It also polls an erase
 * through the caller's status-read and pause callbacks until the erase finishes, a read fails, or
 * kErasePolls readings all find it busy.
 */
#include "FlashRecords.h"

#include <cstring>

namespace spiflash {
namespace {

void PutLittle32(uint8_t* at, uint32_t value) {
    // Least significant byte first: 0x0000001C is written as 1C 00 00 00.
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

}  // namespace

SpiConfig MakeSpiConfig(bool enable, bool flagA, bool flagB, uint8_t mode, uint8_t clock) {
    if (!enable) return SpiConfig{};
    // The mode is ORed in unmasked: enabled, flags clear, mode 6 and clock 14 give F6 0E 00 01 01.
    return SpiConfig{uint8_t(0xF0 | (flagA ? 0x01 : 0) | (flagB ? 0x08 : 0) | mode), clock, 0, 1, 1};
}

size_t BuildCommandBlock(Direction direction, const uint8_t* command, uint32_t commandLength, const uint8_t* data,
                         uint32_t dataLength, CommandBlock* block) {
    const bool write = direction == Direction::Write;
    const size_t carried = size_t(commandLength) + (write ? dataLength : 0);
    // 512 - 24 leaves 488 bytes; a read carries only its command, however long its data.
    if (carried > kCommandBlockSize - kCommandBlockHeader) return 0;
    block->fill(0);
    uint8_t* b = block->data();
    PutLittle32(b + 0, uint32_t(direction));
    PutLittle32(b + 4, 0);
    PutLittle32(b + 8, commandLength);
    PutLittle32(b + 12, write ? commandLength : 0);
    PutLittle32(b + 16, dataLength);
    PutLittle32(b + 20, 0);
    std::memcpy(b + kCommandBlockHeader, command, commandLength);
    if (write && dataLength) std::memcpy(b + kCommandBlockHeader + commandLength, data, dataLength);
    const size_t length = kCommandBlockHeader + carried;
    // A 4-byte read command gives 24 + 4 = 28; a 1-byte command gives 25, which is raised to 28.
    return length < kCommandBlockMinimum ? kCommandBlockMinimum : length;
}

std::array<uint8_t, 4> ReadCommand(uint32_t address) {
    return {kOpRead, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
}

std::array<uint8_t, 5> FastReadCommand(uint32_t address) {
    return {kOpFastRead, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address), 0};
}

std::array<uint8_t, 4> PageProgramCommand(uint16_t page) {
    // The page number's high byte goes first: page 0x1234 gives 02 12 34 00.
    return {kOpPageProgram, uint8_t(page >> 8), uint8_t(page), 0};
}

std::array<uint8_t, 4> SectorEraseCommand(uint8_t sector) { return {kOpSectorErase, sector, 0, 0}; }

EraseStatus InterpretEraseStatus(uint8_t status) {
    return status == 0 || status == 4 ? EraseStatus::Finished : EraseStatus::Busy;
}

bool PollEraseStatus(const std::function<bool(uint8_t* status)>& readStatus, const std::function<void()>& pause) {
    // A failed status read ends the polling at once with false.
    for (int poll = 0; poll < kErasePolls; ++poll) {
        uint8_t status = 0;
        if (!readStatus(&status)) return false;
        if (InterpretEraseStatus(status) == EraseStatus::Finished) return true;
        // The pause comes only after a busy reading, never after the last successful one.
        pause();
    }
    return false;
}

}  // namespace spiflash
