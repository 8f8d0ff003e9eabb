#pragma once
// FPGA image files for the download tests of both flash libraries, and the bit order the flash
// holds their data in.

#include "sim/Link.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace support {

// Where the end run of the image's data window is looked for from.
constexpr size_t kPofEndRunFrom = 0xE0000;

// A POF file cut short: the mark, a header, a run of 16 bytes 0xFF and `data` bytes of pattern,
// and no end run after them.
inline sim::Bytes CutPofImage(size_t data) {
    sim::Bytes file = {'P', 'O', 'F', 0, 0x12, 0x34};
    file.insert(file.end(), 16, 0xFF);
    for (size_t i = 0; i < data; ++i) file.push_back(uint8_t(i * 13 + 5));
    return file;
}

// A whole POF image, as a real tester gets one: the cut file's bytes, then 0xFF up to the end run
// of 256 bytes 0xFF at 0xE0000 (right after the data when that is longer). The data window is
// [6, 0xE0000) for data up to 0xDFFE8 bytes, padding included.
inline sim::Bytes PofImage(size_t data) {
    sim::Bytes file = CutPofImage(data);
    file.resize(std::max(file.size(), kPofEndRunFrom) + 256, 0xFF);
    return file;
}

// A whole image (PofImage of `data` bytes) written to `name` in the temporary folder: its path.
inline std::wstring WritePofImage(const std::wstring& name, size_t data) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + name;
    const sim::Bytes file = PofImage(data);
    std::ofstream(path.c_str(), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return path;
}

// How long a test waits for a whole image to pass through a simulated USB unit: some 15,300
// chunks, each answered before the next, on a machine loaded with other tests.
inline constexpr std::chrono::milliseconds kWholeImagePatience{240000};

// The data window of a PofImage file: from its start run to its end run, 256 bytes before the end.
inline sim::Bytes PofWindow(const sim::Bytes& file) { return sim::Bytes(file.begin() + 6, file.end() - 256); }

// A byte with its bits in the opposite order: the flash holds the image's data this way.
inline uint8_t Reversed(uint8_t v) {
    uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (v & (1 << bit)) r |= uint8_t(0x80 >> bit);
    return r;
}

}  // namespace support
