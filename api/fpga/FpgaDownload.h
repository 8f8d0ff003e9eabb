#pragma once
// The FPGA download worker's work: chip erase, a fixed minute for the erase to complete and a wait
// until the part says that it has, then the image's data window page by page, each page read back,
// with 0x0F00 status messages to the host. Written against FpgaDownloadHost so that its pacing can
// be tested with a clock of the test's own.

#include "FlashRecords.h"
#include "FpgaImage.h"

#include <cstdint>
#include <vector>

namespace capi {

// Status codes of the 0x0F00 message.
enum FpgaStatus : uint16_t {
    kFpgaFinished = 0,     // programming finished (100)
    kFpgaFailed = 1,       // the download failed
    kFpgaDownloading = 2,  // the percentage done
    kFpgaErasing = 4,      // erasing (0)
    kFpgaPassed = 6,       // the image is in the flash (100)
};

constexpr int kFpgaEraseSeconds = 60;
constexpr uint32_t kFpgaProgressPeriodMs = 1000;
// A page is tried this many times before the download gives up on it.
constexpr int kFpgaPageAttempts = 10;
// How long after the fixed minute a chip erase may still run before the download gives it up: a
// part's longest chip erase is well within the minute, and the host hears nothing meanwhile, so
// the minute and this wait stay within the upgrade page's 90 s without progress.
constexpr uint32_t kFpgaEraseOverrunMs = 25000;

class FpgaDownloadHost {
public:
    virtual ~FpgaDownloadHost() = default;
    virtual uint32_t Ticks() = 0;                // milliseconds, wrapping like GetTickCount
    virtual void Wait(uint32_t milliseconds) = 0;  // dispatches the thread's messages meanwhile
    virtual bool FlashInitialised() = 0;
    virtual bool DeviceLost() = 0;
    virtual bool TerminateRequested() = 0;
    // Sends the chip erase and polls it: NotSent when the erase could not be sent, or a terminate
    // came before it went out, so that the flash still holds its old image; Unconfirmed when the
    // command's transaction failed after the driver had it. An erase still busy is the erase
    // wait's business.
    virtual spiflash::EraseStart ChipErase() = 0;
    // After the erase minute: reads the status until the part says that the erase has ended, for
    // at most kFpgaEraseOverrunMs of tick time, then reads the first page back. False when the part
    // is still busy at the bound (it reads 3 all through an erase), the tester is lost or a
    // terminate comes meanwhile, or the first page is not blank (an erase the part did not carry
    // out).
    virtual bool EraseEnded() = 0;
    // Programs a page, waits until the part is idle again and reads the page back: true only when
    // the flash holds the page's bytes.
    virtual bool ProgramPage(uint16_t page, const uint8_t* data, uint16_t length) = 0;
    // After the last page: true once the part is idle, so that its page is in the flash; false
    // when it stays busy.
    virtual bool ProgrammingEnded() = 0;
    // The debug-log line that precedes a status message, and the message itself.
    virtual void LogStatus(uint16_t status, uint16_t value) = 0;
    virtual void SendStatus(uint16_t status, uint16_t value) = 0;
};

// A prepared image: the whole file with its data window bit-reversed. The worker owns it.
struct FpgaJob {
    std::vector<uint8_t> image;
    fpgaimage::Window window;
};

enum class FpgaDownloadEnd {
    Passed,   // every page programmed and read back; (0, 100) and (6, 100) sent
    Failed,   // terminated, the erase not sent, failed or not ended, a page kept failing or the last
              // one did not end; (1, 0) sent
    Stopped,  // the flash was never initialised, or the tester was lost: nothing more is sent
};

FpgaDownloadEnd RunFpgaDownload(const FpgaJob& job, FpgaDownloadHost& host);

}  // namespace capi
