#pragma once
// Vorels-NIC.exe started as a person starts it, beside the test program on its desktop and
// network, and the real keyboard and mouse that reach it: what the system queues to the window
// under the pointer or in the foreground, as a person's hands would.
#include "support/gui/Windows.h"
#include "support/Waiting.h"

#include <windows.h>

#include <chrono>
#include <string>

namespace appbench {

class ProgramRun {
public:
    ProgramRun() {
        wchar_t module[MAX_PATH];
        const DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
        std::wstring path(module, length);
        path = path.substr(0, path.find_last_of(L'\\') + 1) + L"Vorels-NIC.exe";
        std::wstring commandLine = L"\"" + path + L"\"";
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                    &startup, &process_) != FALSE;
    }
    ~ProgramRun() {
        if (!started_) return;
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.hProcess, 9);
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
    }
    bool Started() const { return started_; }
    DWORD Id() const { return process_.dwProcessId; }
    // Waits for the end; the exit code, or STILL_ACTIVE.
    DWORD WaitForExit(std::chrono::milliseconds limit = support::kPatience) const {
        ::WaitForSingleObject(process_.hProcess, static_cast<DWORD>(limit.count()));
        DWORD code = STILL_ACTIVE;
        ::GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    // A visible top-level window of this process with the class and caption.
    HWND WaitForWindow(const wchar_t* className, const wchar_t* caption,
                       std::chrono::milliseconds limit = support::kPatience) const {
        struct Search {
            DWORD process;
            const wchar_t* className;
            const wchar_t* caption;
            HWND found;
        } search{Id(), className, caption, nullptr};
        support::Eventually([&search] {
            ::EnumWindows(
                [](HWND window, LPARAM s) -> BOOL {
                    auto* search = reinterpret_cast<Search*>(s);
                    DWORD process = 0;
                    ::GetWindowThreadProcessId(window, &process);
                    if (process == search->process && ::IsWindowVisible(window) &&
                        support::gui::ClassName(window) == search->className &&
                        support::gui::WindowText(window) == search->caption) {
                        search->found = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        }, limit);
        return search.found;
    }

    // The captions of this process's visible top-level windows, for a failure's message.
    std::wstring ShownWindows() const {
        struct Search {
            DWORD process;
            std::wstring found;
        } search{Id(), {}};
        ::EnumWindows(
            [](HWND window, LPARAM s) -> BOOL {
                auto* search = reinterpret_cast<Search*>(s);
                DWORD process = 0;
                ::GetWindowThreadProcessId(window, &process);
                if (process == search->process && ::IsWindowVisible(window))
                    search->found += L"[" + support::gui::ClassName(window) + L" \"" +
                                     support::gui::WindowText(window) + L"\"]";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION process_ = {};
};

// The text of a message box: its static controls.
inline std::wstring BoxText(HWND box) {
    HWND text = ::GetDlgItem(box, 0xFFFF);
    return text ? support::gui::WindowText(text) : std::wstring();
}

// A key of the real keyboard: the system queues it to the foreground window's thread (here the
// program's, on this test's desktop) and GetAsyncKeyState sees it there from then on.
inline void RealKey(WORD vk, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &input, sizeof input);
}

// A click of the real mouse's left button at the middle of a window, wherever it lies on the screen:
// the system gives it to whatever window is there.
inline void RealClick(HWND window) {
    RECT place;
    ::GetWindowRect(window, &place);
    ::SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, input, sizeof(INPUT));
}

// Text typed as the keyboard types it, a character at a time.
inline void RealType(const std::wstring& text) {
    for (wchar_t c : text) {
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_KEYBOARD;
        input[0].ki.wScan = input[1].ki.wScan = c;
        input[0].ki.dwFlags = KEYEVENTF_UNICODE;
        input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        ::SendInput(2, input, sizeof(INPUT));
    }
}

}  // namespace appbench
