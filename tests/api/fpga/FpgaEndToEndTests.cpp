// One whole FPGA download through the DLL against the simulated chip driver, with the real minute
// of erase wait, a chip erase that runs on past it and a flash that takes 5 ms to program a page:
// the flash ends up holding the bit-reversed data window, its last page already there when the
// pass is heard, and the host hears the status messages in their order and at their pace.

#include "fpga/FpgaDownloadFixture.h"

namespace {

using namespace download;

using FpgaEndToEndTest = DownloadTest;

// The flash and the place of the last page, and what that page held when the pass was heard.
sim::SerialFlash* watchedFlash = nullptr;
size_t lastPageAt = 0, lastPageLength = 0;
sim::Bytes lastPageAtPass;

void WINAPI ReadLastPageAtPass(const uint8_t* message, int32_t length, uint32_t seconds, uint32_t microseconds) {
    if (length >= 22 && message[14] == 0x0F && message[15] == 0x00 && message[18] == 6 && watchedFlash)
        lastPageAtPass = watchedFlash->Contents(lastPageAt, lastPageLength);
    CallbackRecorder::Callback(message, length, seconds, microseconds);
}

TEST_F(FpgaEndToEndTest, WholeDownloadLeavesTheBitReversedWindowInTheFlash) {
    // A header, then the data: a run of 16 bytes 0xFF and 3000 bytes of pattern, 0xFF up to the end
    // run at 0xE0000 (3584 pages, the last one 250 bytes).
    Bytes file = {0x55, 0xAA, 0x55, 0xAA, 0x01, 0x02};
    file.insert(file.end(), 16, 0xFF);
    for (size_t i = 0; i < 3000; ++i) file.push_back(uint8_t(i * 29 + 3));
    file.resize(0xE0000 + 256, 0xFF);
    const Bytes window(file.begin() + 6, file.begin() + 0xE0000);
    constexpr uint16_t kPages = 3584;
    const std::wstring path = WriteTempFile(file);

    // The part is busy for 5 ms after each page: a write enable sent meanwhile is ignored, and so
    // would be the page after it; the page's cells change only at the end of that time. The chip
    // erase is still busy when the minute ends: its polling runs out before it does, and the
    // download waits for its end before the first page.
    sim::SerialFlash::BusyTimes times;
    times.pageProgram = std::chrono::milliseconds(5);
    chip_.Flash().SetBusyTimes(times);
    chip_.Flash().Load(0, Bytes(window.size() + 8192, 0x00));
    chip_.Flash().SetEraseBusyReads(2500);
    watchedFlash = &chip_.Flash();
    lastPageAt = 256 * (kPages - 1);
    lastPageLength = 250;
    lastPageAtPass.clear();
    BrevixC_SYS_Init(&ReadLastPageAtPass, 0);
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(path.c_str(), 0), 1);
    const HostMessage ended = recorder_.WaitFor(
        [](const HostMessage& m) { return m.Type() == 0x0F00 && (Word(m, 18) == 6 || Word(m, 18) == 1); },
        120s + 10 * support::kPatience);
    watchedFlash = nullptr;
    ASSERT_FALSE(ended.bytes.empty());
    ASSERT_EQ(Word(ended, 18), 6) << "passed";

    // The messages: a minute of erasing, progress below 100, then finished and passed.
    const auto messages = recorder_.OfType(0x0F00);
    ASSERT_GE(messages.size(), 63u);
    for (size_t i = 0; i < 60; ++i) {
        EXPECT_EQ(Word(messages[i], 18), 4) << i;
        EXPECT_EQ(Word(messages[i], 20), 0) << i;
        if (i > 0) {
            EXPECT_GE(messages[i].at - messages[i - 1].at, 900ms) << "one a second: " << i;
        }
    }
    EXPECT_GE(messages[59].at - messages[0].at, 58s);
    for (size_t i = 60; i + 2 < messages.size(); ++i) {
        EXPECT_EQ(Word(messages[i], 18), 2) << i;
        EXPECT_LT(Word(messages[i], 20), 100) << i;
    }
    EXPECT_EQ(Word(messages[messages.size() - 2], 18), 0);
    EXPECT_EQ(Word(messages[messages.size() - 2], 20), 100);
    EXPECT_EQ(Word(messages.back(), 18), 6);
    EXPECT_EQ(Word(messages.back(), 20), 100);
    for (const HostMessage& m : messages) {
        EXPECT_EQ(m.bytes.size(), 60u);
        EXPECT_EQ(m.thread, messages[0].thread);
        EXPECT_EQ(m.stampSeconds, 0u);
    }
    EXPECT_NE(messages[0].thread, GetCurrentThreadId());

    // The flash: the window bit-reversed from address 0, erased behind it.
    Bytes expected;
    for (uint8_t b : window) expected.push_back(Reversed(b));
    EXPECT_EQ(chip_.Flash().Contents(0, expected.size()), expected);
    EXPECT_EQ(chip_.Flash().Contents(expected.size(), 8192), Bytes(8192, 0xFF));
    EXPECT_EQ(chip_.Flash().PagePrograms(), kPages);
    EXPECT_EQ(lastPageAtPass, Bytes(expected.end() - 250, expected.end())) << "the last page was in when the pass came";

    // The transactions: the chip erase and its polls, the status read after the minute until the
    // erase has ended, the first page read, then for each page in order the write enable, the program, the status read
    // until the part is idle and the page read back; after the last, status reads until it has ended.
    const auto blocks = Transactions();
    size_t at = 0;
    while (at < blocks.size() && Command(blocks[at]) != Bytes{0xC7}) ++at;
    ASSERT_LT(at, blocks.size());
    EXPECT_EQ(Command(blocks[at - 1]), Bytes{0x06});
    // The erase's polls and the reads after the minute run together; then the first page is read:
    // an erase that ended left it blank.
    ASSERT_EQ(Command(blocks[at + 1]), Bytes{0x05});
    while (at + 1 < blocks.size() && Command(blocks[at + 1]) == Bytes{0x05}) ++at;
    ASSERT_EQ(Command(blocks[++at]), (Bytes{0x03, 0, 0, 0})) << "the first page's blank check";
    for (uint16_t page = 0; page < kPages; ++page) {
        ASSERT_LT(at + 4, blocks.size());
        ASSERT_EQ(Command(blocks[++at]), Bytes{0x06}) << page;
        const Bytes& program = blocks[++at];
        ASSERT_EQ(Command(program), (Bytes{0x02, uint8_t(page >> 8), uint8_t(page), 0})) << page;
        const size_t length = page + 1 < kPages ? 256 : 250;
        ASSERT_EQ(Bytes(program.begin() + 28, program.end()),
                  Bytes(expected.begin() + 256 * page, expected.begin() + 256 * page + length))
            << page;
        ASSERT_EQ(Command(blocks[++at]), Bytes{0x05}) << page;
        while (at + 1 < blocks.size() && Command(blocks[at + 1]) == Bytes{0x05}) ++at;
        ASSERT_LT(at + 1, blocks.size());
        const Bytes& read = blocks[++at];
        ASSERT_EQ(Command(read), (Bytes{0x03, uint8_t(page >> 8), uint8_t(page), 0})) << page << ": read back";
        ASSERT_EQ(read[16] | read[17] << 8, int(length)) << page;
    }
    ASSERT_LT(at + 1, blocks.size()) << "the status is read after the last page";
    while (at + 1 < blocks.size() && Command(blocks[at + 1]) == Bytes{0x05}) ++at;
    EXPECT_EQ(at + 1, blocks.size()) << "nothing but status reads after the last page";
}

}  // namespace
