/*
 * Carries every flash command to the chip's driver by writing instances of its WMI classes and
 * reading others back, all through the one IWbemServices that a connect leaves in services_.
 * SpiTransact builds a command block, writes it with WmiSpiSendCmd, polls the status class through
 * PollStatus, and for a read then fetches the bytes with WmiSpiReadData; SpiSetInterface follows
 * the same path with a configuration record. Each lookup of an SPI class passes through Noted,
 * which keeps driverGone_ and lastLookup_ so that callers can tell an adapter that vanished from
 * one bad query. A connect must come first: when neither locator_ nor services_ is held, the SPI
 * calls refuse at once. WmiDisconnect drops the connection and balances CoInitializeEx only when
 * WmiConnect made that call.
 */
#include "WmiTransport.h"

#include "Boxes.h"

#include "chipdriver/ChipDriver.h"

#include <cstring>
#include <string>

namespace win7 {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kSpiConfigClass[] = L"AX88172ASpiConfig_OID";
constexpr wchar_t kSpiSendCommandClass[] = L"AX88172ASpiSendCommand_OID";
constexpr wchar_t kSpiStatusClass[] = L"AX88172ASpiStatus_OID";
constexpr wchar_t kSpiDataClass[] = L"AX88172ASpiGetData_OID";
constexpr wchar_t kGpioClass[] = L"Set_Gpio_Value_OID";

// The driver's verdicts in SpiStatus; any other value counts as still working and keeps PollStatus
// reading.
constexpr int kSpiStatusDone = 4;
constexpr int kSpiStatusFailed = 3;
// WmiSpiReadStatus writes these on its own failures; they lie outside the verdicts, so a caller
// never takes them for done or failed.
constexpr int kStatusNoInstance = 128;
constexpr int kStatusUnreadable = 129;
// PollStatus pauses 20 ms before each of at most 21 reads, so a transaction gives up after about
// 420 ms of the clock.
constexpr int kStatusPolls = 21;
constexpr uint32_t kStatusPollMs = 20;

// A VARIANT cleared (and whatever array it holds destroyed) when it goes.
struct Variant : VARIANT {
    // VariantInit leaves the variant VT_EMPTY, so VariantClear is harmless when nothing was
    // stored; copying is deleted because two copies would clear the same array twice.
    Variant() { VariantInit(this); }
    ~Variant() { VariantClear(this); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

struct Bstr {
    // SysFreeString accepts a null BSTR, so a failed allocation still destroys cleanly.
    explicit Bstr(const wchar_t* text) : value(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

// Puts a new one-dimensional byte array holding the bytes into the variant; false when the array
// could not be made.
bool MakeByteArray(const uint8_t* bytes, int length, Variant* value) {
    // The vector is zero-based, so the bytes fill elements 0 to length-1. The variant takes the
    // array only after the copy; an access failure destroys it here and leaves value empty.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, ULONG(length));
    if (!array) return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        return false;
    }
    // A zero length still puts an empty array into the variant.
    if (length > 0) std::memcpy(data, bytes, size_t(length));
    SafeArrayUnaccessData(array);
    value->vt = VT_ARRAY | VT_UI1;
    value->parray = array;
    return true;
}

// Copies the first `length` bytes of a byte array; false when the value is no one-dimensional byte
// array or holds fewer bytes.
bool CopyByteArray(const VARIANT& value, uint8_t* buffer, int length) {
    if (value.vt != (VT_ARRAY | VT_UI1) || !value.parray || SafeArrayGetDim(value.parray) != 1) return false;
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(value.parray, 1, &low)) || FAILED(SafeArrayGetUBound(value.parray, 1, &high)))
        return false;
    // Counted in 64 bits so the bound difference cannot overflow. Example: bounds 0 and 255 hold
    // 256 bytes, enough for a length of 256 but not for 257.
    if (LONGLONG(high) - low + 1 < length) return false;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(value.parray, &data))) return false;
    if (length > 0) std::memcpy(buffer, data, size_t(length));
    SafeArrayUnaccessData(value.parray);
    return true;
}

}  // namespace

// QueryFailed and NoInstance each select their own text, and Found selects none; a null text for
// the case shows no box, as the GPIO write does for NoInstance.
bool WmiTransport::Found(Lookup lookup, const char* queryFailed, const char* noInstance, const char* caption) {
    const char* text = lookup == Lookup::QueryFailed  ? queryFailed
                       : lookup == Lookup::NoInstance ? noInstance
                                                      : nullptr;
    if (text) ShowBox(text, caption);
    return lookup == Lookup::Found;
}

