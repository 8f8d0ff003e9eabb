/*
 * Checks image files and turns their data into the fixed-size packets a USB download sends.
 * ImageFileData and RavloFileData strip the header, and refuse a file with no data or with more
 * chunks than kMaxChunks. A Ravlo file must first pass its text and CRC check. ChunkPacket,
 * RavloChunkPacket and EndPacket then build each packet from a chunk's index.
 */
#include "usb/UsbImageFiles.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace capi {
namespace {

constexpr char kRavloText[] = "Ravlo FW";
constexpr size_t kRavloCheckHeader = 32;

// The bytes of chunk `index`: 60, or what is left of the data; none past its end.
size_t ChunkSize(size_t index, size_t length) {
    // Clamping `at` to the length keeps `length - at` from wrapping, so an index past the end gets
    // size 0.
    const size_t at = std::min(length, index * kChunkData);
    return std::min(kChunkData, length - at);
}

}  // namespace

// Rounds up: a partial last chunk counts as one, and a zero length gives zero chunks.
size_t ChunkCount(size_t length) { return length / kChunkData + (length % kChunkData ? 1 : 0); }

std::optional<std::vector<uint8_t>> ImageFileData(const std::vector<uint8_t>& file) {
    // A header alone has no data: a download of it would send only the end packet and pass.
    if (file.size() <= kImageHeader || ChunkCount(file.size() - kImageHeader) > kMaxChunks) return std::nullopt;
    return std::vector<uint8_t>(file.begin() + std::ptrdiff_t(kImageHeader), file.end());
}

std::optional<std::vector<uint8_t>> RavloFileData(const std::vector<uint8_t>& file) {
    if (!RavloFileValid(file) || file.size() == kRavloHeader || ChunkCount(file.size() - kRavloHeader) > kMaxChunks)
        return std::nullopt;
    return std::vector<uint8_t>(file.begin() + std::ptrdiff_t(kRavloHeader), file.end());
}

uint16_t Crc16Xmodem(const uint8_t* data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint16_t(data[i] << 8);
        // Shifts most significant bit first with polynomial 0x1021 from a zero start: the XMODEM
        // form.
        for (int bit = 0; bit < 8; ++bit) crc = uint16_t(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return crc;
}

bool RavloFileValid(const std::vector<uint8_t>& file) {
    if (file.size() < kRavloHeader) return false;
    // The CRC is stored low byte first in bytes 0 and 1. The text is read from byte 2 up to its
    // first NUL or 30 bytes. The CRC covers everything from byte 32 on.
    const uint16_t stored = uint16_t(file[0] | file[1] << 8);
    const size_t textRoom = kRavloCheckHeader - 2;
    const char* text = reinterpret_cast<const char*>(&file[2]);
    return std::string(text, strnlen(text, textRoom)) == kRavloText &&
           stored == Crc16Xmodem(file.data() + kRavloCheckHeader, file.size() - kRavloCheckHeader);
}

UsbPacket ChunkPacket(uint8_t code, size_t index, const std::vector<uint8_t>& data) {
    UsbPacket packet{};
    const size_t size = ChunkSize(index, data.size());
    packet[0] = code;
    // Layout: code, data size, then the index's low two bytes, low first.
    packet[1] = uint8_t(size);
    packet[2] = uint8_t(index);
    packet[3] = uint8_t(index >> 8);
    if (size) std::memcpy(&packet[4], data.data() + index * kChunkData, size);
    return packet;
}

UsbPacket RavloChunkPacket(uint8_t code, size_t index, uint16_t wireIndex, const std::vector<uint8_t>& data) {
    UsbPacket packet{};
    const size_t size = ChunkSize(index, data.size());
    packet[0] = code;
    // Here the wire index comes before the size, and is separate from `index` so a caller can mark
    // the last chunk as 0xFFFF.
    packet[1] = uint8_t(wireIndex);
    packet[2] = uint8_t(wireIndex >> 8);
    packet[3] = uint8_t(size);
    if (size) std::memcpy(&packet[4], data.data() + index * kChunkData, size);
    return packet;
}

UsbPacket EndPacket(uint8_t code) {
    UsbPacket packet;
    // Every byte is 0xFF except the code and a zero size byte.
    packet.fill(0xFF);
    packet[0] = code;
    packet[1] = 0;
    return packet;
}

}  // namespace capi
