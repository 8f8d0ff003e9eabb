/*
 * Plays the device side of a tester on a Link. A receive thread logs every frame from the host and
 * offers it first to an interceptor, then to the frame handlers. Unclaimed frames of the command
 * EtherType are answered from registers_, or parked in outbox_ when a busy turn or an earlier
 * parked command makes them wait. A second thread sends parked entries once they fall due, as do
 * replies given a reply delay. outboxLock_ guards outbox_ and the busy-turn state, logLock_ the
 * log and handlers, and sendLock_ every send. Start must run before anything is heard; Stop ends
 * both threads.
 */
#include "sim/Tester.h"

#include <algorithm>

namespace sim {
namespace {

// The Ethernet minimum without its 4-byte frame check sequence; replies and notices are padded
// with zeros up to it.
constexpr size_t kMinFrame = 60;
// Registers are 32 bits wide at byte addresses: a sequential command's register i sits at its
// start address + 4i, the 64-bit entries of command 3 included.
constexpr uint32_t kRegisterStride = 4;

// For example, start 0x100 and i = 3 give 0x10C.
uint32_t Nth(uint32_t start, size_t i) { return start + kRegisterStride * uint32_t(i); }

// Big-endian, with no bounds check: the caller makes sure bytes at through at + 3 exist.
uint32_t GetBig32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void PutBig32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

// Frames too short for a header give 0, so they never count as commands.
uint16_t EtherType(const Bytes& frame) {
    return frame.size() < 14 ? 0 : uint16_t(frame[12] << 8 | frame[13]);
}

}  // namespace

Tester::Tester(std::unique_ptr<Link> link) : link_(std::move(link)) {}

Tester::~Tester() { Stop(); }

// The exchange makes a second Start do nothing while the threads are already running.
void Tester::Start() {
    if (running_.exchange(true)) return;
    receiver_ = std::thread([this] { ReceiveLoop(); });
    outboxThread_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(outboxLock_);
        while (running_) {
            if (outbox_.empty()) {
                outboxChanged_.wait(lock);
                continue;
            }
            // The first of the earliest: commands that wait together are answered in order.
            auto next = std::min_element(outbox_.begin(), outbox_.end(),
                                         [](auto& a, auto& b) { return a.due < b.due; });
            // Waits until the entry is due or a new one arrives; the loop then picks again,
            // because the newcomer may be earlier.
            if (Clock::now() < next->due) {
                outboxChanged_.wait_until(lock, next->due);
                continue;
            }
            Outgoing leaving = std::move(*next);
            outbox_.erase(next);
            // The lock is dropped while sending: Answer can reach SendReply, which takes
            // outboxLock_ itself, and the receive thread must still be able to park commands.
            lock.unlock();
            // A parked command goes through all of Answer's checks now, when it falls due; any
            // other entry is a reply already built, and is sent as it is.
            if (leaving.command) Answer(leaving.frame);
            else SendRaw(leaving.frame);
            lock.lock();
        }
    });
}

// Interrupt unblocks the receive thread's Receive call. The notify happens under the lock, so the
// outbox thread cannot test running_ and then wait after the notify has already gone by.
void Tester::Stop() {
    if (!running_.exchange(false)) return;
    link_->Interrupt();
    {
        std::lock_guard<std::mutex> guard(outboxLock_);
        outboxChanged_.notify_all();
    }
    receiver_.join();
    outboxThread_.join();
}

void Tester::SetMac(const uint8_t mac[6]) { std::copy(mac, mac + 6, mac_); }

void Tester::AddFrameHandler(FrameHandler handler) {
    std::lock_guard<std::mutex> guard(logLock_);
    handlers_.push_back(std::move(handler));
}

void Tester::SetInterceptor(FrameHandler handler) {
    std::lock_guard<std::mutex> guard(interceptLock_);
    interceptor_ = std::move(handler);
}

// Broadcast destination, this tester's MAC as source, then the EtherType: 14 bytes.
Bytes Tester::Header(uint16_t etherType) const {
    Bytes frame(14, 0);
    std::fill(frame.begin(), frame.begin() + 6, 0xFF);
    std::copy(mac_, mac_ + 6, frame.begin() + 6);
    frame[12] = uint8_t(etherType >> 8);
    frame[13] = uint8_t(etherType);
    return frame;
}

bool Tester::SendNotice(uint8_t kind, uint8_t flags, const Bytes& extra) {
    Bytes frame = Header(kNoticeType);
    frame.push_back(kind);
    frame.push_back(flags);
    frame.insert(frame.end(), extra.begin(), extra.end());
    if (frame.size() < kMinFrame) frame.resize(kMinFrame, 0);
    return SendRaw(frame);
}

