#include <support/gui/Seams.h>

#include <framework/CommonDialogs.h>
#include <framework/Seams.h>

namespace support::gui {

FileDialogAnswer::FileDialogAnswer(std::wstring path) : FileDialogAnswer(std::move(path), false) {}

FileDialogAnswer::FileDialogAnswer(std::wstring path, bool cancel) : path_(std::move(path)), cancel_(cancel) {
    framework::SetFileDialogStandIn([this](CFileDialog& dialog) -> INT_PTR {
        Asked asked;
        asked.open = dialog.IsOpenDialog() != FALSE;
        asked.initialName = dialog.m_ofn.lpstrFile ? dialog.m_ofn.lpstrFile : L"";
        asked.defaultExtension = dialog.m_ofn.lpstrDefExt ? dialog.m_ofn.lpstrDefExt : L"";
        asked.initialFolder = dialog.m_ofn.lpstrInitialDir ? dialog.m_ofn.lpstrInitialDir : L"";
        // The filter is a list of null-terminated strings ended by an empty one, so
        // "Text\0*.txt\0\0" is recorded as "Text|*.txt|".
        for (const wchar_t* p = dialog.m_ofn.lpstrFilter; p != nullptr && *p != L'\0'; p += wcslen(p) + 1) {
            asked.filter += p;
            asked.filter += L'|';
        }
        {
            std::lock_guard<std::mutex> lock(lock_);
            asked_.push_back(asked);
        }
        if (cancel_) return IDCANCEL;
        // lstrcpynW cuts the path to fit nMaxFile characters, null included.
        lstrcpynW(dialog.m_ofn.lpstrFile, path_.c_str(), static_cast<int>(dialog.m_ofn.nMaxFile));
        return IDOK;
    });
}

FileDialogAnswer::~FileDialogAnswer() { framework::SetFileDialogStandIn(nullptr); }

std::vector<FileDialogAnswer::Asked> FileDialogAnswer::Dialogs() const {
    std::lock_guard<std::mutex> lock(lock_);
    return asked_;
}

FakeClock::FakeClock(__time64_t start, __time64_t step) : now_(start), step_(step) {
    framework::SetClockStandIn([this] {
        ++readings_;
        // fetch_add returns the value before the step, so start 100 with step 5 reads 100, 105,
        // 110.
        return now_.fetch_add(step_);
    });
}

FakeClock::~FakeClock() { framework::SetClockStandIn(nullptr); }

FakeTicks::FakeTicks() {
    framework::SetTickStandIn([this] {
        const ULONGLONG held = held_.load();
        // A held value of zero means released; otherwise the real count plus every advance so far.
        return held != 0 ? held : ::GetTickCount64() + ahead_.load();
    });
}

FakeTicks::~FakeTicks() { framework::SetTickStandIn(nullptr); }

}  // namespace support::gui
