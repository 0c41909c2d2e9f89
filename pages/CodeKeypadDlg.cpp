/*
 * Filters the product table by a typed prefix and feeds the matches to a virtual list. On-screen
 * keys don't change the text themselves: they post WM_CHAR to the edit, whose EN_CHANGE then runs
 * OnTextChanged, so clicked and typed characters take the same path. Match keeps row numbers only,
 * and the list asks for each line through LVN_GETDISPINFO when it draws it.
 */
#include "pages/CodeKeypadDlg.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "pages/QuoteResource.h"
#include "session/ProductTable.h"

namespace
{
// Shared by every FormatLine call, so a returned line is good only until the next call.
char g_szLine[64];

// The character of an on-screen key, 0 for another control.
UINT KeyChar(UINT id)
{
    if (id >= IDC_KEYPAD_0 && id <= IDC_KEYPAD_0 + 9)
        return '0' + (id - IDC_KEYPAD_0);
    if (id == IDC_KEYPAD_A)
        return 'A';
    // These ids run from B to J: 1558 gives 'B' + 2 = 'D'.
    if (id >= 1556 && id <= 1564)
        return 'B' + (id - 1556);
    // K to Z. The id 1565 lies between the two letter ranges and yields 0, so it isn't taken for a
    // key.
    if (id >= 1566 && id <= 1581)
        return 'K' + (id - 1566);
    return 0;
}

bool BeginsWith(const CString& value, const char* text, size_t n)
{
    return (size_t)value.GetLength() >= n && strncasecmp(value, text, n) == 0;
}
} // namespace

CCodeKeypadDlg::CCodeKeypadDlg(CWnd* parent) : CFlexDialog(IDD_CODEKEYPAD, parent) {}

CCodeKeypadDlg::~CCodeKeypadDlg() = default;

void CCodeKeypadDlg::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_KEYPAD_EDIT, m_strText);
}

BOOL CCodeKeypadDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    if (CListCtrl* list = (CListCtrl*)GetDlgItem(IDC_KEYPAD_LIST))
    {
        CRect r;
        list->GetClientRect(&r);
        list->InsertColumn(0, "", LVCFMT_LEFT, r.Width());
    }
    // Run once by hand, so the list is filled for the starting text before any EN_CHANGE arrives.
    OnTextChanged();
    return TRUE;
}

void CCodeKeypadDlg::Match(const char* text)
{
    m_matches.clear();
    // A null text counts as empty and so matches every row.
    const size_t n = text ? std::strlen(text) : 0;
    for (int i = 0; i < g_recProducts.GetCount(); ++i)
        if (n == 0 || BeginsWith(g_recProducts.Get(2007, i), text, n) ||
            BeginsWith(g_recProducts.Get(643, i), text, n))
            m_matches.push_back(i);
}

const char* CCodeKeypadDlg::FormatLine(int row)
{
    int n = std::snprintf(g_szLine, sizeof g_szLine, "%-6s %s %4s", (const char*)g_recProducts.Get(2007, row),
                          (const char*)g_recProducts.Get(2010, row), (const char*)g_recProducts.Get(643, row));
    // snprintf returns the length the whole line would have had, so 64 or more means that only 63
    // bytes were kept.
    if (n >= (int)sizeof g_szLine)
    {
        // Cut short: never end on the first byte of a double-byte character.
        for (size_t i = 0; g_szLine[i]; ++i)
            if (IsDBCSLeadByte((BYTE)g_szLine[i]))
            {
                if (!g_szLine[i + 1])
                {
                    g_szLine[i] = 0;
                    break;
                }
                // Step over the trail byte. It may have a value that also passes as a lead byte,
                // which is why the scan goes from the start in whole characters instead of testing
                // the last byte alone.
                ++i;
            }
    }
    return g_szLine;
}

void CCodeKeypadDlg::OnTextChanged()
{
    UpdateData(TRUE);
    Match(m_strText);
    CListCtrl* list = (CListCtrl*)GetDlgItem(IDC_KEYPAD_LIST);
    if (!list)
        return;
    // Only the count is given to the list; the text of a row is fetched later in OnNotify.
    list->SetItemCountEx((int)m_matches.size());
    if (!m_matches.empty())
        list->SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
}

void CCodeKeypadDlg::PostCharToEdit(UINT ch)
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_KEYPAD_EDIT);
    if (!edit)
        return;
    // Letters have the virtual-key code of their capital, so 'a' (97) is looked up as 65. This
    // affects the scan code only; the character is posted as it came.
    UINT vk = ch == 8 ? VK_BACK : (UINT)(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    UINT scan = ::MapVirtualKey(vk, 0);
    ::PostMessage(edit, WM_CHAR, ch, (LPARAM)(1 | ((scan & 0xFF) << 16)));
}

BOOL CCodeKeypadDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_KEYPAD_EDIT && code == EN_CHANGE)
    {
        OnTextChanged();
        return TRUE;
    }
    if (id == IDC_KEYPAD_BACK && code == BN_CLICKED)
    {
        PostCharToEdit(8);
        return TRUE;
    }
    if (UINT ch = KeyChar(id); ch && code == BN_CLICKED)
    {
        PostCharToEdit(ch);
        return TRUE;
    }
    return CFlexDialog::OnCommand(wParam, lParam);
}

BOOL CCodeKeypadDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    if (nm && nm->idFrom == IDC_KEYPAD_LIST)
    {
        if (nm->code == LVN_GETDISPINFO)
        {
            NMLVDISPINFO* info = (NMLVDISPINFO*)lParam;
            int item = info->item.iItem;
            // The index is checked against the current matches, since it is used directly as a
            // subscript.
            if ((info->item.mask & LVIF_TEXT) && item >= 0 && item < (int)m_matches.size())
                info->item.pszText = (LPSTR)FormatLine(m_matches[item]);
            *result = 0;
            return TRUE;
        }
        if (nm->code == NM_DBLCLK)
        {
            // Posted, not sent, so the dialog handles IDOK after this notification has returned to
            // the list.
            PostMessage(WM_COMMAND, IDOK);
            *result = 0;
            return TRUE;
        }
    }
    return CFlexDialog::OnNotify(wParam, lParam, result);
}

LRESULT CCodeKeypadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    // A character that reaches the dialog itself is passed on to the edit, which also gets the
    // focus for the ones that follow.
    case WM_CHAR:
        PostCharToEdit((UINT)wParam);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_KEYPAD_EDIT));
        return 0;
    case WM_DESTROY:
        m_matches.clear();
        m_matches.shrink_to_fit();
        break;
    default:
        break;
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}
