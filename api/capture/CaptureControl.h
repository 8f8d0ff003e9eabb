#pragma once
// Capture configuration and control: the operations behind the capture exports, and the start of
// the capture threads (UploadThreads).

#include "BrevixCCapture.h"
#include "runtime/HostMessages.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>

namespace capi {

constexpr uint8_t kBothPorts = 255;

// The two filter words a configuration's masks select.
struct CaptureFilters {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
};
CaptureFilters FiltersOf(uint32_t maskA, uint32_t maskB);
// The capture options word a configuration's flags and lengths make of the current one.
uint32_t CaptureOptionsOf(uint32_t current, uint32_t flags, uint16_t lengthValue, uint16_t lengthMode);
constexpr uint32_t kRunWordFlags = 0x4F9FFF8F;

// Keeps the configuration's text: at most 199 characters and the terminator.
void KeepConfigurationText(const wchar_t* text);
const wchar_t* ConfigurationText();

int CaptureConfigure(uint8_t port, const BrevixC_RxCaptureConfig_T& config);
// Starts the port's capture (or both ports', 255) in a mode; `frameCount` is its size limit.
int CaptureStart(uint8_t port, uint32_t mode, uint16_t frameCount);
int InstantStart(uint8_t port, uint8_t enable);
int CaptureStop(uint8_t port);
int BVT_CancelCapture(uint8_t port);
// Reads the port's capture status and block count for their hooks; 1 when the tester answered.
int BVT_ReadCaptureStatus(uint8_t port);
int SetTapCaptureMode(uint8_t port, uint8_t mode);

// A block upload's 0x0200 report: the entry (16-17 and 18-21), the records held (22-23) and still to
// come (24-25), each stopping at 0xFFFF, the records held as a whole 32-bit count (26-29; entry 2 of
// two full stores holds 65,536), and the frames new since the last report (30-33).
void FillUploadReport(HostMessage& message, int entry, uint32_t held, int32_t remaining, uint32_t fresh);

// Starts the capture thread of an entry unless one runs; false when one runs or none could start.
bool CreateCaptureThread(int entry);
// Whether an entry's capture thread runs.
bool CaptureThreadRuns(int entry);
// Makes the entries idle and waits, with a bound, for their capture threads to end: a start that
// follows an upload's last record, or a forwarding switched off, must not find the old thread
// still finishing, or the new thread would be refused.
void EndCaptureThreads(std::initializer_list<int> entries);
// Ends the entry's capture generation: a capture thread of an earlier one sends nothing more to the
// tester or the host and leaves the entry to the next. Host threads only.
void EndGeneration(int entry);
// A stop-next's block count awaited for the port is no longer taken: an answer that comes later
// starts no upload. Once it returns, no answer is starting one either.
// It begins a new capture epoch of the port too: a stop-next begun before does nothing more.
void ForgetAwaitedCount(uint8_t port);
// Held by the counter poll's stop-next through its writes, and by a start of the port before its
// new epoch begins: the start's writes never come before the stop's.
std::mutex& LimitStopLock(uint8_t port);
// The port's capture epoch now (the capture layer's CaptureEpoch).
uint32_t CountEpoch(uint8_t port);
// Whether the port is still in the epoch and its capture stops at the size limit.
bool SizeLimitedIn(uint8_t port, uint32_t epoch);
// A stop-next's block count is awaited, `settle` having set its limits first, only while the port
// is still in the epoch the stop-next began in; false (and nothing done) after a cancel, terminate
// or start. The block count's answer cannot come between: it is taken under the same lock.
bool AwaitCountIn(uint8_t port, uint32_t epoch, const std::function<void()>& settle);
// The port of a both-ports capture still captures up to its size limit: its upload, and its share
// of the both-ports entry's frames and count, start when it reaches the limit, perhaps long after
// the other port's.
bool CapturesTowardsBothPorts(uint8_t port);
// The both-ports entry's count, taken with the block counts' locks: `pending` tells whether a
// port's count is still to come (its block count awaited, or its capture still running up to its
// limit), so that the count is not yet whole.
int32_t BothPortsCount(bool& pending);

// Waits, with a bound, for every capture thread to end; true when none runs.
bool JoinCaptureThreads(unsigned long timeoutMs);

}  // namespace capi
