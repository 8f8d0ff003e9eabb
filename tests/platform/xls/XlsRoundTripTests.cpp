// Workbooks written through the library's book interface, read back by xlrd: sheet names, every
// cell, column widths and row heights as written.
#include "XlrdReader.h"
#include "support/Waiting.h"
#include "xls/Book.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>

namespace {

using xlstest::ReadBook;

// Deleter for the unique_ptr below: it frees the book through its own Release call instead of
// delete, so a book is freed however its test ends, including when an ASSERT returns early.
struct BookReleaser {
    void operator()(xls::Book* book) const { book->Release(); }
};
using BookPtr = std::unique_ptr<xls::Book, BookReleaser>;

// (row, column) -> text, as the reader reports them.
using Texts = std::map<std::pair<int, int>, std::wstring>;

// 30 characters in the format's 1/256 units, 15 points in twips.
constexpr int kWidth30 = 30 * 256;
// 15 points × 20 twips per point = 300. Together with kWidth30 (30 × 256 = 7680), this is the
// value the reader reports for a 15.0 row height or a 30.0 column width.
constexpr int kHeight15 = 15 * 20;

// Writes texts as the counter export does: every cell with its column set 30 wide, every row 15 high.
void WriteExportSheet(xls::Sheet* sheet, const Texts& texts) {
    // An ASSERT in a void helper returns from the helper only, so the calling test records the
    // failure and goes on with its next step.
    ASSERT_NE(sheet, nullptr);
    for (const auto& [at, text] : texts) {
        ASSERT_TRUE(sheet->WriteText(at.first, at.second, text.c_str())) << sheet->Name();
        // The width is set once for each cell, so a column is set as often as it has cells.
        // Setting the same value again must leave it at 30.0 characters, not hidden, which reads
        // back as (kWidth30, false).
        ASSERT_TRUE(sheet->SetColumnWidth(at.second, at.second, 30.0, nullptr, false));
        // Likewise, a row's height is set once for each of its cells, and ExpectExportSheet checks
        // that the single value read back is (kHeight15, false).
        ASSERT_TRUE(sheet->SetRowHeight(at.first, 15.0, nullptr, false));
    }
}

// Saves to a fresh work file and has xlrd read it within `patience`. If the save fails, it returns
// an empty ReadBook, so each caller's ASSERT_EQ on sheets.size() stops the test before it indexes
// a sheet.
ReadBook SaveAndRead(xls::Book* book, const std::string& name,
                     std::chrono::milliseconds patience = support::kPatience) {
    const xlstest::WorkFile file = xlstest::MakeWorkFile(name);
    if (!book->Save(file.windowsPath.c_str())) {
        // ErrorMessage gives a wide C string; wrapping it in std::wstring lets PrintToString show
        // its text rather than a pointer.
        ADD_FAILURE() << "save failed: " << testing::PrintToString(std::wstring(book->ErrorMessage()));
        return ReadBook();
    }
    ReadBook read = xlstest::ReadWithXlrd(file, patience);
    // This is an EXPECT, not an ASSERT, so whatever was read still comes back and the caller's
    // checks can show what went wrong.
    EXPECT_EQ(read.error, L"");
    return read;
}

// Comparing the whole text map fails on extra cells as well as on missing ones. The widths and
// heights are checked only for columns and rows that hold a cell, and .at throws if the reader
// reported none for one of them.
void ExpectExportSheet(const xlstest::ReadSheet& read, const std::wstring& name, const Texts& texts) {
    EXPECT_EQ(read.name, name);
    EXPECT_EQ(read.texts, texts) << "sheet " << testing::PrintToString(name);
    for (const auto& [at, text] : texts) {
        EXPECT_EQ(read.widths.at(at.second), std::make_pair(kWidth30, false)) << "column " << at.second;
        EXPECT_EQ(read.heights.at(at.first), std::make_pair(kHeight15, false)) << "row " << at.first;
    }
}

TEST(XlsRoundTrip, CounterExportOfTwoSheetsReadsBackWhole) {
    Texts counters;
    for (int row = 0; row < 33; ++row) {
        counters[{row, 0}] = L"Counter label " + std::to_wstring(row);
        // Every fifth row (0, 5, …, 30) holds "-". The other rows hold a product taken mod 99991
        // with ",345,678" appended; for row 1, 1234567 % 99991 = 34675, giving "34675,345,678".
        counters[{row, 1}] = row % 5 == 0 ? L"-" : std::to_wstring(row * 1234567ull % 99991) + L",345,678";
    }
    // A sparse sheet: only rows 0, 1 and 8 have cells, so rows 2 to 7 get no height and must not
    // appear in the texts read back.
    const Texts system = {{{0, 0}, L"Model"}, {{0, 1}, L"Brevix-C"},   {{1, 0}, L"Agent / Customer"},
                          {{1, 1}, L"代理店 Quendal"}, {{8, 0}, L"Manufacture Date"}, {{8, 1}, L"2018/05/04 13:45"}};
    BookPtr book(xlCreateBookW());
    WriteExportSheet(book->AddSheet(L"2026-12-09 15.03.49 Port B", nullptr), counters);
    WriteExportSheet(book->AddSheet(L"system information", nullptr), system);

    const ReadBook read = SaveAndRead(book.get(), "counter-export.xls");
    ASSERT_EQ(read.sheets.size(), 2u);
    ExpectExportSheet(read.sheets[0], L"2026-12-09 15.03.49 Port B", counters);
    ExpectExportSheet(read.sheets[1], L"system information", system);
    // The row count is the last row index plus one: 32 + 1 = 33.
    EXPECT_EQ(read.sheets[0].rows, 33);
    EXPECT_EQ(read.sheets[0].columns, 2);
}

TEST(XlsRoundTrip, JapaneseAndOtherUnicodeNamesAndTextsReadBack) {
    const Texts texts = {{{0, 0}, L"保存完了!"},
                         {{0, 1}, L"Übertragung ÄÖÜ ß"},
                         {{1, 0}, L"受信フレーム数 Rx frames"},
                         {{1, 1}, L"tab\there, line\nbreak, back\\slash"},
                         {{2, 0}, L"😀 surrogates"},
                         {{2, 1}, L""},
                         {{200, 255}, L"far corner"}};
    BookPtr book(xlCreateBookW());
    WriteExportSheet(book->AddSheet(L"カウンター 日本語", nullptr), texts);
    // A sheet with no cells must still read back with its name and an empty text map.
    ASSERT_NE(book->AddSheet(L"Ünïcödé", nullptr), nullptr);

    const ReadBook read = SaveAndRead(book.get(), "unicode.xls");
    ASSERT_EQ(read.sheets.size(), 2u);
    ExpectExportSheet(read.sheets[0], L"カウンター 日本語", texts);
    EXPECT_EQ(read.sheets[1].name, L"Ünïcödé");
    EXPECT_TRUE(read.sheets[1].texts.empty());
}

TEST(XlsRoundTrip, TextsLongerThanOneRecordContinueIntoTheNext) {
    // Records carry at most 8224 bytes: these texts split across records, both in the one-byte and
    // in the two-byte form, and many short ones straddle record boundaries at every offset.
    Texts texts;
    // The 'x' characters fit the one-byte form: 32767 bytes need four records of at most 8224
    // bytes.
    texts[{0, 0}] = std::wstring(32767, L'x');
    // These need the two-byte form: 9000 × 2 = 18000 bytes, or three records.
    texts[{1, 0}] = std::wstring(9000, L'日');
    // Every seventh character (i % 7 == 0) is 本, so a string that is mostly Latin letters still
    // needs the two-byte form: 12000 × 2 = 24000 bytes.
    for (int i = 0; i < 12000; ++i) texts[{2, 0}] += i % 7 ? static_cast<wchar_t>(L'a' + i % 26) : L'本';
    // The lengths cycle through 1–13 letters and 1–11 katakana, plus digits, so where each text
    // falls against a record boundary keeps shifting. For example, row 3 gives "dddd3" and
    // "カカカカ3".
    for (int row = 3; row < 3000; ++row) {
        texts[{row, 0}] = std::wstring(row % 13 + 1, static_cast<wchar_t>(L'a' + row % 26)) + std::to_wstring(row);
        texts[{row, 1}] = std::wstring(row % 11 + 1, L'カ') + std::to_wstring(row);
    }
    BookPtr book(xlCreateBookW());
    xls::Sheet* sheet = book->AddSheet(L"long", nullptr);
    // No widths or heights are set, so only the texts are compared.
    for (const auto& [at, text] : texts) ASSERT_TRUE(sheet->WriteText(at.first, at.second, text.c_str()));

    const ReadBook read = SaveAndRead(book.get(), "long-texts.xls");
    ASSERT_EQ(read.sheets.size(), 1u);
    EXPECT_EQ(read.sheets[0].texts, texts);
}

TEST(XlsRoundTrip, WidthsHeightsAndHiddenFlagsReadBackAsSet) {
    BookPtr book(xlCreateBookW());
    xls::Sheet* sheet = book->AddSheet(L"layout", nullptr);
    // 12.5 characters × 256 = 3200 for each of columns 2 to 5.
    ASSERT_TRUE(sheet->SetColumnWidth(2, 5, 12.5));
    // A later call over part of an earlier range wins for that part only: column 4 becomes (0,
    // hidden), while 2, 3 and 5 keep 3200.
    ASSERT_TRUE(sheet->SetColumnWidth(4, 4, 0.0, nullptr, true));
    // The last column at 255 characters: 255 × 256 = 65280.
    ASSERT_TRUE(sheet->SetColumnWidth(255, 255, 255.0));
    // 409 points × 20 = 8180 twips.
    ASSERT_TRUE(sheet->SetRowHeight(0, 409.0));
    // 9.75 × 20 = 195 twips, and the row is marked hidden.
    ASSERT_TRUE(sheet->SetRowHeight(7, 9.75, nullptr, true));
    // A cell in a hidden row still reads back.
    ASSERT_TRUE(sheet->WriteText(7, 3, L"under a hidden row"));

    const ReadBook read = SaveAndRead(book.get(), "layout.xls");
    ASSERT_EQ(read.sheets.size(), 1u);
    const std::map<int, std::pair<int, bool>> widths = {
        {2, {3200, false}}, {3, {3200, false}}, {4, {0, true}}, {5, {3200, false}}, {255, {255 * 256, false}}};
    EXPECT_EQ(read.sheets[0].widths, widths);
    EXPECT_EQ(read.sheets[0].heights.at(0), std::make_pair(409 * 20, false));
    EXPECT_EQ(read.sheets[0].heights.at(7), std::make_pair(195, true));
    EXPECT_EQ(read.sheets[0].texts, (Texts{{{7, 3}, L"under a hidden row"}}));
}

TEST(XlsRoundTrip, AHiddenColumnBesideOthersOfTheSameWidthStaysTheOnlyHiddenOne) {
    // Three columns of one width, one hidden: in the middle, and first with two visible after it.
    for (const int hidden : {1, 0}) {
        SCOPED_TRACE(hidden == 1 ? "the middle column hidden" : "the first column hidden");
        std::map<int, std::pair<int, bool>> widths = {
            {0, {12 * 256, false}}, {1, {12 * 256, false}}, {2, {12 * 256, false}}};
        // The expected map matches the loop's case; only this column carries the hidden flag.
        widths[hidden].second = true;
        BookPtr book(xlCreateBookW());
        xls::Sheet* sheet = book->AddSheet(L"widths", nullptr);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->SetColumnWidth(0, 2, 12.0));
        // The columns are first set in one call over 0–2, then one of them is set again as hidden.
        // Its neighbours of the same width must stay visible, both when the hidden column is in
        // the middle and when it is first.
        ASSERT_TRUE(sheet->SetColumnWidth(hidden, hidden, 12.0, nullptr, true));
        ASSERT_TRUE(sheet->WriteText(0, 0, L"a"));
        const ReadBook read = SaveAndRead(book.get(), hidden == 1 ? "hidden-middle.xls" : "hidden-first.xls");
        ASSERT_EQ(read.sheets.size(), 1u) << testing::PrintToString(read.error);
        EXPECT_EQ(read.sheets[0].widths, widths);
    }
}

