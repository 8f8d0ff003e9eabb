/*
 * Drives the main dialog from tests on the test's own thread and records what it shows. BoxAnswers
 * hooks the framework's message boxes through SetMessageBoxStandIn, logging each under a mutex and
 * returning a chosen button. BoxSnapper waits on a thread of its own for a real owned dialog box,
 * pictures it, reads its controls and presses a button. DialogBench sets the adapter variable and
 * a per-process language key in SetUp. RunDialog then opens the dialog modally, and a 20 ms thread
 * timer starts the driver once the first show is done. The click and menu helpers run a real
 * pointer hit test before sending input, so a hidden or covered control fails the test.
 */
#include "DialogBench.h"

#include "BrevixCAPI.h"
#include "main/Globals.h"
#include "main/Vorel_TAP_Test3App.h"
#include "res/resource.h"
#include "support/gui/Input.h"
#include "support/gui/Picture.h"
#include "support/gui/Pump.h"
#include "support/gui/Windows.h"
#include "support/TesterLink.h"
#include "support/Waiting.h"

#include <framework/Seams.h>

#include <cstring>
#include <thread>

#include <commctrl.h>
#include <tlhelp32.h>

// The program's application object, as in Vorels-NIC.exe: boxes without a caption of their own
// carry its name.
CVorel_TAP_Test3App theApp;

namespace appbench {

CString LibraryText(const wchar_t* library, UINT id) {
    // Loaded as a data and image-resource file, so none of the library's code runs and only its
    // resources are read.
    HMODULE module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    const wchar_t* text = nullptr;
    // With a buffer size of zero, LoadStringW stores a read-only pointer into the loaded resource
    // and returns the length, which has no terminating null; a missing module or id gives 0.
    const int length = module ? ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0) : 0;
    // The text is copied before FreeLibrary, since the pointer points into the module's memory.
    CString result = length > 0 ? CString(text, length) : CString();
    if (module) ::FreeLibrary(module);
    return result;
}

int CountNamedThreads(const std::wstring& prefix, DWORD process) {
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up once per process and kept, static, for every later call.
    static const auto get = reinterpret_cast<GetDescription>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    // -1 tells the caller the count could not be taken, as distinct from zero matching threads.
    if (get == nullptr || snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Thread32First(snapshot, &entry); more; more = ::Thread32Next(snapshot, &entry)) {
        // The snapshot holds the threads of every process, so threads of other processes are
        // skipped.
        if (entry.th32OwnerProcessID != process) continue;
        // A thread that has ended or can't be opened is skipped rather than counted.
        HANDLE thread = ::OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        if (thread == nullptr) continue;
        PWSTR description = nullptr;
        if (SUCCEEDED(get(thread, &description)) && description != nullptr) {
            // Comparing only the prefix's length matches descriptions that begin with the prefix;
            // an empty prefix matches every described thread.
            count += std::wstring(description).compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
            ::LocalFree(description);
        }
        ::CloseHandle(thread);
    }
    ::CloseHandle(snapshot);
    return count;
}

// A null Answer is replaced by DefaultAnswer, so the hook always has a function to call.
BoxAnswers::BoxAnswers(Answer answer) : answer_(answer ? std::move(answer) : Answer(&DefaultAnswer)) {
    // The hook captures this, so it must be removed before the object dies, which the destructor
    // does.
    framework::SetMessageBoxStandIn([this](HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
        // Null text or caption is recorded as an empty string, so CountWithText compares without
        // null checks.
        ShownBox box{owner, text ? text : L"", caption ? caption : L"", type};
        {
            // The lock is released before answer_ runs, so an answer that reads Boxes() does not
            // block on lock_.
            std::lock_guard<std::mutex> lock(lock_);
            boxes_.push_back(box);
        }
        return answer_(box);
    });
}

BoxAnswers::~BoxAnswers() { framework::SetMessageBoxStandIn(nullptr); }

// Returns a copy taken under the lock, so the caller can iterate while more boxes are recorded.
std::vector<ShownBox> BoxAnswers::Boxes() const {
    std::lock_guard<std::mutex> lock(lock_);
    return boxes_;
}

