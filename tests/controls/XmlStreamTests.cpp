// Streaming a document to and from files: every supported encoding with tiny blocks, byte-order
// marks, declared and detected encodings, and the file access's own reports.
#include "xml/XmlDocument.h"
#include "xml/XmlFileAccess.h"
#include "XmlTestSupport.h"
#include "xml/XmlTextConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using xmltest::Dump;

namespace {

// One name for every code page of the encoding table.
const wchar_t* const kEncodings[] = {
    L"cp154", L"codepage437", L"cp500", L"asmo-708", L"dos-720", L"cp737", L"cp775", L"cp850", L"cp852",
    L"cp853", L"cp855", L"cp857", L"ccsid00858", L"cp860", L"cp-is", L"cp862", L"cp863", L"cp864", L"cp865",
    L"cp866", L"cp-gr", L"cp874", L"cp932", L"chinese", L"cp949", L"big5", L"cp1125", L"cp1133", L"cp1200",
    L"cp1201", L"cp1250", L"cp1251", L"cp1252", L"cp1253", L"cp1254", L"cp1255", L"cp1256", L"cp1257",
    L"cp1258", L"cp1361", L"csmacintosh", L"x-mac-japanese", L"x-mac-chinesetrad", L"x-mac-korean",
    L"x-mac-arabic", L"x-mac-hebrew", L"x-mac-greek", L"x-mac-cyrillic", L"x-mac-chinesesimp",
    L"x-mac-romanian", L"x-mac-ukrainian", L"x-mac-thai", L"x-mac-ce", L"x-mac-icelandic", L"x-mac-turkish",
    L"x-mac-croatian", L"cp12000", L"cp12001", L"x-chinese-cns", L"x-cp20001", L"x-chinese-eten", L"x-cp20003",
    L"x-cp20004", L"x-cp20005", L"x-ia5", L"x-ia5-german", L"x-ia5-swedish", L"x-ia5-norwegian",
    L"ansi_x3.4-1968", L"x-cp20261", L"x-cp20269", L"cskoi8r", L"cseucpkdfmtjapanese", L"x-cp20936",
    L"x-cp20949", L"koi8-ru", L"cp819", L"csisolatin2", L"csisolatin3", L"csisolatin4", L"csisolatin5",
    L"arabic", L"csisolatingreek", L"csisolatinhebrew", L"iso-8859-9", L"iso-8859-13", L"iso-8859-15",
    L"x-europa", L"iso-8859-8-i", L"iso-2022-jp", L"_iso-2022-jp", L"_iso-2022-jp$sio", L"csiso2022kr",
    L"x-cp50227", L"cp51932", L"euc-cn", L"cseuckr", L"hz-gb-2312", L"gb18030", L"x-iscii-de", L"x-iscii-be",
    L"x-iscii-ta", L"x-iscii-te", L"x-iscii-as", L"x-iscii-or", L"x-iscii-ka", L"x-iscii-ma", L"x-iscii-gu",
    L"x-iscii-pa", L"csunicode11utf7", L"cp65001", L"UTF-16BE", L"UTF-32", L"UTF-32BE"};

// Code pages 1200, 1201, 12000, 12001, 65000, 65001 and 65005 count as holding every character.
// RoundTrips and Repertoire never pass them to the Windows conversion functions.
bool IsUnicode(int cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == 65005 || cp == 65000 || cp == 65001;
}

// Converts the text to the code page and back, and compares the result. A character the page lacks
// comes back changed, and a failed or empty conversion (n of zero) returns false. The byte buffer
// allows eight bytes per character plus 16.
bool RoundTrips(int cp, const std::wstring& text)
{
    if (IsUnicode(cp))
        return true;
    std::string bytes(text.size() * 8 + 16, '\0');
    int n = WideCharToMultiByte(cp, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0],
                                static_cast<int>(bytes.size()), nullptr, nullptr);
    std::wstring back(text.size() + 16, L'\0');
    int m = MultiByteToWideChar(cp, 0, bytes.data(), n, &back[0], static_cast<int>(back.size()));
    return n > 0 && back.substr(0, m) == text;
}

// Characters beyond ASCII that the code page holds: every single byte and a spread of byte pairs.
std::vector<std::wstring> Repertoire(int cp)
{
    if (IsUnicode(cp))
        return {L"\u00e9", L"\u00df", L"\u0416", L"\u05d0", L"\u4e2d", L"\u65e5", L"\uac00", L"\U0001F600",
                L"\U00020000", L"\u20ac"};
    std::vector<std::wstring> chars;
    // A candidate is kept only if it decodes strictly to exactly one UTF-16 unit at or above
    // U+00A0. Surrogates, U+FFFD and U+30FB are excluded, and so are duplicates and characters
    // that fail RoundTrips. On single-byte pages a byte pair decodes to two units and is dropped.
    auto consider = [&](const char* bytes, int n) {
        wchar_t w[4];
        if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, n, w, 4) != 1 || w[0] < 0xA0 ||
            (w[0] >= 0xD800 && w[0] <= 0xDFFF) || w[0] == 0xFFFD || w[0] == 0x30FB)
            return;
        std::wstring c(1, w[0]);
        if (std::find(chars.begin(), chars.end(), c) == chars.end() && RoundTrips(cp, c))
            chars.push_back(c);
    };
    // Tries single bytes 0x80 to 0xFF until 40 characters are found.
    for (int b = 0x80; b <= 0xFF && chars.size() < 40; ++b) {
        char c = static_cast<char>(b);
        consider(&c, 1);
    }
    // Leads run from 0x81 in steps of 5 (26 leads), and trails run 0x40, 0x57, and so on to 0xF8
    // (9 trails). The limit of 80 is checked only per lead, so the list can pass 80 by up to 8.
    for (int lead = 0x81; lead <= 0xFE && chars.size() < 80; lead += 5) {
        for (int trail = 0x40; trail <= 0xFE; trail += 23) {
            char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            consider(pair, 2);
        }
    }
    return chars;
}

