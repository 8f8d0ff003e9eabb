/*
 * Loads mpusbapi.dll, looks up its open, write, read and close exports, and opens endpoint 1 of
 * the unit as an out pipe and an in pipe. Write and Read each make one call through the stored
 * pointers on the matching handle, and the destructor closes both.
 */
#include "bench/MpusbPipes.h"

namespace bench {

namespace {

template <typename Function>
Function Export(HMODULE driver, const char* name) {
    // The cast through void* turns GetProcAddress's FARPROC into the caller's function type; a
    // name the DLL lacks comes back null.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(driver, name)));
}

}  // namespace

MpusbPipes::MpusbPipes() {
    HMODULE driver = LoadLibraryW(L"mpusbapi.dll");
    using Open = HANDLE(WINAPI*)(DWORD, const char*, const char*, DWORD, DWORD);
    auto open = Export<Open>(driver, "_MPUSBOpen");
    write_ = Export<Transfer>(driver, "_MPUSBWrite");
    read_ = Export<Transfer>(driver, "_MPUSBRead");
    close_ = Export<Close>(driver, "_MPUSBClose");
    // The two opens differ only in the fourth argument, 0 for the handle kept as out_ and 1 for
    // in_.
    out_ = open(0, "vid_2403&pid_1688", "\\MCHP_EP1", 0, 0);
    in_ = open(0, "vid_2403&pid_1688", "\\MCHP_EP1", 1, 0);
}

MpusbPipes::~MpusbPipes() {
    close_(out_);
    close_(in_);
}

DWORD MpusbPipes::Write(void* packet, DWORD length, DWORD* moved, DWORD milliseconds) {
    return write_(out_, packet, length, moved, milliseconds);
}

DWORD MpusbPipes::Read(void* packet, DWORD length, DWORD* moved, DWORD milliseconds) {
    return read_(in_, packet, length, moved, milliseconds);
}

}  // namespace bench
