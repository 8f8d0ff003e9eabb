// CAlarmSetup (template 144, "Alarm Report"): a list box that collects one line per value reported
// with the tester's capture notices, and under it a note of which port each port line names.
#pragma once

#include <framework/Framework.h>

class CAlarmSetup : public CDialog {
public:
    enum { IDD = 144 };
    explicit CAlarmSetup(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    CListBox alarmList;

    // Appends one line at the end of the list.
    void AppendLine(const CString& line) { alarmList.AddString(line); }
    // Puts the note of the ports in the current language.
    void Retext();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnClear();
    void OnSave() {}
    DECLARE_MESSAGE_MAP()
};
