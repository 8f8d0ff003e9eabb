#pragma once
// What the test script tells the test executables about their surroundings.

#include <string>

namespace support {

// One veth pair of the test namespace: the host side (where the library under test opens its
// adapter) and the device side (where the simulator plays the tester).
struct VethPair {
    std::string hostInterface;
    std::string deviceInterface;
    unsigned char hostMac[6] = {};
};

// The pair CTest gave this test executable (resource "veth"), else the one in BREVIX_HOST_IF and
// BREVIX_DEVICE_IF. Fails the calling test when neither is set: network tests run only inside the
// namespace that scripts/test creates.
VethPair TestNetwork();

// The value of an environment variable, empty when unset.
std::string GetEnv(const char* name);

// Seconds of `ms` in the fixed waits that read the environment variable, while one lives.
class ShortSeconds {
public:
    ShortSeconds(const char* variable, int ms);
    ~ShortSeconds();
    ShortSeconds(const ShortSeconds&) = delete;
    ShortSeconds& operator=(const ShortSeconds&) = delete;

private:
    const char* variable_;
};

// The device API's FPGA download's erase wait (BREVIX_ERASE_SECOND_MS, read as each download
// starts): for a case about the pages or the end of a download rather than its minute.
struct ShortEraseSeconds : ShortSeconds {
    explicit ShortEraseSeconds(int ms = 10) : ShortSeconds("BREVIX_ERASE_SECOND_MS", ms) {}
};

// The connection's set-up wait and the program's start-up waits (BREVIX_START_SECOND_MS, read as
// each connection and start-up begins): for a case about something other than the start-up.
struct ShortStartSeconds : ShortSeconds {
    explicit ShortStartSeconds(int ms = 50) : ShortSeconds("BREVIX_START_SECOND_MS", ms) {}
};

// The device API's USB downloads' periods, the unit's own time and the pauses around it
// (BREVIX_USB_SECOND_MS, read as each download takes the channel).
struct ShortUsbSeconds : ShortSeconds {
    explicit ShortUsbSeconds(int ms = 100) : ShortSeconds("BREVIX_USB_SECOND_MS", ms) {}
};

// The Windows 7 library's 30 s after the erase (BREVIX_WIN7_SECOND_MS, read as each download begins).
struct ShortWin7Seconds : ShortSeconds {
    explicit ShortWin7Seconds(int ms = 100) : ShortSeconds("BREVIX_WIN7_SECOND_MS", ms) {}
};

// Runs a Linux command from inside Wine (for example `/usr/sbin/ip link set bvd0 down`) and waits
// for it to end: sim::RunUnixCommand with the shared patience.
bool RunUnixCommand(const std::string& commandLine);

}  // namespace support
