// The markup reader and the layout on their own, over a memory device context.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "html/HtmlLayout.h"
#include "html/HtmlMarkup.h"

namespace {

using namespace sorvane::html;

// The one input gives seven tokens. The &lt; entity is decoded into the first text. The uppercase
// <B> is still read as TagName::B and is closed by </b>. The CR-LF pair becomes a single
// line-break token, so "d<i" is the seventh token.
TEST(HtmlMarkup, TagsEntitiesAndUntrustedText) {
    const std::vector<Token> tokens = ParseMarkup(L"a&lt;<B>b</b><blink>c&bogus;\r\nd<i");
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[0].text, L"a<");
    EXPECT_EQ(tokens[1].tag, TagName::B);
    EXPECT_FALSE(tokens[1].closing);
    EXPECT_EQ(tokens[2].text, L"b");
    EXPECT_TRUE(tokens[3].closing);
    EXPECT_EQ(tokens[4].text, L"c&bogus;");  // <blink> skipped; the unknown entity stays text
    EXPECT_EQ(tokens[5].kind, Token::Kind::LineBreak);
    EXPECT_EQ(tokens[6].text, L"d<i");  // a tag never closed is text
}

// The test expects the href value to run from the first quote to the last one before the closing
// bracket, so the inner quotes survive. A 40-character face comes back as its first 31 characters.
// ParseBoundedNumber reads the signed size "-2", with 100 as its bound.
TEST(HtmlMarkup, ALinkTargetKeepsItsInnerQuotesAndAFaceIsCut) {
    const std::vector<Token> link = ParseMarkup(L"<a href=\"say \"hi\" now\">");
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].href, L"say \"hi\" now");
    const std::vector<Token> font = ParseMarkup(L"<font face=\"" + std::wstring(40, L'F') + L"\" size=\"-2\">");
    ASSERT_EQ(font.size(), 1u);
    EXPECT_EQ(font[0].face, std::wstring(31, L'F'));
    EXPECT_EQ(ParseBoundedNumber(font[0].size, 100), -2);
}

// A 2002-character tag gives one text token holding the whole input, both brackets included,
// instead of a tag.
TEST(HtmlMarkup, AnOverlongTagIsText) {
    const std::wstring markup = L"<" + std::wstring(2000, L'b') + L">";
    const std::vector<Token> tokens = ParseMarkup(markup);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, markup);
}

// Each test gets a memory device context compatible with the screen and a base font in DejaVu
// Sans. Its negative lfHeight asks for a character height of 16. The fixture also holds the list
// of link targets that the layout fills.
class HtmlLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        dc_ = CreateCompatibleDC(nullptr);
        base_.lfHeight = -16;
        lstrcpyW(base_.lfFaceName, L"DejaVu Sans");
    }
    void TearDown() override { DeleteDC(dc_); }
    // Each call builds a fresh FontCache and clears targets_ first, so the fonts and the link
    // numbers come from this markup alone. A default Style is the starting look.
    std::vector<Line> LayOut(const wchar_t* markup, int width) {
        FontCache fonts(dc_, base_);
        targets_.clear();
        return LayOutMarkup(dc_, fonts, width, Style{}, ParseMarkup(markup), targets_);
    }
    HDC dc_ = nullptr;
    LOGFONTW base_ = {};
    std::vector<CString> targets_;
};

// The wide layout's width sets the narrow one. At half that width the four words must wrap onto at
// least two lines, and no line may be wider than the half. A "\n" and a <br> each end a line,
// giving three lines.
TEST_F(HtmlLayoutTest, WordsWrapAtTheWidthAndALineFeedEndsALine) {
    const std::vector<Line> wide = LayOut(L"one two three four", 1000);
    ASSERT_EQ(wide.size(), 1u);
    const std::vector<Line> narrow = LayOut(L"one two three four", wide[0].width / 2);
    ASSERT_GE(narrow.size(), 2u);
    for (const Line& line : narrow) EXPECT_LE(line.width, wide[0].width / 2);
    EXPECT_EQ(LayOut(L"one\ntwo<br>three", 1000).size(), 3u);
}

