// The download exports' refusals and the parts of a download that end before programming: the
// image checks, the flash initialisation, terminate, the USB units' path and the firmware forms.

#include "LibraryThreads.h"
#include "fpga/FpgaDownloadFixture.h"
#include "support/AppMessageWindow.h"
#include "support/LongFile.h"

#include <atomic>

namespace {

using namespace download;

// The chip driver's SPI transaction I/O control.
constexpr uint32_t kSpiTransaction = 0x222104;

class FpgaExportTest : public DownloadTest {
protected:
    void TearDown() override {
        BVX_Machine_ID = 1;
        DownloadTest::TearDown();
    }

    bool ChipErased() const {
        for (const Bytes& block : Transactions())
            if (Command(block) == Bytes{0xC7}) return true;
        return false;
    }
};

TEST_F(FpgaExportTest, MissingFileIsNotedAndNothingStarts) {
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(L"C:\\no\\such\\image.pof", 0), 0);
    EXPECT_EQ(BrevixC_SYS_DownloadFPGA("C:\\no\\such\\image.pof", 0), 0);
    ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
    for (const auto& box : boxes_.Boxes()) {
        EXPECT_EQ(box.text, L"Can not open FPGA file!");
        EXPECT_EQ(box.caption, L"Note");
    }
    EXPECT_EQ(host_.CallCount(), 0u);
    EXPECT_TRUE(recorder_.Messages().empty());
}

TEST_F(FpgaExportTest, UnknownFormatIsRefusedAfterTheFlashIsInitialised) {
    const struct {
        const char* name;
        sim::Bytes file;
    } cases[] = {{"POE", {'P', 'O', 'E', 1, 2, 3}}, {"55 AA 55 AB", {0x55, 0xAA, 0x55, 0xAB}}, {"two bytes", {'P', 'O'}}};
    size_t seen = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(c.file).c_str(), 0), 0) << c.name;
        ASSERT_TRUE(boxes_.WaitForBoxes(++seen, support::kPatience)) << c.name;
        EXPECT_EQ(boxes_.Boxes().back().text, L"Image format unkown!") << c.name;
        EXPECT_EQ(boxes_.Boxes().back().caption, L"Error") << c.name;
    }
    EXPECT_EQ(chip_.Gpio(), 15u);
    EXPECT_TRUE(chip_.SpiEnabled());
    EXPECT_FALSE(ChipErased());
}

TEST_F(FpgaExportTest, FlashThatCannotBeInitialisedRefusesTheDownload) {
    chip_.FailGpioWrites(true);
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(1000)).c_str(), 0), 0);
    ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
    EXPECT_EQ(boxes_.Boxes()[1].text, L"eeprom init fail!");
    EXPECT_EQ(boxes_.Boxes()[1].caption, L"Error");
    EXPECT_EQ(CountLibraryThreads(L"FpgaDownloadThread"), 0) << "no worker that could end in silence";
    EXPECT_TRUE(recorder_.Messages().empty());
    EXPECT_FALSE(ChipErased());
}

// A shutdown that fails half-way (the GPIO lines lowered, the SPI master not switched off) closes
// the layer all the same: the next download initialises the flash again before it erases.
TEST_F(FpgaExportTest, ADownloadAfterAShutdownThatFailedHalfWayInitialisesTheFlashAgain) {
    ASSERT_TRUE(BrevixT_EEProm_Init());
    chip_.FailOpens(true);
    EXPECT_FALSE(BrevixT_EEProm_Shutdown());
    EXPECT_EQ(chip_.Gpio(), 0u);
    chip_.FailOpens(false);

    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(3000)).c_str(), 0), 1);
    const HostMessage erasing =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 4, 0); }, support::kPatience);
    ASSERT_FALSE(erasing.bytes.empty()) << "the erase went out";
    EXPECT_EQ(chip_.Gpio(), 15u);
    EXPECT_TRUE(chip_.SpiEnabled());
    EXPECT_EQ(chip_.Flash().Erases(), 1u);
    EXPECT_TRUE(boxes_.Boxes().empty());

    HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, erasing.thread);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(BrevixC_SYS_DownloadFPGA_Terminate(), 1);
    EXPECT_EQ(WaitForSingleObject(worker, DWORD(support::kPatience.count())), WAIT_OBJECT_0);
    CloseHandle(worker);
}

