/*
 * Turns the token list into laid-out lines. Layout walks the tokens once, keeping the current
 * Style, a stack of looks saved by FONT tags and a count of open links, and moves a word to a new
 * line when it would pass the width. Every measurement first calls FontCache::Select, which puts
 * the look's font into the device context that GetTextMetricsW and the extent calls then read.
 * Consecutive pieces of one look on a line are merged, and per-character advances survive only
 * when both halves had them. LayOutMarkup builds a fresh Layout for each call.
 */
#include "html/HtmlLayout.h"

#include <algorithm>
#include <cstdlib>

#include "html/NamedColors.h"

namespace sorvane::html {
namespace {

constexpr int kSizeStepPixels = 2;  // one BIG, SMALL or SIZE unit of character height
// With the default 13-pixel base, seven SMALL steps give 13 - 14 = -1 pixels, raised to this floor
// of 4.
constexpr int kMinFontHeight = 4;
// Bounds sizeSteps in both directions, and also a SIZE number before it is added.
constexpr int kMaxSizeSteps = 100;
// rule_ changes only when an HR gives SIZE, so a later HR without SIZE keeps the last thickness
// given, not this default.
constexpr int kDefaultRule = 2;
constexpr int kMaxRule = 200;

// An opening tag counts up; a closing one counts down, but a closing tag without its opening one
// changes nothing.
void Nest(int& count, bool open) {
    // Counting lets nested tags of one kind work: after <B><B></B> the count is 1 and the text is
    // still bold.
    if (open) {
        ++count;
    } else if (count > 0) {
        --count;
    }
}

// Lays the markup out into lines no wider than `width`, measuring with the fonts of `fonts`.
class Layout {
public:
    // The layout always holds at least one line, so every method may use lines_.back() without
    // checking.
    Layout(HDC dc, FontCache& fonts, int width, Style start) : dc_(dc), fonts_(fonts), width_(width), style_(start) {
        lines_.emplace_back();
    }

    std::vector<Line> Run(const std::vector<Token>& tokens, std::vector<CString>& targets) {
        for (const Token& token : tokens) {
            switch (token.kind) {
                case Token::Kind::Text: AddText(token.text); break;
                case Token::Kind::LineBreak: EndLine(); break;
                case Token::Kind::Tag: Apply(token, targets); break;
            }
        }
        EndLine();
        // EndLine always opens a fresh empty line, and that trailing line is dropped here; an
        // empty token list therefore yields one line, sized by the space EndLine measured.
        if (lines_.back().pieces.empty() && lines_.back().rule == 0) lines_.pop_back();
        return lines_;
    }

private:
    void Apply(const Token& token, std::vector<CString>& targets) {
        const bool open = !token.closing;
        switch (token.tag) {
            case TagName::B: Nest(style_.bold, open); break;
            case TagName::I: Nest(style_.italic, open); break;
            case TagName::U: Nest(style_.underline, open); break;
            case TagName::Strike: Nest(style_.strike, open); break;
            case TagName::Center:
                // The line in use ends before the count changes, because a line's centring is
                // taken from the style of its first piece.
                EndLineIfUsed();
                Nest(style_.center, open);
                break;
            case TagName::Sub: Nest(style_.sub, open); break;
            case TagName::Sup: Nest(style_.sup, open); break;
            case TagName::Code: Nest(style_.code, open); break;
            case TagName::Big: StepSize(open ? 1 : -1); break;
            case TagName::Small: StepSize(open ? -1 : 1); break;
            case TagName::Font:
                if (open) {
                    // The whole look is saved, but the closing tag restores only colours, face and
                    // size, so a B opened inside a FONT stays in force after it.
                    fontStack_.push_back(style_);
                    if (!token.color.empty()) style_.text = CNamedColors(token.color.c_str()).GetColor();
                    if (!token.bgcolor.empty()) {
                        style_.back = CNamedColors(token.bgcolor.c_str()).GetColor();
                        style_.opaque = true;
                    }
                    if (!token.face.empty()) style_.face = token.face;
                    // SIZE is relative: "3" adds three steps and "-2" takes two away, each bounded
                    // before StepSize clamps the sum.
                    if (!token.size.empty()) StepSize(ParseBoundedNumber(token.size, kMaxSizeSteps));
                } else if (!fontStack_.empty()) {
                    const Style saved = fontStack_.back();
                    fontStack_.pop_back();
                    style_.text = saved.text;
                    style_.back = saved.back;
                    style_.opaque = saved.opaque;
                    style_.face = saved.face;
                    style_.sizeSteps = saved.sizeSteps;
                }
                break;
            case TagName::A:
                if (open) {
                    // Only the outermost of nested links records a target: <A HREF=x><A
                    // HREF=y>t</A></A> gives the single target x, and the link ends when the count
                    // returns to zero.
                    if (links_++ == 0) {
                        style_.link = static_cast<int>(targets.size());
                        targets.push_back(token.href.c_str());
                    }
                } else if (links_ > 0 && --links_ == 0) {
                    style_.link = -1;
                }
                break;
            case TagName::Hr:
                if (!open) break;
                // A SIZE of 0 or below becomes 1, and one above kMaxRule becomes kMaxRule.
                if (!token.size.empty()) rule_ = std::clamp(ParseBoundedNumber(token.size, kMaxRule), 1, kMaxRule);
                // The rule takes a line of its own: the line with text ends first, the empty line
                // gets the rule, and a new line is opened after it.
                EndLineIfUsed();
                lines_.back().rule = rule_;
                lines_.back().ruleColour = style_.text;
                lines_.emplace_back();
                break;
            case TagName::Br:
                if (open) EndLine();
                break;
        }
    }

