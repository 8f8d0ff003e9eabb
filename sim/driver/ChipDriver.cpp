/*
 * Simulates a USB adapter's driver for tests. One ControlDevice answers I/O controls under two
 * device names, and five WMI classes in root\wmi expose the GPIO word and an SPI master. All of
 * them share one State behind a mutex. SPI command blocks from either path pass through
 * State::RunBlock into the SerialFlash, while the EEPROM image is served only by I/O control. The
 * ChipDriver methods set counters and flags in State that make later opens, I/O controls, WMI
 * queries, writes and SPI outcomes fail or change, and they read back what the driver holds; the
 * constructor registers everything and the destructor removes it by the same names.
 */
#include "sim/ChipDriver.h"

#include <wbemcli.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <thread>

namespace sim {
namespace {

// The WMI namespace every class is registered in and removed from.
constexpr wchar_t kNamespace[] = L"root\\wmi";
// Bytes of an SPI command block ahead of its command and data: little-endian words for direction,
// command offset and length, and data offset and length, with offsets counted from the header's
// end.
constexpr size_t kBlockHeader = 24;
// The values the SpiStatus property reports after a command block finishes or fails.
constexpr int32_t kSpiDone = 4;
constexpr int32_t kSpiFailed = 3;

// An adapter EEPROM as the tester's adapters leave the factory: words that differ from one another
// around two USB device descriptors (18 bytes each) that give vendor 0x2403, product 0x8001.
Bytes TesterEeprom() {
    Bytes image(ChipDriver::kEepromSize);
    // Each byte is i*37+11 cut to 8 bits: byte 0 is 11, byte 1 is 48, byte 7 is 14.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 37 + 11);
    const Bytes descriptor = {0x12, 0x01, 0x00, 0x02, 0xFF, 0xFF, 0x00, 0x40, 0x03,
                              0x24, 0x01, 0x80, 0x01, 0x00, 0x01, 0x02, 0x03, 0x01};
    // The descriptor overwrites bytes 64-81 and 142-159; every other byte keeps the pattern.
    for (size_t at : {size_t(64), size_t(142)}) std::copy(descriptor.begin(), descriptor.end(), image.begin() + at);
    return image;
}

// Little-endian: bytes 10 00 00 00 give 16. There is no bounds check here, so callers check the
// size first.
uint32_t Get32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

// Guarded by lock: the host's pipe threads and the test thread touch it.
struct ChipDriver::State {
    // Every field below is read or changed only with this mutex held, except flash, which guards
    // itself, and transactionMs, which is atomic so IoControl can sleep on it before locking.
    std::mutex lock;
    SerialFlash flash;  // has its own lock
    uint32_t gpio = 0;
    Bytes spiConfig = Bytes(5, 0);
    // While set, Open reports not-found even with the adapter present.
    bool failOpens = false;
    std::map<uint32_t, size_t> failures;  // code -> I/O controls still to fail (0 = any code)
    // When set, the number of further I/O controls let through before the adapter is lost;
    // TakeFault spends it.
    std::optional<size_t> lossCountdown;
    bool present = true;
    bool failGpio = false;
    // Outcome of the last command block sent through WMI; a configuration write resets it to done.
    int32_t spiStatus = kSpiDone;
    std::optional<int32_t> forcedSpiStatus;
    std::optional<WmiValue> forcedSpiData;
    // Bytes the last WMI command block read back, served by the data class.
    Bytes spiData;
    std::set<std::pair<std::wstring, std::wstring>> droppedProperties;  // class, property
    std::map<std::wstring, uint32_t> failedWrites;                      // class -> HRESULT
    std::map<uint32_t, size_t> failedReads;                             // flash address -> reads still to fail
    std::map<uint8_t, size_t> failedStatuses;                           // opcode -> blocks still to report failed
    std::map<std::wstring, std::pair<size_t, size_t>> failedQueries;    // class -> queries to pass, then to fail
    Bytes eeprom = TesterEeprom();
    // While set, EEPROM writes report success but keep the old image.
    bool eepromProtected = false;
    // Sleep before each SPI transaction I/O control, in milliseconds; 0 means none.
    std::atomic<int64_t> transactionMs{0};

