#include "counters/CounterWindow.h"

#include "BrevixCAPI.h"
#include "BrevixCCounters.h"
#include "charts/ChartData.h"
#include "charts/Refresh.h"
#include "counters/CounterIds.h"
#include "main/Globals.h"
#include "main/PageHost.h"
#include "res/resource.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace {

constexpr COLORREF kMaskColor = RGB(140, 0, 140);
constexpr DWORD kTreeStyles = 0x1087;
constexpr DWORD kTreeExtendedStyle = 0x90002;
constexpr int kLabelColumnWidth = 221;
constexpr int kValueColumnWidth = 130;
constexpr UINT_PTR kRefreshTimer = 1;
// The answer watch runs whether the refresh does or not.
constexpr UINT_PTR kAnswerTimer = 2;
// The note's height in dialog units (three lines of the page's font) and its margin in pixels.
constexpr int kNoteHeight = 24;
constexpr int kNoteMargin = 4;
constexpr UINT kRefreshPeriod = 1000;
// A refresh comes this long after a whole second of the clock: each sample falls in a second of its
// own, so that no two samples of the chart's history share a time label, however late a tick came.
constexpr UINT kAfterWholeSecond = 50;

UINT UntilNextSecond() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return kRefreshPeriod - now.wMilliseconds + kAfterWholeSecond;
}

// The rows of the rates the library keeps from its last poll: they move nothing the program knows
// of once the counters are no longer read.
constexpr int kRateRows[] = {counters::kTxLineRateRow, counters::kTxPacketRateRow, counters::kRxLineRateRow,
                             counters::kRxPacketRateRow};

// Process-wide, like the counters they mirror; GUI thread only.
std::array<counters::DisplayRecord, 2> displayTable{};
counters::RxFrameSizes rxFrameSizes;

// Now on the clock of the library's answer times (BrevixC_ReadCounterAnswered), in seconds.
double AnswerClockNow() { return static_cast<double>(::GetTickCount64()) / 1000.0; }

}  // namespace

BEGIN_MESSAGE_MAP(CCounterWindow, CDialog)
ON_WM_TIMER()
ON_WM_SIZE()
ON_COMMAND(ID_COUNTER_UPDATE, OnUpdateToggle)
ON_COMMAND(ID_COUNTER_CLEAR_ALL, OnClearAllCommand)
ON_COMMAND(ID_COUNTER_SAVE, OnSaveCommand)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CCounterWindow::CCounterWindow(CWnd* pParent) : CDialog(IDD, pParent) {}

const counters::DisplayRecord& CCounterWindow::DisplayRecordOf(int port) { return displayTable[port]; }

BOOL CCounterWindow::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!AfxOleInit()) return FALSE;
    AfxEnableControlContainer();
    CreateToolBar();
    CreateTree();
    LayOut();
    return TRUE;
}

void CCounterWindow::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    LayOut();
}

void CCounterWindow::LayOut() {
    // The page owner sizes this window to the frame the main dialog really has: the toolbar runs
    // along its top and the tree takes the rest, whatever the template's size.
    if (counterTree.GetSafeHwnd() == nullptr) return;
    int top = 0;
    if (counterToolBar.GetSafeHwnd()) {
        counterToolBar.Reposition();
        top = counterToolBar.CalcFixedLayout().cy;
    }
    CRect client;
    GetClientRect(&client);
    // The note, when it says something, runs below the toolbar, three lines high.
    CWnd* note = GetDlgItem(IDC_COUNTER_NOTE);
    if (note != nullptr && (note->GetStyle() & WS_VISIBLE) != 0) {
        CRect noteArea(0, 0, 0, kNoteHeight);
        MapDialogRect(&noteArea);
        noteArea = CRect(kNoteMargin, top + kNoteMargin, std::max(client.right - kNoteMargin, LONG(kNoteMargin)),
                         top + kNoteMargin + noteArea.Height());
        note->MoveWindow(&noteArea, TRUE);
        top = noteArea.bottom + kNoteMargin;
    }
    const CRect area(0, top, client.right, std::max(client.bottom, static_cast<LONG>(top)));
    CRect now;
    counterTree.GetWindowRect(&now);
    ScreenToClient(&now);
    if (now != area) counterTree.MoveWindow(&area, TRUE);
}

