/*
 * Shows the certificates of one holding in a modal dialog. OnInitDialog binds the empty table to
 * the grid and then runs Query, which waits for the answer, so the rows are in place before the
 * dialog is first used. A double click maps the focused row to its record, builds an address from
 * the server's prefix and that record, and hands it to the shell.
 */
#include "pages/HoldingDetailDlg.h"

#include <cstring>

#include "pages/QueryResource.h"
#include "platform/core/Shell.h"
#include "session/FixRequest.h"
#include "session/PageRegistry.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"

namespace
{
const tagFIXHEADERINFO kColumns[] = {
    {605, "客户号", "C16", 0},   {2012, "产品账号", "C10", 0}, {2007, "产品代码", "C8", 0},
    {2010, "产品名称", "C8", 0}, {725, "证书编号", "C20", 0},  {812, "登记日期", "N8", 0},
    {100, "color", "N1", 0},     {9001, "ID", "C32", 0},       {0, "", "", 0},
};

// Every byte but the unreserved ones of an address (letters, digits and
// "-._~") as '%' and two upper-case hex digits.
CString PercentEncode(const char* text)
{
    static const char hex[] = "0123456789ABCDEF";
    CString out;
    // Reading the bytes as unsigned keeps the table index between 0 and 15 for bytes above 127
    // too: 0xB9 gives hex[11] and hex[9], written as "%B9".
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
    {
        // strchr also finds the terminating zero of its list, but the loop ends before such a byte
        // gets here.
        if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ||
            strchr("-._~", *p))
            out += (char)*p;
        else
        {
            out += '%';
            out += hex[*p >> 4];
            out += hex[*p & 15];
        }
    }
    return out;
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}
} // namespace

CHoldingDetailDlg::CHoldingDetailDlg(CWnd* parent) : CFlexDialog(IDD_HOLDINGDETAIL, parent) {}

CHoldingDetailDlg::~CHoldingDetailDlg() = default;

CString CHoldingDetailDlg::BuildCertificateUrl(const char* prefix, const char* code, const char* certificate)
{
    if (!prefix || !code || !certificate || !*code || !*certificate)
        return CString();
    // Only web addresses are opened; the server's prefix names the site and
    // the codes are data inside its path.
    if (!StartsWithNoCase(prefix, "http://") && !StartsWithNoCase(prefix, "https://"))
        return CString();
    // The two parts are joined without a separator: code "A1" and certificate "7/8" add
    // "A17%2F8.html". Since the slash is encoded, a code cannot add a level to the path.
    CString url = prefix;
    url += PercentEncode(code);
    url += PercentEncode(certificate);
    url += ".html";
    return url;
}

void CHoldingDetailDlg::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HOLDINGDETAIL_GRID, m_grid);
}

BOOL CHoldingDetailDlg::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    RegisterPageWnd(m_hWnd);
    SetItemAlign(IDC_HOLDINGDETAIL_GRID, 12);
    m_record.Create(kColumns);
    m_grid.SetRecord(&m_record, nullptr, 0, 0);
    Query();
    return TRUE;
}

void CHoldingDetailDlg::Query()
{
    CFixRequest* request = CFixRequest::Create(g_pSession);
    request->SetFunction(306130);
    // If any field cannot be set nothing is sent and the grid stays empty, but the request is
    // still released below.
    if (request->SetString(605, m_strCustomer) && request->SetString(2012, m_strAccount) &&
        request->SetString(2007, m_strCode) && request->SetLong(9108, 0))
    {
        request->SendAndWait();
        while (request->NextRow())
        {
            if (request->GetLong(507) < 0)
                continue;
            // The new record must exist before the copy, so that each row lands in a record of its
            // own.
            m_record.GetMemRecord()->Append();
            request->CopyRowTo(&m_record);
        }
    }
    CFixRequest::Release(request);
    m_grid.Refresh();
}

void CHoldingDetailDlg::OpenFocusedCertificate()
{
    int row = m_grid.GetActiveItem();
    int recno = row >= 0 ? m_grid.GetMapRecno(row) : -1;
    if (recno < 0 || recno >= m_record.GetCount())
        return;
    CString url = BuildCertificateUrl(g_strParam0653, m_record.Get(2007, recno), m_record.Get(725, recno));
    // An empty address, as for a record without a certificate number, opens nothing.
    if (!url.IsEmpty())
        ShellExecute(m_hWnd, "open", url, nullptr, nullptr, SW_SHOW);
}

BOOL CHoldingDetailDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lParam;
    if (nm && nm->idFrom == IDC_HOLDINGDETAIL_GRID && nm->code == NM_DBLCLK)
        OpenFocusedCertificate();
    return CFlexDialog::OnNotify(wParam, lParam, result);
}

LRESULT CHoldingDetailDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        UnregisterPageWnd(m_hWnd);
        // The grid is declared before the record and so is destroyed after it; letting go here
        // keeps it from holding a pointer to a record that is gone.
        m_grid.SetRecord(nullptr, nullptr);
    }
    return CFlexDialog::WindowProc(message, wParam, lParam);
}
