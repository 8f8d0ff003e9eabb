/*
 * Models the tester's per-port counter banks as registers. Each port has 64-bit and 32-bit read
 * hooks over its bank, read-to-clear images, Tx and Rx stream counters, a VID table and a
 * millisecond sample stack. Traffic is counted lazily: bank reads, Tx stream reads and traffic
 * changes first call Advance. Advance turns the time since its last call into whole frames at each
 * port's rate, counting each sent frame as received by the other port. Tx command writes start,
 * stop, pause or resume a port and refresh the rate registers. One mutex guards both ports and the
 * high-word latch.
 */
#include "sim/CounterBanks.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Register addresses; the per-port ones add PortOffset(port).
constexpr uint32_t kHighWordLatch = 0x4000002C;
constexpr uint32_t kBlockCount = 0x41000028;
constexpr uint32_t kTxCommand = 0x410000F0;
constexpr uint32_t kSharedTxCommand = 0x40000080;
// Each port's bank covers 0x400 offsets from Base(port) and is looked up by offset.
constexpr uint32_t kBankSpan = 0x400;
constexpr uint32_t kRxStreamSpan = 4 * 1024;
constexpr uint32_t kStride = 4;  // registers, and the entries of 64-bit reads, lie 4 bytes apart
constexpr uint32_t kTxStreamCounters = 128;
constexpr uint32_t kVidWords = 128;

// Tx command fields: start, stop, pause, resume.
constexpr uint32_t kStart = 8, kStop = 4, kPause = 2, kResume = 1;

// The block A entry that counts frames of this size.
uint32_t SizeBin(uint32_t bytes) {
    // Examples: 64 bytes go to kSize64, 100 to kSize64 + 1, 1522 to kSize64 + 5 and 1523 to
    // kOverSize.
    if (bytes < 64) return CounterBanks::kUnderSize;
    if (bytes == 64) return CounterBanks::kSize64;
    if (bytes < 128) return CounterBanks::kSize64 + 1;
    if (bytes < 256) return CounterBanks::kSize64 + 2;
    if (bytes < 512) return CounterBanks::kSize64 + 3;
    if (bytes < 1024) return CounterBanks::kSize64 + 4;
    if (bytes <= 1522) return CounterBanks::kSize64 + 5;
    return CounterBanks::kOverSize;
}

// The error counter of a frame that the receiver drops at the MAC (bad CRC, misaligned, dribble
// bits, too short or too long): it moves that counter alone. 0 for a frame the receiver takes.
uint32_t DroppedAs(const FrameKind& kind) {
    // Crc, Alignment and Dribble errors map straight to their counters. Any other error, such as
    // an IP checksum error, drops the frame only when its size is under 64 or over 1522.
    switch (kind.error) {
    case FrameError::Crc: return CounterBanks::kCrc;
    case FrameError::Alignment: return CounterBanks::kAlignment;
    case FrameError::Dribble: return CounterBanks::kDribble;
    default: break;
    }
    const uint32_t bin = SizeBin(kind.bytes);
    return bin == CounterBanks::kUnderSize || bin == CounterBanks::kOverSize ? bin : 0;
}

// Any destination other than multicast or broadcast counts as unicast.
uint32_t DestinationEntry(Destination destination) {
    switch (destination) {
    case Destination::Multicast: return CounterBanks::kMulticast;
    case Destination::Broadcast: return CounterBanks::kBroadcast;
    default: return CounterBanks::kUnicast;
    }
}

// The Rx stream bank: block b holds streams 32b..32b+31, the first 16 from b * 1024 and the next
// 16 from b * 1024 + 512, eight 64-bit values per stream, 128 entries 4 apart per half.
int RxStreamIndex(uint32_t offset, int* value) {
    // Example: offset 1552 is block 1, inBlock 528, half 1 and entry 4. That gives value 4 of
    // stream 32 + 16 + 0 = 48.
    const uint32_t block = offset / 1024, inBlock = offset % 1024;
    const uint32_t half = inBlock / 512, entry = inBlock % 512 / kStride;
    *value = int(entry % 8);
    return int(32 * block + 16 * half + entry / 8);
}

}  // namespace

// Bits per second on the wire, with 20 bytes added to each frame: 1000 frames of 64 bytes give
// 1000 * 84 * 8 = 672000.
double LineRate(double framesPerSecond, uint32_t frameBytes) { return framesPerSecond * (frameBytes + 20) * 8; }

