// The capture layer's side of the counter poll, with the stop-next it asks for, in a file of its own so that a test program of the
// poll can play it.

#include "capture/Capture.h"
#include "capture/CaptureRegisters.h"
#include "capture/CaptureControl.h"
#include "capture/CaptureStore.h"
#include "runtime/DebugStream.h"

namespace capi {
namespace {

// Reads of the capture status a stop-next makes before it gives up on the tester's answer.
constexpr int kStatusReads = 3;

}  // namespace

PortCaptureProgress CaptureProgress(uint8_t port) {
    const CapturePortState& state = CaptureState(port);
    PortCaptureProgress progress;
    progress.instant = IsInstant(port);
    progress.mode = state.mode;
    progress.sizeLimit = state.sizeLimit;
    progress.idle = state.terminate != 0;
    return progress;
}

void MarkDeviceEmpty(uint8_t port) { CaptureState(port).deviceEmpty = 1; }

uint32_t CaptureEpoch(uint8_t port) { return CountEpoch(port); }

int32_t StopNextLimit(uint8_t port, int32_t frameCount) {
    return (CaptureControlImage(port) & kJumboBit) ? 32768 : frameCount;
}

namespace {

// The stop's run word and the stop-next's wrap, unless a cancel or start made while the run word
// was written owns the port now; false then.
bool StopAndWrap(uint8_t g, uint32_t epoch) {
    CaptureStop(g);
    if (CountEpoch(g) != epoch) return false;
    ConfigureOwnWrap(g);
    return true;
}

// The rest of a stop-next once its writes are made: its limits, and the status read whose block
// count starts the upload, only while the port is still in the stop-next's epoch. A cancel or start
// made meanwhile owns the port: no limit of it is set, no block count awaited, no upload started.
int AwaitUpload(uint8_t g, int32_t sizeLimit, uint32_t epoch) {
    const bool awaiting = AwaitCountIn(g, epoch, [&] {
        CaptureState(g).sizeLimit = StopNextLimit(g, sizeLimit);
        // Port A's answer starts entry 2 too: following Port A alone, it takes as many frames as
        // Port A, never a limit left from an earlier capture.
        if (g == 0 && !CaptureState(2).bothPorts) CaptureState(2).sizeLimit = CaptureState(0).sizeLimit.load();
    });
    if (!awaiting) return 1;
    // The answer starts the upload, and a both-ports upload waits for it: an unanswered read is
    // made again, unless an answer that came after its read gave up was taken meanwhile.
    for (int read = 0; read < kStatusReads; ++read) {
        if (!CaptureState(g).awaitingCount || BVT_ReadCaptureStatus(g)) return 1;
    }
    // The tester never answered: the port uploads nothing, a both-ports upload no longer waits for
    // it, and an answer that comes later still is not taken.
    if (!CaptureState(g).awaitingCount.exchange(0)) return 1;
    Log("(API)(BVT_StopCaptureNext) no capture status from port ", int(g));
    return 0;
}

}  // namespace

int BVT_StopCaptureNext(uint8_t g, int32_t sizeLimit, uint32_t epoch) {
    if (g > 1) return 0;
    if (!CaptureState(g).terminate) {
        // The upload that runs keeps its limit: a stop-next refused meanwhile changes nothing of it.
        Log("(API)(BVT_StopCaptureNext) is_terminate-", int(CaptureState(g).terminate));
        CaptureState(g).awaitingCount = 0;
        return 0;
    }
    if (!StopAndWrap(g, epoch)) return 1;
    return AwaitUpload(g, sizeLimit, epoch);
}

int StopCaptureNextAtLimit(uint8_t port, int32_t sizeLimit, uint32_t epoch) {
    if (port > 1) return 0;
    {
        // Only while the capture the poll found still stops at its limit: after a cancel, a
        // terminate or a new start the port is another capture's. A start waits for the writes,
        // which would otherwise stop the capture it starts.
        std::lock_guard<std::mutex> stopping(LimitStopLock(port));
        if (!SizeLimitedIn(port, epoch) || !CaptureState(port).terminate) return 0;
        if (!StopAndWrap(port, epoch)) return 1;
    }
    return AwaitUpload(port, sizeLimit, epoch);
}

int StopCaptureNextOne(uint8_t port, uint16_t frameCount) {
    // A host's stop-next of Port A alone uploads Port A alone, whatever capture came before.
    const uint32_t epoch = CountEpoch(port);
    if (port == 0 && CaptureState(0).terminate) CaptureState(2).bothPorts = 0;
    return BVT_StopCaptureNext(port, frameCount, epoch);
}

int StopCaptureNextBoth(uint16_t frameCount) {
    // Entry 2's limit is in place, and Port B counts as still holding its frames, before Port A's
    // block count can start the both-ports upload.
    CaptureState(2).bothPorts = 1;
    CaptureState(2).sizeLimit = StopNextLimit(0, frameCount) + StopNextLimit(1, frameCount);
    const uint32_t epochs[2] = {CountEpoch(0), CountEpoch(1)};
    for (uint8_t port : {0, 1}) CaptureState(port).awaitingCount = 1;
    for (uint8_t port : {0, 1}) {
        if (BVT_StopCaptureNext(port, frameCount, epochs[port])) continue;
        CaptureState(1).awaitingCount = 0;
        return 0;
    }
    return 1;
}

}  // namespace capi
