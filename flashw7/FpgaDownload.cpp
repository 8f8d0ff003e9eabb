#include "FpgaDownload.h"

#include "Boxes.h"
#include "FpgaImage.h"
#include "RunSeconds.h"
#include "WholeFile.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <deque>
#include <vector>

namespace win7 {
namespace {

using spiflash::kPageSize;

// The host's window of that title: its own process's first, then any. Another program's window
// of the same title (a second copy of the host) would take the progress and hold every message on
// its own thread's pace. The titles are read without sending anything: a thread of this process
// that does not pump must not hold the download.
HWND FindHostWindow(const wchar_t* title) {
    struct Search {
        const wchar_t* title;
        HWND found;
    } search{title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(context);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId()) return TRUE;
            wchar_t text[256];
            if (InternalGetWindowText(window, text, 256) <= 0 || std::wcscmp(text, search.title) != 0) return TRUE;
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? search.found : FindWindowW(nullptr, title);
}

class Progress {
public:
    static constexpr UINT kProgressBoundMs = 1000;

    explicit Progress(const wchar_t* title) : window_(FindHostWindow(title)) {}

    // Bounded: the window found by its title may belong to another process, or to a thread that
    // does not answer (the calling thread's own window is called directly). A window that did not
    // take a report within the bound gets no more of this download's.
    void Send(DownloadPhase phase, LPARAM value) {
        DWORD_PTR result = 0;
        if (window_ && !SendMessageTimeoutW(window_, kProgressMessage, phase, value, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                            kProgressBoundMs, &result))
            window_ = nullptr;
    }

private:
    HWND window_;
};

// The download's one heartbeat clock: it moves to the current tick count when more than a second
// has passed since it last moved (a difference of tick counts, right across the wrap).
class Heartbeat {
public:
    explicit Heartbeat(Clock& clock) : clock_(clock), last_(clock.Ticks()) {}