void CCounterWindow::CreateToolBar() {
    // A tab stop: Save, Update and Clear All are on the toolbar alone, and the keyboard reaches them.
    if (!counterToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBRS_TOP | CBRS_TOOLTIPS) ||
        !counterToolBar.LoadToolBar(IDR_COUNTER_TOOLBAR)) {
        return;
    }
    counterToolBar.SetButtonStyle(static_cast<int>(counterToolBar.CommandToIndex(ID_COUNTER_UPDATE)), TBBS_CHECKBOX);
    ReplaceImages(counterToolBar, m_toolBarImages, IDB_COUNTER_TOOLBAR);
    counterToolBar.Reposition();
}

void CCounterWindow::CreateTree() {
    // The tree takes the placeholder's place (LayOut sizes it). Left shown, the placeholder would
    // paint itself over the tree, which it overlaps, and take the pointer's clicks.
    CWnd* placeholder = GetDlgItem(IDC_COUNTER_TREE_PLACEHOLDER);
    CRect area;
    placeholder->GetWindowRect(&area);
    ScreenToClient(&area);
    placeholder->ShowWindow(SW_HIDE);
    counterTree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | kTreeStyles, area, this, IDC_COUNTER_TREE);
    if (m_treeImages.Create(IDB_TREE_IMAGES, 16, 1, kMaskColor)) counterTree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    counterTree.InsertColumn(0, L"", LVCFMT_LEFT, kLabelColumnWidth);
    counterTree.InsertColumn(1, port == 0 ? L"Port A" : L"Port B", LVCFMT_LEFT, kValueColumnWidth);
    counterTree.SetExtendedStyle(kTreeExtendedStyle);

    static const int kStartImages[] = {counters::kImageLinkUp, counters::kImage1000M, counters::kImageCopper};
    for (int row = 0; row < counters::kRowCount; ++row) {
        const counters::RowLayout& layout = counters::kRows[row];
        const int image = row < 3 ? kStartImages[row] : 0;
        HTREEITEM parent = layout.parent < 0 ? TVI_ROOT : m_rowItems[layout.parent];
        m_rowItems[row] = counterTree.InsertItem(layout.label, image, image, parent, TVI_LAST);
        counterTree.SetItemText(m_rowItems[row], L"0", 1);
        if (layout.style == counters::RowStyle::kBold) counterTree.SetItemState(m_rowItems[row], TVIS_BOLD, TVIS_BOLD);
        if (layout.style == counters::RowStyle::kError) {
            counterTree.SetItemTextColor(m_rowItems[row], 0, counters::kErrorTextColor);
        }
    }
    for (int heading : {counters::kSizeHeadingRow, counters::kLayer2HeadingRow, counters::kNetworkHeadingRow}) {
        counterTree.Expand(m_rowItems[heading], TVE_EXPAND);
    }
}

void CCounterWindow::StartRefresh() {
    charts::FollowRefresh(&CCounterWindow::OnRefreshSwitched, this);
    charts::SetRefreshRunning(true);
    SetTimer(kAnswerTimer, kRefreshPeriod, nullptr);
}

void CCounterWindow::WatchAnswers() {
    watching_ = !IsDemoMode();
    silent_ = false;
    answersBack_ = false;
    answeringChecks_ = 0;
    unansweredReadBacks_ = 0;
    // Only a tester that reads back now what was sent to it can tell by its read-back later that it
    // lost it: registers that read otherwise (a status, or 0) would make every silence a restart.
    readBackTells_ = !IsDemoMode() && BrevixC_SYS_DeviceSetUpHeld() == 1;
    lastAnswered_ = IsDemoMode() ? 0 : BrevixC_ReadCounterAnsweredPolls();
    roundsAtAnswer_ = IsDemoMode() ? 0 : BrevixC_ReadCounterPollRounds();
    lastAnswerTick_ = ::GetTickCount64();
    if (counterTree.GetSafeHwnd() != nullptr) ShowNote();
}

