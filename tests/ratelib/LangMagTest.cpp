/*
 * Tests CLangMag against a language file written to the temporary folder. SetFile names the file,
 * SetLanguage picks a section named "Language" plus the number, and GetText looks up a key in that
 * section. The tests expect empty text when the section, key or file is missing. Text is cut at
 * 1023 characters and "\n" becomes a line break. Both UTF-16 files with a byte-order mark and
 * plain ANSI files are read, and the file is read afresh at each lookup.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/LangMag.h"

namespace {

class LangMagTest : public testing::Test {
protected:
    // GetTempPathW's result ends with a backslash, so the file name is appended directly. Every
    // test uses this one file, and TearDown deletes it.
    void SetUp() override {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        path_ = std::wstring(folder) + L"sorvane-lang-test.lng";
        lang_.SetFile(path_.c_str());
    }
    void TearDown() override { DeleteFileW(path_.c_str()); }
    // CREATE_ALWAYS truncates any earlier content, so each Write replaces the whole file. The
    // bytes go out exactly as given, so the caller chooses ANSI or UTF-16 with its mark.
    void Write(const std::string& text) {
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    // Copies the returned CString into a wstring so it compares directly with wide literals.
    std::wstring Text(const wchar_t* key) { return lang_.GetText(key).GetString(); }

    std::wstring path_;
    CLangMag lang_;
};

TEST_F(LangMagTest, ReadsTheKeyFromTheSectionOfTheLanguage) {
    Write("[Language0]\nIDS_A=Connect\n[Language1]\nIDS_A=Verbinden\n");
    EXPECT_EQ(Text(L"IDS_A"), L"Connect");
    lang_.SetLanguage(1);
    EXPECT_EQ(Text(L"IDS_A"), L"Verbinden");
}

TEST_F(LangMagTest, BackslashNBetweenTwoWordsGivesTwoLines) {
    Write("[Language0]\nIDS_A=first\\nsecond\n");
    EXPECT_EQ(Text(L"IDS_A"), L"first\nsecond");
}

TEST_F(LangMagTest, AMissingSectionKeyOrFileGivesEmptyText) {
    Write("[Language0]\nIDS_A=Connect\n");
    EXPECT_EQ(Text(L"IDS_B"), L"");
    lang_.SetLanguage(2);
    EXPECT_EQ(Text(L"IDS_A"), L"");
    lang_.SetFile(L"C:\\no\\such\\folder\\Sorvane.lng");
    EXPECT_EQ(Text(L"IDS_A"), L"");
}

// 1500 characters in the file come back as only the first 1023.
TEST_F(LangMagTest, ALongTextIsCutTo1023Characters) {
    Write("[Language0]\nIDS_A=" + std::string(1500, 'x') + "\n");
    EXPECT_EQ(Text(L"IDS_A"), std::wstring(1023, L'x'));
}

// Sorvane.lng is UTF-16 (little-endian, with its byte-order mark) for texts of any language; a file
// without the mark is read in the system's ANSI code page.
TEST_F(LangMagTest, AUtf16FileGivesTextsBeyondOneCodePageAndAPlainOneItsAnsiCharacters) {
    const std::wstring wide = L"[Language0]\r\nIDS_A=\u63a5\u7d9a \u00e9\u00e8 \u0416\r\n";
    // These two bytes are the UTF-16 little-endian byte-order mark. With wchar_t two bytes wide on
    // Windows, the wide string's bytes follow the mark unchanged.
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
    Write(bytes);
    EXPECT_EQ(Text(L"IDS_A"), L"\u63a5\u7d9a \u00e9\u00e8 \u0416");
    Write("[Language0]\nIDS_A=Connect\xE9\n");
    wchar_t expected[16] = {};
    // The expected text converts the same bytes through CP_ACP, so the check holds whatever the
    // system code page is.
    MultiByteToWideChar(CP_ACP, 0, "Connect\xE9", -1, expected, 16);
    EXPECT_EQ(Text(L"IDS_A"), expected);
}

// The file is rewritten between lookups without a new SetFile, and the result still changes, so
// nothing is kept from the first read.
TEST_F(LangMagTest, TheFileIsReadAgainAtEveryLookup) {
    Write("[Language0]\nIDS_A=old\n");
    EXPECT_EQ(Text(L"IDS_A"), L"old");
    Write("[Language0]\nIDS_A=new\n");
    EXPECT_EQ(Text(L"IDS_A"), L"new");
}

}  // namespace
