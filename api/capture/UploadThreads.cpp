// The capture threads: one per running entry, which registers the entry's blocks with the
// round-robin schedule and then uploads, either forwarding each frame to the host callback (instant)
// or turning the frames into records in `capture_buffer` (block). The upload runs on the capture
// thread itself: a second thread that the first only waited for would add nothing.

#include "BrevixCAPI.h"
#include "capture/BlockAssembly.h"
#include "capture/Capture.h"
#include "capture/CaptureControl.h"
#include "capture/CaptureRegisters.h"
#include "capture/CaptureStore.h"
#include "capture/ReplaySchedule.h"
#include "connection/DeviceState.h"
#include "protocol/Wire.h"
#include "runtime/DebugStream.h"
#include "runtime/HostMessages.h"
#include "runtime/PumpWait.h"
#include "runtime/WorkerThread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace capi {
namespace {

constexpr int32_t kCaptureMessageLength = 60;
constexpr DWORD kInstantReportMs = 1000;
constexpr DWORD kBlockReportMs = 10;
// Frames a block upload takes under one hold of "Mutex": the receive thread, which delivers the
// register replies too, waits for that mutex with every captured frame, and must never wait long.
constexpr int kFramesPerHold = 64;

// threadGuard guards the start of a capture thread, so that two callers (a host thread and the
// receive thread's block-count hook) never start a second one for an entry, and the threads below:
// each entry's thread of the current generation with the generation it was started in, and the
// threads of generations gone by that are still ending (held in a callback of the host, say).
std::mutex threadGuard;
std::shared_ptr<WorkerThread> threads[kCaptureEntries];
uint32_t threadGenerations[kCaptureEntries];
std::vector<std::shared_ptr<WorkerThread>> retired;

// Each entry's capture generation. A cancel, a terminate and every start end the capture before and
// begin a new generation; a capture thread belongs to the one it was started in. Once that has
// passed, the thread sends nothing more to the tester or the host, adds no record, and leaves the
// entry's blocks, queue and flags to the new capture: a thread that ends late (a host callback held
// it, a join gave up on it) can neither halt the next capture in the tester nor stop its upload.
// endLocks[e] is held around each change of generation and around the few things an upload sends
// the tester at its ends (its blocks given to the schedule, its halt): once the change is made, no
// such thing of the old generation is still to come.
std::atomic<uint32_t> generations[kCaptureEntries];
std::mutex endLocks[kCaptureEntries];

bool Current(int entry, uint32_t generation) { return generations[entry] == generation; }

void SendReport(int entry, uint32_t held, int32_t remaining, uint32_t fresh) {
    HostMessage message(BREVIXC_MSG_CAPTURE);
    FillUploadReport(message, entry, held, remaining, fresh);
    message.Send(kCaptureMessageLength);
}

// An instant forwarding's report: the items waiting and the frames sent since the last one.
void SendInstantReport(int entry, uint32_t waiting, uint32_t sent) {
    HostMessage message(BREVIXC_MSG_CAPTURE);
    message.Put16(16, uint16_t(entry));
    message.Put32(18, uint32_t(entry));
    message.Put16(22, uint16_t(waiting));
    message.Put16(24, 0xFFFF);
    message.Put32(30, sent);
    message.Send(kCaptureMessageLength);
}

size_t QueuedItems(int entry) {
    MutexHold hold;
    return CaptureQueue(entry).size();
}

// Whether the tester has sent everything an entry's upload can get: the counter poll saw the port's
// store empty. Entry 2 is fed by both ports: each that is uploading must have been seen empty, one
// whose stop-next has not been answered yet has its frames still to come, and so has, in a
// both-ports capture, one that still captures up to its size limit (its upload starts when it
// reaches it, perhaps long after the other port's).
bool TesterEmptied(int entry) {
    if (entry != 2) return CaptureState(entry).deviceEmpty != 0;
    for (uint8_t port : {0, 1}) {
        const CapturePortState& state = CaptureState(port);
        if (state.awaitingCount || (!state.terminate && !state.deviceEmpty) || CapturesTowardsBothPorts(port))
            return false;
    }
    return true;
}

// Frames are forwarded one by one: each becomes a 0x0201 message whose record points at bytes this
// thread owns until the callback returned. The wraps are turned into frames as the block upload turns
// them into records: a long frame cut short by the tester is forwarded with the bytes that came, its
// wire length above them; a jumbo frame is forwarded once, whole, when its last chunk came (or cut,
// when the next frame of its port began first), never one message a chunk. The item is taken under
// "Mutex"; the callback runs after it is released.
void InstantUpload(int entry, uint32_t generation) {
    CapturePortState& state = CaptureState(entry);
    const auto live = [&] { return !state.terminate && Current(entry, generation); };
    BlockAssembly assembly(false, kForwardedStatusBits);
    for (uint8_t port : {0, 1}) {
        assembly.SetJumbo(port, (CaptureControlImage(port) & kJumboBit) != 0);
        assembly.SetCutLength(port, CutLengthOfCapture(port));
    }
    std::vector<BrevixC_PKTCAP_Content_S> frames;
    uint32_t sent = 0;
    uint32_t sentAtReport = 0;
    DWORD lastReport = GetTickCount();
    const auto forward = [&] {
        for (BrevixC_PKTCAP_Content_S& record : frames) {
            if (record.length && Current(entry, generation)) {
                HostMessage message(BREVIXC_MSG_CAPTURE_FRAME);
                message.Put16(16, uint16_t(entry));
                std::memcpy(message.Bytes() + 18, &record, sizeof record);
                ++sent;
                message.Send(kCaptureMessageLength);
            }
            // The record owns its bytes: destroying it frees them, once the callback is done.
        }
        frames.clear();
    };
    while (live()) {
        while (live()) {
            QueuedFrame item;
            {
                MutexHold hold;
                std::deque<QueuedFrame>& queue = CaptureQueue(entry);
                // The queue of a later generation's forwarding is its own.
                if (queue.empty() || !Current(entry, generation)) break;
                item = std::move(queue.front());
                queue.pop_front();
            }
            assembly.Take(item.bytes, item.port, MachineId(), false, frames);
            forward();
        }
        BVT_Delay(10);
        if (TicksSince(lastReport) > kInstantReportMs && Current(entry, generation)) {
            SendInstantReport(entry, uint32_t(QueuedItems(entry)), sent - sentAtReport);
            lastReport = GetTickCount();
            sentAtReport = sent;
        }
    }
    // A jumbo frame whose last chunks never came is forwarded with what did.
    assembly.Flush(frames);
    forward();
    BVT_Delay(100);
    std::lock_guard<std::mutex> guard(CaptureQueueLock());
    // A forwarding of a later generation owns the entry's flag and queue now.
    if (!Current(entry, generation)) return;
    state.terminate = 1;
    EndReading(entry);
}

// The upload takes every frame the queue holds before it pauses: a pause after each frame held it
// to fewer frames a second than the block requests bring in. It takes them several to a hold of
// "Mutex", since each wait for the named mutex and each release is a call to the system.
void BlockUpload(int entry, uint32_t generation, int32_t limit) {
    CapturePortState& state = CaptureState(entry);
    const auto live = [&] { return !state.terminate && Current(entry, generation); };
    // The upload's limit is the one it began with: a start or a stop-next that the host makes while
    // it runs sets the next upload's. Entry 2 of a both-ports stop-next of whole stores starts on
    // Port A's block count: until each port's is in (or its stop-next gave up on the tester), its
    // count is not whole and the upload does not end by it.
    int32_t total = 0;
    bool pending = false;
    const auto refresh = [&] {
        pending = false;
        if (limit > 0) total = limit;
        else total = entry == 2 && state.bothPorts ? BothPortsCount(pending) : int32_t(state.deviceCount);
    };
    refresh();
    if (!Current(entry, generation)) return;
    ClearCaptureVector(entry);
    {
        // Room for every record at once: growing the vector as records come would copy every
        // record so far, bytes and all, while "Mutex" keeps the receive thread waiting.
        MutexHold hold;
        capture_buffer[entry].reserve(size_t(std::max<int32_t>(total, 0)));
    }
    Log("(API)(replyThread) Port:", entry, " capture_queue size = ", QueuedItems(entry));
    // The tester chunks by each port's own control word: entry 2 rebuilds each port's frames by
    // that port's jumbo bit.
    const bool jumbo = (CaptureControlImage(entry == 2 ? 0 : entry) & kJumboBit) != 0;
    state.jumbo = jumbo;
    BlockAssembly assembly(jumbo);
    for (uint8_t port : {0, 1}) {
        if (entry == 2) assembly.SetJumbo(port, (CaptureControlImage(port) & kJumboBit) != 0);
        assembly.SetCutLength(port, CutLengthOfCapture(port));
    }
    const auto stillShort = [&] { return pending || assembly.Taken() < total; };
    DWORD lastReport = GetTickCount();
    int32_t takenAtReport = 0;
    int idlePeriods = 0;
    std::vector<BrevixC_PKTCAP_Content_S> finished;
    const auto store = [&] {
        // Called with "Mutex" held: the records join the vector whole, each handing over its bytes
        // rather than having them copied. A capture of a later generation has a vector of its own
        // (the cancel or start that began it cleared this one under "Mutex" after the change).
        // Records left behind free their bytes as they go.
        if (Current(entry, generation)) {
            for (auto& record : finished) AppendCaptureRecord(entry, record);
        }
        finished.clear();
    };
    size_t held = 0;
    // Ends a report period. A period that brings nothing once the tester has sent all it held counts
    // towards the idle end; the second ends the upload, which asked for more than the tester holds
    // (a stop-next past its store, every jumbo upload). While the queue is dry a period reports only
    // what it brought: a report for each empty period would flood the host between blocks.
    const auto endPeriod = [&](bool itemTaken) {
        lastReport = GetTickCount();
        const int32_t fresh = assembly.Taken() > takenAtReport ? assembly.Taken() - takenAtReport : 0;
        if (fresh == 0 && assembly.Taken() > 0 && TesterEmptied(entry) && ++idlePeriods >= 2 &&
            Current(entry, generation))
            state.terminate = 1;
        if (held > 0 && (itemTaken || fresh > 0) && Current(entry, generation))
            SendReport(entry, uint32_t(held), total - int32_t(held), uint32_t(fresh));
        takenAtReport = assembly.Taken();
    };
    while (live() && (refresh(), stillShort())) {
        while (live() && (refresh(), stillShort())) {
            {
                MutexHold hold;
                std::deque<QueuedFrame>& queue = CaptureQueue(entry);
                if (queue.empty() || !Current(entry, generation)) break;
                int taken = 0;
                do {
                    const QueuedFrame item = std::move(queue.front());
                    queue.pop_front();
                    assembly.Take(item.bytes, item.port, MachineId(), queue.empty(), finished);
                } while (++taken < kFramesPerHold && !queue.empty() && live() && stillShort());
                store();
                held = capture_buffer[entry].size();
            }
            if (TicksSince(lastReport) > kBlockReportMs) endPeriod(true);
        }
        // The queue ran dry: the periods go on, so that the idle end can come.
        if (TicksSince(lastReport) > kBlockReportMs) endPeriod(false);
        Sleep(10);
    }
    refresh();
    {
        MutexHold hold;
        assembly.Flush(finished);
        store();
        // The blocks, the queue and the count of a later generation are its own.
        if (!Current(entry, generation)) return;
        Log("BVT_ReplayPortClear in replyThread");
        BVT_ReplayPortClear(uint8_t(entry));
        state.reader = 0;
        std::deque<QueuedFrame>().swap(CaptureQueue(entry));
        state.frameCount = 0;
        held = capture_buffer[entry].size();
    }
    // The halt waits for its reply, so it goes after "Mutex" is released: the receive thread takes
    // that mutex for every captured frame. Entry 2 has no register block of its own and halts
    // nothing: each port that fed it has an upload of its own, which halts the port when it ends. A
    // second halt from here could only come late, after the port's upload, or after a new capture
    // of the port had begun.
    if (entry != 2) {
        std::lock_guard<std::mutex> guard(endLocks[entry]);
        if (!Current(entry, generation)) return;
        BVT_ReplayPortHalt(uint8_t(entry));
    }
    Log("(API)(replyThread)Port ", entry, " terminate = ", int(state.terminate), ", ref_cnt = ", assembly.Taken(),
        ", total_cnt = ", total, ", buf_size = ", held);
    Log("(API)(replyThread)Send Port ", entry, " capture report, BufferPos = ", held, ", RemainNumber = ",
        uint16_t(total - int32_t(held)));
    const int32_t fresh = int32_t(held) > takenAtReport ? int32_t(held) - takenAtReport : 0;
    if (Current(entry, generation)) SendReport(entry, uint32_t(held), total - int32_t(held), uint32_t(fresh));
}

void CaptureThread(int entry, uint32_t generation) {
    Log("(API)(CaptureThread)Port-", entry);
    CapturePortState& state = CaptureState(entry);
    const int32_t limit = state.sizeLimit;
    const int32_t count = limit > 0 ? limit : state.deviceCount.load();
    // Every block the port-queue worker asks for carries 20 frames (replay type 3), whatever type
    // the port was left at: the blocks are counted by that size, so that every frame is asked for.
    const int32_t blocks = BlocksFor(count, kBlockRequestType);
    Log("(API)(CaptureThread)n_block-", blocks);
    {
        // A cancel that came since the thread was started has cleared the entry's blocks already:
        // none are given after it.
        std::lock_guard<std::mutex> guard(endLocks[entry]);
        if (!Current(entry, generation)) return;
        BVT_ReplayPortSetBlock(entry, blocks);
    }
    PumpWait(10);
    if (IsInstant(entry)) {
        Log("(API)(CaptureThread)Create replyThread - Instant");
        InstantUpload(entry, generation);
    } else {
        Log("(API)(CaptureThread)Create replyThread - Block");
        BlockUpload(entry, generation, limit);
    }
}

}  // namespace

