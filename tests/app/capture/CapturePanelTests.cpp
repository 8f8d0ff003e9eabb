// The capture panels and the alarm report in the real main dialog against a simulated tester:
// frames the tester's ports receive while a capture runs reach the list in order after Stop
// Capture, a click on a row shows its bytes and headers, a second capture loses none of its frames,
// and each capture report adds its two lines to the alarm report.
#include "alarm/AlarmSetup.h"
#include "BrevixCAPI.h"
#include "capture/CaptureIds.h"
#include "main/DialogBench.h"
#include "main/Globals.h"
#include "res/resource.h"
#include "sim/CaptureEngine.h"
#include "sim/DemoTraffic.h"
#include "sim/PortPeers.h"
#include "sim/TesterControl.h"
#include "support/Environment.h"
#include "support/gui/Input.h"
#include "support/gui/Picture.h"
#include "support/gui/Pump.h"
#include "support/gui/Windows.h"
#include "support/Waiting.h"
#include "treetable/TreeTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace appbench;

namespace {

const sim::Mac kStation = {0x00, 0x1C, 0x7E, 0x5D, 0x01, 0xA0};
const sim::Mac kPartner = {0x00, 0x1C, 0x7E, 0x5D, 0x00, 0xA0};
const sim::Mac kBroadcast = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const sim::Ipv4 kStationIp = {10, 77, 80, 3};
const sim::Ipv4 kPartnerIp = {10, 77, 80, 2};

const DWORD kPatienceMs = static_cast<DWORD>(support::kPatience.count());
// The message by which a capture page takes the records its reports announced.
constexpr UINT kTakeReports = WM_APP + 0x130;

// A mix of what a port receives: UDP (some VLAN tagged), ARP, ICMP echo; `first` numbers them.
std::vector<sim::Bytes> Frames(uint32_t first, int count) {
    std::vector<sim::Bytes> frames;
    for (int i = 0; i < count; ++i) {
        const uint32_t n = first + static_cast<uint32_t>(i);
        sim::Bytes frame;
        if (n % 5 == 3) {
            const sim::Ipv4 target = {10, 77, 80, static_cast<uint8_t>(n)};
            frame = sim::wire::Arp(1, kBroadcast, kPartner, kPartnerIp, sim::Mac{}, target);
        } else if (n % 5 == 4) {
            frame = sim::wire::EchoRequest(kStation, kPartner, kPartnerIp, kStationIp, 0x0301, uint16_t(n), 24);
        } else {
            sim::Bytes data(20 + n % 40);
            for (size_t k = 0; k < data.size(); ++k) data[k] = uint8_t(k < 4 ? n >> (24 - 8 * k) : k);
            frame = sim::wire::Udp(kStation, kPartner, kPartnerIp, kStationIp, uint16_t(49152 + n), 9, data);
            if (n % 5 == 1) {
                const uint8_t tag[4] = {0x81, 0x00, 0x00, 0x64};
                frame.insert(frame.begin() + 12, tag, tag + 4);
            }
        }
        frames.push_back(frame);
    }
    return frames;
}

// A frame of the network under test whose bytes 12-15 read like a message of the library's of
// `type` (on the wire 04 FF is an 802.3 length): the addresses of two hosts of that network, then
// 16-bit `first` at 16 and 32-bit `value` at 18 and at 22.
sim::Bytes TypeOnlyForgery(uint16_t type, uint16_t first, uint32_t value) {
    sim::Bytes frame(60, 0);
    std::copy(kStation.begin(), kStation.end(), frame.begin());
    std::copy(kPartner.begin(), kPartner.end(), frame.begin() + 6);
    frame[12] = 0x04;
    frame[13] = 0xFF;
    frame[14] = uint8_t(type >> 8);
    frame[15] = uint8_t(type);
    frame[16] = uint8_t(first);
    frame[17] = uint8_t(first >> 8);
    for (size_t at : {size_t{18}, size_t{22}}) {
        for (int i = 0; i < 4; ++i) frame[at + i] = uint8_t(value >> (8 * i));
    }
    return frame;
}

std::wstring Hex(const sim::Bytes& bytes, size_t first, size_t count) {
    std::wstring text;
    for (size_t i = first; i < first + count && i < bytes.size(); ++i) {
        wchar_t pair[4];
        std::swprintf(pair, 4, L"%02X", bytes[i]);
        text += (text.empty() ? L"" : L" ") + std::wstring(pair);
    }
    return text;
}

std::wstring Cell(CListCtrl& list, int row, int column) {
    return std::wstring(list.GetItemText(row, column).GetString());
}

class CapturePanelTest : public DialogBench {
protected:
    // Opens the port's capture page as the operator does: its item in the device tree.
    static CCaptureReport& OpenCapture(CVorel_TAP_Test3Dlg& dialog, int port) {
        const HTREEITEM item =
            treeItems[port == 0 ? CVorel_TAP_Test3Dlg::kItemCaptureA : CVorel_TAP_Test3Dlg::kItemCaptureB];
        EXPECT_NE(item, nullptr);
        ClickTreeItem(dialog, port == 0 ? CVorel_TAP_Test3Dlg::kItemCaptureA : CVorel_TAP_Test3Dlg::kItemCaptureB);
        CCaptureReport& panel = port == 0 ? static_cast<CCaptureReport&>(dialog.captureA) : dialog.captureB;
        EXPECT_TRUE(support::gui::PumpUntil([&panel] { return panel.IsWindowVisible() != FALSE; }, kPatienceMs));
        return panel;
    }

