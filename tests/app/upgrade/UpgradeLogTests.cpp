// The upgrade log's name, folder and bytes, read back from the file as UTF-16LE code units.
#include "upgrade/UpgradeLog.h"

#include <gtest/gtest.h>
#include <support/FolderTree.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds a time with only the date and clock fields set; the day of week and milliseconds stay
// zero.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// Nine identity values; the first and the third to ninth show up in the expected rows below in
// this order, and the second appears in none of them.
const upgrade::IdentityRows kRows = {L"Brevix-C",
                                     L"Quendal Agent",
                                     L"QT2401000123",
                                     L"00-22-33-44-55-66",
                                     L"v1.2",
                                     L"v2.1b004  2018/10/15",
                                     L"v1.3b007  2019/01/02",
                                     L"v1.0b012",
                                     L"2018/10/15 08:30"};

// Each test works below a folder of its own under the temp path, which TearDown removes again.
class UpgradeLogTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW ends its path with a backslash, so the suffix joins directly; the process
        // id keeps parallel runs apart.
        root_ = std::wstring(temp) + L"upgrade-log-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    }
    // Removes the whole tree, so files left by a test that failed part way are gone too.
    void TearDown() override { support::RemoveTree(root_); }
    // A log written under the name, in a folder where no file of it is.
    static bool Write(const std::wstring& folder, std::wstring name, const std::wstring& text) {
        // Takes the name by value so a literal can be handed on as a named string.
        return upgrade::WriteLogFile(folder, name, text);
    }

    static std::vector<unsigned char> Bytes(const std::wstring& path) {
        std::ifstream in(path.c_str(), std::ios::binary);
        // Reads every byte of the file; a missing file gives an empty vector, which the size
        // checks then catch.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The file's lines, decoded pair by pair as little-endian code units and cut at each CR LF.
    static std::vector<std::wstring> Lines(const std::vector<unsigned char>& bytes) {
        std::wstring text;
        // A trailing odd byte is dropped; bytes 'a',0,'\r',0,'\n',0 give the text "a\r\n".
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) text += wchar_t(bytes[i] | bytes[i + 1] << 8);
        std::vector<std::wstring> lines;
        // Text after the last CR LF never becomes a line, so "a\r\nb" yields only "a"; the size
        // check in the second test covers that gap.
        for (size_t from = 0, end; (end = text.find(L"\r\n", from)) != std::wstring::npos; from = end + 2)
            lines.push_back(text.substr(from, end - from));
        return lines;
    }

    std::wstring root_;
};

// The seconds (41) do not reach the name; only year to minute, each padded to two digits.
TEST_F(UpgradeLogTest, NamesAndFoldersFollowTheKindTheMinuteAndTheWindowsVersion) {
    const SYSTEMTIME time = At(2024, 3, 5, 9, 7, 41);
    EXPECT_EQ(upgrade::LogFileName(upgrade::kFpgaLog, time), L"Upgrade_FPGA_2024_03_05_09_07.log");
    EXPECT_EQ(upgrade::LogFileName(upgrade::kFirmwareLog, time), L"Upgrade_Firmware_2024_03_05_09_07.log");
    // With an empty second argument the SysLog folder goes below the first one.
    EXPECT_EQ(upgrade::LogFolder(L"C:\\Vorels", L""), L"C:\\Vorels\\SysLog\\");
    // A non-empty second argument replaces the first, and SysLog is added after its trailing
    // backslash.
    EXPECT_EQ(upgrade::LogFolder(L"C:\\Vorels", L"C:\\Users\\op\\Documents\\Vorels-NIC.log\\Vorels-NIC v1.1b012\\"),
              L"C:\\Users\\op\\Documents\\Vorels-NIC.log\\Vorels-NIC v1.1b012\\SysLog\\");
}

