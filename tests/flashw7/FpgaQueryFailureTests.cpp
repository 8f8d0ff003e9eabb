// A WMI service that fails queries of the command class while the pages are programmed.

#include "DownloadFixture.h"
#include "support/Waiting.h"

namespace {

using namespace win7test;

constexpr wchar_t kCommandClass[] = L"AX88172ASpiSendCommand_OID";
// The boxes of one transaction whose query failed.
const Boxes kOneFailure{{L"WMI ExecQuery failed\r\n", L"Driver API"}, {L"WmiSpiSendCmd return false", L"Error"}};

// One failed query fails one transaction with its boxes, and the download goes on.
class FailedQueryTest : public FpgaDownloadTest {
protected:
    // After `pages` pages, the queries of the command class let `after` through and fail `count`.
    void FailQueriesAfterPages(size_t pages, size_t after, size_t count) {
        window_.OnMessage([this, pages, after, count, seen = size_t(0)](const Progress& p) mutable {
            if (p.phase == 1 && ++seen == pages) chip_.FailQueries(kCommandClass, after, count);
        });
    }
    // The flash holds the image's data from the data start on (22 in these files) in bit order.
    void ExpectImageWhole(const Bytes& file) {
        const Bytes stored = chip_.Flash().Contents(16, file.size() - 22);
        for (size_t i = 0; i < stored.size(); ++i) ASSERT_EQ(stored[i], Reversed(file[22 + i])) << i;
    }
    // Page 100's query number `after` (from 0) of the command class fails once: the download of
    // `file` still passes, with the boxes of that one failure.
    void DownloadFailingOneQuery(size_t after, const Bytes& file) {
        FailQueriesAfterPages(100, after, 1);
        EXPECT_TRUE(Download(file));
        ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
        EXPECT_EQ(TextsAndCaptions(boxes_), kOneFailure);
    }
    // What an erase that never went out leaves: the old image, no page programmed, and no phase
    // told to the host (there was no erase to tell of).
    void ExpectTheOldImageUntouched(const Bytes& old) {
        EXPECT_EQ(chip_.Flash().Erases(), 0u);
        EXPECT_TRUE(ProgrammedPages(host_.Calls()).empty());
        EXPECT_EQ(chip_.Flash().Contents(0, old.size()), old);
        EXPECT_TRUE(window_.Messages().empty()) << "no phase: the host is not told of an erase that did not go out";
    }
    size_t FailedQueries() const {
        const std::vector<sim::DriverCall> calls = host_.Calls();
        return size_t(std::count_if(calls.begin(), calls.end(), [](const sim::DriverCall& call) {
            return call.kind == sim::DriverCall::Kind::WmiQuery && call.result != 0;
        }));
    }
};

// The failed query is page 100's write enable: tried again, the page is programmed in its turn.
TEST_F(FailedQueryTest, AWriteEnableWhoseQueryFailedIsTriedAgainAndTheImageIsWhole) {
    const Bytes file = PofImage(50000);
    ASSERT_NO_FATAL_FAILURE(DownloadFailingOneQuery(0, file));
    EXPECT_EQ(FailedQueries(), 1u);
    EXPECT_EQ(window_.Phase(1).size(), 5000u);
    EXPECT_EQ(ProgrammedPages(host_.Calls()).size(), 5000u);
    EXPECT_EQ(VerifyPasses(), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectImageWhole(file));
}

// The failed query is page 100's program itself: the page stays erased, the verification finds it
// and the second pass programs it.
TEST_F(FailedQueryTest, APageWhoseProgramQueryFailedIsProgrammedAgainAfterTheVerification) {
    const Bytes file = PofImage(50000);
    ASSERT_NO_FATAL_FAILURE(DownloadFailingOneQuery(1, file));
    const std::vector<int> pages = ProgrammedPages(host_.Calls());
    EXPECT_EQ(std::count(pages.begin(), pages.end(), 100), 1) << "the failed program reached no chip";
    EXPECT_EQ(pages.size(), 5000u);
    EXPECT_EQ(pages.back(), 100) << "programmed again after the first pass";
    EXPECT_EQ(VerifyPasses(), 2);
    EXPECT_EQ(window_.Messages().back().phase, 5u);
    ASSERT_NO_FATAL_FAILURE(ExpectImageWhole(file));
}

// The erase's write enable whose query failed is tried again, as a page's is: the flash, which
// held an old image, is erased and holds the new one whole. The download's queries of the command
// class: the status read before the erase, then the erase's write enable.
TEST_F(FailedQueryTest, TheErasesWriteEnableWhoseQueryFailedIsTriedAgain) {
    chip_.Flash().Load(0, Bytes(5000 * 256, 0x00));
    chip_.FailQueries(kCommandClass, 1, 1);
    const Bytes file = PofImage(50000);
    EXPECT_TRUE(Download(file));
    ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_), kOneFailure);
    EXPECT_EQ(chip_.Flash().Erases(), 1u);
    EXPECT_EQ(VerifyPasses(), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectImageWhole(file));
}

