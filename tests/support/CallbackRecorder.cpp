/*
 * Keeps one process-wide list of the messages the library passes to its callback, guarded by a
 * mutex, so tests can read them or wait for a match. Callback copies each message, plus the frame
 * a 0x0201 record points to, before returning, then adds a time stamp and thread id and hands the
 * copy to Record. Record adds it to the list and wakes waiters. While Block is in force, Record
 * also holds the calling thread until Unblock, and Waiting counts the threads held. Clear empties
 * the list, so Start calls it before connecting.
 */
#include "support/CallbackRecorder.h"

#include <cstring>

namespace support {

CallbackRecorder& CallbackRecorder::Instance() {
    static CallbackRecorder recorder;
    return recorder;
}

void WINAPI CallbackRecorder::Callback(const uint8_t* message, int32_t length, uint32_t seconds,
                                       uint32_t microseconds) {
    HostMessage recorded;
    if (message && length > 0) recorded.bytes.assign(message, message + length);
    // The record at 18: its length at 26, its data pointer at 42, valid only until this returns.
    constexpr size_t kRecordEnd = 18 + 24 + sizeof(const uint8_t*);
    // On a 64-bit build kRecordEnd is 50, exactly where the pointer read at 42 ends, so both
    // memcpy reads stay inside the message.
    if (recorded.Type() == 0x0201 && recorded.bytes.size() >= kRecordEnd) {
        uint32_t held = 0;
        const uint8_t* data = nullptr;
        std::memcpy(&held, message + 26, 4);
        std::memcpy(&data, message + 42, sizeof data);
        // A null data pointer leaves frame empty; otherwise held bytes are copied from it.
        if (data) recorded.frame.assign(data, data + held);
    }
    recorded.stampSeconds = seconds;
    recorded.stampMicroseconds = microseconds;
    recorded.thread = GetCurrentThreadId();
    recorded.at = std::chrono::steady_clock::now();
    Instance().Record(std::move(recorded));
}

void CallbackRecorder::Record(HostMessage message) {
    std::unique_lock<std::mutex> lock(lock_);
    messages_.push_back(std::move(message));
    changed_.notify_all();
    // With blockOnly_ zero every message is held; otherwise only messages of that type are held
    // and all others pass at once.
    if (!blocked_ || (blockOnly_ && messages_.back().Type() != blockOnly_)) return;
    ++waiting_;
    // The message is already stored and announced before the thread is held, and wait releases the
    // lock, so WaitFor and Unblock can still run.
    changed_.wait(lock, [this] { return !blocked_; });
    --waiting_;
}

void CallbackRecorder::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.clear();
}

std::vector<HostMessage> CallbackRecorder::Messages() const {
    std::lock_guard<std::mutex> guard(lock_);
    return messages_;
}

// Filters a snapshot from Messages, so the lock is not held while copying matches.
std::vector<HostMessage> CallbackRecorder::OfType(uint16_t type) const {
    std::vector<HostMessage> found;
    for (auto& message : Messages()) {
        if (message.Type() == type) found.push_back(message);
    }
    return found;
}

HostMessage CallbackRecorder::WaitFor(const std::function<bool(const HostMessage&)>& match,
                                      std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(lock_);
    size_t checked = 0;
    HostMessage found;
    // checked survives wake-ups, so each message is matched once, oldest first, including messages
    // stored before the call. match runs under the lock and must not call back into the recorder.
    // On timeout the default HostMessage comes back with empty bytes, which callers test with
    // bytes.empty().
    changed_.wait_for(lock, timeout, [&] {
        for (; checked < messages_.size(); ++checked) {
            if (match(messages_[checked])) {
                found = messages_[checked];
                return true;
            }
        }
        return false;
    });
    return found;
}

HostMessage CallbackRecorder::WaitForType(uint16_t type, std::chrono::milliseconds timeout) {
    return WaitFor([type](const HostMessage& m) { return m.Type() == type; }, timeout);
}

void CallbackRecorder::Block(uint16_t onlyType) {
    std::lock_guard<std::mutex> guard(lock_);
    blocked_ = true;
    blockOnly_ = onlyType;
}

void CallbackRecorder::Unblock() {
    std::lock_guard<std::mutex> guard(lock_);
    blocked_ = false;
    changed_.notify_all();
}

int CallbackRecorder::Waiting() const {
    std::lock_guard<std::mutex> guard(lock_);
    return waiting_;
}

}  // namespace support