    void StepSize(int steps) { style_.sizeSteps = std::clamp(style_.sizeSteps + steps, -kMaxSizeSteps, kMaxSizeSteps); }

    void AddText(const std::wstring& text) {
        std::wstring word;
        for (wchar_t c : text) {
            if (c == L' ' || c == L'\t') {
                AddWord(word);
                word.clear();
                // A run of blanks becomes one space, measured in the look of the run's first
                // blank; tags between the blanks do not reset this, only a word or a line end
                // does.
                if (!spaceBefore_) spaceStyle_ = style_;  // a blank keeps the look it was written in
                spaceBefore_ = true;
            } else {
                word += c;
            }
        }
        AddWord(word);
    }

    // The width of `text` in `style`, and the advance of each of its characters in `advances` (left
    // empty when the context cannot tell them).
    int Measure(const std::wstring& text, const Style& style, TEXTMETRICW* metrics, std::vector<INT>* advances) {
        // Selecting first is what makes the metrics and extents below belong to this look.
        fonts_.Select(style);
        ::GetTextMetricsW(dc_, metrics);
        const int count = static_cast<int>(text.size());
        std::vector<INT> ends(text.size(), 0);
        SIZE size = {0, 0};
        int fit = 0;
        // With a maximum extent of 0 the call fills ends with cumulative widths; for ends {7, 14,
        // 18} the advances below are {7, 7, 4} and the width is 18.
        const bool each = count > 0 && ::GetTextExtentExPointW(dc_, text.c_str(), count, 0, &fit, ends.data(), &size);
        // For empty text, or when the per-character call fails, only the total width is taken and
        // advances stay empty.
        if (!each) ::GetTextExtentPoint32W(dc_, text.c_str(), count, &size);
        if (advances != nullptr) {
            advances->clear();
            for (std::size_t i = 0; each && i < ends.size(); ++i) {
                advances->push_back(ends[i] - (i > 0 ? ends[i - 1] : 0));
            }
        }
        return each ? ends.back() : size.cx;
    }

    void AddWord(std::wstring word) {
        if (word.empty()) return;
        // A no-break space is a character of the word, drawn as a plain space.
        std::replace(word.begin(), word.end(), L'\xA0', L' ');
        Line* line = &lines_.back();
        TEXTMETRICW spaceMetrics, metrics;
        std::vector<INT> spaceAdvances, advances;
        int space = 0;
        // A space is measured only after a blank and only when the line already holds a piece, so
        // no line starts with a space.
        if (spaceBefore_ && !line->pieces.empty()) space = Measure(L" ", spaceStyle_, &spaceMetrics, &spaceAdvances);
        const int width = Measure(word, style_, &metrics, &advances);
        // With a width of 100, a line at 80, a space of 4 and a word of 20, 104 passes the width
        // and the word moves down; a word alone on its line is never split, even when wider than
        // the width.
        if (!line->pieces.empty() && line->width + space + width > width_) {
            EndLine();
            line = &lines_.back();
            // The blank is dropped at the start of the new line.
            space = 0;
        }
        if (space > 0) Append(L" ", spaceAdvances, spaceStyle_, space, spaceMetrics);
        Append(word, advances, style_, width, metrics);
        spaceBefore_ = false;
    }