// Takes `count` characters starting at `from`, wrapping around: with 10 characters, from 21 starts
// at index 1. An empty list gives an empty string.
std::wstring Pick(const std::vector<std::wstring>& chars, size_t from, size_t count)
{
    std::wstring out;
    for (size_t i = 0; i < count && !chars.empty(); ++i)
        out += chars[(from + i) % chars.size()];
    return out;
}

// The same edits in memory and while streaming to a file must give the same text.
void AddItems(XmlDocument& doc, const std::vector<std::wstring>& chars)
{
    // 24 items, each with nine picked characters and " &<>" so escaping is exercised. The
    // attribute value gets i % 5 characters, so every fifth item has an empty attribute.
    for (size_t i = 0; i < 24; ++i) {
        std::wstring value = L"v" + std::to_wstring(i) + L" " + Pick(chars, i * 7, 9) + L" &<>";
        ASSERT_TRUE(doc.AppendElement(L"item", value.c_str()));
        ASSERT_TRUE(doc.PutAttribute(L"k", Pick(chars, i * 3, i % 5).c_str()));
    }
}

void StartDocument(XmlDocument& doc, const std::wstring& encoding)
{
    // The declaration names the encoding under test, and the position ends inside root, so
    // AppendElement adds children of root.
    std::wstring skeleton = L"<?xml version=\"1.0\" encoding=\"" + encoding + L"\"?>\r\n<root/>";
    ASSERT_TRUE(doc.LoadText(skeleton.c_str()));
    ASSERT_TRUE(doc.SeekElement(L"root"));
    ASSERT_TRUE(doc.IntoElement());
}

TEST(XmlStream, RoundTripThroughEveryEncodingWithTinyBlocks)
{
    std::wstring path = xmltest::TempPath(L"roundtrip.xml");
    int tested = 0;
    std::wstring skipped;
    for (const wchar_t* encoding : kEncodings) {
        int cp = XmlCodePageOfName(encoding);
        std::vector<std::wstring> chars = Repertoire(cp);
        XmlDocument expected;
        StartDocument(expected, encoding);
        AddItems(expected, chars);
        // An encoding is skipped when Windows lacks its code page, or when the whole expected
        // text, markup included, does not survive the code page; skipped names are collected for
        // the report.
        if (!(IsUnicode(cp) || IsValidCodePage(cp)) || !RoundTrips(cp, expected.Text())) {
            skipped += std::wstring(L" ") + encoding;
            continue;
        }

        XmlDocument writer;
        StartDocument(writer, encoding);
        // Writing is done in blocks of 16 while the items are added.
        ASSERT_TRUE(writer.OpenWrite(path.c_str(), nullptr, 16)) << encoding;
        AddItems(writer, chars);
        ASSERT_TRUE(writer.Close()) << encoding;
        // After Close, every character has been streamed to the file, so the in-memory text is
        // empty.
        EXPECT_EQ(writer.Text(), L"");

        // Encodings that do not keep ASCII as it is cannot show their declaration to a reader.
        char probe[16] = {};
        // These pages are marked by the reader's own means. Every other page must turn "<?xml"
        // into the same five bytes, otherwise the reader is told the encoding.
        bool marked = cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == 65005;
        // `probe` starts zeroed, so std::string(probe) stops after the bytes written. A page that
        // writes more than 16 bytes makes the call return 0 and fail the test.
        bool asciiKept = marked || (WideCharToMultiByte(cp, 0, L"<?xml", 5, probe, 16, nullptr, nullptr) == 5 &&
                                    std::string(probe) == "<?xml");
        // Each file is read with blocks of 1, 5 and 64. The text, the structure of the parsed
        // nodes and well-formedness must all match the in-memory document.
        for (int block : {1, 5, 64}) {
            XmlDocument reader;
            ASSERT_TRUE(reader.OpenRead(path.c_str(), asciiKept ? nullptr : encoding, block)) << encoding;
            EXPECT_TRUE(reader.Text() == expected.Text()) << encoding << " block " << block << ": " << reader.Text();
            EXPECT_TRUE(Dump(reader) == Dump(XmlDocument(expected.Text().c_str()))) << encoding;
            EXPECT_TRUE(reader.WellFormed()) << encoding;
            EXPECT_TRUE(reader.Close());
        }
        ++tested;
    }
    DeleteFileW(path.c_str());
    // Wine lacks some code pages (ISCII, IA5, ISO-2022, several Chinese ones): 74 of the 114 names
    // here are there, and every one of them must pass.
    EXPECT_GE(tested, 74) << "skipped:" << skipped;
    // All encoding names are ASCII, so copying each wchar_t to a char keeps them whole.
    RecordProperty("skipped", std::string(skipped.begin(), skipped.end()));
}

