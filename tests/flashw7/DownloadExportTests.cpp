// BrevixT_SYS_DownloadFPGAW7 on files it must refuse: the boxes, and a flash left as it was.

#include "BrevixTWin7.h"
#include "Win7Fixture.h"
#include "support/LongFile.h"
#include "support/Waiting.h"

#include <chrono>

namespace {

using namespace win7test;

class DownloadExportTest : public testing::Test {
protected:
    void SetUp() override {
        host_.Start();
        host_.Attach();
        ASSERT_TRUE(BrevixT_EEProm_Init_Win7());
        // Three known bytes at address 0 that every test checks at its end: an erase or program by
        // a refused download would change them.
        chip_.Flash().Load(0, {0x12, 0x34, 0x56});
        // Init's own WMI calls are dropped, so CallCount counts only what the download sends.
        host_.ClearCalls();
    }
    void TearDown() override { BrevixT_EEProm_Shutdown_Win7(); }

    sim::DriverHost host_;
    sim::ChipDriver chip_{host_};
    support::BoxWatcher boxes_;
    TempFiles files_;
};

TEST_F(DownloadExportTest, MissingFileIsRefusedWithANote) {
    // A path into a folder that does not exist and a null path both fail at opening, each with its
    // own box, and neither reaches the driver.
    EXPECT_FALSE(BrevixT_SYS_DownloadFPGAW7(L"C:\\no such folder\\image.pof"));
    EXPECT_FALSE(BrevixT_SYS_DownloadFPGAW7(nullptr));
    ASSERT_TRUE(boxes_.WaitForBoxes(2, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_),
              (Boxes{{L"Can not open FPGA file!", L"Note"}, {L"Can not open FPGA file!", L"Note"}}));
    EXPECT_EQ(host_.CallCount(), 0u);
}

TEST_F(DownloadExportTest, WithoutAConnectionItIsRefusedWithOneBox) {
    // Closes the connection SetUp opened, so the download runs without one; TearDown's shutdown
    // then runs on a connection already closed.
    BrevixT_EEProm_Shutdown_Win7();
    host_.ClearCalls();
    // Boxes shown before the download are counted out, so only the download's own box is compared.
    const size_t before = boxes_.Boxes().size();
    EXPECT_FALSE(BrevixT_SYS_DownloadFPGAW7(files_.Write(PofImage(1000)).c_str()));
    ASSERT_TRUE(boxes_.WaitForBoxes(before + 1, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_, before), (Boxes{{L"Services return false", L"Error"}}));
    EXPECT_EQ(host_.CallCount(), 0u) << "nothing reached the driver";
    EXPECT_EQ(chip_.Flash().Contents(0, 3), (Bytes{0x12, 0x34, 0x56}));
}

TEST_F(DownloadExportTest, BadOrShortFileErasesNothing) {
    Bytes neighbour = PofImage(1000);
    neighbour[2] = 'E';  // "POE"
    Bytes emptyWindow = {'P', 'O', 'F'};  // the mark, and no data behind it
    // The mark and 0x11 filler up to 0xE0000, then 256 bytes of 0xFF from there: the window at
    // 0xE0000 holds only 0xFF.
    emptyWindow.resize(0xE0000, 0x11);
    emptyWindow.resize(0xE0000 + 256, 0xFF);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"another mark", neighbour},
        {"shorter than its mark", {'P', 'O'}},
        {"empty", {}},
        {"no data in the window", emptyWindow},
    };
    // All cases share one fixture, so each counts boxes from its own start and checks that the
    // flash still holds SetUp's bytes.
    for (const auto& c : cases) {
        const size_t before = boxes_.Boxes().size();
        EXPECT_FALSE(BrevixT_SYS_DownloadFPGAW7(files_.Write(c.file).c_str())) << c.name;
        ASSERT_TRUE(boxes_.WaitForBoxes(before + 1, support::kPatience)) << c.name;
        EXPECT_EQ(TextsAndCaptions(boxes_, before), (Boxes{{L"POF format error!", L"Error"}})) << c.name;
        EXPECT_EQ(host_.CallCount(), 0u) << c.name;
        EXPECT_EQ(chip_.Flash().Contents(0, 3), (Bytes{0x12, 0x34, 0x56})) << c.name;
    }
}

// A file far longer than any image that starts as a whole one is refused with the format box, read
// no further than an image's length, before anything reaches the driver.
TEST_F(DownloadExportTest, AFileLongerThanAnyImageErasesNothing) {
    const std::wstring huge = files_.Write(PofImage(5000));
    // A whole 5000-byte image, then the file is grown to kGigabytes, so only its length is wrong.
    ASSERT_TRUE(support::ExtendFile(huge, support::kGigabytes));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(BrevixT_SYS_DownloadFPGAW7(huge.c_str()));
    // Twenty seconds bounds the call, which reading the whole grown file would exceed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "read no further than an image";
    ASSERT_TRUE(boxes_.WaitForBoxes(1, support::kPatience));
    EXPECT_EQ(TextsAndCaptions(boxes_), (Boxes{{L"POF format error!", L"Error"}}));
    EXPECT_EQ(host_.CallCount(), 0u);
    EXPECT_EQ(chip_.Flash().Contents(0, 3), (Bytes{0x12, 0x34, 0x56}));
}

}  // namespace