    // Start Capture, the frames arrive at the port, Stop Capture; waits for their rows.
    void Capture(CCaptureReport& panel, const std::vector<sim::Bytes>& frames) {
        const int before = panel.captureList.GetItemCount();
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        support::gui::PumpPending();
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return tester_->Captures().Running(panel.Port()); }, kPatienceMs));
        for (const sim::Bytes& frame : frames) tester_->Captures().Receive(panel.Port(), frame);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
        // Every frame the tester held is uploaded and has its row.
        const int expected = before + static_cast<int>(frames.size());
        sim::CaptureEngine& engine = tester_->Captures();
        const int port = panel.Port();
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] {
                const int rows = panel.captureList.GetItemCount();
                return rows >= expected && engine.Held(port) == 0 && static_cast<size_t>(rows) == engine.Sent(port);
            },
            kPatienceMs))
            << panel.captureList.GetItemCount() << " rows, at least " << expected << " expected, " << engine.Sent(port)
            << " sent";
        EXPECT_TRUE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START));
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_STOP));
    }

    // The rows are the frames the port received while its captures ran, in the
    // order received: the test's frames, with the link partner's frames (numbered, of the partner's
    // one length) between them; each row shows its number, addresses, length, type and bytes.
    void ExpectRows(CListCtrl& list, const std::vector<sim::Bytes>& frames, int port) {
        EXPECT_EQ(static_cast<size_t>(list.GetItemCount()), tester_->Captures().Sent(port));
        size_t next = 0;
        long long lastPartner = -1;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            const sim::Bytes bytes = BytesOf(Cell(list, row, 5));
            if (next < frames.size() && bytes == frames[next]) {
                ++next;
            } else {
                ASSERT_TRUE(IsPartnerFrame(bytes, port)) << "row " << row;
                const long long number =
                    static_cast<long long>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
                EXPECT_GT(number, lastPartner) << "row " << row;
                lastPartner = number;
            }
            EXPECT_EQ(Cell(list, row, 0), std::to_wstring(row + 1));
            EXPECT_EQ(Cell(list, row, 1), Hex(bytes, 0, 6)) << row;
            EXPECT_EQ(Cell(list, row, 2), Hex(bytes, 6, 6)) << row;
            EXPECT_EQ(Cell(list, row, 3), std::to_wstring(bytes.size())) << row;
            EXPECT_EQ(Cell(list, row, 4), Hex(bytes, 12, 2)) << row;
            EXPECT_EQ(Cell(list, row, 5), Hex(bytes, 0, bytes.size()) + L" ") << row;
        }
        EXPECT_EQ(next, frames.size()) << "frames of the test missing from the list";
    }

    // The bytes a Data column shows ("00 22 33 ").
    static sim::Bytes BytesOf(const std::wstring& data) {
        sim::Bytes bytes;
        for (size_t at = 0; at + 1 < data.size(); at += 3)
            bytes.push_back(uint8_t(std::stoul(data.substr(at, 2), nullptr, 16)));
        return bytes;
    }

    // A frame of the simulated link partner's light load: its number in the first four bytes, then
    // byte k = 7k plus its place in the batch.
    static bool IsPartnerFrame(const sim::Bytes& bytes, int port) {
        if (bytes.size() != (port == 0 ? 512u : 128u)) return false;
        for (size_t k = 5; k < bytes.size(); ++k) {
            if (uint8_t(bytes[k] - 7 * k) != uint8_t(bytes[4] - 28)) return false;
        }
        return true;
    }

    // The row showing the frame, or -1.
    static int RowOf(CListCtrl& list, const sim::Bytes& frame) {
        const std::wstring data = Hex(frame, 0, frame.size()) + L" ";
        for (int row = 0; row < list.GetItemCount(); ++row) {
            if (Cell(list, row, 5) == data) return row;
        }
        return -1;
    }

    // A real click on the row of a frame.
    static void ClickRow(CCaptureReport& panel, const sim::Bytes& frame) {
        const int row = RowOf(panel.captureList, frame);
        ASSERT_GE(row, 0);
        ClickRowAt(panel, row);
    }

    static void ClickRowAt(CCaptureReport& panel, int row) {
        panel.captureList.EnsureVisible(row, FALSE);
        RECT rect = {};
        rect.left = LVIR_BOUNDS;
        panel.captureList.SendMessage(LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
        POINT at{rect.left + 10, (rect.top + rect.bottom) / 2};
        const HWND root = ::GetAncestor(panel.GetSafeHwnd(), GA_ROOT);
        ::MapWindowPoints(panel.captureList.GetSafeHwnd(), root, &at, 1);
        POINT local;
        ASSERT_EQ(panel.captureList.GetSafeHwnd(), support::gui::MouseTarget(root, at, &local)) << "the row shows";
        support::gui::ClickAt(root, at);
        support::gui::PumpPending();
    }

    // The tree's rows as "name|value", top level and children, in order.
    static std::vector<std::wstring> TreeRows(CCaptureReport& panel) {
        std::vector<std::wstring> rows;
        CTreeTableCtrl& tree = panel.captureInfoTree;
        for (HTREEITEM layer = tree.GetRootItem(); layer; layer = tree.GetNextSiblingItem(layer)) {
            for (HTREEITEM item = layer; item;
                 item = item == layer ? tree.GetChildItem(layer) : tree.GetNextSiblingItem(item)) {
                const wchar_t* name = tree.GetItemText(item, 0);
                const wchar_t* value = tree.GetItemText(item, 1);
                rows.push_back(std::wstring(name ? name : L"") + L"|" + (value ? value : L""));
            }
        }
        return rows;
    }

    static bool Has(const std::vector<std::wstring>& rows, const std::wstring& row) {
        for (const std::wstring& r : rows) {
            if (r == row) return true;
        }
        return false;
    }

    // A Brevix-C on the pair (and, when asked, the demonstration's traffic), the dialog run with the
    // port's capture page open for the body, then File, Exit.
    void OnCapturePage(int port, const std::function<void(CVorel_TAP_Test3Dlg&, CCaptureReport&)>& body,
                       bool demoTraffic = false, int machineId = 1) {
        StartTester(machineId);
        sim::TesterIdentity identity = sim::FullTester::FactoryIdentity(machineId);
        identity.productDate = "201905171432";  // as a tester holds it: year to minute
        SetIdentity(identity);
        std::unique_ptr<sim::DemoTraffic> demo;
        if (demoTraffic) {
            demo = std::make_unique<sim::DemoTraffic>(*tester_);
            demo->Start();
        }
        BoxAnswers boxes;
        boxes_ = &boxes;
        RunDialog([port, &body](CVorel_TAP_Test3Dlg& dialog) {
            body(dialog, OpenCapture(dialog, port));
            Exit(dialog);
        });
        boxes_ = nullptr;
        if (demo) demo->Stop();
    }

    // Read frames the host sent that ask the tester for the one register alone, or for it among others.
    size_t ReadsOf(uint32_t address, bool alone) const {
        size_t reads = 0;
        for (const sim::LoggedFrame& logged : tester_->Device().Commands()) {
            const sim::Bytes& f = logged.bytes;
            if (f.size() < 16 || f[14] != 0 || (alone && f[15] != 1)) continue;
            for (size_t i = 0; i < f[15] && 24 + 8 * i <= f.size(); ++i) {
                const size_t at = 16 + 8 * i;
                const uint32_t word = uint32_t(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3];
                if ((word & 0x80000000u) && (word & 0x7FFFFFFFu) == address) ++reads;
            }
        }
        return reads;
    }

    // Runs the checks on the shown dialog, then ends it through File, Exit whatever they found.
    static void RunThenExit(CVorel_TAP_Test3Dlg& dialog, const std::function<void()>& checks) {
        checks();
        Exit(dialog);
    }

    static std::wstring Note(CCaptureReport& panel) {
        return support::gui::WindowText(panel.GetDlgItem(IDC_CAPTURE_NOTE)->GetSafeHwnd());
    }

    // The boxes shown while OnCapturePage runs its body (answered Yes or OK).
    BoxAnswers* boxes_ = nullptr;

    static void SavePicture(CVorel_TAP_Test3Dlg& dialog, const wchar_t* name) {
        support::gui::PumpFor(300);
        support::gui::SavePng(support::gui::CaptureWindow(dialog.GetSafeHwnd(), false),
                              support::gui::PicturePath(name));
    }
};

