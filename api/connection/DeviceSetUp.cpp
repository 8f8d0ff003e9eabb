/*
 * Brings the tester to its connection state and records when that is done. The host's register,
 * port, Tx and capture images are reset first; then the PHY control word and a fixed set of
 * register pairs are written, the counters are cleared, and the shadow, port switch, PHY and SDFR
 * words are written from the updated images. After a pumped wait the completion flag is set; the
 * receive thread reads it through SetUpComplete. ReadBackSetUp compares the tester's SDFR and
 * capture option words with the images to tell whether the tester still holds that state.
 */
#include "connection/DeviceSetUp.h"

#include "BrevixCAPI.h"
#include "capture/Capture.h"
#include "connection/DeviceState.h"
#include "counters/Counters.h"
#include "ports/PortImages.h"
#include "ports/PortMaps.h"
#include "protocol/RegisterImages.h"
#include "protocol/RegisterMap.h"
#include "runtime/PumpWait.h"
#include "tx/Tx.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

namespace capi {
namespace {

// Cleared and set by the set-up on the connecting thread; read by the receive thread.
std::atomic<bool> setUpComplete{false};

// Builds a mask from bit numbers, for example Bits({16, 17}) is 0x30000.
constexpr uint32_t Bits(std::initializer_list<int> bits) {
    uint32_t mask = 0;
    for (int bit : bits) mask |= 1u << bit;
    return mask;
}

}  // namespace

bool SetUpComplete() { return setUpComplete; }

int DeviceSetUp() {
    // Cleared before any write, so the receive thread sees the set-up as not done for its whole
    // length, including when a failed write returns 0.
    setUpComplete = false;
    const bool secondMap = UsesSecondMap();
    RegisterImages::Instance().Update([](RegisterImageSet& images) {
        images = RegisterImageSet{};
        // Both ports' port words start with every bit below bit 31 set.
        images.portWord[0] = images.portWord[1] = 0x7FFFFFFF;
    });
    ResetPortImages();
    ResetTxImages();
    ResetCaptureWords();

    // Update hands back the lambda's value, here the freshly reset PHY image of the register map
    // the machine uses.
    const uint32_t phyControl = RegisterImages::Instance().Update(
        [secondMap](RegisterImageSet& images) { return secondMap ? images.phyControl2 : images.phyControl1; });
    const uint32_t phyPair[2] = {reg::kPhyControl, phyControl};
    BVT_GenW(1, phyPair);

    const uint32_t fixed[10] = {reg::kHostSwitch,       0x101,      reg::kCaptureRunWord, 0x40000000,
                                reg::kCaptureRunWord + kPortStride, 0x40000000, reg::kTinyGapFirstMap, 0,
                                reg::kSharedTxCommand, 0x04040000};
    // The count is of address/value pairs, 5 in these 10 words; a failed write returns before the
    // counters are cleared.
    if (!BVT_GenW(5, fixed)) return 0;

    ClearPortCounters(0);
    ClearPortCounters(1);
    ClearPortStreamCounters(0);
    ClearPortStreamCounters(1);
    ClearCounterBlocks();

    uint32_t pairs[14];
    RegisterImages::Instance().Update([&](RegisterImageSet& images) {
        // Bit 31 of the shadow control image is cleared and bit 30 set.
        images.shadowControl = (images.shadowControl & ~Bits({31})) | Bits({30});
        images.portSwitch &= ~Bits({16, 17});
        uint32_t phy;
        if (secondMap) {
            // The second map also clears bits 17, 18, 1 and 2, which the first map sets together
            // with the rest.
            images.phyControl2 = (images.phyControl2 | Bits({19, 16, 3, 0})) & ~Bits({17, 18, 1, 2});
            phy = images.phyControl2;
        } else {
            images.phyControl1 |= Bits({19, 18, 16, 3, 2, 0});
            phy = images.phyControl1;
        }
        for (int port = 0; port < 2; ++port) {
            images.sdfrWordA[port] = 0xFFFF;
            images.sdfrWordB[port] = 31;
        }
        // The pairs are copied out under the images' lock so the write below is sent outside it,
        // with the same values the images now hold.
        const uint32_t values[14] = {reg::kShadowControl, images.shadowControl, reg::kPortSwitch, images.portSwitch,
                                     reg::kPhyControl, phy, reg::kSdfrWordA, 0xFFFF,
                                     reg::kSdfrWordB, 31, reg::kSdfrWordA + kPortStride, 0xFFFF,
                                     reg::kSdfrWordB + kPortStride, 31};
        std::copy(values, values + 14, pairs);
    });
    if (!BVT_GenW(7, pairs)) return 0;
    // A test run may give this second fewer milliseconds (BREVIX_START_SECOND_MS).
    PumpWait(SecondMs("BREVIX_START_SECOND_MS"));
    setUpComplete = true;
    return 1;
}

int ReadBackSetUp() {
    // Without a finished set-up there is nothing to compare against.
    if (!setUpComplete) return -1;
    // NIC mode: bit 7 of the capture options word.
    constexpr uint32_t kNicModeBit = 0x80;
    uint32_t words[4] = {reg::kSdfrWordB, reg::kSdfrWordB + kPortStride, reg::kCaptureOptions,
                         reg::kCaptureOptions + kPortStride};
    uint32_t sdfr[2] = {}, options[2] = {};
    // The images are taken under their lock before the read.
    RegisterImages::Instance().Update([&](RegisterImageSet& images) {
        for (int port = 0; port < 2; ++port) {
            sdfr[port] = images.sdfrWordB[port];
            options[port] = images.captureOptions[port];
        }
    });
    // After the read, words holds the four values in the order of the addresses.
    if (!BVT_GenR(4, words)) return -1;
    bool held = words[0] == sdfr[0] && words[1] == sdfr[1];
    // The set-up leaves the options words as the tester had them (a program before may have left
    // a port in NIC mode): only a NIC mode this connection put on a port must still be there.
    for (int port = 0; port < 2; ++port) {
        // With an options image of 0x80 and a tester reading 0x00 the set-up is not held; an image
        // of 0x00 with the tester at 0x80 still counts as held.
        if ((options[port] & kNicModeBit) != 0 && (words[2 + port] & kNicModeBit) == 0) held = false;
    }
    return held ? 1 : 0;
}

}  // namespace capi