bool Tester::SendRaw(const Bytes& frame) {
    std::lock_guard<std::mutex> guard(sendLock_);
    return !vanished_ && link_->Send(frame);
}

// Going away also throws out everything parked, so nothing queued before the loss goes out after
// the tester comes back.
void Tester::SetVanished(bool vanished) {
    {
        std::lock_guard<std::mutex> guard(sendLock_);
        vanished_ = vanished;
    }
    if (!vanished) return;
    std::lock_guard<std::mutex> guard(outboxLock_);
    outbox_.clear();
}

Bytes Tester::BuildReply(const Bytes& command) {
    // 20 bytes is the header, kind, count and one 32-bit word. An empty result means the command
    // gets no answer.
    if (command.size() < 20 || EtherType(command) != kCommandType) return {};
    const uint8_t kind = command[14];
    const uint8_t countByte = command[15];
    Bytes reply = Header(kReplyType);
    // The reply goes back to whoever sent the command.
    std::copy(command.begin() + 6, command.begin() + 12, reply.begin());
    reply.push_back(kind);
    reply.push_back(countByte);

    switch (kind) {
    case 0: {  // general (address, value) pairs; bit 31 of the address marks a read
        // The count is capped by the pairs actually present: a count byte of 5 in a 36-byte
        // command gives (36 - 16) / 8 = 2 pairs.
        const size_t count = std::min<size_t>(countByte, (command.size() - 16) / 8);
        reply.resize(16 + 8 * count);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t address = GetBig32(command, 16 + 8 * i);
            uint32_t value = GetBig32(command, 20 + 8 * i);
            // A read returns its address with bit 31 still set, next to the register's value; a
            // write echoes the value it was sent.
            if (address & 0x80000000u) value = registers_.Read(address & 0x7FFFFFFFu);
            else registers_.Write(address, value);
            PutBig32(reply, 16 + 8 * i, address);
            PutBig32(reply, 20 + 8 * i, value);
        }
        break;
    }
    case 1: {  // sequential 32-bit read; a count byte of 0 means 256
        // Reads do not depend on the command's length: a count byte of 0 gives 256 reads and a
        // reply of 20 + 1024 bytes.
        const size_t count = countByte ? countByte : 256;
        const uint32_t start = GetBig32(command, 16);
        reply.resize(20 + 4 * count);
        PutBig32(reply, 16, start);
        for (size_t i = 0; i < count; ++i) PutBig32(reply, 20 + 4 * i, registers_.Read(Nth(start, i)));
        break;
    }
    case 2: {  // sequential write: echoed as received
        // A count byte of 0 in a 28-byte command writes min(256, 2) = 2 registers.
        const size_t count = std::min<size_t>(countByte ? countByte : 256, (command.size() - 20) / 4);
        const uint32_t start = GetBig32(command, 16);
        reply.resize(20 + 4 * count);
        PutBig32(reply, 16, start);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t value = GetBig32(command, 20 + 4 * i);
            registers_.Write(Nth(start, i), value);
            PutBig32(reply, 20 + 4 * i, value);
        }
        break;
    }
    case 3: {  // sequential 64-bit read: each value as its low word, then its high word
        // Unlike kinds 1 and 2, a count byte of 0 here reads nothing, so the reply is 20 bytes
        // padded to 60.
        const size_t count = countByte;
        const uint32_t start = GetBig32(command, 16);
        reply.resize(20 + 8 * count);
        PutBig32(reply, 16, start);
        for (size_t i = 0; i < count; ++i) {
            const uint64_t value = registers_.Read64(Nth(start, i));
            PutBig32(reply, 20 + 8 * i, uint32_t(value));
            PutBig32(reply, 24 + 8 * i, uint32_t(value >> 32));
        }
        break;
    }
    default:
        return {};
    }
    if (reply.size() < kMinFrame) reply.resize(kMinFrame, 0);
    return reply;
}

// With no delay the reply leaves at once on the calling thread. Otherwise it is parked as a plain
// reply, which the outbox thread sends raw.
void Tester::SendReply(Bytes reply) {
    const auto delay = replyDelay_.load();
    if (delay.count() == 0) {
        SendRaw(reply);
        return;
    }
    std::lock_guard<std::mutex> guard(outboxLock_);
    if (vanished_) return;  // built just before the tester vanished
    outbox_.push_back({Clock::now() + delay, std::move(reply), false});
    outboxChanged_.notify_all();
}

// Resets the rotation, so the next command on turnRead_ takes times[0], and ends any wait still
// running.
void Tester::SetBusyTurns(uint32_t turnRead, std::vector<std::chrono::milliseconds> times) {
    std::lock_guard<std::mutex> guard(outboxLock_);
    turnRead_ = turnRead;
    turnTimes_ = std::move(times);
    nextTurn_ = 0;
    busyUntil_ = Clock::time_point{};
}