namespace {
uint16_t Saturated16(uint32_t value) { return uint16_t(std::min<uint32_t>(value, 0xFFFF)); }
}  // namespace

void FillUploadReport(HostMessage& message, int entry, uint32_t held, int32_t remaining, uint32_t fresh) {
    message.Put16(16, uint16_t(entry));
    message.Put32(18, uint32_t(entry));
    message.Put16(22, Saturated16(held));
    message.Put16(24, Saturated16(uint32_t(std::max<int32_t>(remaining, 0))));
    message.Put32(26, held);
    message.Put32(30, fresh);
}

bool CaptureThreadRuns(int entry) {
    std::lock_guard<std::mutex> guard(threadGuard);
    return threads[entry] && threads[entry]->Running() && Current(entry, threadGenerations[entry]);
}

bool CreateCaptureThread(int entry) {
    if (entry < 0 || entry >= kCaptureEntries) return false;
    std::lock_guard<std::mutex> guard(threadGuard);
    const uint32_t generation = generations[entry];
    if (threads[entry] && threads[entry]->Running()) {
        if (Current(entry, threadGenerations[entry])) return false;
        // A thread of a generation gone by is still ending: it touches nothing of the new one, and
        // is left to end beside it.
        retired.push_back(std::move(threads[entry]));
    }
    retired.erase(std::remove_if(retired.begin(), retired.end(), [](const auto& thread) { return !thread->Running(); }),
                  retired.end());
    threads[entry] = std::make_shared<WorkerThread>();
    threadGenerations[entry] = generation;
    static const wchar_t* const kNames[kCaptureEntries] = {L"BrevixCAPI capture A", L"BrevixCAPI capture B",
                                                           L"BrevixCAPI capture A+B"};
    // An upload begins: its queue is read from now on, and whether the tester was seen empty is
    // the next upload's to find out, never a mark left by an earlier one.
    CapturePortState& state = CaptureState(entry);
    state.deviceEmpty = 0;
    state.reader = 1;
    if (threads[entry]->Start(kNames[entry], [entry, generation] { CaptureThread(entry, generation); })) return true;
    EndReading(entry);
    return false;
}