// `behaviour` names the test case, `bytes` is the file content and `encoding` is the FileEncoding
// the reader must report.
struct MarkCase {
    const char* behaviour;
    std::string bytes;
    const wchar_t* encoding;
};

class XmlByteOrderMark : public testing::TestWithParam<MarkCase> {};

TEST_P(XmlByteOrderMark, ChoosesTheEncoding)
{
    std::wstring path = xmltest::TempPath(L"mark.xml");
    xmltest::WriteBytes(path, GetParam().bytes);
    XmlDocument doc;
    // The caller names windows-1252, so every case with a mark must override it; only the case
    // without a mark uses it.
    ASSERT_TRUE(doc.OpenRead(path.c_str(), L"windows-1252", 2));
    EXPECT_EQ(doc.FileEncoding(), GetParam().encoding);
    // Whatever the mark, every case must read as the same text.
    EXPECT_EQ(doc.Text(), L"<a>\u00e9</a>");
    doc.Close();
    DeleteFileW(path.c_str());
}

// The explicit lengths 18 and 36 keep the embedded zero bytes, which would otherwise end the
// literal at the first one.
const MarkCase kMarkCases[] = {
    {"Utf8", std::string("\xEF\xBB\xBF<a>\xC3\xA9</a>"), L"UTF-8"},
    {"Utf16", std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), L"UTF-16"},
    {"Utf16BigEndian", std::string("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>", 18), L"UTF-16BE"},
    {"Utf32", std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0>\0\0\0\xE9\0\0\0<\0\0\0/\0\0\0a\0\0\0>\0\0\0", 36), L"UTF-32"},
    {"Utf32BigEndian", std::string("\0\0\xFE\xFF\0\0\0<\0\0\0a\0\0\0>\0\0\0\xE9\0\0\0<\0\0\0/\0\0\0a\0\0\0>", 36),
     L"UTF-32BE"},
    {"NoMarkTakesTheCallersEncoding", std::string("<a>\xE9</a>"), L"windows-1252"},
};

// The test names come from `behaviour`, so each must be a valid Google Test name: letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(Cases, XmlByteOrderMark, testing::ValuesIn(kMarkCases),
                         [](const testing::TestParamInfo<MarkCase>& info) { return info.param.behaviour; });

struct DetectCase {
    const char* behaviour;
    std::string bytes;
    const wchar_t* encoding;
    const wchar_t* text;
};

class XmlDetection : public testing::TestWithParam<DetectCase> {};

TEST_P(XmlDetection, ReadsWithoutBeingToldTheEncoding)
{
    std::wstring path = xmltest::TempPath(L"detect.xml");
    xmltest::WriteBytes(path, GetParam().bytes);
    XmlDocument doc;
    // Neither an encoding nor a mark is given, and the blocks are 4 long, so detection must work
    // from the bytes alone across small blocks.
    ASSERT_TRUE(doc.OpenRead(path.c_str(), nullptr, 4));
    EXPECT_EQ(doc.FileEncoding(), GetParam().encoding);
    EXPECT_EQ(doc.Text(), GetParam().text);
    doc.Close();
    DeleteFileW(path.c_str());
}