TEST_F(FpgaExportTest, ImagesThatDoNotFitTheFlashAreRefused) {
    sim::Bytes tooLong = PofImage(2 * 1024 * 1024 + 1);
    sim::Bytes empty = {'P', 'O', 'F'};
    empty.resize(0xE0000, 0x11);
    empty.insert(empty.end(), 256, 0xFF);  // the first run of 0xFF is also the end of the data
    size_t seen = 0;
    for (const sim::Bytes* file : {&tooLong, &empty}) {
        EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(*file).c_str(), 0), 0);
        EXPECT_FALSE(ChipErased());
        // Refused with the format box, as every other refusal of the export has its box.
        ASSERT_TRUE(boxes_.WaitForBoxes(++seen, support::kPatience));
        EXPECT_EQ(boxes_.Boxes().back().text, L"Image format unkown!");
        EXPECT_EQ(boxes_.Boxes().back().caption, L"Error");
    }
    EXPECT_TRUE(recorder_.Messages().empty());
}

// Files cut short: the first 1,000 bytes of a whole image, and one whose data runs to the file's
// end past 0xE0000 with no end run. Each is refused with one box on both routes, before the tester
// is told, anything is erased or a message sent; the old image stays.
TEST_F(FpgaExportTest, ImagesCutShortAreRefusedWithOneBoxBeforeAnythingIsErased) {
    const Bytes old = PofImage(1000);
    chip_.Flash().Load(0, old);
    const Bytes whole = PofImage(5000);
    const Bytes firstThousand(whole.begin(), whole.begin() + 1000);
    const Bytes pastTheEndSearch = CutPofImage(0xF0000);
    size_t seen = 0;
    for (int machine : {1, 3}) {
        BVX_Machine_ID = machine;
        for (const Bytes* file : {&firstThousand, &pastTheEndSearch}) {
            EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(*file).c_str(), 0), 0) << machine;
            ASSERT_TRUE(boxes_.WaitForBoxes(++seen, support::kPatience)) << machine;
            EXPECT_EQ(boxes_.Boxes().back().text, L"FPGA image incomplete!");
            EXPECT_EQ(boxes_.Boxes().back().caption, L"Error");
        }
    }
    EXPECT_EQ(boxes_.Boxes().size(), 4u);
    EXPECT_FALSE(ChipErased());
    EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
    EXPECT_TRUE(recorder_.Messages().empty()) << "no register write, no status message";
}

// A cut file is refused before the flash is opened: a flash that cannot be initialised adds no
// second box to its refusal.
TEST_F(FpgaExportTest, ACutFileIsRefusedBeforeTheFlashIsOpened) {
    chip_.FailGpioWrites(true);
    const Bytes whole = PofImage(5000);
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(Bytes(whole.begin(), whole.begin() + 1000)).c_str(), 0), 0);
    ASSERT_TRUE(boxes_.WaitForBoxes(1, support::kPatience));
    // The marker that no other box is coming: a refusal of a missing file, after it.
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(L"C:\\no\\such\\image.pof", 0), 0);
    ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
    ASSERT_EQ(boxes_.Boxes().size(), 2u);
    EXPECT_EQ(boxes_.Boxes()[0].text, L"FPGA image incomplete!");
    EXPECT_EQ(boxes_.Boxes()[1].text, L"Can not open FPGA file!");
    EXPECT_FALSE(ChipErased());
}