void EndGeneration(int entry) {
    std::lock_guard<std::mutex> guard(endLocks[entry]);
    ++generations[entry];
}

void EndCaptureThreads(std::initializer_list<int> entries) {
    for (int entry : entries) {
        CaptureState(entry).terminate = 1;
        EndGeneration(entry);
    }
    // A thread that has not ended within the bound ends later without touching the new capture.
    for (int entry : entries) {
        std::shared_ptr<WorkerThread> thread;
        {
            std::lock_guard<std::mutex> guard(threadGuard);
            thread = threads[entry];
        }
        if (thread) thread->Join(2000);
    }
}

bool JoinCaptureThreads(unsigned long timeoutMs) {
    std::vector<std::shared_ptr<WorkerThread>> all;
    {
        std::lock_guard<std::mutex> guard(threadGuard);
        for (auto& thread : threads) {
            if (thread) all.push_back(thread);
        }
        all.insert(all.end(), retired.begin(), retired.end());
    }
    bool ended = true;
    for (const auto& thread : all) ended = thread->Join(timeoutMs) && ended;
    return ended;
}

void StopCaptureForTerminate() {
    for (uint8_t port : {0, 1}) ForgetAwaitedCount(port);
    for (int entry = 0; entry < kCaptureEntries; ++entry) {
        CaptureState(entry).terminate = 1;
        EndGeneration(entry);
    }
    JoinCaptureThreads(2000);
}

void ResetCaptureThreads() {
    StopCaptureForTerminate();
    ResetCaptureSettings();
    ResetCaptureWords();
    ResetSdfrEnable();
}

}  // namespace capi
