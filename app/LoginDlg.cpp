/*
 * Logs a customer in while the network work runs on a worker thread. OnOK checks the input, copies
 * it into an Attempt and starts RunAttempt, which connects, verifies the customer, fills the
 * account and reference tables and posts WM_DATA_CHANGED. WindowProc passes that to OnResult,
 * which closes the dialog or shows the error. The worker replaces and uses g_pSession, so
 * JoinWorker must come before another attempt starts. Cancel during an attempt does not wait: it
 * marks the attempt abandoned and breaks its link, and the join follows later.
 */
#include "app/LoginDlg.h"

#include <cstdlib>
#include <cstring>

#include "app/AppResource.h"
#include "app/LoginProgressDlg.h"
#include "app/ServerListDlg.h"
#include "app/SpeedTestDlg.h"
#include "platform/core/SecureZero.h"
#include "platform/core/Shell.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/ConnectSession.h"
#include "session/LinkInterrupter.h"
#include "session/PasswordTransport.h"
#include "session/ProductTable.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/ServerList.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"

namespace
{
const char* const kTitle = "交易登录";
const char* const kIdCardFailed = "身份证验证失败，请使用交易所客户号登陆！";


// Closes and deletes the session; one attached to the attempt's
// interrupter is detached from it first.
void CloseSession(CLinkInterrupter* interrupter = nullptr)
{
    if (g_pSession)
    {
        // Detaching comes before the delete, because Cancel may interrupt from the UI thread at
        // the same moment and must not reach a deleted session.
        if (interrupter)
            interrupter->Detach(g_pSession);
        g_pSession->Close();
        delete g_pSession;
        g_pSession = nullptr;
    }
}

// When [SYSTEM] UseRegistryProfile is set the private store is the
// registry key of the program, else the per-user INI file.
void SelectProfileStorage(const char* customerNo)
{
    if (ReadConfigure("SYSTEM", "UseRegistryProfile", TRUE))
        SetPrivateRegistryKey("TRELM2 Securities Trade");
    else
        SetPrivateProfileName(GetUserProfilePath(customerNo));
}
} // namespace

// What one login attempt works with, copied on the UI thread so that the worker does not depend on
// dialog fields that may change meanwhile. The worker thread owns it and deletes it when
// RunAttempt returns.
struct CLoginDlg::Attempt
{
    std::shared_ptr<std::atomic<bool>> abandon;
    // Cancel breaks the attempt's waits through it.
    std::shared_ptr<CLinkInterrupter> interrupter;
    HWND dialog = nullptr;
    HWND progress = nullptr;
    CString addressList;
    CString serverName;
    int selected = -1;
    char customerNo[32] = {};
    char password[88] = {};
    int mode = 0;
    WPARAM serial = 0;
    // Wipes the password on every way out, including the early return of OnOK when the conversion
    // failed.
    ~Attempt() { SecureZeroMemory(password, sizeof password); }
};

CLoginDlg::CLoginDlg(CWnd* parent) : CDialog(IDD_LOGIN, parent) {}

CLoginDlg::~CLoginDlg()
{
    JoinWorker();
    SecureZeroMemory(m_szPassword, sizeof m_szPassword);
}

// Blocks until the worker has ended and does nothing if none was started. A std::thread that is
// still joinable must not be assigned to or destroyed, since that terminates the program.
// RunAttempt reports with PostMessage, so its reports do not wait for the thread blocked here.
void CLoginDlg::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

// Pads with zeros between prefix and account to 12 characters: prefix "8888" and account "12345"
// need 12 - 4 - 5 = 3 zeros and give "888800012345". If both together exceed 12, the account is
// used alone, cut to 31 characters, which lets a long identity card number through unchanged.
CString CLoginDlg::BuildCustomerNumber(const char* prefix, const char* account)
{
    size_t p = strlen(prefix), a = strlen(account);
    if (p + a > 12)
        return CString(account).Left(31);
    CString number(prefix);
    number += CString('0', (int)(12 - p - a));
    number += account;
    return number;
}

void CLoginDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_LOGIN_CAPTCHA_PICTURE, m_captcha);
    DDX_Control(dx, IDC_LOGIN_CAPTCHA_INPUT, m_captchaInput);
    DDX_Control(dx, IDC_LOGIN_SPEEDTEST, m_speedTest);
    DDX_Control(dx, IDC_LOGIN_PASSWORD, m_password);
    DDX_Control(dx, IDC_LOGIN_SERVER, m_servers);
    DDX_Text(dx, IDC_LOGIN_ACCOUNT, m_strAccount);
    DDX_Check(dx, IDC_LOGIN_REMEMBER, m_bRemember);
    DDX_Check(dx, IDC_LOGIN_HIDE, m_bHideAccount);
}

BOOL CLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString caption;
    caption.Format("%s v%s", (const char*)GetProgramTitle(), (const char*)GetOwnFileVersion());
    SetWindowText(caption);
    m_password.SetEditStyle(m_password.GetEditStyle() | 0x100);
    m_password.SetDimText("输入交易密码");

    // m_strAddress follows the selection from here on, while m_strLastAddress keeps the value
    // found at opening and decides whether the speed test starts by itself.
    m_strAddress = m_strLastAddress = ReadConfigure("SERVER", "LASTADDR", "");
    m_bRemember = ReadConfigure("SYSTEM", "RememberLatestaccount", TRUE) ? 1 : 0;
    m_bHideAccount = ReadConfigure("SYSTEM", "Hideaccount", TRUE) ? 1 : 0;
    if (m_bRemember)
        m_strAccount = ReadConfigure("SYSTEM", "LatestAccount", "");
    if (m_bHideAccount)
        ((CEdit*)GetDlgItem(IDC_LOGIN_ACCOUNT))->SetPasswordChar('*');

    m_nThreshold = ReadConfigInt("SYSTEM", "SecurityThreshold", 2, 0, 0);
    // A threshold of 0 demands the captcha from the first attempt; with a higher one RunAttempt
    // demands it after that many counted failures.
    if (m_nThreshold == 0)
    {
        m_nCaptchaState |= 0x100;
        RefreshCaptcha();
    }
    UpdateData(FALSE);
    m_captchaInput.SetDimText("输入验证码,不区分大小写");
    LoadServerList();
    LayoutCaptcha();
    // Posted, not called, so that the modal dialog opens after this one has finished initialising.
    // BN_CLICKED is 0, so the bare id as wParam passes for a click.
    if (m_servers.GetCount() == 0)
        PostMessage(WM_COMMAND, IDC_LOGIN_SETTINGS);
    else if (m_strLastAddress.IsEmpty())
        PostMessage(WM_COMMAND, IDC_LOGIN_SPEEDTEST);
    return TRUE;
}

void CLoginDlg::LoadServerList()
{
    ReadServerList(m_arrServers, "SERVER", "SERVER");
    int found = FindServerEntry(m_arrServers, m_strAddress);
    m_servers.ResetContent();
    for (int i = 0; i < m_arrServers.GetSize(); ++i)
    {
        CString name, addresses;
        SplitServerEntry(m_arrServers, i, name, addresses);
        // The position in the combo box is used as the index into m_arrServers, so both must keep
        // the same order.
        m_servers.AddString(name);
    }
    if (m_servers.GetCount() > 0)
    {
        // SetCurSel sends no selection notification, so OnServerSelected is called by hand.
        m_servers.SetCurSel(found >= 0 ? found : 0);
        OnServerSelected();
    }
}

void CLoginDlg::OnServerSelected()
{
    m_nSelected = m_servers.GetCurSel();
    SplitServerEntry(m_arrServers, m_nSelected, m_strServerName, m_strAddressList);
    // An address belonging to the chosen server is kept; otherwise the first of its
    // semicolon-separated list is taken, so "one;two" gives "one" and a list without a semicolon
    // is taken whole.
    if (m_strAddress.IsEmpty() || m_strAddressList.Find(m_strAddress) < 0)
    {
        int semi = m_strAddressList.Find(';');
        m_strAddress = semi < 0 ? m_strAddressList : m_strAddressList.Left(semi);
    }
}

