#pragma once
// Sending command frames and waiting for their replies.
//
// One send-and-wait is outstanding at a time, across all threads: a caller holds the exchange lock
// from setting up the awaited reply until it has copied the reply out. A reply completes the wait
// only when it repeats the command, count and first address of the frame sent and is long enough
// for its body. The receive thread, the only thread that can deliver a reply, never waits.
//
// Port A's network reaches the host too (NIC mode, host receive), so a frame that looks like a
// reply is believed only when it comes from the tester and answers a command still outstanding.
// The tester's address is the source of the first reply taken after the link was attached: the
// answer to connect's first read. Connect fails when another station answered one of its commands
// too, since the first answer may have been that station's.

#include "link/Link.h"
#include "protocol/CommandFrame.h"
#include "runtime/SlimLock.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace capi {

enum class Exchange {
    NotSent,  // not connected, or the adapter refused the frame
    NoReply,  // sent; no matching reply within the reply time-out
    Replied,  // sent and answered
};

class CommandChannel {
public:
    // Reads the reply while the channel still holds it.
    using ReplyReader = std::function<void(const uint8_t* reply, size_t length)>;

    // The tester answers within microseconds; 10 ms is the wait it was made for.
    static constexpr DWORD kReplyTimeoutMs = 10;
    // The name of the environment variable that may lengthen the wait (never shorten it), up to
    // kLongestReplyWaitMs: a simulated tester on a busy machine answers later than the hardware.
    static constexpr const char* kReplyWaitVariable = "BREVIX_REPLY_WAIT_MS";
    static constexpr DWORD kLongestReplyWaitMs = 1000;
    // The wait in force, read from the environment on first use.
    static DWORD ReplyWaitMs();

    static CommandChannel& Instance();

    // The connection hands over its link once the adapter is open, and takes it back when it ends;
    // without a link nothing is sent.
    void Attach(std::shared_ptr<Link> link);
    void Detach();
    // The thread that delivers replies: its own sends never wait. A receive thread that ends
    // clears only its own id (a stopping connection's thread may end after the next one started).
    void SetReceiveThread(DWORD threadId) { receiveThread_ = threadId; }
    void ClearReceiveThread(DWORD threadId) { receiveThread_.compare_exchange_strong(threadId, 0); }
    // The calling thread delivers the replies: a wait there cannot be answered.
    bool OnReceiveThread() const { return GetCurrentThreadId() == receiveThread_; }

    bool SendRaw(const uint8_t* frame, size_t length);
    // Sends and waits up to ReplyWaitMs() for the reply; the every-tenth-call message pump runs
    // first, outside every lock. On the receive thread it sends without waiting.
    Exchange SendAndWait(const CommandFrame& frame, const ReplyReader& read = {});
    bool SendNoWait(const CommandFrame& frame);
    // Ends a wait early (terminate) and pumps the caller's pending messages once.
    void CancelWait();

    // Receive thread: a reply frame arrived. True when it is the tester's answer to a command
    // still outstanding, which it then is no longer (it completes the waiting call when it is
    // that call's); only such a reply may reach the register hooks.
    bool OfferReply(const uint8_t* frame, size_t length);
    // Receive thread: a device notice comes from the tester (once its address is known).
    bool FromTester(const uint8_t* frame, size_t length) const;
    // A station other than the one taken for the tester answered a command still outstanding since
    // the link was attached. During connect this leaves in doubt which station is the tester: the
    // first answer may have been another station's, ahead of the tester's.
    bool AnsweredElsewhere() const;

    // How long a command stays outstanding without its reply: a reply later than the caller's
    // wait still reaches the register hooks, as the polls rely on, but not one of any age.
    static constexpr ULONGLONG kOutstandingMs = 3000;
    // The most commands kept outstanding at once; the oldest goes first.
    static constexpr size_t kMostOutstanding = 64;

private:
    CommandChannel() = default;
    std::shared_ptr<Link> CurrentLink() const;
    // A command about to be sent is outstanding until its reply came or kOutstandingMs passed.
    void Outstand(const CommandFrame& frame);
    // The header's addresses are the tester's: its source (when known) and our own command
    // source or broadcast as the destination. The caller holds slotLock_.
    bool AddressedByTester(const uint8_t* frame) const;
    // The destination is our own command source or broadcast.
    static bool AddressedToUs(const uint8_t* frame);
    // Forgets the tester and what was outstanding (a new link, another tester perhaps).
    void ForgetTester();

    // Held by a sending thread from setting up the awaited reply to copying the reply out.
    std::mutex exchangeLock_;

    // slotLock_ guards the awaited reply: the sending thread sets it up and reads the reply, the
    // receive thread fills it in.
    mutable SlimLock slotLock_;
    SlimCondition replied_;
    bool awaiting_ = false;
    bool answered_ = false;
    ReplyPattern expected_;
    uint8_t reply_[kCommandFrameBytes] = {};
    size_t replyLength_ = 0;
    // Also under slotLock_: the commands sent and not yet answered (sending threads add, the
    // receive thread takes), and the tester's address.
    struct Outstanding {
        ReplyPattern pattern;
        ULONGLONG sentAt;
    };
    std::deque<Outstanding> outstanding_;
    std::optional<std::array<uint8_t, 6>> tester_;
    bool answeredElsewhere_ = false;

    // linkLock_ guards link_: the connection sets it, every sending thread copies it.
    mutable std::mutex linkLock_;
    std::shared_ptr<Link> link_;

    std::atomic<uint32_t> sendCount_{0};
    std::atomic<DWORD> receiveThread_{0};
};

}  // namespace capi
