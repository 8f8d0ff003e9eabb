// The input-mask arithmetic of the masked editor, without a window.
#include "CaseName.h"
#include "VGMaskedEdit.h"

#include <gtest/gtest.h>

namespace {

// One row of the conform table: name labels the instantiated test, and mask, text and the expected
// conformed string are wide literals that the cases below keep alive for the whole run.
struct ConformCase {
    std::string name;
    const wchar_t* mask;
    const wchar_t* text;
    const wchar_t* conformed;
};

class MaskConform : public ::testing::TestWithParam<ConformCase> {};

// Builds both templates from the mask and conforms text against them, so each case tests the pair
// together. BuildTemplates' result is not checked here.
CString Conform(const wchar_t* mask, const wchar_t* text)
{
    CString positions, literals;
    VGMask::BuildTemplates(mask, &positions, &literals);
    return VGMask::Conform(text, positions, literals);
}

}  // namespace

// Worked case: the three mask characters \A, 0 and 0 give three slots, because the backslash takes
// none. Where positions holds a rule, literals holds the \x08 filler, and the reverse holds as
// well. So the escaped A is a literal in slot 0, and the two digit rules fill slots 1 and 2.
TEST(MaskTemplates, AnEscapedLetterIsALiteralThatTakesNoPositionForItsBackslash)
{
    CString positions, literals;
    ASSERT_TRUE(VGMask::BuildTemplates(L"\\A00", &positions, &literals));
    EXPECT_EQ(CString(L"\x08" L"00"), positions);
    EXPECT_EQ(CString(L"A\x08\x08"), literals);
}

TEST(MaskTemplates, AnEmptyOrMissingMaskSwitchesMaskingOff)
{
    CString positions, literals;
    EXPECT_FALSE(VGMask::BuildTemplates(L"", &positions, &literals));
    EXPECT_FALSE(VGMask::BuildTemplates(nullptr, &positions, &literals));
    // Only positions is checked after the two refusals; literals is not inspected.
    EXPECT_TRUE(positions.IsEmpty());
}

TEST(MaskRules, EachMaskCharacterTakesItsKindOfCharacter)
{
    const struct {
        wchar_t rule;
        const wchar_t* accepted;
        const wchar_t* refused;
    } rules[] = {
        {L'0', L"09", L" a+"},     {L'9', L"5 ", L"a-"},       {L'#', L"5 +-", L"a."},
        {L'L', L"aZ", L"5 "},      {L'?', L"a ", L"5-"},       {L'A', L"a5", L" -"},
        {L'a', L"a5 ", L"-."},     {L'&', L"a5 -.", L"\x01"},  {L'C', L"a5 -.", L"\x7f"},
    };
    // Every character of accepted and refused is tried one by one against its rule. The streamed
    // message casts the rule to char and the character to int, so a failure names the rule and the
    // code that broke it.
    for (const auto& r : rules) {
        for (const wchar_t* c = r.accepted; *c; ++c)
            EXPECT_TRUE(VGMask::Accepts(r.rule, *c)) << static_cast<char>(r.rule) << " takes " << static_cast<int>(*c);
        for (const wchar_t* c = r.refused; *c; ++c)
            EXPECT_FALSE(VGMask::Accepts(r.rule, *c)) << static_cast<char>(r.rule) << " refuses " << static_cast<int>(*c);
    }
}

TEST_P(MaskConform, GivesTheConformedText)
{
    const ConformCase& c = GetParam();
    EXPECT_EQ(CString(c.conformed), Conform(c.mask, c.text));
}

// Worked cases: "(000)" with "555" gives "(555", because no closing literal is added after the
// last typed character. "###-####" with "123-4567" keeps the typed '-' in its literal slot once
// instead of inserting a second one.
INSTANTIATE_TEST_SUITE_P(
    Texts, MaskConform,
    ::testing::Values(ConformCase{"DigitsAreDroppedAtLetterPositions", L"LL00", L"12ab", L"ab"},
                      ConformCase{"NoLiteralFollowsTheLastCharacter", L"(000)", L"555", L"(555"},
                      ConformCase{"LiteralsArePutInBetween", L"00-00", L"1234", L"12-34"},
                      ConformCase{"TheTemplateEndsTheWalk", L"00", L"12345", L"12"},
                      ConformCase{"AnEmptyTextStaysEmpty", L"(000)", L"", L""},
                      ConformCase{"ALiteralInItsPlaceIsKeptOnce", L"###-####", L"123-4567", L"123-4567"},
                      ConformCase{"AFormattedTextStaysAsItIs", L"(999) 999-9999", L"(555) 123-4567",
                                  L"(555) 123-4567"},
                      ConformCase{"APlainTextGetsTheLiterals", L"(999) 999-9999", L"5551234567",
                                  L"(555) 123-4567"}),
    CaseName());
