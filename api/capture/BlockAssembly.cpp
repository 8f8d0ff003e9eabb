#include "capture/BlockAssembly.h"

#include "capture/CaptureStore.h"
#include "protocol/Wire.h"
#include "runtime/DebugStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace capi {

WrapFields ReadWrap(const uint8_t* frame, int32_t machineId, uint32_t statusBits) {
    WrapFields fields;
    fields.stamp = GetBig32(frame + 16);
    uint32_t lengthWord;
    if (machineId == 3 || machineId == 4) {
        // The USB units put the length word first, with a speed code in bits 29-31.
        lengthWord = GetBig32(frame + 12);
        fields.extra = GetBig32(frame + 20);
        const uint32_t speed = lengthWord >> 29;
        fields.flags = (speed > 3 ? 0x40000u : speed) | 0x800u;
    } else {
        lengthWord = GetBig32(frame + 20);
        fields.extra = GetBig32(frame + 28);
        fields.flags = (lengthWord & 0xF0000000u) | (GetBig32(frame + 32) & statusBits);
    }
    fields.wireLength = lengthWord & 0x3FFF;
    return fields;
}

bool CanBeWrap(const uint8_t* frame, size_t length, int32_t machineId) {
    static_assert(kPaddedPayload == 60 - kWrapBytes, "a wrap's least payload");
    if (length <= kWrapBytes || frame[11] > 1) return false;
    const uint32_t wireLength = ReadWrap(frame, machineId).wireLength;
    if (wireLength == 0) return false;
    const size_t most = std::max<size_t>(std::min(wireLength, kLongestWholeFrame), kPaddedPayload) + kCheckSequence;
    return length - kWrapBytes <= most;
}

uint32_t BlockAssembly::PortFrame::Expected() const {
    return cutLength ? std::min(fields.wireLength, cutLength) : fields.wireLength;
}

size_t BlockAssembly::PortFrame::Lacking() const { return Expected() - std::min<size_t>(buffer.size(), Expected()); }

// Whether a chunk goes on with the frame being rebuilt. Anything else begins the next frame: a frame
// that is no chunk, a stamp past the frame's chunks or before the latest, another wire length,
// bytes past what the frame can hold (a chunk of it was lost, and this is the next frame's first),
// or bytes that would complete it in a chunk as long as a first one where its last is shorter: with
// a middle chunk lost, the next frame's first chunk would fill exactly the room the loss left.
bool BlockAssembly::PortFrame::Continues(const WrapFields& chunk, size_t added) const {
    const uint32_t sinceLast = chunk.stamp - lastStamp;
    // The chunks' stamps may all be the frame's: only one before the latest is another frame's.
    if (chunk.wireLength != fields.wireLength || uint32_t(chunk.stamp - fields.stamp) > 255 || sinceLast > 255)
        return false;
    const size_t expected = Expected();
    const size_t lacking = Lacking();
    const size_t carried = ChunkCarries(added, lacking);
    if (carried > lacking) return false;
    if (carried < lacking) return true;
    const size_t lastChunk = chunkBytes ? (expected - 1) % chunkBytes + 1 : carried;
    return carried == lastChunk;
}

void BlockAssembly::Take(const std::vector<uint8_t>& frame, uint32_t port, int32_t machineId, bool lastQueued,
                         std::vector<BrevixC_PKTCAP_Content_S>& records) {
    if (frame.size() <= kWrapBytes) return;
    port &= 1;
    const WrapFields fields = ReadWrap(frame.data(), machineId, statusBits_);
    const bool first = taken_++ == 0;
    if (first) Log("(API)(replyThread) ref_cnt=0.");
    const bool chunk = fields.wireLength > kLongestWholeFrame;
    PortFrame& state = ports_[port];
    // A frame ends where the next begins.
    const size_t added = frame.size() - kWrapBytes;
    if (state.pending && (!chunk || !state.Continues(fields, added))) Flush(port, records);
    // The log names the path each frame's bytes take: a whole frame (or the very first), or a
    // jumbo chunk that the queue held alone, which the log of a jumbo upload is read by.
    if (!state.jumbo || !chunk || first) Log("(API)(replyThread) NOT jumbo or size <= 2032 or ref_cnt=0.");
    else if (lastQueued) Log("(API)(replyThread) Qsize is 1, jumbo and payload>0.");
    const uint8_t* payload = frame.data() + kWrapBytes;
    // Without jumbo capture a long frame comes as its first bytes alone: a record cut short, its
    // wire length kept, as a frame cut at the capture length is.
    if (!chunk || !state.jumbo) {
        Emit(fields, port, payload, added, records);
        return;
    }
    // A last chunk's padding is no part of the frame.
    const size_t carried = state.pending ? ChunkCarries(added, state.Lacking()) : added;
    state.buffer.insert(state.buffer.end(), payload, payload + carried);
    if (!state.pending) {
        state.pending = true;
        state.fields = fields;
        state.chunkBytes = added;
    }
    state.lastStamp = fields.stamp;
    if (state.buffer.size() >= state.Expected() || added < state.chunkBytes) {
        Flush(port, records);
        if (lastQueued) Log("(API)(replyThread) PUSH to buffer - NOT b_buf_insert and Qsize is 1.");
    }
}

void BlockAssembly::Flush(std::vector<BrevixC_PKTCAP_Content_S>& records) {
    Flush(0, records);
    Flush(1, records);
}

void BlockAssembly::Flush(uint32_t port, std::vector<BrevixC_PKTCAP_Content_S>& records) {
    PortFrame& state = ports_[port];
    if (!state.pending) return;
    state.pending = false;
    Emit(state.fields, port, state.buffer.data(), state.buffer.size(), records);
    state.buffer.clear();
}

// The record's block is the one copy the assembly makes of a frame's bytes: a whole frame's come from
// its wrap in the queue, a jumbo frame's from the bytes rebuilt so far. It holds what was kept, never
// the wire length: a store of long frames cut short would otherwise cost several times its bytes.
void BlockAssembly::Emit(const WrapFields& fields, uint32_t port, const uint8_t* bytes, size_t size,
                         std::vector<BrevixC_PKTCAP_Content_S>& records) {
    const uint32_t length = uint32_t(std::min<size_t>(fields.wireLength, size));
    records.emplace_back();
    BrevixC_PKTCAP_Content_S& record = records.back();
    record.header0 = fields.stamp;
    record.wireLength = fields.wireLength;
    record.length = length;
    record.flags = fields.flags;
    record.header3 = fields.extra;
    record.port = port;
    record.data = static_cast<uint8_t*>(std::malloc(std::max<uint32_t>(length, 1)));
    if (record.data && length) std::memcpy(record.data, bytes, length);
}

}  // namespace capi