void CCounterWindow::CheckAnswers() {
    if (!watching_) return;
    // The rounds first: an answer to a round counted after them is seen by the next check.
    const uint32_t rounds = BrevixC_ReadCounterPollRounds();
    const uint32_t answered = BrevixC_ReadCounterAnsweredPolls();
    const ULONGLONG now = ::GetTickCount64();
    const bool moved = answered != lastAnswered_;
    lastAnswered_ = answered;
    // No answer is awaited while the pollers are known to rest: a loss or a download through the
    // registers ended them.
    if (testerLost_ || countersStopped_ || moved) {
        lastAnswerTick_ = now;
        roundsAtAnswer_ = rounds;
    }
    if (testerLost_ || countersStopped_) return;
    if (moved) {
        if (silent_ && !answersBack_ && ++answeringChecks_ >= kAnsweringChecks) {
            const std::optional<bool> lacksSettings = TesterLacksSettings();
            // Asked again at the next check: the read-back went unanswered.
            if (!lacksSettings) return;
            if (*lacksSettings) {
                // The rows stay as they were until Reconnect has sent the tester its settings again.
                answersBack_ = true;
            } else {
                // A silence that ended by itself: the counters ran on, the rows follow them again.
                silent_ = false;
            }
            ShowNote();
            if (host_ != nullptr) host_->ShowTesterAnswering(true);
        }
        return;
    }
    answeringChecks_ = 0;
    // Silent only when the library sent rounds that went unanswered: pollers it holds (a download,
    // whether the program holds its refresh or has already let it go) send none.
    const bool quiet = now - lastAnswerTick_ >= kSilentSeconds * 1000ull && rounds - roundsAtAnswer_ >= kSilentRounds;
    if (!quiet) return;
    if (silent_) {
        // Answers came back, then stopped again before a Reconnect.
        if (!answersBack_) return;
        answersBack_ = false;
        ShowNote();
        if (host_ != nullptr) host_->ShowTesterAnswering(false);
        return;
    }
    silent_ = true;
    // Its last link report no longer holds: link down until it reports again after a Reconnect.
    linkReported_ = false;
    ZeroRates();
    charts::BreakLineReferences(AnswerClockNow());
    ShowRows();
    ShowNote();
    if (host_ != nullptr) host_->ShowTesterAnswering(false);
}

std::optional<bool> CCounterWindow::TesterLacksSettings() {
    if (LibraryTotalsWentBack()) return true;
    if (!readBackTells_) return false;
    // An idle tester's totals read the same after a restart: whether it still holds what was sent
    // to it tells. One that answers its polls but never this read is not taken as running on.
    const int held = BrevixC_SYS_DeviceSetUpHeld();
    if (held < 0 && ++unansweredReadBacks_ < kReadBackTries) return std::nullopt;
    unansweredReadBacks_ = 0;
    return held != 1;
}

bool CCounterWindow::LibraryTotalsWentBack() const {
    for (int p = 0; p < 2; ++p) {
        BrevixC_PortCounters_T block{}, rates{};
        BrevixC_ReadCounterStatistics(static_cast<uint8_t>(p), &block);
        counters::DisplayRecord now{};
        counters::FillDisplayRecord(block, rates, 0, now);
        if (counters::TotalsWentBack(displayTable[p], now)) return true;
    }
    return false;
}

void CCounterWindow::OnDestroy() {
    charts::StopFollowingRefresh(this);
    CDialog::OnDestroy();
}

void CCounterWindow::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kAnswerTimer) {
        CheckAnswers();
        return;
    }
    if (nIDEvent != kRefreshTimer) return;
    Refresh();
    // The refresh may have been stopped meanwhile (its pictures' repaint dispatches nothing, but a
    // save's question would).
    if (charts::RefreshRunning()) SetTimer(kRefreshTimer, UntilNextSecond(), nullptr);
}

void CCounterWindow::Refresh() {
    std::array<charts::AnswerTimes, 2> answered{};
    if (IsDemoMode()) {
        // Each tick makes a second of the demo's values anew.
        static uint32_t demoSeconds = 0;
        const double second = ++demoSeconds;
        answered = {charts::AnswerTimes{second, second}, charts::AnswerTimes{second, second}};
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        counters::AdvanceDemoValues(displayTable[0], displayTable[1],
                                    [] { return static_cast<uint32_t>(std::rand()); });
    } else if (CountersLive()) {
        for (int p = 0; p < 2; ++p) {
            BrevixC_PortCounters_T block{}, rates{};
            uint64_t answeredAt[2] = {};
            BrevixC_ReadCounterAnswered(static_cast<uint8_t>(p), &block, answeredAt);
            BrevixC_ReadCounterRate(static_cast<uint8_t>(p), &rates);
            answered[p] = {static_cast<double>(answeredAt[0]) / 1000.0, static_cast<double>(answeredAt[1]) / 1000.0};
            rxFrameSizes.Follow(p, block);
            counters::FillDisplayRecord(block, rates, counters::LinkMbps(ShownLink(p).code), displayTable[p],
                                        rxFrameSizes.RxFrameBytes(p, block));
        }
    }
    if (!CountersLive()) {
        // A lost tester, one whose counters are no longer read or one that does not answer moves
        // nothing the program knows of: the records keep the last live counters (whatever the
        // library's copy does meanwhile, as a tester that answers again before Reconnect moves it)
        // with no rates, and the lines take a gap, to count anew from its next answers.
        ZeroRates();
        charts::BreakLineReferences(AnswerClockNow());
    }
    charts::AddChartSample(displayTable[0].data(), displayTable[1].data(), charts::ChartTimeNow(), answered);
    ShowRows();
}