    // Whether a command block is a read (opcode 03) of an address whose reads are to fail; counts
    // it when so.
    bool TakeFailedRead(const Bytes& block) {
        // Only a block whose direction word is 0 (one that reads back) and whose first byte after
        // the header is the read opcode qualifies, and the address is the next three bytes,
        // big-endian. Example: 03 01 20 00 gives 0x012000, and with failedReads[0x012000] = 2 the
        // first two such blocks fail and the third runs.
        if (block.size() < kBlockHeader + 4 || Get32(block, 0) != 0 || block[kBlockHeader] != 0x03) return false;
        const uint32_t address = uint32_t(block[kBlockHeader + 1]) << 16 | uint32_t(block[kBlockHeader + 2]) << 8 |
                                 block[kBlockHeader + 3];
        auto it = failedReads.find(address);
        if (it == failedReads.end() || it->second == 0) return false;
        --it->second;
        return true;
    }

    // Whether a command block's opcode is one whose transactions are to report failure; counts it
    // when so.
    bool TakeFailedStatus(const Bytes& block) {
        // Any direction counts; the opcode is the first byte after the header.
        if (block.size() <= kBlockHeader) return false;
        auto it = failedStatuses.find(block[kBlockHeader]);
        if (it == failedStatuses.end() || it->second == 0) return false;
        --it->second;
        return true;
    }

    // SPI counts as enabled when any of the five configuration bytes is nonzero; all zero means
    // off.
    bool SpiEnabledLocked() const {
        for (uint8_t b : spiConfig)
            if (b) return true;
        return false;
    }

    // Runs one SPI command block (the layout of the driver's transaction I/O control). Returns a
    // Win32 error; the bytes read go to *read.
    uint32_t RunBlock(const Bytes& block, size_t outputLength, Bytes* read) {
        if (block.size() < kBlockHeader) return ERROR_INVALID_PARAMETER;
        const uint32_t direction = Get32(block, 0);
        const uint32_t commandOffset = Get32(block, 4), commandLength = Get32(block, 8);
        const uint32_t dataOffset = Get32(block, 12), dataLength = Get32(block, 16);
        // The command must be non-empty and lie wholly within the bytes after the header; widening
        // to size_t keeps the sum from wrapping in 32 bits.
        if (commandLength == 0 || size_t(commandOffset) + commandLength > block.size() - kBlockHeader)
            return ERROR_INVALID_PARAMETER;
        const auto commandAt = block.begin() + kBlockHeader + commandOffset;
        const Bytes command(commandAt, commandAt + commandLength);
        Bytes data;
        size_t readLength = 0;
        // Direction 1 sends dataLength bytes taken from the block, and any other value reads
        // dataLength bytes back, which must fit the caller's output length. Example: direction 0
        // with data length 256 and output length 128 gives ERROR_INSUFFICIENT_BUFFER before the
        // flash is touched.
        if (direction == 1) {
            if (size_t(dataOffset) + dataLength > block.size() - kBlockHeader) return ERROR_INVALID_PARAMETER;
            const auto dataAt = block.begin() + kBlockHeader + dataOffset;
            data.assign(dataAt, dataAt + dataLength);
        } else {
            if (outputLength < dataLength) return ERROR_INSUFFICIENT_BUFFER;
            readLength = dataLength;
        }
        // Layout errors are reported before a disabled master, so a malformed block fails the same
        // way whether SPI is on or off.
        if (!SpiEnabledLocked()) return ERROR_NOT_READY;
        *read = flash.Transact(command, data, readLength);
        return ERROR_SUCCESS;
    }

    // Counts an I/O control against the injected faults; a Win32 error when it is to fail.
    uint32_t TakeFault(uint32_t code) {
        // An absent adapter fails every call without spending the countdown or any per-code
        // counter.
        if (!present) return ERROR_DEVICE_NOT_CONNECTED;
        // The countdown lets that many calls through, and the next one removes the adapter.
        // Example: after LoseAfter(2), calls one and two go on, while call three returns
        // not-connected and sets present to false.
        if (lossCountdown) {
            if (*lossCountdown == 0) {
                present = false;
                lossCountdown.reset();
                return ERROR_DEVICE_NOT_CONNECTED;
            }
            --*lossCountdown;
        }
        // The code's own counter is spent before the any-code entry under key 0, so one failing
        // call uses up at most one counter.
        for (uint32_t key : {code, 0u}) {
            auto it = failures.find(key);
            if (it != failures.end() && it->second > 0) {
                --it->second;
                return ERROR_GEN_FAILURE;
            }
        }
        return ERROR_SUCCESS;
    }
};

namespace {

class ControlDevice : public DriverDevice {
public:
    explicit ControlDevice(std::shared_ptr<ChipDriver::State> state) : state_(std::move(state)) {}