// A second connection replaces the first: it is released before anything else happens.
bool WmiTransport::WmiConnect() {
    // Disconnecting first also balances an earlier CoInitializeEx. S_FALSE (COM already
    // initialised on this thread) counts as success here and is still owed the CoUninitialize that
    // WmiDisconnect makes.
    WmiDisconnect();
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) {
        ShowBox("Failed to initialize COM library.\r\n", kDriverApiCaption);
        return false;
    }
    comInitialised_ = true;
    hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                              nullptr, EOAC_NONE, nullptr);
    // Security is set once per process: a later connection finds it too late, which is fine.
    if (FAILED(hr) && hr != RPC_E_TOO_LATE) {
        ShowBox("Failed to initialize security.\r\n", kDriverApiCaption);
        // Undoes the CoInitializeEx as well, so a failed connect leaves the thread's COM as it
        // found it.
        WmiDisconnect();
        return false;
    }
    if (!ConnectServices(false)) {
        WmiDisconnect();
        return false;
    }
    return true;
}

// No CoInitializeEx here: comInitialised_ stays false after the disconnect, so WmiDisconnect never
// uninitialises the host's COM.
bool WmiTransport::WmiConnectShared() {
    WmiDisconnect();
    return ConnectServices(true);
}

bool WmiTransport::ConnectServices(bool shared) {
    // Every new connection starts with no recorded loss.
    ForgetDriverLoss();
    const char* caption = shared ? nullptr : kDriverApiCaption;
    // ReleaseAndGetAddressOf drops any locator still held before the new one is stored.
    HRESULT hr = chipdriver::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                              reinterpret_cast<void**>(locator_.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) {
        locator_.Reset();
        ShowBox(shared ? "(Win7)Failed to create IWbemLocator object." : "Failed to create IWbemLocator object.\r\n",
                caption);
        return false;
    }
    Bstr nameSpace(L"root\\wmi");
    hr = locator_->ConnectServer(nameSpace.value, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                 services_.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        services_.Reset();
        locator_.Reset();
        ShowBox(shared ? "(Win7)Failed to connect server." : "Failed to connect server.\r\n", caption);
        return false;
    }
    // Calls through services_ are made with call-level authentication and impersonation.
    hr = CoSetProxyBlanket(services_.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) {
        services_.Reset();
        locator_.Reset();
        ShowBox(shared ? "(Win7)Could not set proxy blanket." : "Could not set proxy blanket.\r\n", caption);
        return false;
    }
    return true;
}

void WmiTransport::WmiDisconnect() {
    services_.Reset();
    locator_.Reset();
    if (comInitialised_) CoUninitialize();
    comInitialised_ = false;
}

WmiTransport::Lookup WmiTransport::QueryFirst(const wchar_t* className, ComPtr<IWbemClassObject>* object) {
    Bstr language(L"WQL");
    Bstr query((std::wstring(L"SELECT * FROM ") + className).c_str());
    ComPtr<IEnumWbemClassObject> items;
    // A missing connection counts as a failed query, not as a missing device.
    if (!services_ || FAILED(services_->ExecQuery(language.value, query.value,
                                                  WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY, nullptr,
                                                  items.GetAddressOf())))
        return Lookup::QueryFailed;
    ULONG returned = 0;
    // A Next that hands back no object reads as NoInstance, whatever HRESULT it returns.
    items->Next(WBEM_INFINITE, 1, object->ReleaseAndGetAddressOf(), &returned);
    return returned == 1 && *object ? Lookup::Found : Lookup::NoInstance;
}

WmiTransport::Lookup WmiTransport::EnumerateFirst(const wchar_t* className, ComPtr<IWbemClassObject>* object) {
    Bstr name(className);
    ComPtr<IEnumWbemClassObject> items;
    // WBEM_FLAG_SHALLOW enumerates only instances of the class itself, not of its subclasses.
    if (!services_ || FAILED(services_->CreateInstanceEnum(name.value, WBEM_FLAG_SHALLOW | WBEM_FLAG_FORWARD_ONLY,
                                                           nullptr, items.GetAddressOf())))
        return Lookup::QueryFailed;
    ULONG returned = 0;
    items->Next(WBEM_INFINITE, 1, object->ReleaseAndGetAddressOf(), &returned);
    return returned == 1 && *object ? Lookup::Found : Lookup::NoInstance;
}

