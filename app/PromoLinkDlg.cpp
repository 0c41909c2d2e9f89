/*
 * Builds a customer's promotion link and lets the user copy it. The exchange shows m_strLink in
 * the edit; copying reads the edit itself, so what the user typed there is copied too.
 */
#include "app/PromoLinkDlg.h"

#include <cstring>

#include "app/SettingsResource.h"
#include "records/Configure.h"

namespace
{
// The exchange's account-opening page, unless the profile names another.
const char kDefaultPromoAddress[] = "https://kaihu.example.com/open.html";
} // namespace

CPromoLinkDlg::CPromoLinkDlg(CWnd* parent) : CDialog(IDD_PROMOLINK, parent) {}

CString CPromoLinkDlg::BuildLink(const char* customerNo)
{
    CString link = ReadConfigure("SYSTEM", "PROMOURL", kDefaultPromoAddress);
    // A blank at the end of the profile's address would otherwise stand inside the link, before
    // "?khh=".
    link.Trim();
    link += "?khh=";
    link += customerNo;
    return link;
}

void CPromoLinkDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_PROMO_LINK, m_strLink);
    DDV_MaxChars(dx, m_strLink, 200);
}

BOOL CPromoLinkDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    if (LOWORD(wp) == IDC_PROMO_COPY && HIWORD(wp) == BN_CLICKED)
    {
        OnCopy();
        return TRUE;
    }
    return CDialog::OnCommand(wp, lp);
}

void CPromoLinkDlg::OnCopy()
{
    CString text;
    GetDlgItemText(IDC_PROMO_LINK, text);
    // Held open by another program: nothing changes and nothing is said.
    if (!OpenClipboard())
        return;
    EmptyClipboard();
    // One byte more than the text, as CF_TEXT data ends with a null.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.GetLength() + 1);
    if (block)
    {
        char* p = (char*)GlobalLock(block);
        memcpy(p, (const char*)text, text.GetLength() + 1);
        GlobalUnlock(block);
        // Once this succeeds the system owns the block; it is freed here only on failure.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    CloseClipboard();
}