// Counts exact matches of the whole text over a copy of the record.
size_t BoxAnswers::CountWithText(const std::wstring& text) const {
    size_t count = 0;
    for (const ShownBox& box : Boxes()) count += box.text == text ? 1 : 0;
    return count;
}

namespace {

// Passed through EnumWindows' LPARAM: the caption prefix in, the first matching window out.
struct BoxSearch {
    std::wstring prefix;
    HWND found = nullptr;
};

// Returning FALSE stops EnumWindows at the first matching box; TRUE moves on to the next top-level
// window.
BOOL CALLBACK FindOwnBox(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<BoxSearch*>(search);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    // Boxes have an owner; the main dialog, a dialog too, has none.
    if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER) == nullptr) {
        return TRUE;
    }
    // #32770 is the system's dialog class, which message boxes use.
    if (support::gui::ClassName(window) != L"#32770") return TRUE;
    // An empty prefix accepts any visible owned dialog of this process.
    if (support::gui::WindowText(window).compare(0, s->prefix.size(), s->prefix) != 0) return TRUE;
    s->found = window;
    return FALSE;
}

BOOL CALLBACK CollectText(HWND child, LPARAM texts) {
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(support::gui::WindowText(child));
    return TRUE;
}

}  // namespace

// The thread starts in the initializer, but thread_ is declared last, so caption_ and texts_ are
// built before it writes them.
BoxSnapper::BoxSnapper(std::wstring captionPrefix, HWND window, std::wstring pictureName, int button)
    : thread_([this, captionPrefix, window, pictureName, button] {
          BoxSearch search{captionPrefix};
          // If Eventually returns without a match, the thread ends with caption and texts left
          // empty.
          support::Eventually([&] {
              ::EnumWindows(&FindOwnBox, reinterpret_cast<LPARAM>(&search));
              return search.found != nullptr;
          });
          if (search.found == nullptr) return;
          // Let the box and the window under it reach the display.
          ::Sleep(500);
          caption_ = support::gui::WindowText(search.found);
          ::EnumChildWindows(search.found, &CollectText, reinterpret_cast<LPARAM>(&texts_));
          // A null window means the box itself is pictured.
          support::gui::SavePng(support::gui::CaptureWindow(window ? window : search.found, false),
                                support::gui::PicturePath(pictureName));
          ::PostMessageW(search.found, WM_COMMAND, static_cast<WPARAM>(button), 0);
      }) {}

// Joining here keeps the thread from outliving the members it writes.
BoxSnapper::~BoxSnapper() { Join(); }

void BoxSnapper::Join() {
    if (thread_.joinable()) thread_.join();
}

// Joins first, so the fields are read only after the thread has finished with them.
std::wstring BoxSnapper::Caption() {
    Join();
    return caption_;
}

std::vector<std::wstring> BoxSnapper::Texts() {
    Join();
    return texts_;
}

// The snapper's thread starts before MessageBoxW blocks this thread; it finds the box by its full
// caption used as a prefix and presses `button`, which MessageBoxW then returns before the snapper
// joins.
int ShowBoxForPicture(const ShownBox& box, HWND window, const std::wstring& pictureName, int button) {
    BoxSnapper snapper(box.caption, window, pictureName, button);
    return ::MessageBoxW(box.owner, box.text.c_str(), box.caption.c_str(), box.type);
}

void DialogBench::SetUp() {
    // The library looks at this program's own pair alone, also in the cases without a tester: the
    // test namespace holds the other programs' pairs, whose simulated testers would answer a
    // detection over every adapter.
    SetEnvironmentVariableA("BREVIXCAPI_ADAPTERS", support::TestNetwork().hostInterface.c_str());
    // Resources come from this executable at the start of each case, whatever an earlier case
    // left.
    AfxSetResourceHandle(AfxGetInstanceHandle());
    // The language value of this program's own: the test programs share one registry and run side by
    // side, each setting and switching the language of its dialogs.
    static const std::wstring ownKey =
        std::wstring(CVorel_TAP_Test3Dlg::kLanguageKey) + L"\\test-" + std::to_wstring(::GetCurrentProcessId());
    // ownKey is static, so the pointer kept in languageKey stays valid after SetUp; for process
    // 4242 the key ends in \test-4242.
    CVorel_TAP_Test3Dlg::languageKey = ownKey.c_str();
    // Size 1 stores the single character '0' without its terminating null.
    WriteLanguageValue("0", 1);
}