void CLoginDlg::RefreshCaptcha()
{
    m_captcha.SetSecurityText(5, CSecurityCode::kUpper | CSecurityCode::kLower, nullptr);
    // An answer typed for the previous picture no longer fits, so it is emptied along with the
    // change.
    if (m_captchaInput.m_hWnd)
        m_captchaInput.SetWindowText("");
}

namespace
{
// Moves a control vertically, keeping its left edge and size, and repaints the area covering both
// its old and new place. An id without a control is ignored.
void MoveTop(CWnd* dlg, int id, int top)
{
    CWnd* item = dlg->GetDlgItem(id);
    if (!item)
        return;
    CRect r;
    item->GetWindowRect(&r);
    dlg->ScreenToClient(&r);
    CRect old = r;
    r.OffsetRect(0, top - r.top);
    item->MoveWindow(&r);
    old.UnionRect(&old, &r);
    dlg->InvalidateRect(&old);
}

int Bottom(CWnd* dlg, int id)
{
    CRect r;
    dlg->GetDlgItem(id)->GetWindowRect(&r);
    dlg->ScreenToClient(&r);
    return r.bottom;
}
} // namespace

// Brings the dialog in line with m_nCaptchaState, where 0x100 means the captcha is demanded and
// 0x01 that its controls are shown. State 0x100 wants 0x101, so the controls appear and the rest
// moves down; at the next call 0x101 equals what is wanted and nothing moves.
void CLoginDlg::LayoutCaptcha()
{
    LONG state = m_nCaptchaState.load();
    LONG wanted = state & 0x100;
    if (wanted)
        wanted |= 0x01;
    if (wanted == state)
        return;
    int y = Bottom(this, IDC_LOGIN_PASSWORD) + 5;
    int show = (wanted & 0x01) ? SW_SHOW : SW_HIDE;
    for (int id : {IDC_LOGIN_CAPTCHA_LABEL, IDC_LOGIN_CAPTCHA_INPUT, IDC_LOGIN_CAPTCHA_PICTURE,
                   IDC_LOGIN_CAPTCHA_NEW})
        GetDlgItem(id)->ShowWindow(show);
    // Lower end of the last visible block: below the password without the captcha, below the
    // picture with it. The separator, the buttons and the window height all follow from it.
    int edge = y;
    if (show == SW_SHOW)
    {
        MoveTop(this, IDC_LOGIN_CAPTCHA_LABEL, y + 5);
        MoveTop(this, IDC_LOGIN_CAPTCHA_INPUT, y);
        int b = Bottom(this, IDC_LOGIN_CAPTCHA_INPUT);
        MoveTop(this, IDC_LOGIN_CAPTCHA_NEW, b + 12);
        MoveTop(this, IDC_LOGIN_CAPTCHA_PICTURE, b + 4);
        // A new picture is drawn just when the controls go from hidden to shown.
        if (!(state & 0x01))
            RefreshCaptcha();
        edge = Bottom(this, IDC_LOGIN_CAPTCHA_PICTURE) + 5;
    }
    MoveTop(this, IDC_LOGIN_SEPARATOR, edge);
    for (int id : {IDOK, IDC_LOGIN_SETTINGS, IDC_LOGIN_FORGOT, IDCANCEL})
        MoveTop(this, id, edge + 8);
    CRect w;
    GetWindowRect(&w);
    SetWindowPos(nullptr, 0, 0, w.Width(), edge + 73, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_nCaptchaState = (state & ~0x101) | wanted;
}

// IDCANCEL is left out because Cancel is how a running attempt is abandoned.
void CLoginDlg::EnableButtons(BOOL enable)
{
    for (int id : {IDOK, IDC_LOGIN_SETTINGS, IDC_LOGIN_FORGOT})
        GetDlgItem(id)->EnableWindow(enable);
}

BOOL CLoginDlg::OnCommand(WPARAM wp, LPARAM lp)
{
    UINT id = LOWORD(wp), code = HIWORD(wp);
    switch (id)
    {
    case IDC_LOGIN_SETTINGS:
        if (code == BN_CLICKED)
            OnServerSettings();
        return TRUE;
    case IDC_LOGIN_SPEEDTEST:
        if (code == BN_CLICKED)
            OnSpeedTest();
        return TRUE;
    case IDC_LOGIN_FORGOT:
        if (code == BN_CLICKED)
            OnForgotPassword();
        return TRUE;
    case IDC_LOGIN_SERVER:
        if (code == CBN_SELENDOK)
            OnServerSelected();
        break;
    case IDC_LOGIN_REMEMBER:
        if (code == BN_CLICKED)
        {
            m_bRemember = IsDlgButtonChecked(IDC_LOGIN_REMEMBER) ? 1 : 0;
            // Written at once because RunAttempt asks the configuration, not m_bRemember, whether
            // to keep the account.
            WriteConfigure("SYSTEM", "RememberLatestaccount", m_bRemember);
        }
        break;
    case IDC_LOGIN_HIDE:
        if (code == BN_CLICKED)
        {
            m_bHideAccount = IsDlgButtonChecked(IDC_LOGIN_HIDE) ? 1 : 0;
            WriteConfigure("SYSTEM", "Hideaccount", m_bHideAccount);
            CEdit* edit = (CEdit*)GetDlgItem(IDC_LOGIN_ACCOUNT);
            edit->SetPasswordChar(m_bHideAccount ? '*' : 0);
            // Changing the password character does not redraw the edit by itself.
            edit->Invalidate();
            edit->SetFocus();
        }
        break;
    case IDC_LOGIN_CAPTCHA_NEW:
        if (code == STN_CLICKED)
        {
            RefreshCaptcha();
            m_captchaInput.SetFocus();
        }
        return TRUE;
    default:
        break;
    }
    return CDialog::OnCommand(wp, lp);
}

void CLoginDlg::OnServerSettings()
{
    CServerListDlg dlg(this);
    dlg.DoModal();
    // The list is read again however the settings dialog was closed, since its result is not
    // looked at.
    LoadServerList();
}

void CLoginDlg::OnSpeedTest()
{
    CSpeedTestDlg dlg(this);
    dlg.m_arrServers.Copy(m_arrServers);
    INT_PTR chosen = dlg.DoModal();
    // A cancelled test normally changes nothing. Without a last address it goes on, so that an
    // address the test dialog holds can still give the first selection.
    if (chosen != IDOK && !m_strLastAddress.IsEmpty())
        return;
    int found = FindServerEntry(m_arrServers, dlg.m_strAddress);
    if (found >= 0 && m_servers.GetCount() > 0)
    {
        // Set before OnServerSelected, which keeps this address if it is in the chosen server's
        // list instead of falling back to the first one.
        m_strAddress = dlg.m_strAddress;
        m_servers.SetCurSel(found);
        OnServerSelected();
    }
}

void CLoginDlg::OnForgotPassword()
{
    CString page = ReadConfigure("SYSTEM", "MMHTML", "");
    page.TrimLeft();
    if (page.GetLength() < 2)
    {
        MessageBox("找回密码功能尚未开启！", "提示", MB_ICONEXCLAMATION);
        return;
    }
    // Only a web address is opened.
    CString lower = page;
    // The lower-case copy serves the comparison alone; the page is opened as configured, because
    // the path of a web address may depend on case.
    lower.MakeLower();
    if (lower.Find("http://") != 0 && lower.Find("https://") != 0)
        return;
    ShellExecute(m_hWnd, "open", page, nullptr, nullptr, SW_SHOWNORMAL);
}

void CLoginDlg::OnOK()
{
    if (m_nBusy.load())
        return;
    if (!UpdateData(TRUE))
        return;
    if (m_servers.GetCount() == 0)
    {
        MessageBox("没有配置服务器参数，请先设置", "用户登录", MB_ICONEXCLAMATION);
        return;
    }
    if (m_strAccount.IsEmpty())
    {
        GetDlgItem(IDC_LOGIN_ACCOUNT)->SetFocus();
        return;
    }
    CString typed;
    m_password.GetWindowText(typed);
    if (typed.IsEmpty())
    {
        m_password.SetFocus();
        return;
    }
    if (m_nCaptchaState.load() & 0x100)
    {
        CString answer;
        m_captchaInput.GetWindowText(answer);
        // A wrong answer ends here without a request, so it does not count as a failed login. The
        // password edit keeps its text and just the local copy is wiped.
        if (!m_captcha.CheckSecurityText(answer, 0))
        {
            m_captchaInput.SetWindowText("");
            m_captchaInput.SetFocus();
            WipePassword(typed);
            return;
        }
    }
    // The previous (possibly abandoned) worker ends before a new one may
    // replace the session.
    JoinWorker();
    EnableButtons(FALSE);

    auto attempt = std::make_unique<Attempt>();
    CString number = BuildCustomerNumber(ReadConfigure("SYSTEM", "KHHQZ", ""), m_strAccount);
    // The buffer of 32 starts zeroed and at most 31 characters are copied, so it stays terminated.
    strncpy(attempt->customerNo, number, 31);
    memcpy(m_szCustomerNo, attempt->customerNo, sizeof m_szCustomerNo);
    attempt->mode = GetPasswordMode();
    CString error;
    BOOL made = MakeTransportPassword(typed, attempt->mode, attempt->password, &error);
    WipePassword(typed);
    if (!made)
    {
        EnableButtons(TRUE);
        MessageBox(error, kTitle, MB_ICONEXCLAMATION);
        m_password.SetWindowText("");
        m_password.SetFocus();
        return;
    }
    m_nResult = -1;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_strError.Empty();
    }
    // Set before the thread starts, so that a Cancel right afterwards finds an attempt to abandon.
    m_nBusy = 1;
    // The progress window is created once and serves later attempts too, until WM_DESTROY deletes
    // it.
    if (!g_pLoginProgress)
    {
        g_pLoginProgress = new CLoginProgressDlg(this);
        g_pLoginProgress->Create(this);
    }
    m_hProgress = g_pLoginProgress->m_hWnd;
    // Each attempt gets its own flag and interrupter. The worker shares them, so an abandoned
    // attempt stays abandoned after these members point to the next one's.
    m_abandon = std::make_shared<std::atomic<bool>>(false);
    m_interrupter = std::make_shared<CLinkInterrupter>();
    attempt->abandon = m_abandon;
    attempt->interrupter = m_interrupter;
    attempt->dialog = m_hWnd;
    attempt->progress = m_hProgress;
    attempt->addressList = m_strAddressList;
    attempt->serverName = m_strServerName;
    attempt->selected = m_nSelected;
    attempt->serial = ++m_nAttempt;
    // Ownership passes to the thread, where own deletes the attempt and thereby wipes its
    // password.
    Attempt* raw = attempt.release();
    m_worker = std::thread([this, raw]
                           {
                               std::unique_ptr<Attempt> own(raw);
                               RunAttempt(own.get());
                           });
}

