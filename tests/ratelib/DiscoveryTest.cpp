// Discovery through the export, against the simulator's responder on the discovery pair.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "DiscoveryNetwork.h"
#include "discovery/Discovery.h"
#include "Sorvane.h"
#include "sim/DiscoveryResponder.h"
#include "support/Waiting.h"

namespace {

// Set on a thread whose allocations are to fail: this program's allocator, which the static
// discovery library uses, refuses them.
thread_local bool failAllocationsHere = false;

}  // namespace

// The replacements pair malloc with free; the compiler cannot see that they replace each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (failAllocationsHere) throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using sim::DiscoveryResponder;
using Fault = DiscoveryResponder::Fault;
using Peer = DiscoveryResponder::Peer;
using sorvane_test::kHostAddress;

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

struct Entry {
    std::uint8_t bytes[4];
    std::uint8_t kind;
    bool operator==(const Entry& o) const { return std::memcmp(bytes, o.bytes, 4) == 0 && kind == o.kind; }
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << int(e.bytes[0]) << '.' << int(e.bytes[1]) << '.' << int(e.bytes[2]) << '.' << int(e.bytes[3]) << '/'
               << int(e.kind);
}

struct Found {
    bool answered = false;
    std::uint8_t record[254];
    std::vector<Entry> Entries() const {
        std::int32_t count;
        std::memcpy(&count, record, 4);
        std::vector<Entry> entries(static_cast<std::size_t>(std::max(count, 0)));
        for (std::size_t i = 0; i < entries.size(); ++i) std::memcpy(&entries[i], record + 4 + 5 * i, 5);
        return entries;
    }
};

Found Discover(std::int32_t kindMask) {
    Found found;
    std::memset(found.record, 0xAA, sizeof found.record);
    found.answered = Ostrel_DiscoverServer(found.record, kindMask);
    return found;
}

Entry E(unsigned a, unsigned b, unsigned c, unsigned d, std::uint8_t kind) {
    return Entry{{std::uint8_t(a), std::uint8_t(b), std::uint8_t(c), std::uint8_t(d)}, kind};
}

std::vector<std::uint16_t> ProbePorts(const std::vector<DiscoveryResponder::Probe>& probes) {
    std::vector<std::uint16_t> ports;
    for (const auto& p : probes) ports.push_back(p.destinationPort);
    return ports;
}

using Discovery = sorvane_test::DiscoveryPairTest;

// A plain UDP socket on the host side of the discovery pair, used as any program would use one.
class PlainSocket {
public:
    PlainSocket() {
        WSADATA wsa;
        started_ = WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
        socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (socket_ == INVALID_SOCKET) return;
        BOOL on = TRUE;
        setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(kHostAddress);
        bound_ = bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    ~PlainSocket() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        if (started_) WSACleanup();
    }
    bool Ready() const { return started_ && socket_ != INVALID_SOCKET && bound_; }
    bool Broadcast(std::uint16_t port, const std::vector<std::uint8_t>& payload) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        return sendto(socket_, reinterpret_cast<const char*>(payload.data()), static_cast<int>(payload.size()), 0,
                      reinterpret_cast<const sockaddr*>(&to), sizeof to) == static_cast<int>(payload.size());
    }
    // One datagram read with a plain recvfrom into `room` bytes, waiting up to the patience: its
    // bytes, or nothing.
    std::vector<std::uint8_t> Receive(int room) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval wait{static_cast<long>(support::kPatience.count() / 1000), 0};
        if (select(0, &readable, nullptr, nullptr, &wait) != 1) return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(room));
        sockaddr_in from{};
        int fromLength = sizeof from;
        const int got = recvfrom(socket_, reinterpret_cast<char*>(bytes.data()), room, 0,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }

private:
    bool started_ = false;
    bool bound_ = false;
    SOCKET socket_ = INVALID_SOCKET;
};

