/*
 * Models a tester's per-port capture store and its replay to the host. Frames that arrive while a
 * port's run word has bit 31 set are stored with a rising stamp. A write to the replay command
 * register either resets the store (start or halt) or takes a block of stored frames, wraps each
 * one and sends it through the tester. Register read hooks report the held count and the running
 * state. One mutex guards both ports' state, and it is released before frames are sent or the
 * after-block hook runs. Blocks can be held back, queued and later released in order by
 * HoldBlocks(false).
 */
#include "sim/CaptureEngine.h"

#include "sim/RegisterMap.h"

#include <algorithm>

namespace sim {
namespace {

// Register addresses of port 0; every use adds PortOffset(port) to reach the port's own copy.
constexpr uint32_t kCaptureControl = 0x41000000;
constexpr uint32_t kCaptureStatus = 0x41000024;
constexpr uint32_t kBlockCount = 0x41000028;
constexpr uint32_t kReplayCommand = 0x41000038;
constexpr uint32_t kWrapDestination = 0x410000B0;
constexpr uint32_t kWrapSource = 0x410000B8;
constexpr uint32_t kModeWord = 0x410000C0;
constexpr uint32_t kWrapTag = 0x410000C4;
constexpr uint32_t kRunWord = 0x410000C8;
constexpr uint32_t kCaptureOptions = 0x410000CC;
// Replay command values, compared after bit 0x400 is masked off; any other value names a block
// size through BlockFrames.
constexpr uint32_t kStartCapture = 4;
constexpr uint32_t kHalt = 512;

// Writes v big-endian into the four bytes from at, and b must already hold at + 4 bytes. Example:
// v = 0x01020304 gives 01 02 03 04.
void PutBig(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// Frames per replay block, from the command's low nine bits: 16 takes up to 100 frames and 8 a
// single frame. Any other value gives 0, so TakeBlock takes nothing and OnReplayCommand never
// queues it.
uint32_t BlockFrames(uint32_t command) {
    switch (command & 0x1FF) {
    case 8: return 1;
    case 16: return 100;
    case 32: return 10;
    case 64: return 20;
    case 128: return 30;
    case 256: return 60;
    default: return 0;
    }
}

}  // namespace

CaptureEngine::CaptureEngine(Tester& tester, int machineId)
    : tester_(tester), machineId_(machineId), capacity_(machineId == 2 ? 16384 : 32768) {
    RegisterFile& registers = tester.Registers();
    for (int port = 0; port < 2; ++port) {
        const uint32_t p = PortOffset(port);
        // Block count read: the held count in the high half-word, so 300 held frames read
        // 0x012C0000. While the port runs after a frame was refused, that half reads 0xFFFF
        // instead.
        registers.OnRead(kBlockCount + p, [this, port](uint32_t) {
            std::lock_guard<std::mutex> guard(lock_);
            const Port& state = ports_[port];
            const bool running = tester_.Registers().Get(kRunWord + PortOffset(port)) & 0x80000000u;
            const uint32_t held = running && state.refused ? 0xFFFF : uint32_t(state.store.size());
            return held << 16;
        });
        // Status read: bit 31 while the port runs, and the held count capped at 0x7FFF, so a full
        // 32768-frame store reads 0x7FFF in the low bits.
        registers.OnRead(kCaptureStatus + p, [this, port](uint32_t) {
            std::lock_guard<std::mutex> guard(lock_);
            const bool running = tester_.Registers().Get(kRunWord + PortOffset(port)) & 0x80000000u;
            return (running ? 0x80000000u : 0) | uint32_t(std::min<size_t>(ports_[port].store.size(), 0x7FFF));
        });
        registers.OnWrite(kReplayCommand + p, [this, port](uint32_t, uint32_t value) { OnReplayCommand(port, value); });
    }
}

// Frames are ignored unless the port's run word has bit 31 set, and that check is made before the
// lock is taken.
void CaptureEngine::Receive(int port, const Bytes& frame) {
    RegisterFile& registers = tester_.Registers();
    const uint32_t p = PortOffset(port);
    if (!(registers.Get(kRunWord + p) & 0x80000000u)) return;
    std::unique_lock<std::mutex> lock(lock_);
    Port& state = ports_[port];
    const uint32_t options = registers.Get(kCaptureOptions + p);
    // With options bit 30, the stored copy is cut to the length in bits 16-26: options 0x40400000
    // keep at most 64 bytes. The wire length stays the frame's full size.
    const size_t kept = (options & 0x40000000u) ? std::min<size_t>(frame.size(), options >> 16 & 0x7FF) : frame.size();
    Stored stored{Bytes(frame.begin(), frame.begin() + std::ptrdiff_t(kept)), state.nextStamp, uint32_t(frame.size())};
    // Every frame, stored or forwarded, takes the next stamp, so stamps rise by stampStep_ from
    // the 0x1000 that a start command sets.
    state.nextStamp += stampStep_;
    // With mode word bit 8, the frame skips the store and its capacity limit. A temporary Port
    // lets TakePiece split it into jumbo chunks without touching the real port's frontSent.
    if (registers.Get(kModeWord + p) & 0x100) {
        // Forwarded at once: every piece of the frame, none of the store's.
        Port single;
        single.store.push_back(std::move(stored));
        std::vector<Piece> pieces;
        while (!single.store.empty()) pieces.push_back(TakePiece(port, single));
        // The lock is released before sending because SendPieces takes it again to add to the sent
        // count.
        lock.unlock();
        SendPieces(port, pieces);
        return;
    }
    // A full store sets refused and drops the frame; only a start command clears refused.
    if (state.store.size() >= capacity_) {
        state.refused = true;
        return;
    }
    state.store.push_back(std::move(stored));
}

// Builds count frames of length bytes, each filled with k*7+i, with its first four bytes
// overwritten by its big-endian number first+i. Each frame then goes through Receive like any
// arriving frame.
void CaptureEngine::ReceiveNumbered(int port, uint32_t first, uint32_t count, uint32_t length) {
    for (uint32_t i = 0; i < count; ++i) {
        Bytes frame(length);
        for (uint32_t k = 0; k < length; ++k) frame[k] = uint8_t(k * 7 + i);
        PutBig(frame, 0, first + i);
        Receive(port, frame);
    }
}

size_t CaptureEngine::Held(int port) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].store.size();
}