TEST_F(CapturePanelTest, PortACaptureListsTheFramesInOrderAndAClickShowsBytesAndHeaders) {
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
        EXPECT_FALSE(dialog.captureB.IsWindowVisible());
        const std::vector<sim::Bytes> frames = Frames(0, 40);
        Capture(panel, frames);
        ExpectRows(panel.captureList, frames, panel.Port());

        ClickRow(panel, frames[4]);  // an echo request
        const sim::Bytes& echo = frames[4];
        ASSERT_EQ(panel.captureHexView.GetDataLength(), static_cast<int>(echo.size()));
        EXPECT_EQ(sim::Bytes(panel.captureHexView.GetData(), panel.captureHexView.GetData() + echo.size()), echo);
        std::vector<std::wstring> rows = TreeRows(panel);
        EXPECT_TRUE(Has(rows, L"ICMP|Echo Request"));
        EXPECT_TRUE(Has(rows, L"Identifier|769"));
        EXPECT_TRUE(Has(rows, L"Source|10.77.80.2"));

        ClickRow(panel, frames[1]);  // a VLAN-tagged UDP datagram
        EXPECT_EQ(sim::Bytes(panel.captureHexView.GetData(), panel.captureHexView.GetData() + frames[1].size()),
                  frames[1]);
        rows = TreeRows(panel);
        EXPECT_TRUE(Has(rows, L"Ethernet II|00-1C-7E-5D-00-A0 > 00-1C-7E-5D-01-A0"));
        EXPECT_TRUE(Has(rows, L"VLAN ID|100"));
        EXPECT_TRUE(Has(rows, L"Destination port|9"));
        EXPECT_TRUE(Has(rows, L"Source port|49153"));
        EXPECT_EQ(panel.captureHexView.State().addressDigits, 4);
        SavePicture(dialog, L"vorels-capture-port-a");
    });
}

TEST_F(CapturePanelTest, PortBCaptureListsTheFramesOfPortBOnly) {
    OnCapturePage(1, [this](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
        EXPECT_FALSE(dialog.captureA.IsWindowVisible());
        const std::vector<sim::Bytes> frames = Frames(100, 25);
        Capture(panel, frames);
        ExpectRows(panel.captureList, frames, panel.Port());
        EXPECT_EQ(dialog.captureA.captureList.GetItemCount(), 0);
        ClickRow(panel, frames[3]);  // an ARP request
        EXPECT_TRUE(Has(TreeRows(panel), L"ARP|Who has 10.77.80.103? Tell 10.77.80.2"));
        // The same rule of address digits as Port A's: a short frame's offsets need four.
        EXPECT_EQ(panel.captureHexView.State().addressDigits, 4);
        SavePicture(dialog, L"vorels-capture-port-b");
    });
}

// The second capture starts the library's vector again; its rows follow the first capture's,
// numbered on, and none of its frames is missing, be it shorter or longer than the first.
TEST_F(CapturePanelTest, CapturesInARowLoseNoFrame) {
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
        const std::vector<sim::Bytes> first = Frames(0, 30), second = Frames(200, 12), third = Frames(400, 60);
        Capture(panel, first);
        Capture(panel, second);
        Capture(panel, third);
        std::vector<sim::Bytes> all = first;
        all.insert(all.end(), second.begin(), second.end());
        all.insert(all.end(), third.begin(), third.end());
        ExpectRows(panel.captureList, all, panel.Port());
    });
}

// A Reconnect after a loss ends the library's connection, which empties its capture vectors: the
// rows of the last capture keep their frames, in the list, the hex view and the tree, and so after
// the next capture; Port B's page keeps its rows too.
TEST_F(CapturePanelTest, RowsKeepTheirFramesThroughALossAndReconnect) {
    StartTester(1);
    sim::TesterControl control(*tester_, nullptr, support::TestNetwork().hostInterface);
    BoxAnswers boxes;
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        RunThenExit(dialog, [&] {
            CCaptureReport& portB = OpenCapture(dialog, 1);
            const std::vector<sim::Bytes> onB = Frames(200, 12);
            Capture(portB, onB);
            ExpectRows(portB.captureList, onB, portB.Port());
            CCaptureReport& panel = OpenCapture(dialog, 0);
            const std::vector<sim::Bytes> first = Frames(0, 40), second = Frames(100, 25);
            Capture(panel, first);
            ExpectRows(panel.captureList, first, panel.Port());

            ASSERT_EQ(0u, control.Execute("lose").find("ok"));
            ASSERT_TRUE(support::gui::PumpUntil(
                [&] { return boxes.CountWithText(L"The device is disconnected!") == 1; }, kPatienceMs));
            ASSERT_EQ(0u, control.Execute("return").find("ok"));
            ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
            ASSERT_TRUE(support::gui::PumpUntil(
                [&] { return boxes.CountWithText(L"Connection has been re-established!") == 1; }, kPatienceMs));
            BrevixC_CaptureVector held;
            ASSERT_TRUE(BrevixC_CopyCaptureBuffer(0, held));
            EXPECT_TRUE(held.empty()) << "the new connection starts with an empty capture vector";

            ASSERT_TRUE(panel.IsWindowVisible());
            ExpectRows(panel.captureList, first, panel.Port());
            ClickRow(panel, first[4]);  // an echo request
            ASSERT_EQ(panel.captureHexView.GetDataLength(), static_cast<int>(first[4].size()));
            EXPECT_EQ(sim::Bytes(panel.captureHexView.GetData(), panel.captureHexView.GetData() + first[4].size()),
                      first[4]);
            EXPECT_TRUE(Has(TreeRows(panel), L"ICMP|Echo Request"));

            Capture(panel, second);
            std::vector<sim::Bytes> all = first;
            all.insert(all.end(), second.begin(), second.end());
            ExpectRows(panel.captureList, all, panel.Port());
            ClickRow(panel, first[2]);  // a UDP datagram numbered 2
            EXPECT_TRUE(Has(TreeRows(panel), L"Source port|49154"));

            OpenCapture(dialog, 1);
            ExpectRows(portB.captureList, onB, portB.Port());
        });
    });
}

