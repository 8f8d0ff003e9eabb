// Downloads whose pages all verify, at once or after programming again: the progress messages,
// what the flash holds afterwards and which pages were programmed; the host's own window of the
// title taking them when another program has a window of that title too.

#include "DownloadFixture.h"
#include "support/Waiting.h"

#include <atomic>
#include <future>
#include <thread>

namespace {

using namespace win7test;

// The part erases as a real one does, over the real clock: for seconds, reading 0x03 (busy, its
// write enable latched) all the while. The download waits for the end; the rest of the clock is
// the test's own from the first second of the erase wait on.
TEST_F(FpgaDownloadTest, CleanDownloadReportsEveryPhaseAndLeavesTheReversedImage) {
    const Bytes file = PofImage(300000);
    chip_.Flash().SetBusyTimes(sim::SerialFlash::BusyTimes{});
    chip_.Flash().Load(0, Bytes(8192, 0x00));
    clock_.SetReal(true);
    window_.OnMessage([this](const Progress& p) {
        if (p.phase == 0 && p.value > 0) clock_.SetReal(false);
    });
    ASSERT_TRUE(Download(file));
    // Status reads between the erase command and the first page's blank check: a busy reading was
    // read again. How many depends on the machine's pace, not the download's.
    const std::vector<Bytes> blocks = CommandBlocks(host_.Calls());
    const auto erase = std::find_if(blocks.begin(), blocks.end(), [](const Bytes& b) { return b[24] == 0xC7; });
    const auto firstRead = std::find_if(erase, blocks.end(), [](const Bytes& b) { return b[24] == 0x03; });
    ASSERT_NE(firstRead, blocks.end());
    EXPECT_GT(std::count_if(erase, firstRead, [](const Bytes& b) { return b[24] == 0x05; }), 1);

    // The flash holds the window (16 bytes 0xFF, then the data) bit-reversed, erased flash after it.
    const Bytes stored = chip_.Flash().Contents(0, 5000 * 256);
    for (size_t i = 0; i < 16; ++i) ASSERT_EQ(stored[i], 0xFF) << i;
    for (size_t i = 0; i < 300000; ++i) ASSERT_EQ(stored[16 + i], Reversed(file[22 + i])) << i;
    EXPECT_TRUE(std::all_of(stored.begin() + 300016, stored.end(), [](uint8_t b) { return b == 0xFF; }));

    const auto erasing = window_.Phase(0);
    ASSERT_EQ(erasing.size(), 31u);
    EXPECT_EQ(erasing[0].value, 0);
    EXPECT_EQ(erasing[1].value, 80);
    EXPECT_EQ(erasing[15].value, 1200);
    EXPECT_EQ(erasing[30].value, 2400);
    // One message after each second of the erase wait.
    for (size_t k = 2; k < erasing.size(); ++k) EXPECT_EQ(erasing[k].ticks - erasing[k - 1].ticks, 1000u) << k;

    const auto program = window_.Phase(1);
    ASSERT_EQ(program.size(), 5000u);
    EXPECT_EQ(program[0].value, 0);
    EXPECT_EQ(program[1].value, 0);
    EXPECT_EQ(program[2].value, 1);  // page 2: 3 x 2400 / 5000
    EXPECT_EQ(program[2499].value, 1200);
    EXPECT_EQ(program[4999].value, 2400);

    const auto verify = window_.Phase(2);
    ASSERT_EQ(verify.size(), 5001u);
    EXPECT_EQ(verify[0].value, 0);
    EXPECT_EQ(verify[1].value, 0);
    EXPECT_EQ(verify[5000].value, 2400);
    EXPECT_TRUE(window_.Phase(3).empty());

    // The phases in order, then the end.
    const auto& all = window_.Messages();
    ASSERT_EQ(all.size(), 31u + 5000 + 5001 + 1);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Progress& a, const Progress& b) {
        return a.phase < b.phase;
    }));
    EXPECT_EQ(all.back().phase, 5u);
    EXPECT_EQ(all.back().value, 0);
    EXPECT_EQ(ProgrammedPages(host_.Calls()).size(), 5000u);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(FpgaDownloadTest, DifferingPagesAreProgrammedOnceMoreInPageOrder) {
    chip_.Flash().DropPagePrograms(3000, 1);
    chip_.Flash().DropPagePrograms(7, 1);
    const Bytes file = PofImage(1200000);
    ASSERT_TRUE(Download(file));

    const std::vector<int> pages = ProgrammedPages(host_.Calls());
    ASSERT_EQ(pages.size(), 5002u);
    for (int m = 0; m < 5000; ++m) ASSERT_EQ(pages[m], m);
    EXPECT_EQ(pages[5000], 7);
    EXPECT_EQ(pages[5001], 3000);
    EXPECT_EQ(VerifyPasses(), 2);
    EXPECT_EQ(window_.Messages().back().phase, 5u);
    EXPECT_EQ(chip_.Flash().Contents(7 * 256 + 100, 1)[0], Reversed(file[22 + 7 * 256 + 100 - 16]));
    EXPECT_EQ(chip_.Flash().Contents(3000 * 256, 1)[0], Reversed(file[22 + 3000 * 256 - 16]));
}