// The two UTF-16 cases pass 8 as the length so their zero bytes are kept.
const DetectCase kDetectCases[] = {
    {"Utf16WithoutMark", std::string("<\0a\0/\0>\0", 8), L"UTF-16", L"<a/>"},
    {"Utf16BigEndianWithoutMark", std::string("\0<\0a\0/\0>", 8), L"UTF-16BE", L"<a/>"},
    {"XmlDeclaration", "<?xml version=\"1.0\" encoding=\"koi8-r\"?><a>\xF0\xD2\xC9</a>", L"koi8-r",
     L"<?xml version=\"1.0\" encoding=\"koi8-r\"?><a>\u041f\u0440\u0438</a>"},
    {"HtmlMetaCharset",
     "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head>"
     "<body>\xCF\xF0\xE8</body></html>",
     L"windows-1251",
     L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head>"
     L"<body>\u041f\u0440\u0438</body></html>"},
    {"AsciiThenUtf8IsUtf8", "<a>plain text first, then caf\xC3\xA9 and \xE2\x82\xAC</a>", L"UTF-8",
     L"<a>plain text first, then caf\u00e9 and \u20ac</a>"},
    // A later block that fails the UTF-8 test is read, with the rest, in the ANSI code page
    // (windows-1252 here): its characters are kept, and so is the UTF-8 read before it.
    {"AsciiThenWindows1252IsAnsiFromTheFailingBlock", "<a>plain ascii text first, then caf\xE9 and na\xEFve</a>", L"",
     L"<a>plain ascii text first, then caf\u00e9 and na\u00efve</a>"},
    // Once real UTF-8 has been read the file stays UTF-8: bytes that are not UTF-8 become
    // U+FFFD and the characters after them are kept.
    {"Utf8ThenAStrayByteStaysUtf8", "<a>caf\xC3\xA9 read as UTF-8, and later na\xEFve \xA9 2019</a>", L"UTF-8",
     L"<a>caf\u00e9 read as UTF-8, and later na\ufffdve \ufffd 2019</a>"},
    {"Utf8WithOneBadByteLateKeepsItsLaterCharacters",
     "<a>caf\xC3\xA9 first, then plain ascii for a good while ... a stray \xFF byte, and caf\xC3\xA9 again</a>",
     L"UTF-8",
     L"<a>caf\u00e9 first, then plain ascii for a good while ... a stray \ufffd byte, and caf\u00e9 again</a>"},
    {"Utf8CutInsideItsLastCharacter", "<a>caf\xC3\xA9 read as UTF-8 up to the end, caf\xC3\xA9\xE2\x82", L"UTF-8",
     L"<a>caf\u00e9 read as UTF-8 up to the end, caf\u00e9\ufffd"},
    // Once a block has failed the UTF-8 test, later ASCII blocks do not switch to UTF-8.
    {"Latin1StaysAnsi", "\xE9t\xE9<a> plain ascii in between ... and again caf\xC3\xA9</a>", L"",
     L"\u00e9t\u00e9<a> plain ascii in between ... and again caf\u00c3\u00a9</a>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, XmlDetection, testing::ValuesIn(kDetectCases),
                         [](const testing::TestParamInfo<DetectCase>& info) { return info.param.behaviour; });

// Block lengths of 5, 6 and 16 make reads end inside multi-byte characters. Joining every piece
// must still give the sample back with nothing lost or doubled.
TEST(XmlFileAccess, ReadsRaggedBlocksWhole)
{
    struct {
        const wchar_t* encoding;
        int block;
    } cases[] = {{L"UTF-8", 5}, {L"UTF-16", 6}, {L"UTF-16BE", 6}, {L"shift_jis", 16}, {L"gbk", 16}, {L"big5", 16}};
    std::wstring han = L"<a>\u65e5\u672c\u8a9e abc \u4e2d\u6587\u6f22\u5b57 \u4e2d x</a>";
    std::wstring path = xmltest::TempPath(L"ragged.xml");
    for (const auto& c : cases) {
        bool utf = wcsncmp(c.encoding, L"UTF", 3) == 0;
        // Only the UTF encodings get the extra kana, é and the two characters outside the BMP,
        // which need surrogate pairs.
        std::wstring sample = utf ? han + L"\u30c6\u30ad\u00e9y\U0001F600z\U00020000" : han;
        {
            XmlDocument writer(sample.c_str());
            ASSERT_TRUE(writer.OpenWrite(path.c_str(), c.encoding));
            ASSERT_TRUE(writer.Close());
        }
        std::wstring document;
        XmlFileAccess file(&document);
        ASSERT_TRUE(file.OpenForRead(path.c_str(), c.encoding, 1));
        std::wstring piece;
        // The loop ends at the first empty piece, which ReadText returns with success at the end
        // of the file.
        do {
            ASSERT_TRUE(file.ReadText(c.block, piece));
            document += piece;
        } while (!piece.empty());
        EXPECT_EQ(document, sample) << c.encoding;
    }
    DeleteFileW(path.c_str());
}

TEST(XmlFileAccess, ZeroBytesAreDropped)
{
    std::wstring path = xmltest::TempPath(L"nulls.xml");
    // The length of 10 keeps the two zero bytes; the report counts both, and 10 bytes read become
    // 8 characters.
    xmltest::WriteBytes(path, std::string("<a>\0\0b</a>", 10));
    std::wstring document;
    XmlFileAccess file(&document);
    ASSERT_TRUE(file.OpenForRead(path.c_str(), L"windows-1252", 64));
    ASSERT_TRUE(file.ReadNextBlock());
    EXPECT_EQ(document, L"<a>b</a>");
    EXPECT_EQ(file.ResultText(), L"<read encoding=\"windows-1252\" length=\"10\"/><nulls_removed count=\"2\"/>"
                                 L"<converted_to encoding=\"UTF-16\" length=\"8\"/>");
    // The whole file fits in one 64-long block, so the next read finds nothing and returns false.
    EXPECT_FALSE(file.ReadNextBlock());
    file.CloseFile();
    DeleteFileW(path.c_str());
}

TEST(XmlFileAccess, AsciiBlockWithoutEncodingIsTakenAsUtf8)
{
    std::wstring path = xmltest::TempPath(L"ascii.xml");
    xmltest::WriteBytes(path, "<a>plain</a>");
    std::wstring document;
    XmlFileAccess file(&document);
    ASSERT_TRUE(file.OpenForRead(path.c_str(), nullptr, 64));
    ASSERT_TRUE(file.ReadNextBlock());
    EXPECT_EQ(file.Encoding(), L"UTF-8");
    // With no encoding given and only ASCII in the block, the file is taken as UTF-8, and the
    // report records that detection.
    EXPECT_EQ(file.ResultText(), L"<read encoding=\"UTF-8\" length=\"12\"/><utf8_detection/>"
                                 L"<converted_to encoding=\"UTF-16\" length=\"12\"/>");
    file.CloseFile();
    DeleteFileW(path.c_str());
}

TEST(XmlFileAccess, ABadByteAfterRealUtf8IsReplacedAndLogged)
{
    std::wstring path = xmltest::TempPath(L"stray.xml");
    xmltest::WriteBytes(path, "<a>\xC3\xA9</a><b>\xFF\xC3\xA9</b>");
    std::wstring document;
    XmlFileAccess file(&document);
    ASSERT_TRUE(file.OpenForRead(path.c_str(), nullptr, 64));
    std::wstring piece;
    // The first 9 bytes are "<a>", the two-byte é and "</a>" (3 + 2 + 4). The next 10 are "<b>",
    // the 0xFF byte, é and "</b>", so the stray byte comes after real UTF-8 has been read.
    ASSERT_TRUE(file.ReadText(9, piece));
    EXPECT_EQ(piece, L"<a>\u00e9</a>");
    ASSERT_TRUE(file.ReadText(10, piece));
    EXPECT_EQ(piece, L"<b>\ufffd\u00e9</b>");
    EXPECT_EQ(file.Encoding(), L"UTF-8");
    EXPECT_NE(file.ResultText().find(L"<invalid_utf8 encoding=\"UTF-8\"/>"), std::wstring::npos) << file.ResultText();
    file.CloseFile();
    DeleteFileW(path.c_str());
}

// A file in the ANSI code page whose first block holds a valid UTF-8 sequence before its first
// fault is ANSI text all the same: a level-2 kanji followed by a kana in Shift-JIS, "\xC9\x94"
// in windows-1252. Read without an encoding and saved back in the ANSI code page, the file comes
// back byte for byte. The entry xml_document_tests_cp932 runs this case where the system's ANSI
// code page is 932 (BREVIX_ANSI_CODE_PAGE names it); every byte is a character of 1252.
TEST(XmlFileAccess, AnsiFileSurvivesAReadAndASaveByteForByte)
{
    // When the variable is set, the system's ANSI page must be the one it names, so that entry
    // really runs under that page.
    if (const char* wanted = std::getenv("BREVIX_ANSI_CODE_PAGE"))
        ASSERT_EQ(static_cast<UINT>(std::atoi(wanted)), GetACP());
    // The 6000 spaces put the second element that far after the first.
    const std::string filler(6000, ' ');
    const std::pair<UINT, std::string> files[] = {
        {932, "<a>\xE8\x9E\x82\xA0\x88\x9F\x82\xA2</a>" + filler + "<b>\x8A\xBF\x8E\x9A</b>"},
        {1252, "<a>\xC9\x94 en t\xEAte</a>" + filler + "<b>caf\xE9</b>"},
    };
    std::wstring path = xmltest::TempPath(L"ansi.xml");
    std::wstring copy = xmltest::TempPath(L"ansi-copy.xml");
    // For example "cp1252" or "cp932", a name XmlCodePageOfName-style lookup can take, used to
    // save the copy back in the ANSI page.
    std::wstring ansi = L"cp" + std::to_wstring(GetACP());
    int read = 0;
    for (const auto& [codePage, bytes] : files) {
        // A file runs only on a system whose ANSI page is its own, except that a 1252 system runs
        // both files.
        if (GetACP() != codePage && GetACP() != 1252)
            continue;
        ++read;
        xmltest::WriteBytes(path, bytes);
        // The expected text is decoded through CP_ACP. It has at most one UTF-16 unit per byte, so
        // bytes.size() is room enough, and resize trims to the count returned.
        std::wstring expected(bytes.size(), L'\0');
        expected.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &expected[0],
                                            static_cast<int>(expected.size())));
        XmlDocument reader;
        ASSERT_TRUE(reader.OpenRead(path.c_str()));
        EXPECT_TRUE(reader.Text() == expected) << reader.FileResultText();
        EXPECT_EQ(reader.FileEncoding(), L"");
        reader.Close();

        XmlDocument writer(reader.Text().c_str());
        ASSERT_TRUE(writer.OpenWrite(copy.c_str(), ansi.c_str()));
        ASSERT_TRUE(writer.Close());
        EXPECT_TRUE(xmltest::ReadBytes(copy) == bytes) << ansi;
    }
    // At least one of the two files must have run on this system.
    EXPECT_LT(0, read) << ansi;
    DeleteFileW(path.c_str());
    DeleteFileW(copy.c_str());
}

