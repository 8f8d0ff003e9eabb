// Whole downloads through the DLL against a flash that does not take everything it is sent: a page
// the part drops without going busy, and a chip erase that never ends or that the part ignored. A pass must mean that
// the whole window is in the flash, and a failure that no page went over an erase that did not
// happen. The erase wait's seconds are short; the 25 s that the erase is given past its minute
// are the tick count's own.

#include "fpga/FpgaDownloadFixture.h"
#include "support/Environment.h"

#include <algorithm>
#include <limits>

namespace {

using namespace download;

// The window of a PofImage(5000): 3584 pages, the last one 250 bytes.
constexpr size_t kPages = 3584;
constexpr uint16_t kDroppedPage = 7;
// The tries the download gives a page.
constexpr int kPageAttempts = 10;

class FpgaReadBackTest : public DownloadTest {
protected:
    void TearDown() override {
        chip_.Flash().IgnoreWriteEnables(false);
        DownloadTest::TearDown();
    }

    // Starts the download of the file and waits for its last word: the pass or the failure.
    HostMessage DownloadToItsEnd(const Bytes& file) {
        if (BrevixC_SYS_DownloadFPGAW(WriteTempFile(file).c_str(), 0) != 1) return {};
        return recorder_.WaitFor([](const HostMessage& m) { return IsStatus(m, 6, 100) || IsStatus(m, 1, 0); },
                                 120s + 10 * support::kPatience);
    }

    // The page of each program transaction sent, in order.
    std::vector<int> ProgrammedPages() const {
        std::vector<int> pages;
        for (const Bytes& block : Transactions()) {
            const Bytes command = Command(block);
            if (command.size() == 4 && command[0] == 0x02) pages.push_back(command[1] << 8 | command[2]);
        }
        return pages;
    }

    size_t Heard(uint16_t status) const {
        const auto messages = recorder_.OfType(0x0F00);
        return size_t(std::count_if(messages.begin(), messages.end(),
                                    [status](const HostMessage& m) { return Word(m, 18) == status; }));
    }

    // The download failed with no progress and no page programmed: the old image is whole.
    void ExpectFailedOverTheOldImage(const HostMessage& end, const Bytes& old) {
        ASSERT_FALSE(end.bytes.empty()) << "the download ended within the bound";
        EXPECT_TRUE(IsStatus(end, 1, 0)) << "failed";
        EXPECT_EQ(Heard(2), 0u) << "no progress";
        EXPECT_TRUE(ProgrammedPages().empty());
        EXPECT_EQ(chip_.Flash().PagePrograms(), 0u);
        EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
    }

    // The image's window as the flash holds it.
    static Bytes Stored(const Bytes& file) {
        Bytes stored;
        for (uint8_t b : support::PofWindow(file)) stored.push_back(Reversed(b));
        return stored;
    }

    const support::ShortEraseSeconds shortSeconds_;
};

// The part drops the page's first program: the read-back finds it erased, the page goes again, and
// the download passes with the whole window in the flash.
TEST_F(FpgaReadBackTest, APageDroppedOnceIsProgrammedAgainAndTheWindowIsWhole) {
    const Bytes file = PofImage(5000);
    chip_.Flash().DropPagePrograms(kDroppedPage, 1);
    const HostMessage end = DownloadToItsEnd(file);
    ASSERT_FALSE(end.bytes.empty()) << "the download ended";
    EXPECT_TRUE(IsStatus(end, 6, 100)) << "passed";
    const Bytes stored = Stored(file);
    ASSERT_EQ(stored.size(), 256 * (kPages - 1) + 250);
    EXPECT_EQ(chip_.Flash().Contents(256 * kDroppedPage, 256),
              Bytes(stored.begin() + 256 * kDroppedPage, stored.begin() + 256 * (kDroppedPage + 1)));
    EXPECT_EQ(chip_.Flash().Contents(0, stored.size()), stored);
    const std::vector<int> pages = ProgrammedPages();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), kDroppedPage), 2) << "the dropped page went twice";
    EXPECT_EQ(pages.size(), kPages + 1);
    EXPECT_EQ(chip_.Flash().PagePrograms(), kPages);
}

// The part drops every program of the page: after its tries the download fails, with no pass and
// no page after it.
TEST_F(FpgaReadBackTest, APageDroppedOnEveryTryFailsTheDownload) {
    const Bytes file = PofImage(5000);
    chip_.Flash().DropPagePrograms(kDroppedPage, std::numeric_limits<size_t>::max());
    const HostMessage end = DownloadToItsEnd(file);
    ASSERT_FALSE(end.bytes.empty()) << "the download ended";
    EXPECT_TRUE(IsStatus(end, 1, 0)) << "failed";
    EXPECT_EQ(Heard(4), 60u) << "the erase minute's seconds, short as they are";
    EXPECT_EQ(Heard(6), 0u) << "no pass";
    EXPECT_EQ(Heard(0), 0u) << "no programming finished";
    const std::vector<int> pages = ProgrammedPages();
    EXPECT_EQ(std::count(pages.begin(), pages.end(), kDroppedPage), kPageAttempts);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back(), kDroppedPage) << "no page after it";
    const Bytes stored = Stored(file);
    EXPECT_EQ(chip_.Flash().Contents(0, 256 * kDroppedPage), Bytes(stored.begin(), stored.begin() + 256 * kDroppedPage));
    EXPECT_EQ(chip_.Flash().Contents(256 * kDroppedPage, 256), Bytes(256, 0xFF));
}

// The part's erase never ends (it reads 3, busy with its write enable latched, for good): after the
// minute and the 25 s past it the download fails, no page is programmed over the image the flash
// still holds, and no progress comes.
TEST_F(FpgaReadBackTest, AnEraseThatNeverEndsEndsTheDownloadWithNoPageProgrammed) {
    const Bytes old = PofImage(3000);
    chip_.Flash().Load(0, old);
    chip_.Flash().SetEraseFault(sim::SerialFlash::EraseFault::NeverEnds);
    ExpectFailedOverTheOldImage(DownloadToItsEnd(PofImage(5000)), old);
    const auto messages = recorder_.OfType(0x0F00);
    ASSERT_EQ(messages.size(), 61u) << "the minute of erasing, then the failure";
    // The library times the 25 s on its tick count, this on its own clock: a tick's grain apart.
    const auto pastTheMinute = messages.back().at - messages[59].at;
    EXPECT_GE(pastTheMinute, 25s - 50ms) << "the erase had its 25 s past the minute";
    EXPECT_LE(pastTheMinute, 25s + support::kPatience) << "and no more";
    EXPECT_EQ(Heard(4), 60u);
}

// The part never took the erase (its write enable not latched: the command is ignored and the
// status reads idle): the first page still holds the old image, so no page is programmed over it
// and the download fails.
TEST_F(FpgaReadBackTest, AnEraseThePartNeverTookLeavesTheOldImageAndFails) {
    const Bytes old = PofImage(3000);
    chip_.Flash().Load(0, old);
    chip_.Flash().IgnoreWriteEnables(true);
    ExpectFailedOverTheOldImage(DownloadToItsEnd(PofImage(5000)), old);
}

}  // namespace