// A window longer than the fixed 5000 pages is programmed and verified whole.
TEST_F(FpgaDownloadTest, AWindowLongerThanTheFixedPagesIsProgrammedWhole) {
    const Bytes file = PofImage(1400000);
    const size_t window = file.size() - 256 - 6;
    const size_t pages = (window + 255) / 256;
    ASSERT_GT(pages, 5000u);
    ASSERT_TRUE(Download(file));
    EXPECT_EQ(ProgrammedPages(host_.Calls()).size(), pages);
    EXPECT_EQ(window_.Phase(1).size(), pages);
    EXPECT_EQ(window_.Phase(1).back().value, 2400);
    const Bytes stored = chip_.Flash().Contents(0, window);
    for (size_t i = 0; i < window; ++i) ASSERT_EQ(stored[i], Reversed(file[6 + i])) << i;
}

// Files cut short are refused with one box before the erase.
TEST_F(FpgaDownloadTest, AFileCutShortIsRefusedBeforeTheErase) {
    const Bytes old = PofImage(2000);
    chip_.Flash().Load(0, old);
    const Bytes whole = PofImage(5000);
    const Bytes firstThousand(whole.begin(), whole.begin() + 1000);
    for (const Bytes& file : {firstThousand, CutPofImage(0xF0000)}) {
        const size_t before = boxes_.Boxes().size();
        EXPECT_FALSE(Download(file));
        ASSERT_TRUE(boxes_.WaitForBoxes(before + 1, support::kPatience));
        EXPECT_EQ(boxes_.Boxes().back().text, L"FPGA image incomplete!");
    }
    EXPECT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_EQ(chip_.Flash().Erases(), 0u);
    EXPECT_TRUE(ProgrammedPages(host_.Calls()).empty());
    EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
    EXPECT_TRUE(window_.Messages().empty());
}

