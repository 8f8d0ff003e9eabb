// usb_command_bench: what the library adds to a plain command's round trip over mpusbapi (the old
// firmware's driver, where every read costs at least its bound). Against a simulated unit, 1000
// commands through the library (the mini-testers' attenuation and DHCP status reads, in turns: a
// host's usual mix of codes, each answered once) and the same 1000 request packets, each followed
// by the read of its reply, through mpusbapi.dll alone; timed in turns, five runs each, and each
// side's best run compared. Neither command has a fixed wait of the protocol: the figure is the
// channel's own. Runs, as usb_download_bench, on one CPU with wineserver (`scripts/bench`).

#include "BrevixCUsb.h"
#include "bench/MpusbPipes.h"
#include "bench/Timing.h"
#include "sim/UsbUnit.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::Clock;
using bench::SecondsSince;

constexpr int kCommands = 1000;
constexpr int kRunsEach = 5;
constexpr uint8_t kCodes[2] = {52, 66};  // attenuation, DHCP status

double Library(bool* answered) {
    if (BrevixH_SYS_SetDeviceType(4) != 1 || BrevixH_SYS_ConnectToDevice() != 1) return -1;
    // The first request after an open empties the channel of what came before it: not timed.
    uint16_t attenuation = 0;
    uint8_t status[2] = {};
    Quillet_GetDHCPTestStatus(status);
    const auto start = Clock::now();
    for (int i = 0; i < kCommands; ++i) {
        const int result = i % 2 ? Quillet_GetDHCPTestStatus(status) : Quillet_GetWlanAttenuation(&attenuation);
        *answered = *answered && result == 1;
    }
    const double seconds = SecondsSince(start);
    BrevixH_SYS_TerminateProcess();
    return seconds;
}

double MpusbAlone(bool* answered) {
    bench::MpusbPipes pipes;
    const auto start = Clock::now();
    for (int i = 0; i < kCommands; ++i) {
        uint8_t packet[64] = {kCodes[i % 2]};
        DWORD moved = 0;
        pipes.Write(packet, 64, &moved, 1000);
        *answered = *answered && pipes.Read(packet, 64, &moved, 1000) && moved == 64 && packet[0] == kCodes[i % 2];
    }
    return SecondsSince(start);
}

}  // namespace

int main() {
    sim::DriverHost host;
    host.Start();
    host.Attach();
    sim::UsbTopology usb(host);
    sim::UsbUnit unit(host, usb, usb.AddHostController(0, 2), 1, sim::UsbModel::BrevixH, sim::UsbTransport::Mpusb);
    double library = 1e300, alone = 1e300;
    bool answered = true;
    for (int run = 0; run < kRunsEach; ++run) {
        const double seconds = Library(&answered);
        library = std::min(library, seconds > 0 ? seconds : 1e300);
        alone = std::min(alone, MpusbAlone(&answered));
    }
    std::printf("MPUSB %d commands of two codes in turns: library %.3f s (%.2f ms each), transport alone %.3f s, "
                "ratio %.2f (best of %d runs each, in turns)%s\n",
                kCommands, library, library * 1000 / kCommands, alone, library / alone, kRunsEach,
                answered ? "" : " (a command went unanswered!)");
    return answered ? 0 : 1;
}
