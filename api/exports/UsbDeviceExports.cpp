// The USB channel's device exports: model selection, search, connection, the Korrin-layer
// callback, the host program's version and raw packets.

#include "BrevixCUsb.h"
#include "exports/ExportGuard.h"
#include "runtime/PumpWait.h"
#include "usb/UsbExchange.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

using capi::UsbTesterDevice;

uint16_t __stdcall BrevixH_SYS_SetDeviceType(int type) {
    return capi::Guarded("BrevixH_SYS_SetDeviceType", uint16_t(0), [&]() -> uint16_t {
        // Types outside 1 to 4 return 0 without a search.
        if (type < 1 || type > 4) return 0;
        return uint16_t(UsbTesterDevice::Instance().FindByType(type));
    });
}

uint16_t __stdcall BrevixH_SYS_SelectDevice(int index) {
    return capi::Guarded("BrevixH_SYS_SelectDevice", uint16_t(0),
                         [&]() -> uint16_t { return uint16_t(UsbTesterDevice::Instance().ProbeModel(index)); });
}

uint16_t __stdcall BrevixH_SYS_ConnectToDevice() {
    return capi::Guarded("BrevixH_SYS_ConnectToDevice", uint16_t(0),
                         [&]() -> uint16_t { return uint16_t(UsbTesterDevice::Instance().Open()); });
}

uint16_t __stdcall BrevixH_SYS_FindDevice() {
    return capi::Guarded("BrevixH_SYS_FindDevice", uint16_t(0),
                         [&]() -> uint16_t { return uint16_t(UsbTesterDevice::Instance().IsPresent()); });
}

void __stdcall BrevixH_SYS_TerminateProcess() {
    capi::Guarded("BrevixH_SYS_TerminateProcess", [&] {
        // The device is closed, then the call waits for the download to end; nothing is returned.
        UsbTesterDevice::Instance().Close();
        capi::WaitDownloadEnd();
    });
}

extern "C" {

int __stdcall Korrin_Init(Korrin_Callback callback) {
    return capi::Guarded("Korrin_Init", 0, [&]() -> int {
        // The callback is stored even when null, replacing any earlier one; a null callback
        // returns 0.
        capi::KorrinLayerCallback() = callback;
        return callback ? 1 : 0;
    });
}

int __stdcall Korrin_GetDllVersion(char* buffer) {
    return capi::Guarded("Korrin_GetDllVersion", 0, [&]() -> int {
        wchar_t program[MAX_PATH + 1] = {};
        // The version comes from the host program's own executable (the null module), not from
        // this library.
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        DWORD unused = 0;
        const DWORD size = GetFileVersionInfoSizeW(program, &unused);
        if (size == 0) return 0;
        std::vector<uint8_t> info(size);
        if (!GetFileVersionInfoW(program, 0, size, info.data())) return 0;
        struct Translation {
            WORD language, codePage;
        }* translation = nullptr;
        UINT length = 0;
        // When there is no translation table the call still returns 1 and leaves the buffer
        // untouched.
        if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                            &length) ||
            length < sizeof(Translation))
            return 1;
        wchar_t key[64];
        // The key uses the first translation, four hex digits each: language 0x0409 with code page
        // 0x04B0 gives 040904b0.
        swprintf(key, 64, L"\\StringFileInfo\\%04x%04x\\ProductVersion", translation->language, translation->codePage);
        wchar_t* version = nullptr;
        // A missing ProductVersion also returns 1 with the buffer untouched.
        if (VerQueryValueW(info.data(), key, reinterpret_cast<void**>(&version), &length) && version)
            capi::ToNarrow(buffer, version);
        return 1;
    });
}

// The frame goes as it stands; any reply ends the call, whatever it holds.
int __stdcall Korrin_SendFrame(Korrin_Frame_T frame) {
    return capi::Guarded("Korrin_SendFrame", 0, [&]() -> int {
        capi::UsbExchangeLock lock;
        // Without the exchange lock nothing is written and the call returns 0.
        if (!lock.Acquired()) return 0;
        UsbTesterDevice& device = UsbTesterDevice::Instance();
        capi::UsbPacket packet{};
        std::memcpy(packet.data(), frame.bytes, capi::kUsbPacket);
        // Any reply ends the call: whatever waits unread is taken away first.
        device.Write(packet, capi::UsbWriteForm::Plain, capi::UsbDrain::Always);
        // 150 ms, then up to 50 reads 50 ms apart: about 2650 ms of waiting before the call gives
        // up with 0.
        capi::PumpWait(150);
        for (int i = 0; i < 50; ++i) {
            capi::UsbPacket reply{};
            if (device.Read(&reply)) {
                // The reply is marked taken before the call returns 1.
                device.ReplyTaken();
                return 1;
            }
            capi::PumpWait(50);
        }
        return 0;
    });
}

int __stdcall Korrin_GetFrame(int command, uint8_t* buffer) {
    return capi::Guarded("Korrin_GetFrame", 0, [&]() -> int {
        capi::UsbPacket reply{};
        {
            // The lock's scope ends before the buffer is written, so the lock is released as soon
            // as the reply is in.
            capi::UsbExchangeLock lock;
            if (!lock.Acquired()) return 0;
            UsbTesterDevice::Instance().SendCommand(uint8_t(command));
            constexpr uint32_t kDeadlineMs = 2000;
            // The 2000 ms deadline counts from GetTickCount at this call.
            if (!capi::AwaitReply(uint8_t(command), kDeadlineMs, GetTickCount(), &reply, {}, 0)) return 0;
        }
        // Checked only after the exchange, so a null buffer still takes the reply off the device.
        if (!buffer) return 0;
        buffer[0] = uint8_t(command);
        buffer[1] = reply[1];
        // Byte 0 is the command, byte 1 the reply's byte 1, bytes 2 and 3 stay untouched, and
        // bytes 4 to 65 take reply bytes 2 to 63, so the buffer needs 66 bytes.
        std::memcpy(buffer + 4, &reply[2], 62);
        return 1;
    });
}

}  // extern "C"