// Port A takes the network's frames to the host from the start: frames there that read like the
// library's capture report or loss message by their type alone, injected while a capture runs and
// while its upload comes, add no alarm line and no row and show no box.
TEST_F(CapturePanelTest, FramesOfTheNetworkThatReadLikeMessagesAreNotTakenForThem) {
    StartTester(1);
    BoxAnswers boxes;
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        RunThenExit(dialog, [&] {
            CCaptureReport& panel = OpenCapture(dialog, 0);
            sim::CaptureEngine& engine = tester_->Captures();
            sim::PortPeers& peers = tester_->Peers();
            const std::vector<sim::Bytes> forged = {TypeOnlyForgery(BREVIXC_MSG_CAPTURE, 0, 0x1234),
                                                    TypeOnlyForgery(BREVIXC_MSG_DEVICE_LOST, 0, BREVIXC_LOST_DEVICE)};
            const std::vector<sim::Bytes> frames = Frames(0, 40);
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
            ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
            for (const sim::Bytes& frame : forged) ASSERT_TRUE(peers.Inject(0, frame));
            for (const sim::Bytes& frame : frames) engine.Receive(0, frame);
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
            for (const sim::Bytes& frame : forged) ASSERT_TRUE(peers.Inject(0, frame));
            // The upload's reports come behind the forged frames on the same wire.
            ASSERT_TRUE(support::gui::PumpUntil(
                [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START) && engine.Held(0) == 0; },
                kPatienceMs));
            ExpectRows(panel.captureList, frames, panel.Port());
            const std::vector<std::wstring> lines = support::gui::ListItems(dialog.alarmReport.alarmList.GetSafeHwnd());
            ASSERT_GE(lines.size(), 2u);
            ASSERT_EQ(lines.size() % 2, 0u);
            // Count then port, Port A's or both ports' (which the library reports too), the counts of
            // Port A's one upload rising to its last.
            int last = 0;
            for (size_t i = 0; i < lines.size(); i += 2) {
                const int count = std::stoi(lines[i]);
                EXPECT_LE(count, panel.captureList.GetItemCount()) << "line " << i;
                EXPECT_TRUE(lines[i + 1] == L"0" || lines[i + 1] == L"2") << "line " << i + 1;
                if (lines[i + 1] != L"0") continue;
                EXPECT_GE(count, last) << "line " << i;
                last = count;
            }
            EXPECT_EQ(last, panel.captureList.GetItemCount());
            EXPECT_TRUE(boxes.Boxes().empty()) << "a box: " << (boxes.Boxes().empty() ? L"" : boxes.Boxes()[0].text);
            EXPECT_EQ(L"Connected", support::gui::ControlText(dialog.GetSafeHwnd(), IDC_CONNECTION_TEXT));
        });
    });
}

// Start Capture pressed while an upload runs would start the tester afresh and drop what it still
// holds: it stays off until the list holds every frame the tester captured.
TEST_F(CapturePanelTest, StartCaptureWaitsForTheUploadsLastFrame) {
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
        sim::CaptureEngine& engine = tester_->Captures();
        const std::vector<sim::Bytes> frames = Frames(0, 600);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
        for (const sim::Bytes& frame : frames) engine.Receive(0, frame);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START)) << "during the upload";
        EXPECT_GT(engine.Held(0), 0u) << "the upload has frames still to bring";
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START); }, kPatienceMs));
        EXPECT_FALSE(engine.Running(0)) << "a capture started during the upload";
        EXPECT_EQ(engine.Held(0), 0u);
        ExpectRows(panel.captureList, frames, panel.Port());
    });
}

// A tester slow to send its first block keeps the upload going past a quiet spell: the panel asks
// the tester, finds its store still full, and Start Capture stays off until the last frame is in.
TEST_F(CapturePanelTest, AnUploadSlowToStartKeepsStartCaptureOffUntilItsLastFrame) {
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
        sim::CaptureEngine& engine = tester_->Captures();
        const std::vector<sim::Bytes> frames = Frames(0, 200);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
        for (const sim::Bytes& frame : frames) engine.Receive(0, frame);
        engine.HoldBlocks(true);
        const size_t asked = ReadsOf(0x41000028, true);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
        // The stop's own look at the tester, then the quiet spell's.
        ASSERT_TRUE(support::gui::PumpUntil([&] { return ReadsOf(0x41000028, true) >= asked + 2; }, kPatienceMs));
        EXPECT_GT(engine.WaitingRequests(0), 0u);
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START)) << "after a quiet spell";
        engine.HoldBlocks(false);
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START); }, kPatienceMs));
        EXPECT_EQ(engine.Held(0), 0u);
        ExpectRows(panel.captureList, frames, panel.Port());
    });
}

// A tester that stops sending its frames leaves the operator no wait without end: once its store
// stayed as it was over a whole quiet spell, Start Capture is given back.
TEST_F(CapturePanelTest, AnUploadTheTesterStopsGivesStartCaptureBack) {
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
        sim::CaptureEngine& engine = tester_->Captures();
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
        for (const sim::Bytes& frame : Frames(0, 50)) engine.Receive(0, frame);
        engine.HoldBlocks(true);
        const size_t sent = engine.Sent(0);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START); }, kPatienceMs));
        EXPECT_EQ(engine.Sent(0), sent) << "the tester sent frames meanwhile";
        EXPECT_GE(engine.Held(0), 50u);
        engine.HoldBlocks(false);
    });
}

// Stop Capture clicked with the real mouse goes off, and so does Start Capture while the frames
// come up: the focus stays on the page, where Space and Return press nothing. (Handed on as Tab
// would take it, it went to the main toolbar's Clear Counter, whose Space asks to clear every
// counter.)
TEST_F(CapturePanelTest, StopCaptureLeavesTheFocusOnItsPageWhereKeysPressNothing) {
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
        sim::CaptureEngine& engine = tester_->Captures();
        const auto screenMiddle = [](CWnd* control) {
            RECT rect = {};
            ::GetWindowRect(control->GetSafeHwnd(), &rect);
            return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        };
        ::SetForegroundWindow(dialog.GetSafeHwnd());
        support::gui::RealClick(screenMiddle(panel.GetDlgItem(IDC_CAPTURE_START)));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_STOP); }, kPatienceMs));
        const std::vector<sim::Bytes> frames = Frames(0, 40);
        for (const sim::Bytes& frame : frames) engine.Receive(0, frame);
        support::gui::RealClick(screenMiddle(panel.GetDlgItem(IDC_CAPTURE_STOP)));
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return !support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_STOP); }, kPatienceMs));
        const HWND focus = ::GetFocus();
        const std::wstring focusName = support::gui::ClassName(focus) + L" " + support::gui::WindowText(focus);
        EXPECT_TRUE(focus == panel.GetSafeHwnd() || ::IsChild(panel.GetSafeHwnd(), focus))
            << "the focus is on " << std::string(focusName.begin(), focusName.end());
        support::gui::RealKeyTap(VK_SPACE);
        support::gui::RealKeyTap(VK_RETURN);
        // Tab moves the focus on once the keys before it were taken.
        support::gui::RealKeyTap(VK_TAB);
        EXPECT_TRUE(support::gui::PumpUntil([&] { return ::GetFocus() != focus; }, kPatienceMs)) << "Tab moves on";
        for (const ShownBox& box : boxes_->Boxes())
            ADD_FAILURE() << "a box asked: " << std::string(box.text.begin(), box.text.end());
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START); }, kPatienceMs));
        ExpectRows(panel.captureList, frames, panel.Port());
    });
}