    // Both arguments are ignored; only presence and failOpens decide the result.
    uint32_t Open(uint32_t, uint32_t) override {
        std::lock_guard<std::mutex> guard(state_->lock);
        return state_->present && !state_->failOpens ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }

    uint32_t IoControl(uint32_t code, const Bytes& input, uint32_t outputLength, Bytes* output) override {
        // The sleep comes before the lock is taken, so a slow transaction does not hold up Open,
        // the WMI classes or the test thread's getters.
        if (code == ChipDriver::kSpiTransaction && state_->transactionMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(state_->transactionMs.load()));
        std::lock_guard<std::mutex> guard(state_->lock);
        // Faults are counted before the code is looked at, so unknown codes also spend the loss
        // countdown and the any-code counter.
        if (const uint32_t fault = state_->TakeFault(code)) return fault;
        switch (code) {
        case ChipDriver::kSpiConfigure:
            // Only the first five input bytes are kept; longer input is accepted.
            if (input.size() < 5) return ERROR_INVALID_PARAMETER;
            state_->spiConfig.assign(input.begin(), input.begin() + 5);
            return ERROR_SUCCESS;
        case ChipDriver::kSpiTransaction:
            return state_->RunBlock(input, outputLength, output);
        case ChipDriver::kEepromRead:
            if (outputLength < ChipDriver::kEepromSize) return ERROR_INSUFFICIENT_BUFFER;
            *output = state_->eeprom;
            return ERROR_SUCCESS;
        case ChipDriver::kEepromWrite:
            if (input.size() != ChipDriver::kEepromSize) return ERROR_INVALID_PARAMETER;
            // A protected EEPROM still reports success.
            if (!state_->eepromProtected) state_->eeprom = input;
            return ERROR_SUCCESS;
        case ChipDriver::kEepromWriteAttempt:
            // Only the input length is checked; nothing is stored.
            return input.size() == 4 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
        default:
            return ERROR_INVALID_FUNCTION;
        }
    }

private:
    std::shared_ptr<ChipDriver::State> state_;
};

// A WMI class of the driver: one instance while the adapter is present.
class DriverClass : public WmiClass {
public:
    explicit DriverClass(std::shared_ptr<ChipDriver::State> state) : state_(std::move(state)) {}

    // An absent adapter has no instances; a present one has exactly one, with this class's dropped
    // properties removed.
    std::vector<WmiObject> Instances() override {
        std::lock_guard<std::mutex> guard(state_->lock);
        if (!state_->present) return {};
        WmiObject object = Read(*state_);
        auto& properties = object.properties;
        properties.erase(std::remove_if(properties.begin(), properties.end(),
                                        [&](const auto& p) {
                                            return state_->droppedProperties.count({object.className, p.first}) > 0;
                                        }),
                         properties.end());
        return {object};
    }

    uint32_t QueryFault() override {
        std::lock_guard<std::mutex> guard(state_->lock);
        // Read builds the object only for its class name, which is also the key that failedQueries
        // uses.
        const auto fault = state_->failedQueries.find(Read(*state_).className);
        if (fault == state_->failedQueries.end()) return WBEM_S_NO_ERROR;
        auto& [toPass, toFail] = fault->second;
        // Example: FailQueries(name, 2, 1) lets queries one and two pass, fails the third, and
        // passes every later one because both counts then stay at zero.
        if (toPass > 0) {
            --toPass;
            return WBEM_S_NO_ERROR;
        }
        if (toFail == 0) return WBEM_S_NO_ERROR;
        --toFail;
        return WBEM_E_FAILED;
    }

