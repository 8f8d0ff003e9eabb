#include "upgrade/UpgradeDialog.h"

#include "charts/Refresh.h"
#include "main/DebugStream.h"
#include "main/Globals.h"
#include "main/VersionTests.h"
#include "main/PageHost.h"
#include "res/resource.h"
#include "upgrade/UpgradeLog.h"
#include "RunSeconds.h"

#include <BrevixCAPI.h>
#include <BrevixCFlash.h>
#include <BrevixTWin7.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kFontHeight = 16;
constexpr int kFontWeight = 1;
constexpr int kRowHeight = 25;
constexpr int kSideHeadingWidth = 150;
constexpr int kValueColumnWidth = 200;
constexpr short kLeftAligned = 1;
constexpr short kVerticalCentre = 0x20;

// What each mode shows: the page's title, the folder Browse starts in (below the program's) and
// the notice shown while a download runs.
struct ModeTexts {
    LPCWSTR title;
    LPCWSTR folder;
    LPCWSTR notice;
};

const ModeTexts kModeTexts[] = {
    {L"Upgrade Firmware", L"\\Upgrade\\FW\\",
     L"Due to PC hardware performance issues, Firmware\nupgrading might take 1 to 2 minutes to complete.\nPlease "
     L"wait patiently until the Firmware upgrading completes.\nWhile upgrading, DO NOT unplug your device's \npower "
     L"cord and USB cable."},
    {L"Upgrade FPGA", L"\\Upgrade\\FPGA\\",
     L"Due to PC hardware performance issues, FPGA\nupgrading might take 10 to 40 minutes to complete.\nPlease wait "
     L"patiently until the FPGA upgrading completes.\nWhile upgrading, DO NOT unplug your device's \npower cord and "
     L"USB cable."},
};

// The file-name marker an FPGA image of the connected model must begin with.
LPCWSTR FpgaMarker() {
    if (IsDemoMode()) return L"BREVIX-C_FPGA";
    switch (BVX_Machine_ID) {
    case 2:
        return L"BREVIX-A_FPGA";
    case 3:
        return L"BREVIX-H_FPGA";
    case 4:
        return L"BREVIX-J_FPGA";
    default:
        return L"BREVIX-C_FPGA";
    }
}

LPCWSTR StatusText(uint16_t type, uint16_t status) {
    switch (status) {
    case 0:
        return type == BREVIXC_MSG_FPGA_DOWNLOAD ? L"Status: OK" : L"Status: Ready";
    case 1:
    case 7:
        return L"Status: Fail";
    case 2:
        return L"Status: Download";
    case 3:
        return L"Status: Checking";
    case 4:
        return L"Status: Erasing";
    case 5:
        return L"Status: Rewriting";
    case 6:
        return L"Status: Pass";
    default:
        return L"Status: Unknown";
    }
}

// Whether the bytes begin as an FPGA image does: "POF", or 55 AA 55 AA.
bool IsFpgaImage(const unsigned char* head, size_t size) {
    static const unsigned char kPof[] = {'P', 'O', 'F'};
    static const unsigned char kSync[] = {0x55, 0xAA, 0x55, 0xAA};
    return (size >= sizeof kPof && std::memcmp(head, kPof, sizeof kPof) == 0) ||
           (size >= sizeof kSync && std::memcmp(head, kSync, sizeof kSync) == 0);
}

// Statuses that end a download: pass, failure, and the failure the device never follows with
// anything (7).
constexpr uint16_t kStatusFail = 1;
constexpr uint16_t kStatusDownload = 2;
constexpr uint16_t kStatusPass = 6;
constexpr uint16_t kStatusFinalFail = 7;

CString Formatted(LPCWSTR format, int value) {
    CString text;
    text.Format(format, value);
    return text;
}

// A text of the string tables, in the language the program shows.
CString Loaded(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// What leaving a download may leave on the tester; part of every text that offers or tells it.
CString FlashWarning() { return Loaded(IDS_UPGRADE_FLASH_WARNING); }

// The device API writes the FPGA image of a Brevix-H or Brevix-J, and of any tester whose USB unit
// answered at the library's start, through that unit and gives the connection its pollers back at
// the end; any other tester's goes through its registers, and the pollers stay stopped after it.
bool FpgaThroughRegisters() { return BVX_Machine_ID != 3 && BVX_Machine_ID != 4 && BrevixC_Has_PIC24() == 0; }

// What the failure log says about the flash; the page says it in the language shown.
constexpr wchar_t kFlashWarningForLog[] =
    L"The tester's flash may now be erased or half written: it may need this upgrade again before it is switched off.";

// The page's texts are the program's log lines too.
void Trace(const CString& text) { ProgramLog().WriteLine(text.GetString()); }

}  // namespace