// Without jumbo capture the tester sends a long frame's first 2,000 bytes: a row of its own, between
// the frames before and after it, numbered without a gap, whose Length cell and tree give its length
// on the wire with the bytes captured.
TEST_F(CapturePanelTest, AFrameTheTesterCutShortIsARowOfItsBytesWithItsWireLength) {
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
        const std::vector<sim::Bytes> around = Frames(0, 2);
        sim::Bytes longFrame(3000);
        for (size_t k = 0; k < longFrame.size(); ++k) longFrame[k] = uint8_t(k * 7 + 3);
        std::copy(kStation.begin(), kStation.end(), longFrame.begin());
        sim::CaptureEngine& engine = tester_->Captures();
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
        for (const sim::Bytes* frame : {&around[0], static_cast<const sim::Bytes*>(&longFrame), &around[1]})
            engine.Receive(0, *frame);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] {
                return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START) && engine.Held(0) == 0 &&
                       static_cast<size_t>(panel.captureList.GetItemCount()) == engine.Sent(0);
            },
            kPatienceMs));
        const int before = RowOf(panel.captureList, around[0]);
        const int after = RowOf(panel.captureList, around[1]);
        ASSERT_GE(before, 0);
        ASSERT_GT(after, before);
        int cut = -1;
        for (int row = before + 1; row < after; ++row) {
            if (Cell(panel.captureList, row, 3) == L"3000, 2000 captured") cut = row;
            else EXPECT_TRUE(IsPartnerFrame(BytesOf(Cell(panel.captureList, row, 5)), 0)) << "row " << row;
        }
        ASSERT_GE(cut, 0) << "the long frame's row";
        for (int row = 0; row < panel.captureList.GetItemCount(); ++row)
            EXPECT_EQ(Cell(panel.captureList, row, 0), std::to_wstring(row + 1));
        ClickRowAt(panel, cut);
        ASSERT_EQ(panel.captureHexView.GetDataLength(), 2000);
        EXPECT_EQ(sim::Bytes(panel.captureHexView.GetData(), panel.captureHexView.GetData() + 2000),
                  sim::Bytes(longFrame.begin(), longFrame.begin() + 2000));
        const std::vector<std::wstring> rows = TreeRows(panel);
        EXPECT_TRUE(Has(rows, L"Frame|3000 bytes, 2000 captured"));
        EXPECT_TRUE(Has(rows, L"Length|3000"));
        EXPECT_TRUE(Has(rows, L"Captured|2000"));
    });
}

// Two quick clicks on Stop Capture: the second comes while the first still waits for the tester,
// and asks for no second upload.
TEST_F(CapturePanelTest, ADoubleClickOnStopCaptureAsksForOneUpload) {
    OnCapturePage(1, [this](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
        sim::CaptureEngine& engine = tester_->Captures();
        const std::vector<sim::Bytes> frames = Frames(0, 40);
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(1); }, kPatienceMs));
        for (const sim::Bytes& frame : frames) engine.Receive(1, frame);
        const size_t statusReads = ReadsOf(0x43000024, false);
        CWnd* stop = panel.GetDlgItem(IDC_CAPTURE_STOP);
        RECT rect = {};
        stop->GetClientRect(&rect);
        support::gui::DoubleClick(stop->GetSafeHwnd(), POINT{rect.right / 2, rect.bottom / 2});
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START); }, kPatienceMs));
        EXPECT_EQ(ReadsOf(0x43000024, false), statusReads + 1) << "stop-next requests";
        ExpectRows(panel.captureList, frames, panel.Port());
    });
}

// A Brevix-A keeps 16,384 frames: a capture that filled it says so under the list, in the language
// of the program, until the next capture starts.
class CaptureLimitTest : public CapturePanelTest, public testing::WithParamInterface<bool> {};

TEST_P(CaptureLimitTest, ACaptureThatFillsTheTesterSaysSo) {
    const bool japanese = GetParam();
    WriteLanguageValue(japanese ? "3" : "0", 1);
    OnCapturePage(
        0,
        [this, japanese](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
            sim::CaptureEngine& engine = tester_->Captures();
            ASSERT_EQ(engine.Capacity(), 16384u);
            EXPECT_EQ(Note(panel), L"");
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
            ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
            engine.ReceiveNumbered(0, 0, 16400, 64);
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
            EXPECT_EQ(Note(panel),
                      japanese ? L"テスターのキャプチャメモリが満杯です。最初の16,384フレームを保持しました。"
                               : L"The tester's capture memory is full: this capture kept its first 16,384 frames.");
            SavePicture(dialog, japanese ? L"vorels-capture-full-japanese" : L"vorels-capture-full");
            if (japanese) return;
            // The upload of the whole store takes a while at the library's pace.
            ASSERT_TRUE(support::gui::PumpUntil(
                [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START); }, 6 * kPatienceMs))
                << panel.captureList.GetItemCount() << " rows, " << engine.Held(0) << " held, " << engine.Sent(0) << " sent";
            // Exactly the store's frames, once each: the first the port received, the test's frames
            // numbered from 0 without a gap and the link partner's between them.
            ASSERT_EQ(panel.captureList.GetItemCount(), 16384);
            EXPECT_EQ(engine.Sent(0), 16384u);
            uint32_t next = 0, lastNumber = 0;
            int partnerRows = 0, wrongRows = 0;
            for (int row = 0; row < 16384; ++row) {
                const sim::Bytes bytes = BytesOf(Cell(panel.captureList, row, 5));
                bool right = false;
                if (bytes.size() == 64) {
                    const uint32_t number = uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
                    right = number == next && bytes[63] == uint8_t(63 * 7 + number);
                    lastNumber = number;
                    ++next;
                } else {
                    right = IsPartnerFrame(bytes, 0);
                    ++partnerRows;
                }
                if (!right && ++wrongRows <= 5) ADD_FAILURE() << "row " << row << " of " << bytes.size() << " bytes";
            }
            EXPECT_EQ(wrongRows, 0);
            EXPECT_EQ(next + static_cast<uint32_t>(partnerRows), 16384u);
            EXPECT_LT(lastNumber, 16384u) << "the frames past the store's capacity were not kept";
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
            ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
            EXPECT_EQ(Note(panel), L"") << "a new capture";
        },
        false, 2);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CaptureLimitTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Japanese" : "English"; });

// The note of a capture that filled the tester follows a language switch made while it shows, on
// either port's page: Japanese by the Language menu, then English again.
class CaptureLimitLanguageTest : public CapturePanelTest, public testing::WithParamInterface<int> {};