    uint32_t PutInstance(const WmiObject& object) override {
        std::lock_guard<std::mutex> guard(state_->lock);
        // Presence is checked first, then an injected write result, which is returned as is
        // without running Write.
        if (!state_->present) return WBEM_E_NOT_FOUND;
        const auto failed = state_->failedWrites.find(object.className);
        if (failed != state_->failedWrites.end()) return failed->second;
        return Write(*state_, object);
    }

protected:
    virtual WmiObject Read(ChipDriver::State& state) = 0;
    // Classes that don't override Write, namely status and data, refuse every put.
    virtual uint32_t Write(ChipDriver::State&, const WmiObject&) { return WBEM_E_READ_ONLY; }

private:
    std::shared_ptr<ChipDriver::State> state_;
};

// The GPIO output word.
class GpioClass : public DriverClass {
public:
    using DriverClass::DriverClass;
    WmiObject Read(ChipDriver::State& s) override {
        return {L"Set_Gpio_Value_OID", {{L"SetGpioValue_OID", WmiValue::Int(int32_t(s.gpio))}}};
    }
    uint32_t Write(ChipDriver::State& s, const WmiObject& o) override {
        // An injected GPIO failure is reported before the object is checked, and the stored word
        // stays unchanged.
        if (s.failGpio) return WBEM_E_FAILED;
        const WmiValue* v = o.Find(L"SetGpioValue_OID");
        if (!v || v->type != VT_I4) return WBEM_E_TYPE_MISMATCH;
        // The signed value is stored bit for bit, so -1 becomes 0xFFFFFFFF.
        s.gpio = uint32_t(v->i4);
        return WBEM_S_NO_ERROR;
    }
};

// The SPI master reached through WMI: a configuration or command block is written, its outcome
// is read from the status class, and the bytes a read returned from the data class.
class SpiConfigClass : public DriverClass {
public:
    using DriverClass::DriverClass;
    WmiObject Read(ChipDriver::State& s) override {
        return {L"AX88172ASpiConfig_OID", {{L"SpiConfig", WmiValue::Array(s.spiConfig)}}};
    }
    uint32_t Write(ChipDriver::State& s, const WmiObject& o) override {
        const WmiValue* v = o.Find(L"SpiConfig");
        // The value must be exactly five bytes as a byte array; anything else leaves both
        // configuration and status untouched.
        if (!v || v->type != (VT_ARRAY | VT_UI1) || v->bytes.size() != 5) return WBEM_E_TYPE_MISMATCH;
        s.spiConfig = v->bytes;
        // A new configuration clears a failed status left by an earlier block.
        s.spiStatus = kSpiDone;
        return WBEM_S_NO_ERROR;
    }
};

class SpiSendCommandClass : public DriverClass {
public:
    using DriverClass::DriverClass;
    WmiObject Read(ChipDriver::State&) override {
        return {L"AX88172ASpiSendCommand_OID",
                {{L"NumberElements", WmiValue::Int(0)}, {L"SpiSendCommand", WmiValue::Array({})}}};
    }
    uint32_t Write(ChipDriver::State& s, const WmiObject& o) override {
        const WmiValue* count = o.Find(L"NumberElements");
        const WmiValue* block = o.Find(L"SpiSendCommand");
        // NumberElements picks how many leading bytes of SpiSendCommand form the block; a negative
        // count, or one past the array's end, is refused before anything changes.
        if (!count || !block || count->i4 < 0 || size_t(count->i4) > block->bytes.size())
            return WBEM_E_INVALID_PARAMETER;
        const Bytes used(block->bytes.begin(), block->bytes.begin() + count->i4);
        // An injected read failure stops the block before the flash sees it and leaves no data to
        // read.
        if (s.TakeFailedRead(used)) {
            s.spiStatus = kSpiFailed;
            s.spiData.clear();
            return WBEM_S_NO_ERROR;
        }
        Bytes read;
        // The bytes of a read wait in the data class, so there is no output buffer to fit.
        s.spiStatus = s.RunBlock(used, SIZE_MAX, &read) == ERROR_SUCCESS ? kSpiDone : kSpiFailed;
        // An injected status failure is applied after the block ran, so the flash has acted and
        // its read bytes are kept, yet the status reports failure.
        if (s.TakeFailedStatus(used)) s.spiStatus = kSpiFailed;
        s.spiData = std::move(read);
        // Once the parameters are valid the put always succeeds; the block's outcome shows only
        // through the status class.
        return WBEM_S_NO_ERROR;
    }
};

class SpiStatusClass : public DriverClass {
public:
    using DriverClass::DriverClass;
    WmiObject Read(ChipDriver::State& s) override {
        // A forced status, when set, replaces the real one on every read until it is cleared.
        return {L"AX88172ASpiStatus_OID", {{L"SpiStatus", WmiValue::Int(s.forcedSpiStatus.value_or(s.spiStatus))}}};
    }
};

class SpiDataClass : public DriverClass {
public:
    using DriverClass::DriverClass;
    WmiObject Read(ChipDriver::State& s) override {
        // A forced value may be of any type, which lets a test serve data the reader does not
        // expect.
        return {L"AX88172ASpiGetData_OID", {{L"SpiData", s.forcedSpiData.value_or(WmiValue::Array(s.spiData))}}};
    }
};

std::vector<std::pair<std::wstring, std::shared_ptr<WmiClass>>> DriverClasses(
    const std::shared_ptr<ChipDriver::State>& state) {
    // Each call builds new class objects on the same state; the destructor calls it only to get
    // the names back.
    return {
        {L"Set_Gpio_Value_OID", std::make_shared<GpioClass>(state)},
        {L"AX88172ASpiConfig_OID", std::make_shared<SpiConfigClass>(state)},
        {L"AX88172ASpiSendCommand_OID", std::make_shared<SpiSendCommandClass>(state)},
        {L"AX88172ASpiStatus_OID", std::make_shared<SpiStatusClass>(state)},
        {L"AX88172ASpiGetData_OID", std::make_shared<SpiDataClass>(state)},
    };
}

}  // namespace

ChipDriver::ChipDriver(DriverHost& host) : host_(host), state_(std::make_shared<State>()) {
    // One device object serves both names, so injected faults and the loss countdown are shared
    // across them.
    auto device = std::make_shared<ControlDevice>(state_);
    host_.AddDevice(kControlDevice, device);
    host_.AddDevice(kInterfaceDevice, device);
    for (auto& [name, cls] : DriverClasses(state_)) host_.AddWmiClass(kNamespace, name, cls);
}

ChipDriver::~ChipDriver() {
    host_.RemoveDevice(kControlDevice);
    host_.RemoveDevice(kInterfaceDevice);
    for (const auto& entry : DriverClasses(state_)) host_.RemoveWmiClass(kNamespace, entry.first);
}

// The reference is handed out without this lock, since SerialFlash guards itself.
SerialFlash& ChipDriver::Flash() { return state_->flash; }

uint32_t ChipDriver::Gpio() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->gpio;
}

Bytes ChipDriver::SpiConfig() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->spiConfig;
}

