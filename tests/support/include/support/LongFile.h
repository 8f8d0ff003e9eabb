#pragma once
// A file far longer than the disk space it takes: the file is extended without its new bytes being
// written (they read as zeros), so that a reader can be handed gigabytes at no cost.

#include <windows.h>

#include <cstdint>
#include <string>

namespace support {

// Makes the existing file at `path` `size` bytes long; false when it cannot.
inline bool ExtendFile(const std::wstring& path, uint64_t size) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end;
    end.QuadPart = LONGLONG(size);
    const bool done = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return done;
}

// Three gigabytes: more than any image, and more than a 32-bit length counts.
constexpr uint64_t kGigabytes = 3ull << 30;

}  // namespace support