TEST_P(CaptureLimitLanguageTest, TheFullMemoryNoteTakesALanguageSwitchWhileItShows) {
    const int port = GetParam();
    WriteLanguageValue("0", 1);
    OnCapturePage(
        port,
        [this, port](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
            sim::CaptureEngine& engine = tester_->Captures();
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
            ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(port); }, kPatienceMs));
            engine.ReceiveNumbered(port, 0, 16400, 64);
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
            const std::wstring english = L"The tester's capture memory is full: this capture kept its first 16,384 frames.";
            ASSERT_EQ(Note(panel), english);

            ChooseMenuCommand(dialog, ID_LANGUAGE_JAPANESE);
            ASSERT_TRUE(panel.IsWindowVisible()) << "the page stays";
            EXPECT_TRUE(panel.GetDlgItem(IDC_CAPTURE_NOTE)->IsWindowVisible());
            EXPECT_EQ(Note(panel), L"テスターのキャプチャメモリが満杯です。最初の16,384フレームを保持しました。");
            SavePicture(dialog, port == 0 ? L"vorels-capture-full-switched-a" : L"vorels-capture-full-switched-b");

            ChooseMenuCommand(dialog, ID_LANGUAGE_ENGLISH);
            EXPECT_EQ(Note(panel), english);
        },
        false, 2);
}

INSTANTIATE_TEST_SUITE_P(BothPorts, CaptureLimitLanguageTest, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) { return info.param == 0 ? "PortA" : "PortB"; });

// A thousands-grouped count, as the page's notes write it.
std::wstring Grouped(size_t n) {
    return n < 1000 ? std::to_wstring(n) : std::to_wstring(n / 1000) + L"," + std::to_wstring(n % 1000 + 1000).substr(1);
}

// An upload of 16,384 numbered frames of 64 bytes on a tester of machine id 4, cut by the tester's
// loss: Stop Capture, then the body, which loses the tester and brings it back.
class UploadCutTest : public CapturePanelTest {
protected:
    void CutUpload(const std::function<void(CVorel_TAP_Test3Dlg&, CCaptureReport&, sim::TesterControl&)>& cut) {
        OnCapturePage(
            0,
            [this, &cut](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
                sim::TesterControl control(*tester_, nullptr, support::TestNetwork().hostInterface);
                sim::CaptureEngine& engine = tester_->Captures();
                ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
                ASSERT_TRUE(support::gui::PumpUntil([&] { return engine.Running(0); }, kPatienceMs));
                engine.ReceiveNumbered(0, 0, 16384, 64);
                ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
                // The tester held the test's frames and the link partner's at the stop: once it has
                // taken the stop (on a busy machine after the click returned), no frame adds to them.
                ASSERT_TRUE(support::gui::PumpUntil([&] { return !engine.Running(0); }, kPatienceMs));
                held_ = engine.Sent(0) + engine.Held(0);
                cut(dialog, panel, control);
                ASSERT_TRUE(support::gui::PumpUntil(
                    [&] { return support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START); }, 6 * kPatienceMs));
                rows_ = panel.captureList.GetItemCount();
                ASSERT_GT(rows_, 0);
                ASSERT_LT(size_t(rows_), held_) << "the loss cut nothing";
                int64_t last = -1;
                for (int row = 0; row < rows_; ++row) {
                    if (Cell(panel.captureList, row, 3) != L"64") continue;  // the link partner's
                    const sim::Bytes bytes = BytesOf(Cell(panel.captureList, row, 5));
                    const uint32_t number = uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
                    ASSERT_GT(int64_t(number), last) << "row " << row << " repeats or reorders a frame";
                    last = number;
                }
                EXPECT_EQ(Note(panel), L"The upload of this capture was cut short: " + Grouped(size_t(rows_)) +
                                           L" of the tester's " + Grouped(held_) + L" frames came.");
                checks_(dialog, panel);
            },
            false, 4);
    }
    size_t held_ = 0;
    int rows_ = 0;
    std::function<void(CVorel_TAP_Test3Dlg&, CCaptureReport&)> checks_ = [](CVorel_TAP_Test3Dlg&, CCaptureReport&) {};
};

// The operator's case: the tester lost 0.8 s into the upload and back 1.5 s later. Once the upload has
// ended the page says it was cut and how many of the tester's frames came, in English and after a
// switch in Japanese; its rows are those frames, each once, in order.
TEST_F(UploadCutTest, AnUploadCutByALossSaysHowManyFramesCame) {
    checks_ = [this](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
        SavePicture(dialog, L"vorels-capture-upload-cut");
        ChooseMenuCommand(dialog, ID_LANGUAGE_JAPANESE);
        EXPECT_EQ(Note(panel), L"このキャプチャのアップロードは途中で切れました。" + Grouped(size_t(rows_)) +
                                   L"フレームが届きました(テスターの保持数: " + Grouped(held_) + L"フレーム)。");
        ChooseMenuCommand(dialog, ID_LANGUAGE_ENGLISH);
    };
    CutUpload([](CVorel_TAP_Test3Dlg&, CCaptureReport&, sim::TesterControl& control) {
        support::gui::PumpFor(800);
        ASSERT_EQ(0u, control.Execute("lose").find("ok"));
        support::gui::PumpFor(1500);
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
    });
}

// The tester lost in the middle of the upload until the loss box shows, then Reconnect, which ends
// the library's connection and empties its vectors: the rows that came stay, and the note says so.
TEST_F(UploadCutTest, AnUploadCutByALossAndReconnectKeepsItsRowsAndSaysSo) {
    CutUpload([this](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel, sim::TesterControl& control) {
        ASSERT_TRUE(support::gui::PumpUntil([&] { return panel.captureList.GetItemCount() >= 2000; }, kPatienceMs));
        ASSERT_EQ(0u, control.Execute("lose").find("ok"));
        ASSERT_TRUE(support::gui::PumpUntil(
            [&] { return boxes_->CountWithText(L"The device is disconnected!") == 1; }, kPatienceMs));
        ASSERT_EQ(0u, control.Execute("return").find("ok"));
        // The records that come now are announced to the page, whose copying of them is held: they are
        // in the library's vector alone when Reconnect ends its connection.
        static HWND page;
        page = panel.GetSafeHwnd();
        const HHOOK hook = SetWindowsHookExW(
            WH_GETMESSAGE,
            [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
                MSG* message = reinterpret_cast<MSG*>(lParam);
                if (code >= 0 && message->hwnd == page && message->message == kTakeReports) message->message = WM_NULL;
                return CallNextHookEx(nullptr, code, wParam, lParam);
            },
            nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        size_t inLibrary = 0;
        const bool uncopied = support::gui::PumpUntil(
            [&] {
                BrevixC_CaptureVector records;
                inLibrary = BrevixC_CopyCaptureBuffer(0, records) ? records.size() : 0;
                return inLibrary > size_t(panel.captureList.GetItemCount());
            },
            kPatienceMs);
        if (uncopied) ClickTool(dialog.GetSafeHwnd(), ID_RECONNECT);
        const bool reconnected = uncopied && support::gui::PumpUntil(
            [&] { return boxes_->CountWithText(L"Connection has been re-established!") == 1; }, kPatienceMs);
        UnhookWindowsHookEx(hook);
        ASSERT_TRUE(uncopied) << "no record came after the link returned";
        ASSERT_TRUE(reconnected);
        // Records may come until the connection ends: at least those seen are rows.
        EXPECT_GE(size_t(panel.captureList.GetItemCount()), inLibrary) << "records not copied yet were lost";
        BrevixC_CaptureVector held;
        ASSERT_TRUE(BrevixC_CopyCaptureBuffer(0, held));
        EXPECT_TRUE(held.empty()) << "the new connection starts with an empty capture vector";
    });
}

// Demo mode has no tester to capture with.
TEST_F(CapturePanelTest, StartCaptureIsOffInDemoMode) {
    BoxAnswers boxes;
    RunDialog([](CVorel_TAP_Test3Dlg& dialog) {
        ASSERT_TRUE(IsDemoMode());
        CCaptureReport& panel = OpenCapture(dialog, 1);
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_START));
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_STOP));
        ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
        EXPECT_FALSE(support::gui::IsEnabled(panel.GetSafeHwnd(), IDC_CAPTURE_STOP)) << "a capture started";
        SavePicture(dialog, L"vorels-capture-demo");
        Exit(dialog);
    });
}

