// The main dialog's commands: menus, toolbar and its tips, reconnection, and the flash library's
// progress message. The port commands are in MainDialogPorts.cpp.
#include "BrevixCAPI.h"
#include "BrevixCPorts.h"
#include "counters/CounterIds.h"
#include "info/AboutHandOver.h"
#include "main/Globals.h"
#include "main/Vorel_TAP_Test3Dlg.h"
#include "res/resource.h"

#include <shellapi.h>

#include <vector>

namespace {

constexpr COLORREF kMaskColor = RGB(140, 0, 140);

}  // namespace

void CVorel_TAP_Test3Dlg::OnCounterPage() { ShowPage(Page::kCounterWindow); }

void CVorel_TAP_Test3Dlg::ShowPortCounterPage(int port, UINT checkedItem, UINT uncheckedItem) {
    if (CMenu* menu = GetMenu()) {
        menu->CheckMenuItem(checkedItem, MF_CHECKED);
        menu->CheckMenuItem(uncheckedItem, MF_UNCHECKED);
    }
    ShowCounterPage(port);
}

void CVorel_TAP_Test3Dlg::OnPortACounter() {
    counterMode = 1;
    ShowPortCounterPage(0, ID_PORT_A_COUNTER, ID_PORT_B_COUNTER);
}

void CVorel_TAP_Test3Dlg::OnPortBCounter() {
    counterMode = 1;
    ShowPortCounterPage(1, ID_PORT_B_COUNTER, ID_PORT_A_COUNTER);
}

void CVorel_TAP_Test3Dlg::OnPortAChecked() { ShowPortCounterPage(0, ID_PORT_A_CHECKED, ID_PORT_B_CHECKED); }

void CVorel_TAP_Test3Dlg::OnPortBChecked() { ShowPortCounterPage(1, ID_PORT_B_CHECKED, ID_PORT_A_CHECKED); }

void CVorel_TAP_Test3Dlg::OnWebLink() {
    ::ShellExecuteW(nullptr, L"open", L"https://www.quendal.com/", nullptr, nullptr, SW_SHOWNORMAL);
}

void CVorel_TAP_Test3Dlg::OnChart() { BringBack(chart); }

void CVorel_TAP_Test3Dlg::OnAlarm() { BringBack(alarmReport); }

void CVorel_TAP_Test3Dlg::BringBack(CWnd& window) {
    // The operator asks for the window: minimised it comes back to its size, behind another window
    // it comes to the front, and it takes the activation.
    if (window.IsIconic()) window.ShowWindow(SW_RESTORE);
    window.CenterWindow();
    window.ShowWindow(SW_SHOW);
    window.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    window.SetForegroundWindow();
    window.SetActiveWindow();
}

// On Windows an owned window stays above its owner. Wine's X11 driver without a window manager
// raises the main window alone when it is clicked or activated, and the chart, the alarm report and
// System Requirements would go behind it on the screen though the system's own order still has them
// above it. So each time the main window comes to the top, its shown owned windows are raised to
// the top again, lowest first, without taking the activation; when it went down instead, nothing is
// raised above the windows now over it. Posted: the raise follows the system's own handling of the
// activation.
void CVorel_TAP_Test3Dlg::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
    CDialog::OnWindowPosChanged(lpwndpos);
    if (!(lpwndpos->flags & SWP_NOZORDER)) PostMessage(WM_RAISE_OWNED_WINDOWS);
}

void CVorel_TAP_Test3Dlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_INACTIVE) PostMessage(WM_RAISE_OWNED_WINDOWS);
}