TEST(XlsRoundTrip, NumbersCellsWrittenAgainAndATemplateSheetReadBackAsLastWritten) {
    BookPtr book(xlCreateBookW());
    xls::Sheet* first = book->AddSheet(L"first", nullptr);
    const std::map<std::pair<int, int>, double> numbers = {
        {{1, 0}, 0.0}, {{1, 1}, -1.5}, {{2, 0}, 148809.0}, {{2, 1}, 1e300}, {{3, 0}, 18446744073709551616.0}};
    for (const auto& [at, value] : numbers) ASSERT_TRUE(first->WriteNumber(at.first, at.second, value));
    // Infinity is refused, and nothing appears at (4, 0), since the expected numbers have no such
    // cell.
    EXPECT_FALSE(first->WriteNumber(4, 0, std::numeric_limits<double>::infinity()));
    ASSERT_TRUE(first->WriteText(0, 0, L"old"));
    // Writing the same cell twice keeps only the last text.
    ASSERT_TRUE(first->WriteText(0, 0, L"new"));
    ASSERT_TRUE(first->WriteNumber(0, 1, 5));
    // Text written over a number replaces it: the expected number map has no entry for (0, 1).
    ASSERT_TRUE(first->WriteText(0, 1, L"text over number"));
    ASSERT_TRUE(first->SetColumnWidth(0, 0, 20));
    // A sheet added with `first` as its template starts with first's cells and its column width.
    // The write that follows goes only into the copy, because the first sheet's expected texts
    // lack (5, 0).
    xls::Sheet* copy = book->AddSheet(L"copy", first);
    ASSERT_NE(copy, nullptr) << book->ErrorMessage();
    ASSERT_TRUE(copy->WriteText(5, 0, L"only in the copy"));
    EXPECT_EQ(book->SheetCount(), 2);

    const ReadBook read = SaveAndRead(book.get(), "template.xls");
    ASSERT_EQ(read.sheets.size(), 2u);
    const Texts firstTexts = {{{0, 0}, L"new"}, {{0, 1}, L"text over number"}};
    EXPECT_EQ(read.sheets[0].texts, firstTexts);
    EXPECT_EQ(read.sheets[0].numbers, numbers);
    Texts copyTexts = firstTexts;
    copyTexts[{5, 0}] = L"only in the copy";
    EXPECT_EQ(read.sheets[1].name, L"copy");
    EXPECT_EQ(read.sheets[1].texts, copyTexts);
    EXPECT_EQ(read.sheets[1].numbers, numbers);
    EXPECT_EQ(read.sheets[1].widths.at(0), std::make_pair(20 * 256, false));
}

