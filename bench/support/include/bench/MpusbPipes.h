#pragma once
// The Brevix-H unit's endpoint through mpusbapi.dll alone, as a host without the library opens it:
// for the benchmarks that set the library's cost beside the transport's own.

#include <windows.h>

namespace bench {

// The out and in pipes of endpoint 1 of the unit vid_2403&pid_1688, open while this lives.
class MpusbPipes {
public:
    MpusbPipes();
    ~MpusbPipes();
    MpusbPipes(const MpusbPipes&) = delete;
    MpusbPipes& operator=(const MpusbPipes&) = delete;

    // One packet out or in, as the driver's own calls: non-zero when it moved.
    DWORD Write(void* packet, DWORD length, DWORD* moved, DWORD milliseconds);
    DWORD Read(void* packet, DWORD length, DWORD* moved, DWORD milliseconds);

private:
    using Transfer = DWORD(WINAPI*)(HANDLE, void*, DWORD, DWORD*, DWORD);
    using Close = BOOL(WINAPI*)(HANDLE);
    Transfer write_ = nullptr;
    Transfer read_ = nullptr;
    Close close_ = nullptr;
    HANDLE out_ = nullptr;
    HANDLE in_ = nullptr;
};

}  // namespace bench
