#include "usb/UsbDownloads.h"

#include "BrevixCAPI.h"
#include "connection/DeviceState.h"
#include "runtime/DebugStream.h"
#include "runtime/HostMessages.h"
#include "runtime/PumpWait.h"
#include "runtime/WorkerThread.h"
#include "usb/UsbTesterDevice.h"

#include "WholeFile.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace capi {
namespace {

enum Code : uint8_t { kFirmwareChunk = 9, kFpgaChunk = 10, kRavloChunk = 16 };

constexpr uint16_t kMessageFpga = BREVIXC_MSG_FPGA_DOWNLOAD;
constexpr uint16_t kMessageFirmware = BREVIXC_MSG_FIRMWARE_DOWNLOAD;
constexpr int32_t kMessageLength = 60;
constexpr size_t kStatusAt = 18;
constexpr size_t kValueAt = 20;
constexpr DWORD kNoticePeriodMs = 1000;
constexpr DWORD kWorkerJoinMs = 5000;
constexpr DWORD kAbortSliceMs = 50;
// How often the unit is looked for while it takes an image after its last packet.
constexpr DWORD kUnitLookMs = 1000;

// The milliseconds of a download's second: 1000, unless a test run gives fewer
// (BREVIX_USB_SECOND_MS, read as each download takes the channel). Every fixed time of a download
// goes through `Ms`: the unit's periods, the spacing of the notices, the unit's own time after the
// last packet and the pauses around it. The slices in which a terminate is looked for do not.
std::atomic<uint32_t> downloadSecondMs{1000};

DWORD Ms(DWORD realMs) { return std::max<DWORD>(DWORD(uint64_t(realMs) * downloadSecondMs / 1000), 1); }

constexpr int kStatusFirmware = 0;
constexpr int kStatusFpga = 1;
constexpr int kStatusRavlo = 2;
constexpr int kStatusFailed = 255;

// How long the unit may take to acknowledge a chunk, and what the end of that time means: the
// worker downloads send the chunk again and wait on (the unit may be erasing, or have lost the
// packet); the others give up. `pauseMs` of pumped wait follow each read that brought nothing.
struct AckWait {
    DWORD periodMs;
    bool resend;
    DWORD pauseMs;
    // The worker downloads also end when the Ethernet side lost the tester.
    bool endsWithTester;
};

// What a worker download is: its chunk code, message and acknowledgement periods (the first chunk
// waits longer: the unit erases before it answers).
struct Plan {
    uint8_t code;
    uint16_t message;
    DWORD firstPeriodMs;
    DWORD periodMs;