// A block whose end no split of its last bytes confirms ("\u65e5\u672c" gives only two
// matching tails in its four bytes) is kept whole and reported, and the next block starts right
// after it: nothing is lost or read twice.
TEST(XmlFileAccess, BlockWithoutConfirmedEndIsKeptWholeAndReported)
{
    const std::wstring text = L"\u65e5\u672c\u8a9e";
    std::string sjis(16, '\0');
    // The three kanji take two bytes each in code page 932, so six bytes; a 4-byte block ends
    // after the first two characters.
    sjis.resize(WideCharToMultiByte(932, 0, text.c_str(), 3, &sjis[0], 16, nullptr, nullptr));
    ASSERT_EQ(sjis.size(), 6u);
    std::wstring path = xmltest::TempPath(L"unconfirmed.xml");
    xmltest::WriteBytes(path, sjis);
    std::wstring document;
    XmlFileAccess file(&document);
    ASSERT_TRUE(file.OpenForRead(path.c_str(), L"shift_jis", 64));
    std::wstring piece;
    ASSERT_TRUE(file.ReadText(4, piece));
    EXPECT_EQ(piece, text.substr(0, 2));
    EXPECT_EQ(file.ResultText(), L"<read encoding=\"shift_jis\" length=\"4\"/>"
                                 L"<truncation_error encoding=\"shift_jis\"/>"
                                 L"<converted_to encoding=\"UTF-16\" length=\"2\"/>");
    // The next read begins at byte 5 and holds the last two bytes, so the third character arrives
    // whole, and a third read finds the end.
    ASSERT_TRUE(file.ReadText(4, piece));
    EXPECT_EQ(piece, text.substr(2));
    ASSERT_TRUE(file.ReadText(4, piece));
    EXPECT_EQ(piece, L"");
    file.CloseFile();
    DeleteFileW(path.c_str());
}