// Rates above the 32-bit range saturate at 4294967295; any other rate is truncated toward zero.
uint32_t RateWord(double rate) { return uint32_t(std::min(rate, 4294967295.0)); }

// Hooks every register range of both ports into the tester's register file, and adds a frame
// handler that counts host frames. lastAdvance_ starts at construction, so the first Advance
// counts only time since then.
CounterBanks::CounterBanks(Tester& tester, RegisterMap map)
    : tester_(tester), map_(map), lastAdvance_(std::chrono::steady_clock::now()) {
    RegisterFile& registers = tester_.Registers();
    for (int port = 0; port < 2; ++port) {
        const uint32_t base = Base(port);
        // 64-bit reads return the whole counter; the 32-bit reads below go through ReadWord for
        // the high-word latch.
        registers.OnRead64(base, base + kBankSpan - 1, [this, port, base](uint32_t address) {
            std::lock_guard<std::mutex> guard(lock_);
            Advance();
            return ports_[port].bank[address - base];
        });
        registers.OnRead(base, base + kBankSpan - 1, [this, port, base](uint32_t address) {
            std::lock_guard<std::mutex> guard(lock_);
            Advance();
            return ReadWord(port, address - base);
        });
        // The read-to-clear images: the counter blocks' and the traffic registers' (which lie
        // apart on the second map).
        const uint32_t blocksClear = base + ClearOffset();
        // The blocks' clear image covers offsets below kRxBytes, and the traffic image covers
        // kRxBytes to the bank's end. On the first map both images start 0x40000 above the base;
        // on the second, the blocks' image starts at 0x80000.
        registers.OnRead(blocksClear, blocksClear + kRxBytes - 1, [this, port, blocksClear](uint32_t address) {
            std::lock_guard<std::mutex> guard(lock_);
            Advance();
            return ReadAndClear(port, address - blocksClear);
        });
        const uint32_t trafficClear = base + TrafficClearOffset();
        registers.OnRead(trafficClear + kRxBytes, trafficClear + kBankSpan - 1,
                         [this, port, trafficClear](uint32_t address) {
                             std::lock_guard<std::mutex> guard(lock_);
                             Advance();
                             return ReadAndClear(port, address - trafficClear);
                         });
        registers.OnRead(kBlockCount + PortOffset(port), [this, port](uint32_t) {
            std::lock_guard<std::mutex> guard(lock_);
            return ports_[port].blockCount;
        });

        // Samples lie 4 apart, and all kMsStackSamples slots are mapped however many samples the
        // stack holds.
        registers.OnRead(kMsStack + PortOffset(port), kMsStack + PortOffset(port) + kStride * kMsStackSamples - 1,
                         [this, port](uint32_t address) {
                             // Past the samples the stack reads as its end marker.
                             std::lock_guard<std::mutex> guard(lock_);
                             const size_t index = (address - kMsStack - PortOffset(port)) / kStride;
                             const auto& stack = ports_[port].stack;
                             return index < stack.size() ? stack[index] : 0xFFFFFFFFu;
                         });

        const uint32_t tx = TxStreamBase(port);
        registers.OnRead64(tx, tx + kStride * kTxStreamCounters - 1, [this, port, tx](uint32_t address) {
            std::lock_guard<std::mutex> guard(lock_);
            Advance();
            return ports_[port].txStreams[(address - tx) / kStride];
        });
        // A read of the clear image returns a Tx stream counter's low 32 bits and zeroes all 64,
        // without calling Advance first.
        const uint32_t txClear = tx + StreamClearOffset();
        registers.OnRead(txClear, txClear + kStride * kTxStreamCounters - 1,
                         [this, port, txClear](uint32_t address) {
                             std::lock_guard<std::mutex> guard(lock_);
                             uint64_t& counter = ports_[port].txStreams[(address - txClear) / kStride];
                             const uint32_t low = uint32_t(counter);
                             counter = 0;
                             return low;
                         });
        const uint32_t rx = RxStreamBase(port);
        // Rx stream reads do not call Advance; in this file these counters change only through
        // SetRxStream and the clear image.
        registers.OnRead64(rx, rx + kRxStreamSpan - 1, [this, port, rx](uint32_t address) -> uint64_t {
            std::lock_guard<std::mutex> guard(lock_);
            int value = 0;
            const int stream = RxStreamIndex(address - rx, &value);
            return stream < 0 ? 0 : ports_[port].rxStreams[8 * stream + value];
        });
        // Any read of a block's clear image clears the block's 32 streams.
        registers.OnRead(rx + StreamClearOffset(), rx + StreamClearOffset() + kRxStreamSpan - 1,
                         [this, port, rx](uint32_t address) {
                             std::lock_guard<std::mutex> guard(lock_);
                             // Example: a read at offset 0x400 of the image clears block 1,
                             // streams 32 to 63, and returns 0.
                             const uint32_t block = (address - rx - StreamClearOffset()) / 1024;
                             auto first = ports_[port].rxStreams.begin() + 32 * 8 * block;
                             std::fill(first, first + 32 * 8, 0);
                             return 0u;
                         });
        const uint32_t vid = VidBase(port);
        registers.OnRead(vid, vid + kStride * kVidWords - 1, [this, port, vid](uint32_t address) {
            std::lock_guard<std::mutex> guard(lock_);
            return ports_[port].vid[(address - vid) / kStride];
        });
        // Only the low four bits reach OnTxCommand, and any value that is not exactly one of the
        // four commands is ignored there.
        registers.OnWrite(kTxCommand + PortOffset(port),
                          [this, port](uint32_t, uint32_t value) { OnTxCommand(port, value & 0xF); });
    }
    // Holds the high word of the last wide counter that either port read 32 bits at a time.
    registers.OnRead(kHighWordLatch, [this](uint32_t) {
        std::lock_guard<std::mutex> guard(lock_);
        return latchedHigh_;
    });
    // One write commands both ports: bits 24-27 for port 0 and bits 16-19 for port 1. For example,
    // 0x08040000 starts port 0 and stops port 1.
    registers.OnWrite(kSharedTxCommand, [this](uint32_t, uint32_t value) {
        OnTxCommand(0, (value >> 24) & 0xF);
        OnTxCommand(1, (value >> 16) & 0xF);
    });
    tester_.AddFrameHandler([this](const Bytes& frame) { return OnHostFrame(frame); });
}