// The erase command itself did not go out: no page is programmed over the old image, which stays,
// and the download fails.
TEST_F(FailedQueryTest, AnEraseThatDidNotGoOutLeavesTheOldImageAndFails) {
    const Bytes old = PofImage(2000);
    chip_.Flash().Load(0, old);
    // The status read before the erase and its write enable go; the erase command's query fails.
    chip_.FailQueries(kCommandClass, 2, 1);
    EXPECT_FALSE(Download(PofImage(50000)));
    ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_), kOneFailure);
    ExpectTheOldImageUntouched(old);
}

// The erase's write enable fails on both its tries: the erase never goes out, so the download
// fails at once (no phase reported, no page programmed) and the old image stays.
TEST_F(FailedQueryTest, AnErasesWriteEnableThatFailsBothTriesLeavesTheOldImageAndFails) {
    const Bytes old = PofImage(2000);
    chip_.Flash().Load(0, old);
    // The status read before the erase goes; the write enable's query fails on both its tries.
    chip_.FailQueries(kCommandClass, 1, 2);
    EXPECT_FALSE(Download(PofImage(50000)));
    ASSERT_TRUE(boxes_.WaitForBoxes(4, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_), (Boxes{kOneFailure[0], kOneFailure[1], kOneFailure[0], kOneFailure[1]}));
    EXPECT_EQ(FailedQueries(), 2u);
    ExpectTheOldImageUntouched(old);
}

// The erase command reached the adapter, but its transaction reported failure: the part erases all
// the same, so the host is told of the erase (the flash no longer holds its old image) before the
// download fails, with no page programmed.
TEST_F(FailedQueryTest, AnEraseWhoseTransactionFailedAfterItWentOutIsToldAndFails) {
    chip_.Flash().Load(0, PofImage(2000));
    chip_.FailStatusOf(0xC7, 1);
    EXPECT_FALSE(Download(PofImage(50000)));
    ASSERT_TRUE(boxes_.WaitForBoxes(1, support::kPatience));
    EXPECT_EQ(boxes_.Boxes()[0].text, L"SPI_STATUS_FAILED return false");
    EXPECT_EQ(chip_.Flash().Erases(), 1u) << "the command ran in the part";
    EXPECT_TRUE(ProgrammedPages(host_.Calls()).empty());
    const std::vector<Progress> told = window_.Messages();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].phase, 0u);
    EXPECT_EQ(told[0].value, 0u);
}

// Queries that keep failing are an adapter gone: the write enable's second try ends the download,
// with the boxes of the two tries and no page after.
TEST_F(FailedQueryTest, QueriesThatKeepFailingEndTheDownloadAtTheSecondFailure) {
    FailQueriesAfterPages(100, 0, 1000000);
    EXPECT_FALSE(Download(PofImage(50000)));
    ASSERT_TRUE(boxes_.WaitForBoxes(4, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_), (Boxes{kOneFailure[0], kOneFailure[1], kOneFailure[0], kOneFailure[1]}));
    EXPECT_EQ(FailedQueries(), 2u);
    EXPECT_EQ(window_.Phase(1).size(), 100u);
    EXPECT_EQ(ProgrammedPages(host_.Calls()).size(), 100u);
}

}  // namespace
