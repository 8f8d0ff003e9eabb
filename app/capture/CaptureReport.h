// The capture panels of Port A (template 266) and Port B (template 269): the list of the frames
// the tester captured on the port, one row each, appended from the capture reports; the clicked
// frame's bytes in the hex view and its decoded headers in the tree below; Start Capture and Stop
// Capture run the port's capture in the tester and have it uploaded; Start Capture waits for the
// upload's last frame (a new capture would cut it short) and stays off in demo mode, where there is
// no tester. The list, the tree and the hex view lie one under the other, each the page's whole width
// (so that a frame's 16-byte lines with their characters and the decoded values show whole); two
// splitters share the height between them.
#pragma once

#include <framework/Framework.h>

#include "capture/CaptureFeed.h"
#include "hexedit/HexEditWnd.h"
#include "splitter/SplitterBar.h"
#include "treetable/CTreeTableCtrl.h"

#include <vector>

class CCaptureReport : public CDialog {
public:
    CCaptureReport(UINT templateId, int port, UINT treePlaceholderId, CWnd* pParent);

    CListCtrl captureList;
    CHexEditWnd captureHexView;
    CTreeTableCtrl captureInfoTree;
    CSplitterBar treeHexSplitter;  // 1181, between the tree and the hex view
    CSplitterBar listSplitter;     // 1182, under the list

    // A capture report of this panel's port: the library's vector holds `count` records. The rows
    // for the records not shown yet are added once the reports queued behind this one are in, so
    // that a burst of reports costs one look at the vector.
    void OnCaptureReport(int count);
    // Puts the panel's own texts in the current language.
    void Retext();
    // The library's connection is about to end (Reconnect, the program's end), which empties its
    // capture vectors: every record of the port's vector not in the list yet becomes a row first,
    // and an upload still running is cut there, and says so.
    void BeforeConnectionEnds();
    // Shows a row's frame in the hex view and its headers in the tree; false for no such row.
    bool ShowFrame(int row);
    int Port() const { return port_; }
    const capture::CaptureFeed& Feed() const { return feed_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnStartCapture();
    void OnStopCapture();
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    // The rectangle of a template's placeholder static, which is hidden.
    CRect TakePlaceOf(UINT placeholderId);
    LRESULT OnTakeReports(WPARAM, LPARAM);
    // Gives the list the feed's row count: at once when `now`, else at most every so often.
    void ShowRows(bool now);
    // A row's frame, read once for the cells of its row; null for no such row.
    const capture::CaptureRow* FrameOf(int row) const;
    // The list's text of a row's cell, at most `capacity` characters with the terminator.
    void CellText(int row, int column, wchar_t* text, int capacity) const;
    void OnSplitterMoved(UINT id, int delta);
    // Each splitter's drag range: it leaves the panes above and below it some height.
    void SetSplitterRanges();
    void FillInfoTree(const std::vector<uint8_t>& frame, uint32_t wireLength);
    // The frames the tester holds, read from its block count (its capacity while it refuses
    // frames); false when it did not answer.
    bool TesterHolds(uint16_t& held) const;
    // The frames the tester's capture store holds at most.
    uint16_t Capacity() const;
    // Says under the list whether the last capture filled the tester's store, and whether its upload
    // was cut short, in the current language.
    void ShowNote();
    // Ends the upload; `cut`: with fewer rows than the tester held at the stop, which the note tells.
    void EndUpload(bool cut = false);
    // Rows of a cut upload that came after its end: the note counts them.
    void RecountCut();
    void OnUploadQuiet();
    void ShowCaptureButtons();

    // Idle: Start Capture may start one; Capturing: in the tester, until Stop Capture; Stopping:
    // while the stop asks the tester; Uploading: until the list holds the frames the tester held
    // at the stop, or the tester's store stops emptying.
    enum class Run { Idle, Capturing, Stopping, Uploading };
    Run run_ = Run::Idle;
    int uploadFrames_ = 0;
    // What the tester's store held at the last quiet spell of the upload (-1: none yet).
    int testerHeldAtQuiet_ = -1;
    // The last capture stopped with the tester's store full: later frames were not kept.
    bool limitReached_ = false;
    // The last capture's upload ended with fewer rows than the `uploadFrames_` the tester held. Rows
    // that come later (the link came back, the connection's end) count in, and may make it whole.
    bool uploadCut_ = false;
    const int port_;
    const UINT treePlaceholderId_;
    capture::CaptureFeed feed_;
    // The reports not taken yet: the highest count among them (the vector's records up to it are
    // taken; a lower one, late or forged, changes nothing).
    bool reportsPending_ = false;
    int lastCount_ = 0;
    // The row count the list was last given, when, and whether a timer will give it the rest.
    int shownRows_ = 0;
    DWORD rowsShownAt_ = 0;
    bool rowsTimerSet_ = false;
    // The frame of the row whose cells the list asked for last (-1: none).
    mutable int cachedRow_ = -1;
    mutable capture::CaptureRow cachedFrame_;
    CFont hexFont_;
};

class CCaptureReportA : public CCaptureReport {
public:
    enum { IDD = 266 };
    explicit CCaptureReportA(CWnd* pParent = nullptr);
};

class CCaptureReportB : public CCaptureReport {
public:
    enum { IDD = 269 };
    explicit CCaptureReportB(CWnd* pParent = nullptr);
};