bool CaptureEngine::Running(int port) const {
    return tester_.Registers().Get(kRunWord + PortOffset(port)) & 0x80000000u;
}

size_t CaptureEngine::Sent(int port) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].sent;
}

size_t CaptureEngine::Halts(int port) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].halts;
}

// Computes the stamp the index-th frame after a start gets under the current step; it does not
// look at the store, and the port is not used.
uint32_t CaptureEngine::StampOf(int, size_t index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return 0x1000 + stampStep_ * uint32_t(index);
}

void CaptureEngine::SetStampStep(uint32_t step) {
    std::lock_guard<std::mutex> guard(lock_);
    stampStep_ = step;
}

// Start resets the store, refused, the stamps and the block numbering. Halt counts a halt and
// empties the store but keeps the stamps and the block number. Any other command takes a block
// under the lock, then sends it and calls the hook outside the lock.
void CaptureEngine::OnReplayCommand(int port, uint32_t value) {
    const uint32_t command = value & ~0x400u;  // VLAN exchange changes nothing here
    std::vector<Piece> block;
    AfterBlock after;
    size_t blocks = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Port& state = ports_[port];
        if (command == kStartCapture) {
            state.store.clear();
            state.frontSent = 0;
            state.refused = false;
            state.nextStamp = 0x1000;
            state.blocks = 0;
            return;
        }
        if (command == kHalt) {
            ++state.halts;
            state.store.clear();
            state.frontSent = 0;
            return;
        }
        // While blocks are held, block requests queue in arrival order until HoldBlocks(false)
        // serves them.
        if (holdBlocks_ && BlockFrames(command) > 0) {
            state.waitingRequests.push_back(command);
            return;
        }
        block = TakeBlock(port, state, command);
        // An empty block neither advances the block number nor calls the hook.
        if (!block.empty()) {
            blocks = ++state.blocks;
            after = afterBlock_;
        }
    }
    SendPieces(port, block);
    if (after) after(port, blocks);
}

void CaptureEngine::SetAfterBlock(AfterBlock hook) {
    std::lock_guard<std::mutex> guard(lock_);
    afterBlock_ = std::move(hook);
}

// Takes up to BlockFrames(command) pieces. Jumbo chunks of one frame can fill several pieces, so a
// block counts pieces, not whole frames.
std::vector<CaptureEngine::Piece> CaptureEngine::TakeBlock(int port, Port& state, uint32_t command) {
    std::vector<Piece> block;
    const uint32_t frames = BlockFrames(command);
    for (uint32_t i = 0; i < frames && !state.store.empty(); ++i) block.push_back(TakePiece(port, state));
    return block;
}

