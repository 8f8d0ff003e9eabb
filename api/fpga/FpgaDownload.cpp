#include "fpga/FpgaDownload.h"

#include "FlashRecords.h"

#include <algorithm>

namespace capi {
namespace {

FpgaDownloadEnd Fail(FpgaDownloadHost& host) {
    host.LogStatus(kFpgaFailed, 0);
    host.SendStatus(kFpgaFailed, 0);
    return FpgaDownloadEnd::Failed;
}

}  // namespace

FpgaDownloadEnd RunFpgaDownload(const FpgaJob& job, FpgaDownloadHost& host) {
    const uint32_t pageCount = fpgaimage::PageCount(job.window);
    if (!host.FlashInitialised()) return FpgaDownloadEnd::Stopped;
    uint32_t lastReport = host.Ticks();
    if (host.DeviceLost()) return FpgaDownloadEnd::Stopped;

    // A terminate asked as the download started comes before the erase: the old image stays.
    if (host.TerminateRequested()) return Fail(host);
    // The chip erase runs on in the flash after the command: the minute is waited whatever the
    // erase's own polling reported. An erase that never went out leaves the old image, which
    // programming would spoil: the download fails with nothing written. One whose transaction
    // failed after the driver had it may be erasing all the same: the host hears of the erase
    // before the failure, so that it warns of what the flash may hold.
    const spiflash::EraseStart erase = host.ChipErase();
    if (erase == spiflash::EraseStart::NotSent) return Fail(host);
    if (erase == spiflash::EraseStart::Unconfirmed) {
        host.LogStatus(kFpgaErasing, 0);
        host.SendStatus(kFpgaErasing, 0);
        return Fail(host);
    }
    for (int second = 0; second < kFpgaEraseSeconds; ++second) {
        if (host.TerminateRequested()) return Fail(host);
        host.LogStatus(kFpgaErasing, 0);
        host.Wait(1000);
        host.SendStatus(kFpgaErasing, 0);
    }
    // The minute is no promise: pages go in only once the part says that the erase has ended. One
    // still busy at the bound has nothing a page could be written on.
    if (!host.EraseEnded()) return host.DeviceLost() ? FpgaDownloadEnd::Stopped : Fail(host);

    uint32_t page = 0;
    size_t position = job.window.start;
    int attempts = 0;
    while (page < pageCount) {
        if (host.TerminateRequested()) return Fail(host);
        const auto chunk = uint16_t(std::min<size_t>(spiflash::kPageSize, job.window.end - position));
        if (host.DeviceLost()) return FpgaDownloadEnd::Stopped;
        if (!host.ProgramPage(uint16_t(page), job.image.data() + position, chunk)) {
            // The page is not in the flash: tried again, and no progress is reported for it.
            if (++attempts == kFpgaPageAttempts) return Fail(host);
            continue;
        }
        position += chunk;
        attempts = 0;
        const uint32_t now = host.Ticks();
        if (now - lastReport > kFpgaProgressPeriodMs) {
            lastReport = now;
            const auto percent = uint16_t(uint64_t(page) * 100 / pageCount);
            host.LogStatus(kFpgaDownloading, percent);
            host.SendStatus(kFpgaDownloading, percent);
        }
        ++page;
    }
    // The last page is in the flash only once the part has finished programming it.
    if (!host.ProgrammingEnded()) return Fail(host);
    host.LogStatus(kFpgaFinished, 100);
    host.SendStatus(kFpgaFinished, 100);
    host.LogStatus(kFpgaPassed, 100);
    host.SendStatus(kFpgaPassed, 100);
    return FpgaDownloadEnd::Passed;
}

}  // namespace capi