BEGIN_MESSAGE_MAP(CUpgradeDialog, CDialog)
ON_BN_CLICKED(IDC_UPGRADE_BROWSE, OnBrowse)
ON_WM_TIMER()
ON_BN_CLICKED(IDCANCEL, OnCancelButton)
ON_BN_CLICKED(IDC_UPGRADE_BUTTON, OnUpgrade)
END_MESSAGE_MAP()

void CUpgradeDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UPGRADE_PROGRESS, progressBar);
    DDX_Control(pDX, IDC_UPGRADE_BUTTON, upgradeButton);
}

BOOL CUpgradeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // The group boxes frame the grid and the texts: a box that repaints (a new label after a
    // language switch) would otherwise erase what lies inside it and leave it blank until that is
    // painted again. Below every sibling and clipped by them, a box draws only its own frame.
    std::vector<HWND> groupBoxes;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, 16);
        if (::lstrcmpiW(className, L"Button") == 0 && (::GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
            groupBoxes.push_back(child);
    }
    for (HWND box : groupBoxes) {
        ::SetWindowLongW(box, GWL_STYLE, ::GetWindowLongW(box, GWL_STYLE) | WS_CLIPSIBLINGS);
        ::SetWindowPos(box, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    CRect frame;
    GetDlgItem(IDC_UPGRADE_GRID_FRAME)->GetWindowRect(&frame);
    ScreenToClient(&frame);
    infoGrid.AttachToDialogItem(IDC_UPGRADE_GRID, this);
    infoGrid.MoveWindow(&frame, TRUE);
    infoGrid.ShowWindow(SW_SHOW);

    infoGrid.SetColumnCount(1, FALSE);
    infoGrid.SetRowCount(2, FALSE);
    infoGrid.ResizeColumn(-1, kSideHeadingWidth);
    infoGrid.ResizeColumn(0, kValueColumnWidth);
    infoGrid.ResizeRow(-1, 0);
    // The frame gives the grid its place; where it is larger than the cells the grid shrinks to
    // them, so that no bare strip of the grid stands beside or below its rows.
    CRect outer, inner;
    infoGrid.GetWindowRect(&outer);
    infoGrid.GetClientRect(&inner);
    const int cellsWidth = kSideHeadingWidth + kValueColumnWidth + outer.Width() - inner.Width();
    const int cellsHeight = 2 * kRowHeight + outer.Height() - inner.Height();
    infoGrid.SetWindowPos(nullptr, 0, 0, std::min(frame.Width(), cellsWidth), std::min(frame.Height(), cellsHeight),
                          SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int font = infoGrid.RegisterFont(L"Arial ", kFontHeight, kFontWeight);
    for (int row = 0; row < 2; ++row) {
        infoGrid.ResizeRow(row, kRowHeight);
        infoGrid.SetCellFont(-1, row, font);
        infoGrid.SetCellFont(0, row, font);
        // The labels left-aligned as the page asks; labels and values centred in their rows' height.
        infoGrid.SetCellAlignment(-1, row, kLeftAligned | kVerticalCentre);
        infoGrid.SetCellAlignment(0, row, kVerticalCentre);
    }
    infoGrid.SetCellText(-1, 0, L"Model Name");

    SetMode(kFirmware);
    infoGrid.SetCellText(-1, 1, L"Firmware Version");
    downloadRunning = false;
    return TRUE;
}

bool CUpgradeDialog::SetMode(int newMode) {
    newMode = newMode == kFpga ? kFpga : kFirmware;
    // The running download's time-out, failure box and log name its kind by the mode.
    if (DownloadInProgress() && newMode != mode) return false;
    const ModeTexts& texts = kModeTexts[newMode];
    browseFolder = programFolder + texts.folder;
    // What the page says of a download belongs to its own kind's page.
    if (GetSafeHwnd() && newMode != mode) ClearResult();
    if (GetSafeHwnd()) {
        GetDlgItemText(IDC_UPGRADE_PATH, imagePaths_[mode]);
        SetDlgItemText(IDC_UPGRADE_PATH, imagePaths_[newMode]);
        SetWindowText(texts.title);
    }
    mode = newMode;
    if (GetSafeHwnd() && !DownloadInProgress()) {
        // While the flash may hold what an early end left, the kind's page says so each time it
        // is shown, whatever was shown between.
        if (note_ == Note::kNone && flashInDoubt_[mode]) note_ = Note::kFailure;
        if (note_ != Note::kNone) DrawNote();
        else SetDlgItemText(IDC_UPGRADE_NOTICE, texts.notice);
    }
    if (infoGrid.GetSafeHwnd()) infoGrid.SetCellText(-1, 1, mode == kFpga ? L"FPGA Version" : L"FW Version");
    ShowModeVersion();
    return true;
}

void CUpgradeDialog::SetFpgaVersionText(CString text) {
    fpgaVersionText = std::move(text);
    ShowModeVersion();
}

void CUpgradeDialog::SetFirmwareVersionText(CString text) {
    firmwareVersionText = std::move(text);
    ShowModeVersion();
}

void CUpgradeDialog::ShowModeVersion() { SetInfoText(1, mode == kFpga ? fpgaVersionText : firmwareVersionText); }

void CUpgradeDialog::SetInfoText(int row, const CString& text) {
    if (infoGrid.GetSafeHwnd() == nullptr) return;
    infoGrid.SetCellText(0, row, text);
    infoGrid.InvalidateChildren();
}

CString CUpgradeDialog::InfoText(int row) {
    CString text;
    if (infoGrid.GetSafeHwnd()) infoGrid.CopyCellText(0, row, &text);
    return text;
}

void CUpgradeDialog::ShowLanguageBox(LPCWSTR english, LPCWSTR englishCaption, LPCWSTR japanese) {
    const int language = host_ ? host_->LanguageIndex() : 0;
    if (language == 0) Box(english, englishCaption, MB_OK);
    else if (language == 3) Box(japanese, L"メッセージ", MB_OK);
}

int CUpgradeDialog::Box(LPCWSTR text, LPCWSTR caption, UINT type) {
    return host_ ? host_->ShowBox(text, caption, type) : MessageBox(text, caption, type);
}

void CUpgradeDialog::OnBrowse() {
    const bool firmware = mode == kFirmware;
    CFileDialog dialog(TRUE, firmware ? L"bin" : L"pof", nullptr, OFN_HIDEREADONLY,
                       firmware ? L"Binary File(*.bin)|*.bin|" : L"POF File(*.pof)|*.pof|", this);
    dialog.m_ofn.lpstrInitialDir = browseFolder;
    if (dialog.DoModal() != IDOK) return;

    const CString path = dialog.GetPathName();
    if (!AcceptImageFile(path)) return;
    imagePaths_[mode] = path;
    SetDlgItemText(IDC_UPGRADE_PATH, path);
}

bool CUpgradeDialog::AcceptImageFile(const CString& path) {
    const bool firmware = mode == kFirmware;
    const auto notForThisKind = [&] {
        if (firmware)
            ShowLanguageBox(L"The selected file is not for firmware upgrade, please check it again!", L"Message",
                            L"選択ファイルはfirmwareアップグレード用ではありません　もう一度確認してください");
        else
            ShowLanguageBox(L"The selected file is not for FPGA upgrade, please check it again!", L"Message",
                            L"選択ファイルはFPGAアップグレード用ではありません　もう一度確認してください");
        return false;
    };
    CString name = path;
    name.MakeUpper();
    name = name.Mid(name.ReverseFind(L'\\') + 1);
    if (name.IsEmpty()) {
        ShowLanguageBox(L"No upgrade file is selected!", L"Message", L"No upgrade file is selected");
        return false;
    }
    if (firmware && name.Find(L"BREVIX-H_RTC") < 0) return notForThisKind();
    if (!firmware) {
        const CString marker = FpgaMarker();
        if (name.Left(marker.GetLength()) != marker) return notForThisKind();
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(_wfopen(path, L"rb"), std::fclose);
    if (!file) {
        if (firmware) ShowLanguageBox(L"Cannot open firmware file!", L"Error", L"Firmwareファイルを開けません!");
        else ShowLanguageBox(L"Cannot open FPGA file!", L"Error", L"FPGAファイルを開けません!");
        return false;
    }
    // An FPGA image in the firmware controller, or anything else in the FPGA's flash (which the
    // Windows 7 library erases before it reads the file), would leave the tester unusable.
    unsigned char head[4] = {};
    const size_t size = std::fread(head, 1, sizeof head, file.get());
    if (IsFpgaImage(head, size) == firmware) return notForThisKind();
    return true;
}

void CUpgradeDialog::ShowDownloadTexts(int show) {
    for (int id : {IDC_UPGRADE_NOTICE, IDC_UPGRADE_STATUS, IDC_UPGRADE_ELAPSED})
        if (CWnd* text = GetDlgItem(id)) text->ShowWindow(show);
}

void CUpgradeDialog::ClearResult() {
    note_ = Note::kNone;
    ShowDownloadTexts(SW_HIDE);
    SetDlgItemText(IDC_UPGRADE_PERCENT, L"");
    progressBar.SetPos(0);
}

void CUpgradeDialog::ResetDownloadTexts() {
    note_ = Note::kNone;
    SetDlgItemText(IDC_UPGRADE_NOTICE, kModeTexts[mode].notice);
    SetDlgItemText(IDC_UPGRADE_STATUS, L"Status");
}

void CUpgradeDialog::SetCounterRefresh(bool run) {
    // Held while the download runs, whatever either Update button says meanwhile; back on, both
    // buttons show the refresh running, whatever they showed before.
    charts::HoldRefresh(!run);
}

void CUpgradeDialog::BeginDownload(int seconds) {
    expectedSeconds = seconds;
    elapsedSeconds = 0;
    lastStatus = 0;
    lastProgress = 0;
    startTick_ = framework::TickCount64();
    lastProgressTick_ = startTick_;
    noProgressBoundMs_ = ULONGLONG(kNoProgressSeconds) * hostio::SecondMs("BREVIX_UPGRADE_SECOND_MS");
    flashLibraryProgressed_ = false;
    deviceProgressed_ = false;
    cancelOffered_ = false;
    progressBar.SetRange32(0, expectedSeconds);
    progressBar.SetPos(0);
    // The template's placeholder until a status event gives the percentage.
    SetDlgItemText(IDC_UPGRADE_PERCENT, L"");
    SetTimer(kElapsedTimer, 1000, nullptr);
    ResetDownloadTexts();
    ShowDownloadTexts(SW_SHOW);
    SetControlsUsable(false);
}

void CUpgradeDialog::SetControlsUsable(bool usable) {
    // The controls go disabled rather than look usable and do nothing.
    controlsUsable_ = usable;
    for (int id : {IDC_UPGRADE_PATH, IDC_UPGRADE_BROWSE, IDCANCEL}) EnableControl(GetDlgItem(id), usable);
    EnableControl(&upgradeButton, usable && deviceReachable_);
}

void CUpgradeDialog::EnableControl(CWnd* control, bool enable) {
    if (control == nullptr || control->GetSafeHwnd() == nullptr) return;
    const bool hadFocus = ::GetFocus() == control->GetSafeHwnd();
    control->EnableWindow(enable);
    // A disabled window loses the focus, and the main dialog would hand it to its first stop, the
    // toolbar's Clear Counter, where Space or Return during a download would ask to clear the
    // counters. The page takes it (and hands it to its first control that takes it, the information
    // grid): the keys then press nothing, and Tab goes on from here.
    if (hadFocus && !enable) ::SetFocus(m_hWnd);
}

void CUpgradeDialog::SetDeviceReachable(bool reachable) {
    deviceReachable_ = reachable;
    if (upgradeButton.GetSafeHwnd()) EnableControl(&upgradeButton, reachable && controlsUsable_);
}

void CUpgradeDialog::RefuseDownload(bool flashTouched) {
    const bool shown = IsWindowVisible() != FALSE;
    progressBar.SetPos(0);
    BrevixC_SYS_DownloadFPGA_Terminate();
    downloadRunning = false;
    // A download that never started leaves no timer counting and no texts of a running one.
    KillTimer(kElapsedTimer);
    ShowDownloadTexts(SW_HIDE);
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_SHOW);
    // A download the tester's loss ended is told by the loss box alone.
    const bool lost = host_ && host_->TesterLost();
    LogFailure(flashTouched ? (lost ? L"ended by the tester's loss" : L"failed") : L"was refused", flashTouched);
    if (!lost && mode == kFirmware) ShowLanguageBox(L"Fail to upgrade firmware!", L"Error", L"Firmwareアップグレード失敗!");
    else if (!lost) ShowLanguageBox(L"Fail to upgrade FPGA!", L"Error", L"FPGAアップグレード失敗!");
    SetControlsUsable(true);
    SetCounterRefresh(true);
    HoldToolbar(false);
    if (flashTouched) NoteFailure(shown);
    else NoteRefusal(shown);
}

void CUpgradeDialog::OnUpgrade() {
    CString path;
    GetDlgItemText(IDC_UPGRADE_PATH, path);
    imagePaths_[mode] = path;
    // The edit may hold anything typed since Browse: the file is judged again before it is sent.
    if (!IsDemoMode() && !AcceptImageFile(path)) {
        LogFailure(L"was refused: the file was not accepted", false);
        return;
    }
    if (mode == kFirmware) {
        BeginDownload(kFirmwareSeconds);
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
        StartApiDownload([&] { return BrevixC_SYS_DownloadFirmwareW(path); });
        return;
    }

    const bool win7Path = !IsDemoMode() && (BVX_Machine_ID == 1 || BVX_Machine_ID == 2) && IsWindows7Or8();
    // Without a working connection to the flash library the download could only fail after
    // erasing: the operator is told once and nothing starts.
    if (win7Path && (host_ == nullptr || !host_->FlashLibraryReady())) {
        ShowLanguageBox(
            L"The tester's flash cannot be reached: FPGA upgrade is not possible. Please reconnect the "
            L"tester and restart Vorels-NIC.",
            L"Error", L"装置のフラッシュに接続できません。FPGAアップグレードはできません。");
        LogFailure(L"was refused: the tester's flash cannot be reached", false);
        return;
    }
    BeginDownload(IsDemoMode() ? kDemoFpgaSeconds : kFpgaSeconds);
    if (IsDemoMode()) return;

    if (win7Path) {
        // The whole download runs here; its progress arrives as 0x52C on this thread.
        SetCounterRefresh(false);
        flashLibraryDownload_ = true;
        // The library's waits dispatch the operator's keys: Tab reaches the main toolbar, whose
        // buttons would clear the counters or reconnect inside the download.
        HoldToolbar(true);
        if (host_) host_->BeginLibraryBoxes();
        const bool written = BrevixT_SYS_DownloadFPGAW7(path);
        if (host_) host_->EndLibraryBoxes();
        flashLibraryDownload_ = false;
        HoldToolbar(false);
        if (!written) {
            // Once the library has begun, it has erased the flash; a loss may have come at any step.
            RefuseDownload(flashLibraryProgressed_ || (host_ && host_->TesterLost()));
            return;
        }
        // The page stays as the download left it, its controls disabled: it waits for the tester
        // and the program to restart.
        SetCounterRefresh(true);
        return;
    }
    // The route is read before the call, from the unit as it was when the download was asked for:
    // the call's waits dispatch messages (a loss, the download's end), and the device asked after
    // it may no longer be the one the download went to.
    countersStopAtEnd_ = FpgaThroughRegisters();
    StartApiDownload([&] { return BrevixC_SYS_DownloadFPGAW(path, 0); });
}

void CUpgradeDialog::StartApiDownload(const std::function<int()>& start) {
    // The download runs from before the call: the call's waits dispatch the device events, and a
    // failure or a loss reported there ends it at once, as one reported after the call would.
    downloadRunning = true;
    SetCounterRefresh(false);
    HoldToolbar(true);
    const int started = start();
    if (!downloadRunning) {
        // Ended during the call, and told: a transfer the call went on to start is stopped.
        if (started != 0) BrevixC_SYS_DownloadFPGA_Terminate();
        return;
    }
    if (started == 0) {
        countersStopAtEnd_ = false;
        RefuseDownload(false);
    }
}

void CUpgradeDialog::OnTimer(UINT_PTR nIDEvent) {
    CDialog::OnTimer(nIDEvent);
    SetTextOnChange(IDC_UPGRADE_ELAPSED, Formatted(L"Time Elapsed: %d sec", elapsedSeconds));
    ++elapsedSeconds;
    // A worker that falls silent sends no event to judge the time by: the panel's clock does, on
    // the tick count (a step of the calendar clock would end a healthy download half written).
    const ULONGLONG running = framework::TickCount64() - startTick_;
    if (downloadRunning && running >= ULONGLONG(expectedSeconds) * 1000) {
        elapsedSeconds = int(running / 1000);
        FailDownload(mode == kFpga);
        return;
    }
    OfferCancel(DownloadStalled());
}

bool CUpgradeDialog::DownloadStalled() const {
    return downloadRunning &&
           (!deviceReachable_ || framework::TickCount64() - lastProgressTick_ >= noProgressBoundMs_);
}

CString CUpgradeDialog::StalledQuitQuestion() {
    CString question;
    question.Format(Loaded(IDS_QUIT_STALLED_UPGRADE).GetString(), FlashWarning().GetString());
    return question;
}

void CUpgradeDialog::OfferCancel(bool offer) {
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel == nullptr || offer == cancelOffered_) return;
    cancelOffered_ = offer;
    // Offered, the page takes the click again, on Cancel alone; withdrawn (the download moves
    // again), it is as the download left it, Cancel hidden in firmware mode.
    EnableControl(cancel, offer);
    cancel->ShowWindow(offer || mode == kFpga ? SW_SHOW : SW_HIDE);
    // The notice says what Cancel means before it is clicked.
    CString notice = kModeTexts[mode].notice;
    if (offer) {
        notice = StalledNotice();
        Trace(notice);
    }
    SetDlgItemText(IDC_UPGRADE_NOTICE, notice);
}

CString CUpgradeDialog::StalledNotice() const {
    CString notice;
    notice.Format(Loaded(IDS_UPGRADE_STALLED).GetString(), kNoProgressSeconds, FlashWarning().GetString());
    return notice;
}

void CUpgradeDialog::Retext() {
    if (note_ != Note::kNone) DrawNote();
    else if (cancelOffered_) SetDlgItemText(IDC_UPGRADE_NOTICE, StalledNotice());
}

void CUpgradeDialog::HoldToolbar(bool hold) {
    if (host_) host_->HoldToolbar(hold);
}

void CUpgradeDialog::AbandonDownload(Abandoned how) {
    if (!downloadRunning) return;
    BrevixC_SYS_DownloadFPGA_Terminate();
    downloadRunning = false;
    KillTimer(kElapsedTimer);
    SetDlgItemText(IDC_UPGRADE_STATUS, L"Status: Fail");
    LogFailure(how == Abandoned::kByCancel ? L"was ended by Cancel after it had made no progress"
               : how == Abandoned::kByQuit ? L"was ended by quitting after it had made no progress"
                                           : L"ended by the tester's loss",
               true);
    // The page says how the download ended before the box stands over it: the offer of Cancel
    // went with the download.
    CloseDownload(false);
    NoteFailure(IsWindowVisible() != FALSE);
    if (how == Abandoned::kByCancel)
        Box(mode == kFpga ? L"Fail to upgrade FPGA!" : L"Fail to upgrade firmware!", L"Message", MB_OK);
}

void CUpgradeDialog::NoteFailure(bool show) {
    flashInDoubt_[mode] = true;
    ShowNote(Note::kFailure, show);
}

void CUpgradeDialog::NoteRefusal(bool show) { ShowNote(Note::kRefusal, show); }

void CUpgradeDialog::ShowNote(Note note, bool show) {
    note_ = note;
    DrawNote();
    CString shown;
    GetDlgItemText(IDC_UPGRADE_NOTICE, shown);
    Trace(shown);
    if (show) ShowWindow(SW_SHOW);
}

void CUpgradeDialog::DrawNote() {
    CString note;
    if (note_ == Note::kFailure) {
        note.Format(Loaded(IDS_UPGRADE_ENDED_EARLY).GetString(), FlashWarning().GetString());
    } else {
        note = Loaded(IDS_UPGRADE_REFUSED);
        if (flashInDoubt_[mode]) note += L"\n" + FlashWarning();
    }
    if (!logNotWritten_.IsEmpty()) note += L"\n" + logNotWritten_;
    SetDlgItemText(IDC_UPGRADE_STATUS, L"Status: Fail");
    SetDlgItemText(IDC_UPGRADE_NOTICE, note);
    for (int id : {IDC_UPGRADE_NOTICE, IDC_UPGRADE_STATUS})
        if (CWnd* text = GetDlgItem(id)) text->ShowWindow(SW_SHOW);
}

void CUpgradeDialog::LogFailure(LPCWSTR what, bool flashTouched) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    CString path;
    GetDlgItemText(IDC_UPGRADE_PATH, path);
    const std::wstring line = upgrade::FailureLine(mode == kFpga ? upgrade::kFpgaLog : upgrade::kFirmwareLog, now, what,
                                                   LPCWSTR(path), flashTouched ? kFlashWarningForLog : L"");
    const std::wstring folder = upgrade::LogFolder(LPCWSTR(programFolder), LPCWSTR(logFolder));
    if (upgrade::AppendLogLine(folder, upgrade::kFailureLogName, line)) {
        logNotWritten_.Empty();
        return;
    }
    // The line is lost with the file: the program's log keeps it, and the page says so.
    Trace(line.c_str());
    logNotWritten_ = upgrade::FailureLogNotice(folder).c_str();
    Trace(logNotWritten_);
    CString notice;
    if (CWnd* shown = GetDlgItem(IDC_UPGRADE_NOTICE); shown != nullptr && shown->IsWindowVisible())
        GetDlgItemText(IDC_UPGRADE_NOTICE, notice);
    SetDlgItemText(IDC_UPGRADE_NOTICE, notice.IsEmpty() ? logNotWritten_ : notice + L"\n" + logNotWritten_);
    if (CWnd* text = GetDlgItem(IDC_UPGRADE_NOTICE)) text->ShowWindow(SW_SHOW);
}

void CUpgradeDialog::ShowElapsed() {
    elapsedSeconds = int((framework::TickCount64() - startTick_) / 1000);
    SetTextOnChange(IDC_UPGRADE_ELAPSED, Formatted(L"Time Elapsed: %d sec", elapsedSeconds));
}

void CUpgradeDialog::SetTextOnChange(int id, const CString& text) {
    CString shown;
    GetDlgItemText(id, shown);
    if (shown != text) SetDlgItemText(id, text);
}

void CUpgradeDialog::OnFlashLibraryProgress(int phase, int progress) {
    static const wchar_t* const kPhases[] = {L"Erase EEProm", L"Upgrade FPGA file", L"Checking", L"Rewrite FPGA file"};
    if (!flashLibraryDownload_) return;
    flashLibraryProgressed_ = true;
    CString status = L"Status: ";
    if (phase >= 0 && phase < 4) status += kPhases[phase];
    else if (phase == 5) status += L"Finish!";
    SetTextOnChange(IDC_UPGRADE_STATUS, status);
    // The finish comes with no share of its own (0): the bar shows the download whole while the
    // completion box is up, not an empty one.
    int lowest = 0, highest = 0;
    progressBar.GetRange(lowest, highest);
    progressBar.SetPos(phase == 5 ? highest : progress);
    if (phase != 5) {
        ShowElapsed();
        return;
    }
    KillTimer(kElapsedTimer);
    flashInDoubt_[mode] = false;
    // The page reads "Finish!" on the screen before the box stops this thread.
    UpdateWindow();
    CString complete;
    complete.LoadString(IDS_FPGA_COMPLETE);
    Box(complete, L"Message", MB_OK);
}

void CUpgradeDialog::OnDownloadStatus(uint16_t type, uint16_t status, uint16_t percent) {
    if (!downloadRunning) return;
    const bool fpga = type == BREVIXC_MSG_FPGA_DOWNLOAD;
    if (status == kStatusDownload || status != lastStatus || percent != lastProgress)
        lastProgressTick_ = framework::TickCount64();
    lastStatus = status;
    lastProgress = percent;
    if (status >= kStatusDownload && status < kStatusPass) deviceProgressed_ = true;
    if (!fpga) {
        std::printf("Download FW Status:%d, Progress:%d\n", status, percent);
        std::fflush(stdout);
    }
    ShowElapsed();
    // The bar follows the percentage the page shows beside it.
    progressBar.SetPos(std::min<int>(percent, 100) * expectedSeconds / 100);
    SetDlgItemText(IDC_UPGRADE_PERCENT, Formatted(L"progress: %d", percent));
    SetDlgItemText(IDC_UPGRADE_STATUS, StatusText(type, status));

    if (status == kStatusPass) {
        flashInDoubt_[mode] = false;
        progressBar.SetPos(expectedSeconds);
        KillTimer(kElapsedTimer);
        WriteUpgradeLog(fpga ? upgrade::kFpgaLog : upgrade::kFirmwareLog);
        CloseDownload(true);
    } else if (elapsedSeconds >= expectedSeconds) {
        FailDownload(fpga);
    } else if (status == kStatusFail || status == kStatusFinalFail) {
        FailDownload(fpga);
    }
}

void CUpgradeDialog::FailDownload(bool fpga) {
    BrevixC_SYS_DownloadFPGA_Terminate();
    downloadRunning = false;
    KillTimer(kElapsedTimer);
    // A download refused before it began (no unit, another download) reports its failure alone.
    LogFailure(elapsedSeconds >= expectedSeconds ? L"timed out" : L"failed", deviceProgressed_);
    const bool shown = IsWindowVisible() != FALSE;
    CloseDownload(false);
    // One that never began (no unit, another download running) says so, with the warning an
    // earlier download's end left; the page says it before the box stands over it.
    if (deviceProgressed_) NoteFailure(shown);
    else NoteRefusal(shown);
    Box(fpga ? L"Fail to upgrade FPGA!" : L"Fail to upgrade firmware!", L"Message", MB_OK);
}

void CUpgradeDialog::CloseDownload(bool passed) {
    KillTimer(kElapsedTimer);
    cancelOffered_ = false;
    // The percentage and the bar stay with the page until the next download or the other kind's
    // page (ClearResult).
    ShowDownloadTexts(SW_HIDE);
    if (passed)
        for (int id : {IDC_UPGRADE_STATUS, IDC_UPGRADE_ELAPSED})
            if (CWnd* text = GetDlgItem(id)) text->ShowWindow(SW_SHOW);
    SetControlsUsable(true);
    downloadRunning = false;
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_SHOW);
    // Told before the refresh runs again, so that its first tick shows no rate of the old poll.
    if (countersStopAtEnd_ && host_) host_->ShowCountersStopped();
    countersStopAtEnd_ = false;
    SetCounterRefresh(true);
    HoldToolbar(false);
}

