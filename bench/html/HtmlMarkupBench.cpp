// The HTML text static's markup read on hostile texts of 200,000 characters: every one an unfinished
// "<", every one an "&" without its ";", and both mixed with letters. Each is timed beside plain
// letters of the same length read in the same run; the ratio is the figure (goal: at most 3x; a
// read whose every "<" looked for its ">" to the end of the text took about 4,000x, 6 s a text).
#include "html/HtmlMarkup.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr size_t kCharacters = 200000;
constexpr int kRuns = 5;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The best of kRuns reads; the token count keeps the read from being optimised away.
double BestRead(const std::wstring& markup, size_t* tokens) {
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        LARGE_INTEGER from, to;
        QueryPerformanceCounter(&from);
        *tokens = sorvane::html::ParseMarkup(markup).size();
        QueryPerformanceCounter(&to);
        best = std::min(best, Seconds(from, to));
    }
    return best;
}

std::wstring Repeated(const std::wstring& piece) {
    std::wstring text;
    while (text.size() < kCharacters) text += piece;
    text.resize(kCharacters);
    return text;
}

}  // namespace

int main() {
    size_t tokens = 0;
    const double reference = BestRead(Repeated(L"abcdefgh"), &tokens);
    std::printf("plain letters: %.2f ms (%zu characters)\n", reference * 1e3, kCharacters);
    struct Case {
        const char* name;
        std::wstring text;
    };
    const Case cases[] = {
        {"every character an unfinished \"<\"", Repeated(L"<")},
        {"every character an \"&\" without its \";\"", Repeated(L"&")},
        {"\"<\" and \"&\" among letters", Repeated(L"a<b&c")},
    };
    bool within = true;
    for (const Case& c : cases) {
        const double seconds = BestRead(c.text, &tokens);
        const double ratio = seconds / reference;
        std::printf("%s: %.2f ms, %.1fx plain letters (%zu tokens)\n", c.name, seconds * 1e3, ratio, tokens);
        within = within && ratio <= 3.0;
    }
    std::printf("html_markup_bench: %s\n", within ? "every hostile text within 3x" : "a hostile text above 3x");
    return within ? 0 : 1;
}
