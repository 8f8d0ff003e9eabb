// The control device through the layer: opens, I/O controls and closes reach the simulated
// driver with their exact bytes, failures come back as Win32 errors, and the flash behind the SPI
// master and the adapter's configuration EEPROM behave as the parts do.

#include "chipdriver/ChipDriver.h"
#include "sim/ChipDriver.h"

#include <gtest/gtest.h>

namespace {

using sim::Bytes;
using sim::DriverCall;

// The input of kSpiConfigure. After it succeeds, chip_.SpiConfig() returns exactly these bytes and
// SpiEnabled() is true.
const Bytes kSpiOn = {0xF6, 0x0E, 0x00, 0x01, 0x01};

// A read-identification block: read direction, command 9F, 3 bytes back, padded to 28 bytes.
Bytes ReadIdBlock() {
    // Equals SpiBlock(false, {0x9F}, {}, 3). The header is six 4-byte words, so the command length
    // sits at byte 8 (word 2), the data length at byte 16 (word 4), and the command byte right
    // after the header at byte 24.
    Bytes block(28, 0);
    block[8] = 1;   // command length
    block[16] = 3;  // data length
    block[24] = 0x9F;
    return block;
}

// An SPI command block: direction, command offset 0, command length, data offset, data length, 0
// (little-endian words), the command, and for a write the data; at least 28 bytes.
Bytes SpiBlock(bool write, const Bytes& command, const Bytes& data, uint32_t readLength = 0) {
    Bytes block(24, 0);
    // For a write, the data offset equals the command length because the data follows the command
    // in the block. For a read, the data offset is 0 and the data length is the number of bytes
    // wanted back.
    const uint32_t words[6] = {write ? 1u : 0u, 0, uint32_t(command.size()), write ? uint32_t(command.size()) : 0,
                               write ? uint32_t(data.size()) : readLength, 0};
    for (size_t w = 0; w < 6; ++w)
        for (size_t b = 0; b < 4; ++b) block[4 * w + b] = uint8_t(words[w] >> (8 * b));
    block.insert(block.end(), command.begin(), command.end());
    if (write) block.insert(block.end(), data.begin(), data.end());
    // Short blocks are padded to 28 bytes. For example, write-enable {0x06} gives 24 + 1 = 25
    // bytes, padded with three zeros.
    if (block.size() < 28) block.resize(28, 0);
    return block;
}

class ControlDeviceTest : public testing::Test {
protected:
    // Start runs first, and the start test at the end of the file shows the host accepts
    // connections once Start returns. Attach then follows.
    void SetUp() override {
        host_.Start();
        host_.Attach();
    }