// Pieces lie edge to edge: each starts at the sum of the widths before it. Its per-character
// advances add up to its width. For example, advances of 9, 9 and 10 give a width of 28, and the
// next piece starts 28 further on. The line's width is the sum of all its pieces.
TEST_F(HtmlLayoutTest, APieceCarriesTheAdvanceOfEachCharacterAsMeasured) {
    const std::vector<Line> lines = LayOut(L"Plain, <b>bold</b>, <u>underlined</u> and", 1000);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].pieces.size(), 5u);
    int x = 0;
    for (const Piece& piece : lines[0].pieces) {
        EXPECT_EQ(piece.x, x);
        ASSERT_EQ(piece.advances.size(), piece.text.size());
        int sum = 0;
        for (INT advance : piece.advances) sum += advance;
        EXPECT_EQ(sum, piece.width);
        x += piece.width;
    }
    EXPECT_EQ(lines[0].pieces[0].text, L"Plain, ");
    EXPECT_EQ(lines[0].pieces[1].text, L"bold");
    EXPECT_EQ(lines[0].pieces[2].text, L", ");
    EXPECT_EQ(lines[0].pieces[3].text, L"underlined");  // the blank after it is not underlined
    EXPECT_EQ(lines[0].pieces[4].text, L" and");
    EXPECT_EQ(lines[0].width, x);
}

// <center> begins and ends a line of its own. <hr size=5> becomes a line with no pieces and a rule
// of 5. So three runs of text and a rule make four lines.
TEST_F(HtmlLayoutTest, CentringAndRulesMakeLinesOfTheirOwn) {
    const std::vector<Line> lines = LayOut(L"left<center>middle</center><hr size=5>after", 1000);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[0].centred);
    EXPECT_TRUE(lines[1].centred);
    EXPECT_EQ(lines[2].rule, 5);
    EXPECT_TRUE(lines[2].pieces.empty());
    EXPECT_FALSE(lines[3].centred);
}

// The link opened inside "one" adds no target: its text stays in the outer link's piece with index
// 0. That leaves "three" at index 1. Text outside any link carries -1.
TEST_F(HtmlLayoutTest, LinksNumberTheirTargetsAndNestedOnesKeepTheOuter) {
    const std::vector<Line> lines = LayOut(L"<a href=\"one\">a <a href=\"two\">b</a> c</a> d <a href=\"three\">e</a>", 1000);
    ASSERT_EQ(targets_.size(), 2u);
    EXPECT_EQ(targets_[1], CString(L"three"));
    ASSERT_EQ(lines.size(), 1u);
    std::vector<int> links;
    for (const Piece& piece : lines[0].pieces) links.push_back(piece.style.link);
    EXPECT_EQ(links, (std::vector<int>{0, -1, 1}));
}

// Select also makes the chosen font current in the device context, as the last check shows.
TEST_F(HtmlLayoutTest, ARenderMakesABoundedNumberOfFontsWhateverFacesTheTextNames) {
    FontCache fonts(dc_, base_);
    std::set<HFONT> made;
    HFONT last = nullptr;
    for (int i = 0; i < 2000; ++i) {
        Style style;
        style.bold = 1;
        style.face = L"Face " + std::to_wstring(i);
        last = fonts.Select(style);
        made.insert(last);
    }
    // The faces' share of the bound, and one font in the base face for all the looks past it.
    EXPECT_EQ(FontCache::kMaxFonts - FontCache::kBaseFaceFonts + 1, made.size());
    // Past the bound the look keeps all but its face.
    LOGFONTW font = {};
    // GetObjectW returns the number of bytes it wrote. Equality with sizeof font shows that the
    // handle is a font whose LOGFONTW could be read back whole.
    ASSERT_EQ(static_cast<int>(sizeof font), GetObjectW(last, sizeof font, &font));
    EXPECT_EQ(FW_BOLD, font.lfWeight);
    EXPECT_STREQ(base_.lfFaceName, font.lfFaceName);
    EXPECT_EQ(last, GetCurrentObject(dc_, OBJ_FONT));
}

}  // namespace