// Runs on the worker thread. A result above 0 means logged in; anything else is a failure
// explained by error. counted marks a refused login, as distinct from a failed connection,
// identity card lookup or account state. The dialog learns the outcome through the members set at
// the end and the posted message, unless the attempt was abandoned.
void CLoginDlg::RunAttempt(Attempt* a)
{
    auto abandoned = [a] { return a->abandon->load(); };
    // The text travels as a bare pointer in a posted message and is read later, so it must outlive
    // this call: pass string literals or null.
    auto step = [a, abandoned](int pos, const char* text)
    {
        if (!abandoned())
            ::PostMessage(a->progress, CLoginProgressDlg::WM_PROGRESS_STEP, pos, (LPARAM)text);
    };
    LONG result = -1;
    CString error;
    CString address;
    LONG counted = 0;
    // Whatever way the attempt ends, Cancel no longer reaches its session.
    struct DetachAtEnd
    {
        CLinkInterrupter* interrupter;
        ~DetachAtEnd() { interrupter->Detach(); }
    } detach{a->interrupter.get()};
    ::PostMessage(a->progress, CLoginProgressDlg::WM_PROGRESS_BEGIN, (WPARAM)a->dialog, 0);
    // A session left from an earlier attempt is closed before a new one takes its place.
    CloseSession(a->interrupter.get());
    tagPROXYINFO proxy;
    ReadProxySettings("SERVER", &proxy);
    CString preferred;
    ConnectSession(&g_pSession, a->addressList, preferred, error, FALSE, &proxy, nullptr, a->interrupter.get());
    step(1, nullptr);
    if (!g_pSession)
    {
        if (error.IsEmpty())
            error = "连接服务器失败!";
    }
    else if (!abandoned())
    {
        g_strServerAddressList = a->addressList;
        if (a->selected >= 0)
        {
            CString key, entry;
            // Keys count from 1 while the selection counts from 0, so the first server is written
            // to SERVER1 as its name, a comma and its addresses.
            key.Format("SERVER%d", a->selected + 1);
            entry.Format("%s%c%s", (const char*)a->serverName, ',', (const char*)a->addressList);
            WriteConfigure("SERVER", key, entry);
        }
        CString p0173 = QuerySystemParam(g_pSession, "9999", "0173");
        memset(g_szParam0173, 0, sizeof g_szParam0173);
        strncpy(g_szParam0173, p0173, 63);
        int method = atoi(g_szParam0173);
        // An empty or non-numeric parameter converts to 0 and leaves the order method as it was.
        if (method != 0)
        {
            g_nOrderMethod = method;
            CString text;
            text.Format("%d", method);
            g_pSession->SetOrderMethod(text);
        }
        step(0, "验证客户号和密码 ...");
        size_t len = strlen(a->customerNo);
        // A plain customer number needs no lookup, so it starts as passed and goes straight to the
        // login check.
        result = 1;
        // Identity card numbers have 15 or 18 characters, while a padded customer number has 12.
        // The lookup replaces the card number with the customer number that the login request
        // below needs.
        if (len == 15 || len == 18)
        {
            g_pSession->BeginRequest(302015);
            g_pSession->SetString(711, a->customerNo);
            g_pSession->SetLong(713, 0);
            g_pSession->Execute();
            // Exactly one record is required; none or several end the attempt as a failed identity
            // check.
            if (g_pSession->GetRecordCount() == 1)
            {
                // Here 0 still passes and just a negative answer refuses, unlike the login check
                // below, which needs more than 0.
                result = g_pSession->GetLong(507);
                if (result < 0)
                {
                    error = g_pSession->GetAnswerText(508);
                    if (error.IsEmpty())
                        error = kIdCardFailed;
                }
                else
                    strncpy(a->customerNo, g_pSession->GetAnswerText(605).Left(31), 31);
            }
            else
            {
                result = -1;
                error = kIdCardFailed;
            }
            if (result < 0)
                CloseSession(a->interrupter.get());
        }
        if (result >= 0 && !abandoned())
        {
            step(2, nullptr);
            g_pSession->BeginRequest(190101);
            g_pSession->SetString(605, a->customerNo);
            g_pSession->SetString(598, a->password);
            g_pSession->SetLong(781, a->mode);
            g_pSession->SetString(3071, "Tessam");
            g_pSession->SetString(3072, "3.0.3");
            g_pSession->Execute();
            result = g_pSession->GetLong(507);
            error = g_pSession->GetErrorText();
            if (result <= 0)
            {
                CloseSession(a->interrupter.get());
                // Marks the failure as one that counts towards the captcha threshold and sends the
                // focus back to the password field.
                counted = 1;
            }
        }
        if (result > 0 && !abandoned())
        {
            g_nCustomerFlags = 0;
            address = preferred;
            g_strServerAddress = address;
            g_strServerName = a->serverName;
            WriteConfigure("SERVER", "LASTADDR", address);
            // These values are read out before the same session begins its next request.
            CString customer = g_pSession->GetAnswerText(605);
            CString branch = g_pSession->GetAnswerText(697);
            CString t610 = g_pSession->GetAnswerText(610);
            CString token = g_pSession->GetAnswerText(1600);
            LONG n1989 = g_pSession->GetLong(1989);
            LONG category = g_pSession->GetLong(1780);
            // The number from the answer is remembered, not the typed text, so a login by identity
            // card leaves the customer number for next time.
            if (ReadConfigure("SYSTEM", "RememberLatestaccount", TRUE))
                WriteConfigure("SYSTEM", "LatestAccount", customer);
            step(3, "查询客户信息 ...");
            g_pSession->SetBranch(branch);
            g_pSession->BeginRequest(302001);
            g_pSession->SetString(605, customer);
            g_pSession->SetString(598, a->password);
            g_pSession->SetLong(781, 0);
            g_pSession->SetString(1600, token);
            g_pSession->SetLong(988, 1);
            g_pSession->Execute();
            LONG state = g_pSession->GetLong(9107);
            // An abnormal state turns the accepted login into a failure. counted stays 0, so it
            // does not bring the captcha closer.
            if (state != 0)
            {
                result = -1;
                error.Format("帐号状态异常(%d),禁止登录!", (int)state);
            }
            else
            {
                CString name = g_pSession->GetAnswerText(613);
                CString id = g_pSession->GetAnswerText(711);
                CString flags = g_pSession->GetAnswerText(612);
                // The flags arrive as decimal text: "16" is 0x10 and hides the password buttons,
                // "8" does not.
                LONG f = atol(flags);
                if (f & 0x10)
                    g_bHidePasswordButtons = 1;
                g_nCustomerFlags = f;
                CString extra[6];
                // The same numbers serve as tags of the answer and as fields of the account row,
                // so one list drives both loops.
                const LONG extraTags[6] = {1779, 702, 550, 836, 835, 1015};
                for (int i = 0; i < 6; ++i)
                    extra[i] = g_pSession->GetAnswerText(extraTags[i]);
                int row = AddAccount(category, customer, branch, name, a->password, "");
                if (row >= 0)
                {
                    g_recAccounts.Set(1600, (const char*)token, row);
                    g_recAccounts.Set(1989, n1989, row);
                    g_recAccounts.Set(610, (const char*)t610, row);
                    g_recAccounts.Set(711, (const char*)id, row);
                    for (int i = 0; i < 6; ++i)
                        g_recAccounts.Set((UINT)extraTags[i], (const char*)extra[i], row);
                    g_recAccounts.Set(739, (LONG)3, row);
                    LoadAccountDetails(g_pSession, row);
                    // The row becomes the current account after its fields and details have been
                    // filled in.
                    SelectCurrentAccount(row);
                }
                // Has to wait until now, because the path of the per-user file is built from the
                // customer number the server returned.
                SelectProfileStorage(customer);
                // The flag is tested again between the long queries, so a Cancel during one of
                // them skips those that follow.
                if (!abandoned())
                {
                    step(4, "查询系统参数 ...");
                    LoadReferenceData(g_pSession);
                }
                if (!abandoned())
                {
                    step(5, "查询产品代码 ...");
                    LoadProductList(g_pSession);
                    if (g_recProducts.GetCount() > 0)
                        LoadProductExtras(g_pSession);
                }
                // OnResult's side gets the server's number through this buffer, whatever was
                // typed.
                strncpy(a->customerNo, customer.Left(31), 31);
            }
        }
    }
    // OnCancel has already reset m_nResult and m_nBusy, so an abandoned attempt leaves without
    // publishing anything over them.
    if (abandoned())
        return;
    {
        // The UI thread reads m_strError under the same lock.
        std::lock_guard<std::mutex> hold(m_lock);
        m_strError = error;
        if (result > 0)
        {
            m_strAddress = address;
            memcpy(m_szCustomerNo, a->customerNo, sizeof m_szCustomerNo);
        }
    }
    m_bRetypePassword = counted;
    if (counted)
    {
        LONG failures = ++m_nFailures;
        // With a threshold of 2, a count of 1 changes nothing and a count of 2 demands the
        // captcha, which OnResult then lays out. Later failures find 0x100 set and just ask for a
        // new picture.
        if (m_nThreshold > 0 && failures >= m_nThreshold)
        {
            if (m_nCaptchaState.load() & 0x100)
                m_bRenewCaptcha = 1;
            else
            {
                m_nCaptchaState |= 0x100;
                // Once the captcha is demanded, the remembered account is forgotten, so the next
                // opening does not fill it in.
                WriteConfigure("SYSTEM", "LatestAccount", "");
            }
        }
    }
    // The result and the members above are stored before the message is posted, because OnResult
    // reads them as soon as it arrives.
    m_nResult = result;
    m_nBusy = 0;
    ::PostMessage(a->progress, CLoginProgressDlg::WM_PROGRESS_END, 0, 0);
    ::PostMessage(a->dialog, WM_DATA_CHANGED, a->serial, 0);
}

