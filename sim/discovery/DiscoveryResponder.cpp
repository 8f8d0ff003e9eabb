/*
 * Watches a pcap link for IPv4 UDP probes sent to the discovery ports. It records each probe and
 * answers for every configured peer of the matching kind with a hand-built Ethernet/IPv4/UDP
 * frame, which a peer's fault setting can spoil (wrong magic, bad CRC, wrong length, oversized and
 * fragmented, late, duplicated, wrong source port). The constructor starts the receive thread that
 * runs Run and Answer. Late replies each get a thread of their own, kept in lateSenders_ and
 * joined at destruction. lock_ guards the probes, peers, reply count, generation and stopping_;
 * Clear moves to a new generation, so late replies scheduled before it are neither sent nor
 * counted.
 */
#include "sim/DiscoveryResponder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace sim {
namespace {

// A locally administered MAC: it is the source of every reply and the mark by which Answer skips
// its own frames.
constexpr uint8_t kResponderMac[6] = {0x02, 0x5E, 0xC1, 0xD5, 0x00, 0x01};
constexpr uint16_t kServerPort = 8787;
constexpr uint16_t kDevicePort = 8000;
constexpr uint16_t kDevice9000Port = 9000;
constexpr size_t kEthernet = 14, kIpv4 = 20, kUdp = 8;
constexpr auto kLateBy = std::chrono::milliseconds(1500);
constexpr size_t kOversizedReply = 1600;
constexpr size_t kMtu = 1500;  // the discovery pair's

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, uint16_t(v >> 16));
    Put16(p + 2, uint16_t(v));
}