void DialogBench::TearDown() {
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, CVorel_TAP_Test3Dlg::languageKey, KEY_WOW64_32KEY, 0);
    // The library's termination call comes before the tester stops; tester_ is then released and
    // the resource handle reset.
    BrevixC_SYS_TerminateProcess();
    if (tester_) tester_->Stop();
    tester_.reset();
    AfxSetResourceHandle(AfxGetInstanceHandle());
}

// The tester is started and its Host attached before the reference is returned; tester_ owns it
// until TearDown.
sim::FullTester& DialogBench::StartTester(int machineId) {
    std::string error;
    auto link = support::OpenTesterLink(support::TestNetwork(), &error);
    EXPECT_TRUE(link) << error;
    tester_ = std::make_unique<sim::FullTester>(std::move(link), machineId, L"");
    tester_->Start();
    tester_->Host().Attach();
    return *tester_;
}

void DialogBench::SetIdentity(const sim::TesterIdentity& identity) {
    tester_->Model().SetIdentity(identity);
    // StartTester must have run first; only a tester with a USB unit gets the image.
    if (sim::UsbUnit* unit = tester_->Usb()) {
        // The unit keeps the same words as the 93C56, each word's low byte first.
        std::array<uint8_t, 256> image{};
        // 128 words fill the 256 bytes; word 3 holding 0x1234 puts 0x34 at byte 6 and 0x12 at byte
        // 7.
        for (uint8_t word = 0; word < 128; ++word) {
            const uint16_t value = tester_->Eeprom().Word(word);
            image[2 * word] = uint8_t(value);
            image[2 * word + 1] = uint8_t(value >> 8);
        }
        unit->SetEeprom(image);
    }
}

namespace {

// The run waiting for its dialog's first show: the dialog shows itself from a timer once its
// start-up is through, and boxes of the start-up have loops of their own, so the driver starts from
// a poll that finds the first show done.
struct PendingRun {
    CVorel_TAP_Test3Dlg* dialog;
    const std::function<void(CVorel_TAP_Test3Dlg&)>* driver;
};
// Set by RunDialog for one DoModal and cleared by whichever of the timer or RunDialog ends the
// wait first.
PendingRun* g_pending = nullptr;

// A thread timer callback run every 20 ms by whatever loop pumps this thread; it does nothing
// until the dialog is visible and both start-up flags are set.
void CALLBACK StartDriverOnceShown(HWND, UINT, UINT_PTR timer, DWORD) {
    // A tick after the run was taken or abandoned only kills the timer.
    if (g_pending == nullptr) {
        ::KillTimer(nullptr, timer);
        return;
    }
    HWND window = g_pending->dialog->GetSafeHwnd();
    if (window == nullptr || !::IsWindowVisible(window) || !g_pending->dialog->FirstShowDone() ||
        !g_pending->dialog->StartupReturned()) {
        return;
    }
    ::KillTimer(nullptr, timer);
    // The run is copied and g_pending cleared before the driver runs, so a tick dispatched by a
    // loop inside the driver cannot start it twice.
    PendingRun run = *g_pending;
    g_pending = nullptr;
    (*run.driver)(*run.dialog);
}

}  // namespace

INT_PTR DialogBench::RunDialog(const std::function<void(CVorel_TAP_Test3Dlg&)>& driver) {
    // dialog and run live in this frame and stay valid for as long as DoModal runs.
    CVorel_TAP_Test3Dlg dialog;
    PendingRun run{&dialog, &driver};
    g_pending = &run;
    // With no window, SetTimer returns a fresh id and the callback is dispatched from DoModal's
    // own loop.
    const UINT_PTR poll = ::SetTimer(nullptr, 0, 20, &StartDriverOnceShown);
    const INT_PTR result = dialog.DoModal();
    // A dialog that ended without being shown never ran the driver.
    if (g_pending == &run) {
        g_pending = nullptr;
        ::KillTimer(nullptr, poll);
    }
    return result;
}

