/*
 * Builds the text of an upgrade log and of one failure-log line, writes them to disk, and phrases
 * the notices that tell the operator the outcome. LogText lays out a banner, two identity sections
 * drawn from the same rows, and the upgrade's date and time. WriteLogFile first makes the folder
 * chain through MakeFolders and FoldersOf, then creates a new file, numbering the name when it is
 * taken. AppendLogLine adds a FailureLine to a log that may already exist. Both write the wide
 * string's UTF-16 bytes as they are, with no byte order mark.
 */
#include "upgrade/UpgradeLog.h"

#include "info/AboutHandOver.h"

#include <cwchar>
#include <memory>

namespace upgrade {
namespace {

constexpr wchar_t kProgramName[] = L"QT714-NIC";
constexpr size_t kRuleLength = 148;
constexpr size_t kSectionRuleLength = 77;

// The formats passed here stay short: "Upgrading Date: %d/%02d/%02d" with a four-digit year gives
// 26 characters, well inside the 64-character buffer.
std::wstring Formatted(const wchar_t* format, int a, int b, int c) {
    wchar_t text[64];
    std::swprintf(text, 64, format, a, b, c);
    return text;
}

class LogLines {
public:
    // Lines end with CRLF. Blank writes a single space, not an empty line.
    void Line(const std::wstring& line) { text_ += line + L"\r\n"; }
    void Blank() { Line(L" "); }
    // A line and the blank that follows it.
    void Spaced(const std::wstring& line) {
        Line(line);
        Blank();
    }
    // The section title is followed on the same line by 77 '=' characters, then a blank line.
    void Section(const wchar_t* title) { Spaced(title + std::wstring(kSectionRuleLength, L'=')); }
    std::wstring Text() const { return text_; }

private:
    std::wstring text_;
};

// Uses rows 0 and 2 through 8; row 1 is never read. The suffix is added only to the FPGA and FW
// versions.
void IdentitySection(LogLines& lines, const IdentityRows& rows, const std::wstring& versionSuffix) {
    lines.Spaced(L"Module Name: " + rows[0]);
    lines.Spaced(L"SN: " + rows[2]);
    lines.Spaced(L"MAC: " + rows[3]);
    lines.Spaced(L"Hardware Version: " + rows[4]);
    lines.Spaced(L"API Version: " + rows[5]);
    lines.Spaced(L"FPGA Version: " + rows[6] + versionSuffix);
    lines.Spaced(L"FW Version: " + rows[7] + versionSuffix);
    lines.Spaced(L"Manufacture Date: " + rows[8]);
}

// The deleter of a unique_ptr runs only for a non-null pointer. The callers check for
// INVALID_HANDLE_VALUE before they wrap a handle.
struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// Makes every missing folder of the path, from the root down.
bool MakeFolders(const std::wstring& folder) {
    // Creates each prefix in turn and accepts one that already exists. A file with the folder's
    // name also reports "already exists", so the attribute check below confirms the path really is
    // a directory.
    for (const std::wstring& part : FoldersOf(folder))
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Returns the prefix before each separator after the root. For "C:\A\B\" this gives "C:\A" and
// "C:\A\B". A path without a trailing separator loses its last folder, so MakeFolders' final check
// fails for it.
std::vector<std::wstring> FoldersOf(const std::wstring& folder) {
    // After "C:\", or after the server and the share of "\\server\share\", which are no folders
    // anyone can make: Windows refuses to create them even where they exist.
    size_t first = 3;
    // For "\\srv\share\logs\" the search starts after "share\" and yields only "\\srv\share\logs".
    // A UNC path without a share separator yields nothing.
    if (folder.compare(0, 2, L"\\\\") == 0) {
        const size_t server = folder.find_first_of(L"\\/", 2);
        const size_t share = server == std::wstring::npos ? server : folder.find_first_of(L"\\/", server + 1);
        if (share == std::wstring::npos) return {};
        first = share + 1;
    }
    std::vector<std::wstring> folders;
    for (size_t at = folder.find_first_of(L"\\/", first); at != std::wstring::npos;
         at = folder.find_first_of(L"\\/", at + 1))
        folders.push_back(folder.substr(0, at));
    return folders;
}

// The name has minute resolution, so two logs in one minute get the same name; WriteLogFile then
// numbers the second one.
std::wstring LogFileName(int kind, const SYSTEMTIME& time) {
    wchar_t name[96];
    std::swprintf(
        name, 96,
        kind == kFpgaLog ? L"Upgrade_FPGA_%d_%02d_%02d_%02d_%02d.log" : L"Upgrade_Firmware_%d_%02d_%02d_%02d_%02d.log",
        time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute);
    return name;
}

std::wstring LogFolder(const std::wstring& programFolder, const std::wstring& logFolder) {
    // A non-empty logFolder is joined without a separator and must end with one. programFolder
    // gets a backslash first.
    return logFolder.empty() ? programFolder + L"\\SysLog\\" : logFolder + L"SysLog\\";
}

// Both sections show the same rows; only the "Current" one carries versionSuffix on its version
// lines.
std::wstring LogText(const IdentityRows& rows, const std::wstring& versionSuffix, const SYSTEMTIME& time) {
    LogLines lines;
    const std::wstring rule(kRuleLength, L'*');
    lines.Spaced(rule);
    lines.Spaced(std::wstring(L"* Program    : ") + kProgramName);
    lines.Spaced(std::wstring(L"* Version    : ") + info::kProgramVersion);
    lines.Spaced(L"* Instruments: " + rows[0]);
    lines.Spaced(L"* Publisher  : Quendal Technologies");
    lines.Spaced(L"* Support    : technical support of Quendal Technologies");
    lines.Spaced(rule);
    lines.Blank();
    lines.Section(L"===<< Previous System Information >>");
    IdentitySection(lines, rows, L"");
    lines.Blank();
    lines.Section(L"===<< Current System Information >>");
    IdentitySection(lines, rows, versionSuffix);
    lines.Blank();
    lines.Section(L"===<< Upgrading Time/Date >>");
    lines.Spaced(Formatted(L"Upgrading Date: %d/%02d/%02d", time.wYear, time.wMonth, time.wDay));
    lines.Spaced(Formatted(L"Upgrading Time: %02d:%02d:%02d", time.wHour, time.wMinute, time.wSecond));
    return lines.Text();
}

// fileName is in and out: on success it holds the name actually created. CREATE_NEW never
// overwrites, so if "x.log" exists the next name tried is "x_2.log".
bool WriteLogFile(const std::wstring& folder, std::wstring& fileName, const std::wstring& text) {
    if (!MakeFolders(folder)) return false;
    const size_t dot = fileName.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? fileName : fileName.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : fileName.substr(dot);
    // A bounded search: a folder that refuses every name is a failure, not a loop.
    constexpr int kMostNames = 1000;
    for (int number = 1; number <= kMostNames; ++number) {
        const std::wstring name = number == 1 ? fileName : stem + L"_" + std::to_wstring(number) + extension;
        const HANDLE created = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            // Any other error, such as a refused access, ends the search at once.
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return false;
        }
        const FileHandle file(created);
        fileName = name;
        // wchar_t is UTF-16 little-endian on Windows: the characters are the file's bytes.
        const DWORD size = DWORD(text.size() * sizeof(wchar_t));
        DWORD written = 0;
        // A short write returns false, but the file it created stays.
        return WriteFile(file.get(), text.data(), size, &written, nullptr) && written == size;
    }
    return false;
}

std::wstring FailureLine(int kind, const SYSTEMTIME& time, const std::wstring& what, const std::wstring& file,
                         const std::wstring& flashWarning) {
    wchar_t when[32];
    std::swprintf(when, 32, L"%d/%02d/%02d %02d:%02d:%02d ", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    std::wstring line = when + std::wstring(kind == kFpgaLog ? L"FPGA" : L"Firmware") + L" upgrade " + what;
    if (!file.empty()) line += L" (file " + file + L")";
    line += L".";
    if (!flashWarning.empty()) line += L" " + flashWarning;
    return line;
}

bool AppendLogLine(const std::wstring& folder, const std::wstring& fileName, const std::wstring& line) {
    if (!MakeFolders(folder)) return false;
    const std::wstring path = folder + fileName;
    // OPEN_ALWAYS creates the log on first use, and FILE_APPEND_DATA puts each line at the end.
    // The sharing flags let other handles read or write the log while it is open.
    const HANDLE opened = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    const FileHandle file(opened);
    const std::wstring text = line + L"\r\n";
    const DWORD size = DWORD(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    return WriteFile(file.get(), text.data(), size, &written, nullptr) && written == size;
}

// Shown after a pass whose log was saved: the name from WriteLogFile and the folder it lies in.
std::wstring CompletionNotice(const std::wstring& fileName, const std::wstring& folder) {
    return L"File Name: " + fileName + L"\n\nAuto-Save File Path: " + folder +
           L"\n\n"
           L"Upgrade complete! Please restart your device by powering it off, and power it back on.\n"
           L"The upgrade log file will be saved automatically in the file path listed in the \"Auto-Save File "
           L"Path\" field.\n"
           L"Please send the upgrade log file by e-mail to Quendal Technologies' technical support "
           L"(support@quendal-tech.com).\n"
           L"Quendal Technologies will send you related product/technical information from time to time.\n";
}

// Used after a pass whose log could not be written: the upgrade is still reported as complete,
// together with the name and folder that failed.
std::wstring LogFailureNotice(const std::wstring& fileName, const std::wstring& folder) {
    return L"Upgrade complete! Please restart your device by powering it off, and power it back on.\n\n"
           L"The upgrade log file \"" +
           fileName + L"\" could not be saved in \"" + folder + L"\".\n";
}

// Phrases the note for a failure whose line AppendLogLine could not write.
std::wstring FailureLogNotice(const std::wstring& folder) {
    return std::wstring(L"This failure could not be written to \"") + kFailureLogName + L"\" in \"" + folder + L"\".";
}

}  // namespace upgrade
