/*
 * Runs a modal on-screen keyboard whose key clicks are posted as WM_CHAR messages to a target
 * window. OnInitDialog builds five zero-ended id rows in m_rows, shuffles the digits of the
 * second, and places the rows one below the other, each from the measured place of the one above.
 * A character click takes its character from the caption of the focused button, so caps lock works
 * by rewriting captions. The target has to be set before DoModal, because opening places the
 * keyboard under it and empties its text.
 */
#include "controls/SecureKeyboardDlg.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

namespace
{
// Rows by control id, left to right; row 2's digits are shuffled at opening.
const UINT kRow1[] = {1055, 1056, 1057, 1058, 1059,
                      1060, 1061, 1062, 1063, 1064,
                      1065, 1066, 1067, 1068, IDC_KEY_BACKSPACE,
                      0};
const UINT kRow3[] = {1018, 1019, 1020, 1021, 1022,
                      1023, 1024, 1025, 1026, 1027,
                      1047, 1048, 1069, 1070, IDC_KEY_CAPSLOCK,
                      0};
const UINT kRow4[] = {1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035,
                      1036, 1050, 1051, 1071, 1072, IDOK, 0};
// IDOK ends both this row and kRow4: the one button is placed in each row in turn and then
// stretched over both. Backspace does the same for the first two rows.
const UINT kRow5[] = {1037, 1038, 1039, 1040, 1041, 1042, 1043, 1052,
                      1053, 1054, 1073, 1074, 1075, IDOK, 0};

// Gives the control's place in the dialog's client coordinates, or an all-zero rectangle when the
// id has no control.
RECT ItemRect(HWND dlg, UINT id)
{
    RECT r{};
    HWND h = ::GetDlgItem(dlg, (int)id);
    if (h)
    {
        ::GetWindowRect(h, &r);
        ::MapWindowPoints(nullptr, dlg, (LPPOINT)&r, 2);
    }
    return r;
}

void MoveItem(HWND dlg, UINT id, const RECT& r)
{
    if (HWND h = ::GetDlgItem(dlg, (int)id))
        ::MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
}
} // namespace

BEGIN_MESSAGE_MAP(CSecureKeyboardDlg, CFlexDialog)
ON_BN_CLICKED(IDC_KEY_BACKSPACE, OnBackspace)
ON_BN_CLICKED(IDC_KEY_CAPSLOCK, OnCapsLock)
ON_CONTROL_RANGE(BN_CLICKED, IDC_KEY_FIRST, IDC_KEY_LAST, OnCharKey)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSecureKeyboardDlg::CSecureKeyboardDlg(CWnd* parent)
    : CFlexDialog(IDD_SECURE_KEYBOARD, parent), m_hSavedResource(AfxGetResourceHandle())
{
    // Template and pictures come from the library, not from the program.
    AfxSetResourceHandle(ControlsModule());
}

CSecureKeyboardDlg::~CSecureKeyboardDlg()
{
    // A dialog never shown gives the resource source back here.
    if (AfxGetResourceHandle() == ControlsModule() && m_hSavedResource != ControlsModule())
        AfxSetResourceHandle(m_hSavedResource);
}

void CSecureKeyboardDlg::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    // The ids 1008 to 1075 map to m_keys[0] to m_keys[67], so m_keys[0] to m_keys[9] are the digit
    // keys that ShuffleDigits works on.
    for (int i = 0; i < 68; ++i)
        DDX_Control(dx, IDC_KEY_FIRST + i, m_keys[i]);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDC_KEY_BACKSPACE, m_backspace);
    DDX_Control(dx, IDC_KEY_CAPSLOCK, m_caps);
}

// Swaps each position j with one at or after it, using the same t throughout, so the order depends
// on tickCount / 10 alone. For a tick count of 120, t is 12: position 0 swaps with 12 % 10 = 2,
// then position 1 with 1 + 12 % 9 = 4. The divisor ends at 1 and never reaches zero.
void CSecureKeyboardDlg::ShuffleDigits(DWORD tickCount, UINT digits[10])
{
    for (int j = 0; j < 10; ++j)
        digits[j] = IDC_KEY_FIRST + j;
    DWORD t = tickCount / 10;
    for (int j = 0; j < 10; ++j)
    {
        int k = j + (int)(t % (DWORD)(10 - j));
        if (k != j)
        {
            UINT s = digits[j];
            digits[j] = digits[k];
            digits[k] = s;
        }
    }
}

