/*
 * Binds the alarm dialog's list box, empties it when Clear is clicked, and sets the ports note
 * from the string table when the dialog opens.
 */
#include "alarm/AlarmSetup.h"

#include "res/resource.h"

BEGIN_MESSAGE_MAP(CAlarmSetup, CDialog)
ON_BN_CLICKED(IDC_ALARM_CLEAR, OnClear)
ON_BN_CLICKED(IDC_ALARM_SAVE, OnSave)
END_MESSAGE_MAP()

void CAlarmSetup::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ALARM_LIST, alarmList);
}

void CAlarmSetup::OnClear() { alarmList.ResetContent(); }

BOOL CAlarmSetup::OnInitDialog() {
    CDialog::OnInitDialog();
    Retext();
    return TRUE;
}

void CAlarmSetup::Retext() {
    CString note;
    // With no window yet, or no such string, the note keeps the text it has.
    if (GetSafeHwnd() && note.LoadString(IDS_ALARM_PORTS)) SetDlgItemText(IDC_ALARM_PORTS, note);
}
