/*
 * Simulates a USB unit. State holds its registers, task bodies, log entries, EEPROM, uploaded
 * images and fault settings behind one mutex. Respond turns one 64-byte request, chosen by its
 * first byte, into at most one 64-byte reply, and ApplyFaults turns that reply into the packets
 * actually sent, from none to several. UsbUnit's methods are the test thread's side: they read
 * what the unit holds and set faults through Store, which writes fields under the lock. The
 * constructor starts the state's timer before plugging the unit in, and the destructor stops it
 * before unplugging.
 */
#include "sim/UsbUnit.h"

#include "UsbUnitState.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sim {
namespace {

// Packet codes of the channel.
enum Code : uint8_t {
    kReadRegister = 1,
    kWriteRegister = 2,
    kFirmwareChunk = 9,
    kFpgaChunk = 10,
    kReadTask = 5,
    kWriteTask = 6,
    kReadLog = 11,
    kClearLog = 12,
    kSystemInfo = 13,
    kSystemVersion = 15,
    kRavloChunk = 16,
    kLogCount = 17,
    kReadEeprom = 18,
    kWriteEeprom = 19,
    kSetRunName = 21,
    kGetRunName = 22,
    kGetConfig = 23,
    kSetConfig = 24,
    kSetVcxo = 32,
    kGetVcxo = 33,
    kVcxoReply = 48,
    kMiniCounter = 30,
    kWlanData = 50,
    kDhcpList = 68,
    kEndOfClear = 255,
};

// Payload bytes per chunk of an image, log entry or data packet.
constexpr size_t kChunkData = 60;
// Bytes per task chunk; a task body is two of them, 116 bytes.
constexpr size_t kTaskChunk = 58;
constexpr size_t kTaskBody = 2 * kTaskChunk;
// A log entry is 25 chunks, 1500 bytes.
constexpr size_t kLogEntry = 25 * kChunkData;

// Little-endian: bytes 34 12 give 0x1234.
uint16_t Le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The version text of the unit's firmware: its characters at fixed places carry the version
// (major at text index 10, minor at 12, the build's three digits at 14-16).
const char kVersionText[] = "Brevix-H V3.4.056 FPGA:2.1.07 HW-A3 BOOT1.0.2 2019-05-17 QDL";

void StoreChunk(Bytes& image, size_t at, const uint8_t* data, size_t length) {
    // Growing the image zero-fills any gap, so chunks may arrive out of order.
    if (image.size() < at + length) image.resize(at + length);
    std::memcpy(image.data() + at, data, length);
}

// Ends the recursion once no field-value pairs are left.
void Assign(UsbUnit::State&) {}

template <typename Field, typename Value, typename... Rest>
void Assign(UsbUnit::State& state, Field UsbUnit::State::*field, Value&& value, Rest&&... rest) {
    // Each step assigns one pair and recurses on the rest; the value is forwarded, so a moved
    // function or vector is moved in rather than copied.
    state.*field = std::forward<Value>(value);
    Assign(state, std::forward<Rest>(rest)...);
}

// Sets fields of the unit's state under its lock, in pairs of a field and its value: what the test's
// thread sets for the transport's threads.
template <typename... FieldsAndValues>
void Store(UsbUnit::State& state, FieldsAndValues&&... fieldsAndValues) {
    std::lock_guard<std::mutex> guard(state.lock);
    // Example: Store(state, &State::lateRequests, 3, &State::lateMs, 200) sets both under one lock
    // hold, so no other thread sees one without the other.
    Assign(state, std::forward<FieldsAndValues>(fieldsAndValues)...);
}

}  // namespace

UsbUnit::State::State(UsbModel model, UsbTransport transport) : model(model), transport(transport) {
    eeprom.fill(0xFF);
    // The text is stored without its terminating NUL.
    replyData[kSystemVersion] = Bytes(kVersionText, kVersionText + sizeof kVersionText - 1);
    Bytes info(57);
    // Example: byte 0 is 0x30, byte 9 is 0x39 and byte 56 is 0x68.
    for (size_t i = 0; i < info.size(); ++i) info[i] = uint8_t(0x30 + i);
    replyData[kSystemInfo] = info;
    // These sizes match what the set commands copy: bytes 2-61 for the run name and bytes 2-23 for
    // the config.
    runName.assign(60, 0);
    config.assign(22, 0);
}

