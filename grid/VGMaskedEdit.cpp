#include "VGMaskedEdit.h"

#include "VGCtrl.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

IMPLEMENT_DYNAMIC(CVGMaskedEdit, CVGEditBase)

BEGIN_MESSAGE_MAP(CVGMaskedEdit, CVGEditBase)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_CHAR()
END_MESSAGE_MAP()

namespace {

constexpr wchar_t kMaskCharacters[] = L"09#L?Aa&C";

bool IsMaskCharacter(wchar_t c)
{
    return c != 0 && std::wcschr(kMaskCharacters, c) != nullptr;
}

bool Printable(wchar_t c)
{
    return std::iswprint(c) != 0;
}

// Sets a flag for the lifetime of the object.
class Raised {
public:
    explicit Raised(int& flag) : m_flag(flag) { m_flag = 1; }
    ~Raised() { m_flag = 0; }
    Raised(const Raised&) = delete;
    Raised& operator=(const Raised&) = delete;

private:
    int& m_flag;
};

}  // namespace

bool VGMask::BuildTemplates(LPCWSTR mask, CString* positions, CString* literals)
{
    positions->Empty();
    literals->Empty();
    if (!mask || !*mask)
        return false;
    for (const wchar_t* p = mask; *p; ++p) {
        if (*p == L'\\' && p[1]) {
            ++p;
            *positions += kMaskMarker;
            *literals += *p;
        } else if (IsMaskCharacter(*p)) {
            *positions += *p;
            *literals += kMaskMarker;
        } else {
            *positions += kMaskMarker;
            *literals += *p;
        }
    }
    return true;
}

bool VGMask::Accepts(wchar_t rule, wchar_t c)
{
    const bool digit = c >= L'0' && c <= L'9';
    const bool letter = std::iswalpha(c) != 0;
    const bool space = c == L' ';
    switch (rule) {
    case L'0': return digit;
    case L'9': return digit || space;
    case L'#': return digit || space || c == L'+' || c == L'-';
    case L'L': return letter;
    case L'?': return letter || space;
    case L'A': return letter || digit;
    case L'a': return letter || digit || space;
    case L'&':
    case L'C': return Printable(c);
    default: return true;
    }
}

CString VGMask::Conform(const CString& text, const CString& positions, const CString& literals)
{
    CString result;
    int j = 0;
    for (int i = 0; i < text.GetLength() && j < positions.GetLength();) {
        if (positions[j] == kMaskMarker) {
            // A text that holds the literal where it stands (a formatted one) keeps it once.
            if (text[i] == literals[j])
                ++i;
            result += literals[j];
            ++j;
            continue;
        }
        if (Accepts(positions[j], text[i])) {
            result += text[i];
            ++j;
        }
        ++i;
    }
    return result;
}

BOOL CVGMaskedEdit::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= ES_AUTOHSCROLL;
    return CVGEditBase::PreCreateWindow(cs);
}

void CVGMaskedEdit::SetMask(LPCWSTR mask)
{
    m_maskText = mask ? mask : L"";
    m_maskOn = VGMask::BuildTemplates(mask, &m_positions, &m_literals) ? 1 : 0;
    if (!m_maskOn)
        return;
    if (m_hWnd)
        SetLimitText(static_cast<UINT>(m_maskText.GetLength()));
    ConformToMask();
}

void CVGMaskedEdit::ConformToMask()
{
    if (!m_maskOn || m_internalChange || !m_hWnd)
        return;
    int start = 0, end = 0;
    GetSel(start, end);
    CString text;
    GetWindowText(text);
    const CString conformed = VGMask::Conform(text, m_positions, m_literals);
    Raised internal(m_internalChange);
    SetWindowText(conformed);
    SetSel(start, end);
}

void CVGMaskedEdit::OnSetFocus(CWnd*)
{
    CVGCell* cell = EditedCell();
    SetMask(cell && cell->HasProperty(VGCELL_MASK) ? cell->ReadMask() : nullptr);
    SetSel(0, -1);
    Default();
}

void CVGMaskedEdit::OnKillFocus(CWnd*)
{
    // Every change is conformed as it is made; a text a program put in meanwhile is conformed here.
    ConformToMask();
    Default();
    SetLimitText(0);
}

LRESULT CVGMaskedEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_maskOn && !m_internalChange) {
        switch (message) {
        case WM_PASTE:
            PasteConformed();
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_INSERT && ::GetKeyState(VK_SHIFT) < 0 && ::GetKeyState(VK_CONTROL) >= 0) {
                PasteConformed();
                return 0;
            }
            if (wParam == VK_DELETE)
                return ConformedChange(message, wParam, lParam);
            break;
        // Backspace and typing over a selection come as characters; the edit control's own menu
        // pastes, cuts and undoes past this window procedure.
        case WM_CHAR:
        case WM_CUT:
        case WM_CLEAR:
        case WM_UNDO:
        case EM_UNDO:
        case WM_CONTEXTMENU:
            return ConformedChange(message, wParam, lParam);
        default:
            break;
        }
    }
    return CVGEditBase::WindowProc(message, wParam, lParam);
}