// The USB unit gets no empty window either: the preparation refuses it, and so does the hand-over.
TEST_F(FpgaExportTest, AnEmptyWindowIsRefusedForTheUsbUnits) {
    BVX_Machine_ID = 3;
    Bytes empty = {'P', 'O', 'F'};
    empty.resize(0xE0000, 0x11);
    empty.insert(empty.end(), 256, 0xFF);
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(empty).c_str(), 0), 0);
    EXPECT_TRUE(recorder_.Messages().empty());
    ASSERT_TRUE(boxes_.WaitForBoxes(1, support::kPatience)) << "the refusal has its box";
    EXPECT_EQ(boxes_.Boxes().back().text, L"Image format unkown!");
    using Download = int(__stdcall*)(const uint8_t*, int, int);
    const auto korrinDownload = reinterpret_cast<Download>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"BrevixCAPI.dll"), "_Korrin_DownloadFPGA@12")));
    ASSERT_NE(korrinDownload, nullptr);
    EXPECT_EQ(korrinDownload(empty.data(), 100, 100), 3) << "refused as a bad image";
}

// Nor a window of more chunks than the unit's stream counts (0xFFFF of 60 bytes): refused with the
// format box before the tester is told of an update.
TEST_F(FpgaExportTest, AWindowLongerThanTheUnitsStreamIsRefusedForTheUsbUnits) {
    BVX_Machine_ID = 3;
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(4000000)).c_str(), 0), 0);
    ASSERT_TRUE(boxes_.WaitForBoxes(1, support::kPatience)) << "the refusal has its box";
    EXPECT_EQ(boxes_.Boxes().back().text, L"Image format unkown!");
    EXPECT_TRUE(recorder_.Messages().empty()) << "no status message: nothing was started";
}

// A file far longer than any image that starts as a whole one (gigabytes, which no route takes) is
// refused on both routes with the format box, read no further than an image's length: nothing is
// erased and the tester hears nothing. The longest file the flash takes is still read whole.
TEST_F(FpgaExportTest, AFileLongerThanAnyImageIsRefusedWithoutBeingReadWhole) {
    const Bytes old = PofImage(1000);
    chip_.Flash().Load(0, old);
    const std::wstring huge = WriteTempFile(PofImage(5000));
    ASSERT_TRUE(support::ExtendFile(huge, support::kGigabytes));
    size_t seen = 0;
    for (int machine : {1, 3}) {
        BVX_Machine_ID = machine;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(huge.c_str(), 0), 0) << machine;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << machine << ": read no further than an image";
        ASSERT_TRUE(boxes_.WaitForBoxes(++seen, support::kPatience)) << machine;
        EXPECT_EQ(boxes_.Boxes().back().text, L"Image format unkown!") << machine;
        EXPECT_EQ(boxes_.Boxes().back().caption, L"Error") << machine;
    }
    BVX_Machine_ID = 1;
    EXPECT_FALSE(ChipErased());
    EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
    EXPECT_TRUE(recorder_.Messages().empty()) << "no register write, no status message";

    // At the bound of the flash's route (a window that fills the flash, and a megabyte more) the
    // file is an image; a byte more is not.
    const std::wstring longest = WriteTempFile(PofImage(5000));
    ASSERT_TRUE(support::ExtendFile(longest, 3 * 1024 * 1024 + 1));
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(longest.c_str(), 0), 0);
    ASSERT_TRUE(boxes_.WaitForBoxes(++seen, support::kPatience));
    EXPECT_EQ(boxes_.Boxes().back().text, L"Image format unkown!");
    ASSERT_TRUE(support::ExtendFile(longest, 3 * 1024 * 1024));
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(longest.c_str(), 0), 1) << "the longest file the flash takes";
    EXPECT_EQ(BrevixC_SYS_DownloadFPGA_Terminate(), 1);
    const HostMessage failed =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 1, 0); }, support::kPatience);
    ASSERT_FALSE(failed.bytes.empty()) << "the download ran, and ended at the terminate";
    EXPECT_TRUE(support::Eventually([] { return CountLibraryThreads(L"FpgaDownloadThread") == 0; }));
    EXPECT_EQ(boxes_.Boxes().size(), seen);
}