TEST_F(UpgradeLogTest, FileHoldsTheLinesAsUtf16WithoutAByteOrderMarkInAFolderItMade) {
    const std::wstring folder = root_ + L"Documents\\SysLog\\";
    const SYSTEMTIME time = At(2024, 3, 5, 9, 7, 41);
    // The Documents and SysLog folders do not exist yet, so the write must make both.
    ASSERT_TRUE(Write(folder, L"a.log", upgrade::LogText(kRows, L"", time)));

    const std::vector<unsigned char> bytes = Bytes(folder + L"a.log");
    // A byte order mark would put its own two bytes first; these instead must be the first code
    // unit's low byte followed by a zero high byte.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0x2A);
    EXPECT_EQ(bytes[1], 0x00);
    const std::vector<std::wstring> lines = Lines(bytes);
    // Each line adds two code units for its CR LF, two bytes per unit: lines "ab" and "c" need (4
    // + 3) * 2 = 14 bytes.
    EXPECT_EQ(bytes.size(), [&] {
        size_t units = 0;
        for (const auto& line : lines) units += line.size() + 2;
        return units * 2;
    }()) << "nothing after the last CR LF";

    // 148 stars frame the header; 77 equals signs end each section title.
    const std::wstring stars(148, L'*'), equals(77, L'=');
    std::vector<std::wstring> expected = {stars,
                                          L" ",
                                          L"* Program    : QT714-NIC",
                                          L" ",
                                          L"* Version    : v1.1b012",
                                          L" ",
                                          L"* Instruments: Brevix-C",
                                          L" ",
                                          L"* Publisher  : Quendal Technologies",
                                          L" "};
    // Ten header lines, five more, two sections of 1 + 1 + 8 * 2 + 1 = 19 lines each and six time
    // lines make 10 + 5 + 38 + 6 = 59.
    ASSERT_GE(lines.size(), 59u);
    // Only the prefix of the eleventh line is fixed, so its text is copied from the file into the
    // expected list.
    EXPECT_EQ(lines[10].substr(0, 2), L"* ");
    expected.insert(expected.end(), {lines[10], L" ", stars, L" ", L" "});
    for (const wchar_t* section : {L"===<< Previous System Information >>", L"===<< Current System Information >>"}) {
        expected.insert(expected.end(), {section + equals, L" "});
        for (const wchar_t* row :
             {L"Module Name: Brevix-C", L"SN: QT2401000123", L"MAC: 00-22-33-44-55-66", L"Hardware Version: v1.2",
              L"API Version: v2.1b004  2018/10/15", L"FPGA Version: v1.3b007  2019/01/02", L"FW Version: v1.0b012",
              L"Manufacture Date: 2018/10/15 08:30"})
            expected.insert(expected.end(), {row, L" "});
        // An extra blank line closes each section after its last row's blank.
        expected.push_back(L" ");
    }
    // The date uses slashes and the time keeps the seconds, unlike the file name.
    expected.insert(expected.end(), {std::wstring(L"===<< Upgrading Time/Date >>") + equals, L" ",
                                     L"Upgrading Date: 2024/03/05", L" ", L"Upgrading Time: 09:07:41", L" "});
    EXPECT_EQ(lines, expected);
}

TEST_F(UpgradeLogTest, VersionSuffixEndsOnlyTheCurrentFpgaAndFirmwareLines) {
    const std::wstring text = upgrade::LogText(kRows, L"x1", At(2024, 3, 5, 9, 7, 0));
    // The first "FPGA Version:" belongs to the previous section, so it must still end without the
    // suffix.
    EXPECT_EQ(text.find(L"FPGA Version: v1.3b007  2019/01/02\r\n"), text.find(L"FPGA Version:"));
    EXPECT_NE(text.find(L"FPGA Version: v1.3b007  2019/01/02x1\r\n"), std::wstring::npos);
    EXPECT_NE(text.find(L"FW Version: v1.0b012x1\r\n"), std::wstring::npos);
    // The module name of the current section takes no suffix.
    EXPECT_EQ(text.find(L"Brevix-Cx1"), std::wstring::npos);
}

// Two passes in the same minute leave two logs: the first keeps the name, the second takes "_2".
TEST_F(UpgradeLogTest, ASecondLogOfTheMinuteKeepsTheFirst) {
    // Three writes of one name in one folder: the second goes to "_2" and the third to "_3".
    for (const std::wstring text : {L"ab", L"cd", L"ef"}) {
        // A fresh name for each pass, so every call starts from "b.log" whatever the call before
        // did with its copy.
        std::wstring name = L"b.log";
        ASSERT_TRUE(upgrade::WriteLogFile(root_, name, text));
    }
    EXPECT_EQ(Bytes(root_ + L"b.log"), (std::vector<unsigned char>{'a', 0, 'b', 0}));
    EXPECT_EQ(Bytes(root_ + L"b_2.log"), (std::vector<unsigned char>{'c', 0, 'd', 0}));
    EXPECT_EQ(Bytes(root_ + L"b_3.log"), (std::vector<unsigned char>{'e', 0, 'f', 0}));
}