// Reading stops with a failure, not a quiet end, at the block that would take the document text
// past its limit; a file that just fits is read whole.
TEST(XmlFileAccess, FileBeyondTheTextLimitFailsAtTheBlockThatWouldPassIt)
{
    constexpr int kLimit = 40;
    std::string content = "<r>";
    // "<r>" plus 24 "<i/>" gives 99 bytes, the first size at or above 96. It is tried against the
    // 40 limit along with a file of exactly 40 bytes.
    while (content.size() < 96)
        content += "<i/>";
    std::wstring path = xmltest::TempPath(L"limit.xml");
    for (size_t size : {content.size(), size_t{kLimit}}) {
        xmltest::WriteBytes(path, content.substr(0, size));
        std::wstring document;
        XmlFileAccess file(&document, kLimit);
        ASSERT_TRUE(file.OpenForRead(path.c_str(), L"windows-1252", 1));
        // With blocks of 1, the document never grows past the limit while reads succeed.
        while (file.ReadNextBlock())
            ASSERT_LE(document.size(), static_cast<size_t>(kLimit));
        bool tooLarge = size > kLimit;
        EXPECT_EQ(file.Failed(), tooLarge) << size;
        if (tooLarge) {
            // After the failure, the report holds only <file_too_large/>, and a further read
            // neither succeeds nor changes it.
            EXPECT_EQ(file.ResultText(), L"<file_too_large/>");
            EXPECT_FALSE(file.ReadNextBlock());
            EXPECT_EQ(file.ResultText(), L"<file_too_large/>");
        }
        // The text read before the failure must be an exact prefix of the file. Widening each byte
        // works because the content is ASCII.
        std::string expected = content.substr(0, tooLarge ? document.size() : size);
        EXPECT_EQ(document, std::wstring(expected.begin(), expected.end())) << size;
        file.CloseFile();
    }
    DeleteFileW(path.c_str());
}

TEST(XmlFileAccess, MissingFileIsReportedWithTheSystemMessage)
{
    XmlDocument doc(L"<keep/>");
    std::wstring path = xmltest::TempPath(L"does-not-exist.xml");
    EXPECT_FALSE(doc.OpenRead(path.c_str()));
    EXPECT_EQ(doc.ResultText().rfind(L"<file_error msg=\"", 0), 0u) << doc.ResultText();
    // The n attribute carries 2, the Windows ERROR_FILE_NOT_FOUND code.
    EXPECT_NE(doc.ResultText().find(L"n=\"2\"/>"), std::wstring::npos) << doc.ResultText();
    // A failed open leaves the old text in place, and the document can still be loaded afterwards.
    EXPECT_EQ(doc.Text(), L"<keep/>");
    EXPECT_TRUE(doc.LoadText(L"<ok/>"));
}

TEST(XmlStreamWrite, WithoutEncodingOrDeclarationWritesUtf8)
{
    std::wstring path = xmltest::TempPath(L"plain.xml");
    XmlDocument doc;
    ASSERT_TRUE(doc.OpenWrite(path.c_str()));
    ASSERT_TRUE(doc.AppendElement(L"a", L"caf\u00e9"));
    EXPECT_TRUE(doc.Close());
    // "<a>café</a>" plus its CRLF is 13 UTF-16 units. In UTF-8 the é takes two bytes, so 14 are
    // written.
    EXPECT_EQ(xmltest::ReadBytes(path), "<a>caf\xC3\xA9</a>\r\n");
    EXPECT_EQ(doc.ResultText(), L"<converted_from encoding=\"UTF-16\" length=\"13\"/>"
                                L"<write encoding=\"UTF-8\" length=\"14\"/>");
    DeleteFileW(path.c_str());
}

TEST(XmlStreamWrite, FinishedMarkupLeavesTheTextAsItGrows)
{
    std::wstring path = xmltest::TempPath(L"blocks.xml");
    XmlDocument doc(L"<list/>");
    doc.SeekElement(L"list");
    doc.IntoElement();
    ASSERT_TRUE(doc.OpenWrite(path.c_str(), L"UTF-8", 256));
    size_t longest = 0;
    std::wstring expected = L"<list>\r\n";
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(doc.AppendElement(L"i", std::to_wstring(i).c_str()));
        expected += L"<i>" + std::to_wstring(i) + L"</i>\r\n";
        // Blocks of 256 let finished elements leave memory: the text stays under 1024 units while
        // the file already holds over 10000 bytes.
        longest = std::max(longest, doc.Text().size());
    }
    // The closing tag reaches the file only at Close.
    expected += L"</list>";
    EXPECT_LT(longest, 1024u);
    EXPECT_GT(xmltest::ReadBytes(path).size(), 10000u);
    ASSERT_TRUE(doc.Close());
    EXPECT_EQ(xmltest::ReadBytes(path), std::string(expected.begin(), expected.end()));
    DeleteFileW(path.c_str());
}

