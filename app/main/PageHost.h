// What a page of the main window may ask of it. The pages (the counter page, the upgrade page)
// know the main window by this interface alone; the main dialog implements it and hands it to each
// page when it creates the page. The other way round, the dialog reaches a page through the page's
// own public members. Everything here runs on the GUI thread.
#pragma once

#include <framework/Framework.h>

#include <utility>
#include <vector>

class PageHost {
public:
    // Every box of the program, one at a time: a box asked for while another is open waits for it.
    virtual int ShowBox(LPCWSTR text, LPCWSTR caption, UINT type) = 0;
    // Around a library call on the GUI thread that shows boxes of its own (the Windows 7 download):
    // what the main window held back meanwhile comes once the call has returned.
    virtual void BeginLibraryBoxes() = 0;
    virtual void EndLibraryBoxes() = 0;
    // The language index: 0 English, 3 Japanese.
    virtual int LanguageIndex() const = 0;
    // The tester was lost and no Reconnect has brought it back.
    virtual bool TesterLost() const = 0;
    // The Windows 7 flash library was initialised at the connect.
    virtual bool FlashLibraryReady() const = 0;
    // A download runs: every command of the main window that would touch the tester or its numbers
    // takes no input until it is released.
    virtual void HoldToolbar(bool hold) = 0;
    // The counter page's answer watch: the tester stopped answering (false) or answers again.
    virtual void ShowTesterAnswering(bool answering) = 0;
    // An FPGA download through the tester's registers has ended: its counters are read no more
    // until the next connect.
    virtual void ShowCountersStopped() = 0;
    // The system information page's rows: each label with its value, as the page shows them.
    virtual std::vector<std::pair<CString, CString>> SystemInformationRows() = 0;
    // A tool tip of a page's toolbar, answered as the main toolbar's tips are.
    virtual BOOL AnswerToolTip(NMHDR* notify, LRESULT* result) = 0;

protected:
    ~PageHost() = default;
};