TEST_F(CapturePanelTest, CaptureReportsAddAlarmLinesAndClearEmptiesThem) {
    OnCapturePage(1, [this](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
        Capture(panel, Frames(0, 16));
        CListBox& alarms = dialog.alarmReport.alarmList;
        const std::vector<std::wstring> lines = support::gui::ListItems(alarms.GetSafeHwnd());
        ASSERT_GE(lines.size(), 2u);
        ASSERT_EQ(lines.size() % 2, 0u);
        // Count then port: the last report counts every frame of Port B.
        EXPECT_EQ(lines[lines.size() - 2], std::to_wstring(panel.captureList.GetItemCount()));
        EXPECT_EQ(lines.back(), L"1");
        for (size_t i = 1; i < lines.size(); i += 2) EXPECT_EQ(lines[i], L"1");

        ChooseMenuCommand(dialog, ID_ALARM);
        ASSERT_TRUE(
            support::gui::PumpUntil([&dialog] { return dialog.alarmReport.IsWindowVisible() != FALSE; }, kPatienceMs));
        EXPECT_EQ(support::gui::WindowText(dialog.alarmReport.GetDlgItem(IDC_ALARM_PORTS)->GetSafeHwnd()),
                  L"Each capture report adds two lines: its frame count, then its port (0 Port A, 1 Port B, 2 both "
                  L"ports).");
        support::gui::PumpFor(300);
        support::gui::SavePng(support::gui::CaptureWindow(dialog.alarmReport.GetSafeHwnd(), false),
                              support::gui::PicturePath(L"vorels-alarm-report"));
        ClickControl(*dialog.alarmReport.GetDlgItem(IDC_ALARM_CLEAR));
        EXPECT_EQ(alarms.GetCount(), 0);
        ClickControl(*dialog.alarmReport.GetDlgItem(IDC_ALARM_CLEAR));
        EXPECT_EQ(alarms.GetCount(), 0);
        dialog.alarmReport.ShowWindow(SW_HIDE);
    });
}

// The note's text, broken into lines at its width, takes no more than its height.
void NoteFits(HWND note) {
    RECT client = {};
    ::GetClientRect(note, &client);
    const std::wstring text = support::gui::WindowText(note);
    HDC dc = ::GetDC(note);
    const HGDIOBJ before = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(note, WM_GETFONT, 0, 0)));
    RECT needed = {0, 0, client.right, 0};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
    ::SelectObject(dc, before);
    ::ReleaseDC(note, dc);
    EXPECT_LE(needed.right, client.right) << "the note's lines fit its width";
    EXPECT_LE(needed.bottom, client.bottom) << "the note's lines fit its height";
}

// The alarm report says which port each port line names in the language chosen, switched while it
// shows too.
TEST_F(CapturePanelTest, TheAlarmReportSaysWhichPortEachPortLineNames) {
    WriteLanguageValue("3", 1);
    OnCapturePage(0, [this](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
        Capture(panel, Frames(0, 8));
        ChooseMenuCommand(dialog, ID_ALARM);
        ASSERT_TRUE(
            support::gui::PumpUntil([&dialog] { return dialog.alarmReport.IsWindowVisible() != FALSE; }, kPatienceMs));
        const HWND note = dialog.alarmReport.GetDlgItem(IDC_ALARM_PORTS)->GetSafeHwnd();
        EXPECT_TRUE(::IsWindowVisible(note));
        EXPECT_EQ(support::gui::WindowText(note),
                  L"キャプチャ報告ごとに2行が加わります：フレーム数、次にポート（0 ポートA、1 ポートB、2 両ポート）。");
        NoteFits(note);
        support::gui::PumpFor(300);
        support::gui::SavePng(support::gui::CaptureWindow(dialog.alarmReport.GetSafeHwnd(), false),
                              support::gui::PicturePath(L"vorels-alarm-report-japanese"));
        dialog.alarmReport.ShowWindow(SW_HIDE);
        ChooseMenuCommand(dialog, ID_LANGUAGE_ENGLISH);
        EXPECT_EQ(support::gui::WindowText(note),
                  L"Each capture report adds two lines: its frame count, then its port (0 Port A, 1 Port B, 2 both "
                  L"ports).");
        NoteFits(note);
    });
}

// Dragging the splitters: the bar between the tree and the hex view by +20 lengthens the tree by 20
// and shortens the hex view by 20; the bar under the list by -30 shortens the list by 30 and
// lengthens the tree by 30, the hex view staying as it was.
TEST_F(CapturePanelTest, SplittersShareTheRoomBetweenListTreeAndHexView) {
    OnCapturePage(0, [](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
        const auto rectOf = [&panel](CWnd& window) {
            CRect rect;
            window.GetWindowRect(&rect);
            panel.ScreenToClient(&rect);
            return rect;
        };
        const auto drag = [&panel, &rectOf](CWnd& bar, int dx, int dy) {
            const CPoint from = rectOf(bar).CenterPoint();
            support::gui::DragAt(panel.GetSafeHwnd(), from, POINT{from.x + dx, from.y + dy});
            support::gui::PumpPending();
        };
        const CRect hex = rectOf(panel.captureHexView), tree = rectOf(panel.captureInfoTree);
        drag(panel.treeHexSplitter, 0, 20);
        EXPECT_EQ(rectOf(panel.captureHexView).Height(), hex.Height() - 20);
        EXPECT_EQ(rectOf(panel.captureHexView).bottom, hex.bottom);
        EXPECT_EQ(rectOf(panel.captureInfoTree).Height(), tree.Height() + 20);
        EXPECT_EQ(rectOf(panel.captureInfoTree).top, tree.top);

        const CRect list = rectOf(panel.captureList), bar = rectOf(panel.treeHexSplitter);
        const CRect hexNow = rectOf(panel.captureHexView), treeNow = rectOf(panel.captureInfoTree);
        drag(panel.listSplitter, 0, -30);
        EXPECT_EQ(rectOf(panel.captureList).Height(), list.Height() - 30);
        EXPECT_EQ(rectOf(panel.captureInfoTree).Height(), treeNow.Height() + 30);
        EXPECT_EQ(rectOf(panel.captureInfoTree).bottom, treeNow.bottom);
        EXPECT_EQ(rectOf(panel.captureHexView), hexNow);
        EXPECT_EQ(rectOf(panel.treeHexSplitter), bar);
    });
}