bool ChipDriver::SpiEnabled() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->SpiEnabledLocked();
}

Bytes ChipDriver::Eeprom() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->eeprom;
}

void ChipDriver::SetEeprom(Bytes image) {
    // A shorter image is padded with 0xFF up to kEepromSize, and a longer one is cut to that size.
    image.resize(kEepromSize, 0xFF);
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->eeprom = std::move(image);
}

void ChipDriver::ProtectEeprom(bool protect) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->eepromProtected = protect;
}

void ChipDriver::FailOpens(bool fail) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->failOpens = fail;
}

void ChipDriver::FailIoControls(uint32_t code, size_t count) {
    std::lock_guard<std::mutex> guard(state_->lock);
    // Code 0 means any I/O control, and a count of 0 turns the failure off for that key.
    state_->failures[code] = count;
}

void ChipDriver::LoseAfter(size_t count) {
    std::lock_guard<std::mutex> guard(state_->lock);
    // Replaces any countdown already running.
    state_->lossCountdown = count;
}

void ChipDriver::SetPresent(bool present) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->present = present;
    // Setting presence either way cancels a pending loss.
    state_->lossCountdown.reset();
}

bool ChipDriver::Present() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->present;
}

void ChipDriver::FailGpioWrites(bool fail) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->failGpio = fail;
}

// No lock is taken: the value is atomic because IoControl reads it before locking.
void ChipDriver::SetTransactionTime(std::chrono::milliseconds time) { state_->transactionMs = time.count(); }

void ChipDriver::ForceSpiStatus(std::optional<int32_t> status) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->forcedSpiStatus = status;
}

void ChipDriver::ForceSpiData(std::optional<WmiValue> value) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->forcedSpiData = std::move(value);
}

void ChipDriver::DropProperty(const std::wstring& className, const std::wstring& property) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->droppedProperties.insert({className, property});
}

void ChipDriver::RestoreProperties() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->droppedProperties.clear();
}

void ChipDriver::FailReadsAt(uint32_t address, size_t count) {
    std::lock_guard<std::mutex> guard(state_->lock);
    // Replaces the count for that address; 0 stops failing it.
    state_->failedReads[address] = count;
}

void ChipDriver::FailStatusOf(uint8_t opcode, size_t count) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->failedStatuses[opcode] = count;
}

void ChipDriver::FailWrites(const std::wstring& className, std::optional<uint32_t> result) {
    std::lock_guard<std::mutex> guard(state_->lock);
    // Passing no value removes the injected result, so the class's own Write runs again.
    if (result) state_->failedWrites[className] = *result;
    else state_->failedWrites.erase(className);
}

void ChipDriver::FailQueries(const std::wstring& className, size_t after, size_t count) {
    std::lock_guard<std::mutex> guard(state_->lock);
    // Replaces any earlier pair for the class: the first after queries pass, then count queries
    // fail.
    state_->failedQueries[className] = {after, count};
}

}  // namespace sim
