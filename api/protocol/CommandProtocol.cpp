/*
 * A single process-wide channel sends command frames over the attached link and matches the
 * replies that the receive thread offers. SendAndWait runs one exchange at a time under
 * exchangeLock_. It records the command as outstanding, arms the awaited slot under slotLock_,
 * sends, and then sleeps on replied_. The sleep ends when OfferReply fills the slot, when
 * CancelWait clears awaiting_, or when ReplyWaitMs passes. OfferReply accepts only a reply that
 * answers an outstanding command and comes from the tester, whose address it learns from the first
 * reply it accepts.
 */
#include "protocol/CommandProtocol.h"

#include "protocol/Wire.h"
#include "runtime/PumpWait.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace capi {

CommandChannel& CommandChannel::Instance() {
    static CommandChannel channel;
    return channel;
}

void CommandChannel::Attach(std::shared_ptr<Link> link) {
    // The tester is forgotten before the new link is set, so the first reply over this link
    // decides who the tester is.
    ForgetTester();
    std::lock_guard<std::mutex> guard(linkLock_);
    link_ = std::move(link);
}

void CommandChannel::Detach() {
    {
        std::lock_guard<std::mutex> guard(linkLock_);
        link_.reset();
    }
    ForgetTester();
}

void CommandChannel::ForgetTester() {
    std::lock_guard<SlimLock> guard(slotLock_);
    outstanding_.clear();
    tester_.reset();
    answeredElsewhere_ = false;
}

void CommandChannel::Outstand(const CommandFrame& frame) {
    std::lock_guard<SlimLock> guard(slotLock_);
    // With 64 entries kept, the 65th send drops the oldest, and a later reply to that command is
    // refused.
    if (outstanding_.size() == kMostOutstanding) outstanding_.pop_front();
    outstanding_.push_back({ExpectedReply(frame.bytes), GetTickCount64()});
}

bool CommandChannel::AddressedToUs(const uint8_t* frame) {
    return std::equal(kCommandSource, kCommandSource + 6, frame) || std::equal(kBroadcast, kBroadcast + 6, frame);
}

bool CommandChannel::AddressedByTester(const uint8_t* frame) const {
    // Until the tester is known, any frame addressed to us passes; after that, bytes 6 to 11 must
    // equal the tester's address.
    return AddressedToUs(frame) && (!tester_ || std::equal(tester_->begin(), tester_->end(), frame + 6));
}

bool CommandChannel::AnsweredElsewhere() const {
    std::lock_guard<SlimLock> guard(slotLock_);
    return answeredElsewhere_;
}

bool CommandChannel::FromTester(const uint8_t* frame, size_t length) const {
    std::lock_guard<SlimLock> guard(slotLock_);
    return length >= 14 && tester_ && AddressedByTester(frame);
}

std::shared_ptr<Link> CommandChannel::CurrentLink() const {
    std::lock_guard<std::mutex> guard(linkLock_);
    return link_;
}

bool CommandChannel::SendRaw(const uint8_t* frame, size_t length) {
    const std::shared_ptr<Link> link = CurrentLink();
    return link && link->Send(frame, length);
}

bool CommandChannel::SendNoWait(const CommandFrame& frame) {
    Outstand(frame);
    return SendRaw(frame.bytes, frame.length);
}

DWORD CommandChannel::ReplyWaitMs() {
    static const DWORD wait = [] {
        char value[16];
        const DWORD length = GetEnvironmentVariableA(kReplyWaitVariable, value, sizeof value);
        // Zero means the variable is unset; a length of 16 or more means the value did not fit.
        // For example, "5" clamps to 10, "5000" clamps to 1000, and text that is not a number
        // parses as 0, giving 10.
        if (length == 0 || length >= sizeof value) return kReplyTimeoutMs;
        const unsigned long asked = std::strtoul(value, nullptr, 10);
        return DWORD(std::clamp<unsigned long>(asked, kReplyTimeoutMs, kLongestReplyWaitMs));
    }();
    return wait;
}

Exchange CommandChannel::SendAndWait(const CommandFrame& frame, const ReplyReader& read) {
    // Waiting here would block the only thread that delivers replies, so the frame is sent
    // unwaited and reported as NoReply.
    if (GetCurrentThreadId() == receiveThread_) return SendNoWait(frame) ? Exchange::NoReply : Exchange::NotSent;

    // Every tenth call (the first, the eleventh ...) lets the caller's window messages through
    // before it sends, so long runs of register calls keep a GUI responsive. It dispatches what
    // is waiting and does not wait for more: a millisecond's wait in every tenth call made those
    // calls twice as slow as the rest and the mean a quarter slower than the wire.
    if (sendCount_.fetch_add(1) % 10 == 0) PumpMessages();

    std::lock_guard<std::mutex> exchange(exchangeLock_);
    // The entry and the slot are set before sending, so a reply that arrives before the wait
    // begins still finds both.
    Outstand(frame);
    {
        std::lock_guard<SlimLock> guard(slotLock_);
        awaiting_ = true;
        answered_ = false;
        expected_ = ExpectedReply(frame.bytes);
    }
    const bool sent = SendRaw(frame.bytes, frame.length);
    std::lock_guard<SlimLock> slot(slotLock_);
    // WaitFor releases slotLock_ while it sleeps, and the predicate covers both spurious wakeups
    // and CancelWait.
    if (sent) replied_.WaitFor(slotLock_, ReplyWaitMs(), [this] { return answered_ || !awaiting_; });
    // Once awaiting_ is cleared, a late reply can no longer overwrite reply_.
    awaiting_ = false;
    if (!sent) return Exchange::NotSent;
    if (!answered_) return Exchange::NoReply;
    // The reader runs under both locks, so reply_ stays unchanged while it reads.
    if (read) read(reply_, replyLength_);
    return Exchange::Replied;
}

void CommandChannel::CancelWait() {
    {
        std::lock_guard<SlimLock> guard(slotLock_);
        awaiting_ = false;
    }
    replied_.NotifyAll();
    PumpMessages();
}

bool CommandChannel::OfferReply(const uint8_t* frame, size_t length) {
    {
        std::lock_guard<SlimLock> guard(slotLock_);
        // Twenty bytes hold the 14-byte header, the command, the count and the first address word.
        if (length < 20 || length > sizeof reply_ || !AddressedToUs(frame)) return false;
        // Pushes append in time order, so expired entries are removed from the front.
        const ULONGLONG now = GetTickCount64();
        while (!outstanding_.empty() && now - outstanding_.front().sentAt > kOutstandingMs) outstanding_.pop_front();
        const auto asked = std::find_if(outstanding_.begin(), outstanding_.end(),
                                        [&](const Outstanding& o) { return Answers(o.pattern, frame, length); });
        if (asked == outstanding_.end()) return false;
        // A matching reply from another station leaves its entry outstanding for the tester's own
        // answer.
        if (!AddressedByTester(frame)) {
            answeredElsewhere_ = true;
            return false;
        }
        // Erasing the entry makes a duplicate of this reply find nothing.
        outstanding_.erase(asked);
        if (!tester_) {
            tester_.emplace();
            std::copy(frame + 6, frame + 12, tester_->begin());
        }
        // A late answer to an earlier command still returns true, so it reaches the hooks without
        // completing the current wait.
        if (!awaiting_ || answered_ || !Answers(expected_, frame, length)) return true;
        std::memcpy(reply_, frame, length);
        replyLength_ = length;
        answered_ = true;
    }
    replied_.NotifyAll();
    return true;
}

}  // namespace capi
