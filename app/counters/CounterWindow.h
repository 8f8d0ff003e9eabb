// CCounterWindow (template 129): one port's link state, counters and rates as a two-column tree
// list, refreshed on every timer message; its toolbar saves the rows to a spreadsheet, starts and
// stops the refresh of this window and the chart window, and clears the counters.
//
// The rows and their texts are plain functions (CounterRows.h), the spreadsheet is CounterWorkbook.h;
// this class is the window around them. Everything here runs on the GUI thread; the link record is
// written by the main dialog when it handles a link report there.
#pragma once

#include "counters/CounterRows.h"
#include "counters/CounterWorkbook.h"
#include "treetable/CTreeTableCtrl.h"

#include <framework/Framework.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class PageHost;

class CCounterWindow : public CDialog {
public:
    enum { IDD = 129 };
    // The rows the main dialog retexts or sets, and the images it shows on them.
    static constexpr int kLinkRow = counters::kLinkRow;
    static constexpr int kSpeedRow = counters::kSpeedRow;
    static constexpr int kTypeRow = counters::kTypeRow;
    static constexpr int kFlowControlRow = counters::kFlowControlRow;
    static constexpr int kImageCopper = counters::kImageCopper;

    explicit CCounterWindow(CWnd* pParent = nullptr);
    // The main window, as this page may ask of it; without one, the page shows its own boxes.
    void SetHost(PageHost* host) { host_ = host; }

    CTreeTableCtrl counterTree;
    CToolBar counterToolBar;
    int port = 0;  // 0 Port A, 1 Port B
    // The link record, written from the 0x0400 link report; 255 is link down.
    uint16_t linkCodeA = counters::kLinkDown;
    uint16_t linkCodeB = counters::kLinkDown;
    uint16_t mediaTypeA = 0;  // 1 fiber, anything else copper
    uint16_t mediaTypeB = 0;

    // The one owner of the link every page shows (the link rows, the media panels and, through the
    // rows, the spreadsheet): the record once a report came and while the tester answers; link down
    // before the first report, while the tester is lost (its last report no longer holds) and after
    // a reconnect until it reports again.
    void SetLinkReported();
    void SetTesterLost(bool lost);
    bool TesterLost() const { return testerLost_; }
    counters::PortLink ShownLink(int port) const;
    // The library reads the tester's counters no more (an FPGA download through its registers
    // stops its pollers, and only a new connection starts them): the rates read 0 and the page's
    // note says what brings the rows back, until a connect clears it.
    void SetCountersStopped(bool stopped);
    // Connected (at start-up or by Reconnect): the tester's answers are watched from now on. When
    // the library's answered polls stand still for kSilentSeconds while its poll rounds go on (by
    // kSilentRounds or more), the tester no longer answers (its wire may stay up, so no loss is
    // reported): the rows are not live, the rates read 0, and the main dialog hears of it. When
    // answers come back over kAnsweringChecks checks and no total of the library's copy went back
    // and the tester still holds the settings sent to it (it ran on), the rows are live again by
    // themselves; totals that went back or settings it no longer holds say the tester started over
    // (an idle one's totals read the same) or missed commands while silent, and only a Reconnect
    // sets it up again. The main dialog hears of either, and once more if the answers stop again
    // before that Reconnect.
    void WatchAnswers();
    // A reconnect is under way: its connect, not the watch, tells what the tester does; the next
    // WatchAnswers (or a loss) ends the pause.
    void PauseAnswerWatch() { watching_ = false; }
    static constexpr int kSilentSeconds = 5;
    // Rounds the library sent with no answer before a silence is declared, and checks in a row with
    // answers before a silent tester is said to answer again.
    static constexpr uint32_t kSilentRounds = 2;
    static constexpr int kAnsweringChecks = 2;
    bool TesterSilent() const { return silent_; }
    // Whether the tester's counters reach the library: not while it is lost, does not answer or
    // its pollers are stopped for good.
    bool CountersLive() const { return !testerLost_ && !countersStopped_ && !silent_; }
    bool AnswersBack() const { return answersBack_; }
    // The note over the rows, in the current language: what keeps them from being live (a
    // download's hold on the refresh, the stopped counters), or empty and hidden when they are.
    void ShowNote();
    // The flow control the last Apply (or the start-up) sent to each port; the row shows the shown
    // port's.
    void SetFlowControl(int port, bool enabled);
    // What the last Apply (or the start-up) sent: -1 nothing yet, 0 off, 1 on.
    int FlowControlSent(int flowPort) const { return flowPort == 0 || flowPort == 1 ? flowControl_[flowPort] : -1; }

