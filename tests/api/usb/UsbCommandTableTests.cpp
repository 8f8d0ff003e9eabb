// The unit's commands that carry a record or answer one, each through its export against the
// simulated unit: the packets the unit received (bytes and write form) and what the call made of
// the answer, or what the unit stored. One table, both transports.

#include "usb/UsbBench.h"

#include <cstring>
#include <functional>

using namespace usbbench;

namespace {

using SetTask = int(__stdcall*)(Korrin_Task_T);
using GetTask = int(__stdcall*)(void*, uint8_t, uint8_t);
using GetLogChunk = int(__stdcall*)(uint8_t*, uint16_t, uint8_t);
using GetLogCount = int(__stdcall*)(uint16_t*);
using GetRecord = int(__stdcall*)(void*);
using NoArgs = int(__stdcall*)();
using SetRunName = int(__stdcall*)(Korrin_RunName_T);
using GetRunName = int(__stdcall*)(char*);
using SetConfig = int(__stdcall*)(Korrin_SysConfig_T);

// Consecutive byte values from first, wrapping past 0xFF: Series(3, 0xFE) gives FE FF 00.
Bytes Series(size_t length, uint8_t first) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(first + i);
    return bytes;
}

// A packet of a code, a byte 1, then `data` from byte 2 (or from `at`).
Bytes Request(uint8_t code, uint8_t second, const Bytes& data = {}, size_t at = 2) {
    // Always 64 bytes, zero-filled. The data must fit in the 64 - at bytes left, since std::copy
    // checks no bounds.
    Bytes packet(64, 0);
    packet[0] = code;
    packet[1] = second;
    std::copy(data.begin(), data.end(), packet.begin() + std::ptrdiff_t(at));
    return packet;
}

// A task request's head: code, 0, chunk (16 bits), the record's first two bytes; then the body.
Bytes TaskRequest(uint8_t code, uint8_t chunk, uint8_t a, uint8_t b, const Bytes& body = {}) {
    // Bytes 2-5 hold chunk, 0, a, b, and the body follows from byte 6, so at most 58 body bytes
    // fit in a packet. For example, TaskRequest(6, 1, 7, x, body) gives 6, 0, 1, 0, 7, x, body.
    Bytes data = {chunk, 0, a, b};
    data.insert(data.end(), body.begin(), body.end());
    return Request(code, 0, data);
}

Bytes Slice(const Bytes& bytes, size_t from, size_t length) {
    return Bytes(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + length));
}

// One row of the table: a name for the trace, optional unit setup, the export call, the packets
// expected with their write form, and a final check.
struct CommandCase {
    const char* name;
    // Sets the unit up; then the call, which returns the export's result and what it wrote.
    std::function<void(sim::UsbUnit&)> prepare;
    // Returns the export's result and leaves whatever the export wrote in out, which the loop then
    // hands to check.
    std::function<int(Bytes& out)> call;
    std::vector<Bytes> sent;  // the packets the unit received, in order
    // Under MPUSB no packet is expected in report form, whatever this field says.
    bool reportForm;          // written as HID reports (in HID mode)
    std::function<void(sim::UsbUnit&, const Bytes& out)> check;
};

class UsbCommandTableTest : public UsbTest {};