void CLoginDlg::OnResult()
{
    EnableButtons(TRUE);
    if (m_nResult.load() > 0)
    {
        // The worker has posted its last message by now, so this wait is short; it must be over
        // before the session is used elsewhere.
        JoinWorker();
        g_nConnState = 1;
        EndDialog(IDOK);
        return;
    }
    CString error;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Copied so that the lock is not held while the message box is open.
        error = m_strError;
    }
    MessageBox(error, kTitle, MB_ICONEXCLAMATION);
    LayoutCaptcha();
    // exchange reads and clears the request in one step, so one failure renews the picture once.
    if (m_bRenewCaptcha.exchange(0))
        RefreshCaptcha();
    m_password.SetWindowText("");
    // A refused password is retyped in its emptied field; any other failure
    // (connection, unknown identity card, account state) leads to the account.
    if (m_bRetypePassword.exchange(0))
        m_password.SetFocus();
    else
        GetDlgItem(IDC_LOGIN_ACCOUNT)->SetFocus();
}

// With no attempt running this closes the dialog, after waiting for a worker abandoned earlier.
// During an attempt it just gives that attempt up and leaves the dialog open for another try.
void CLoginDlg::OnCancel()
{
    if (!m_nBusy.load())
    {
        JoinWorker();
        CDialog::OnCancel();
        return;
    }
    // The attempt is abandoned: its worker posts nothing further and ends at
    // its next step; the next attempt or the dialog's end joins it.
    if (m_abandon)
        m_abandon->store(true);
    // The attempt's socket is shut down: a connect, handshake or answer it
    // waits for ends now rather than at its time-out.
    if (m_interrupter)
        m_interrupter->Interrupt();
    m_nResult = 0;
    // Cleared although the abandoned worker may still be running; OnOK stays correct because it
    // joins that worker before starting the next.
    m_nBusy = 0;
    // The abandoned worker no longer posts WM_PROGRESS_END, so the progress window is hidden from
    // here.
    if (m_hProgress && ::IsWindow(m_hProgress))
        ::ShowWindow(m_hProgress, SW_HIDE);
    EnableButtons(TRUE);
}

