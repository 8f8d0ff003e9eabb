#include "fpga/FpgaDownloader.h"

#include "BrevixCAPI.h"
#include "connection/DeviceState.h"
#include "fpga/FpgaDownload.h"
#include "fpga/FpgaHost.h"
#include "protocol/RegisterMap.h"
#include "runtime/DebugStream.h"
#include "runtime/HostMessages.h"
#include "runtime/PumpWait.h"
#include "serialflash/FlashLayer.h"
#include "serialflash/FlashOutput.h"
#include "serialflash/SerialFlash.h"
#include "usb/Usb.h"
#include "usb/UsbDownloads.h"
#include "usb/UsbImageFiles.h"

#include "WholeFile.h"

#include <algorithm>
#include <future>

namespace capi {
namespace {

constexpr DWORD kWorkerStopMs = 15000;
// The box of a file that is no image for the route: no mark, an empty window, one longer than the
// route takes.
constexpr char kImageFormatText[] = "Image format unkown!";
// How often a worker waiting for its go-ahead looks at the terminate.
constexpr int kGoAheadStepMs = 20;

// The tester is told that its FPGA is about to be rewritten, once the image is on its way.
void AnnounceFpgaUpdate() {
    const uint32_t update[2] = {reg::kFpgaUpdate, 1};
    BVT_GenW(1, update);
}

void LogFpgaStatus(uint16_t status, uint16_t value) {
    // The progress line carries the percentage as its last word.
    if (status == kFpgaDownloading) Log("Download FPGA status = ", status, ", process = ", value);
    else Log("Download FPGA status = ", status, ", process = ", value, ".");
}

void SendFpgaStatus(uint16_t status, uint16_t value) {
    HostMessage message(BREVIXC_MSG_FPGA_DOWNLOAD);
    message.Put16(18, status);
    message.Put16(20, value);
    message.Send();
}

// A test run may give the erase wait shorter seconds (1 to 1000 ms), so that a download whose case
// is about its pages or its end does not sit out the minute; the seconds are counted and reported
// as ever. Without the variable a second is a second.
constexpr char kEraseSecondVariable[] = "BREVIX_ERASE_SECOND_MS";

uint32_t EraseSecondMs() { return SecondMs(kEraseSecondVariable); }

// The worker's surroundings in the library: the tick count, pumped waits, the flash layer and the
// host callback.
class LibraryDownloadHost : public FpgaDownloadHost {
public:
    explicit LibraryDownloadHost(const std::atomic<bool>& terminate) : terminate_(terminate) {}
    uint32_t Ticks() override { return GetTickCount(); }
    // The worker waits only the erase minute's seconds.
    void Wait(uint32_t milliseconds) override { PumpWait(uint32_t(uint64_t(milliseconds) * second_ / 1000)); }
    bool FlashInitialised() override { return FlashLayer::Instance().IsOpen(); }
    bool DeviceLost() override { return capi::DeviceLost(); }
    bool TerminateRequested() override { return terminate_; }
    spiflash::EraseStart ChipErase() override {
        FlashLayer& flash = FlashLayer::Instance();
        const auto stop = [this] { return terminate_.load(); };
        const spiflash::EraseStart erase = flash.StartChipErase(stop);
        if (erase == spiflash::EraseStart::Sent) flash.PollChipErase(stop);
        return erase;
    }
    bool EraseEnded() override {
        FlashLayer& flash = FlashLayer::Instance();
        if (flash.WaitForEraseEnd(kFpgaEraseOverrunMs, [this] { return terminate_.load(); }) !=
            spiflash::EraseStatus::Finished)
            return false;
        // An erase that ended left the first page blank. One the part never took (its write enable
        // not latched, so the erase command was ignored and the status reads idle) left the old
        // image, which no page may be written over: programming only clears bits.
        uint8_t first[spiflash::kPageSize];
        return flash.Read(first, 0, spiflash::kPageSize) &&
               std::all_of(first, first + spiflash::kPageSize, [](uint8_t b) { return b == 0xFF; });
    }
    bool ProgramPage(uint16_t page, const uint8_t* data, uint16_t length) override {
        return FlashLayer::Instance().ProgramAndCheckPage(page, data, length, [this] { return terminate_.load(); });
    }
    bool ProgrammingEnded() override {
        return FlashLayer::Instance().WaitWhileBusy(FlashLayer::kPageBusyPolls, [this] { return terminate_.load(); });
    }
    void LogStatus(uint16_t status, uint16_t value) override { LogFpgaStatus(status, value); }
    void SendStatus(uint16_t status, uint16_t value) override { SendFpgaStatus(status, value); }

private:
    const std::atomic<bool>& terminate_;
    const uint32_t second_ = EraseSecondMs();
};

}  // namespace

FpgaDownloader& FpgaDownloader::Instance() {
    static FpgaDownloader downloader;
    return downloader;
}

int FpgaDownloader::Download(std::FILE* file) {
    // Two downloads at once would program the flash from two images: the second is refused.
    if (worker_.Running()) {
        Log("(API)(BrevixC_SYS_DownloadFPGA)An FPGA download is running");
        return 0;
    }
    worker_.Join(0);
    terminate_ = false;

    // A USB unit stores the image itself and takes a longer window than the serial flash; a file
    // longer than the route takes is refused unread, before the flash is opened (so that its box
    // is the only one).
    const bool toUsbUnit = IsBrevixHFamily(MachineId()) || UsbUnitPresent();
    const size_t largestFile = toUsbUnit ? kMaxChunks * kChunkData + fpgaimage::kFileSlack : fpgaimage::kLargestFlashFile;
    std::vector<uint8_t> image;
    const hostio::FileRead read = hostio::ReadFileUpTo(file, largestFile, &image);
    if (read == hostio::FileRead::TooLarge) {
        Log("(API)(BrevixC_SYS_DownloadFPGA)The file is longer than an image: more than ", largestFile, " bytes");
        ShowFlashBox(kImageFormatText, "Error");
        return 0;
    }
    if (read != hostio::FileRead::Read) return 0;

    // A file cut short would leave the tester with a fragment of an image: refused before the
    // flash is opened (so its box is the only one), the tester told or anything erased or sent.
    fpgaimage::Window window;
    const fpgaimage::Preparation prepared = fpgaimage::PrepareImage(image, &window);
    if (prepared == fpgaimage::Preparation::Cut) {
        ShowFlashBox(fpgaimage::kIncompleteImageText, "Error");
        return 0;
    }

    FlashLayer& flash = FlashLayer::Instance();
    if (!flash.IsOpen() && !UsbUnitPresent() && !flash.Init()) ShowFlashBox("eeprom init fail!", "Error");

    if (prepared == fpgaimage::Preparation::NotAnImage) {
        ShowFlashBox(kImageFormatText, "Error");
        return 0;
    }

    if (toUsbUnit) {
        // The unit takes an image longer than the serial flash, but an empty window is nothing, and
        // one of more chunks than the stream's index counts cannot be sent whole.
        if (window.Length() == 0 || ChunkCount(window.Length()) > kMaxChunks) {
            Log("(API)(BrevixC_SYS_DownloadFPGA)Image data is empty or longer than the unit's stream: ",
                window.Length(), " bytes");
            ShowFlashBox(kImageFormatText, "Error");
            return 0;
        }
        AnnounceFpgaUpdate();
        // The unit writes the image over USB: the tester's registers stay as they were, and the
        // connection polls them again once the transfer has ended, however it ends: refused here
        // (no unit, another download or the log clearing has the channel, no worker), failed or
        // passed on the worker (which owns a copy of the image).
        const uint64_t hold = HoldPollers();
        int started = kDownloadNoUnit;
        try {
            started = StartFpgaDownload(image.data(), int(window.start), int(window.end),
                                        [this, hold] { ReleasePollers(hold); });
        } catch (...) {
            ReleasePollers(hold);
            throw;
        }
        if (started != kDownloadStarted) {
            ReleasePollers(hold);
            SendFpgaStatus(kFpgaFailed, 0);
        }
        return 1;
    }

    // Every refusal comes before the tester is told and the pollers stop: a download that does
    // not start leaves the connection as it was.
    if (prepared == fpgaimage::Preparation::UnfitForFlash) {
        Log("(API)(BrevixC_SYS_DownloadFPGA)Image data does not fit the flash: ", window.Length(), " bytes");
        ShowFlashBox(kImageFormatText, "Error");
        return 0;
    }
    // Without an open flash layer the worker could only end in silence, and the host would wait.
    if (!flash.IsOpen()) return 0;

    // The worker is started first and holds back until the pollers have stopped, so that a worker
    // that cannot start is a refusal too. The stop joins the pollers, which only the host's
    // thread may do. The register write and the stop may dispatch the host's window messages, and
    // one of them may end the connection: the held-back worker watches the terminate meanwhile,
    // so that the end's join finds it ending. It runs only when the hand-over completed: a
    // hand-over cut by an exception breaks the promise, and the worker then ends untouched.
    std::promise<void> pollersStopped;
    FpgaJob job{std::move(image), window};
    const bool started = worker_.Start(
        L"FpgaDownloadThread", [this, job = std::move(job), go = pollersStopped.get_future().share()] {
            // A terminate before the go-ahead ends the download at its look before the erase.
            while (go.wait_for(std::chrono::milliseconds(kGoAheadStepMs)) != std::future_status::ready)
                if (terminate_) break;
            if (go.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
                try {
                    go.get();
                } catch (const std::future_error&) {
                    return;  // the hand-over failed, and the export did not report a start
                }
            }
            LibraryDownloadHost host(terminate_);
            RunFpgaDownload(job, host);
        });
    if (!started) return 0;
    AnnounceFpgaUpdate();
    StopPollersForGood();
    pollersStopped.set_value();
    return 1;
}

uint64_t FpgaDownloader::HoldPollers() {
    std::lock_guard<std::mutex> guard(holdLock_);
    const uint64_t hold = ++holds_;
    holders_.insert(hold);
    StopPollerThreads();
    return hold;
}

void FpgaDownloader::StopPollersForGood() {
    std::lock_guard<std::mutex> guard(holdLock_);
    StopPollerThreads();
}

void FpgaDownloader::ReleasePollers(uint64_t hold) {
    std::lock_guard<std::mutex> guard(holdLock_);
    // Given back already (an end heard twice), or another download still holds them: a later one
    // that this end came too late for, or one on the unit that this refused one found running.
    if (holders_.erase(hold) == 0 || !holders_.empty()) return;
    RestartPollerThreads();
}

int FpgaDownloader::Terminate() { return terminate_.exchange(true) ? 0 : 1; }

bool FpgaDownloader::StopWorker() {
    if (!worker_.Running()) return true;
    terminate_ = true;
    // The worker looks at the flag after each status read of the erase, each second of the erase
    // wait and before each page; the bound is for a transaction that never returns.
    if (worker_.Join(kWorkerStopMs)) return true;
    Log("(API)(BrevixC_SYS_TerminateProcess)The FPGA download did not end");
    return false;
}

bool StopFpgaDownloadWorker() { return FpgaDownloader::Instance().StopWorker(); }

bool SerialFlashInitialised() { return FlashLayer::Instance().IsOpen(); }

void ShutdownSerialFlash() { FlashLayer::Instance().Shutdown(); }

bool ReadSerialFlashId(uint8_t* manufacturer, uint8_t* memoryType, uint8_t* capacity) {
    return FlashLayer::Instance().ReadId(manufacturer, memoryType, capacity);
}

}  // namespace capi