BOOL CSecureKeyboardDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    // 1. The rows.
    const UINT* fixed[5] = {kRow1, nullptr, kRow3, kRow4, kRow5};
    // The null entry leaves row 2 to the next step. The ending 0 is not copied; it comes from
    // m_rows being zero-initialized.
    for (int r = 0; r < 5; ++r)
        if (fixed[r])
            for (int i = 0; fixed[r][i]; ++i)
                m_rows[r][i] = fixed[r][i];
    // 2. Row 2: grave accent, the ten digits in the shuffled order, - = \ and backspace.
    UINT digits[10];
    ShuffleDigits(GetTickCount(), digits);
    int n = 0;
    m_rows[1][n++] = 1044;
    for (UINT d : digits)
        m_rows[1][n++] = d;
    for (UINT id : {1045u, 1046u, 1049u, (UINT)IDC_KEY_BACKSPACE})
        m_rows[1][n++] = id;
    m_rows[1][n] = 0;
    for (int j = 0; j < 10; ++j)
        m_keys[j].SetFrameTemplateIndex(1); // the digits stand out
    // 3. Frame merging: each row one strip with rounded ends.
    for (auto& row : m_rows)
    {
        int count = 0;
        while (row[count])
            ++count;
        for (int i = 0; i < count; ++i)
        {
            // Only buttons already attached to a CFlexButton are found; any other id gives null
            // and is skipped.
            CFlexButton* b = dynamic_cast<CFlexButton*>(
                CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, (int)row[i])));
            // Backspace and IDOK are visited twice, but each is last in both of its rows and so
            // gets the same value both times.
            if (b)
                b->SetFrameMerge(i == 0 ? 0x400 : (i == count - 1 ? 0x100 : 0x500));
        }
    }
    // 4. Layout: rows overlap their neighbours by one pixel.
    int left = INT32_MAX, top = INT32_MAX;
    for (const UINT* p = m_rows[0]; *p; ++p)
    {
        RECT r = ItemRect(m_hWnd, *p);
        left = std::min(left, (int)r.left);
        top = std::min(top, (int)r.top);
    }
    SetDlgItemPlace(m_rows[0], 0, -1, left, top);
    // Backspace has to be measured before row 2 is placed, because placing that row moves it. With
    // row 1 at 10 to 40 and row 2 at 41 to 71, the button is then stretched from 10 to 71.
    RECT back1 = ItemRect(m_hWnd, IDC_KEY_BACKSPACE);
    SetDlgItemPlace(m_rows[1], 0, -1, left, back1.bottom + 1);
    RECT back2 = ItemRect(m_hWnd, IDC_KEY_BACKSPACE);
    MoveItem(m_hWnd, IDC_KEY_BACKSPACE, RECT{back2.left, back1.top, back2.right, back2.bottom});
    RECT back = ItemRect(m_hWnd, IDC_KEY_BACKSPACE);
    SetDlgItemPlace(m_rows[2], 0, -1, left, back.bottom + 1);
    RECT caps = ItemRect(m_hWnd, IDC_KEY_CAPSLOCK);
    SetDlgItemPlace(m_rows[3], 0, -1, left, caps.bottom + 1);
    // Measured before row 5 takes the button along; its top is needed for the stretch over both
    // rows.
    RECT ok4 = ItemRect(m_hWnd, IDOK);
    SetDlgItemPlace(m_rows[4], 0, -1, left, ok4.bottom + 1);
    RECT ok5 = ItemRect(m_hWnd, IDOK);
    // The right edge comes from caps lock, so the stretched button ends flush with the row above
    // it.
    MoveItem(m_hWnd, IDOK, RECT{ok5.left, ok4.top, caps.right, ok5.bottom});
    // 5. Under the target, its text emptied.
    if (m_hTarget && ::IsWindow(m_hTarget))
    {
        ::SetWindowText(m_hTarget, "");
        RECT t, me;
        ::GetWindowRect(m_hTarget, &t);
        GetWindowRect(&me);
        ::SetWindowPos(m_hWnd, nullptr, t.left, t.bottom + 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

// Does nothing without a target. The low word of lParam is a repeat count of 1 and the scan code
// starts at bit 16, so backspace with scan code 0x0E gives 0x000E0001.
void CSecureKeyboardDlg::PostToTarget(UINT ch)
{
    if (!m_hTarget)
        return;
    // The scan code of the character taken as a virtual-key code.
    UINT scan = MapVirtualKey(ch, MAPVK_VK_TO_VSC);
    ::PostMessage(m_hTarget, WM_CHAR, ch, (LPARAM)(1 | (scan << 16)));
}

// Relies on the clicked button holding the focus and ignores the id. Only the first byte of the
// caption is posted, and the unsigned cast keeps a byte of 0x80 or more from being sign-extended.
void CSecureKeyboardDlg::OnCharKey(UINT)
{
    HWND focus = ::GetFocus();
    if (!focus || !m_hTarget)
        return;
    char caption[32] = "";
    ::GetWindowText(focus, caption, sizeof caption);
    if (caption[0])
        PostToTarget((unsigned char)caption[0]);
}

void CSecureKeyboardDlg::OnBackspace()
{
    // VK_BACK is 8, which is also the backspace character code, so it can go out as WM_CHAR.
    PostToTarget(VK_BACK);
}

void CSecureKeyboardDlg::OnCapsLock()
{
    m_bCapsLock = !m_bCapsLock;
    m_caps.SendMessage(BM_SETCHECK, m_bCapsLock ? BST_CHECKED : BST_UNCHECKED);
    // These 26 ids are the leading keys of rows 3 to 5 (10, 9 and 7 of them). OnCharKey reads the
    // captions, so the new case applies from the next click.
    for (UINT id = 1018; id <= 1043; ++id)
    {
        HWND h = ::GetDlgItem(m_hWnd, (int)id);
        if (!h)
            continue;
        char caption[32] = "";
        ::GetWindowText(h, caption, sizeof caption);
        for (char* p = caption; *p; ++p)
            if ((unsigned char)*p < 0x80)
                *p = (char)(m_bCapsLock ? toupper((unsigned char)*p) : tolower((unsigned char)*p));
        ::SetWindowText(h, caption);
    }
}

void CSecureKeyboardDlg::OnOK()
{
    // The target keeps what was typed, unlike in OnCancel.
    EndDialog(IDOK);
}

void CSecureKeyboardDlg::OnCancel()
{
    // A password is typed wholly on the keyboard or not at all.
    if (m_hTarget && ::IsWindow(m_hTarget))
        ::SetWindowText(m_hTarget, "");
    EndDialog(IDCANCEL);
}

void CSecureKeyboardDlg::OnDestroy()
{
    CFlexDialog::OnDestroy();
    AfxSetResourceHandle(m_hSavedResource);
}

// Returns once the keyboard is closed. The result of DoModal is dropped, so the caller has just
// the target's text to go by.
void FlexSecureKeyboard(HWND target, int, int)
{
    CSecureKeyboardDlg dlg(nullptr);
    dlg.SetTarget(target);
    dlg.DoModal();
}