// Returns once the responder has answered every probe sent before the call: it takes frames one
// at a time, in the order they came, so once it has logged a datagram sent now it is done with
// all earlier ones. The datagram goes to port 8789, where no peer of the tests answers.
void WaitForTheResponderToCatchUp(DiscoveryResponder* responder) {
    PlainSocket marker;
    ASSERT_TRUE(marker.Ready());
    const std::vector<std::uint8_t> payload = {'c', 'a', 'u', 'g', 'h', 't', ' ', 'u', 'p'};
    ASSERT_TRUE(marker.Broadcast(8789, payload));
    ASSERT_TRUE(support::Eventually([&] {
        const auto probes = responder->Probes();
        return std::any_of(probes.begin(), probes.end(), [&](const auto& p) { return p.payload == payload; });
    }));
}

// A device probe as the library sends it.
std::vector<std::uint8_t> DeviceProbe() {
    std::vector<std::uint8_t> device(192, 0);
    std::memcpy(device.data(), "quendal", 7);
    device[7] = 32;
    device[9] = 250;
    device[14] = 0xCC;
    device[15] = 0x01;
    device[28] = 0xDC;  // CRC-16/XMODEM of bytes 0-27, most significant byte first
    device[29] = 0x5B;
    return device;
}

TEST_F(Discovery, SendsEveryKindsProbeTwiceToEachOfItsPortsInKindOrder) {
    const Found found = Discover(7);
    EXPECT_FALSE(found.answered);
    EXPECT_TRUE(std::all_of(found.record, found.record + 254, [](std::uint8_t b) { return b == 0; }));

    const std::vector<std::uint16_t> expected = {8787, 8787, 8788, 8788, 8789, 8789, 8000, 8000, 9000, 9000};
    ASSERT_TRUE(support::Eventually([&] { return responder_->Probes().size() >= expected.size(); }));
    const auto probes = responder_->Probes();
    EXPECT_EQ(ProbePorts(probes), expected);

    std::vector<std::uint8_t> server(22, 0);
    std::memcpy(server.data(), "Kestrova", 8);
    server[8] = 1;
    server[16] = 4;
    const std::vector<std::uint8_t> device = DeviceProbe();
    for (const auto& probe : probes) {
        EXPECT_EQ(probe.sourceAddress, kHostAddress);
        EXPECT_EQ(probe.destinationAddress, 0xFFFFFFFFu);
        const bool toServers = probe.destinationPort >= 8787 && probe.destinationPort <= 8789;
        EXPECT_EQ(probe.payload, toServers ? server : device) << probe.destinationPort;
    }
}

// A worker thread that cannot be created: the discovery gives its failure result and an empty
// record, and nothing is sent.
TEST_F(Discovery, AWorkerThatCannotStartGivesTheFailureResult) {
    responder_->SetPeers({{Ip(10, 77, 5, 5), 4}});
    std::uint8_t record[254];
    std::memset(record, 0xAA, sizeof record);
    const sorvane::WorkerStart refuse = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    bool answered = true;
    EXPECT_NO_THROW(answered = sorvane::Discover(record, 7, refuse));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(std::all_of(record, record + 254, [](std::uint8_t b) { return b == 0; }));
    // A discovery with its workers then finds the peer: the marker that the failed one sent nothing.
    const Found found = Discover(7);
    EXPECT_TRUE(found.answered);
    EXPECT_EQ(found.Entries(), (std::vector<Entry>{E(10, 77, 5, 5, 4)}));
    ASSERT_TRUE(support::Eventually([&] { return responder_->Probes().size() >= 10; }));
    EXPECT_EQ(responder_->Probes().size(), 10u) << "the probes of the second discovery alone";
}

// Memory that runs out while the workers start: the same failure result, and nothing thrown.
TEST_F(Discovery, MemoryRunningOutAsAWorkerStartsGivesTheFailureResult) {
    std::uint8_t record[254];
    std::memset(record, 0xAA, sizeof record);
    const sorvane::WorkerStart exhausted = [](std::function<void()>) -> std::thread { throw std::bad_alloc(); };
    bool answered = true;
    EXPECT_NO_THROW(answered = sorvane::Discover(record, 7, exhausted));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(std::all_of(record, record + 254, [](std::uint8_t b) { return b == 0; }));
}

