// The flash layer's wait for the end of a chip erase, against the simulated chip driver: bounded in
// time whatever the number of reads, and ended by a stop.

#include "serialflash/FlashLayer.h"
#include "sim/ChipDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

using capi::FlashLayer;
using spiflash::EraseStatus;
using Clock = std::chrono::steady_clock;

class EraseWaitTest : public testing::Test {
protected:
    void SetUp() override {
        host_.Start();
        host_.Attach();
        sim::SerialFlash::BusyTimes quickErase;
        quickErase.chipErase = {};
        chip_.Flash().SetBusyTimes(quickErase);
        ASSERT_TRUE(flash_.Init());
    }
    void TearDown() override { flash_.Shutdown(); }

    // The status reads sent since the log was cleared.
    size_t StatusReads() const {
        size_t reads = 0;
        for (const sim::DriverCall& call : host_.Calls())
            reads += call.kind == sim::DriverCall::Kind::IoControl && call.code == sim::ChipDriver::kSpiTransaction &&
                     call.input.size() > 24 && call.input[24] == 0x05;
        return reads;
    }

    sim::DriverHost host_;
    sim::ChipDriver chip_{host_};
    FlashLayer& flash_ = FlashLayer::Instance();
};

TEST_F(EraseWaitTest, AnEraseThatEndsIsWaitedForAndOneThatStaysBusyIsGivenUpAtItsBoundInTime) {
    chip_.Flash().SetEraseBusyReads(40);
    ASSERT_EQ(flash_.StartChipErase(), spiflash::EraseStart::Sent);
    host_.ClearCalls();
    EXPECT_EQ(flash_.WaitForEraseEnd(60000), EraseStatus::Finished);
    EXPECT_EQ(StatusReads(), 41u) << "read until the part was idle";

    // Busy for more reads than the bound allows at any pace: the bound is the time.
    chip_.Flash().SetEraseBusyReads(std::numeric_limits<size_t>::max());
    ASSERT_EQ(flash_.StartChipErase(), spiflash::EraseStart::Sent);
    host_.ClearCalls();
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(flash_.WaitForEraseEnd(700), EraseStatus::Busy);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(690));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_GT(StatusReads(), 1u);

    // A stop ends the wait at its next read.
    host_.ClearCalls();
    EXPECT_EQ(flash_.WaitForEraseEnd(60000, [] { return true; }), EraseStatus::Busy);
    EXPECT_EQ(StatusReads(), 1u);
    chip_.Flash().SetEraseBusyReads(0);
}

// A status of 3 is a part still erasing with its write enable latched (a real part reads so for as
// long as its chip erase runs): the wait goes on to its bound.
TEST_F(EraseWaitTest, AStatusOfThreeIsStillBusyUntilTheBound) {
    chip_.Flash().SetEraseFault(sim::SerialFlash::EraseFault::NeverEnds);
    ASSERT_EQ(flash_.StartChipErase(), spiflash::EraseStart::Sent);
    host_.ClearCalls();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(flash_.WaitForEraseEnd(700), EraseStatus::Busy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(690));
    EXPECT_GT(StatusReads(), 1u);
}

}  // namespace
