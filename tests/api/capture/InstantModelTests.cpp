// Instant forwarding against a simulated tester of the machine id this program is built for
// (BREVIX_CAPTURE_MACHINE_ID): each model's wrap has its own layout, and the 0x0201 records give the
// frame's own wire length and bytes, never the wrap's padding.

#include "BrevixCCapture.h"
#include "device/DeviceBench.h"
#include "sim/CaptureEngine.h"

#include <cstring>
#include <memory>

namespace {

using bench::Bytes;
using bench::Get32;

std::unique_ptr<sim::CaptureEngine> engine;

const int registered = (bench::Register(BREVIX_CAPTURE_MACHINE_ID,
                                        [] {
                                            engine = std::make_unique<sim::CaptureEngine>(*bench::The().tester,
                                                                                          BREVIX_CAPTURE_MACHINE_ID);
                                        }),
                        0);

class InstantModelTest : public bench::DeviceTest {
protected:
    void SetUp() override {
        bench::DeviceTest::SetUp();
        ASSERT_EQ(BrevixC_SYS_ChangeToPGMode(), 1);
        support::CallbackRecorder::Instance().Clear();
    }
    void TearDown() override { BrevixC_CancelRxCapture(255); }
};

// The record of a 0x0201 message, with the bytes it pointed at (copied in the callback by nobody:
// only the words are kept).
BrevixC_PKTCAP_Content_S RecordOf(const support::HostMessage& message) {
    BrevixC_PKTCAP_Content_S record;
    std::memcpy(&record, message.bytes.data() + 18, sizeof record);
    record.data = nullptr;
    return record;
}

TEST_F(InstantModelTest, ForwardedFramesGiveTheirWireLengthPortAndStampByTheModelsWrap) {
    ASSERT_EQ(BrevixC_StartRxCapture(1, 1, 0), 1);
    ASSERT_TRUE(support::Eventually([] { return engine->Running(1); }));
    // Frames of 80 bytes, then a runt of 20 whose wrap the tester pads to 60 bytes.
    engine->ReceiveNumbered(1, 500, 3, 80);
    engine->ReceiveNumbered(1, 503, 1, 20);
    std::vector<support::HostMessage> frames;
    ASSERT_TRUE(support::Eventually([&] { return (frames = bench::Messages(0x0201)).size() == 4; }));
    for (uint32_t i = 0; i < 4; ++i) {
        const BrevixC_PKTCAP_Content_S record = RecordOf(frames[i]);
        const uint32_t length = i < 3 ? 80 : 20;
        EXPECT_EQ(bench::Le16(frames[i].bytes, 16), 1) << i;
        EXPECT_EQ(record.wireLength, length) << i;
        EXPECT_EQ(record.length, length) << i << ": the bytes held, the padding left out";
        EXPECT_EQ(record.port, 1u) << i;
        EXPECT_EQ(record.header0, engine->StampOf(1, i)) << i;
    }
    ASSERT_EQ(BrevixC_StopRxCapture(1), 1);
}

}  // namespace