TEST(XlsRoundTrip, AllRowsOfTheFormatReadBackAndTheRowBeyondIsRefused) {
    BookPtr book(xlCreateBookW());
    xls::Sheet* sheet = book->AddSheet(L"65536 rows", nullptr);
    constexpr int kColumns = 4;  // enough to need more FAT sectors than the file header lists
    // kMaxRows rows × 4 columns of "row/column" texts. The last row index is 65535, as the height
    // call after the loop shows.
    for (int row = 0; row < xls::Sheet::kMaxRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            ASSERT_TRUE(sheet->WriteText(row, column, (std::to_wstring(row) + L"/" + std::to_wstring(column)).c_str()));
        }
    }
    ASSERT_TRUE(sheet->SetRowHeight(65535, 15.0));

    // The first row past the format is refused, and the book's error message names it.
    EXPECT_FALSE(sheet->WriteText(65536, 0, L"beyond"));
    EXPECT_NE(std::wstring(book->ErrorMessage()).find(L"row 65536"), std::wstring::npos) << book->ErrorMessage();
    EXPECT_FALSE(sheet->WriteNumber(65536, 0, 1));
    EXPECT_FALSE(sheet->SetRowHeight(65536, 15.0));
    // Column 256 is refused the same way, with the column named in the message.
    EXPECT_FALSE(sheet->WriteText(0, 256, L"beyond"));
    EXPECT_NE(std::wstring(book->ErrorMessage()).find(L"column 256"), std::wstring::npos) << book->ErrorMessage();
    // A negative row is refused too.
    EXPECT_FALSE(sheet->WriteText(-1, 0, L"before"));

    // The file holds 262144 cells, so xlrd gets six times the usual patience to read it.
    const ReadBook read = SaveAndRead(book.get(), "full-height.xls", 6 * support::kPatience);
    ASSERT_EQ(read.sheets.size(), 1u);
    const xlstest::ReadSheet& s = read.sheets[0];
    EXPECT_EQ(s.rows, xls::Sheet::kMaxRows);
    EXPECT_EQ(s.columns, kColumns);
    // size_t matches the type of texts.size(), so the comparison is between like types.
    ASSERT_EQ(s.texts.size(), size_t{xls::Sheet::kMaxRows} * kColumns);
    // An ASSERT inside the loop stops at the first wrong cell instead of reporting thousands.
    for (const auto& [at, text] : s.texts) {
        ASSERT_EQ(text, std::to_wstring(at.first) + L"/" + std::to_wstring(at.second));
    }
    EXPECT_EQ(s.heights.at(65535), std::make_pair(kHeight15, false));
}

}  // namespace