// At the program's size a frame's 16-byte lines show whole with their characters, and its decoded
// values whole, in either language: the hex view's line ends in the 16th byte's character, drawn on
// the screen, and every value of the tree fits its column, which fits the tree.
class CaptureLayoutTest : public CapturePanelTest, public testing::WithParamInterface<bool> {};

TEST_P(CaptureLayoutTest, AFramesLinesWithTheirCharactersAndItsDecodedValuesShowWhole) {
    const bool japanese = GetParam();
    WriteLanguageValue(japanese ? "3" : "0", 1);
    OnCapturePage(0, [this, japanese](CVorel_TAP_Test3Dlg& dialog, CCaptureReport& panel) {
        const std::vector<sim::Bytes> frames = Frames(0, 10);
        Capture(panel, frames);
        ClickRow(panel, frames[1]);  // a VLAN-tagged UDP datagram: its first line ends in 00 64, "d"
        SavePicture(dialog, japanese ? L"vorels-capture-layout-japanese" : L"vorels-capture-layout");

        const HexEditState& hex = panel.captureHexView.State();
        ASSERT_EQ(hex.rowBytes, 16);
        ASSERT_EQ(frames[1][15], 'd');
        CRect client;
        panel.captureHexView.GetClientRect(&client);
        const int lastCharacter = hex.contentRect.left + hex.asciiX + 15 * hex.charWidth - hex.hScroll;
        EXPECT_LE(lastCharacter + hex.charWidth, client.right) << "the 16th byte's character lies in the view";
        const RECT cell{lastCharacter, hex.contentRect.top, lastCharacter + hex.charWidth,
                        hex.contentRect.top + hex.lineHeight};
        const support::gui::Picture picture = support::gui::CaptureWindow(panel.captureHexView.GetSafeHwnd());
        EXPECT_GT(picture.Count(hex.asciiText, cell), 0) << "the 16th byte's character is drawn";

        CTreeTableCtrl& tree = panel.captureInfoTree;
        const int nameWidth = static_cast<int>(tree.SendMessage(TLM_GETCOLUMNWIDTH, 0, 0));
        const int valueWidth = static_cast<int>(tree.SendMessage(TLM_GETCOLUMNWIDTH, 1, 0));
        CRect treeClient;
        tree.GetClientRect(&treeClient);
        EXPECT_LE(nameWidth + valueWidth, treeClient.Width()) << "both columns in the tree";
        CClientDC dc(&tree);
        CFont* font = tree.GetFont();
        CFont* before = font ? dc.SelectObject(font) : nullptr;
        const std::vector<std::wstring> rows = TreeRows(panel);
        ASSERT_TRUE(Has(rows, L"Ethernet II|00-1C-7E-5D-00-A0 > 00-1C-7E-5D-01-A0"));
        for (const std::wstring& row : rows) {
            const std::wstring value = row.substr(row.find(L'|') + 1);
            SIZE size = {};
            ::GetTextExtentPoint32W(dc.GetSafeHdc(), value.c_str(), static_cast<int>(value.size()), &size);
            EXPECT_LT(4 + size.cx, valueWidth) << "the value shows whole: " << row;
        }
        if (before) dc.SelectObject(before);
    });
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CaptureLayoutTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Japanese" : "English"; });

// A capture on the demonstration's traffic: every frame the tester caught is a row, in the order
// caught. The demonstration numbers the frames it hands the capture from 0: a UDP frame carries its
// number in its first four data bytes, an ARP request in its target address (4 + number % 200).
TEST_F(CapturePanelTest, DemoTrafficCaptureListsItsFramesInTheOrderCaught) {
    OnCapturePage(
        0,
        [this](CVorel_TAP_Test3Dlg&, CCaptureReport& panel) {
            sim::CaptureEngine& engine = tester_->Captures();
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_START));
            ASSERT_TRUE(support::gui::PumpUntil([&engine] { return engine.Held(0) >= 60; }, kPatienceMs));
            ClickControl(*panel.GetDlgItem(IDC_CAPTURE_STOP));
            ASSERT_TRUE(support::gui::PumpUntil(
                [&] {
                    const int rows = panel.captureList.GetItemCount();
                    return rows >= 60 && engine.Held(0) == 0 && static_cast<size_t>(rows) == engine.Sent(0);
                },
                kPatienceMs));
            int udpRows = 0, arpRows = 0, firstUdpRow = -1;
            for (int row = 0; row < panel.captureList.GetItemCount(); ++row) {
                const sim::Bytes bytes = BytesOf(Cell(panel.captureList, row, 5));
                ASSERT_GE(bytes.size(), 60u) << row;
                const size_t type = bytes[12] == 0x81 && bytes[13] == 0x00 ? 16 : 12;
                if (bytes[type] == 0x08 && bytes[type + 1] == 0x00) {
                    const size_t data = type + 2 + 20 + 8;
                    const uint32_t number =
                        uint32_t(bytes[data]) << 24 | bytes[data + 1] << 16 | bytes[data + 2] << 8 | bytes[data + 3];
                    EXPECT_EQ(number, static_cast<uint32_t>(row)) << row;
                    if (firstUdpRow < 0) firstUdpRow = row;
                    ++udpRows;
                } else if (bytes[type] == 0x08 && bytes[type + 1] == 0x06) {
                    EXPECT_EQ(bytes[41], 4 + row % 200) << row;
                    ++arpRows;
                }
            }
            EXPECT_GT(udpRows, 30);
            ASSERT_GE(firstUdpRow, 0);
            ClickRow(panel, BytesOf(Cell(panel.captureList, firstUdpRow, 5)));
            const std::vector<std::wstring> rows = TreeRows(panel);
            EXPECT_TRUE(Has(rows, L"Source|10.77.80.2"));
            EXPECT_TRUE(Has(rows, L"Source port|" + std::to_wstring(49152 + firstUdpRow % 1000)));
        },
        true);
}

}  // namespace
