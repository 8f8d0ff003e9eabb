/*
 * Splits the static's markup text into tokens: runs of text, line breaks from newlines, and tags
 * from a fixed list with the attributes the layout reads. ParseMarkup walks the text once; '<'
 * opens a tag only when a '>' follows within kMaxTagLength characters, and '&' an entity only when
 * a ';' follows closely and the name is known, otherwise the character stays text. Tags not in the
 * list are dropped whole, carriage returns are dropped, and neighbouring text characters gather
 * into one token. ParseBoundedNumber reads the numbers of SIZE attributes.
 */
#include "html/HtmlMarkup.h"

#include <cwctype>

namespace sorvane::html {
namespace {

struct Entity {
    const wchar_t* name;
    wchar_t character;
};

// "&nbsp;" stays a no-break space, a blank that belongs to its word: the layout neither breaks nor
// collapses at it.
constexpr Entity kEntities[] = {
    {L"amp", L'&'},       {L"bull", L'\x2022'},  {L"cent", L'\xA2'},   {L"copy", L'\xA9'},   {L"deg", L'\xB0'},
    {L"euro", L'\x20AC'}, {L"frac12", L'\xBD'},  {L"frac14", L'\xBC'}, {L"gt", L'>'},        {L"iquest", L'\xBF'},
    {L"lt", L'<'},        {L"micro", L'\xB5'},   {L"middot", L'\xB7'}, {L"nbsp", L'\xA0'},   {L"para", L'\xB6'},
    {L"plusmn", L'\xB1'}, {L"pound", L'\xA3'},   {L"quot", L'"'},      {L"reg", L'\xAE'},    {L"sect", L'\xA7'},
    {L"sup1", L'\xB9'},   {L"sup2", L'\xB2'},    {L"times", L'\xD7'},  {L"trade", L'\x2122'},
};

// Longest name between '&' and ';' that is looked up; longer names are left as text without
// comparing.
constexpr std::size_t kMaxEntityLength = 8;

struct KnownTag {
    const wchar_t* name;
    TagName tag;
};

// Names are compared after upper-casing, so tags match in any case.
constexpr KnownTag kTags[] = {
    {L"B", TagName::B},         {L"I", TagName::I},       {L"U", TagName::U},     {L"STRIKE", TagName::Strike},
    {L"CENTER", TagName::Center}, {L"BIG", TagName::Big}, {L"SMALL", TagName::Small}, {L"SUB", TagName::Sub},
    {L"SUP", TagName::Sup},     {L"FONT", TagName::Font}, {L"CODE", TagName::Code}, {L"A", TagName::A},
    {L"HR", TagName::Hr},       {L"BR", TagName::Br},
};

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::wstring Trim(const std::wstring& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Removes at most one quote from each end after trimming: "x" and "x both give x.
std::wstring Unquoted(std::wstring text) {
    text = Trim(text);
    if (!text.empty() && text.front() == L'"') text.erase(0, 1);
    if (!text.empty() && text.back() == L'"') text.pop_back();
    return text;
}

// NAME="value" or NAME=value pairs of a tag's body.
void ReadAttributes(const std::wstring& body, Token& token) {
    std::size_t i = 0;
    while (i < body.size()) {
        while (i < body.size() && std::iswspace(body[i])) ++i;
        std::size_t nameEnd = i;
        while (nameEnd < body.size() && body[nameEnd] != L'=' && !std::iswspace(body[nameEnd])) ++nameEnd;
        const std::wstring name = Upper(body.substr(i, nameEnd - i));
        i = nameEnd;
        // A word without '=' is skipped together with the character after it.
        if (i >= body.size() || body[i] != L'=') {
            ++i;
            continue;
        }
        ++i;
        std::wstring value;
        if (i < body.size() && body[i] == L'"') {
            // A quoted value runs to the next quote or to the end of the body, and reading resumes
            // past that quote.
            const std::size_t close = body.find(L'"', i + 1);
            const std::size_t end = close == std::wstring::npos ? body.size() : close;
            value = body.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            const std::size_t start = i;
            while (i < body.size() && !std::iswspace(body[i])) ++i;
            value = body.substr(start, i - start);
        }
        // Unknown names are ignored, and a name given twice keeps its last value.
        if (name == L"COLOR") token.color = value;
        if (name == L"BGCOLOR") token.bgcolor = value;
        if (name == L"FACE") token.face = value.substr(0, kMaxFaceLength);
        if (name == L"SIZE") token.size = value;
    }
}

// The tag whose text lies between '<' and '>'; false for a tag this markup does not know.
bool ReadTag(const std::wstring& inside, Token& token) {
    std::size_t i = 0;
    token.kind = Token::Kind::Tag;
    // Closing tags return before attributes are read, so they carry none.
    token.closing = !inside.empty() && inside[0] == L'/';
    if (token.closing) ++i;
    std::size_t nameEnd = i;
    while (nameEnd < inside.size() && std::iswalpha(inside[nameEnd])) ++nameEnd;
    const std::wstring name = Upper(inside.substr(i, nameEnd - i));
    const std::wstring body = inside.substr(nameEnd);
    for (const KnownTag& known : kTags) {
        if (name != known.name) continue;
        token.tag = known.tag;
        if (token.closing) return true;
        if (known.tag == TagName::A) {
            // Everything after HREF= up to the tag's end is the target, quotes and blanks included.
            const std::wstring upper = Upper(body);
            // HREF is found in any case anywhere in the body; <A HREF="a" X=1> gives the target a"
            // X=1, since only one quote is taken from each end.
            const std::size_t href = upper.find(L"HREF=");
            if (href != std::wstring::npos) token.href = Unquoted(body.substr(href + 5));
        } else {
            ReadAttributes(body, token);
        }
        return true;
    }
    return false;
}

void AppendText(std::vector<Token>& tokens, wchar_t c) {
    // A character joins the last token when that is text, otherwise it starts a new text token.
    if (tokens.empty() || tokens.back().kind != Token::Kind::Text) tokens.push_back(Token{});
    tokens.back().text += c;
}

}  // namespace

int ParseBoundedNumber(const std::wstring& text, int limit) {
    const std::wstring trimmed = Trim(text);
    std::size_t i = 0;
    bool negative = false;
    // Digits stop at the first other character: "12px" gives 12 and "abc" gives 0.
    if (i < trimmed.size() && (trimmed[i] == L'+' || trimmed[i] == L'-')) negative = trimmed[i++] == L'-';
    long value = 0;
    for (; i < trimmed.size() && std::iswdigit(trimmed[i]); ++i) {
        value = value * 10 + (trimmed[i] - L'0');
        // Clamping at each digit keeps long digit runs from overflowing; with a limit of 100,
        // "-999" gives -100.
        if (value > limit) value = limit;
    }
    return static_cast<int>(negative ? -value : value);
}

std::vector<Token> ParseMarkup(const std::wstring& markup) {
    std::vector<Token> tokens;
    // The next ">" and ";" after the position, each looked for again only once the walk has passed
    // it: a text of many "<" or "&" without their ends is read in one pass, not one pass each.
    std::size_t nextClose = 0, nextSemicolon = 0;
    auto nextAfter = [&](wchar_t wanted, std::size_t& cached, std::size_t i) {
        // A cached position still ahead of i is reused; npos stays npos, since no later one can
        // exist.
        if (cached != std::wstring::npos && cached <= i) cached = markup.find(wanted, i + 1);
        return cached;
    };
    for (std::size_t i = 0; i < markup.size(); ++i) {
        const wchar_t c = markup[i];
        if (c == L'<') {
            const std::size_t close = nextAfter(L'>', nextClose, i);
            if (close != std::wstring::npos && close - i <= kMaxTagLength) {
                Token tag;
                if (ReadTag(markup.substr(i + 1, close - i - 1), tag)) tokens.push_back(tag);
                // The walk passes the whole tag even when ReadTag rejects it, so an unknown tag's
                // text vanishes.
                i = close;
                continue;
            }
        } else if (c == L'&') {
            const std::size_t semicolon = nextAfter(L';', nextSemicolon, i);
            // semicolon - i - 1 is the length of the name between '&' and ';'.
            if (semicolon != std::wstring::npos && semicolon - i - 1 <= kMaxEntityLength) {
                const std::wstring name = markup.substr(i + 1, semicolon - i - 1);
                bool known = false;
                for (const Entity& entity : kEntities) {
                    if (name == entity.name) {
                        AppendText(tokens, entity.character);
                        known = true;
                        break;
                    }
                }
                if (known) {
                    i = semicolon;
                    continue;
                }
            }
        } else if (c == L'\r') {
            continue;
        } else if (c == L'\n') {
            // A newline becomes its own token, so the text after it starts a new text token.
            tokens.emplace_back().kind = Token::Kind::LineBreak;
            continue;
        }
        AppendText(tokens, c);
    }
    return tokens;
}

}  // namespace sorvane::html