uint32_t CounterBanks::Base(int port) const {
    return (map_ == RegisterMap::First ? 0x42000000 : 0x42600000) + PortOffset(port);
}

uint32_t CounterBanks::StatusOffset() const { return map_ == RegisterMap::First ? 0x50 : 0xF0; }

uint32_t CounterBanks::ClearOffset() const { return map_ == RegisterMap::First ? 0x40000 : 0x80000; }

uint32_t CounterBanks::TrafficClearOffset() const { return 0x40000; }

uint32_t CounterBanks::TxStreamBase(int port) const {
    return (map_ == RegisterMap::First ? 0x42300000 : 0x42400000) + PortOffset(port);
}

uint32_t CounterBanks::RxStreamBase(int port) const {
    return (map_ == RegisterMap::First ? 0x42400000 : 0x42700000) + PortOffset(port);
}

uint32_t CounterBanks::VidBase(int port) const {
    return (map_ == RegisterMap::First ? 0x42500000 : 0x42800000) + PortOffset(port);
}

uint32_t CounterBanks::StreamClearOffset() const { return 0x40000; }

// The counters whose 32-bit reads latch a high word.
bool CounterBanks::IsWide(uint32_t offset) {
    switch (offset) {
    case kRxBytes:
    case kTxPackets:
    case kTraffic204:
    case kTraffic208:
    case kTraffic20C:
    case kTraffic214:
    case kTxBytes:
    case kTraffic304:
        return true;
    default:
        return false;
    }
}

// The host reads the low word first and then the latch; another wide read in between replaces the
// latched word.
uint32_t CounterBanks::ReadWord(int port, uint32_t offset) {
    Port& p = ports_[port];
    const uint64_t value = p.bank[offset];
    // A 64-bit counter read 32 bits at a time: the low word now, the high word from the latch.
    if (IsWide(offset)) latchedHigh_ = uint32_t(value >> 32);
    return uint32_t(value);
}

// Returns the low 32 bits and zeroes the whole 64-bit counter; it latches no high word.
uint32_t CounterBanks::ReadAndClear(int port, uint32_t offset) {
    uint64_t& value = ports_[port].bank[offset];
    const uint32_t low = uint32_t(value);
    // The rate registers are the tester's measure of the last second, not counts: a clearing read
    // leaves them measuring the traffic that still runs.
    const bool rate = offset == kRxLineRate || offset == kRxPacketRate || offset == kTxLineRate || offset == kTxPacketRate;
    if (!rate) value = 0;
    return low;
}