// Runs under the state's lock; returns the replies in order.
std::vector<Bytes> UsbUnit::State::Respond(const Bytes& packet) {
    const uint8_t code = packet[0];
    // Every request is kept per code, including ones that get no reply.
    lastRequest[code] = packet;
    Bytes reply(64, 0);
    reply[0] = code;
    // replyData's operator[] adds an empty entry for a code never set, so an unset code reads as
    // no data.
    auto data = [&](uint8_t c) -> const Bytes& { return replyData[c]; };
    switch (code) {
    case kReadRegister: {
        // The register address is bytes 2-3; a register never written reads 0.
        const uint16_t address = Le16(packet, 2);
        if (echoAddresses) reply[2] = packet[2], reply[3] = packet[3];
        const uint32_t value = registers[address];
        for (int i = 0; i < 4; ++i) reply[4 + i] = uint8_t(value >> (8 * i));
        break;
    }
    case kWriteRegister:
        // The value is bytes 4-7, little-endian; byte 7 is widened before the shift so a set top
        // bit does not overflow int.
        registers[Le16(packet, 2)] = uint32_t(packet[4] | packet[5] << 8 | packet[6] << 16 | uint32_t(packet[7]) << 24);
        break;
    case kReadTask: {
        const uint16_t chunk = Le16(packet, 2);
        // Bytes 2-5, the chunk and task numbers, are echoed, and a new task's body is created as
        // 116 zero bytes.
        std::memcpy(reply.data() + 2, packet.data() + 2, 4);
        Bytes& body = tasks[packet[4]];
        body.resize(kTaskBody, 0);
        // Chunk 0 gives body bytes 0-57 and chunk 1 gives bytes 58-115, placed from reply byte 6;
        // any higher chunk gets a zeroed payload.
        if (chunk < 2) std::memcpy(reply.data() + 6, body.data() + chunk * kTaskChunk, kTaskChunk);
        break;
    }
    case kWriteTask: {
        const uint16_t chunk = Le16(packet, 2);
        Bytes& body = tasks[packet[4]];
        body.resize(kTaskBody, 0);
        if (chunk < 2) std::memcpy(body.data() + chunk * kTaskChunk, packet.data() + 6, kTaskChunk);
        break;
    }
    case kReadLog: {
        const uint16_t entry = Le16(packet, 2);
        reply[1] = packet[1];
        reply[2] = packet[2], reply[3] = packet[3];
        // Byte 1 picks one of the entry's 25 chunks, so chunk 24 gives bytes 1440-1499; an entry
        // or chunk out of range leaves a zero payload.
        if (entry < logs.size() && packet[1] < kLogEntry / kChunkData)
            std::memcpy(reply.data() + 4, logs[entry].data() + packet[1] * kChunkData, kChunkData);
        break;
    }
    case kClearLog:
        logs.clear();
        break;
    case kLogCount:
        Put16(reply, 2, uint16_t(logs.size()));
        break;
    case kReadEeprom: {
        // The word address is masked to 0-127 and the read stops at the image's end: word 127
        // starts at byte 254, so only two bytes come back.
        const uint16_t word = Le16(packet, 2) & 0x7F;
        if (echoAddresses) std::memcpy(reply.data() + 2, packet.data() + 2, 4);
        for (size_t i = 0; i < 58 && 2 * word + i < eeprom.size(); ++i) reply[6 + i] = eeprom[2 * word + i];
        break;
    }
    case kWriteEeprom: {
        const uint16_t word = Le16(packet, 2) & 0x7F;
        // Bytes 4-5 give a word count, which is doubled and capped at 58 bytes, so a count of 40
        // writes 58 bytes.
        const size_t bytes = std::min<size_t>(2 * Le16(packet, 4), 58);
        for (size_t i = 0; i < bytes && 2 * word + i < eeprom.size(); ++i) eeprom[2 * word + i] = packet[6 + i];
        break;
    }
    case kSetRunName:
        runName.assign(packet.begin() + 2, packet.begin() + 62);
        break;
    case kGetRunName:
        std::copy(runName.begin(), runName.end(), reply.begin() + 2);
        break;
    case kGetConfig:
        std::copy(config.begin(), config.end(), reply.begin() + 2);
        break;
    case kSetConfig:
        config.assign(packet.begin() + 2, packet.begin() + 24);
        break;
    case kSetVcxo:
        // Setting falls through, so the reply matches a get: code 48 with the new offset.
        vcxoPpm = int16_t(Le16(packet, 2));
        [[fallthrough]];
    case kGetVcxo:
        reply[0] = kVcxoReply;
        Put16(reply, 2, uint16_t(vcxoPpm));
        break;
    case kMiniCounter:
        reply[2] = packet[2], reply[3] = packet[3];
        for (size_t i = 0; i < kChunkData; ++i) {
            // Only byte 2 indexes the chunk here, which makes at most 256 chunks reachable; the
            // wlan data below uses bytes 2-3.
            const size_t at = packet[2] * kChunkData + i;
            reply[4 + i] = at < data(code).size() ? data(code)[at] : 0;
        }
        break;
    case kWlanData:
        reply[2] = packet[2], reply[3] = packet[3];
        for (size_t i = 0; i < kChunkData; ++i) {
            // Example: index 2 serves data bytes 120-179, and positions past the data's end are
            // zero.
            const size_t at = Le16(packet, 2) * kChunkData + i;
            reply[4 + i] = at < data(code).size() ? data(code)[at] : 0;
        }
        break;
    case kDhcpList:
        // Each request brings the next 60 bytes of the address list.
        for (size_t i = 0; i < kChunkData; ++i) {
            const size_t at = dhcpPosition * kChunkData + i;
            reply[2 + i] = at < data(code).size() ? data(code)[at] : 0;
        }
        // The position wraps after 17 requests, so the 18th serves the list from the start again.
        dhcpPosition = (dhcpPosition + 1) % 17;
        break;
    case kFirmwareChunk:
    case kFpgaChunk: {
        Image& image = code == kFirmwareChunk ? firmware : fpga;
        // The end packet: length 0 and 0xFF filling; it is not answered.
        if (packet[1] == 0 && packet[2] == 0xFF && packet[3] == 0xFF) {
            image.complete = true;
            // Wakes AwaitFirmwareComplete, which checks only the firmware image.
            imageComplete.notify_all();
            return {};
        }
        const uint16_t index = Le16(packet, 2);
        // Chunk 0 starts the image over, dropping earlier data and any completion.
        if (index == 0) image = Image{};
        // Byte 1 is the payload length, capped at 60.
        StoreChunk(image.data, index * kChunkData, packet.data() + 4, std::min<size_t>(packet[1], kChunkData));
        break;
    }
    case kRavloChunk: {
        // The index is bytes 1-2 and the length is byte 3, one byte earlier than for the other
        // images.
        const uint16_t index = Le16(packet, 1);
        const size_t length = std::min<size_t>(packet[3], kChunkData);
        if (index == 0) ravlo = Image{}, ravloNext = 0;
        // Index 0xFFFF is the closing chunk, placed right after the last numbered one and marking
        // completion. Example: chunks 0, 1 and 2 followed by 0xFFFF put the last one at byte 180.
        const size_t at = index == 0xFFFF ? ravloNext * kChunkData : index * kChunkData;
        StoreChunk(ravlo.data, at, packet.data() + 4, length);
        if (index == 0xFFFF) ravlo.complete = true;
        else ravloNext = size_t(index) + 1;
        break;
    }
    case kEndOfClear:
        break;
    default:
        // The mini-testers' commands: the reply carries what the test set for the code.
        if (code == 0 || code > 98) return {};
        for (size_t i = 0; i < data(code).size() && 2 + i < reply.size(); ++i) reply[2 + i] = data(code)[i];
        break;
    }
    return {reply};
}