    // Column 0 (label) and column 1 (value) of a row, and its image.
    void SetRowLabel(int row, const CString& text);
    void SetRowValue(int row, const CString& text);
    void SetRowImage(int row, int image);
    CString RowLabel(int row) const;
    CString RowValue(int row) const;
    // Column 1's heading: "Port A" or "Port B" in the current language.
    void SetPortHeading(const CString& text);

    // Makes this the live window, the one that refreshes while charts::RefreshRunning (its Update
    // button shows that state and switches it), and starts the refresh: the live window refreshes
    // from start-up, and its button's first press stops it.
    void StartRefresh();
    // One tick: both ports' records from the tester (or the demo generator), the shown port's rows,
    // and one sample of the shared chart data.
    void Refresh();
    // Shows the port's rows (its numbers of the last refresh, its link and flow control), now.
    void ShowPort(int shownPort);
    // Clears the shown port's counters on the tester (nothing in demo mode), the chart data and the
    // rows; when the tester's counters cannot be reached, says that nothing was cleared.
    void ClearAll();
    // Asks where, then saves the rows and the About grid's rows to an .xls workbook.
    void SaveCounters();
    // The workbook's two sheets as the window holds them now, saved at `localTime`.
    std::vector<counters::SheetTexts> WorkbookSheets(const std::tm& localTime) const;

    // Both ports' display records: process-wide, shared by every counter window.
    static const counters::DisplayRecord& DisplayRecordOf(int port);

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    void OnUpdateToggle();
    void OnClearAllCommand() { ClearAll(); }
    void OnSaveCommand() { SaveCounters(); }
    BOOL OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    PageHost* host_ = nullptr;
    void CreateToolBar();
    void CreateTree();
    void LayOut();
    void ShowRows();
    void ShowLinkRows();
    void ShowFlowControlRow();
    static void OnRefreshSwitched(void* context, bool running);
    void FollowRefresh(bool running);
    static void ReplaceImages(CToolBarCtrl& toolbar, CImageList& owner, UINT bitmapId);

    // One look at the answered polls (timer kAnswerTimer).
    void CheckAnswers();
    // Whether the tester that answers again started over or missed commands; unknown while the
    // read-back of its settings goes unanswered, up to kReadBackTries checks.
    std::optional<bool> TesterLacksSettings();
    static constexpr int kReadBackTries = 3;
    // Whether a total of the library's copy of either port is below what the rows last showed.
    bool LibraryTotalsWentBack() const;
    // Both ports' records read no rate: the library's last rates move nothing.
    static void ZeroRates();
    CString NoteText() const;

    bool linkReported_ = false;
    bool testerLost_ = false;
    bool countersStopped_ = false;
    // The answer watch: on from a connect; the answered polls last seen and when they last moved.
    bool watching_ = false;
    bool silent_ = false;
    bool answersBack_ = false;
    uint32_t lastAnswered_ = 0;
    ULONGLONG lastAnswerTick_ = 0;
    // The library's poll rounds at the last answer: only rounds sent since count against the tester
    // (pollers the library holds send none, whether the program knows of the hold or not).
    uint32_t roundsAtAnswer_ = 0;
    // Checks in a row that saw answers, while the tester is taken as silent.
    int answeringChecks_ = 0;
    int unansweredReadBacks_ = 0;
    // The tester read back its set-up when the watch started: its read-back can tell a restart.
    bool readBackTells_ = false;
    // Unknown (-1) until something was sent, else 0 off, 1 on.
    std::array<int, 2> flowControl_{-1, -1};

    CImageList m_treeImages;
    CImageList m_toolBarImages;
    std::array<HTREEITEM, counters::kRowCount> m_rowItems{};
};
