// The "Device & Connection" dialog through its export, driven from the modal loop it runs. It
// discovers when it opens, so it runs only inside the test namespace, with the responder playing
// the peers it finds.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiscoveryNetwork.h"
#include "Sorvane.h"
#include "sim/DiscoveryResponder.h"
#include "support/Waiting.h"
#include "support/gui/Input.h"
#include "support/gui/Picture.h"
#include "support/gui/Pump.h"
#include "support/gui/Windows.h"
#include "ui/LangMag.h"

namespace {

using sim::DiscoveryResponder;
namespace gui = support::gui;

// Packs the four parts with `a` in the top byte; for example, Ip(10, 77, 20, 1) == 0x0A4D1401.
constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

// Control identifiers of the dialog, grouped as its server, device and device-9000 groups, each
// with a frame, a check box, a list and, for the devices, a label.
constexpr int kServerFrame = 28006, kServerCheck = 28003, kLocal = 1095, kRemote = 1096, kServerList = 1094;
constexpr int kDeviceFrame = 28007, kDeviceCheck = 28004, kDeviceLabel = 28010, kDeviceList = 1099;
constexpr int kDevice9000Frame = 28008, kDevice9000Check = 28005, kDevice9000Label = 28011, kDevice9000List = 1100;
constexpr int kDemo = 28001;

// Written as the language file before each test. The `language` argument selects a [LanguageN]
// section, and 5 falls back to Language0, as the caption test expects.
const char* const kLanguageFile =
    "[Language0]\n"
    "IDS_ConnServr_DevConn=Device & Connection\n"
    "IDS_ConnServr_Kestrova=Kestrova Server\n"
    "IDS_ConnServr_Local=Localhost\n"
    "IDS_ConnServr_Remote=Remote\n"
    "IDS_ConnServr_DeviceIP=Device IP:\n"
    "IDS_ConnServr_Demo=Demo\n"
    "IDS_ConnServr_Connect=Connect\n"
    "IDS_ConnServr_Cancel=Cancel\n"
    "[Language1]\n"
    "IDS_ConnServr_DevConn=Appareil et connexion\n"
    "IDS_ConnServr_Kestrova=Serveur Kestrova\n"
    "IDS_ConnServr_Local=Cet ordinateur\n"
    "IDS_ConnServr_Remote=Distant\n"
    "IDS_ConnServr_DeviceIP=IP de l'appareil :\n"
    "IDS_ConnServr_Demo=Essai\n"
    "IDS_ConnServr_Connect=Connecter\n"
    "IDS_ConnServr_Cancel=Annuler\n";

// Returns a control's rectangle relative to the dialog's client area. Mapping two points from
// screen coordinates converts both corners of the RECT, so a top of 10 means 10 pixels below the
// client's top.
RECT ClientRect(HWND dialog, int id) {
    RECT rect;
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Reads the control's own WS_VISIBLE style bit rather than IsWindowVisible, so the result does not
// depend on whether the parent dialog is shown.
bool Visible(HWND dialog, int id) { return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0; }

// Reads each combo box entry into a 64-character buffer, enough for the dotted addresses these
// lists hold.
std::vector<std::wstring> Items(HWND dialog, int id) {
    std::vector<std::wstring> items;
    HWND box = GetDlgItem(dialog, id);
    const int count = static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t text[64] = {};
        SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

// Types into the edit control inside the combo box: it selects everything, deletes it, then types
// the new text through the input helpers, so the dialog sees it change as from the keyboard.
void Type(HWND dialog, int comboId, const std::wstring& text) {
    HWND edit = FindWindowExW(GetDlgItem(dialog, comboId), nullptr, L"Edit", nullptr);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    gui::PressKey(edit, VK_DELETE);
    gui::TypeText(edit, text);
}

// Identifier of the fallback timer that Show sets on the dialog.
constexpr UINT_PTR kDriverLeftItOpen = 0x0D1A;

// Fires once: it kills its own timer, records the failure, then posts Cancel, so the modal loop
// ends and Show returns.
void CALLBACK CancelLeftOpen(HWND dialog, UINT, UINT_PTR id, DWORD) {
    KillTimer(dialog, id);
    ADD_FAILURE() << "the driver left the dialog open";
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The result starts at 99, which none of the outcomes tested here returns (1, 0 or -1), so a
// result the export never set shows up. Show fills the 254-byte record with 0xAA, and
// RecordUntouched is true only while every byte still holds it, meaning the export wrote nothing.
struct Shown {
    std::int32_t result = 99;
    std::uint8_t record[254];
    bool RecordUntouched() const {
        for (std::uint8_t b : record) {
            if (b != 0xAA) return false;
        }
        return true;
    }
};

class ConnectDialog : public sorvane_test::DiscoveryPairTest {
protected:
    // This runs only when the discovery base set up, so a skipped or failed setup writes no
    // language file.
    void SetUp() override {
        DiscoveryPairTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::wstring path = LanguageFile();
        std::ofstream(std::string(path.begin(), path.end()), std::ios::binary) << kLanguageFile;
    }
    // Removes the file, including one a test has rewritten in UTF-16 or already deleted.
    void TearDown() override { DeleteFileW(LanguageFile().c_str()); }

    static std::wstring LanguageFile() { return HostLanguageFile().GetString(); }

    // Shows the dialog; `driver` acts on it from inside its modal loop and must end it.
    Shown Show(std::int32_t kindMask, std::int32_t language, std::int32_t showDemo, const wchar_t* caption,
               std::function<void(HWND)> driver) {
        Shown shown;
        // This fill is the marker that RecordUntouched checks for.
        std::memset(shown.record, 0xAA, sizeof shown.record);
        bool driven = false;
        // The step stops waiting for the dialog to become visible after one patience period and
        // drives it anyway; the EXPECT below then reports that it was hidden.
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(support::kPatience.count());
        // The dialog shows itself when its loop first goes idle: until then the step hands the
        // loop back and comes again.
        std::function<void()> step = [&] {
            // "#32770" is the window class of standard dialog boxes.
            HWND dialog = gui::FindThreadWindow(L"#32770", caption);
            if (dialog && !IsWindowVisible(dialog) && GetTickCount64() < deadline) {
                gui::RunFromLoop(step);
                return;
            }
            if (!dialog) {
                ADD_FAILURE() << "no dialog captioned as expected";
                // End whatever dialog is up, so that the test goes on.
                if (HWND any = gui::FindThreadWindow(L"#32770", nullptr)) PostMessageW(any, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            // Set before the driver runs, so the EXPECT after the export call shows whether the
            // step ever reached the dialog.
            driven = true;
            EXPECT_TRUE(IsWindowVisible(dialog));
            driver(dialog);
            // A driver whose last click did not end the dialog (a button left disabled by what
            // came before) would leave the test waiting for ever: the dialog's own timer, which
            // goes with its window, cancels it after the patience and fails the case.
            if (IsWindow(dialog)) SetTimer(dialog, kDriverLeftItOpen, DWORD(support::kPatience.count()), &CancelLeftOpen);
        };
        // Queued before the export call, which blocks in its modal loop until the dialog ends, so
        // the step runs inside that loop.
        gui::RunFromLoop(step);
        // The tests expect 1 for Connect, 0 for Demo, and -1 for Cancel, the close box or a null
        // record.
        shown.result = Ostrel_ShowConnectDlg(shown.record, kindMask, language, showDemo);
        EXPECT_TRUE(driven);
        return shown;
    }

};

TEST_F(ConnectDialog, StacksEveryOfferedGroupTenPixelsBelowTheLastAndShowsDemoOnRequest) {
    // Masks 0, 7 and 8 all show every group. The first check box is 10 pixels from the top, each
    // group starts 10 below the frame before it, Demo and Connect share a row, and the window ends
    // 45 pixels below Demo.
    for (std::int32_t mask : {0, 7, 8}) {
        const Shown shown = Show(mask, 0, 1, L"Device & Connection", [&](HWND dialog) {
            for (int id : {kServerFrame, kServerCheck, kLocal, kRemote, kServerList, kDeviceFrame, kDeviceCheck,
                           kDeviceLabel, kDeviceList, kDevice9000Frame, kDevice9000Check, kDevice9000Label,
                           kDevice9000List, kDemo, IDOK, IDCANCEL}) {
                EXPECT_TRUE(Visible(dialog, id)) << "mask " << mask << " control " << id;
            }
            EXPECT_EQ(ClientRect(dialog, kServerCheck).top, 10);
            EXPECT_EQ(ClientRect(dialog, kDeviceCheck).top, ClientRect(dialog, kServerFrame).bottom + 10);
            EXPECT_EQ(ClientRect(dialog, kDevice9000Check).top, ClientRect(dialog, kDeviceFrame).bottom + 10);
            EXPECT_EQ(ClientRect(dialog, kDemo).top, ClientRect(dialog, kDevice9000Frame).bottom + 10);
            EXPECT_EQ(ClientRect(dialog, IDOK).top, ClientRect(dialog, kDemo).top);
            RECT window;
            GetWindowRect(dialog, &window);
            EXPECT_EQ(window.bottom - window.top, ClientRect(dialog, kDemo).bottom + 45);
            // WS_EX_APPWINDOW gives the dialog its own taskbar button.
            EXPECT_NE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);
            gui::ClickButton(dialog, IDCANCEL);
        });
        EXPECT_EQ(shown.result, -1);
        EXPECT_TRUE(shown.RecordUntouched());
    }
}

TEST_F(ConnectDialog, ALoneKindShowsOnlyItsGroupWithItsNameOnTheFrameAndItsBoxChecked) {
    // Mask 2 alone: only the device group shows. Its check box is hidden but checked, and the
    // frame takes the check box's text. There is no Demo row, so Demo's top is measured from where
    // it would stand.
    Show(2, 0, 0, L"Device & Connection", [](HWND dialog) {
        for (int id : {kServerFrame, kServerCheck, kLocal, kRemote, kServerList, kDevice9000Frame, kDevice9000Check,
                       kDevice9000Label, kDevice9000List, kDemo, kDeviceCheck}) {
            EXPECT_FALSE(Visible(dialog, id)) << id;
        }
        for (int id : {kDeviceFrame, kDeviceLabel, kDeviceList, IDOK, IDCANCEL}) EXPECT_TRUE(Visible(dialog, id)) << id;
        EXPECT_TRUE(gui::IsChecked(dialog, kDeviceCheck));
        EXPECT_EQ(gui::ControlText(dialog, kDeviceFrame), gui::ControlText(dialog, kDeviceCheck));
        EXPECT_FALSE(gui::ControlText(dialog, kDeviceFrame).empty());
        EXPECT_EQ(ClientRect(dialog, kDeviceCheck).top, 10);
        EXPECT_EQ(ClientRect(dialog, kDemo).top, ClientRect(dialog, kDeviceFrame).bottom + 10);
        gui::ClickButton(dialog, IDCANCEL);
    });
}

struct CaptionCase {
    std::int32_t language;
    const wchar_t* caption;
    const wchar_t* connect;
    const wchar_t* label;
};

TEST_F(ConnectDialog, TakesItsTextsFromTheLanguageFileAndUsesLanguage0ForThreeAndAbove) {
    for (const CaptionCase& c : {CaptionCase{1, L"Appareil et connexion", L"Connecter", L"IP de l'appareil :"},
                                 CaptionCase{5, L"Device & Connection", L"Connect", L"Device IP:"}}) {
        Show(0, c.language, 1, c.caption, [&](HWND dialog) {
            EXPECT_EQ(gui::ControlText(dialog, IDOK), c.connect);
            EXPECT_EQ(gui::ControlText(dialog, kDeviceLabel), c.label);
            EXPECT_EQ(gui::ControlText(dialog, kDevice9000Label), c.label);
            gui::ClickButton(dialog, IDCANCEL);
        });
    }
}

TEST_F(ConnectDialog, AUtf16LanguageFileGivesItsJapaneseTexts) {
    const std::wstring texts = L"[Language0]\r\n"
                               L"IDS_ConnServr_DevConn=\u30c7\u30d0\u30a4\u30b9\u3068\u63a5\u7d9a\r\n"
                               L"IDS_ConnServr_Connect=\u63a5\u7d9a\r\n"
                               L"IDS_ConnServr_Cancel=\u30ad\u30e3\u30f3\u30bb\u30eb\r\n";
    // A UTF-16 little-endian byte-order mark. On Windows, wchar_t is 16-bit little-endian, so the
    // string's raw bytes follow it as they are.
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(texts.data()), texts.size() * sizeof(wchar_t));
    const std::wstring path = LanguageFile();
    std::ofstream(std::string(path.begin(), path.end()), std::ios::binary) << bytes;
    Show(0, 0, 1, L"\u30c7\u30d0\u30a4\u30b9\u3068\u63a5\u7d9a", [](HWND dialog) {
        EXPECT_EQ(gui::ControlText(dialog, IDOK), L"\u63a5\u7d9a");
        EXPECT_EQ(gui::ControlText(dialog, IDCANCEL), L"\u30ad\u30e3\u30f3\u30bb\u30eb");
        EXPECT_TRUE(gui::SavePng(gui::CaptureWindow(dialog, false), gui::PicturePath(L"sorvane-connect-dialog-japanese")));
        gui::ClickButton(dialog, IDCANCEL);
    });
}

TEST_F(ConnectDialog, AMissingLanguageFileLeavesTheCaptionsEmpty) {
    DeleteFileW(LanguageFile().c_str());
    // With no file every text is empty, the caption too, so the dialog is found by an empty title.
    Show(0, 0, 1, L"", [](HWND dialog) {
        EXPECT_EQ(gui::ControlText(dialog, IDOK), L"");
        EXPECT_EQ(gui::ControlText(dialog, kServerCheck), L"");
        gui::ClickButton(dialog, IDCANCEL);
    });
}

TEST_F(ConnectDialog, ListsWhatDiscoveryFoundUnderItsKindWithTheFirstSelected) {
    // The responder answers with one server (kind 1), two devices (kind 2, announced in descending
    // order) and one device 9000 (kind 4). The lists show them ascending, with the first selected.
    responder_->SetPeers({{Ip(10, 77, 20, 1), 1}, {Ip(10, 77, 21, 5), 2}, {Ip(10, 77, 21, 3), 2}, {Ip(10, 77, 22, 9), 4}});
    const Shown shown = Show(0, 0, 1, L"Device & Connection", [](HWND dialog) {
        EXPECT_EQ(Items(dialog, kServerList), (std::vector<std::wstring>{L"10.77.20.1"}));
        EXPECT_EQ(Items(dialog, kDeviceList), (std::vector<std::wstring>{L"10.77.21.3", L"10.77.21.5"}));
        EXPECT_EQ(Items(dialog, kDevice9000List), (std::vector<std::wstring>{L"10.77.22.9"}));
        for (int id : {kServerList, kDeviceList, kDevice9000List}) {
            EXPECT_EQ(SendMessageW(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0), 0) << id;
        }
        // Remote makes the server list's selection the address. Clicking the device box makes the
        // device list active while the device-9000 list stays disabled.
        gui::ClickButton(dialog, kRemote);
        gui::ClickButton(dialog, kDeviceCheck);
        EXPECT_TRUE(gui::IsEnabled(dialog, kServerList));
        EXPECT_TRUE(gui::IsEnabled(dialog, kDeviceList));
        EXPECT_FALSE(gui::IsEnabled(dialog, kDevice9000List));
        EXPECT_TRUE(gui::IsEnabled(dialog, IDOK));
        EXPECT_TRUE(gui::SavePng(gui::CaptureWindow(dialog, false), gui::PicturePath(L"sorvane-connect-dialog")));
        gui::ClickButton(dialog, IDOK);
    });
    ASSERT_EQ(shown.result, 1);
    const std::uint8_t expected[] = {2, 0, 0, 0, 10, 77, 20, 1, 1, 10, 77, 21, 3, 2};
    EXPECT_EQ(0, std::memcmp(shown.record, expected, sizeof expected));
    // The export also zeroes the rest of the record, which Show had filled with 0xAA.
    EXPECT_TRUE(std::all_of(shown.record + sizeof expected, shown.record + 254, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(ConnectDialog, LocalhostWithAnEmptyListConnectsTo127001) {
    const Shown shown = Show(0, 0, 0, L"Device & Connection", [](HWND dialog) {
        EXPECT_TRUE(Items(dialog, kServerList).empty());
        EXPECT_TRUE(gui::IsChecked(dialog, kLocal));
        EXPECT_FALSE(gui::IsEnabled(dialog, kServerList));
        gui::ClickButton(dialog, IDOK);
    });
    ASSERT_EQ(shown.result, 1);
    const std::uint8_t expected[] = {1, 0, 0, 0, 127, 0, 0, 1, 1};
    EXPECT_EQ(0, std::memcmp(shown.record, expected, sizeof expected));
}

TEST_F(ConnectDialog, ConnectIsEnabledOnlyForAValidRemoteAddress) {
    struct Case {
        const wchar_t* typed;
        bool valid;
    };
    const Case cases[] = {{L"192.168.1.300", false}, {L"192.168.1.30", true},   {L"1.2.3", false},
                          {L"1..2.3", false},        {L"1.2.3.4.5", false},     {L"10.0.0.4294967297", false},
                          {L"10.0.0.99999999999999999999", false}, {L"1.2.3.4x", true}, {L"a.b.c.d", true}};
    const Shown shown = Show(1, 0, 0, L"Device & Connection", [&](HWND dialog) {
        gui::ClickButton(dialog, kRemote);
        // Connect starts disabled, with nothing typed yet.
        EXPECT_FALSE(gui::IsEnabled(dialog, IDOK)) << "an empty remote address";
        for (const Case& c : cases) {
            Type(dialog, kServerList, c.typed);
            EXPECT_EQ(gui::IsEnabled(dialog, IDOK), c.valid) << std::string(c.typed, c.typed + wcslen(c.typed));
        }
        Type(dialog, kServerList, L"10.0.0.7");
        gui::ClickButton(dialog, IDOK);
    });
    ASSERT_EQ(shown.result, 1);
    const std::uint8_t expected[] = {1, 0, 0, 0, 10, 0, 0, 7, 1};
    EXPECT_EQ(0, std::memcmp(shown.record, expected, sizeof expected));
}

TEST_F(ConnectDialog, NoCheckedKindKeepsConnectDisabled) {
    // Mask 3 starts with the server kind checked and the device kind unchecked. Unchecking the
    // server leaves no kind checked, which disables Connect and the server group's controls.
    Show(3, 0, 0, L"Device & Connection", [](HWND dialog) {
        EXPECT_TRUE(gui::IsEnabled(dialog, IDOK));
        gui::ClickButton(dialog, kServerCheck);
        EXPECT_FALSE(gui::IsEnabled(dialog, IDOK));
        EXPECT_FALSE(gui::IsEnabled(dialog, kLocal));
        gui::ClickButton(dialog, IDCANCEL);
    });
}

TEST_F(ConnectDialog, ALoneKind1Or4ShowsOnlyItsGroupWithItsNameOnTheFrame) {
    struct Case {
        std::int32_t kind;
        int frame, check;
        std::vector<int> shown, hidden;
    };
    const Case cases[] = {
        {1, kServerFrame, kServerCheck, {kServerFrame, kLocal, kRemote, kServerList},
         {kDeviceFrame, kDeviceCheck, kDeviceLabel, kDeviceList, kDevice9000Frame, kDevice9000Check, kDevice9000Label,
          kDevice9000List}},
        {4, kDevice9000Frame, kDevice9000Check, {kDevice9000Frame, kDevice9000Label, kDevice9000List},
         {kServerFrame, kServerCheck, kLocal, kRemote, kServerList, kDeviceFrame, kDeviceCheck, kDeviceLabel,
          kDeviceList}},
    };
    responder_->SetPeers({{Ip(10, 77, 20, 1), 1}, {Ip(10, 77, 22, 9), 4}});
    for (const Case& c : cases) {
        const Shown shown = Show(c.kind, 0, 0, L"Device & Connection", [&](HWND dialog) {
            for (int id : c.shown) EXPECT_TRUE(Visible(dialog, id)) << "kind " << c.kind << " control " << id;
            for (int id : c.hidden) EXPECT_FALSE(Visible(dialog, id)) << "kind " << c.kind << " control " << id;
            EXPECT_FALSE(Visible(dialog, c.check));
            EXPECT_TRUE(gui::IsChecked(dialog, c.check));
            EXPECT_EQ(gui::ControlText(dialog, c.frame), gui::ControlText(dialog, c.check));
            EXPECT_FALSE(gui::ControlText(dialog, c.frame).empty());
            EXPECT_EQ(ClientRect(dialog, c.check).top, 10);
            EXPECT_EQ(ClientRect(dialog, IDOK).top, ClientRect(dialog, c.frame).bottom + 10);
            // Kind 1 defaults to Localhost, so Remote is clicked to send the discovered
            // 10.77.20.1. Kind 4 sends its discovered device as it is.
            if (c.kind == 1) gui::ClickButton(dialog, kRemote);
            gui::ClickButton(dialog, IDOK);
        });
        ASSERT_EQ(shown.result, 1) << "kind " << c.kind;
        const std::uint8_t expected1[] = {1, 0, 0, 0, 10, 77, 20, 1, 1};
        const std::uint8_t expected4[] = {1, 0, 0, 0, 10, 77, 22, 9, 4};
        // Only the count and the single entry, 9 bytes, are compared.
        EXPECT_EQ(0, std::memcmp(shown.record, c.kind == 1 ? expected1 : expected4, 9)) << "kind " << c.kind;
    }
}

// Return as the keyboard gives it to the focus window, left for the dialog's own loop: the library
// keeps its own window records, so only its loop gives the dialog its keyboard interface.
void PostReturn() {
    HWND focus = GetFocus();
    // The lParam carries a repeat count of 1 and a scan code. The key-up form also sets bits 30
    // and 31, previous state and transition, as a real key release does.
    PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageW(focus, WM_KEYUP, VK_RETURN, static_cast<LPARAM>(0xC01C0001u));
}

TEST_F(ConnectDialog, ReturnConnectsOnlyWhileConnectIsEnabled) {
    // Shared with the second step, which a loop that ended too early would run later, elsewhere.
    auto stayed = std::make_shared<bool>(false);
    const Shown shown = Show(1, 0, 0, L"Device & Connection", [&](HWND dialog) {
        gui::ClickButton(dialog, kRemote);
        Type(dialog, kServerList, L"10.0.0.300");
        // If this fails, the driver returns with the dialog still open, and Show's fallback timer
        // then cancels it.
        ASSERT_FALSE(gui::IsEnabled(dialog, IDOK));
        PostReturn();
        // Once the loop has taken the key: the same key with a valid address connects, so the key
        // reached the dialog both times.
        gui::RunFromLoop([dialog, stayed] {
            *stayed = IsWindow(dialog) && IsWindowVisible(dialog);
            // If Return ended the dialog, this second step runs after the export has already
            // returned, so it only records that and does nothing more.
            if (!*stayed) return;
            Type(dialog, kServerList, L"10.0.0.30");
            EXPECT_TRUE(gui::IsEnabled(dialog, IDOK));
            PostReturn();
        });
    });
    // If Return with Connect disabled had already ended the dialog, `stayed` stays false here.
    EXPECT_TRUE(*stayed) << "Return ended the dialog while Connect was disabled";
    ASSERT_EQ(shown.result, 1);
    const std::uint8_t expected[] = {1, 0, 0, 0, 10, 0, 0, 30, 1};
    EXPECT_EQ(0, std::memcmp(shown.record, expected, sizeof expected));
}

TEST_F(ConnectDialog, TheCloseBoxCancelsAndLeavesTheRecord) {
    const Shown shown = Show(0, 0, 1, L"Device & Connection", [&](HWND dialog) {
        // The close box is where the dialog's own hit test says it is, on the caption's row.
        RECT window;
        GetWindowRect(dialog, &window);
        // The caption row's vertical middle: the window top, plus the fixed frame, plus half the
        // caption height.
        const int row = window.top + GetSystemMetrics(SM_CYFIXEDFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
        POINT box{-1, row};
        // Scans leftwards from the right edge for the first x the dialog's hit test calls HTCLOSE,
        // then steps 4 pixels further in so the click lands inside the box.
        for (int x = window.right - 1; x > window.left && box.x < 0; --x) {
            if (SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, row)) == HTCLOSE) box.x = x - 4;
        }
        ASSERT_GE(box.x, 0) << "no close box on the caption";
        // Confirms that the chosen point itself still hits the close box.
        ASSERT_EQ(SendMessageW(dialog, WM_NCHITTEST, 0, MAKELPARAM(box.x, box.y)), HTCLOSE);
        ASSERT_TRUE(SetCursorPos(box.x, box.y));
        INPUT clicks[2] = {};
        clicks[0].type = clicks[1].type = INPUT_MOUSE;
        clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        // Real mouse input, because the close box is in the non-client area, where a posted button
        // click would not reach it.
        ASSERT_EQ(2u, SendInput(2, clicks, sizeof(INPUT)));
    });
    EXPECT_EQ(shown.result, -1);
    EXPECT_TRUE(shown.RecordUntouched());
}

TEST_F(ConnectDialog, DemoReturns0AndLeavesTheRecord) {
    // Demo returns 0 and writes nothing into the record.
    const Shown shown = Show(0, 0, 1, L"Device & Connection", [](HWND dialog) { gui::ClickButton(dialog, kDemo); });
    EXPECT_EQ(shown.result, 0);
    EXPECT_TRUE(shown.RecordUntouched());
}

TEST_F(ConnectDialog, ANullRecordIsRefusedWithoutADialog) {
    EXPECT_EQ(Ostrel_ShowConnectDlg(nullptr, 0, 0, 1), -1);
    // A null record returns -1 before any dialog window is created.
    EXPECT_EQ(gui::FindThreadWindow(L"#32770", nullptr), nullptr);
}

}  // namespace