void DialogBench::WriteLanguageValue(const char* data, DWORD size) {
    HKEY key = nullptr;
    // A failed create fails the test and returns before any write.
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, CVorel_TAP_Test3Dlg::languageKey, 0, nullptr, 0,
                                               KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr));
    ::RegSetValueExA(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
}

std::string DialogBench::ReadLanguageValue() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, CVorel_TAP_Test3Dlg::languageKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                        &key) !=
        ERROR_SUCCESS) {
        return {};
    }
    // A value longer than 16 bytes makes RegQueryValueExA fail with ERROR_MORE_DATA, giving an
    // empty result.
    char data[16] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG read = ::RegQueryValueExA(key, "Language", nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    ::RegCloseKey(key);
    // One stored trailing null is dropped: "0" written with size 2 or size 1 reads back as "0".
    return read == ERROR_SUCCESS ? std::string(data, data + (size > 0 && data[size - 1] == 0 ? size - 1 : size))
                                 : std::string();
}

std::wstring DialogBench::TreeTextOf(CVorel_TAP_Test3Dlg& dialog, int item) {
    if (treeItems[item] == nullptr) return {};
    LPCWSTR text = dialog.deviceTree.GetItemText(treeItems[item], 0);
    return text ? text : L"";
}

int DialogBench::TreeItemCount() {
    int count = 0;
    // Counts the made items, wherever they sit in treeItems.
    for (HTREEITEM item : treeItems) count += item != nullptr ? 1 : 0;
    return count;
}

void DialogBench::SavePicture(HWND window, const std::wstring& name) {
    // The queue served, painting with it, and a moment for what the painting posts.
    support::gui::PumpPending();
    support::gui::PumpFor(150);
    support::gui::SavePng(support::gui::CaptureWindow(window, false), support::gui::PicturePath(name));
}

// Goes through the menu by keys, so Exit fails the test when no menu holds ID_FILE_EXIT.
void DialogBench::Exit(CVorel_TAP_Test3Dlg& dialog) { ChooseMenuCommand(dialog, ID_FILE_EXIT); }

void DialogBench::ClickTool(HWND window, UINT command) {
    HWND bar = ::FindWindowExW(window, nullptr, TOOLBARCLASSNAMEW, nullptr);
    ASSERT_NE(nullptr, bar);
    // TB_COMMANDTOINDEX gives the button's index, -1 when the toolbar has no such command.
    const auto index = static_cast<int>(::SendMessageW(bar, TB_COMMANDTOINDEX, command, 0));
    ASSERT_GE(index, 0) << "the toolbar has a button " << command;
    ASSERT_FALSE(::SendMessageW(bar, TB_ISBUTTONHIDDEN, command, 0)) << "the toolbar's button " << command << " shows";
    RECT rect = {};
    ASSERT_TRUE(::SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)));
    POINT at{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    POINT inBar = at;
    // The hit test must give back the same index, so a point off the button fails here.
    ASSERT_EQ(index, static_cast<int>(::SendMessageW(bar, TB_HITTEST, 0, reinterpret_cast<LPARAM>(&inBar))))
        << "the button " << command << " is where the pointer lands";
    const HWND root = ::GetAncestor(bar, GA_ROOT);
    ::MapWindowPoints(bar, root, &at, 1);
    POINT local;
    // MouseTarget must find the bar itself at that point of the root window, so a window covering
    // the toolbar fails the test.
    ASSERT_EQ(bar, support::gui::MouseTarget(root, at, &local)) << "nothing lies over the toolbar's button " << command;
    support::gui::ClickAt(root, at);
    support::gui::PumpPending();
}