void CounterBanks::Set(int port, uint32_t offset, uint64_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    ports_[port].bank[offset] = value;
}

uint64_t CounterBanks::Get(int port, uint32_t offset) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = ports_[port].bank.find(offset);
    return it == ports_[port].bank.end() ? 0 : it->second;
}

void CounterBanks::SetBlockCount(int port, uint32_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    ports_[port].blockCount = value;
}

// Keeps at most kMsStackSamples samples; the slots past those read as the end marker.
void CounterBanks::SetMsStack(int port, const std::vector<uint32_t>& samples) {
    std::lock_guard<std::mutex> guard(lock_);
    ports_[port].stack.assign(samples.begin(), samples.begin() + std::min(samples.size(), kMsStackSamples));
}

// Each Tx stream has two counters: frames at 2*stream and bytes at 2*stream+1, as CountFrames
// fills them for stream 0.
void CounterBanks::SetTxStream(int port, int stream, int counter, uint64_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    ports_[port].txStreams[2 * stream + counter] = value;
}

uint64_t CounterBanks::TxStream(int port, int stream, int counter) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].txStreams[2 * stream + counter];
}

// Each Rx stream holds eight values, starting at 8*stream.
void CounterBanks::SetRxStream(int port, int stream, int value, uint64_t content) {
    std::lock_guard<std::mutex> guard(lock_);
    ports_[port].rxStreams[8 * stream + value] = content;
}

uint64_t CounterBanks::RxStream(int port, int stream, int value) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].rxStreams[8 * stream + value];
}

void CounterBanks::SetVid(int port, int index, uint32_t value) {
    std::lock_guard<std::mutex> guard(lock_);
    ports_[port].vid[index] = value;
}

// Advances first so that time already past is counted at the old rate; the rate registers change
// only while the port runs.
void CounterBanks::SetTraffic(int port, double framesPerSecond, uint32_t frameBytes) {
    std::lock_guard<std::mutex> guard(lock_);
    Advance();
    ports_[port].framesPerSecond = framesPerSecond;
    ports_[port].frameBytes = frameBytes;
    if (ports_[port].running) UpdateRates(port);
}

// Sets outside traffic arriving at port and drops its carried fraction. UpdateRates(1 - port) then
// rewrites this port's Rx rates, because this port is that call's peer.
void CounterBanks::SetIncoming(int port, double framesPerSecond, uint32_t frameBytes) {
    std::lock_guard<std::mutex> guard(lock_);
    Advance();
    ports_[port].incomingPerSecond = framesPerSecond;
    ports_[port].incomingBytes = frameBytes;
    ports_[port].incomingPending = 0;
    UpdateRates(1 - port);
}

bool CounterBanks::Transmitting(int port) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].running && !ports_[port].paused;
}

uint64_t CounterBanks::HostFrames(int port) const {
    std::lock_guard<std::mutex> guard(lock_);
    return ports_[port].hostFrames;
}

// A dropped frame moves only its error counter. An accepted frame moves packets, bytes, its size
// bin and its destination or pause entry, plus the VLAN, IPv4 and IP checksum entries as flagged.
void CounterBanks::ReceiveFrames(int port, const FrameKind& kind, uint64_t frames) {
    if (frames == 0) return;
    std::lock_guard<std::mutex> guard(lock_);
    Advance();
    auto& bank = ports_[port].bank;
    if (const uint32_t dropped = DroppedAs(kind)) {
        bank[BlockA(dropped)] += frames;
        return;
    }
    bank[BlockA(kRxPackets)] += frames;
    bank[kRxBytes] += frames * kind.bytes;
    bank[BlockA(SizeBin(kind.bytes))] += frames;
    // A pause frame is a MAC control frame: counted as such, not by its (multicast) destination.
    bank[BlockA(kind.pause ? kPauseFrames : DestinationEntry(kind.destination))] += frames;
    if (kind.vlan) bank[BlockA(kVlan)] += frames;
    if (kind.ipv4) bank[BlockA(kIpv4)] += frames;
    if (kind.error == FrameError::IpChecksum) bank[BlockA(kIpChecksum)] += frames;
}

