// Start, detection, connection and shutdown: BrevixC_SYS_Init, BrevixC_SYS_DetectBrevixCDevice,
// BrevixC_SYS_GetAdapterName, BrevixC_SYS_ConnectToBrevixCDevice, BrevixC_SYS_TerminateProcess,
// BrevixC_SYS_DeviceSetUpHeld.

#include "BrevixCAPI.h"
#include "capture/Capture.h"
#include "connection/Connection.h"
#include "connection/DeviceSetUp.h"
#include "counters/Counters.h"
#include "exports/ExportGuard.h"
#include "identity/EepromAccess.h"
#include "identity/Identity.h"
#include "link/Detection.h"
#include "ports/LinkReports.h"
#include "runtime/DebugStream.h"
#include "runtime/HostMessages.h"
#include "runtime/NamedObjects.h"
#include "usb/Usb.h"

#include <initializer_list>

// The second argument is accepted for compatibility; the library does not use it.
extern "C" int __stdcall BrevixC_SYS_Init(BrevixC_HostCallback callback, int32_t) {
    return capi::Guarded("BrevixC_SYS_Init", 0, [&]() -> int {
        // The callback is stored before the remaining steps run, for whatever those steps report.
        capi::SetHostCallback(callback);
        capi::EepromState::Instance().Reset();
        // A running connection ends: its threads would otherwise serve a library that starts over.
        if (capi::Connection::Instance().Connected()) capi::Connection::Instance().Terminate();
        for (uint8_t port : {0, 1}) {
            // Both ports get their entry reset and their replay cleared.
            capi::ResetEntry(port);
            capi::Log("BVT_ReplayPortClear in Init");
            capi::BVT_ReplayPortClear(port);
        }
        // 255 makes the pollers read both ports again after a start-over.
        capi::SetPollSelector(255);
        capi::Identity::Instance().Reset();
        capi::ClearStreamTables();
        capi::ResetCaptureThreads();
        // Identity is reset first, so the USB unit is marked only when this call's probe finds
        // one.
        if (capi::ProbeUsbUnit()) capi::Identity::Instance().SetUsbUnit();
        // Every multi-gig code entry starts at 13.
        for (auto& code : capi::Links().multiGigCode) code = 13;
        // The call's result is CreateNamedEvents's, whatever the earlier steps did.
        return capi::CreateNamedEvents();
    });
}

extern "C" int __stdcall BrevixC_SYS_DetectBrevixCDevice(char* modelName) {
    return capi::Guarded("BrevixC_SYS_DetectBrevixCDevice", 0, [&]() -> int {
        return capi::Detection::Instance().Detect(modelName);
    });
}

extern "C" int __stdcall BrevixC_SYS_GetAdapterName(char* name) {
    return capi::Guarded("BrevixC_SYS_GetAdapterName", 0, [&]() -> int {
        return capi::Detection::Instance().GetAdapterName(name);
    });
}

extern "C" int __stdcall BrevixC_SYS_ConnectToBrevixCDevice() {
    return capi::Guarded("BrevixC_SYS_ConnectToBrevixCDevice", 0, [&]() -> int {
        return capi::Connection::Instance().Connect();
    });
}

extern "C" int __stdcall BrevixC_SYS_TerminateProcess() {
    return capi::Guarded("BrevixC_SYS_TerminateProcess", 0, [&]() -> int {
        // The USB download is ended before the connection is terminated; the call always returns
        // 1.
        capi::EndUsbDownload();
        capi::Connection::Instance().Terminate();
        return 1;
    });
}

extern "C" int __stdcall BrevixC_SYS_DeviceSetUpHeld() {
    // Unlike the other exports, this one gives Guarded -1 rather than 0.
    return capi::Guarded("BrevixC_SYS_DeviceSetUpHeld", -1, [&]() -> int { return capi::ReadBackSetUp(); });
}
