// flash_download_bench: how much the library adds to the chip driver's own transaction cost in an
// FPGA download. Against the simulated driver: the download of a 1 MiB image (the download
// worker's work through the library's flash layer), and the same transactions (open, I/O control,
// close each: the erase's write enable, command and status read, the status read after the erase
// minute; each page's write enable, program, status read and read back, compared) with the same
// pumped pauses through the chip-driver layer alone. The two are
// timed in turns, each side its best of several runs, so that a moment of load on a shared machine
// decides neither figure. Each turn's own ratio is printed too, with their median: a run takes
// some 30 s, and under changing load one side's best run may come from a quieter moment than any
// of the other's, while the two runs of one turn meet much the same load.
//
// The erase minute is counted, not waited. The two 1 ms pumped pauses of each page are part of
// both sides; they are also timed on the reference side and printed apart, with the ratio of what
// is left.

#include "chipdriver/ChipDriver.h"
#include "FlashRecords.h"
#include "fpga/FpgaDownload.h"
#include "runtime/PumpWait.h"
#include "serialflash/FlashLayer.h"
#include "sim/ChipDriver.h"

#include "bench/Timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::MillisecondsSince;
using sim::Bytes;
using spiflash::Direction;

// One transaction through the chip-driver layer alone; a read's bytes go to `output`.
void LayerTransaction(Direction direction, const uint8_t* command, uint32_t commandLength, const uint8_t* data,
                      uint32_t dataLength, uint8_t* output = nullptr) {
    spiflash::CommandBlock block;
    const size_t length = spiflash::BuildCommandBlock(direction, command, commandLength, data, dataLength, &block);
    uint8_t status[4];
    if (!output) output = status;
    DWORD returned = 0;
    HANDLE device = chipdriver::CreateFileW(sim::ChipDriver::kControlDevice, GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    chipdriver::DeviceIoControl(device, capi::FlashLayer::kIoctlSpiTransaction, block.data(), DWORD(length),
                                direction == Direction::Read ? output : nullptr,
                                direction == Direction::Read ? dataLength : 0, &returned, nullptr);
    chipdriver::CloseHandle(device);
}

// The worker's surroundings: the library's flash layer, the erase minute counted instead of waited.
class BenchHost : public capi::FpgaDownloadHost {
public:
    uint32_t skippedMs = 0;
    int messages = 0;

    uint32_t Ticks() override { return GetTickCount() + skippedMs; }
    void Wait(uint32_t milliseconds) override { skippedMs += milliseconds; }
    bool FlashInitialised() override { return capi::FlashLayer::Instance().IsOpen(); }
    bool DeviceLost() override { return false; }
    bool TerminateRequested() override { return false; }
    void LogStatus(uint16_t, uint16_t) override {}
    void SendStatus(uint16_t, uint16_t) override { ++messages; }
    spiflash::EraseStart ChipErase() override {
        capi::FlashLayer& flash = capi::FlashLayer::Instance();
        const spiflash::EraseStart erase = flash.StartChipErase();
        if (erase == spiflash::EraseStart::Sent) flash.PollChipErase();
        return erase;
    }
    bool EraseEnded() override {
        return capi::FlashLayer::Instance().WaitForEraseEnd(capi::kFpgaEraseOverrunMs) ==
               spiflash::EraseStatus::Finished;
    }
    bool ProgramPage(uint16_t page, const uint8_t* data, uint16_t length) override {
        return capi::FlashLayer::Instance().ProgramAndCheckPage(page, data, length);
    }
    bool ProgrammingEnded() override {
        return capi::FlashLayer::Instance().WaitWhileBusy(capi::FlashLayer::kPageBusyPolls);
    }
};

// The same transactions and pauses through the layer alone; `pausesMs` receives the pauses' time.
double LayerAlone(const capi::FpgaJob& job, double* pausesMs) {
    const uint8_t enable = spiflash::kOpWriteEnable, erase = spiflash::kOpChipErase, status = spiflash::kOpReadStatus;
    const Clock::time_point start = Clock::now();
    *pausesMs = 0;
    LayerTransaction(Direction::Write, &enable, 1, nullptr, 0);
    LayerTransaction(Direction::Write, &erase, 1, nullptr, 0);
    LayerTransaction(Direction::Read, &status, 1, nullptr, 1);
    LayerTransaction(Direction::Read, &status, 1, nullptr, 1);  // the erase has ended
    uint8_t stored[spiflash::kPageSize];
    const auto firstPage = spiflash::ReadCommand(0);
    LayerTransaction(Direction::Read, firstPage.data(), uint32_t(firstPage.size()), nullptr, spiflash::kPageSize,
                     stored);  // and left the first page blank
    const uint32_t pages = fpgaimage::PageCount(job.window);
    size_t position = job.window.start;
    bool same = true;
    for (uint32_t page = 0; page < pages; ++page) {
        const auto length = uint32_t(std::min<size_t>(spiflash::kPageSize, job.window.end - position));
        const auto program = spiflash::PageProgramCommand(uint16_t(page));
        const auto read = spiflash::ReadCommand(page * spiflash::kPageSize);
        LayerTransaction(Direction::Write, &enable, 1, nullptr, 0);
        Clock::time_point pause = Clock::now();
        capi::PumpWait(spiflash::kPageProgramPauseMs);
        *pausesMs += MillisecondsSince(pause);
        LayerTransaction(Direction::Write, program.data(), 4, job.image.data() + position, length);
        pause = Clock::now();
        capi::PumpWait(spiflash::kPageProgramPauseMs);
        *pausesMs += MillisecondsSince(pause);
        LayerTransaction(Direction::Read, &status, 1, nullptr, 1);
        LayerTransaction(Direction::Read, read.data(), uint32_t(read.size()), nullptr, length, stored);
        same = same && std::equal(stored, stored + length, job.image.data() + position);
        position += length;
    }
    LayerTransaction(Direction::Read, &status, 1, nullptr, 1);  // the last page has ended
    if (!same) std::fprintf(stderr, "flash_download_bench: the layer read back other bytes\n");
    return MillisecondsSince(start);
}

Bytes OneMebibyteImage() {
    Bytes image = {'P', 'O', 'F', 0, 1, 2, 3, 4};
    image.insert(image.end(), 16, 0xFF);
    while (image.size() < 8 + (1u << 20)) image.push_back(uint8_t(image.size() * 131 + 7));
    image.insert(image.end(), 256, 0xFF);  // the end run: a whole image
    return image;
}

// Each run takes some 30 s: on a shared machine the load changes from one run to the next, and
// five turns give each side a fair chance of a quiet one.
constexpr int kRunsEach = 5;

}  // namespace