TEST_P(UsbCommandTableTest, EachCommandSendsItsBytesAndDecodesItsAnswer) {
    Korrin_Task_T task{};
    for (size_t i = 0; i < sizeof task.bytes; ++i) task.bytes[i] = uint8_t(0x21 + i);
    task.bytes[0] = 7;
    // task.bytes[0] (7) is the task number. taskBody is everything after it, and the set cases
    // split it as 58 + 16 bytes over two packets.
    const Bytes taskBody(task.bytes + 1, task.bytes + sizeof task.bytes);
    // 116 bytes from 0x80. The get cases read only a prefix of it: 74 or 110 bytes.
    const Bytes storedBody = Series(116, 0x80);
    const Bytes logEntry = Series(1500, 3);
    Korrin_RunName_T runName{};
    std::memcpy(runName.bytes, "Line 4 burn-in, rack B", 22);
    Korrin_SysConfig_T config{};
    for (size_t i = 0; i < sizeof config.bytes; ++i) config.bytes[i] = uint8_t(0xC0 + i);
    Quillet_IPConfig_T ip{};
    for (size_t i = 0; i < sizeof ip.bytes; ++i) ip.bytes[i] = uint8_t(0x50 + i);

    const auto setTask = [&](const char* name) {
        // name is captured by value because the parameter ends when setTask returns, while the
        // returned lambda runs later in the loop.
        return [&, name](Bytes&) { return Export<SetTask>(name)(task); };
    };
    const auto storedTask = [&](sim::UsbUnit& unit, const Bytes&) {
        // The unit keeps the body under task number 7, the value of task.bytes[0].
        EXPECT_EQ(Slice(unit.TaskBody(7), 0, 74), Bytes(taskBody.begin(), taskBody.end()));
    };
    const auto getTask = [&](const char* name, size_t body) {
        return [&, name, body](Bytes& out) {
            // The buffer holds the task number, the body and 8 spare bytes, all 0xEE so an overrun
            // shows. The arguments 9 and 2 reach the request head as bytes 4 and 5.
            out.assign(1 + body + 8, 0xEE);
            return Export<GetTask>(name)(out.data(), 9, 2);
        };
    };
    const auto taskRead = [&](size_t body) {
        return [&, body](sim::UsbUnit&, const Bytes& out) {
            EXPECT_EQ(out[0], 9) << "the task number first";
            EXPECT_EQ(Slice(out, 1, body), Slice(storedBody, 0, body));
            EXPECT_EQ(out[1 + body], 0xEE) << "nothing past the record";
        };
    };
    const auto nothingMore = [](sim::UsbUnit&, const Bytes&) {};

    const CommandCase cases[] = {
        {"Korrin_SetTask", {}, setTask("_Korrin_SetTask@76"),
         {TaskRequest(6, 0, 7, task.bytes[1], Slice(taskBody, 0, 58)),
          TaskRequest(6, 1, 7, task.bytes[1], Slice(taskBody, 58, 16))},
         true, storedTask},
        {"Sevane_SetTask", {}, setTask("Sevane_SetTask"),
         {TaskRequest(6, 0, 7, task.bytes[1], Slice(taskBody, 0, 58)),
          TaskRequest(6, 1, 7, task.bytes[1], Slice(taskBody, 58, 16))},
         true, storedTask},
        {"Sevane_GetTask", [&](sim::UsbUnit& u) { u.SetTaskBody(9, storedBody); }, getTask("Sevane_GetTask", 74),
         {TaskRequest(5, 0, 9, 2), TaskRequest(5, 1, 9, 2)}, true, taskRead(74)},
        {"Dashel_GetTask", [&](sim::UsbUnit& u) { u.SetTaskBody(9, storedBody); }, getTask("Dashel_GetTask", 110),
         {TaskRequest(5, 0, 9, 2), TaskRequest(5, 1, 9, 2)}, false, taskRead(110)},
        {"Korrin_GetLog_SN",
         [&](sim::UsbUnit& u) {
             // Entry 0 starts at 0x90; entry 1 is logEntry, which the read below asks for.
             u.AddLogEntry(Series(1500, 0x90));
             u.AddLogEntry(logEntry);
         },
         [](Bytes& out) {
             out.assign(64, 0xEE);
             // Asks for entry 1, chunk 3. The request carries the chunk in byte 1 and the entry
             // index low byte first in bytes 2-3.
             return Export<GetLogChunk>("_Korrin_GetLog_SN@12")(out.data(), 1, 3);
         },
         {Request(11, 3, {1, 0})}, true,
         [&](sim::UsbUnit&, const Bytes& out) {
             EXPECT_EQ(Slice(out, 0, 4), Bytes(4, 0xEE)) << "bytes 0-3 are not written";
             // The 60 data bytes are chunk 3 of logEntry, from offset 3 x 60 = 180.
             EXPECT_EQ(Slice(out, 4, 60), Slice(logEntry, 3 * 60, 60));
         }},
        {"Korrin_GetLogNum",
         [&](sim::UsbUnit& u) {
             // Every case runs in table order on one unit, so state a case leaves behind is seen
             // by the cases after it.
             for (int i = 0; i < 3; ++i) u.AddLogEntry(logEntry);
         },
         [](Bytes& out) {
             uint16_t count = 0;
             const int result = Export<GetLogCount>("_Korrin_GetLogNum@4")(&count);
             // The 16-bit count is packed low byte first so the check can compare bytes.
             out = {uint8_t(count), uint8_t(count >> 8)};
             return result;
         },
         {Request(17, 0)}, true,
         [](sim::UsbUnit& u, const Bytes& out) {
             EXPECT_EQ(u.LogEntries(), 5u) << "two entries before, three more now";
             EXPECT_EQ(out, (Bytes{5, 0}));
         }},
        {"Korrin_GetSysInfo", [](sim::UsbUnit& u) { u.SetReplyData(13, Series(57, 0x61)); },
         [](Bytes& out) {
             out.assign(60, 0xEE);
             // The 57-byte reply is copied as is; the last three bytes of the 60-byte buffer stay
             // 0xEE.
             return Export<GetRecord>("_Korrin_GetSysInfo@4")(out.data());
         },
         {Request(13, 0)}, true,
         [](sim::UsbUnit&, const Bytes& out) {
             EXPECT_EQ(Slice(out, 0, 57), Series(57, 0x61));
             EXPECT_EQ(out[57], 0xEE);
         }},
        {"BVE_GetSysVer", {}, [](Bytes&) { return Export<NoArgs>("BVE_GetSysVer")(); }, {Request(15, 0)}, true,
         nothingMore},
        {"Korrin_SetRunName", {}, [&](Bytes&) { return Export<SetRunName>("_Korrin_SetRunName@60")(runName); },
         {Request(21, 0, Bytes(runName.bytes, runName.bytes + 60))}, false,
         [&](sim::UsbUnit&, const Bytes&) {
             char name[64] = {};
             // The name is read back through the get export, so the check covers what the unit
             // stored, not what was sent.
             ASSERT_EQ(Export<GetRunName>("_Korrin_GetRunName@4")(name), 1);
             EXPECT_STREQ(name, "Line 4 burn-in, rack B") << "read back from the unit";
         }},
        {"Korrin_SetSysConfig", {}, [&](Bytes&) { return Export<SetConfig>("_Korrin_SetSysConfig@24")(config); },
         {Request(24, 0, Bytes(config.bytes, config.bytes + 22))}, false,
         [&](sim::UsbUnit&, const Bytes&) {
             // Only the 22 config bytes sent come back, so back[22] must keep its 0xEE.
             Bytes back(24, 0xEE);
             ASSERT_EQ(Export<GetRecord>("_Korrin_GetSysConfig@4")(back.data()), 1);
             EXPECT_EQ(Slice(back, 0, 22), Bytes(config.bytes, config.bytes + 22)) << "read back from the unit";
             EXPECT_EQ(back[22], 0xEE);
         }},
        {"Quillet_SetIP", {}, [&](Bytes&) { return Quillet_SetIP(ip); },
         {Request(80, 0, Bytes(ip.bytes, ip.bytes + 26))}, false, nothingMore},
        {"Quillet_SetWlanAttenuation", {}, [](Bytes&) { return Quillet_SetWlanAttenuation(0x1234); },
         {Request(51, 0, {0x34, 0x12})}, false, nothingMore},
    };

    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare(Unit());
        // Cleared after prepare so that only the call's own packets are compared with sent.
        Unit().ClearReceived();
        Bytes out;
        // An ASSERT failure in any case ends the whole test, not just that case; SCOPED_TRACE
        // names the case in each failure message.
        ASSERT_EQ(c.call(out), 1);
        const std::vector<sim::UsbPacket> received = Unit().Received();
        ASSERT_EQ(received.size(), c.sent.size());
        for (size_t i = 0; i < received.size(); ++i) {
            EXPECT_EQ(received[i].bytes, c.sent[i]) << "packet " << i;
            // A report is expected only when the case uses report form and the transport is HID;
            // under MPUSB every packet is plain.
            EXPECT_EQ(received[i].report, c.reportForm && Hid()) << "packet " << i;
        }
        // Every packet answered, in order: the journal pairs each request with its reply.
        size_t replies = 0;
        // Counts the journal entries from the unit whose code byte matches the case's first
        // expected packet. One reply is expected per packet sent.
        for (const sim::UsbJournalEntry& entry : Unit().Journal())
            if (!entry.fromHost && entry.bytes[0] == c.sent.front()[0]) ++replies;
        EXPECT_EQ(replies, c.sent.size());
        // check runs after the packet checks and may call further exports of its own.
        c.check(Unit(), out);
    }
}

// The table runs once over HID and once over MPUSB.
INSTANTIATE_TEST_SUITE_P(Transports, UsbCommandTableTest,
                         testing::Values(sim::UsbTransport::Hid, sim::UsbTransport::Mpusb),
                         [](const auto& info) { return TransportName(info.param); });

}  // namespace
