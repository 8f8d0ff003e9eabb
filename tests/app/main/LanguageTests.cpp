// Language: the menu commands switch both ways, every text the switch rewrites comes from the
// language library, the menu is the library's, and the index reaches the registry at close.
#include "DialogBench.h"
#include "main/Globals.h"
#include "res/resource.h"
#include "support/gui/Input.h"
#include "support/gui/Picture.h"
#include "support/gui/Pump.h"
#include "support/gui/Windows.h"
#include "support/Waiting.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace appbench;
using support::gui::ControlText;

namespace {

// A language library read as data, independently of the program's resource source.
class LanguageLibrary {
public:
    explicit LanguageLibrary(const wchar_t* name)
        : module_(::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~LanguageLibrary() {
        if (module_) ::FreeLibrary(module_);
    }
    bool Loaded() const { return module_ != nullptr; }
    std::wstring Text(UINT id) const {
        const wchar_t* text = nullptr;
        const int length = ::LoadStringW(module_, id, reinterpret_cast<LPWSTR>(&text), 0);
        return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
    }
    std::vector<std::wstring> MenuTitles() const {
        std::vector<std::wstring> titles;
        HMENU menu = ::LoadMenuW(module_, MAKEINTRESOURCEW(IDR_MAIN_MENU));
        for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
            wchar_t title[64] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), title, 64, MF_BYPOSITION);
            titles.push_back(title);
        }
        if (menu) ::DestroyMenu(menu);
        return titles;
    }

private:
    HMODULE module_;
};

std::vector<std::wstring> MenuTitlesOf(CVorel_TAP_Test3Dlg& dialog) {
    std::vector<std::wstring> titles;
    CMenu* menu = dialog.GetMenu();
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
        CString title;
        menu->GetMenuString(static_cast<UINT>(i), title, MF_BYPOSITION);
        titles.push_back(title.GetString());
    }
    return titles;
}

// Every text the switch rewrites, as the dialog shows it, against the library's string table.
void ExpectTextsOf(const LanguageLibrary& library, CVorel_TAP_Test3Dlg& dialog) {
    HWND self = dialog.GetSafeHwnd();
    EXPECT_EQ(library.Text(IDS_RECONNECT), std::wstring(dialog.toolbar.GetButtonText(0).GetString()));
    EXPECT_EQ(library.Text(IDS_CLEAR_COUNTER), std::wstring(dialog.toolbar.GetButtonText(2).GetString()));
    EXPECT_EQ(library.Text(IDS_SAVE_COUNTER), std::wstring(dialog.toolbar.GetButtonText(8).GetString()));
    EXPECT_EQ(library.Text(IDS_CONNECTED), ControlText(self, IDC_CONNECTION_TEXT));
    EXPECT_EQ(library.Text(IDS_FPGA_UPGRADE), ControlText(self, IDC_PANEL_TITLE));
    const std::pair<int, UINT> treeTexts[] = {
        {CVorel_TAP_Test3Dlg::kItemSystemInformation, IDS_SYSTEM_INFORMATION},
        {CVorel_TAP_Test3Dlg::kItemSystemUpgrade, IDS_SYSTEM_UPGRADE},
        {CVorel_TAP_Test3Dlg::kItemPortConfiguration, IDS_PORT_CONFIGURATION},
        {CVorel_TAP_Test3Dlg::kItemFpgaUpgrade, IDS_FPGA_UPGRADE},
        {CVorel_TAP_Test3Dlg::kItemFirmwareUpgrade, IDS_FIRMWARE_UPGRADE},
    };
    for (const auto& [item, id] : treeTexts) EXPECT_EQ(library.Text(id), DialogBench::TreeTextOf(dialog, item));
    const std::wstring version = library.Text(IDS_VERSION);
    EXPECT_EQ(L"FPGA " + version + L" : v1.0b001", DialogBench::TreeTextOf(dialog, CVorel_TAP_Test3Dlg::kItemFpga));
    EXPECT_EQ(library.Text(IDS_APPLY), ControlText(self, IDC_APPLY));
    EXPECT_EQ(library.Text(IDS_SYSTEM_INFORMATION),
              ControlText(dialog.upgradePanel.GetSafeHwnd(), IDC_UPGRADE_SYSTEM_GROUP));
    CString requirementsTitle;
    dialog.requirements.GetWindowText(requirementsTitle);
    EXPECT_EQ(library.Text(IDS_REQUIREMENTS_TITLE), std::wstring(requirementsTitle.GetString()));
    EXPECT_EQ(library.MenuTitles(), MenuTitlesOf(dialog));
}