    AckWait WaitFor(size_t chunk) const { return {Ms(chunk == 0 ? firstPeriodMs : periodMs), true, 0, true}; }
};

constexpr Plan kFirmwarePlan = {kFirmwareChunk, kMessageFirmware, 4999, 4999};
constexpr Plan kFpgaPlan = {kFpgaChunk, kMessageFpga, 24999, 5999};

// After chunk `done` (from 1) of `count`: the percentage, 99 at most until the end.
uint8_t Percent(size_t done, size_t count) { return uint8_t(std::min<size_t>(done * 100 / count, 99)); }

void Notify(uint16_t message, uint16_t status, uint16_t value) {
    HostMessage m(message);
    m.Put16(kStatusAt, status);
    m.Put16(kValueAt, value);
    m.Send(kMessageLength);
}

// An image file's data after its header, or nothing when the file is missing or not an image.
// A file longer than the most a download sends is read no further than that: whatever the
// operator picked, the call costs neither the memory nor the time of reading it whole.
std::optional<std::vector<uint8_t>> ImageData(const std::wstring& path) {
    std::vector<uint8_t> file;
    if (!hostio::ReadWholeFile(path.c_str(), kImageHeader + kMaxChunks * kChunkData, &file)) return std::nullopt;
    return ImageFileData(file);
}

bool UnitGone(UsbTesterDevice& device) { return !device.IsConnected() || device.Lost(); }

bool Aborted() { return UsbTesterDevice::Instance().AbortRequested(); }

// A wait in slices that a terminate ends at once. False when the terminate came.
bool WaitUnlessAborted(DWORD milliseconds) {
    for (DWORD waited = 0; waited < milliseconds; waited += kAbortSliceMs) {
        if (Aborted()) return false;
        Sleep(std::min(kAbortSliceMs, milliseconds - waited));
    }
    return !Aborted();
}

// The unit's own time after the end packet (or the Ravlo's last chunk), in which it writes the
// image. A terminate ends it as a failure rather than a pass; so does a unit that the search no
// longer finds, looked for after each second, the last time just before the pass (a unit
// unplugged meanwhile has not written the image, and no transfer runs that could tell), and, for a
// worker download, the loss of the tester it belongs to. `eachSecond` runs after each second in
// which the unit was still there. False when the download failed.
bool AwaitUnitsOwnTime(DWORD realMs, bool endsWithTester, const std::function<void()>& eachSecond = {}) {
    const DWORD milliseconds = Ms(realMs), look = Ms(kUnitLookMs);
    for (DWORD waited = 0; waited < milliseconds; waited += look) {
        if (!WaitUnlessAborted(std::min(look, milliseconds - waited))) return false;
        if ((endsWithTester && DeviceLost()) || !UsbTesterDevice::Instance().OpenToUnitFound()) {
            Log("(API)USB unit lost while it took the image");
            return false;
        }
        if (eachSecond) eachSecond();
    }
    return true;
}

// The device lock is held for the write alone (or already by the caller): a worker download never
// holds it while it waits for the unit. The stream's packets go at full pace: the channel is
// emptied first only when the last packet's reply was not taken. False when the packet did not
// go whole (a write error, a unit that stopped taking packets, a closed channel).
bool WriteLocked(const UsbPacket& packet, UsbWriteForm form) {
    UsbDeviceLock lock;
    return UsbTesterDevice::Instance().WriteWhole(packet, form, UsbDrain::WhenUnanswered);
}

// The answers a download's stream still owes: copies that went whole less answers taken, over all
// of its packets. A reply carries no index, so an answer does not tell which copy, or which packet,
// it answers: an answer still owed to a packet that went twice, taken as the next packet's own,
// would put the stream one answer ahead of the unit (a packet it then lost would never go again,
// and the download would pass without it). So no packet goes while an earlier one is owed an
// answer. A unit answers its packets in order, each in at most the time it has shown it may take:
// an owed answer is waited for, from the last copy or answer, for the packet's period beside the
// longest that a packet of this stream waited for its first answer (a unit that erases again for
// a second copy of chunk 0 answers it about one erase after its first answer). Only an answer the
// unit never sent (or that the channel lost) is given up after that, once.
struct AnswerDebt {
    int owed = 0;
    // When the last copy went or the last answer came.
    DWORD lastSeen = 0;
    // The period of the packet that is owed answers.
    DWORD periodMs = 0;
    // The longest a packet waited, from its first copy, for its first answer.
    DWORD slowestMs = 0;
};

// Takes the answers the stream owes before its next packet goes. Ends early on a terminate or the
// loss of the unit, which the next packet sees.
void SettleDebt(uint8_t code, AnswerDebt& debt) {
    UsbTesterDevice& device = UsbTesterDevice::Instance();
    while (debt.owed > 0) {
        const DWORD bound = debt.periodMs + debt.slowestMs;
        const DWORD elapsed = TicksSince(debt.lastSeen);
        if (device.AbortRequested() || UnitGone(device)) return;
        if (elapsed > bound) {
            Log("(API)USB download: an answer owed never came");
            debt.owed = 0;
            return;
        }
        if (device.ReceiveReply(code, nullptr, std::min<DWORD>(bound + 1 - elapsed, kAbortSliceMs * 4))) {
            --debt.owed;
            debt.lastSeen = GetTickCount();
        }
    }
}

// Writes a packet of a download once the stream owes no earlier answer, and waits for its
// acknowledgement (a reply whose byte 0 is the packet's code); the answers its other copies may
// still owe go into the debt. False when the wait ends without one, on the abort flag or when the
// unit is gone. `onMiss` runs after each read that brought nothing.
bool SendAcknowledged(const UsbPacket& packet, UsbWriteForm form, const AckWait& wait, AnswerDebt& debt,
                      const std::function<void()>& onMiss = {}) {
    UsbTesterDevice& device = UsbTesterDevice::Instance();
    const uint8_t code = packet[0];
    SettleDebt(code, debt);
    // Writes tried, copies that went whole (each may be answered) and answers taken.
    int writes = 0, copies = 0, answers = 0;
    DWORD sent = 0, first = 0;
    while (answers == 0) {
        if (device.AbortRequested() || UnitGone(device) || (wait.endsWithTester && DeviceLost())) return false;
        if (writes == 0 || TicksSince(sent) > wait.periodMs) {
            if (writes > 0 && !wait.resend) return false;
            if (writes > 0) {
                // An answer that came just after the period is taken before a copy goes: it
                // acknowledges the packet, and no copy is owed an answer the unit already gave.
                UsbDeviceLock lock;
                answers = device.DrainPending(code);
                if (answers > 0) break;
            }
            // A copy that did not go is owed no answer; the period then sends it again.
            if (WriteLocked(packet, form)) ++copies;
            sent = GetTickCount();
            if (writes++ == 0) first = sent;
            continue;
        }
        const DWORD left = wait.periodMs + 1 - std::min(TicksSince(sent), wait.periodMs);
        if (device.ReceiveReply(code, nullptr, left)) {
            device.ReplyTaken();
            answers = 1;
            break;
        }
        if (onMiss) onMiss();
        if (wait.pauseMs) PumpWait(wait.pauseMs);
    }
    debt.owed = std::max(copies - answers, 0);
    debt.lastSeen = GetTickCount();
    debt.periodMs = wait.periodMs;
    debt.slowestMs = std::max(debt.slowestMs, TicksBetween(first, debt.lastSeen));
    return true;
}

// The chunks of a worker download, each sent until the unit acknowledges it. Progress goes out at
// most once a second. False when the abort flag, the loss of the tester or of the unit ends it.
bool SendWorkerChunks(const Plan& plan, const std::vector<uint8_t>& data, AnswerDebt& debt) {
    const size_t chunks = ChunkCount(data.size());
    uint8_t percent = 0;
    Notify(plan.message, kDownloadErasing, 0);
    DWORD lastNotice = GetTickCount();
    for (size_t i = 0; i < chunks; ++i) {
        // The unit erases before it takes the first chunk: the host hears that it still does.
        const auto erasing = [&] {
            if (i != 0 || TicksSince(lastNotice) < Ms(1001)) return;
            lastNotice = GetTickCount();
            Notify(plan.message, kDownloadErasing, 0);
        };
        if (!SendAcknowledged(ChunkPacket(plan.code, i, data), UsbWriteForm::Report, plan.WaitFor(i), debt,
                              erasing))
            return false;
        percent = Percent(i + 1, chunks);
        if (TicksSince(lastNotice) > Ms(kNoticePeriodMs)) {
            lastNotice = GetTickCount();
            Notify(plan.message, kDownloadProgress, percent);
        }
    }
    return true;
}

// The end packet goes once the stream owes no answer (the unit takes it as the end of what it
// answered). A unit that did not take it never writes the image.
bool SendEndPacket(uint8_t code, AnswerDebt& debt) {
    SettleDebt(code, debt);
    return !Aborted() && WriteLocked(EndPacket(code), UsbWriteForm::Report);
}

bool TransferFirmware(const std::vector<uint8_t>& data) {
    AnswerDebt debt;
    if (!SendWorkerChunks(kFirmwarePlan, data, debt) || DeviceLost() || Aborted()) return false;
    if (!SendEndPacket(kFirmwareChunk, debt)) return false;
    // The unit checks and writes the new firmware: about 35 seconds.
    constexpr DWORD kCheckingMs = 35 * 1000;
    if (!AwaitUnitsOwnTime(kCheckingMs, true, [] { Notify(kMessageFirmware, kDownloadChecking, 0); })) return false;
    Notify(kMessageFirmware, kDownloadPassed, 100);
    return true;
}

bool TransferFpga(const std::vector<uint8_t>& data, const std::function<void()>& ended) {
    AnswerDebt debt;
    if (!SendWorkerChunks(kFpgaPlan, data, debt) || DeviceLost() || Aborted()) return false;
    if (!SendEndPacket(kFpgaChunk, debt)) return false;
    if (!AwaitUnitsOwnTime(5000, true)) return false;
    Notify(kMessageFpga, kDownloadPassed, 100);
    // The host's side goes on at once (the pollers need nothing of this channel).
    if (ended) ended();
    Sleep(Ms(1000));
    return true;
}

WorkerThread& DownloadWorker() {
    static WorkerThread worker;
    return worker;
}

// Ends a worker download: the channel closes before the flags let the next download start, so
// that this worker never closes a channel another one opened.
void EndWorker(bool closeChannel) {
    if (closeChannel) {
        UsbTesterDevice::Instance().Close();
        UsbTesterDevice::Instance().RequestAbort();
    }
    UsbDownloadFinished() = 1;
    UsbDownloadBusy() = 0;
}

// Takes the channel for a download, whichever call starts it; false while another download (or
// the log clearing) has it.
bool TakeBusy() {
    if (!ClaimUsbChannel()) return false;
    downloadSecondMs = SecondMs("BREVIX_USB_SECOND_MS");
    // A terminate from here on ends this download, however its start goes on.
    UsbTesterDevice::Instance().BeginDownload();
    // The last worker has given the flag back; it ends right after.
    DownloadWorker().Join(kWorkerJoinMs);
    return true;
}

void GiveBackBusy() {
    UsbDownloadFinished() = 1;
    UsbDownloadBusy() = 0;
}

// An open channel serves when it was opened to a Brevix-H that is still there; otherwise a
// Brevix-H is looked for and opened. When none is found, the download has no unit: the selection
// the search left (another model's unit, or one that was unplugged) is never opened for it.
bool ConnectBrevixH() {
    UsbTesterDevice& device = UsbTesterDevice::Instance();
    if (device.OpenToBrevixH()) return true;
    if (!device.FindByType(4)) return false;
    return device.Open() != 0;
}

// Runs the rest of a start that took the channel. One that throws (an allocation that failed,
// before its worker runs) gives the channel back and reports the download as one that cannot be
// sent: it never says "started" for a download that nothing carries.
int StartHoldingChannel(const std::function<int()>& start) {
    try {
        return start();
    } catch (...) {
        GiveBackBusy();
        Log("(API)USB download not started: an exception");
        return kDownloadBadFile;
    }
}

int StartWorker(const wchar_t* name, std::function<void()> body) {
    // A worker that throws (an allocation that failed) still gives the channel and the flags back.
    auto guarded = [body = std::move(body)] {
        try {
            body();
        } catch (...) {
            Log("(API)USB download ended by an exception");
            EndWorker(true);
        }
    };
    if (!DownloadWorker().Start(name, std::move(guarded))) {
        GiveBackBusy();
        return kDownloadNoUnit;
    }
    return kDownloadStarted;
}

// The synchronous downloads take the channel as the worker downloads do, so that a worker started
// meanwhile cannot write its erasing first chunk between theirs: one download at a time per unit.
// Like the workers they hold the device lock only for each write, never across a wait or the
// callback. A chunk whose reply does not come in time fails the download (no re-send). While
// another download runs they fail at once.
void SynchronousDownload(const char* path, uint8_t code, int status, DWORD firstPeriodMs, DWORD periodMs,
                         DWORD endWaitMs) {
    const std::optional<std::vector<uint8_t>> data = ImageData(ToWide(path));
    if (!data) return;
    if (!TakeBusy()) {
        ReportToKorrinCallback(kStatusFailed, 0);
        return;
    }
    const auto transfer = [&] {
        const size_t chunks = ChunkCount(data->size());
        AnswerDebt debt;
        for (size_t i = 0; i < chunks; ++i) {
            const AckWait wait = {Ms(i == 0 ? firstPeriodMs : periodMs), false, 0, false};
            if (!SendAcknowledged(ChunkPacket(code, i, *data), UsbWriteForm::Report, wait, debt)) return false;
            ReportToKorrinCallback(status, Percent(i + 1, chunks));
        }
        if (!SendEndPacket(code, debt)) return false;
        if (!AwaitUnitsOwnTime(endWaitMs, false)) return false;
        ReportToKorrinCallback(status, 100);
        Sleep(Ms(1000));
        return true;
    };
    // A transfer that throws (an allocation that failed) still gives the channel back, and fails.
    bool done = false;
    try {
        done = transfer();
    } catch (...) {
        Log("(API)USB download ended by an exception");
    }
    GiveBackBusy();
    if (!done) ReportToKorrinCallback(kStatusFailed, 0);
}

// The Ravlo worker: plain packets in both transports, each chunk's reply awaited once (no
// re-send).
bool TransferRavlo(const std::vector<uint8_t>& data) {
    const size_t chunks = ChunkCount(data.size());
    auto packet = [&](size_t index, uint16_t wireIndex) {
        return RavloChunkPacket(kRavloChunk, index, wireIndex, data);
    };
    // The start packet wakes the unit's loader, which answers within 201 tries 50 ms apart; the
    // first chunk then goes again as chunk 0.
    const AckWait loaderWait = {Ms(201 * 50), false, Ms(50), false};
    AnswerDebt debt;
    if (!SendAcknowledged(packet(0, 0), UsbWriteForm::Plain, loaderWait, debt)) return false;
    Sleep(Ms(1000));
    for (size_t i = 0; i < chunks; ++i) {
        const AckWait wait = {Ms(i == 0 ? 19999 : 9999), false, 0, false};
        if (!SendAcknowledged(packet(i, i + 1 == chunks ? 0xFFFF : uint16_t(i)), UsbWriteForm::Plain, wait, debt))
            return false;
        ReportToKorrinCallback(kStatusRavlo, Percent(i + 1, chunks));
    }
    // The unit's own time after the last chunk: a terminate or the unit's loss meanwhile ends the
    // download as a failure rather than a pass.
    if (!AwaitUnitsOwnTime(2000, false)) return false;
    ReportToKorrinCallback(kStatusRavlo, 100);
    Sleep(Ms(1000));
    return true;
}

}  // namespace