// An erase whose transactions all fail: nothing is programmed and the old image stays, and the
// host hears the failure at once instead of a minute of erasing.
TEST_F(FpgaExportTest, AnEraseThatCannotBeSentFailsTheDownloadWithTheOldImageKept) {
    const Bytes old = PofImage(3000);
    chip_.Flash().Load(0, old);
    chip_.FailIoControls(kSpiTransaction, 1000);
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(6000)).c_str(), 0), 1);
    const HostMessage failed =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 1, 0); }, support::kPatience);
    ASSERT_FALSE(failed.bytes.empty()) << "the failure is reported";
    EXPECT_EQ(recorder_.OfType(0x0F00).size(), 1u) << "no erase wait, no page";
    EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
    EXPECT_EQ(chip_.Flash().PagePrograms(), 0u);
    EXPECT_EQ(chip_.Flash().Erases(), 0u);
    EXPECT_TRUE(support::Eventually([] { return CountLibraryThreads(L"FpgaDownloadThread") == 0; }));
}

// A terminate asked just after the start, while the erase's write enable is still being tried,
// comes before the erase: the old image stays, no page is programmed and the host hears a failure.
TEST_F(FpgaExportTest, ATerminateJustAfterTheStartKeepsTheOldImage) {
    const Bytes old = PofImage(3000);
    chip_.Flash().Load(0, old);
    chip_.FailIoControls(kSpiTransaction, 999);  // the write enable takes its last try but one
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(6000)).c_str(), 0), 1);
    EXPECT_EQ(BrevixC_SYS_DownloadFPGA_Terminate(), 1);
    const HostMessage failed =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 1, 0); }, support::kPatience);
    ASSERT_FALSE(failed.bytes.empty()) << "the failure is reported";
    EXPECT_EQ(recorder_.OfType(0x0F00).size(), 1u) << "no erase wait, no page";
    EXPECT_FALSE(ChipErased());
    EXPECT_EQ(chip_.Flash().Erases(), 0u);
    EXPECT_EQ(chip_.Flash().PagePrograms(), 0u);
    EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
    EXPECT_TRUE(support::Eventually([] { return CountLibraryThreads(L"FpgaDownloadThread") == 0; }));
}

// BrevixC_SYS_TerminateProcess ends a running download worker: once it returns no download thread
// runs and no message of that download comes, and a download after it starts.
TEST_F(FpgaExportTest, TerminateProcessEndsTheDownloadWorkerBeforeItReturns) {
    const std::wstring image = WriteTempFile(PofImage(3000));
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(image.c_str(), 0), 1);
    const HostMessage erasing =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 4, 0); }, support::kPatience);
    ASSERT_FALSE(erasing.bytes.empty());
    ASSERT_EQ(CountLibraryThreads(L"FpgaDownloadThread"), 1);

    BrevixC_SYS_TerminateProcess();
    EXPECT_EQ(CountLibraryThreads(L"FpgaDownloadThread"), 0) << "the worker ended before the terminate returned";
    const size_t heard = recorder_.OfType(0x0F00).size();
    ASSERT_GT(heard, 0u);
    EXPECT_TRUE(IsStatus(recorder_.OfType(0x0F00).back(), 1, 0)) << "its last word is the failure";

    // The next download is not refused; its first erase message is the marker that the old
    // worker had every chance to speak.
    BrevixC_SYS_Init(&CallbackRecorder::Callback, 0);
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(image.c_str(), 0), 1) << "a download after the terminate starts";
    const HostMessage next = recorder_.WaitFor(
        [&](const HostMessage& m) { return IsStatus(m, 4, 0) && m.thread != erasing.thread; }, support::kPatience);
    ASSERT_FALSE(next.bytes.empty());
    const auto messages = recorder_.OfType(0x0F00);
    for (size_t i = heard; i < messages.size(); ++i)
        EXPECT_NE(messages[i].thread, erasing.thread) << "a message of the ended download came after the terminate";
    BrevixC_SYS_TerminateProcess();
    EXPECT_EQ(CountLibraryThreads(L"FpgaDownloadThread"), 0);
}