// A text drawn in the font, black on white, in a memory DC.
support::gui::Picture Drawn(HFONT font, const std::wstring& text) {
    constexpr int kWidth = 320, kHeight = 48;
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    const RECT all{0, 0, kWidth, kHeight};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::TextOutW(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
    const support::gui::Picture picture = support::gui::CaptureDC(dc, all);
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

// The ink of one character in the font: for each inked row, the runs of inked pixels as (first,
// last) columns.
using Runs = std::vector<std::pair<int, int>>;
std::vector<Runs> InkOf(HFONT font, wchar_t character) {
    const support::gui::Picture picture = Drawn(font, std::wstring(1, character));
    std::vector<Runs> rows;
    for (int y = 0; y < int(picture.height); ++y) {
        Runs runs;
        for (int x = 0; x < int(picture.width); ++x) {
            if (picture.At(x, y) == RGB(255, 255, 255)) continue;
            if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
            else runs.push_back({x, x});
        }
        if (!runs.empty()) rows.push_back(runs);
    }
    return rows;
}

// A backslash is one thin stroke going right as it goes down; the yen sign a Japanese system draws
// for its code has two arms and crossbars.
bool LooksLikeABackslash(const std::vector<Runs>& ink) {
    if (ink.size() < 5) return false;
    for (size_t row = 0; row < ink.size(); ++row) {
        if (ink[row].size() != 1 || ink[row][0].second - ink[row][0].first > 2) return false;
        if (row > 0 && ink[row][0].first < ink[row - 1][0].first) return false;
    }
    return true;
}

// A tilde waves over more than one row; the overline a Japanese system draws for its code is flat.
bool LooksLikeATilde(const std::vector<Runs>& ink) { return ink.size() >= 2; }

// "接" crosses itself: rows with three strokes or more; the empty box of a missing glyph has two.
bool LooksLikeAKanji(const std::vector<Runs>& ink) {
    return std::any_of(ink.begin(), ink.end(), [](const Runs& runs) { return runs.size() >= 3; });
}

// The fonts the pages are drawn with: the dialogs', the boxes', the counter rows', the page
// title's, the upgrade page's grid's and the capture page's hex view's. The last two show English
// texts alone.
class TextFonts {
public:
    struct Font {
        std::string name;
        HFONT handle;
        bool japaneseToo;
    };
    explicit TextFonts(CVorel_TAP_Test3Dlg& dialog) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        LOGFONTW rows{};
        ::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof rows, &rows, 0);
        box_ = ::CreateFontIndirectW(&metrics.lfMessageFont);
        rows_ = ::CreateFontIndirectW(&rows);
        CVGCell cell;
        dialog.upgradePanel.infoGrid.GetStoredCell(-1, 0, &cell);
        const auto handle = [](CFont* font) { return font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr; };
        fonts_ = {{"dialog", reinterpret_cast<HFONT>(dialog.SendMessage(WM_GETFONT)), true},
                  {"box", box_, true},
                  {"rows", rows_, true},
                  {"title", handle(dialog.panelTitle.GetFont()), true},
                  {"grid", handle(cell.ReadFont()), false},
                  {"hex", reinterpret_cast<HFONT>(dialog.captureA.captureHexView.SendMessage(WM_GETFONT)), false}};
    }
    ~TextFonts() {
        ::DeleteObject(box_);
        ::DeleteObject(rows_);
    }
    const std::vector<Font>& All() const { return fonts_; }

private:
    HFONT box_, rows_;
    std::vector<Font> fonts_;
};

// English texts show a backslash and a tilde as written; Japanese ones draw Japanese glyphs.
void ExpectTextsDrawnAsWritten(CVorel_TAP_Test3Dlg& dialog, bool japanese) {
    const TextFonts fonts(dialog);
    for (const TextFonts::Font& font : fonts.All()) {
        SCOPED_TRACE(font.name);
        ASSERT_NE(nullptr, font.handle);
        if (japanese && !font.japaneseToo) continue;
        support::gui::SavePng(Drawn(font.handle, L"Z:\\SysLog  Size : 65~127 Byte  接続済み"),
                              support::gui::PicturePath(L"language-ink-" + std::wstring(font.name.begin(), font.name.end()) +
                                                        (japanese ? L"-japanese" : L"-english")));
        if (japanese) {
            EXPECT_TRUE(LooksLikeAKanji(InkOf(font.handle, L'接')));
        } else {
            EXPECT_TRUE(LooksLikeABackslash(InkOf(font.handle, L'\\')));
            EXPECT_TRUE(LooksLikeATilde(InkOf(font.handle, L'~')));
        }
    }
}

int AnswerDemoYes(const ShownBox& box) {
    return box.caption == L"Message" && box.text.find(L"Demo mode") != std::wstring::npos
               ? IDYES
               : BoxAnswers::DefaultAnswer(box);
}