    // True when the clock moved.
    bool Tick() {
        const DWORD now = clock_.Ticks();
        if (now - last_ <= kHeartbeatMs) return false;
        last_ = now;
        return true;
    }

private:
    Clock& clock_;
    DWORD last_;
};

LPARAM Share(uint32_t done, uint32_t total) { return LPARAM(uint64_t(done) * kProgressScale / total); }

}  // namespace

bool DownloadFpgaImage(std::FILE* file, FlashCommands& flash, const wchar_t* windowTitle) {
    // The seconds of the wait after the erase: a test run may give them fewer milliseconds
    // (BREVIX_WIN7_SECOND_MS).
    const uint32_t secondMs = hostio::SecondMs("BREVIX_WIN7_SECOND_MS");
    // Without a connection every one of the download's transactions would fail with its own box:
    // one box says it, and nothing is attempted.
    if (!flash.Transport().Connected()) {
        ShowBox("Services return false");
        return false;
    }
    // The file is read and checked before anything is erased: a file that is no image must not
    // cost the tester the image it has.
    std::vector<uint8_t> image;
    const hostio::FileRead read = hostio::ReadFileUpTo(file, fpgaimage::kLargestFlashFile, &image);
    if (read == hostio::FileRead::TooLarge) {
        ShowBox("POF format error!");
        return false;
    }
    if (read != hostio::FileRead::Read) return false;
    fpgaimage::Window window;
    const fpgaimage::Preparation prepared = fpgaimage::PrepareImage(image, &window);
    // A file cut short would leave a fragment in the flash, one longer than the flash would wrap
    // onto its own first pages: neither is a download.
    if (prepared == fpgaimage::Preparation::Cut) {
        ShowBox(fpgaimage::kIncompleteImageText);
        return false;
    }
    if (prepared != fpgaimage::Preparation::Ready) {
        ShowBox("POF format error!");
        return false;
    }
    // The fixed pages, or the whole window when it is longer.
    const uint32_t pageCount = std::max(kDownloadPages, fpgaimage::PageCount(window));
    const std::vector<uint8_t> pages = fpgaimage::PagesFromStart(image, window, pageCount);
    const auto pageData = [&pages](uint32_t page) { return pages.data() + size_t(page) * kPageSize; };

    Clock& clock = flash.Time();
    Heartbeat heartbeat(clock);
    Progress progress(windowTitle);
    // A driver that went away mid-download fails every transaction after, each with its boxes: the
    // download ends at the first one that found it gone. A loss seen before this download (an
    // earlier one's) counts for nothing: its own transactions tell.
    WmiTransport& transport = flash.Transport();
    transport.ForgetDriverLoss();

    // The adapter must answer before the erase: an erase that no programming can follow leaves the
    // tester without an image. The flash's status read is the look.
    uint8_t status = 0;
    if (!flash.ReadStatus(&status)) return false;
    // An erase that never went out leaves the old image, which programming would spoil: the
    // download fails with no page programmed. The host hears of the erase once its command reached
    // the adapter, even when the transaction then failed (the part may be erasing): before that
    // the flash still holds its image.
    const spiflash::EraseStart erase = flash.StartChipErase();
    if (erase == spiflash::EraseStart::NotSent) return false;
    progress.Send(kPhaseErasing, 0);
    if (erase == spiflash::EraseStart::Unconfirmed) return false;
    // The part takes seconds to erase and reads 0x03 meanwhile (busy, its write enable latched):
    // the download waits for the end, bounded on the clock. An erase that never ends, or whose
    // status cannot be read, leaves nothing a page could be written on.
    if (!flash.PollChipErase() || transport.DriverGone()) return false;
    // An erase that ended left the first page blank. One the part ignored (its write enable not
    // latched, so the status reads idle at once) left the old image, which no page may be written
    // over: programming only clears bits.
    uint8_t first[kPageSize];
    if (!flash.ReadPage(first, 0, kPageSize) ||
        !std::all_of(first, first + kPageSize, [](uint8_t b) { return b == 0xFF; }))
        return false;
    for (int second = 1; second <= kEraseWaitSeconds; ++second) {
        clock.WaitMs(secondMs);
        progress.Send(kPhaseErasing, Share(second, kEraseWaitSeconds));
    }

    // A page that failed to program is found by the verification.
    for (uint32_t page = 0; page < pageCount; ++page) {
        flash.PageProgram(uint16_t(page), pageData(page), kPageSize);
        if (transport.DriverGone()) return false;
        progress.Send(kPhaseProgramming, Share(page + 1, pageCount));
        heartbeat.Tick();
    }

    std::vector<bool> verified(pageCount, false);
    std::deque<uint16_t> differing;  // ascending: each pass appends in page order
    uint8_t readBack[kPageSize];
    for (int pass = 0; pass < kVerifyPasses; ++pass) {
        while (!differing.empty()) {
            const uint16_t page = differing.front();
            differing.pop_front();
            if (!verified[page]) flash.PageProgram(page, pageData(page), kPageSize);
            if (transport.DriverGone()) return false;
            if (heartbeat.Tick()) progress.Send(kPhaseReprogramming, 0);
        }
        progress.Send(kPhaseVerifying, 0);
        // A page whose read-back failed is not known to differ, so it is not programmed again;
        // but it is not verified either, and is read again in the next pass.
        bool allVerified = true;
        for (uint32_t page = 0; page < pageCount; ++page) {
            heartbeat.Tick();
            progress.Send(kPhaseVerifying, Share(page + 1, pageCount));
            if (verified[page]) continue;
            if (!flash.ReadPage(readBack, uint16_t(page), kPageSize)) {
                if (transport.DriverGone()) return false;
                allVerified = false;
                continue;
            }
            if (std::memcmp(readBack, pageData(page), kPageSize) == 0) {
                verified[page] = true;
            } else {
                differing.push_back(uint16_t(page));
                heartbeat.Tick();
                allVerified = false;
            }
        }
        if (allVerified) {
            progress.Send(kPhaseFinished, 0);
            return true;
        }
    }
    progress.Send(kPhaseFailed, 0);
    return false;
}

}  // namespace win7