// Memory that runs out inside a running worker (its probes, its receive buffer): the failure
// result, an empty record, and the process goes on; the peer that answers a whole discovery is
// not reported.
TEST_F(Discovery, MemoryRunningOutInsideAWorkerGivesTheFailureResult) {
    responder_->SetPeers({{Ip(10, 77, 5, 5), 4}});
    std::uint8_t record[254];
    std::memset(record, 0xAA, sizeof record);
    const sorvane::WorkerStart starved = [](std::function<void()> work) {
        return std::thread([work = std::move(work)] {
            failAllocationsHere = true;
            work();
            failAllocationsHere = false;
        });
    };
    bool answered = true;
    EXPECT_NO_THROW(answered = sorvane::Discover(record, 7, starved));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(std::all_of(record, record + 254, [](std::uint8_t b) { return b == 0; }));
    const Found found = Discover(7);
    EXPECT_TRUE(found.answered) << "a discovery with memory finds the peer";
}

struct MaskCase {
    const char* name;
    std::int32_t mask;
    std::vector<std::uint16_t> ports;
};

class DiscoveryMask : public Discovery, public testing::WithParamInterface<MaskCase> {};

TEST_P(DiscoveryMask, ProbesOnlyTheKindsOfTheLowThreeBits) {
    Discover(GetParam().mask);
    ASSERT_TRUE(support::Eventually([&] { return responder_->Probes().size() >= GetParam().ports.size(); }));
    // A discovery with every kind afterwards marks the end of this one's probes.
    responder_->SetPeers({{Ip(10, 77, 5, 5), 4}});
    Discover(4);
    ASSERT_TRUE(support::Eventually([&] { return responder_->RepliesSent() > 0; }));
    auto ports = ProbePorts(responder_->Probes());
    ports.resize(ports.size() - 2);
    EXPECT_EQ(ports, GetParam().ports);
}