void CCounterWindow::ShowPort(int shownPort) {
    port = shownPort;
    // The records hold both ports' last refresh: the port's own numbers show at once, whether the
    // refresh runs or not.
    ShowRows();
}

void CCounterWindow::ShowRows() {
    // The rows that change are asked to repaint together, once they are all set.
    counterTree.SetRedraw(FALSE);
    if (port == 0 || port == 1) {
        for (int row = 0; row < counters::kRowCount; ++row) {
            if (counters::ShowsCounter(row))
                SetRowValue(row, counters::GroupThousands(displayTable[port][row]).c_str());
        }
    }
    for (int heading : {counters::kSizeHeadingRow, counters::kLayer2HeadingRow, counters::kNetworkHeadingRow}) {
        SetRowValue(heading, L"-");
    }
    // In demo mode the link record holds the demo's link (the main dialog writes it at start-up).
    ShowLinkRows();
    ShowFlowControlRow();
    counterTree.SetRedraw(TRUE);
}

void CCounterWindow::SetLinkReported() { linkReported_ = true; }

void CCounterWindow::SetTesterLost(bool lost) {
    testerLost_ = lost;
    // A loss says more than a silence, and a connect starts the watch anew.
    if (lost) {
        watching_ = false;
        silent_ = answersBack_ = false;
    } else {
        WatchAnswers();
    }
    // What the tester reported before it was lost no longer holds: link down until it reports again.
    if (lost) linkReported_ = false;
    // Connected again: the library's copy starts over; the lines count from its next answers.
    if (!lost && !IsDemoMode()) charts::BreakLineReferences(AnswerClockNow());
    // The library's last rates move nothing now: the records say so, which every port's rows and
    // the spreadsheet show, whether the refresh runs or not.
    if (lost) ZeroRates();
    if (counterTree.GetSafeHwnd() == nullptr) return;
    ShowRows();
}

void CCounterWindow::SetCountersStopped(bool stopped) {
    countersStopped_ = stopped;
    if (stopped) ZeroRates();
    if (counterTree.GetSafeHwnd() == nullptr) return;
    ShowRows();
    ShowNote();
}

void CCounterWindow::ZeroRates() {
    for (counters::DisplayRecord& record : displayTable) {
        for (int row : kRateRows) record[row] = 0;
    }
}

CString CCounterWindow::NoteText() const {
    CString text;
    // A download's hold comes first: its end releases the refresh, and what then keeps the rows
    // from being live is told after it.
    if (charts::RefreshHeld()) text.LoadString(IDS_COUNTER_REFRESH_HELD);
    else if (countersStopped_) text.LoadString(IDS_COUNTER_READING_STOPPED);
    else if (answersBack_) text.LoadString(IDS_COUNTER_ANSWERING_AGAIN);
    else if (silent_) text.LoadString(IDS_COUNTER_NOT_ANSWERING);
    return text;
}

void CCounterWindow::ShowNote() {
    CWnd* note = GetDlgItem(IDC_COUNTER_NOTE);
    if (note == nullptr) return;
    const CString text = NoteText();
    CString shown;
    note->GetWindowText(shown);
    const bool visible = (note->GetStyle() & WS_VISIBLE) != 0;
    if (shown == text && visible == !text.IsEmpty()) return;
    note->SetWindowText(text);
    note->ShowWindow(text.IsEmpty() ? SW_HIDE : SW_SHOW);
    // The tree gives the note its place, or takes it back.
    LayOut();
    Invalidate();
}

counters::PortLink CCounterWindow::ShownLink(int shownPort) const {
    if (!linkReported_ || testerLost_ || silent_) return {counters::kLinkDown, 0};
    return shownPort == 0 ? counters::PortLink{linkCodeA, mediaTypeA} : counters::PortLink{linkCodeB, mediaTypeB};
}

void CCounterWindow::SetFlowControl(int flowPort, bool enabled) {
    if (flowPort < 0 || flowPort > 1) return;
    flowControl_[flowPort] = enabled ? 1 : 0;
    if (counterTree.GetSafeHwnd() != nullptr) ShowFlowControlRow();
}