LRESULT CVGMaskedEdit::ConformedChange(UINT message, WPARAM wParam, LPARAM lParam)
{
    CString before;
    GetWindowText(before);
    int start = 0, end = 0;
    GetSel(start, end);
    const LRESULT result = CVGEditBase::WindowProc(message, wParam, lParam);
    if (!m_hWnd || m_internalChange)
        return result;
    CString after;
    GetWindowText(after);
    if (after == before)
        return result;
    // A deletion moves what follows onto positions of other rules: what is shown is conformed at
    // once, so that it is what the edit stores. A character typed over a selection is one change
    // too, undone whole.
    const CString conformed = VGMask::Conform(after, m_positions, m_literals);
    if (conformed == after && !(message == WM_CHAR && start != end))
        return result;
    int caret = 0;
    GetSel(start, caret);
    ReplaceWholeText(before, conformed,
                     std::min(VGMask::Conform(after.Left(caret), m_positions, m_literals).GetLength(),
                              conformed.GetLength()));
    return result;
}

// Replaces the text as one step that Undo takes back to `before`; SetWindowText alone would empty
// the undo buffer.
void CVGMaskedEdit::ReplaceWholeText(const CString& before, const CString& text, int caret)
{
    Raised internal(m_internalChange);
    SetWindowText(before);
    SetSel(0, -1);
    ReplaceSel(text, TRUE);
    SetSel(caret, caret);
}

void CVGMaskedEdit::PasteConformed()
{
    if (GetStyle() & ES_READONLY)
        return;
    CString pasted;
    if (!::OpenClipboard(m_hWnd))
        return;
    bool holdsText = false;
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
            pasted = text;
            holdsText = true;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    // A clipboard without text (a picture, nothing) leaves the editor as it is.
    if (!holdsText)
        return;
    int start = 0, end = 0;
    GetSel(start, end);
    CString text;
    GetWindowText(text);
    const CString head = text.Left(start) + pasted;
    const CString conformed = VGMask::Conform(head + text.Mid(end), m_positions, m_literals);
    const int caret = std::min(VGMask::Conform(head, m_positions, m_literals).GetLength(), conformed.GetLength());
    ReplaceWholeText(text, conformed, caret);
}

void CVGMaskedEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const LPARAM flags = MAKELPARAM(nRepCnt, nFlags);
    // The edit-key hooks have had this character already (the shared key handling asks them once).
    if (m_internalChange || CheckMaskedChar(static_cast<wchar_t>(nChar)))
        DefWindowProc(WM_CHAR, nChar, flags);
}

bool CVGMaskedEdit::CheckMaskedChar(wchar_t character)
{
    if (!m_maskOn || !Printable(character))
        return true;
    int start = 0, end = 0;
    GetSel(start, end);
    // A character typed over a selection takes the selection's place only.
    const bool selected = start != end;
    if (selected) {
        Raised internal(m_internalChange);
        ReplaceSel(L"");
    }
    GetSel(start, end);
    int caret = end;
    if (caret >= m_positions.GetLength())
        return false;
    const int length = GetWindowTextLength();
    if (m_literals[caret] != kMaskMarker && character == m_literals[caret]) {
        // The literal itself typed where it stands: it is put in or stepped over, once.
        if (caret < length) {
            SetSel(caret + 1, caret + 1);
            return false;
        }
        return true;
    }
    if (caret < length && m_literals[caret] != kMaskMarker) {
        // Inside the text the literals stand there already: the caret steps over them.
        while (caret < length && caret < m_positions.GetLength() && m_literals[caret] != kMaskMarker)
            ++caret;
        SetSel(caret, caret);
        if (caret >= m_positions.GetLength())
            return false;
    } else if (m_literals[caret] != kMaskMarker) {
        // At the end of the text the literals before the next input position are put in first,
        // all of them.
        Raised internal(m_internalChange);
        while (caret < m_positions.GetLength() && m_literals[caret] != kMaskMarker) {
            if (character == m_literals[caret])
                return true;
            DefWindowProc(WM_CHAR, m_literals[caret], 1);
            GetSel(start, end);
            if (end != caret + 1)
                return false;
            caret = end;
        }
    }
    if (caret >= m_positions.GetLength())
        return true;
    if (!VGMask::Accepts(m_positions[caret], character))
        return false;
    // Inside the text the character takes the place of the one at the caret.
    if (caret < length && !selected)
        SetSel(caret, caret + 1);
    return true;
}