// Terminate while the worker reads the status of an erase that does not end, each read slow: the
// worker ends at its next read, before terminate returns.
TEST_F(FpgaExportTest, TerminateDuringTheErasePollingEndsTheWorkerBeforeItReturns) {
    chip_.Flash().SetEraseFault(sim::SerialFlash::EraseFault::NeverEnds);
    chip_.SetTransactionTime(20ms);
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(3000)).c_str(), 0), 1);
    const auto statusReadsAfterTheErase = [this] {
        const auto blocks = Transactions();
        const auto erase = std::find_if(blocks.begin(), blocks.end(), [](const Bytes& b) { return b[24] == 0xC7; });
        return std::count_if(erase, blocks.end(), [](const Bytes& b) { return b[24] == 0x05; });
    };
    ASSERT_TRUE(support::Eventually([&] { return statusReadsAfterTheErase() >= 2; }));
    ASSERT_EQ(CountLibraryThreads(L"FpgaDownloadThread"), 1);
    BrevixC_SYS_TerminateProcess();
    EXPECT_EQ(CountLibraryThreads(L"FpgaDownloadThread"), 0) << "terminate returned with the worker running";
    chip_.SetTransactionTime(0ms);
}

// A host whose window message (a timer, a click) ends the library while the download is still
// starting: the start's write to the tester lets the calling thread's messages through (every
// tenth register exchange does), between the worker's start and its go-ahead. Once the terminate
// returns the worker has ended with its failure, and the flash holds the old image.
TEST_F(FpgaExportTest, TerminateProcessFromAMessageTheStartDispatchesEndsTheDownloadBeforeItReturns) {
    const Bytes old = PofImage(3000);
    chip_.Flash().Load(0, old);
    const std::wstring image = WriteTempFile(PofImage(6000));

    // The register exchanges brought to where the next one dispatches: the one that did, nine more.
    const uint32_t harmless[2] = {0x41000004, 0};
    bool dispatched = false;
    {
        const support::AppMessageWindow marker([&] { dispatched = true; });
        ASSERT_TRUE(marker.Post());
        for (int call = 0; call < 10 && !dispatched; ++call) BVT_GenW(1, harmless);
        ASSERT_TRUE(dispatched);
        for (int call = 0; call < 9; ++call) BVT_GenW(1, harmless);
    }

    bool starting = false, duringTheStart = false;
    HANDLE worker = nullptr;
    bool workerEnded = false;
    int threadsLeft = -1;
    std::vector<HostMessage> heard;
    const support::AppMessageWindow host([&] {
        duringTheStart = starting;
        const std::vector<DWORD> workers = LibraryThreadIds(L"FpgaDownloadThread");
        if (workers.size() == 1) worker = OpenThread(SYNCHRONIZE, FALSE, workers[0]);
        BrevixC_SYS_TerminateProcess();
        workerEnded = worker && WaitForSingleObject(worker, 0) == WAIT_OBJECT_0;
        threadsLeft = CountLibraryThreads(L"FpgaDownloadThread");
        heard = recorder_.OfType(0x0F00);
    });
    ASSERT_TRUE(host.Post());
    starting = true;
    BrevixC_SYS_DownloadFPGAW(image.c_str(), 0);
    starting = false;
    ASSERT_TRUE(duringTheStart) << "the start dispatched the host's message";
    ASSERT_NE(worker, nullptr) << "the worker waited for its go-ahead";
    EXPECT_TRUE(workerEnded) << "the worker ended before the terminate returned";
    CloseHandle(worker);
    EXPECT_EQ(threadsLeft, 0);

    // Its callbacks ran on its own thread, which has ended: what was heard then is all there is.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(IsStatus(heard[0], 1, 0)) << "the download failed";
    EXPECT_EQ(recorder_.OfType(0x0F00).size(), heard.size()) << "a message came after the terminate";
    EXPECT_FALSE(ChipErased());
    EXPECT_EQ(chip_.Flash().Erases(), 0u);
    EXPECT_EQ(chip_.Flash().PagePrograms(), 0u);
    EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
}