TEST(XmlStreamWrite, AttributeThatWritesTextOutKeepsTheDocumentEndForTheNextElement)
{
    std::wstring path = xmltest::TempPath(L"attribute-flush.xml");
    XmlDocument doc(L"<root><item><sub/></item><next/></root>");
    doc.SeekElement(L"root");
    doc.IntoElement();
    doc.SeekElement(L"item");
    doc.IntoElement();
    doc.SeekElement(L"sub");
    // OutOfElement leaves `item` as the current element, so the long attribute goes on it. A
    // 100-character value with blocks of 16 sends the text so far out to the file.
    doc.OutOfElement();
    ASSERT_TRUE(doc.OpenWrite(path.c_str(), L"UTF-8", 16));
    const std::wstring value(100, L'v');
    ASSERT_TRUE(doc.PutAttribute(L"name", value.c_str()));
    // The elements inside the one whose text went out stay where they are in the text left.
    ASSERT_TRUE(doc.IntoElement());
    EXPECT_EQ(doc.TagName(doc.CurrentPosition()), L"sub");
    ASSERT_TRUE(doc.PutAttribute(L"k", L"1"));
    ASSERT_TRUE(doc.AppendElement(L"c", nullptr, XmlAddNoBreaks));
    // After Rewind, the new element is added at the top level after root, as the expected text
    // shows.
    doc.Rewind();
    ASSERT_TRUE(doc.AppendElement(L"b", L"text", XmlAddNoBreaks));
    ASSERT_TRUE(doc.Close());
    const std::wstring expected = L"<root><item name=\"" + value + L"\"><sub k=\"1\"/><c/></item><next/></root><b>text</b>";
    EXPECT_EQ(xmltest::ReadBytes(path), std::string(expected.begin(), expected.end()));
    DeleteFileW(path.c_str());
}

TEST(XmlStreamWrite, EmptyParentKeepsItsStartUnlessTextWasWritten)
{
    std::wstring path = xmltest::TempPath(L"parent.xml");
    for (int block : {4096, 1}) {
        XmlDocument doc(L"<?xml version=\"1.0\"?>\r\n<root/>");
        doc.SeekElement(L"root");
        int root = doc.CurrentPosition();
        doc.IntoElement();
        ASSERT_TRUE(doc.OpenWrite(path.c_str(), nullptr, block));
        ASSERT_TRUE(doc.AppendElement(L"a"));
        // With blocks of 4096, root still starts after the 23 units of "<?xml version=\"1.0\"?>"
        // and its CRLF. With blocks of 1 the declaration has been written out, and root starts at
        // 0 in the text left.
        EXPECT_EQ(doc.Record(root).start, block == 1 ? 0 : 23) << block;
        ASSERT_TRUE(doc.Close());
        EXPECT_EQ(xmltest::ReadBytes(path), "<?xml version=\"1.0\"?>\r\n<root>\r\n<a/>\r\n</root>");
    }
    DeleteFileW(path.c_str());
}

TEST(XmlStreamWrite, LoneSurrogateBecomesQuestionMarkInUtf32)
{
    std::wstring path = xmltest::TempPath(L"lone.xml");
    XmlDocument doc;
    ASSERT_TRUE(doc.OpenWrite(path.c_str(), L"UTF-32"));
    // 0xD800 with nothing after it is a lone surrogate, which UTF-32 cannot hold.
    std::wstring value{L'x', 0xD800, L'y'};
    ASSERT_TRUE(doc.AppendElement(L"a", value.c_str(), XmlAddNoBreaks));
    ASSERT_TRUE(doc.Close());
    EXPECT_NE(doc.ResultText().find(L"<replaced_characters count=\"1\"/>"), std::wstring::npos) << doc.ResultText();
    XmlDocument reader;
    // The file is read back without naming an encoding, and the lost character comes back as '?'.
    ASSERT_TRUE(reader.OpenRead(path.c_str()));
    EXPECT_EQ(reader.Text(), L"<a>x?y</a>");
    reader.Close();
    DeleteFileW(path.c_str());
}