// The window of the title belongs to a thread of this program that answers nothing during the
// download: the download does not wait for it (a report it did not take within its bound ends the
// reports to it) and ends while that thread still answers nothing.
TEST_F(FpgaDownloadTest, AWindowThatAnswersNothingDoesNotHoldTheDownload) {
    const std::wstring title = std::wstring(window_.Title()) + L" (silent)";
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::promise<HWND> created;
    std::atomic<bool> answering{false};
    std::thread silent([&] {
        HWND window = CreateWindowExW(0, L"STATIC", title.c_str(), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
        created.set_value(window);
        // Answers nothing until released: a download that waits for it is ended by its bound.
        WaitForSingleObject(release, INFINITE);
        answering = true;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        DestroyWindow(window);
    });
    ASSERT_NE(created.get_future().get(), nullptr);
    const std::wstring path = files_.Write(PofImage(3000));
    std::FILE* opened = _wfopen(path.c_str(), L"rb");
    bool passed = false;
    {
        const DownloadBound bound(kDownloadBound);
        passed = win7::DownloadFpgaImage(opened, *flash_, title.c_str());
    }
    std::fclose(opened);
    EXPECT_FALSE(answering) << "the download waited for the window's thread";
    SetEvent(release);
    silent.join();
    CloseHandle(release);
    EXPECT_TRUE(passed);
}

// Erases that leave nothing a page could be written on: the download stops before the first page
// with the old image in the flash. An erase the part ignored (its write enable never latched) reads
// idle at once; one that ends with its cells left reads so after its time; one that never ends
// reads 0x03 until the bound, a hundred seconds of the clock. A part whose protect bits are set
// refuses the chip erase: with the top sector protected it reads 4 (idle) at once, with every bit
// set 0x1C until the bound. Last: its part stays busy.
TEST_F(FpgaDownloadTest, AnEraseThatLeftTheOldImageStopsBeforeTheFirstPage) {
    using Fault = sim::SerialFlash::EraseFault;
    const struct {
        const char* name;
        bool ignoreWriteEnables;
        Fault fault;
        uint8_t protect;
        bool bound;  // the download waits the erase's whole bound
    } cases[] = {
        {"ignored", true, Fault::None, 0, false},
        {"cells left", false, Fault::LeavesCells, 0, false},
        {"top sector protected", false, Fault::None, 0x04, false},
        {"all protected", false, Fault::None, 0x1C, true},
        {"never ends", false, Fault::NeverEnds, 0, true},
    };
    const Bytes old = PofImage(2000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chip_.Flash().Load(0, old);
        ASSERT_TRUE(flash_->WriteStatus(&c.protect));
        chip_.Flash().IgnoreWriteEnables(c.ignoreWriteEnables);
        chip_.Flash().SetEraseFault(c.fault);
        host_.ClearCalls();
        const size_t messages = window_.Messages().size();
        const DWORD start = clock_.Ticks();
        EXPECT_FALSE(Download(PofImage(5000)));
        EXPECT_TRUE(ProgrammedPages(host_.Calls()).empty());
        EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
        ASSERT_EQ(window_.Messages().size(), messages + 1) << "the erase's start, and no more";
        EXPECT_EQ(window_.Messages().back().phase, 0u);
        if (c.bound) EXPECT_GE(clock_.Ticks() - start, 100000u);
    }
    EXPECT_EQ(chip_.Flash().PagePrograms(), 0u);
    EXPECT_TRUE(boxes_.Boxes().empty());
}

// Another program on the desktop with a window of the host's title, above the host's own (a second
// copy of the host): the progress still reaches the window of the process that downloads.
TEST_F(FpgaDownloadTest, ProgressGoesToTheCallingProgramsWindowOfTheTitle) {
    wchar_t command[] = L"notepad.exe";
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION other{};
    ASSERT_TRUE(CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &other));
    struct Found {
        DWORD process;
        HWND window;
    } found{other.dwProcessId, nullptr};
    const auto findOthersWindow = [&] {
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                auto& found = *reinterpret_cast<Found*>(context);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                if (process != found.process || !IsWindowVisible(window)) return TRUE;
                found.window = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found.window != nullptr;
    };
    EXPECT_TRUE(support::Eventually(findOthersWindow));
    if (found.window) {
        SetWindowTextW(found.window, window_.Title());
        SetWindowPos(found.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        EXPECT_EQ(FindWindowW(nullptr, window_.Title()), found.window) << "the other program's window comes first";

        EXPECT_TRUE(Download(PofImage(3000)));
        ASSERT_FALSE(window_.Messages().empty()) << "no progress reached this program's window";
        EXPECT_FALSE(window_.Phase(1).empty());
        EXPECT_EQ(window_.Messages().back().phase, 5u);
    }
    TerminateProcess(other.hProcess, 0);
    WaitForSingleObject(other.hProcess, INFINITE);
    CloseHandle(other.hThread);
    CloseHandle(other.hProcess);
}

}  // namespace