// Only the SPI classes count: the GPIO class may be missing from a driver that serves the flash.
// The mark follows the last lookups, so that an adapter that came back does not fail every later
// transaction.
WmiTransport::Lookup WmiTransport::Noted(Lookup lookup) {
    // Example: QueryFailed after Found leaves driverGone_ false and records QueryFailed; a second
    // QueryFailed in a row sets it; NoInstance sets it at once; Found clears it.
    const bool failedAgain = lookup == Lookup::QueryFailed && lastLookup_ == Lookup::QueryFailed;
    driverGone_ = lookup == Lookup::NoInstance || failedAgain;
    lastLookup_ = lookup;
    return lookup;
}

bool WmiTransport::WmiSpiConfig(const spiflash::SpiConfig& record) {
    ComPtr<IWbemClassObject> object;
    if (!Found(Noted(QueryFirst(kSpiConfigClass, &object)), "WMI ExecQuery failed.\r\n", "No Device.\r\n",
               kDriverApiCaption))
        return false;
    Variant config;
    if (!MakeByteArray(record.data(), int(record.size()), &config)) {
        ShowBox("Failed to create SPI configuration data array.\r\n", kDriverApiCaption);
        return false;
    }
    // The record lands in the local object's SpiConfig property and reaches the driver only
    // through PutInstance, which with WBEM_FLAG_UPDATE_ONLY updates the existing instance and
    // never creates one.
    HRESULT hr = object->Put(L"SpiConfig", 0, &config, 0);
    if (SUCCEEDED(hr)) hr = services_->PutInstance(object.Get(), WBEM_FLAG_UPDATE_ONLY, nullptr, nullptr);
    if (FAILED(hr)) {
        ShowResultBox("SPI configuration failed, error: 0x%08x\r\n", hr, kDriverApiCaption);
        return false;
    }
    return true;
}

bool WmiTransport::WmiSpiSendCmd(const uint8_t* block, int length) {
    ComPtr<IWbemClassObject> object;
    if (!Found(Noted(QueryFirst(kSpiSendCommandClass, &object)), "WMI ExecQuery failed\r\n", "No Device\r\n",
               kDriverApiCaption))
        return false;
    // The length and the bytes are set on the same local copy, and the single PutInstance writes
    // both together.
    Variant count;
    count.vt = VT_I4;
    count.lVal = length;
    HRESULT hr = object->Put(L"NumberElements", 0, &count, 0);
    if (FAILED(hr)) {
        ShowResultBox("Set SPI send data length failed, error: 0x%08x\r\n", hr, kDriverApiCaption);
        return false;
    }
    Variant bytes;
    if (!MakeByteArray(block, length, &bytes)) {
        ShowBox("Failed to create SPI send data array.\r\n", kDriverApiCaption);
        return false;
    }
    hr = object->Put(L"SpiSendCommand", 0, &bytes, 0);
    if (SUCCEEDED(hr)) hr = services_->PutInstance(object.Get(), WBEM_FLAG_UPDATE_ONLY, nullptr, nullptr);
    if (FAILED(hr)) {
        ShowResultBox("SPI send failed, error: 0x%08x\r\n", hr, kDriverApiCaption);
        return false;
    }
    return true;
}

bool WmiTransport::WmiSpiReadStatus(int* status) {
    ComPtr<IWbemClassObject> object;
    // The read side enumerates instances rather than querying, and its boxes carry no caption.
    if (!Found(Noted(EnumerateFirst(kSpiStatusClass, &object)), "WMI ExecQuery failed\r\n", "No Device\r\n",
               nullptr)) {
        *status = kStatusNoInstance;
        return false;
    }
    Variant value;
    // VariantChangeType converts in place whatever type the driver returned into a 32-bit integer.
    if (FAILED(object->Get(L"SpiStatus", 0, &value, nullptr, nullptr)) ||
        FAILED(VariantChangeType(&value, &value, 0, VT_I4))) {
        ShowBox("Get SPI status failed\r\n");
        *status = kStatusUnreadable;
        return false;
    }
    *status = value.lVal;
    return true;
}