// What the faults make of one reply.
std::vector<Bytes> UsbUnit::State::ApplyFaults(const Bytes& reply) {
    // Silence beats every other fault, and a dropped reply spends no other counter.
    if (silent) return {};
    if (drop) return --drop, std::vector<Bytes>{};
    std::vector<Bytes> out;
    if (precede) {
        --precede;
        Bytes stale(64, 0);
        // Stale packets carry only the reply's code with its top bit flipped and zeros otherwise.
        stale[0] = uint8_t(reply[0] ^ 0x80);
        for (size_t i = 0; i < staleCount; ++i) out.push_back(stale);
    }
    if (misdirect) {
        --misdirect;
        Bytes other = reply;
        // A misdirected copy has bytes 1-5 scrambled and goes out ahead of the real reply.
        for (size_t i = 1; i <= 5; ++i) other[i] ^= 0x5A;
        out.push_back(other);
    }
    Bytes sent = reply;
    if (!forged.empty()) {
        // Forgeries are used one per reply, first in first out: their extra packets, padded to 64
        // bytes, go first, and their data overwrites the reply from byte 6.
        const UsbUnit::ForgedReply forgery = std::move(forged.front());
        forged.erase(forged.begin());
        for (Bytes packet : forgery.before) {
            packet.resize(64, 0);
            out.push_back(packet);
        }
        for (size_t i = 0; i < forgery.data.size() && 6 + i < sent.size(); ++i) sent[6 + i] = forgery.data[i];
    }
    // Corruption flips bit 6 of the real reply's code only, and a repeat sends that same packet
    // twice. Example with precede 1 and stale 2, misdirect 1 and repeat 1: two stale packets, one
    // misdirected copy, the reply, then the reply again.
    if (corrupt) --corrupt, sent[0] ^= 0x40;
    out.push_back(sent);
    if (repeat) --repeat, out.push_back(sent);
    return out;
}

