// The USB-Ethernet adapter goes away in the middle of a download through the DLL: the pages
// already written stay, the page that cannot be written ends the download with its failure
// message, and the worker ends. The erase wait's seconds are short.

#include "fpga/FpgaDownloadFixture.h"
#include "support/Environment.h"

namespace {

using namespace download;

class FpgaDeviceLossTest : public DownloadTest {
protected:
    // The adapter is back for the fixture's shutdown of the flash layer.
    void TearDown() override {
        recorder_.Unblock();
        chip_.SetPresent(true);
        DownloadTest::TearDown();
    }
};

TEST_F(FpgaDeviceLossTest, AdapterLostWhileProgrammingEndsTheDownloadWithAFailure) {
    // A header, a run of 16 bytes 0xFF, 3000 bytes of pattern and 0xFF up to the end run at 0xE0000.
    Bytes file = {'P', 'O', 'F', 0x07};
    file.insert(file.end(), 16, 0xFF);
    for (size_t i = 0; i < 3000; ++i) file.push_back(uint8_t(i * 31 + 9));
    file.resize(0xE0000 + 256, 0xFF);
    const support::ShortEraseSeconds shortSeconds;
    // The worker is held in its report of the first second, so that the loss is counted from there
    // however short the seconds and however late this thread runs.
    recorder_.Block(0x0F00);
    ASSERT_EQ(BrevixC_SYS_DownloadFPGAW(WriteTempFile(file).c_str(), 0), 1);
    // The chip erase is done once the first second of the erase wait is reported. After the minute
    // the status is read once, and each page costs four I/O controls (write enable, program, status
    // read, read back): three pages go in before the adapter is gone.
    const HostMessage erasing =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 4, 0); }, support::kPatience);
    chip_.LoseAfter(1 + 3 * 4);
    recorder_.Unblock();
    ASSERT_FALSE(erasing.bytes.empty());
    HANDLE worker = OpenThread(SYNCHRONIZE, FALSE, erasing.thread);
    ASSERT_NE(worker, nullptr);

    const HostMessage failed =
        recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 1, 0); }, support::kPatience);
    ASSERT_FALSE(failed.bytes.empty()) << "the download failed instead of waiting for the adapter";
    EXPECT_EQ(failed.thread, erasing.thread);
    EXPECT_EQ(WaitForSingleObject(worker, DWORD(support::kPatience.count())), WAIT_OBJECT_0) << "the worker ended";
    CloseHandle(worker);
    EXPECT_FALSE(chip_.Present());
    for (const HostMessage& m : recorder_.OfType(0x0F00)) {
        EXPECT_NE(Word(m, 18), 0) << "no programming-finished message";
        EXPECT_NE(Word(m, 18), 6) << "no passed message";
    }

    // The three pages written before the loss, bit-reversed, and nothing behind them.
    Bytes written;
    for (size_t i = 4; i < 4 + 3 * 256; ++i) written.push_back(Reversed(file[i]));
    EXPECT_EQ(chip_.Flash().Contents(0, written.size()), written);
    EXPECT_EQ(chip_.Flash().Contents(written.size(), 256), Bytes(256, 0xFF));
}

}  // namespace