// Adds big-endian 16-bit words; an odd last byte counts as the high byte of a word whose low byte
// is zero. Carries build up above bit 15 until Fold.
uint32_t OnesSum(const uint8_t* p, size_t n, uint32_t sum = 0) {
    for (size_t i = 0; i + 1 < n; i += 2) sum += Get16(p + i);
    if (n & 1) sum += uint32_t(p[n - 1]) << 8;
    return sum;
}
// 0x2ABCD folds to 0xABCD + 0x2 = 0xABCF, whose complement is 0x5430.
uint16_t Fold(uint32_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

// The XMODEM CRC as the devices compute it, bit by bit.
uint16_t XmodemCrc(const uint8_t* p, size_t n) {
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(p[i] << 8);
        for (int bit = 0; bit < 8; ++bit) crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// Probes to 8788 and 8789 are recorded, but no peer kind maps to those ports, so they are never
// answered.
bool IsProbePort(uint16_t port) {
    return port == 8787 || port == 8788 || port == 8789 || port == kDevicePort || port == kDevice9000Port;
}

uint16_t PortOf(uint8_t kind) {
    return kind == 1 ? kServerPort : kind == 2 ? kDevicePort : kDevice9000Port;
}

// Server probes must be exactly 22 bytes and start with the 8-byte magic. Device probes must be
// 192 bytes, start with the magic, and carry at byte 28 the big-endian CRC of their first 28
// bytes.
bool ValidServerProbe(const Bytes& p) { return p.size() == 22 && std::memcmp(p.data(), "Kestrova", 8) == 0; }
bool ValidDeviceProbe(const Bytes& p) {
    return p.size() == 192 && std::memcmp(p.data(), "quendal", 7) == 0 && Get16(p.data() + 28) == XmodemCrc(p.data(), 28);
}

Bytes ReplyPayload(uint8_t kind, DiscoveryResponder::Fault fault) {
    using Fault = DiscoveryResponder::Fault;
    Bytes payload;
    if (kind == 1) {
        payload.assign(22, 0);
        std::memcpy(payload.data(), "Kestrova", 8);
        payload[8] = 2;
        payload[16] = 4;
    } else {
        payload.assign(192, 0);
        std::memcpy(payload.data(), "quendal", 7);
        payload[7] = 33;
        payload[9] = kind;
        Put16(payload.data() + 28, XmodemCrc(payload.data(), 28));
        // Only device replies carry a CRC, so BadCrc changes nothing in a server reply.
        if (fault == Fault::BadCrc) std::swap(payload[28], payload[29]);
    }
    // These faults apply after the CRC is set. WrongMagic changes byte 0, so a device reply with
    // it fails the CRC as well; Short and Long touch only the last byte and leave the CRC valid.
    if (fault == Fault::WrongMagic) payload[0] ^= 0x20;
    if (fault == Fault::Short) payload.pop_back();
    if (fault == Fault::Long) payload.push_back(0);
    // 1600 bytes make a UDP datagram of 1608 and an IPv4 packet of 1628, more than kMtu.
    if (fault == Fault::Oversized) payload.resize(kOversizedReply, 0);
    return payload;
}

// A frame whose IPv4 packet is larger than the link's MTU, as the fragments a sender's IP layer
// would put on the wire (the same identification, offsets in 8-byte units, "more fragments" on
// all but the last); the receiver's IP layer puts the datagram together again. Each datagram
// has an identification of its own, as a sender's IP layer gives it.
std::vector<Bytes> Fragments(const Bytes& frame, uint16_t identification) {
    const uint8_t* ip = frame.data() + kEthernet;
    const size_t data = frame.size() - kEthernet - kIpv4;
    constexpr size_t kPiece = (kMtu - kIpv4) / 8 * 8;
    std::vector<Bytes> pieces;
    for (size_t offset = 0; offset < data; offset += kPiece) {
        const size_t n = std::min(kPiece, data - offset);
        Bytes piece(frame.begin(), frame.begin() + kEthernet + kIpv4);
        piece.insert(piece.end(), ip + kIpv4 + offset, ip + kIpv4 + offset + n);
        uint8_t* header = piece.data() + kEthernet;
        Put16(header + 2, uint16_t(kIpv4 + n));
        Put16(header + 4, identification);
        Put16(header + 6, uint16_t((offset + n < data ? 0x2000 : 0) | offset / 8));
        // The checksum field must be zero while the header is summed.
        Put16(header + 10, 0);
        Put16(header + 10, Fold(OnesSum(header, kIpv4)));
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// Version 4 with a 5-word header, TTL 64, protocol 17, and no IP identification or flags. The UDP
// checksum covers a pseudo-header (addresses, zero, protocol, UDP length) plus the UDP header and
// payload, summed while the UDP checksum field is still zero.
Bytes UdpFrame(const uint8_t* toMac, uint32_t from, uint16_t fromPort, uint32_t to, uint16_t toPort, const Bytes& payload) {
    Bytes frame(kEthernet + kIpv4 + kUdp + payload.size(), 0);
    uint8_t* f = frame.data();
    std::memcpy(f, toMac, 6);
    std::memcpy(f + 6, kResponderMac, 6);
    Put16(f + 12, 0x0800);
    uint8_t* ip = f + kEthernet;
    ip[0] = 0x45;
    Put16(ip + 2, uint16_t(kIpv4 + kUdp + payload.size()));
    ip[8] = 64;
    ip[9] = 17;
    Put32(ip + 12, from);
    Put32(ip + 16, to);
    Put16(ip + 10, Fold(OnesSum(ip, kIpv4)));
    uint8_t* udp = ip + kIpv4;
    Put16(udp, fromPort);
    Put16(udp + 2, toPort);
    Put16(udp + 4, uint16_t(kUdp + payload.size()));
    std::memcpy(udp + kUdp, payload.data(), payload.size());
    uint8_t pseudo[12] = {};
    Put32(pseudo, from);
    Put32(pseudo + 4, to);
    pseudo[9] = 17;
    Put16(pseudo + 10, uint16_t(kUdp + payload.size()));
    uint16_t sum = Fold(OnesSum(udp, kUdp + payload.size(), OnesSum(pseudo, sizeof pseudo)));
    // In UDP a checksum of zero means "none", so a computed zero is sent as 0xFFFF.
    Put16(udp + 6, sum ? sum : 0xFFFF);
    return frame;
}

}  // namespace

// Gives nullptr when the pcap link cannot be opened, with error passed on to PcapLink::Open.
std::unique_ptr<DiscoveryResponder> DiscoveryResponder::Open(const std::string& deviceInterface, std::string* error) {
    std::unique_ptr<PcapLink> link = PcapLink::Open(deviceInterface, error);
    if (!link) return nullptr;
    return std::unique_ptr<DiscoveryResponder>(new DiscoveryResponder(std::move(link)));
}

DiscoveryResponder::DiscoveryResponder(std::unique_ptr<PcapLink> link) : link_(std::move(link)) {
    // The thread runs from here on: probes arriving before SetPeers are recorded but go
    // unanswered.
    receiver_ = std::thread(&DiscoveryResponder::Run, this);
}

DiscoveryResponder::~DiscoveryResponder() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // stopping_ is set under the lock, so Run's test and the late senders' wait predicate both
        // see it. Interrupt then frees a blocked Receive, and the late senders wake early and
        // quit.
        stopping_ = true;
    }
    stopped_.notify_all();
    link_->Interrupt();
    receiver_.join();
    for (std::thread& sender : lateSenders_) sender.join();
}

void DiscoveryResponder::SetPeers(std::vector<Peer> peers) {
    std::lock_guard<std::mutex> hold(lock_);
    peers_ = std::move(peers);
}

std::vector<DiscoveryResponder::Probe> DiscoveryResponder::Probes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return probes_;
}