LRESULT CVorel_TAP_Test3Dlg::OnRaiseOwnedWindows(WPARAM, LPARAM) {
    const auto ownedAndShown = [this](HWND window) {
        return ::GetWindow(window, GW_OWNER) == m_hWnd && ::IsWindowVisible(window) && !::IsIconic(window) &&
               !(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    };
    std::vector<HWND> owned;  // from the top of the Z order down
    bool belowMain = false;
    for (HWND window = ::GetWindow(m_hWnd, GW_HWNDFIRST); window != nullptr; window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (window == m_hWnd) {
            belowMain = true;
        } else if (ownedAndShown(window)) {
            owned.push_back(window);
        } else if (!belowMain && ::IsWindowVisible(window) && !(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
            return 0;  // another window lies over the main window: it is not at the top
        }
    }
    for (auto window = owned.rbegin(); window != owned.rend(); ++window)
        ::SetWindowPos(*window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return 0;
}

void CVorel_TAP_Test3Dlg::OnSaveCounter() { portCounterWindow.SaveCounters(); }

void CVorel_TAP_Test3Dlg::OnEnglish() {
    SetLanguage(0);
    RetextAll();
    UpdateTreeTexts();
}

void CVorel_TAP_Test3Dlg::OnJapanese() {
    SetLanguage(1);
    RetextAll();
    UpdateTreeTexts();
}

void CVorel_TAP_Test3Dlg::OnAbout() {
    info::OpenAboutBox(languageIndex,
                       {aboutVersions[kAboutFpga], aboutVersions[kAboutFirmware], aboutVersions[kAboutApi]});
}

void CVorel_TAP_Test3Dlg::OnSystemRequirements() { BringBack(requirements); }

void CVorel_TAP_Test3Dlg::OnReconnect() {
    // Its waits dispatch the operator's clicks: a second click must not start a second connect
    // over the first.
    if (reconnecting_) return;
    reconnecting_ = true;
    // A connect clears the tester's counters: the operator hears so before, and may keep them.
    if (IsDemoMode() || ShowBox(ResourceText(IDS_RECONNECT_QUESTION), AfxGetAppName(), MB_YESNO | MB_ICONQUESTION) ==
                            IDYES) {
        if (!ending_) TryReconnect();
    }
    reconnecting_ = false;
}

void CVorel_TAP_Test3Dlg::TryReconnect() {
    connectionText.SetWindowText(ResourceText(IDS_CONNECTING));
    // The connect tells what the tester does: answers counted meanwhile change no status text.
    portCounterWindow.PauseAnswerWatch();
    pictureConnected.ShowWindow(SW_HIDE);
    pictureConnecting.ShowWindow(SW_SHOW);
    pictureDisconnected.ShowWindow(SW_HIDE);
    // A quit confirmed during the wait has terminated the API and ended the dialog: nothing more.
    if (!WaitSecondsPumped(3) || ending_) return;
    // The connect ends the library's connection, and with it its capture vectors.
    captureA.BeforeConnectionEnds();
    captureB.BeforeConnectionEnds();
    char model[32] = {};
    BrevixC_SYS_DetectBrevixCDevice(model);
    if (BrevixC_SYS_ConnectToBrevixCDevice() == 0) {
        pictureConnected.ShowWindow(SW_HIDE);
        pictureConnecting.ShowWindow(SW_HIDE);
        pictureDisconnected.ShowWindow(SW_SHOW);
        connectionText.SetWindowText(ResourceText(IDS_DISCONNECTED));
        // A connect that fails has ended the connection it found (one offered while the counters
        // were stopped): the tester is lost now.
        if (!connectionLost_) {
            connectionLost_ = true;
            ShowConnectionLost();
        }
        return;
    }
    connectionLost_ = false;
    // The new connection polls the tester's counters again.
    portCounterWindow.SetCountersStopped(false);
    portCounterWindow.SetTesterLost(false);
    UpdateMediaPanels();
    BrevixC_SYS_GetSystemVer();
    BrevixC_SetLoopback(255, 3);
    BrevixC_GetLinkStatus();
    // After the loopback call, which takes both ports out of NIC mode.
    SendPortSetUpAgain();
    ReplaceToolbarImages(IDB_TOOLBAR_CONNECTED);
    EnableTool(ID_RECONNECT, false);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    for (UINT command : {ID_CLEAR_COUNTER, ID_CHART, ID_PORT_A, ID_PORT_B, ID_PORT_A_AND_B, ID_SAVE_COUNTER}) {
        EnableTool(command, true);
    }
    pictureConnected.ShowWindow(SW_SHOW);
    pictureConnecting.ShowWindow(SW_HIDE);
    pictureDisconnected.ShowWindow(SW_HIDE);
    BrevixC_GetLinkStatus();
    connectionText.SetWindowText(ResourceText(IDS_CONNECTED));
    upgradePanel.SetDeviceReachable(true);
    ShowBox(ResourceText(IDS_RECONNECTED), AfxGetAppName(), MB_OK);
}

void CVorel_TAP_Test3Dlg::ShowTesterAnswering(bool answering) {
    connectionText.SetWindowText(ConnectionStatusText());
    UpdateMediaPanels();
    // Its counters ran on through the silence: the page is live again, and no Reconnect (which
    // would clear them) is needed. The tester reports its link anew.
    if (answering && !portCounterWindow.TesterSilent()) {
        pictureConnected.ShowWindow(SW_SHOW);
        pictureDisconnected.ShowWindow(SW_HIDE);
        EnableTool(ID_RECONNECT, false);
        BrevixC_GetLinkStatus();
        return;
    }
    // The connected picture comes back with the Reconnect that sets the tester up again.
    if (!answering) {
        pictureConnected.ShowWindow(SW_HIDE);
        pictureDisconnected.ShowWindow(SW_SHOW);
    }
    // A connect while connected ends the connection and starts one anew.
    EnableTool(ID_RECONNECT, true);
}

CString CVorel_TAP_Test3Dlg::ConnectionStatusText() const {
    if (connectionLost_) return ResourceText(IDS_DISCONNECTED);
    if (portCounterWindow.AnswersBack()) return ResourceText(IDS_RESPONDING_AGAIN);
    if (portCounterWindow.TesterSilent()) return ResourceText(IDS_NOT_RESPONDING);
    return ResourceText(IDS_CONNECTED);
}

void CVorel_TAP_Test3Dlg::ShowCountersStopped() {
    portCounterWindow.SetCountersStopped(true);
    // A connect while connected ends the connection and starts one whose pollers run.
    EnableTool(ID_RECONNECT, true);
}

void CVorel_TAP_Test3Dlg::EnableTool(UINT command, bool enable) {
    toolWanted_[command] = enable;
    if (toolbar.GetSafeHwnd() != nullptr) toolbar.EnableButton(command, enable && !toolbarHeld_);
}

void CVorel_TAP_Test3Dlg::HoldToolbar(bool hold) {
    toolbarHeld_ = hold;
    if (toolbar.GetSafeHwnd() == nullptr) return;
    // The buttons nothing asked about yet (Chart, Clear Counter, Save Counter from the start) are
    // enabled by the resource.
    for (UINT command : {ID_RECONNECT, ID_CLEAR_COUNTER, ID_CHART, ID_PORT_A, ID_PORT_B, ID_PORT_A_AND_B, ID_SAVE_COUNTER}) {
        const auto wanted = toolWanted_.find(command);
        toolbar.EnableButton(command, !hold && (wanted == toolWanted_.end() || wanted->second));
    }
    // The counter pages stay open to the menu meanwhile: their own Save and Clear All are the
    // toolbar's Save Counter and Clear Counter, held with them.
    for (CCounterWindow* page : {&portCounterWindow, &counterWindow}) {
        if (page->counterToolBar.GetSafeHwnd() == nullptr) continue;
        for (UINT command : {ID_COUNTER_SAVE, ID_COUNTER_CLEAR_ALL}) page->counterToolBar.EnableButton(command, !hold);
    }
}

LRESULT CVorel_TAP_Test3Dlg::OnFpgaProgress(WPARAM phase, LPARAM progress) {
    upgradePanel.OnFlashLibraryProgress(static_cast<int>(phase), static_cast<int>(progress));
    return 1;
}

BOOL CVorel_TAP_Test3Dlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    UINT_PTR id = pNMHDR->idFrom;
    const bool wide = pNMHDR->code == TTN_NEEDTEXTW;
    const UINT flags =
        wide ? reinterpret_cast<NMTTDISPINFOW*>(pNMHDR)->uFlags : reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->uFlags;
    if (flags & TTF_IDISHWND) id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
    if (id == 0) return FALSE;
    CString tip = ResourceText(static_cast<UINT>(id));
    const int lineFeed = tip.Find(L'\n');
    if (lineFeed >= 0) tip = tip.Mid(lineFeed + 1);
    if (wide) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        ::lstrcpynW(info->szText, tip, 80);
        info->lpszText = info->szText;
    } else {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        ::WideCharToMultiByte(CP_ACP, 0, tip, -1, info->szText, 80, nullptr, nullptr);
        info->szText[79] = '\0';
        info->lpszText = info->szText;
    }
    *pResult = 0;
    ::SetWindowPos(pNMHDR->hwndFrom, HWND_TOP, 0, 0, 0, 0,
                   SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER);
    return TRUE;
}