TEST_F(FpgaExportTest, TerminateDuringTheEraseWaitEndsTheWorkerWithAFailure) {
    // Whatever an earlier case left, a terminate is asked from here on.
    BrevixC_SYS_DownloadFPGA_Terminate();
    EXPECT_EQ(BrevixC_SYS_DownloadFPGA_Terminate(), 0) << "asked already";

    const std::wstring image = WriteTempFile(PofImage(3000));
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(image.c_str(), 0), 1) << "a download clears the terminate";
    const HostMessage erasing =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 4, 0); }, support::kPatience);
    ASSERT_FALSE(erasing.bytes.empty());
    EXPECT_NE(erasing.thread, GetCurrentThreadId()) << "the worker reports from its own thread";
    EXPECT_TRUE(ChipErased());
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(image.c_str(), 0), 0) << "one download at a time";

    EXPECT_EQ(BrevixC_SYS_DownloadFPGA_Terminate(), 1) << "the download cleared the earlier terminate";
    const HostMessage failed =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 1, 0); }, support::kPatience);
    ASSERT_FALSE(failed.bytes.empty());
    EXPECT_EQ(failed.thread, erasing.thread);
    for (const HostMessage& m : recorder_.OfType(0x0F00)) EXPECT_FALSE(IsStatus(m, 6, 100));

    HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, failed.thread);
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
    CloseHandle(worker);
}

// A host that frees the library while its download worker runs, without terminating it first: the
// worker keeps the library's code mapped until it ends. A copy of the DLL under another name is a
// library of its own that this program can free.
TEST_F(FpgaExportTest, AHostThatFreesTheLibraryDuringADownloadDoesNotLoseTheWorkersCode) {
    wchar_t original[MAX_PATH];
    ASSERT_NE(GetModuleFileNameW(GetModuleHandleW(L"BrevixCAPI.dll"), original, MAX_PATH), 0u);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring name = L"BrevixCAPI-freed-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    const std::wstring copy = std::wstring(folder) + name;
    ASSERT_TRUE(CopyFileW(original, copy.c_str(), FALSE));
    HMODULE library = LoadLibraryW(copy.c_str());
    ASSERT_NE(library, nullptr);
    using Init = int(__stdcall*)(BrevixC_HostCallback, int32_t);
    using Download = int(__stdcall*)(const wchar_t*, int32_t);
    using Terminate = int(__stdcall*)();
    const auto init = reinterpret_cast<Init>(reinterpret_cast<void*>(GetProcAddress(library, "BrevixC_SYS_Init")));
    const auto download =
        reinterpret_cast<Download>(reinterpret_cast<void*>(GetProcAddress(library, "BrevixC_SYS_DownloadFPGAW")));
    ASSERT_TRUE(init && download);
    init(&CallbackRecorder::Callback, 0);
    ASSERT_EQ(download(WriteTempFile(PofImage(3000)).c_str(), 0), 1);
    auto erasingMessages = [&] {
        size_t count = 0;
        for (const HostMessage& m : recorder_.OfType(0x0F00)) count += IsStatus(m, 4, 0);
        return count;
    };
    ASSERT_TRUE(support::Eventually([&] { return erasingMessages() >= 1; }));

    ASSERT_TRUE(FreeLibrary(library));
    const size_t before = erasingMessages();
    EXPECT_TRUE(support::Eventually([&] { return erasingMessages() >= before + 2; }))
        << "the worker runs on in the freed library's code";

    // The library is still there for its worker: end the download, and the library goes with it.
    HMODULE still = GetModuleHandleW(name.c_str());
    ASSERT_NE(still, nullptr);
    const auto terminate =
        reinterpret_cast<Terminate>(reinterpret_cast<void*>(GetProcAddress(still, "BrevixC_SYS_DownloadFPGA_Terminate")));
    ASSERT_EQ(terminate(), 1);
    EXPECT_TRUE(support::Eventually([&] { return GetModuleHandleW(name.c_str()) == nullptr; }))
        << "unloaded once the worker ended";
    DeleteFileW(copy.c_str());
}