void CUpgradeDialog::WriteUpgradeLog(int kind) {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    upgrade::IdentityRows rows;
    if (host_) {
        const auto shown = host_->SystemInformationRows();
        for (size_t row = 0; row < rows.size() && row < shown.size(); ++row)
            rows[row] = LPCWSTR(shown[row].second);
    }
    std::wstring name = upgrade::LogFileName(kind, now);
    const std::wstring folder = upgrade::LogFolder(LPCWSTR(programFolder), LPCWSTR(logFolder));
    const bool saved = upgrade::WriteLogFile(folder, name, upgrade::LogText(rows, LPCWSTR(versionSuffix), now));
    const std::wstring notice =
        saved ? upgrade::CompletionNotice(name, folder) : upgrade::LogFailureNotice(name, folder);
    Box(notice.c_str(), L"Message", MB_OK);
}

void CUpgradeDialog::OnCancelButton() {
    // Escape, and Return on another control, reach the page as a click on its Cancel: they end
    // nothing and hide nothing. Return on the Cancel offered to end a stalled download is the
    // operator's press; on an idle page's Cancel it hides nothing either.
    CWnd* cancel = GetDlgItem(IDCANCEL);
    const bool returnOnCancel = cancel != nullptr && ::GetFocus() == cancel->GetSafeHwnd() && downloadRunning;
    if ((::GetAsyncKeyState(VK_ESCAPE) & 0x8000) || ((::GetAsyncKeyState(VK_RETURN) & 0x8000) && !returnOnCancel))
        return;
    // During a download Cancel is offered only once it stalls; it ends the download, never just
    // puts a running one out of sight.
    if (downloadRunning) {
        if (DownloadStalled()) AbandonDownload(Abandoned::kByCancel);
        return;
    }
    CDialog::OnCancel();
}