// Needs a non-empty store. Frames up to kLongestWhole go out whole. With jumbo capture (capture
// control bit 31), a longer frame goes out one chunk at a time: frontSent records how far it got,
// and the frame leaves the store with its last chunk.
CaptureEngine::Piece CaptureEngine::TakePiece(int port, Port& state) {
    Stored& front = state.store.front();
    const Bytes& bytes = front.bytes;
    const bool jumbo = tester_.Registers().Get(kCaptureControl + PortOffset(port)) & 0x80000000u;
    Piece piece;
    piece.wireLength = front.wireLength;
    if (bytes.size() <= kLongestWhole || !jumbo) {
        // Without jumbo capture a long frame's wrap carries its first bytes only.
        const size_t carried = bytes.size() <= kLongestWhole ? bytes.size() : kChunkBytes;
        piece.bytes.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(carried));
        piece.stamp = front.stamp;
        state.store.pop_front();
        return piece;
    }
    // Jumbo capture: chunks that each carry the whole frame's length, stamped one apart.
    if (state.frontSent >= bytes.size()) state.frontSent = 0;
    const size_t at = state.frontSent, end = std::min(bytes.size(), at + kChunkBytes);
    piece.bytes.assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(end));
    // Chunk n is stamped front.stamp + n: with at = 2 * kChunkBytes, the stamp is two above the
    // frame's own.
    piece.stamp = front.stamp + uint32_t(at / kChunkBytes);
    state.frontSent = end;
    if (end >= bytes.size()) {
        state.store.pop_front();
        state.frontSent = 0;
    }
    return piece;
}

// Releasing serves every queued request of both ports in order under the lock, then sends each
// port's pieces outside it. Blocks served this way neither advance the block number nor call the
// after-block hook.
void CaptureEngine::HoldBlocks(bool hold) {
    std::vector<Piece> blocks[2];
    {
        std::lock_guard<std::mutex> guard(lock_);
        holdBlocks_ = hold;
        if (hold) return;
        for (int port = 0; port < 2; ++port) {
            for (uint32_t command : ports_[port].waitingRequests) {
                for (Piece& piece : TakeBlock(port, ports_[port], command)) blocks[port].push_back(std::move(piece));
            }
            ports_[port].waitingRequests.clear();
        }
    }
    for (int port = 0; port < 2; ++port) SendPieces(port, blocks[port]);
}

size_t CaptureEngine::WaitingRequests(int port) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].waitingRequests.size();
}

// Builds a 36-byte header and then the payload: destination at 0, source at 6, stamp at 16 and the
// wrap tag register at 24. Machines 3 and up put a speed-coded length at 12 and the port marker at
// 20. Lower ones put the length at 20, the marker at 28 and 1 at 32.
Bytes CaptureEngine::Wrap(int port, const Bytes& payload, uint32_t wireLength, uint32_t stamp) const {
    RegisterFile& registers = tester_.Registers();
    const uint32_t p = PortOffset(port);
    Bytes frame(36, 0);
    // The wrap's addresses as the host configured them; the host's own ones until it does.
    const uint32_t dHigh = registers.Get(kWrapDestination + p), dLow = registers.Get(kWrapDestination + 4 + p);
    const uint32_t sHigh = registers.Get(kWrapSource + p), sLow = registers.Get(kWrapSource + 4 + p);
    // An address is the low 16 bits of the high word followed by the four bytes of the low word;
    // when both words are zero, the default is used.
    const Bytes destination = dHigh | dLow ? Bytes{uint8_t(dHigh >> 8), uint8_t(dHigh), uint8_t(dLow >> 24), uint8_t(dLow >> 16), uint8_t(dLow >> 8), uint8_t(dLow)}
                                           : Bytes{0x02, 0x5E, 0xC1, 0x0D, 0x11, 0x00};
    const Bytes source = sHigh | sLow ? Bytes{uint8_t(sHigh >> 8), uint8_t(sHigh), uint8_t(sLow >> 24), uint8_t(sLow >> 16), uint8_t(sLow >> 8), uint8_t(sLow)}
                                      : Bytes{0x02, 0x5E, 0xC1, 0x0D, 0x11, uint8_t(port)};
    std::copy(destination.begin(), destination.end(), frame.begin());
    std::copy(source.begin(), source.end(), frame.begin() + 6);
    PutBig(frame, 16, stamp);
    PutBig(frame, 24, registers.Get(kWrapTag + p));
    if (machineId_ >= 3) {
        PutBig(frame, 12, 2u << 29 | (wireLength & 0x3FFF));  // speed code 2: a gigabit link
        PutBig(frame, 20, 0xE0000000u | uint32_t(port));
    } else {
        PutBig(frame, 20, (wireLength & 0x3FFF));
        PutBig(frame, 28, 0xE0000000u | uint32_t(port));
        PutBig(frame, 32, 0x00000001);
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    // A 10-byte payload gives 46 bytes, which are padded with zeros to 60.
    if (frame.size() < 60) frame.resize(60, 0);
    return frame;
}

// Adds what SendRaw returns for each wrapped piece to the port's sent count; the lock is held only
// for that update.
void CaptureEngine::SendPieces(int port, const std::vector<Piece>& pieces) {
    size_t sent = 0;
    for (const Piece& piece : pieces) sent += tester_.SendRaw(Wrap(port, piece.bytes, piece.wireLength, piece.stamp));
    std::lock_guard<std::mutex> guard(lock_);
    ports_[port].sent += sent;
}

}  // namespace sim