LRESULT CLoginDlg::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    // The serial catches a report still queued from an earlier attempt: once OnOK has started
    // another, m_abandon belongs to the new one and could not tell them apart.
    if (msg == WM_DATA_CHANGED)
    {
        // A report of an attempt that Cancel abandoned is stale.
        if (wp == m_nAttempt && m_abandon && !m_abandon->load())
            OnResult();
        return 0;
    }
    // The order matters: abandoning and interrupting come first so that the join does not sit out
    // a network time-out, and the progress window goes last because the worker posts to its
    // handle.
    if (msg == WM_DESTROY)
    {
        if (m_abandon)
            m_abandon->store(true);
        if (m_interrupter && m_nBusy.load())
            m_interrupter->Interrupt();
        JoinWorker();
        if (g_pLoginProgress)
        {
            g_pLoginProgress->DestroyWindow();
            delete g_pLoginProgress;
            g_pLoginProgress = nullptr;
        }
    }
    if (msg == WM_CTLCOLORSTATIC)
    {
        HWND item = (HWND)lp;
        int id = ::GetDlgCtrlID(item);
        if (id == IDC_LOGIN_PROMPT)
        {
            ::SetBkMode((HDC)wp, TRANSPARENT);
            return (LRESULT)::GetStockObject(NULL_BRUSH);
        }
        if (id == IDC_LOGIN_CAPTCHA_NEW)
        {
            // The default handling runs first because it may set colours of its own; the text
            // colour set afterwards then holds. 0xFF0000 is blue, since a COLORREF keeps red in
            // the low byte.
            LRESULT r = CDialog::WindowProc(msg, wp, lp);
            ::SetTextColor((HDC)wp, 0xFF0000);
            return r;
        }
    }
    return CDialog::WindowProc(msg, wp, lp);
}