// The failure log keeps every line, one after another, in a folder made for it.
TEST_F(UpgradeLogTest, FailureLinesAreAddedToTheFailureLog) {
    // The SysLog folder does not exist before the first append.
    const std::wstring folder = root_ + L"SysLog\\";
    const std::wstring first = upgrade::FailureLine(upgrade::kFpgaLog, At(2026, 12, 12, 9, 5, 7), L"was refused",
                                                    L"C:\\up\\BREVIX-C_FPGA.pof", L"");
    EXPECT_EQ(first, L"2026/12/12 09:05:07 FPGA upgrade was refused (file C:\\up\\BREVIX-C_FPGA.pof).");
    const std::wstring second = upgrade::FailureLine(upgrade::kFirmwareLog, At(2026, 12, 12, 9, 6, 0),
                                                     L"ended by the tester's loss", L"", L"The flash may be erased.");
    EXPECT_EQ(second, L"2026/12/12 09:06:00 Firmware upgrade ended by the tester's loss. The flash may be erased.");
    // The second append must add to the file the first one made, not replace it.
    ASSERT_TRUE(upgrade::AppendLogLine(folder, upgrade::kFailureLogName, first));
    ASSERT_TRUE(upgrade::AppendLogLine(folder, upgrade::kFailureLogName, second));
    const std::vector<unsigned char> bytes = Bytes(folder + upgrade::kFailureLogName);
    // Two code units of CR LF per line, two bytes per unit, and no mark in front.
    ASSERT_EQ(bytes.size(), (first.size() + second.size() + 4) * 2) << "two lines, each with CR LF, no mark";
    EXPECT_EQ(bytes[0], '2');
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(Lines(bytes), (std::vector<std::wstring>{first, second}));
}

// A redirected Documents folder lies on a server's share. Wine keeps "\\server\share" as the folder
// dosdevices\unc\server\share of its prefix: the test makes one there for a server of its own.
TEST_F(UpgradeLogTest, FoldersAreMadeBelowAServersShare) {
    char prefix[MAX_PATH] = {};
    // The test runs only under Wine; the prefix comes as a Unix path.
    ASSERT_GT(GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH), 0u);
    // Z: maps the Unix root under Wine, so the prefix becomes a Windows path once its slashes are
    // turned.
    std::wstring unc = L"Z:" + std::wstring(prefix, prefix + strlen(prefix)) + L"\\dosdevices\\unc\\";
    for (wchar_t& c : unc) c = c == L'/' ? L'\\' : c;
    const std::wstring server = L"logs-" + std::to_wstring(GetCurrentProcessId());
    // The result is ignored because the unc folder may already exist.
    CreateDirectoryW(unc.c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW((unc + server).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((unc + server + L"\\docs").c_str(), nullptr));
    const std::wstring folder = L"\\\\" + server + L"\\docs\\Vorels-NIC.log\\Vorels-NIC v1.1b012\\SysLog\\";
    const bool written = Write(folder, L"d.log", L"ab");
    const std::vector<unsigned char> bytes = Bytes(folder + L"d.log");
    // The server folder lies outside root_, so it is removed before any assertion can end the
    // test.
    support::RemoveTree(unc + server + L"\\");
    ASSERT_TRUE(written);
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b', 0}));
    // Wine lets a program make the server's and the share's folders; Windows does not, so none is
    // asked for.
    EXPECT_EQ(upgrade::FoldersOf(L"\\\\srv\\docs\\Logs\\SysLog\\"),
              (std::vector<std::wstring>{L"\\\\srv\\docs\\Logs", L"\\\\srv\\docs\\Logs\\SysLog"}));
    // For a drive path the drive itself is left out and each folder below it is listed, outermost
    // first.
    EXPECT_EQ(upgrade::FoldersOf(L"C:\\Vorels\\SysLog\\"),
              (std::vector<std::wstring>{L"C:\\Vorels", L"C:\\Vorels\\SysLog"}));
}

TEST_F(UpgradeLogTest, AFolderThatCannotBeMadeIsAFailure) {
    // Also makes root_ and leaves an ordinary file called "plain" in it.
    ASSERT_TRUE(Write(root_, L"plain", L"x"));
    // A folder below an ordinary file cannot exist.
    EXPECT_FALSE(Write(root_ + L"plain\\SysLog\\", L"c.log", L"x"));
    // Colon and question mark are not allowed in Windows file names, so the write must fail.
    EXPECT_FALSE(Write(root_, L"bad:name?.log", L"x"));
}

}  // namespace
