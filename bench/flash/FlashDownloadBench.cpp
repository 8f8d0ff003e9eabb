// flash_download_bench: how much the library adds to the chip driver's own transaction cost in an
// FPGA download. Against the simulated driver: the download of a 1 MiB image (the download
// worker's work through the library's flash layer), and the same transactions (open, I/O control,
// close each: the erase's write enable, command and status read; each page's status read, write
// enable and program) with the same pumped pauses through the chip-driver layer alone. The two are
// timed in turns, each side its best of several runs, so that a moment of load on a shared machine
// decides neither figure.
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

namespace {

using bench::Clock;
using bench::MillisecondsSince;
using sim::Bytes;
using spiflash::Direction;

// One transaction through the chip-driver layer alone.
void LayerTransaction(Direction direction, const uint8_t* command, uint32_t commandLength, const uint8_t* data,
                      uint32_t dataLength) {
    spiflash::CommandBlock block;
    const size_t length = spiflash::BuildCommandBlock(direction, command, commandLength, data, dataLength, &block);
    uint8_t output[4];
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
    bool ChipErase() override {
        capi::FlashLayer& flash = capi::FlashLayer::Instance();
        if (!flash.StartChipErase()) return false;
        flash.PollChipErase();
        return true;
    }
    bool ProgramPage(uint16_t page, const uint8_t* data, uint16_t length) override {
        capi::FlashLayer& flash = capi::FlashLayer::Instance();
        return flash.WaitWhileBusy(capi::FlashLayer::kPageBusyPolls) && flash.PageProgram(page, data, length);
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
    const uint32_t pages = fpgaimage::PageCount(job.window);
    size_t position = job.window.start;
    for (uint32_t page = 0; page < pages; ++page) {
        const auto length = uint32_t(std::min<size_t>(spiflash::kPageSize, job.window.end - position));
        const auto program = spiflash::PageProgramCommand(uint16_t(page));
        LayerTransaction(Direction::Read, &status, 1, nullptr, 1);
        LayerTransaction(Direction::Write, &enable, 1, nullptr, 0);
        Clock::time_point pause = Clock::now();
        capi::PumpWait(spiflash::kPageProgramPauseMs);
        *pausesMs += MillisecondsSince(pause);
        LayerTransaction(Direction::Write, program.data(), 4, job.image.data() + position, length);
        pause = Clock::now();
        capi::PumpWait(spiflash::kPageProgramPauseMs);
        *pausesMs += MillisecondsSince(pause);
        position += length;
    }
    LayerTransaction(Direction::Read, &status, 1, nullptr, 1);  // the last page has ended
    return MillisecondsSince(start);
}

Bytes OneMebibyteImage() {
    Bytes image = {'P', 'O', 'F', 0, 1, 2, 3, 4};
    image.insert(image.end(), 16, 0xFF);
    while (image.size() < 8 + (1u << 20)) image.push_back(uint8_t(image.size() * 131 + 7));
    image.insert(image.end(), 256, 0xFF);  // the end run: a whole image
    return image;
}

constexpr int kRunsEach = 3;

}  // namespace

int main() {
    sim::DriverHost host;
    sim::ChipDriver chip(host);
    host.Start();
    host.Attach();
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
    bool verified = true;
    int messages = 0;
    uint32_t skippedMs = 0;
    for (int run = 0; run < kRunsEach; ++run) {
        BenchHost bench;
        const Clock::time_point start = Clock::now();
        const capi::FpgaDownloadEnd end = capi::RunFpgaDownload(job, bench);
        library = std::min(library, MillisecondsSince(start));
        const Bytes stored = chip.Flash().Contents(0, job.window.Length());
        verified = verified && end == capi::FpgaDownloadEnd::Passed &&
                   std::equal(stored.begin(), stored.end(), job.image.begin() + job.window.start);
        messages = bench.messages;
        skippedMs = bench.skippedMs;
        double runPauses = 0;
        const double runAlone = LayerAlone(job, &runPauses);
        if (runAlone < alone) {
            alone = runAlone;
            pauses = runPauses;
        }
    }
    flash.Shutdown();

    const uint32_t pages = fpgaimage::PageCount(job.window);
    std::printf("FPGA download of a 1 MiB image: %u pages, %zu flash transactions, %d status messages, flash %s\n",
                pages, size_t(3) + size_t(pages) * 3, messages, verified ? "verified" : "NOT VERIFIED");
    std::printf("  erase wait %u ms (counted, not waited); best of %d runs each, in turns\n", skippedMs, kRunsEach);
    std::printf("  download through the library:                 %10.1f ms\n", library);
    std::printf("  same transactions and pauses through the layer: %8.1f ms (pumped pauses %.1f ms of it)\n", alone,
                pauses);
    std::printf("  ratio library / layer: %.2f (pauses taken out of both: %.2f)\n", library / alone,
                (library - pauses) / (alone - pauses));
    return verified ? 0 : 1;
}
