#pragma once
// The uploads' turning of wrapped frames into capture records: the fields of each machine id's
// wrap, and the rebuilding of a jumbo frame from the chunks the tester sends it in. Every chunk
// carries the whole frame's wire length; the chunks of one frame have growing stamps within 255 of
// the first, and every chunk but the last is as long as the first. A frame is complete when its
// bytes reach the wire length or the port's capture length, or after a chunk shorter than its first
// (its last, when one before it was lost), or, short of that, when the next frame of its port
// begins: never merely because the queue ran dry for a moment or a block of the other port came,
// which happens between two blocks in the middle of a frame. Plain state, so that a test can drive
// it with its own frames; the block upload and instant forwarding both use it.

#include "BrevixCCapture.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capi {

// The frame fields a wrap carries, by the machine id's layout.
struct WrapFields {
    uint32_t stamp = 0;
    uint32_t wireLength = 0;
    uint32_t flags = 0;
    uint32_t extra = 0;
};
// The status bits a record keeps of a wrap's last word (machine ids 1 and 2): a block upload's
// records keep fewer than a forwarded frame's.
constexpr uint32_t kBlockStatusBits = 0x8EFF8FFFu;
constexpr uint32_t kForwardedStatusBits = 0x0FFFFFFFu;
WrapFields ReadWrap(const uint8_t* frame, int32_t machineId, uint32_t statusBits = kBlockStatusBits);

// Frames longer than this come in chunks when jumbo capture is on; with it off, their first bytes
// come in one wrap and make a record of their own, cut short.
constexpr uint32_t kLongestWholeFrame = 2032;

// Whether a frame with the wrap's addresses can be a wrap the tester sent, by what the wrap's own
// fields allow: a port of 0 or 1, a frame after the wrap, and no more bytes than the wire length
// it states (a long frame's part at most 2032 bytes), beyond the padding of a short wrap to 60
// bytes and a frame check sequence. A frame from the network under test that merely carries the
// wrap's addresses mostly fails it.
bool CanBeWrap(const uint8_t* frame, size_t length, int32_t machineId);

// The payload of a wrap padded to the least Ethernet frame (60 bytes), and a frame check sequence
// that may follow a payload.
constexpr size_t kPaddedPayload = 24;
constexpr size_t kCheckSequence = 4;

// The bytes a chunk of `payload` bytes brings to a frame that lacks `lacking`: all of them, except
// for the last chunk of a few bytes, which comes padded to the least wrap (and may carry a check
// sequence): then the bytes lacking. More than the frame lacks means the chunk is no part of it.
inline size_t ChunkCarries(size_t payload, size_t lacking) {
    return payload > lacking && payload <= std::max(lacking, kPaddedPayload) + kCheckSequence ? lacking : payload;
}

class BlockAssembly {
public:
    // Both ports with jumbo capture on or off; SetJumbo sets a port's own.
    explicit BlockAssembly(bool jumbo, uint32_t statusBits = kBlockStatusBits) : statusBits_(statusBits) {
        ports_[0].jumbo = ports_[1].jumbo = jumbo;
    }

    // Whether the port's long frames come in chunks to be rebuilt: the tester chunks by each
    // port's own control word, so a both-ports upload follows each port's.
    void SetJumbo(uint32_t port, bool jumbo) { ports_[port & 1].jumbo = jumbo; }

    // The capture length the port's frames are cut to (0: none): a jumbo frame is complete once
    // that many of its bytes came, so that the next cut frame never continues it.
    void SetCutLength(uint32_t port, uint32_t length) { ports_[port & 1].cutLength = length; }

    // Takes one wrapped frame of `port` and appends the records it finishes to `records` (none,
    // one, or two when a new frame begins before the last one was complete). `lastQueued` says the
    // queue held this frame alone: the log tells that path apart.
    void Take(const std::vector<uint8_t>& frame, uint32_t port, int32_t machineId, bool lastQueued,
              std::vector<BrevixC_PKTCAP_Content_S>& records);
    // Ends the upload: a jumbo frame still being rebuilt becomes a record with what arrived of it.
    void Flush(std::vector<BrevixC_PKTCAP_Content_S>& records);
    // Wrapped frames taken so far.
    int32_t Taken() const { return taken_; }

private:
    // Each port's jumbo frame being rebuilt: its first chunk's fields, its bytes so far. The ports'
    // chunks come in blocks of their own, and a both-ports upload may meet a block of the other
    // port in the middle of a frame: each port's frame goes on where it stopped.
    struct PortFrame {
        bool jumbo = false;
        bool pending = false;
        WrapFields fields;
        uint32_t lastStamp = 0;   // the latest chunk's
        size_t chunkBytes = 0;    // the first chunk's payload: every chunk but the last has as many
        std::vector<uint8_t> buffer;
        uint32_t cutLength = 0;
        uint32_t Expected() const;
        size_t Lacking() const;  // bytes still to come of the expected
        bool Continues(const WrapFields& chunk, size_t added) const;
    };

    void Flush(uint32_t port, std::vector<BrevixC_PKTCAP_Content_S>& records);
    static void Emit(const WrapFields& fields, uint32_t port, const uint8_t* bytes, size_t size,
                     std::vector<BrevixC_PKTCAP_Content_S>& records);

    uint32_t statusBits_;
    int32_t taken_ = 0;
    PortFrame ports_[2];
};

}  // namespace capi