const std::vector<std::uint16_t> kAllPorts = {8787, 8787, 8788, 8788, 8789, 8789, 8000, 8000, 9000, 9000};
INSTANTIATE_TEST_SUITE_P(Masks, DiscoveryMask,
                         testing::Values(MaskCase{"NoneMeansAll", 0, kAllPorts}, MaskCase{"AllThree", 7, kAllPorts},
                                         MaskCase{"OnlyBitEightMeansAll", 8, kAllPorts},
                                         MaskCase{"DevicesOnPort8000", 2, {8000, 8000}},
                                         MaskCase{"ServersAndPort9000", 5 | 16, {8787, 8787, 8788, 8788, 8789, 8789, 9000, 9000}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, ReportsEachKindInOrderAndAddressesWithTheFirstByteMostSignificant) {
    responder_->SetPeers({{Ip(10, 77, 3, 1), 2},
                          {Ip(10, 77, 1, 9), 2},
                          {Ip(10, 77, 2, 3), 2},
                          {Ip(10, 77, 9, 9), 4},
                          {Ip(10, 77, 200, 1), 1}});
    const Found found = Discover(0);
    EXPECT_TRUE(found.answered);
    EXPECT_EQ(found.Entries(), (std::vector<Entry>{E(10, 77, 200, 1, 1), E(10, 77, 1, 9, 2), E(10, 77, 2, 3, 2),
                                                   E(10, 77, 3, 1, 2), E(10, 77, 9, 9, 4)}));
}

TEST_F(Discovery, AnAddressAnsweringTwoKindsGivesOneEntryPerKind) {
    responder_->SetPeers({{Ip(10, 77, 4, 4), 1}, {Ip(10, 77, 4, 4), 2}});
    EXPECT_EQ(Discover(7).Entries(), (std::vector<Entry>{E(10, 77, 4, 4, 1), E(10, 77, 4, 4, 2)}));
}

TEST_F(Discovery, KindsOutsideTheMaskAreNotReported) {
    responder_->SetPeers({{Ip(10, 77, 4, 4), 1}, {Ip(10, 77, 4, 5), 2}, {Ip(10, 77, 4, 6), 4}});
    EXPECT_EQ(Discover(4).Entries(), (std::vector<Entry>{E(10, 77, 4, 6, 4)}));
}

struct BadReply {
    const char* name;
    std::uint8_t kind;
    Fault fault;
};

class DiscoveryBadReply : public Discovery, public testing::WithParamInterface<BadReply> {};

TEST_P(DiscoveryBadReply, IsIgnoredWhileAGoodOneIsReported) {
    responder_->SetPeers({{Ip(10, 77, 6, 6), GetParam().kind, GetParam().fault}, {Ip(10, 77, 7, 7), 4}});
    const Found found = Discover(7);
    EXPECT_EQ(found.Entries(), (std::vector<Entry>{E(10, 77, 7, 7, 4)}));
    // Both peers, both probes: four replies, and no more once the responder has caught up.
    EXPECT_TRUE(support::Eventually([&] { return responder_->RepliesSent() >= 4; }));
    WaitForTheResponderToCatchUp(responder_);
    EXPECT_EQ(responder_->RepliesSent(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiscoveryBadReply,
    testing::Values(BadReply{"ShortServerReply", 1, Fault::Short}, BadReply{"ShortDeviceReply", 2, Fault::Short},
                    BadReply{"ServerReplyWithWrongMagic", 1, Fault::WrongMagic},
                    BadReply{"DeviceReplyWithWrongMagic", 2, Fault::WrongMagic},
                    BadReply{"DeviceReplyWithSwappedCrcBytes", 2, Fault::BadCrc},
                    BadReply{"ServerReplyFromPort8788", 1, Fault::WrongSourcePort},
                    BadReply{"DeviceReplyFromPort8001", 2, Fault::WrongSourcePort},
                    BadReply{"DeviceReplyOf193Bytes", 2, Fault::Long},
                    // Its first 192 bytes are a good reply; the datagram does not fit the 1,514 bytes read.
                    BadReply{"DeviceReplyOf1600Bytes", 2, Fault::Oversized}),
    [](const auto& info) { return std::string(info.param.name); });

// What the library's socket is offered in the 1,600-byte case: whole datagrams, put together
// from fragments that each reply numbers apart.
TEST_F(Discovery, AReplyOf1600BytesReachesAPlainSocketWhole) {
    responder_->SetPeers({{Ip(10, 77, 6, 6), 2, Fault::Oversized}, {Ip(10, 77, 6, 7), 2, Fault::Oversized}});
    std::string error;
    const std::unique_ptr<sim::PcapLink> hostSide = sim::PcapLink::Open("bvuh0", &error);
    ASSERT_TRUE(hostSide) << error;
    std::mutex lock;
    std::map<std::uint32_t, std::set<std::uint16_t>> identifications;  // of fragments, by source
    int fragments = 0;
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        while (!stop) {
            const std::optional<sim::WireFrame> frame = hostSide->Receive();
            if (!frame) {
                if (!hostSide->Healthy()) return;
                continue;
            }
            const sim::Bytes& f = frame->bytes;
            if (f.size() < 34 || f[12] != 0x08 || f[13] != 0x00 || f[23] != 17) continue;
            const std::uint16_t flagsAndOffset = std::uint16_t(f[20] << 8 | f[21]);
            if (!(flagsAndOffset & 0x3FFF)) continue;  // not a fragment
            std::lock_guard<std::mutex> hold(lock);
            identifications[std::uint32_t(f[26]) << 24 | std::uint32_t(f[27]) << 16 | std::uint32_t(f[28]) << 8 | f[29]]
                .insert(std::uint16_t(f[18] << 8 | f[19]));
            ++fragments;
        }
    });
    struct Stopper {
        std::atomic<bool>& stop;
        sim::PcapLink& link;
        std::thread& thread;
        ~Stopper() {
            stop = true;
            link.Interrupt();
            thread.join();
        }
    } stopper{stop, *hostSide, capture};
    // The capture keeps what arrives from its opening on, read or not yet.
    PlainSocket socket;
    ASSERT_TRUE(socket.Ready());
    ASSERT_TRUE(socket.Broadcast(8000, DeviceProbe()));
    std::vector<std::vector<std::uint8_t>> replies = {socket.Receive(2000), socket.Receive(2000)};
    for (const auto& reply : replies) {
        ASSERT_EQ(reply.size(), 1600u);
        EXPECT_EQ(std::memcmp(reply.data(), "quendal", 7), 0);
    }
    ASSERT_TRUE(support::Eventually([&] {
        std::lock_guard<std::mutex> hold(lock);
        return fragments >= 4;
    }));
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(identifications.size(), 2u);
    const auto& first = identifications[Ip(10, 77, 6, 6)];
    const auto& second = identifications[Ip(10, 77, 6, 7)];
    ASSERT_EQ(first.size(), 1u) << "the fragments of one reply carry one identification";
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(*first.begin(), *second.begin()) << "two replies sent in fragments with one identification";
}

TEST_F(Discovery, AReplyAfterTheListeningTimeIsNotReported) {
    responder_->SetPeers({{Ip(10, 77, 8, 1), 2, Fault::Late}, {Ip(10, 77, 8, 2), 2}});
    EXPECT_EQ(Discover(2).Entries(), (std::vector<Entry>{E(10, 77, 8, 2, 2)}));
    // The late replies did go out, to sockets that no longer listen.
    EXPECT_TRUE(support::Eventually([&] { return responder_->RepliesSent() >= 4; }));
}

TEST_F(Discovery, DuplicatedRepliesGiveOneEntry) {
    responder_->SetPeers({{Ip(10, 77, 8, 3), 1, Fault::Duplicated}});
    EXPECT_EQ(Discover(1).Entries(), (std::vector<Entry>{E(10, 77, 8, 3, 1)}));
    EXPECT_TRUE(support::Eventually([&] { return responder_->RepliesSent() == 6; }));  // two probes, three copies
}

TEST_F(Discovery, AReplyFromTheHostsOwnAddressIsNotReported) {
    responder_->SetPeers({{kHostAddress, 2}, {Ip(10, 77, 8, 4), 2}});
    EXPECT_EQ(Discover(2).Entries(), (std::vector<Entry>{E(10, 77, 8, 4, 2)}));
}

TEST_F(Discovery, MoreThanFiftyPeersGiveTheFirstFifty) {
    std::vector<Peer> peers;
    for (unsigned i = 60; i >= 1; --i) peers.push_back({Ip(10, 77, 12, i), 2});
    responder_->SetPeers(peers);
    const std::vector<Entry> entries = Discover(2).Entries();
    ASSERT_EQ(entries.size(), 50u);
    for (unsigned i = 0; i < 50; ++i) EXPECT_EQ(entries[i], E(10, 77, 12, i + 1, 2)) << i;
}

TEST_F(Discovery, ANullRecordIsRefusedWithoutProbing) {
    EXPECT_FALSE(Ostrel_DiscoverServer(nullptr, 7));
    responder_->SetPeers({{Ip(10, 77, 8, 5), 4}});
    Discover(4);
    EXPECT_EQ(ProbePorts(responder_->Probes()), (std::vector<std::uint16_t>{9000, 9000}));
}

TEST_F(Discovery, ConcurrentCallersEachGetTheirWholeResult) {
    responder_->SetPeers({{Ip(10, 77, 9, 1), 1}, {Ip(10, 77, 9, 2), 4}});
    const std::vector<Entry> expected = {E(10, 77, 9, 1, 1), E(10, 77, 9, 2, 4)};
    Found first, second;
    std::thread other([&] { second = Discover(5); });
    first = Discover(5);
    other.join();
    EXPECT_EQ(first.Entries(), expected);
    EXPECT_EQ(second.Entries(), expected);
}

TEST_F(Discovery, LeavesTheSocketsLayerAsItFoundIt) {
    // Nothing in this process starts the sockets layer but the library under test.
    Discover(1);
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

}  // namespace