    HANDLE Open(const wchar_t* path = sim::ChipDriver::kControlDevice) {
        return chipdriver::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    BOOL Control(HANDLE device, DWORD code, Bytes input, Bytes* output, DWORD outputLength) {
        // The output is prefilled with 0xEE and afterwards cut to the returned count, so only
        // bytes the driver reported are compared. A zero length passes a null buffer.
        output->assign(outputLength, 0xEE);
        DWORD returned = 0;
        const BOOL ok = chipdriver::DeviceIoControl(device, code, input.data(), DWORD(input.size()),
                                                    outputLength ? output->data() : nullptr, outputLength, &returned,
                                                    nullptr);
        output->resize(returned);
        return ok;
    }

    sim::DriverHost host_;
    // chip_ takes host_ by reference, so host_ must be declared first; members are built in
    // declaration order.
    sim::ChipDriver chip_{host_};
};

TEST_F(ControlDeviceTest, OpenControlAndCloseAreLoggedInOrder) {
    HANDLE device = Open();
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    Bytes output;
    EXPECT_TRUE(Control(device, sim::ChipDriver::kSpiConfigure, kSpiOn, &output, 0));
    EXPECT_TRUE(chipdriver::CloseHandle(device));

    // The host logs every open, I/O control and close in order. For an open, code carries the
    // access mask and flags carries the attributes.
    const auto calls = host_.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, DriverCall::Kind::Open);
    EXPECT_EQ(calls[0].target, L"\\\\.\\AX88772");
    EXPECT_EQ(calls[0].code, DWORD(GENERIC_READ | GENERIC_WRITE));
    EXPECT_EQ(calls[0].flags, DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(calls[1].kind, DriverCall::Kind::IoControl);
    // The raw control code pins the value that travels on the wire, independent of the named
    // constant used to send it.
    EXPECT_EQ(calls[1].code, 0x222100u);
    EXPECT_EQ(calls[1].input, kSpiOn);
    EXPECT_EQ(calls[2].kind, DriverCall::Kind::Close);
    EXPECT_EQ(chip_.SpiConfig(), kSpiOn);
}

TEST_F(ControlDeviceTest, ReadTransactionReturnsTheFlashBytes) {
    HANDLE device = Open();
    Bytes output;
    ASSERT_TRUE(Control(device, sim::ChipDriver::kSpiConfigure, kSpiOn, &output, 0));
    // The identification must be set before the read, since the 0x9F transaction returns whatever
    // the flash holds at that moment.
    chip_.Flash().SetId(0xEF, 0x40, 0x15);
    ASSERT_TRUE(Control(device, sim::ChipDriver::kSpiTransaction, ReadIdBlock(), &output, 3));
    chipdriver::CloseHandle(device);
    EXPECT_EQ(output, (Bytes{0xEF, 0x40, 0x15}));
}

TEST_F(ControlDeviceTest, TheInterfacePathOpensTheSameDevice) {
    // The interface path is a second name for the same device: configuring through it turns on the
    // same chip's SPI master.
    HANDLE device = Open(L"\\\\.\\{4D1E55B2-F16F-11CF-88CB-001111000030}");
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    Bytes output;
    EXPECT_TRUE(Control(device, sim::ChipDriver::kSpiConfigure, kSpiOn, &output, 0));
    chipdriver::CloseHandle(device);
    EXPECT_TRUE(chip_.SpiEnabled());
}

TEST_F(ControlDeviceTest, UnknownDeviceIsNotFound) {
    EXPECT_EQ(Open(L"\\\\.\\AX88179"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(ControlDeviceTest, WithoutSimulatorNoDeviceExists) {
    // Points the layer at a pipe that no host serves. Opening then fails with
    // ERROR_FILE_NOT_FOUND, just as for an unknown device name.
    SetEnvironmentVariableW(L"BREVIX_DRIVER_PIPE", L"\\\\.\\pipe\\brevix-driver-nobody-listens");
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(ControlDeviceTest, InjectedFaultsComeBackAsWin32Errors) {
    chip_.FailOpens(true);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    chip_.FailOpens(false);

    HANDLE device = Open();
    Bytes output;
    // Arms exactly one failure for this code. The next kSpiConfigure succeeds again.
    chip_.FailIoControls(sim::ChipDriver::kSpiConfigure, 1);
    EXPECT_FALSE(Control(device, sim::ChipDriver::kSpiConfigure, kSpiOn, &output, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_GEN_FAILURE));
    EXPECT_TRUE(Control(device, sim::ChipDriver::kSpiConfigure, kSpiOn, &output, 0)) << "only one was to fail";

    // Lets one more call through and then drops the adapter. Later calls fail with
    // ERROR_DEVICE_NOT_CONNECTED, and later opens fail too.
    chip_.LoseAfter(1);
    EXPECT_TRUE(Control(device, sim::ChipDriver::kSpiTransaction, ReadIdBlock(), &output, 3));
    EXPECT_FALSE(Control(device, sim::ChipDriver::kSpiTransaction, ReadIdBlock(), &output, 3));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    chipdriver::CloseHandle(device);
    EXPECT_EQ(Open(), INVALID_HANDLE_VALUE) << "a lost adapter cannot be opened";
}

TEST_F(ControlDeviceTest, TransactionsNeedTheSpiMasterOn) {
    HANDLE device = Open();
    Bytes output;
    // No kSpiConfigure was sent on this device, so the transaction is refused with
    // ERROR_NOT_READY.
    EXPECT_FALSE(Control(device, sim::ChipDriver::kSpiTransaction, ReadIdBlock(), &output, 3));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
    chipdriver::CloseHandle(device);
}

TEST_F(ControlDeviceTest, AdapterEepromTravelsWhole) {
    HANDLE device = Open();
    Bytes output;
    // The EEPROM is read whole: 512 bytes succeed, while 511 fail with ERROR_INSUFFICIENT_BUFFER
    // instead of returning a partial read.
    ASSERT_TRUE(Control(device, sim::ChipDriver::kEepromRead, {}, &output, 512));
    EXPECT_EQ(output, chip_.Eeprom());
    EXPECT_EQ(Bytes(output.begin() + 72, output.begin() + 76), (Bytes{0x03, 0x24, 0x01, 0x80}));
    EXPECT_FALSE(Control(device, sim::ChipDriver::kEepromRead, {}, &output, 511));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    Bytes image(512);
    // i is truncated to a byte before the XOR, so the pattern repeats every 256 bytes, and no byte
    // equals its neighbour.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i ^ 0x5A);
    // A write one byte short is refused with ERROR_INVALID_PARAMETER and leaves the contents as
    // they were.
    EXPECT_FALSE(Control(device, sim::ChipDriver::kEepromWrite, Bytes(image.begin(), image.end() - 1), &output, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(Control(device, sim::ChipDriver::kEepromWriteAttempt, {2, 0, 0, 0}, &output, 0));
    EXPECT_TRUE(Control(device, sim::ChipDriver::kEepromWrite, image, &output, 0));
    EXPECT_EQ(chip_.Eeprom(), image);

    chip_.ProtectEeprom(true);
    // On a protected part, the write call still reports success, but the stored bytes do not
    // change.
    EXPECT_TRUE(Control(device, sim::ChipDriver::kEepromWrite, Bytes(512, 0), &output, 0));
    EXPECT_EQ(chip_.Eeprom(), image) << "a protected part keeps its bytes";
    chipdriver::CloseHandle(device);

    const auto calls = host_.Calls();
    // Failed calls are logged too. After open [0], read 512 [1], read 511 [2] and the short write
    // [3], the attempt is entry 4 and the full write is entry 5.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[4].code, 0x222058u);
    EXPECT_EQ(calls[4].input, (Bytes{2, 0, 0, 0}));
    EXPECT_EQ(calls[5].code, 0x222004u);
    EXPECT_EQ(calls[5].input, image);
}

class SimulatedFlashTest : public ControlDeviceTest {
protected:
    // Each flash test starts with an open device and the SPI master on, so Write and Read can go
    // straight to transactions.
    void SetUp() override {
        ControlDeviceTest::SetUp();
        device_ = Open();
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
        Bytes output;
        ASSERT_TRUE(Control(device_, sim::ChipDriver::kSpiConfigure, kSpiOn, &output, 0));
    }
    void TearDown() override { chipdriver::CloseHandle(device_); }

    void Write(const Bytes& command, const Bytes& data = {}) {
        Bytes output;
        ASSERT_TRUE(Control(device_, sim::ChipDriver::kSpiTransaction, SpiBlock(true, command, data), &output, 0));
    }
    Bytes Read(uint32_t address, uint32_t length) {
        // The read opcode 0x03 is followed by a 24-bit big-endian address: 0x1200 gives 03 00 12
        // 00.
        const Bytes command = {0x03, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
        Bytes output;
        EXPECT_TRUE(Control(device_, sim::ChipDriver::kSpiTransaction, SpiBlock(false, command, {}, length), &output,
                            length));
        return output;
    }
    void Program(uint32_t address, const Bytes& data) {
        // Write-enable 0x06 must come before page program 0x02. Without it the program changes
        // nothing, as the next test shows.
        Write({0x06});
        Write({0x02, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)}, data);
    }

    HANDLE device_ = INVALID_HANDLE_VALUE;
};

TEST_F(SimulatedFlashTest, ProgrammingOnlyClearsBits) {
    const struct {
        const char* name;
        uint8_t stored;
        uint8_t written;
        uint8_t after;
    } cases[] = {
        {"erased byte takes the data", 0xFF, 0x5A, 0x5A},
        {"cleared bits stay cleared", 0x0F, 0xFF, 0x0F},
        {"set bits are cleared", 0xF0, 0x3C, 0x30},
        {"nothing is set", 0x00, 0xA5, 0x00},
        {"the same value again", 0x96, 0x96, 0x96},
    };
    Bytes stored, written, after;
    for (const auto& c : cases) {
        stored.push_back(c.stored);
        written.push_back(c.written);
        after.push_back(c.after);
    }
    // Worked values: programming leaves stored AND written, for example 0xF0 & 0x3C = 0x30. The
    // bytes after the five loaded ones read 0xFF, the value of unloaded flash.
    chip_.Flash().Load(0x1200, stored);
    Program(0x1200, written);
    const Bytes read = Read(0x1200, uint32_t(after.size()));
    ASSERT_EQ(read.size(), after.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(read[i], after[i]) << cases[i].name;
    EXPECT_EQ(Read(0x1200 + uint32_t(after.size()), 4), Bytes(4, 0xFF)) << "the rest of the page is untouched";

    // A read longer than the pipe's first answer buffer comes back whole, and the call after it
    // finds nothing of it left over.
    Bytes pattern(8192);
    // The i >> 8 term changes the pattern in each 256-byte block, so a block read from the wrong
    // offset would not match.
    for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7 + (i >> 8));
    chip_.Flash().Load(0x40000, pattern);
    EXPECT_EQ(Read(0x40000, uint32_t(pattern.size())), pattern);
    // A short read right after the long one must return fresh bytes from 0x40000, not the tail of
    // the previous answer.
    EXPECT_EQ(Read(0x40000, 2), Bytes(pattern.begin(), pattern.begin() + 2));
}

TEST_F(SimulatedFlashTest, ProgrammingNeedsWriteEnableAndOnlyEraseSetsBitsAgain) {
    chip_.Flash().Load(0x30100, Bytes(8, 0x00));
    // Address 03 01 00 is 0x30100, sent without write-enable.
    Write({0x02, 0x03, 0x01, 0x00}, Bytes(8, 0xFF));
    EXPECT_EQ(Read(0x30100, 8), Bytes(8, 0x00)) << "no write enable: nothing changed";
    Program(0x30100, Bytes(8, 0xFF));
    EXPECT_EQ(Read(0x30100, 8), Bytes(8, 0x00)) << "programming 0xFF sets nothing";

    Write({0x06});
    // Sector erase 0xD8 at 0x030000 covers 0x30100. It follows its own write-enable because the
    // earlier Program used up the previous one.
    Write({0xD8, 0x03, 0x00, 0x00});
    EXPECT_EQ(Read(0x30100, 8), Bytes(8, 0xFF)) << "the sector erase sets every bit";
    Program(0x30100, {0x12, 0x34});
    EXPECT_EQ(Read(0x30100, 2), (Bytes{0x12, 0x34}));
}

}  // namespace

// A host accepts connections once Start returns: a client that opens the device at once is served,
// however late the host's threads are scheduled. On one CPU the starting thread usually runs on
// before the threads it started, as on a loaded machine.
TEST(DriverHostStartTest, ADeviceOpenedRightAfterStartIsServed) {
    DWORD_PTR processMask = 0, systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
    // x & (~x + 1) keeps the lowest set bit, so 0b1100 becomes 0b0100 and the process is pinned to
    // one CPU. The full mask is restored at the end.
    SetProcessAffinityMask(GetCurrentProcess(), processMask & (~processMask + 1));
    for (int round = 0; round < 50; ++round) {
        sim::DriverHost host;
        sim::ChipDriver chip(host);
        host.Start();
        host.Attach();
        // A share mode of 0 is used here, unlike the fixture's Open. Each of the 50 rounds builds
        // a fresh host and opens at once after Start and Attach.
        HANDLE device = chipdriver::CreateFileW(sim::ChipDriver::kControlDevice, GENERIC_READ | GENERIC_WRITE, 0,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(device, INVALID_HANDLE_VALUE) << "round " << round << ", error " << GetLastError();
        chipdriver::CloseHandle(device);
    }
    SetProcessAffinityMask(GetCurrentProcess(), processMask);
}