void CCounterWindow::ShowFlowControlRow() {
    if (port < 0 || port > 1 || flowControl_[port] < 0) return;
    const CString text = flowControl_[port] ? L"Enable" : L"Disable";
    if (RowValue(kFlowControlRow) != text) SetRowValue(kFlowControlRow, text);
}

void CCounterWindow::ShowLinkRows() {
    const counters::PortLink link = ShownLink(port);
    const counters::LinkLook look = counters::DescribeLink(link.code, link.media);
    const std::pair<int, counters::RowLook> rows[] = {
        {kLinkRow, look.link}, {kSpeedRow, look.speed}, {kTypeRow, look.type}};
    for (const auto& [row, rowLook] : rows) {
        if (rowLook.text == nullptr) continue;
        SetRowImage(row, rowLook.image);
        SetRowValue(row, rowLook.text);
    }
}

void CCounterWindow::ClearAll() {
    // In demo mode the library holds no tester to clear. A tester that is lost, does not answer or
    // whose counters are no longer read clears nothing the page could show: the record keeps its
    // last live counters, as the rows and the spreadsheet do.
    const bool cleared = IsDemoMode() ||
                         (CountersLive() && BrevixC_ClearCounterStatistics(static_cast<uint8_t>(port)) != 0);
    if (!cleared) {
        CString text;
        text.LoadString(IDS_NOTHING_CLEARED);
        if (host_ != nullptr) {
            host_->ShowBox(text, host_->LanguageIndex() == 3 ? L"メッセージ" : L"Message", MB_OK | MB_ICONINFORMATION);
        }
        return;
    }
    // The chart window's pickers hear of the reset and empty themselves.
    charts::ResetChartData();
    // Only the shown port's counters were cleared on the tester: the other port's record keeps its
    // numbers, which it shows when switched to with the refresh stopped.
    if (port == 0 || port == 1) displayTable[port] = {};
    ShowRows();
    // The headings read "0" with the cleared rows until the next tick.
    for (int heading : {counters::kSizeHeadingRow, counters::kLayer2HeadingRow, counters::kNetworkHeadingRow}) {
        SetRowValue(heading, L"0");
    }
}

void CCounterWindow::OnUpdateToggle() {
    charts::SetRefreshRunning(counterToolBar.IsButtonChecked(ID_COUNTER_UPDATE) != FALSE);
}

void CCounterWindow::OnRefreshSwitched(void* context, bool running) {
    static_cast<CCounterWindow*>(context)->FollowRefresh(running);
}

void CCounterWindow::FollowRefresh(bool running) {
    counterToolBar.CheckButton(ID_COUNTER_UPDATE, running ? TRUE : FALSE);
    if (running) {
        SetTimer(kRefreshTimer, UntilNextSecond(), nullptr);
    } else {
        KillTimer(kRefreshTimer);
    }
    ReplaceImages(counterToolBar, m_toolBarImages, running ? IDB_COUNTER_TOOLBAR_UPDATING : IDB_COUNTER_TOOLBAR);
    ShowNote();
    Invalidate();
}

void CCounterWindow::ReplaceImages(CToolBarCtrl& toolbar, CImageList& owner, UINT bitmapId) {
    // The toolbar draws from the list it holds: give it the new one before the old one goes.
    HIMAGELIST previous = owner.Detach();
    if (owner.Create(bitmapId, 16, 1, kMaskColor)) toolbar.SetImageList(&owner);
    if (previous != nullptr) ::ImageList_Destroy(previous);
    toolbar.Invalidate();
}

BOOL CCounterWindow::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    // The main dialog answers the tips of every toolbar of the program the same way: the text after
    // the line feed of the command's string, the tip raised above the page.
    if (host_ == nullptr) return FALSE;
    host_->AnswerToolTip(pNMHDR, pResult);
    return TRUE;
}

void CCounterWindow::SetRowLabel(int row, const CString& text) { counterTree.SetItemText(m_rowItems[row], text, 0); }

void CCounterWindow::SetRowValue(int row, const CString& text) { counterTree.SetItemText(m_rowItems[row], text, 1); }

void CCounterWindow::SetRowImage(int row, int image) { counterTree.SetItemImage(m_rowItems[row], image, image); }

CString CCounterWindow::RowLabel(int row) const {
    LPCWSTR text = counterTree.GetItemText(m_rowItems[row], 0);
    return text ? CString(text) : CString();
}

CString CCounterWindow::RowValue(int row) const {
    LPCWSTR text = counterTree.GetItemText(m_rowItems[row], 1);
    return text ? CString(text) : CString();
}

void CCounterWindow::SetPortHeading(const CString& text) { counterTree.SetColumnText(1, text); }