// Called with outboxLock_ held. Returns the default time point for "answer now". With times {0 ms,
// 300 ms}, the first command on turnRead_ is answered directly; the second sets busyUntil_ to now
// + 300 ms, and every command arriving before then is parked with that same due time.
Tester::Clock::time_point Tester::BusyUntil(const Bytes& command) {
    const auto now = Clock::now();
    if (turnTimes_.empty() || command.size() < 20) return Clock::time_point{};
    // The register of a general command's first pair (bit 31 marks a read), or a sequential
    // command's start.
    if ((GetBig32(command, 16) & 0x7FFFFFFFu) == turnRead_) {
        busyUntil_ = now + turnTimes_[nextTurn_];
        nextTurn_ = (nextTurn_ + 1) % turnTimes_.size();
    }
    // A command behind one still waiting waits too, whatever the turn says.
    bool queued = false;
    // Any command still parked forces this one to be parked as well. Its due time is then never
    // earlier than now, so the first-of-earliest pick keeps the order in which they arrived.
    for (const Outgoing& out : outbox_) queued = queued || out.command;
    if (busyUntil_ <= now && !queued) return Clock::time_point{};
    return std::max(busyUntil_, now);
}

void Tester::Answer(const Bytes& command) {
    if (silent_) return;
    Bytes reply = BuildReply(command);
    if (reply.empty()) return;
    // A longestReply_ of 0 means there is no limit. Replies cut for length are dropped before
    // dropReplies_ is counted down.
    if (longestReply_ != 0 && reply.size() > longestReply_) return;
    if (dropReplies_ > 0) {
        --dropReplies_;
        return;
    }
    SendReply(std::move(reply));
}

void Tester::ReceiveLoop() {
    while (running_) {
        std::optional<WireFrame> received = link_->Receive();
        if (!received) {
            // Receive gave nothing; a link that is not healthy is polled every 5 ms rather than in
            // a spin.
            if (!link_->Healthy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const Bytes& frame = received->bytes;
        // The device side hears its own transmissions too; those are not the host's.
        if (frame.size() >= 12 && std::equal(mac_, mac_ + 6, frame.begin() + 6)) continue;

        // The handlers are copied under the lock so they can run without it. The frame is logged
        // before the vanished test, so WaitForFrame still sees host traffic while the tester is
        // gone.
        std::vector<FrameHandler> handlers;
        {
            std::lock_guard<std::mutex> guard(logLock_);
            log_.push_back({Clock::now(), frame});
            handlers = handlers_;
        }
        logChanged_.notify_all();
        if (vanished_) continue;

        bool consumed = false;
        {
            std::lock_guard<std::mutex> guard(interceptLock_);
            // The interceptor gets the frame first; if it returns true, no handler sees the frame
            // and no answer is given.
            consumed = interceptor_ && interceptor_(frame);
        }
        for (auto handler = handlers.begin(); !consumed && handler != handlers.end(); ++handler) consumed = (*handler)(frame);
        // Held frames are dropped here, not parked; silent_ stops answers but not logging.
        if (consumed || EtherType(frame) != kCommandType || silent_) continue;
        {
            std::lock_guard<std::mutex> guard(outboxLock_);
            const Clock::time_point busy = BusyUntil(frame);
            if (busy != Clock::time_point{}) {
                outbox_.push_back({busy, frame, true});
                outboxChanged_.notify_all();
                continue;
            }
        }
        Answer(frame);
    }
}

// Returns a copy, taken under the lock.
std::vector<LoggedFrame> Tester::Log() const {
    std::lock_guard<std::mutex> guard(logLock_);
    return log_;
}

void Tester::ClearLog() {
    std::lock_guard<std::mutex> guard(logLock_);
    log_.clear();
}

std::vector<LoggedFrame> Tester::Commands() const {
    std::vector<LoggedFrame> commands;
    for (auto& entry : Log()) {
        if (EtherType(entry.bytes) == kCommandType) commands.push_back(entry);
    }
    return commands;
}

// checked survives from one wakeup to the next, so each frame is matched only once. Frames logged
// before the call count too, since the scan starts at index 0. Returns false on timeout.
bool Tester::WaitForFrame(const std::function<bool(const Bytes&)>& match, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(logLock_);
    size_t checked = 0;
    return logChanged_.wait_for(lock, timeout, [&] {
        for (; checked < log_.size(); ++checked) {
            if (match(log_[checked].bytes)) return true;
        }
        return false;
    });
}

}  // namespace sim