// A host that ends the download from inside its callback, as the operator program does before it
// shows its failure box: on the first erase message and on the failure message. The callback runs
// on the download worker's thread.
struct TerminatingHost {
    static void WINAPI Callback(const uint8_t* message, int32_t length, uint32_t seconds, uint32_t microseconds) {
        HostMessage m;
        m.bytes.assign(message, message + length);
        if (IsStatus(m, 4, 0) && !worker) {
            worker = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
            onErasing = BrevixC_SYS_DownloadFPGA_Terminate();
        } else if (IsStatus(m, 1, 0)) {
            onFailure = BrevixC_SYS_DownloadFPGA_Terminate();
        }
        CallbackRecorder::Callback(message, length, seconds, microseconds);
    }

    // What an earlier run left: a worker handle closed since, and its answers.
    static void Reset() {
        worker = nullptr;
        onErasing = -1;
        onFailure = -1;
    }

    static inline std::atomic<HANDLE> worker{nullptr};
    static inline std::atomic<int> onErasing{-1};
    static inline std::atomic<int> onFailure{-1};
};

TEST_F(FpgaExportTest, TerminateFromTheHostCallbackOnTheWorkerThreadEndsTheWorker) {
    TerminatingHost::Reset();
    BrevixC_SYS_Init(&TerminatingHost::Callback, 0);
    recorder_.Clear();
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(3000)).c_str(), 0), 1);

    const HostMessage failed =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 1, 0); }, support::kPatience);
    ASSERT_FALSE(failed.bytes.empty()) << "the worker ended the download";
    EXPECT_EQ(TerminatingHost::onErasing, 1);
    EXPECT_EQ(TerminatingHost::onFailure, 0) << "asked already, from the same callback";
    const auto messages = recorder_.OfType(0x0F00);
    ASSERT_EQ(messages.size(), 2u) << "the terminate was taken before the next second of the erase wait";
    EXPECT_TRUE(IsStatus(messages[0], 4, 0));
    EXPECT_EQ(messages[1].thread, messages[0].thread);
    EXPECT_NE(messages[0].thread, GetCurrentThreadId());

    const HANDLE worker = TerminatingHost::worker;
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(WaitForSingleObject(worker, DWORD(support::kPatience.count())), WAIT_OBJECT_0) << "the worker ended";
    CloseHandle(worker);
}

TEST_F(FpgaExportTest, UsbUnitsGetTheImageAndTheirRefusalIsAFailure) {
    BVX_Machine_ID = 3;
    EXPECT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(PofImage(1000)).c_str(), 0), 1);
    const auto messages = CallbackRecorder::Instance().OfType(0x0F00);
    ASSERT_EQ(messages.size(), 1u) << "sent before the call returns";
    EXPECT_TRUE(IsStatus(messages[0], 1, 0));
    EXPECT_EQ(messages[0].thread, GetCurrentThreadId());
    EXPECT_EQ(messages[0].stampSeconds, 0u);
    EXPECT_FALSE(ChipErased());
}

TEST_F(FpgaExportTest, FirmwareIsForwardedOnlyToAUsbUnit) {
    ASSERT_EQ(BrevixC_Has_PIC24(), 0);
    EXPECT_EQ(BrevixC_SYS_DownloadFirmwareW(L"C:\\firmware\\Brevix-H.bin"), 0);
    EXPECT_EQ(BrevixC_SYS_DownloadFirmware("C:\\firmware\\Brevix-H.bin"), 0);
    EXPECT_EQ(BrevixC_SYS_DownloadFirmware(nullptr), 0);
}

}  // namespace