bool WmiTransport::WmiSpiReadData(uint8_t* buffer, int length) {
    ComPtr<IWbemClassObject> object;
    if (!Found(Noted(EnumerateFirst(kSpiDataClass, &object)), "WMI ExecQuery failed\r\n", "No Device\r\n", nullptr))
        return false;
    // The driver's array is taken only when it is one of bytes and holds all that was asked for.
    Variant value;
    if (FAILED(object->Get(L"SpiData", 0, &value, nullptr, nullptr)) || !CopyByteArray(value, buffer, length)) {
        ShowBox("Get SPI data failed\r\n");
        return false;
    }
    return true;
}

bool WmiTransport::WmiSetGpioValue(const uint32_t* word) {
    ComPtr<IWbemClassObject> object;
    // GPIO lookups bypass Noted, so a driver lacking the GPIO class never marks the adapter gone.
    // A failed query shows No Device, and a missing instance shows nothing.
    if (!Found(QueryFirst(kGpioClass, &object), "No Device\r\n", nullptr, kDriverApiCaption)) return false;
    Variant value;
    value.vt = VT_I4;
    // The unsigned word is stored bit for bit in the signed field.
    value.lVal = LONG(*word);
    // A failed Put or PutInstance returns false with no box.
    return SUCCEEDED(object->Put(L"SetGpioValue_OID", 0, &value, 0)) &&
           SUCCEEDED(services_->PutInstance(object.Get(), WBEM_FLAG_UPDATE_ONLY, nullptr, nullptr));
}

WmiTransport::PollEnd WmiTransport::PollStatus() {
    for (int poll = 0; poll < kStatusPolls; ++poll) {
        // The pause comes before each read, so the driver gets time to work before the first look.
        clock_.Pause(kStatusPollMs);
        int status = 0;
        if (!WmiSpiReadStatus(&status)) return PollEnd::ReadFailed;
        if (status == kSpiStatusDone) return PollEnd::Done;
        if (status == kSpiStatusFailed) return PollEnd::Failed;
    }
    return PollEnd::TimedOut;
}

bool WmiTransport::SpiTransact(spiflash::Direction direction, const uint8_t* command, uint32_t commandLength,
                               uint8_t* data, uint32_t dataLength) {
    // Reset on entry, so a transaction refused early never reports the previous one's send.
    commandSent_ = false;
    if (!locator_ && !services_) {
        ShowBox("Services return false");
        return false;
    }
    if (!command || commandLength == 0) {
        ShowBox("SPI OP code error!!");
        return false;
    }
    spiflash::CommandBlock block;
    const size_t length = spiflash::BuildCommandBlock(direction, command, commandLength, data, dataLength, &block);
    if (length == 0) return false;  // more than a page program carries: no command does that
    if (!WmiSpiSendCmd(block.data(), int(length))) {
        ShowBox("WmiSpiSendCmd return false");
        return false;
    }
    // Set only once the block has been written: from here on the part may have run the command
    // even when the polling fails.
    commandSent_ = true;
    switch (PollStatus()) {
    case PollEnd::ReadFailed:
        ShowBox("WmiSpiReadStatus return false");
        return false;
    case PollEnd::Failed:
        ShowBox("SPI_STATUS_FAILED return false");
        return false;
    case PollEnd::TimedOut:
        ShowBox("SPI send timeout");
        return false;
    case PollEnd::Done:
        break;
    }
    // Data is fetched only after a Done verdict; a write's data already went out inside the block.
    if (direction == spiflash::Direction::Read && dataLength > 0 && !WmiSpiReadData(data, int(dataLength))) {
        ShowBox("WmiSpiReadData return false");
        return false;
    }
    return true;
}

bool WmiTransport::SpiSetInterface(bool enable, bool flagA, bool flagB, uint8_t mode, uint8_t clock) {
    // Leaves commandSent_ as it was. A Failed verdict returns false with no box of its own, while
    // a read failure has already shown one.
    if (!locator_ && !services_) return false;
    if (!WmiSpiConfig(spiflash::MakeSpiConfig(enable, flagA, flagB, mode, clock))) return false;
    switch (PollStatus()) {
    case PollEnd::Done:
        return true;
    case PollEnd::TimedOut:
        ShowBox("SPI set interface timeout");
        return false;
    case PollEnd::ReadFailed:
    case PollEnd::Failed:
        return false;
    }
    // Reached only when PollStatus returns a value outside the four it names.
    return false;
}

}  // namespace win7