UsbUnit::UsbUnit(DriverHost& host, UsbTopology& topology, UsbHub& hub, int port, UsbModel model, UsbTransport transport,
                 UsbIds ids)
    : host_(host),
      topology_(topology),
      hub_(hub),
      port_(port),
      sharedIds_(model != UsbModel::BrevixH && ids == UsbIds::Shared),
      state_(std::make_shared<State>(model, model == UsbModel::BrevixH ? transport : UsbTransport::Hid)) {
    // The state's pointer to itself is set before the timer starts.
    state_->self = state_;
    state_->StartTimer();
    PlugIn();
}

UsbUnit::~UsbUnit() {
    // The timer may unplug the unit: it ends first.
    state_->StopTimer();
    Unplug();
}

uint16_t UsbUnit::VendorId() const {
    return state_->model == UsbModel::BrevixH || sharedIds_ ? kBrevixVendor : 0x10C4;
}

uint16_t UsbUnit::ProductId() const {
    if (sharedIds_) return kOldFirmware;
    switch (state_->model) {
    case UsbModel::Korrin:
        return 0x1101;
    case UsbModel::Sevane:
        return 0x1102;
    case UsbModel::Dashel:
        return 0x1103;
    default:
        // For BrevixH, the product ID tells the two transports apart.
        return state_->transport == UsbTransport::Hid ? kNewFirmware : kOldFirmware;
    }
}

UsbTransport UsbUnit::Transport() const { return state_->transport; }

std::wstring UsbUnit::InterfacePath() const {
    std::lock_guard<std::mutex> guard(plugLock_);
    return interfacePath_;
}

std::array<uint8_t, 256> UsbUnit::Eeprom() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->eeprom;
}

void UsbUnit::SetEeprom(const std::array<uint8_t, 256>& image) { Store(*state_, &State::eeprom, image); }

uint32_t UsbUnit::Register(uint16_t address) const {
    std::lock_guard<std::mutex> guard(state_->lock);
    auto it = state_->registers.find(address);
    return it == state_->registers.end() ? 0 : it->second;
}

void UsbUnit::SetRegister(uint16_t address, uint32_t value) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->registers[address] = value;
}

Bytes UsbUnit::TaskBody(uint8_t task) const {
    std::lock_guard<std::mutex> guard(state_->lock);
    auto it = state_->tasks.find(task);
    // A task never touched reads as 116 zero bytes without being created.
    return it == state_->tasks.end() ? Bytes(kTaskBody, 0) : it->second;
}

void UsbUnit::SetTaskBody(uint8_t task, const Bytes& body) {
    std::lock_guard<std::mutex> guard(state_->lock);
    Bytes& stored = state_->tasks[task];
    stored = body;
    // Bodies are padded or cut to 116 bytes, the size the task commands read and write.
    stored.resize(kTaskBody, 0);
}

void UsbUnit::AddLogEntry(const Bytes& entry) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->logs.push_back(entry);
    // Entries are padded or cut to 1500 bytes, so every chunk that Respond accepts is in range.
    state_->logs.back().resize(kLogEntry, 0);
}

size_t UsbUnit::LogEntries() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->logs.size();
}

void UsbUnit::SetReplyData(uint8_t code, const Bytes& data) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->replyData[code] = data;
}

Bytes UsbUnit::ReplyData(uint8_t code) const {
    std::lock_guard<std::mutex> guard(state_->lock);
    auto it = state_->replyData.find(code);
    return it == state_->replyData.end() ? Bytes{} : it->second;
}

Bytes UsbUnit::LastRequest(uint8_t code) const {
    std::lock_guard<std::mutex> guard(state_->lock);
    auto it = state_->lastRequest.find(code);
    return it == state_->lastRequest.end() ? Bytes{} : it->second;
}

int16_t UsbUnit::VcxoPpm() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->vcxoPpm;
}

Bytes UsbUnit::Firmware() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->firmware.data;
}