void DiscoveryResponder::Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    probes_.clear();
    replies_ = 0;
    ++generation_;
}

int DiscoveryResponder::RepliesSent() const {
    std::lock_guard<std::mutex> hold(lock_);
    return replies_;
}

void DiscoveryResponder::Run() {
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (stopping_) return;
        }
        std::optional<WireFrame> frame = link_->Receive();
        if (frame) {
            Answer(frame->bytes);
        } else if (!link_->Healthy()) {
            return;
        }
    }
}

void DiscoveryResponder::Answer(const Bytes& frame) {
    // The IPv4 header length comes from its IHL field, so options are skipped; the UDP length
    // field, not the frame size, bounds the payload, which leaves Ethernet padding out.
    if (frame.size() < kEthernet + kIpv4 + kUdp || Get16(frame.data() + 12) != 0x0800) return;
    if (std::memcmp(frame.data() + 6, kResponderMac, 6) == 0) return;  // our own replies
    const uint8_t* ip = frame.data() + kEthernet;
    const size_t ipHeader = size_t(ip[0] & 0x0F) * 4;
    if ((ip[0] >> 4) != 4 || ip[9] != 17 || frame.size() < kEthernet + ipHeader + kUdp) return;
    const uint8_t* udp = ip + ipHeader;
    const uint16_t udpLength = Get16(udp + 4);
    if (udpLength < kUdp || frame.size() < kEthernet + ipHeader + udpLength) return;
    Probe probe{Get32(ip + 12), Get16(udp), Get32(ip + 16), Get16(udp + 2), Bytes(udp + kUdp, udp + udpLength)};
    if (!IsProbePort(probe.destinationPort)) return;

    // Peers are copied so that replies go out without holding the lock.
    std::vector<Peer> peers;
    {
        std::lock_guard<std::mutex> hold(lock_);
        probes_.push_back(probe);
        peers = peers_;
    }
    // Every peer whose port and probe format match answers, so one probe can get several replies.
    for (const Peer& peer : peers) {
        if (probe.destinationPort != PortOf(peer.kind)) continue;
        if (peer.kind == 1 ? !ValidServerProbe(probe.payload) : !ValidDeviceProbe(probe.payload)) continue;
        // WrongSourcePort answers from the next port up, e.g. 8788 for the server kind.
        const uint16_t fromPort = uint16_t(PortOf(peer.kind) + (peer.fault == Fault::WrongSourcePort ? 1 : 0));
        const Bytes reply = UdpFrame(frame.data() + 6, peer.address, fromPort, probe.sourceAddress, probe.sourcePort,
                                     ReplyPayload(peer.kind, peer.fault));
        if (peer.fault == Fault::Late) {
            SendLater(reply);
            continue;
        }
        if (peer.fault == Fault::Oversized) {
            bool sent = true;
            // Every piece is sent even after one fails, and the reply counts once, and only if all
            // pieces went out.
            for (const Bytes& piece : Fragments(reply, nextIdentification_++)) sent = link_->Send(piece) && sent;
            if (sent) {
                std::lock_guard<std::mutex> hold(lock_);
                ++replies_;
            }
            continue;
        }
        // Duplicated sends the same frame three times; each send that succeeds counts.
        const int copies = peer.fault == Fault::Duplicated ? 3 : 1;
        for (int i = 0; i < copies; ++i) {
            if (link_->Send(reply)) {
                std::lock_guard<std::mutex> hold(lock_);
                ++replies_;
            }
        }
    }
}

void DiscoveryResponder::SendLater(Bytes reply) {
    std::lock_guard<std::mutex> hold(lock_);
    // Each late reply keeps its own thread until the destructor joins it. The generation is taken
    // when the reply is scheduled and compared twice: before sending, and again before counting.
    lateSenders_.emplace_back([this, reply = std::move(reply), generation = generation_] {
        std::unique_lock<std::mutex> wait(lock_);
        // wait_for returns true only when stopping_ ended the wait; otherwise the reply waits the
        // full 1500 ms, and is dropped if Clear ran in the meantime.
        if (stopped_.wait_for(wait, kLateBy, [this] { return stopping_; }) || generation != generation_) return;
        wait.unlock();
        if (link_->Send(reply)) {
            std::lock_guard<std::mutex> hold(lock_);
            if (generation == generation_) ++replies_;
        }
    });
}

}  // namespace sim