void ClickControl(CWnd& control) {
    const HWND window = control.GetSafeHwnd();
    ASSERT_NE(nullptr, window);
    const HWND root = ::GetAncestor(window, GA_ROOT);
    RECT client = {};
    ::GetClientRect(window, &client);
    POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ::MapWindowPoints(window, root, &at, 1);
    POINT local;
    const HWND target = support::gui::MouseTarget(root, at, &local);
    if (::IsWindowEnabled(window)) {
        // A control's own child counts, such as the edit inside a combo box.
        ASSERT_TRUE(target == window || ::IsChild(window, target))
            << "the pointer at control " << ::GetDlgCtrlID(window) << " lands on it (it shows and nothing covers it)";
    } else {
        // A disabled control takes no click: the pointer finds the window it lies on.
        ASSERT_TRUE(::IsWindowVisible(window)) << "control " << ::GetDlgCtrlID(window) << " shows";
        ASSERT_EQ(::GetParent(window), target)
            << "the pointer at disabled control " << ::GetDlgCtrlID(window) << " finds its page (nothing covers it)";
    }
    support::gui::ClickAt(root, at);
    support::gui::PumpPending();
}

void ClickTreeItem(CVorel_TAP_Test3Dlg& dialog, int item) {
    const HTREEITEM handle = treeItems[item];
    ASSERT_NE(nullptr, handle) << "tree item " << item;
    const HWND tree = dialog.deviceTree.GetSafeHwnd();
    RECT rect = {};
    std::memcpy(&rect, &handle, sizeof handle);  // the item goes in where the rectangle comes back
    // With wParam TRUE the rectangle covers only the item's text, so left + 4 lands on the label,
    // not on the indent or the expand button.
    ASSERT_TRUE(::SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect))) << "tree item " << item;
    POINT at{rect.left + 4, (rect.top + rect.bottom) / 2};
    ::MapWindowPoints(tree, dialog.GetSafeHwnd(), &at, 1);
    POINT local;
    ASSERT_EQ(tree, support::gui::MouseTarget(dialog.GetSafeHwnd(), at, &local))
        << "the pointer over tree item " << item << " lands on the tree";
    support::gui::ClickAt(dialog.GetSafeHwnd(), at);
    support::gui::PumpPending();
}

void ChooseMenuCommand(CVorel_TAP_Test3Dlg& dialog, UINT command) {
    CMenu* bar = dialog.GetMenu();
    ASSERT_NE(nullptr, bar);
    for (int menu = 0; menu < bar->GetMenuItemCount(); ++menu) {
        CMenu* popup = bar->GetSubMenu(menu);
        // Only items directly in each popup are searched; a place without a popup is skipped.
        for (int item = 0; popup && item < popup->GetMenuItemCount(); ++item) {
            if (popup->GetMenuItemID(item) != command) continue;
            ChooseMenuItem(dialog, menu, item);
            return;
        }
    }
    // Reached only when no item matched; FAIL returns from this void function.
    FAIL() << "a menu of the bar holds command " << command;
}

void ChooseMenuItem(CVorel_TAP_Test3Dlg& dialog, int menu, int item) {
    CMenu* popup = dialog.GetMenu()->GetSubMenu(menu);
    int downs = 0;
    // Keyboard moves skip separators, so only non-separator places before the item count: with
    // places 0, 2 and 3 and a separator at 1, item 3 gives downs 2, and the opening Down lands on
    // 0, then 2, then 3.
    for (int i = 0; i < item; ++i) downs += (popup->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) ? 0 : 1;
    HWND window = dialog.GetSafeHwnd();
    // Key-ups carry repeat count 1 with the previous-state and transition bits set; key-downs
    // carry a repeat count of 1.
    const auto post = [window](UINT message, UINT key) {
        ::PostMessageW(window, message, key, message == WM_KEYUP || message == WM_SYSKEYUP ? 0xC0000001 : 1);
    };
    // All in the queue before the menu's own loop starts reading it.
    post(WM_SYSKEYDOWN, VK_F10);
    post(WM_SYSKEYUP, VK_F10);
    for (int i = 0; i < menu; ++i) post(WM_KEYDOWN, VK_RIGHT);
    post(WM_KEYDOWN, VK_DOWN);
    for (int i = 0; i < downs; ++i) post(WM_KEYDOWN, VK_DOWN);
    post(WM_KEYDOWN, VK_RETURN);
    // Pumps for 150 ms so the menu loop reads the queued keys and the chosen command runs.
    support::gui::PumpFor(150);
}

}  // namespace appbench