// Adds to the port's Tx counters only: unlike CountFrames, it touches no stream counter and counts
// nothing as received by the peer.
void CounterBanks::SendFrames(int port, uint64_t frames, uint64_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    Advance();
    ports_[port].bank[kTxPackets] += frames;
    ports_[port].bank[kTxBytes] += bytes;
}

// Start clears the carried fractional frame and any pause. Stop leaves paused as it is, and the
// next start clears it.
void CounterBanks::OnTxCommand(int port, uint32_t field) {
    std::lock_guard<std::mutex> guard(lock_);
    Advance();
    Port& p = ports_[port];
    switch (field) {
    case kStart:
        p.running = true;
        p.paused = false;
        p.pending = 0;
        break;
    case kStop:
        p.running = false;
        break;
    case kPause:
        p.paused = true;
        break;
    case kResume:
        p.paused = false;
        break;
    default:
        return;
    }
    UpdateRates(port);
}

// Frames of 12 bytes or fewer, and frames of the command EtherType, are not counted. The low two
// bits of byte 6 name the port, 1 for port 0 and 2 for port 1, and any other value is not counted.
bool CounterBanks::OnHostFrame(const Bytes& frame) {
    if (frame.size() <= 12 || (frame[12] << 8 | frame[13]) == kCommandType) return false;
    const int marker = frame[6] & 3;
    if (marker != 1 && marker != 2) return false;
    std::lock_guard<std::mutex> guard(lock_);
    Advance();
    ports_[marker - 1].hostFrames++;
    CountFrames(marker - 1, 1, uint32_t(frame.size()));
    // Counted only: the frame goes on out of the port, to whatever peers are behind it.
    return false;
}

// Fractional frames carry over between calls: at 2.5 frames per second, calls 1 second apart count
// 2 and then 3. Outside traffic counts even while the port's own traffic is stopped.
void CounterBanks::Advance() {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - lastAdvance_).count();
    lastAdvance_ = now;
    for (int port = 0; port < 2; ++port) {
        Port& p = ports_[port];
        if (p.incomingPerSecond > 0) {
            p.incomingPending += p.incomingPerSecond * seconds;
            const double frames = std::floor(p.incomingPending);
            p.incomingPending -= frames;
            CountReceived(port, uint64_t(frames), p.incomingBytes);
        }
        if (!p.running || p.paused) continue;
        p.pending += p.framesPerSecond * seconds;
        const double frames = std::floor(p.pending);
        p.pending -= frames;
        CountFrames(port, uint64_t(frames), p.frameBytes);
    }
}

// Writes this port's Tx rates and the peer's Rx rates. A stopped or paused port adds zero, while
// the peer's outside traffic still counts.
void CounterBanks::UpdateRates(int port) {
    Port& p = ports_[port];
    Port& peer = ports_[1 - port];
    const bool sending = p.running && !p.paused;
    const double frames = sending ? p.framesPerSecond : 0;
    p.bank[kTxPacketRate] = RateWord(frames);
    p.bank[kTxLineRate] = RateWord(LineRate(frames, p.frameBytes));
    // The peer receives this port's frames and whatever arrives at it from outside.
    peer.bank[kRxPacketRate] = RateWord(frames + peer.incomingPerSecond);
    peer.bank[kRxLineRate] = RateWord(LineRate(frames, p.frameBytes) + LineRate(peer.incomingPerSecond, peer.incomingBytes));
}

// Counts frames sent by port in its Tx counters and in Tx stream 0, and again as frames received
// by the other port.
void CounterBanks::CountFrames(int port, uint64_t frames, uint32_t bytes) {
    if (frames == 0) return;
    Port& tx = ports_[port];
    tx.bank[kTxPackets] += frames;
    tx.bank[kTxBytes] += frames * bytes;
    tx.txStreams[0] += frames;
    tx.txStreams[1] += frames * bytes;
    CountReceived(1 - port, frames, bytes);
}

// Received traffic always counts as unicast frames of a single size, with no error or type
// entries.
void CounterBanks::CountReceived(int port, uint64_t frames, uint32_t bytes) {
    if (frames == 0) return;
    Port& rx = ports_[port];
    rx.bank[BlockA(kRxPackets)] += frames;
    rx.bank[BlockA(kUnicast)] += frames;
    rx.bank[BlockA(SizeBin(bytes))] += frames;
    rx.bank[kRxBytes] += frames * bytes;
}

}  // namespace sim