class LanguageTest : public DialogBench {};

TEST_F(LanguageTest, SwitchingBothWaysRetextsFromTheLibrariesAndStoresTheIndexAtClose) {
    const LanguageLibrary japanese(L"LangJP.dll");
    const LanguageLibrary english(L"LangENG.dll");
    ASSERT_TRUE(japanese.Loaded());
    ASSERT_TRUE(english.Loaded());

    BoxAnswers boxes(&AnswerDemoYes);
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        ExpectTextsOf(english, dialog);
        ChooseMenuCommand(dialog, ID_LANGUAGE_JAPANESE);
        EXPECT_EQ(3, dialog.languageIndex);
        ExpectTextsOf(japanese, dialog);
        ExpectTextsDrawnAsWritten(dialog, true);
        EXPECT_EQ(static_cast<UINT>(MF_CHECKED),
                  dialog.GetMenu()->GetMenuState(ID_LANGUAGE_JAPANESE, MF_BYCOMMAND) & MF_CHECKED);
        SavePicture(dialog.GetSafeHwnd(), L"vorels-main-japanese");
        dialog.SendMessage(WM_CLOSE, 0, 0);
    });
    // The closing question in Japanese wording's caption; the index written before it was asked.
    const std::vector<ShownBox> shown = boxes.Boxes();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(L"メッセージ", shown.back().caption);
    EXPECT_EQ(japanese.Text(IDS_QUIT_QUESTION), shown.back().text);
    EXPECT_EQ("3", ReadLanguageValue());

    // The next start is in Japanese; English switches back.
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        EXPECT_EQ(3, dialog.languageIndex);
        ExpectTextsOf(japanese, dialog);
        ChooseMenuCommand(dialog, ID_LANGUAGE_ENGLISH);
        EXPECT_EQ(0, dialog.languageIndex);
        ExpectTextsOf(english, dialog);
        ExpectTextsDrawnAsWritten(dialog, false);
        dialog.SendMessage(WM_CLOSE, 0, 0);
    });
    EXPECT_EQ("0", ReadLanguageValue());
    EXPECT_EQ(L"Message", boxes.Boxes().back().caption);
}

TEST_F(LanguageTest, ClosingAnsweredNoKeepsRunningButHasStoredTheIndex) {
    WriteLanguageValue("x3", 2);  // not a digit first: English
    int quitQuestions = 0;
    BoxAnswers boxes([&quitQuestions](const ShownBox& box) {
        if (box.text.find(L"All unsaved data") == 0) return ++quitQuestions == 1 ? IDNO : IDYES;
        return AnswerDemoYes(box);
    });
    RunDialog([](CVorel_TAP_Test3Dlg& dialog) {
        EXPECT_EQ(0, dialog.languageIndex);
        dialog.SendMessage(WM_CLOSE, 0, 0);
        EXPECT_TRUE(dialog.IsWindowVisible()) << "No keeps the program running";
        EXPECT_EQ("0", ReadLanguageValue());
        dialog.SendMessage(WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(2, quitQuestions);
}

TEST_F(LanguageTest, FileExitKeepsTheLanguageChosen) {
    StartTester(1);
    BoxAnswers boxes;
    const DWORD patience = static_cast<DWORD>(support::kPatience.count());
    RunDialog([&](CVorel_TAP_Test3Dlg& dialog) {
        // Language, Japanese: the menu bar's Language opened by the real mouse, Japanese chosen
        // with the arrow keys and Return.
        dialog.SetForegroundWindow();
        CMenu* bar = dialog.GetMenu();
        const int language = CVorel_TAP_Test3Dlg::FindMenuItemByText(bar, L"Language");
        RECT item = {};
        ASSERT_TRUE(::GetMenuItemRect(dialog.GetSafeHwnd(), bar->GetSafeHmenu(), UINT(language), &item));
        support::gui::RealClick(POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
        for (WORD vk : {WORD(VK_DOWN), WORD(VK_DOWN), WORD(VK_RETURN)}) support::gui::RealKeyTap(vk);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return dialog.languageIndex == 3; }, patience));
        EXPECT_EQ("0", ReadLanguageValue()) << "kept when the program ends, not before";

        // File > Exit by the keyboard (F10 to File, Down to Exit, Return), the question answered Yes.
        for (WORD vk : {WORD(VK_F10), WORD(VK_DOWN), WORD(VK_RETURN)}) support::gui::RealKeyTap(vk);
        ASSERT_TRUE(support::gui::PumpUntil([&] { return !dialog.ContinueModal(); }, patience));
    });
    EXPECT_EQ(1u, boxes.Boxes().size()) << "the quit question";
    EXPECT_EQ("3", ReadLanguageValue());
}

}  // namespace
