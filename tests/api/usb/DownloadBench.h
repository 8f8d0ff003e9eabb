/*
 * Helpers for tests that download to the simulated unit and watch two callbacks: RecordReport
 * takes the Korrin layer's reports into a locked list, and StatusMessages pulls (status, value)
 * pairs out of the host callback's recorded messages, which DownloadEnded polls until the last one
 * is a pass or a failure. Pattern, WriteFile and RavloFile build image files in the temp folder,
 * RavloFile sealing its header with Crc. UsbDownloadTest registers the host callback, runs the USB
 * set-up, empties both records and only then hands RecordReport to _Korrin_Init.
 */
#pragma once
// Downloads to the simulated unit: what the callbacks reported, files of the image layouts, and a
// fixture with the host callback and the Korrin-layer callback recording.

#include "support/CallbackRecorder.h"
#include "support/Waiting.h"
#include "usb/UsbBench.h"

#include <cstring>
#include <fstream>
#include <mutex>

namespace usbbench {

using DownloadFirmware = int(__stdcall*)(const wchar_t*);
using DownloadFpga = int(__stdcall*)(const uint8_t*, int, int);
using DownloadRavlo = int(__stdcall*)(const char*);
using Init = int(__stdcall*)(Korrin_Callback);
using NoArgs = int(__stdcall*)();

struct Status {
    uint16_t status, value;
    bool operator==(const Status& o) const { return status == o.status && value == o.value; }
};

// What the Korrin-layer callback reported: (status, percent).
inline std::mutex reportsLock;
// Written by RecordReport and read through Reports, both under reportsLock; Reports hands back a
// copy so the caller reads it with the lock released.
inline std::vector<std::pair<int, int>> reports;

inline void __stdcall RecordReport(int status, const uint8_t* percent, int count) {
    std::lock_guard<std::mutex> guard(reportsLock);
    // Only reports with a count of 1 are kept, as (status, first percent byte); the others are
    // dropped.
    if (count == 1) reports.emplace_back(status, *percent);
}

inline std::vector<std::pair<int, int>> Reports() {
    std::lock_guard<std::mutex> guard(reportsLock);
    return reports;
}

inline std::vector<Status> StatusMessages(uint16_t type) {
    std::vector<Status> out;
    for (const support::HostMessage& m : support::CallbackRecorder::Instance().OfType(type))
        out.push_back({uint16_t(m.bytes[18] | m.bytes[19] << 8), uint16_t(m.bytes[20] | m.bytes[21] << 8)});
    return out;
}

// Waits for the download that reports in messages of `type` to end: its last status a pass (6) or
// a failure (1).
inline bool DownloadEnded(uint16_t type) {
    return support::Eventually([=] {
        const std::vector<Status> m = StatusMessages(type);
        return !m.empty() && (m.back().status == 6 || m.back().status == 1);
    });
}

inline Bytes Pattern(size_t length, uint8_t seed) {
    Bytes data(length);
    // The i / 251 term shifts the sequence by one every 251 bytes, so it does not repeat every
    // 256: with seed 0, byte 251 is (3263 + 1) mod 256 = 192.
    for (size_t i = 0; i < length; ++i) data[i] = uint8_t(seed + i * 13 + i / 251);
    return data;
}

inline std::string WriteFile(const std::string& name, const Bytes& bytes) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The process id is appended to the name, so copies of the program running at once write
    // separate files.
    const std::string path = std::string(folder) + name + std::to_string(GetCurrentProcessId());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

inline uint16_t Crc(const uint8_t* data, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint16_t(data[i] << 8);
        // Bitwise CRC, most significant bit first, with polynomial 0x1021 and start value 0.
        for (int b = 0; b < 8; ++b) crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

inline Bytes RavloFile(const Bytes& data, const char* text) {
    // The file opens with a 1056-byte zeroed header holding the text from byte 2; the CRC covers
    // byte 32 to the end, data included, and goes little-endian into bytes 0 and 1.
    Bytes file(1056, 0);
    std::memcpy(&file[2], text, std::strlen(text));
    file.insert(file.end(), data.begin(), data.end());
    const uint16_t crc = Crc(file.data() + 32, file.size() - 32);
    file[0] = uint8_t(crc), file[1] = uint8_t(crc >> 8);
    return file;
}

class UsbDownloadTest : public UsbTest {
protected:
    void SetUp() override {
        BrevixC_SYS_Init(support::CallbackRecorder::Callback, 255);
        UsbTest::SetUp();
        support::CallbackRecorder::Instance().Clear();
        std::lock_guard<std::mutex> guard(reportsLock);
        reports.clear();
        // The Korrin callback is set only after the report list is cleared, so every report from
        // here on stays in the list.
        Export<Init>("_Korrin_Init@4")(RecordReport);
    }
    void TearDown() override {
        Unit().ClearFaults();
        UsbTest::TearDown();
    }
};

}  // namespace usbbench