Bytes UsbUnit::Fpga() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->fpga.data;
}

Bytes UsbUnit::Ravlo() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->ravlo.data;
}

bool UsbUnit::FirmwareComplete() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->firmware.complete;
}

bool UsbUnit::AwaitFirmwareComplete(std::chrono::milliseconds patience) const {
    std::unique_lock<std::mutex> guard(state_->lock);
    // Wakes on the notification from a firmware end packet or when patience runs out, and returns
    // whether the firmware has completed.
    return state_->imageComplete.wait_for(guard, patience, [this] { return state_->firmware.complete; });
}

bool UsbUnit::FpgaComplete() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->fpga.complete;
}

bool UsbUnit::RavloComplete() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->ravlo.complete;
}

void UsbUnit::DelayReplies(uint32_t milliseconds) { Store(*state_, &State::delayMs, milliseconds); }

void UsbUnit::DelayNextReplies(size_t requests, uint32_t milliseconds) {
    Store(*state_, &State::lateRequests, requests, &State::lateMs, milliseconds);
}

size_t UsbUnit::LateRepliesPending() const {
    // A late reply handed to the transport counts until the host can read it.
    const bool inTransit = state_->InTransit();
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->latePending + (inTransit ? 1 : 0);
}

void UsbUnit::FailWrites(size_t count) { Store(*state_, &State::failWrites, count); }

void UsbUnit::OnNextWriteOpen(std::function<void()> action) { Store(*state_, &State::onWriteOpen, std::move(action)); }

void UsbUnit::DelayReplyTo(size_t packet, uint32_t milliseconds) {
    Store(*state_, &State::delayAt, packet, &State::delayAtMs, milliseconds);
}

void UsbUnit::StopTakingPacketsAfter(size_t packets) {
    // Re-arms the stall by clearing any earlier stalled state.
    Store(*state_, &State::stallAfter, packets, &State::stalled, false);
}

size_t UsbUnit::BytesWaitingUntaken() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->stalledBytes;
}

void UsbUnit::SetHidPipeBuffer(uint32_t bytes) { Store(*state_, &State::hidBuffer, bytes); }

void UsbUnit::BreakWritesAfter(size_t packets) { Store(*state_, &State::breakWritesAfter, packets); }

void UsbUnit::DropReplies(size_t count) { Store(*state_, &State::drop, count); }

void UsbUnit::DropReplyTo(size_t packet) { Store(*state_, &State::dropAt, packet); }

void UsbUnit::RepeatReplies(size_t count) { Store(*state_, &State::repeat, count); }

void UsbUnit::CorruptReplies(size_t count) { Store(*state_, &State::corrupt, count); }

void UsbUnit::PrecedeReplies(size_t count, size_t stale) {
    Store(*state_, &State::precede, count, &State::staleCount, stale);
}

void UsbUnit::MisdirectReplies(size_t count) { Store(*state_, &State::misdirect, count); }

void UsbUnit::ForgeReplies(std::vector<ForgedReply> replies) { Store(*state_, &State::forged, std::move(replies)); }

void UsbUnit::SetSilent(bool silent) { Store(*state_, &State::silent, silent); }

void UsbUnit::EchoAddresses(bool echo) { Store(*state_, &State::echoAddresses, echo); }

void UsbUnit::ClearFaults() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->delayMs = 0;
    // Counters, delays, the stall and the forgeries are reset. lateMs, delayAtMs, staleCount,
    // hidBuffer, onWriteOpen, echoAddresses and latePending stay as set, and so does all the data
    // the unit holds.
    state_->lateRequests = state_->failWrites = state_->breakWritesAfter = 0;
    state_->writesBroken = false;
    state_->delayAt = 0;
    state_->stallAfter = 0;
    state_->stalled = false;
    state_->stalledBytes = 0;
    state_->drop = state_->repeat = state_->corrupt = state_->precede = state_->misdirect = 0;
    state_->dropAt = 0;
    state_->silent = false;
    state_->unplugAfter = 0;
    state_->forged.clear();
}

void UsbUnit::UnplugAfter(size_t packets) { Store(*state_, &State::unplugAfter, packets); }

std::vector<UsbPacket> UsbUnit::Received() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->received;
}

size_t UsbUnit::ReceivedCount() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->received.size();
}

std::vector<UsbJournalEntry> UsbUnit::Journal() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->journal;
}

void UsbUnit::ClearReceived() {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->received.clear();
    // The journal is cleared too, so it stays in step with the received packets.
    state_->journal.clear();
}

}  // namespace sim