int StartFirmwareDownload(const wchar_t* path) {
    if (!TakeBusy()) return kDownloadRunning;
    return StartHoldingChannel([path]() -> int {
        if (!ConnectBrevixH()) {
            GiveBackBusy();
            return kDownloadNoUnit;
        }
        std::optional<std::vector<uint8_t>> data = path ? ImageData(path) : std::nullopt;
        if (!data) {
            GiveBackBusy();
            return kDownloadBadFile;
        }
        return StartWorker(L"UsbFirmwareDownload", [data = std::move(*data)] {
            Log("(API)DownloadFirm");
            const bool done = TransferFirmware(data);
            Log(done ? "(API)DownloadFirm return TRUE" : "(API)DownloadFirm return FALSE");
            Log("(API)DownloadFirm Done!");
            if (!done) Notify(kMessageFirmware, kDownloadFailed, 0);
            Log("(API)Terminate Process");
            EndWorker(true);
            Log("(API)Return 0");
        });
    });
}

int StartFpgaDownload(const uint8_t* image, int start, int end, std::function<void()> ended) {
    if (!image || start < 0 || end <= start || ChunkCount(size_t(end - start)) > kMaxChunks) return kDownloadBadFile;
    if (!TakeBusy()) return kDownloadRunning;
    return StartHoldingChannel([&]() -> int {
        if (!ConnectBrevixH()) {
            GiveBackBusy();
            return kDownloadNoUnit;
        }
        std::vector<uint8_t> data(image + start, image + end);
        return StartWorker(L"UsbFpgaDownload", [data = std::move(data), ended = std::move(ended)] {
            bool passed = false;
            try {
                passed = TransferFpga(data, ended);
            } catch (...) {
                Log("(API)USB download ended by an exception");
            }
            if (!passed) Notify(kMessageFpga, kDownloadFailed, 0);
            EndWorker(true);
            if (ended) ended();
        });
    });
}

