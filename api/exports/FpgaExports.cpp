// BrevixC_SYS_DownloadFPGA(W), BrevixC_SYS_DownloadFPGA_Terminate and the firmware forwarders.

#include "BrevixCFlash.h"
#include "connection/DeviceState.h"
#include "exports/ExportGuard.h"
#include "fpga/FpgaDownloader.h"
#include "serialflash/FlashOutput.h"
#include "usb/Usb.h"

#include <windows.h>

#include <cstdio>
#include <string>

using capi::FpgaDownloader;

namespace {

// DownloadFrom owns the file: it closes it after the download, and a null file shows a message box
// and returns 0.
int DownloadFrom(std::FILE* file) {
    if (!file) {
        capi::ShowFlashBox("Can not open FPGA file!", "Note");
        return 0;
    }
    const int result = FpgaDownloader::Instance().Download(file);
    std::fclose(file);
    return result;
}

// The narrow path in the system's ANSI code page, converted for this call alone (the download
// reads the file before the start returns); empty when it cannot be converted.
std::wstring WidenPath(const char* path) {
    // The first call asks only for the length, terminator included; for "abc" it is 4.
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
    // Drops the terminator the conversion wrote, leaving "abc" as 3 characters; a path that
    // converts to nothing returns empty, which the caller treats as failure.
    wide.resize(size_t(length - 1));
    return wide;
}

}  // namespace

extern "C" {

int __stdcall BrevixC_SYS_DownloadFPGAW(const wchar_t* path, int32_t) {
    return capi::Guarded("BrevixC_SYS_DownloadFPGAW", 0, [&]() -> int {
        return DownloadFrom(path ? _wfopen(path, L"rb") : nullptr);
    });
}

int __stdcall BrevixC_SYS_DownloadFPGA(const char* path, int32_t) {
    return capi::Guarded("BrevixC_SYS_DownloadFPGA", 0, [&]() -> int {
        return DownloadFrom(path ? std::fopen(path, "rb") : nullptr);
    });
}

int __stdcall BrevixC_SYS_DownloadFPGA_Terminate() {
    return capi::Guarded("BrevixC_SYS_DownloadFPGA_Terminate", 0, [&]() -> int {
        // The USB download is aborted first; the result is the downloader's Terminate result.
        capi::AbortUsbDownload();
        return FpgaDownloader::Instance().Terminate();
    });
}

int __stdcall BrevixC_SYS_DownloadFirmwareW(const wchar_t* path) {
    return capi::Guarded("BrevixC_SYS_DownloadFirmwareW", 0, [&]() -> int {
        if (!path || !capi::UsbUnitPresent()) return 0;
        // The Korrin layer's 0 means success and becomes 1; any other result becomes 0.
        return Korrin_DownloadFirmware(path) == 0 ? 1 : 0;
    });
}

int __stdcall BrevixC_SYS_DownloadFirmware(const char* path) {
    return capi::Guarded("BrevixC_SYS_DownloadFirmware", 0, [&]() -> int {
        const std::wstring wide = path ? WidenPath(path) : std::wstring();
        // A null or unconvertible narrow path returns 0; otherwise the wide export does the work.
        return wide.empty() ? 0 : BrevixC_SYS_DownloadFirmwareW(wide.c_str());
    });
}

}  // extern "C"