    void Append(const std::wstring& text, const std::vector<INT>& advances, const Style& style, int width,
                const TEXTMETRICW& metrics) {
        Line& line = lines_.back();
        // A line's centring is fixed by its first piece.
        if (line.pieces.empty()) line.centred = style.center > 0;
        if (!line.pieces.empty() && line.pieces.back().style.SameLook(style)) {
            Piece& last = line.pieces.back();
            // The merged advances are kept only if both parts had one per character; otherwise
            // they are cleared so a piece's advances are either complete or empty.
            const bool each = last.advances.size() == last.text.size() && advances.size() == text.size();
            last.text += text;
            last.advances.insert(last.advances.end(), advances.begin(), advances.end());
            if (!each) last.advances.clear();
            last.width += width;
        } else {
            Piece piece;
            piece.text = text;
            piece.advances = advances;
            piece.style = style;
            piece.x = line.width;
            piece.width = width;
            piece.ascent = metrics.tmAscent;
            piece.height = metrics.tmHeight;
            line.pieces.push_back(piece);
        }
        line.width += width;
        // Raised and lowered text gets room on its line instead of being cut off.
        const int shift = style.Shift() * metrics.tmHeight / 2;
        line.ascent = std::max<int>(line.ascent, metrics.tmAscent - std::min(shift, 0));
        line.descent = std::max<int>(line.descent, metrics.tmDescent + std::max(shift, 0));
    }

    void EndLineIfUsed() {
        if (!lines_.back().pieces.empty()) EndLine();
    }

    void EndLine() {
        Line& line = lines_.back();
        // A line with neither text nor rule, such as one between two breaks, still gets the height
        // of a space in the current look, so blank lines keep their height.
        if (line.pieces.empty() && line.rule == 0) {
            TEXTMETRICW metrics;
            Measure(L" ", style_, &metrics, nullptr);
            line.ascent = metrics.tmAscent;
            line.descent = metrics.tmDescent;
        }
        lines_.emplace_back();
        spaceBefore_ = false;
    }

    HDC dc_;
    FontCache& fonts_;
    int width_;
    Style style_;
    std::vector<Style> fontStack_;
    std::vector<Line> lines_;
    int links_ = 0;
    int rule_ = kDefaultRule;
    bool spaceBefore_ = false;
    Style spaceStyle_;
};

}  // namespace

FontCache::FontCache(HDC dc, const LOGFONTW& base) : dc_(dc), base_(base) {
    // A base with no height gets 13 pixels, from which the size steps are counted.
    if (base_.lfHeight == 0) base_.lfHeight = -13;
}

FontCache::~FontCache() {
    for (auto& entry : fonts_) ::DeleteObject(entry.second);
    if (fallback_) ::DeleteObject(fallback_);
}

HFONT FontCache::Select(const Style& style) {
    LOGFONTW font = base_;
    // A base height of -13 with three BIG steps gives 13 + 6 = 19, set as lfHeight -19.
    const int height = std::abs(base_.lfHeight) + kSizeStepPixels * style.sizeSteps;
    font.lfHeight = -std::max(height, kMinFontHeight);
    if (style.bold > 0) font.lfWeight = FW_BOLD;
    if (style.italic > 0) font.lfItalic = TRUE;
    if (style.underline > 0) font.lfUnderline = TRUE;
    if (style.strike > 0) font.lfStrikeOut = TRUE;
    // CODE overrides any FACE with Courier New.
    const std::wstring face = style.code > 0 ? L"Courier New" : style.face;
    if (!face.empty()) lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
    // The text may name any number of faces: past their share of the bound, a look keeps the base
    // face, for which the rest is kept.
    HFONT chosen = Cached(font, face.empty() ? kMaxFonts : kMaxFonts - kBaseFaceFonts);
    if (!chosen && !face.empty()) {
        lstrcpynW(font.lfFaceName, base_.lfFaceName, LF_FACESIZE);
        chosen = Cached(font, kMaxFonts);
    }
    // The base font is made once and reused; the stock GUI font is taken only when it cannot be
    // made.
    if (!chosen) {
        if (!fallback_) fallback_ = ::CreateFontIndirectW(&base_);
        chosen = fallback_ ? fallback_ : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    }
    ::SelectObject(dc_, chosen);
    return chosen;
}

HFONT FontCache::Cached(const LOGFONTW& font, std::size_t limit) {
    // The key is the raw bytes of the whole LOGFONTW, so looks differing in any field get separate
    // fonts.
    const std::wstring key(reinterpret_cast<const wchar_t*>(&font), sizeof font / sizeof(wchar_t));
    const auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second;
    // A font already made is found before the bound is checked, so looks seen earlier still work
    // once the bound is reached.
    if (fonts_.size() >= limit) return nullptr;
    HFONT made = ::CreateFontIndirectW(&font);
    // A font that cannot be made is not stored, and is tried again on the next request.
    if (made) fonts_.emplace(key, made);
    return made;
}

std::vector<Line> LayOutMarkup(HDC dc, FontCache& fonts, int width, const Style& start,
                               const std::vector<Token>& tokens, std::vector<CString>& targets) {
    // Targets are appended, not cleared, so link indices continue after whatever the vector
    // already holds.
    return Layout(dc, fonts, width, start).Run(tokens, targets);
}

}  // namespace sorvane::html