int main() {
    sim::DriverHost host;
    sim::ChipDriver chip(host);
    host.Start();
    host.Attach();
    // The part's seconds of erase are neither side's cost: here an erase ends at once.
    sim::SerialFlash::BusyTimes quickErase;
    quickErase.chipErase = {};
    chip.Flash().SetBusyTimes(quickErase);
    capi::FlashLayer& flash = capi::FlashLayer::Instance();
    if (!flash.Init()) {
        std::fprintf(stderr, "flash_download_bench: the flash layer did not initialise\n");
        return 1;
    }
    capi::FpgaJob job;
    job.image = OneMebibyteImage();
    if (fpgaimage::PrepareImage(job.image, &job.window) != fpgaimage::Preparation::Ready) {
        std::fprintf(stderr, "flash_download_bench: the image was not prepared for the flash\n");
        return 1;
    }

    double library = 1e300, alone = 1e300, pauses = 0;
    std::vector<double> turnRatios;
    bool verified = true;
    int messages = 0;
    uint32_t skippedMs = 0;
    const auto throughLibrary = [&] {
        BenchHost bench;
        const Clock::time_point start = Clock::now();
        const capi::FpgaDownloadEnd end = capi::RunFpgaDownload(job, bench);
        const double elapsed = MillisecondsSince(start);
        const Bytes stored = chip.Flash().Contents(0, job.window.Length());
        verified = verified && end == capi::FpgaDownloadEnd::Passed &&
                   std::equal(stored.begin(), stored.end(), job.image.begin() + job.window.start);
        messages = bench.messages;
        skippedMs = bench.skippedMs;
        return elapsed;
    };
    for (int turn = 0; turn < kRunsEach; ++turn) {
        // Each side goes first in every other turn, so that neither is always the one a change of
        // load meets first.
        double runLibrary = 0, runAlone = 0, runPauses = 0;
        if (turn % 2 == 0) {
            runLibrary = throughLibrary();
            runAlone = LayerAlone(job, &runPauses);
        } else {
            runAlone = LayerAlone(job, &runPauses);
            runLibrary = throughLibrary();
        }
        std::printf("  turn %d: library %.1f ms, layer %.1f ms, ratio %.2f\n", turn + 1, runLibrary, runAlone,
                    runLibrary / runAlone);
        turnRatios.push_back(runLibrary / runAlone);
        library = std::min(library, runLibrary);
        if (runAlone < alone) {
            alone = runAlone;
            pauses = runPauses;
        }
    }
    flash.Shutdown();

    const uint32_t pages = fpgaimage::PageCount(job.window);
    std::printf("FPGA download of a 1 MiB image: %u pages, %zu flash transactions, %d status messages, flash %s\n",
                pages, size_t(6) + size_t(pages) * 4, messages, verified ? "verified" : "NOT VERIFIED");
    std::printf("  erase wait %u ms (counted, not waited); best of %d runs each, in turns\n", skippedMs, kRunsEach);
    std::printf("  download through the library:                 %10.1f ms\n", library);
    std::printf("  same transactions and pauses through the layer: %8.1f ms (pumped pauses %.1f ms of it)\n", alone,
                pauses);
    std::printf("  ratio library / layer: %.2f (pauses taken out of both: %.2f)\n", library / alone,
                (library - pauses) / (alone - pauses));
    // The two runs of a turn share their moment of load; the best runs of each side may not.
    std::printf("  median of the turns' own ratios: %.2f\n", bench::Median(turnRatios));
    return verified ? 0 : 1;
}