int StartRavloDownload(const char* path) {
    if (!TakeBusy()) return kDownloadRunning;
    return StartHoldingChannel([path]() -> int {
        std::vector<uint8_t> file;
        std::optional<std::vector<uint8_t>> data;
        if (path && hostio::ReadWholeFile(ToWide(path).c_str(), kRavloHeader + kMaxChunks * kChunkData, &file))
            data = RavloFileData(file);
        if (!data) {
            GiveBackBusy();
            return kDownloadBadFile;
        }
        if (!UsbTesterDevice::Instance().IsConnected()) {
            GiveBackBusy();
            return kDownloadNoUnit;
        }
        return StartWorker(L"UsbRavloDownload", [data = std::move(*data)] {
            if (!TransferRavlo(data)) ReportToKorrinCallback(kStatusFailed, 0);
            EndWorker(false);
        });
    });
}

void DownloadFirmwareNow(const char* path) {
    SynchronousDownload(path, kFirmwareChunk, kStatusFirmware, 4999, 4999, 3000);
}

void DownloadFpgaNow(const char* path) { SynchronousDownload(path, kFpgaChunk, kStatusFpga, 24999, 5999, 5000); }

void AbortUsbDownload() { UsbTesterDevice::Instance().RequestAbort(); }

// Terminate: the download that started before it ends, and so does its thread (the worker sets the
// finished flag just before it returns), unless a download that started since has the channel.
void EndUsbDownload() {
    WaitDownloadEnd();
    if (UsbDownloadFinished().load()) DownloadWorker().Join(kWorkerJoinMs);
}

}  // namespace capi