// Big-endian files go out and come in through a byte swap that each operation reports; little-
// endian files need none.
TEST(XmlStreamWrite, BigEndianUnitsAreSwappedAndReported)
{
    // In UTF-16 the text is 9 units (3 + 2 surrogates + 4), and in UTF-32 it is 8, matching the
    // lengths reported.
    const std::wstring text = L"<a>\U0001F600</a>";
    const struct {
        const wchar_t* encoding;
        std::string bytes;
        const wchar_t* writeResult;
        const wchar_t* readResult;
    } cases[] = {
        {L"UTF-16BE", std::string("\xFE\xFF\0<\0a\0>\xD8\x3D\xDE\x00\0<\0/\0a\0>", 20),
         L"<endian_swap/><write encoding=\"UTF-16BE\" length=\"9\"/>",
         L"<read encoding=\"UTF-16BE\" length=\"9\"/><endian_swap/>"},
        {L"UTF-16", std::string("\xFF\xFE<\0a\0>\0\x3D\xD8\x00\xDE<\0/\0a\0>\0", 20),
         L"<write encoding=\"UTF-16\" length=\"9\"/>", L"<read encoding=\"UTF-16\" length=\"9\"/>"},
        {L"UTF-32BE",
         std::string("\0\0\xFE\xFF\0\0\0<\0\0\0a\0\0\0>\0\x01\xF6\x00\0\0\0<\0\0\0/\0\0\0a\0\0\0>", 36),
         L"<converted_from encoding=\"UTF-16\" length=\"9\"/><endian_swap/><write encoding=\"UTF-32BE\" length=\"8\"/>",
         L"<read encoding=\"UTF-32BE\" length=\"8\"/><endian_swap/><converted_to encoding=\"UTF-16\" length=\"9\"/>"},
        {L"UTF-32",
         std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0>\0\0\0\x00\xF6\x01\0<\0\0\0/\0\0\0a\0\0\0>\0\0\0", 36),
         L"<converted_from encoding=\"UTF-16\" length=\"9\"/><write encoding=\"UTF-32\" length=\"8\"/>",
         L"<read encoding=\"UTF-32\" length=\"8\"/><converted_to encoding=\"UTF-16\" length=\"9\"/>"},
    };
    std::wstring path = xmltest::TempPath(L"endian.xml");
    for (const auto& c : cases) {
        XmlDocument writer;
        ASSERT_TRUE(writer.OpenWrite(path.c_str(), c.encoding));
        ASSERT_TRUE(writer.AppendElement(L"a", L"\U0001F600", XmlAddNoBreaks));
        ASSERT_TRUE(writer.Close());
        EXPECT_EQ(writer.ResultText(), c.writeResult) << c.encoding;
        EXPECT_EQ(xmltest::ReadBytes(path), c.bytes) << c.encoding;

        std::wstring document;
        XmlFileAccess reader(&document);
        // No encoding is named, so the reader must find each format from the file, and must report
        // a swap only for the big-endian ones.
        ASSERT_TRUE(reader.OpenForRead(path.c_str(), nullptr, 64));
        ASSERT_TRUE(reader.ReadNextBlock());
        EXPECT_EQ(document, text) << c.encoding;
        EXPECT_EQ(reader.ResultText(), c.readResult) << c.encoding;
        reader.CloseFile();
    }
    DeleteFileW(path.c_str());
}

// A character the file's code page lacks is written as '?' and reported; the write still succeeds.
TEST(XmlStreamWrite, CharacterTheCodePageLacksIsReportedAsLost)
{
    const struct {
        const wchar_t* value;
        const char* bytes;
        const wchar_t* result;
    } cases[] = {
        {L"x\u4e2dy", "<a>x?y</a>",
         L"<converted_from encoding=\"UTF-16\" length=\"10\"/><conversion_loss/>"
         L"<write encoding=\"windows-1252\" length=\"10\"/>"},
        {L"caf\u00e9", "<a>caf\xE9</a>",
         L"<converted_from encoding=\"UTF-16\" length=\"11\"/><write encoding=\"windows-1252\" length=\"11\"/>"},
    };
    std::wstring path = xmltest::TempPath(L"loss.xml");
    for (const auto& c : cases) {
        XmlDocument doc;
        ASSERT_TRUE(doc.OpenWrite(path.c_str(), L"windows-1252"));
        ASSERT_TRUE(doc.AppendElement(L"a", c.value, XmlAddNoBreaks));
        EXPECT_TRUE(doc.Close());
        EXPECT_EQ(doc.ResultText(), c.result);
        EXPECT_EQ(xmltest::ReadBytes(path), c.bytes);
    }
    DeleteFileW(path.c_str());
}

TEST(XmlStreamModes, FreezeWhatTheyMust)
{
    std::wstring path = xmltest::TempPath(L"modes.xml");
    xmltest::WriteBytes(path, "<a><b/></a>");
    XmlDocument doc;
    // While a file is open for reading, loading, opening for writing, appending and setting
    // attributes are refused, but seeking still works.
    ASSERT_TRUE(doc.OpenRead(path.c_str()));
    EXPECT_FALSE(doc.LoadText(L"<x/>"));
    EXPECT_FALSE(doc.OpenWrite(path.c_str()));
    ASSERT_TRUE(doc.SeekElement(L"a"));
    EXPECT_FALSE(doc.AppendElement(L"c", nullptr, XmlAddChild));
    EXPECT_FALSE(doc.PutAttribute(L"x", L"1"));
    ASSERT_TRUE(doc.Close());
    // Once the reader is closed, the parsed text can be edited like any other.
    EXPECT_TRUE(doc.AppendElement(L"c", nullptr, XmlAddChild | XmlAddNoBreaks));
    EXPECT_EQ(doc.Text(), L"<a><b/><c/></a>");

    ASSERT_TRUE(doc.OpenWrite(path.c_str()));
    // While writing, seeking back to an element that has gone out and adding a child to it are
    // both refused.
    EXPECT_FALSE(doc.SeekElement(L"a"));
    EXPECT_FALSE(doc.AppendElement(L"d", nullptr, XmlAddChild));
    EXPECT_TRUE(doc.WellFormed());
    ASSERT_TRUE(doc.Close());
    EXPECT_EQ(xmltest::ReadBytes(path), "<a><b/><c/></a>");
    // A second Close has nothing open, so it fails.
    EXPECT_FALSE(doc.Close());
    DeleteFileW(path.c_str());
}

} // namespace
