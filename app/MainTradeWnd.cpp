/*
 * Runs the main trading window from the password check at opening to the ordered teardown at
 * close. Pages and side panels are made on first use and kept in maps until DestroyWindow deletes
 * them. Buttons, hot keys, tabs and tree clicks arrive as messages and lead to SelectPage and
 * ShowSidePanel, while data changes collect in m_nDataFlags for the background cycle or go on to
 * the pages. m_nWorkArea steers the layout: 0 means the area under the quote table is shown, 1
 * hidden, 2 hidden with a side panel to bring back.
 */
#include "app/MainTradeWnd.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "app/AboutDlg.h"
#include "app/AppResource.h"
#include "app/BackgroundCycle.h"
#include "app/ChangeMobileDlg.h"
#include "app/ChangePasswordDlg.h"
#include "app/LockDlg.h"
#include "app/PromoLinkDlg.h"
#include "app/SettingsDlg.h"
#include "app/UpgradeDlg.h"
#include "app/HotKeyTable.h"
#include "app/EmptyPage.h"
#include "app/StatusBarDlg.h"
#include "app/ToolStripDlg.h"
#include "controls/GridCtrl.h"
#include "controls/MsgWnd.h"
#include "platform/qoim/QoIMCallInterface.h"
#include "records/Configure.h"
#include "session/Accounts.h"
#include "session/ExtendedProfile.h"
#include "session/FixRequest.h"
#include "session/OrderTicket.h"
#include "session/PageFactory.h"
#include "session/PageRegistry.h"
#include "session/ProductTable.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/ReferenceTables.h"
#include "session/SidePanel.h"
#include "session/StartupNotice.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#include "session/TradingSessions.h"
#include "platform/core/File.h"
#include "platform/core/Shell.h"

CMainTradeWnd* g_pMainWnd = nullptr;

namespace
{
// Gives each page id its tab text. An id with no row here, such as 13 or 14, counts as unknown,
// and BuildTabList drops it from a configured order.
const tagPAGEINFO kPages[] = {
    {1, "委托"},          {2, "股份余额"},      {3, "当日成交"},     {4, "资金明细"},
    {5, "历史成交"},      {6, "银行转帐"},      {7, "资讯"},         {8, "K线图"},
    {9, "协议买入委托"},  {10, "协议卖出委托"}, {11, "委托清单"},    {12, "历史委托"},
    {15, "固定费用明细"}, {16, "我的资产"},     {17, "预埋单"},      {18, "充值提现"},
    {19, "第三方支付充值"},
};
// Used when no tab order is configured. Page 17 is left out because BuildTabList puts it last by
// itself.
const char* const kDefaultTabOrder = "1,2,9,10,11,3,4,12,5,6,7,8,15,16,18,19";
// The order in which the pages are destroyed.
const int kPageTeardown[] = {1, 12, 2, 9, 10, 11, 3, 4, 5, 6, 18, 19, 7, 8, 15, 16, 17};
const int kHotKeyId = 1001;
// The system uses the low four bits of a WM_SYSCOMMAND code, so WindowProc masks them off; a code
// of our own must therefore be a multiple of 16.
const UINT kAboutSysCommand = 0x10;
// The quoting codes of the market maker's reminders.
const tagFIXHEADERINFO kQuotingCodes[] = {
    {599, "JYS", "C4", 0}, {2007, "ZQDM", "C8", 0}, {2010, "ZQMC", "C8", 0}, {1739, "BDSJ", "N1", 0}, {0, "", "", 0},
};
// Bounds of the teardown's waits; a wait that reaches its bound logs it.
const int kCycleWaitMs = 30000;
const int kRequestWaitMs = 30000;

// Looks for a session row whose field 2017 is 16. Without one, pages 9 and 10 are not offered.
BOOL HasAgreementSessions()
{
    for (int i = 0; i < g_recTradeSessions.GetCount(); ++i)
        if (g_recTradeSessions.GetLong(2017, i) == 16)
            return TRUE;
    return FALSE;
}

// MapHeaderText hands out a pointer, so the alias is copied here to outlive the local CString.
// Each call overwrites the text of the call before, so a result must be used or copied before the
// next one.
char g_szHeaderAlias[1024];

// The grids' header texts through the alias dictionary.
const char* MapHeaderText(const char* text)
{
    CString alias = GetAliasText(text);
    strncpy(g_szHeaderAlias, alias, sizeof g_szHeaderAlias - 1);
    // strncpy writes no terminator when the source fills the space, so the last byte is set by
    // hand; a longer alias is cut to 1023 bytes.
    g_szHeaderAlias[sizeof g_szHeaderAlias - 1] = 0;
    return g_szHeaderAlias;
}
} // namespace

CMainTradeWnd::CMainTradeWnd() : CFlexDialog(IDD_MAINTRADE, nullptr) {}

CMainTradeWnd::~CMainTradeWnd()
{
    if (g_pMainWnd == this)
        g_pMainWnd = nullptr;
}

// Returns null for an id that is not in kPages; BuildTabList relies on this to recognise unknown
// ids.
const char* CMainTradeWnd::GetPageText(int pageId)
{
    for (const tagPAGEINFO& p : kPages)
        if (p.nPageId == pageId)
            return p.pszText;
    return nullptr;
}

// Decides from the loaded parameters whether a page may have a tab. The tabs are built from these
// answers once, in CreateChildren, so a later change of a parameter leaves the tabs as they are.
BOOL CMainTradeWnd::IsPageAvailable(int pageId)
{
    switch (pageId)
    {
    case 1: case 2: case 3: case 4: case 5: case 6: case 16:
        return TRUE;
    case 7:
        return !g_strInfoUrl.IsEmpty();
    case 8:
        return g_nParam0607 != 0;
    case 9:
    case 10:
        // Both conditions must hold: bit 0x10 of the parameter is clear and a session of kind 16
        // exists.
        return !(g_nParam0608 & 0x10) && HasAgreementSessions();
    case 11:
    case 12:
        return g_nParam0609 != 0;
    case 15:
        return g_nParam0625 == 1;
    case 17:
        return (g_nCustomerFlags & 0x2000) != 0;
    case 18:
        return !g_strRechargeUrl.IsEmpty();
    case 19:
        return !g_strPayProviderUrl.IsEmpty();
    default:
        return FALSE;
    }
}

// Turns a comma-separated order into the ids of the tabs to make. With "2,17,99, ,3" page 2 is
// taken, 17 is passed over, 99 has no text, and the blank field ends the list before 3; page 17
// then follows if it is available. An id named twice gets two tabs.
CArray<int, int> CMainTradeWnd::BuildTabList(const char* tabOrder)
{
    CArray<int, int> ids;
    CString order = tabOrder && *tabOrder ? tabOrder : kDefaultTabOrder;
    CStringArray fields;
    SplitAtChar(order, ',', fields);
    for (int i = 0; i < fields.GetSize(); ++i)
    {
        CString field = fields[i];
        field.Trim();
        // A blank field ends the list; the ids after it are not read.
        if (field.IsEmpty())
            break;
        int id = atoi(field);
        // Text that is not a number becomes 0 in atoi, has no page text and is passed over here
        // like any other unknown id.
        if (id == 17 || !GetPageText(id) || !IsPageAvailable(id))
            continue;
        ids.Add(id);
    }
    if (IsPageAvailable(17))
        ids.Add(17);
    return ids;
}

void CMainTradeWnd::DoDataExchange(CDataExchange* dx)
{
    CFlexDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_MAIN_TREE, m_tree);
    DDX_Control(dx, IDC_MAIN_CATEGORYTABS, m_categoryTabs);
    DDX_Control(dx, IDC_MAIN_PAGETABS, m_pageTabs);
}

// Reads the intervals at opening and again when WM_DATA_CHANGED brings 0x2000000. The cycle was
// given the addresses of these members, so new values reach it without a restart.
void CMainTradeWnd::LoadTimingSettings()
{
    m_nAutoLockSeconds = ReadPrivateConfigInt("SYSTEM", "Auto Lock", 0, 0, 0);
    // The setting is multiplied by 1000 for the millisecond member: 3 becomes 3000.
    m_nQuoteRefreshMs = ReadPrivateConfigInt("TESSAM", "Quote Fresh", 3, 1, 36000) * 1000;
    m_nQuantityReminderSeconds =
        ResolveReminderSeconds(g_nExtWtslbztssj, ReadPrivateConfigInt("TESSAM", "WTSLBZTSSJ", 5, 0, 0));
    m_nNoTradeReminderSeconds =
        ResolveReminderSeconds(g_nExtWtwcjtssj, ReadPrivateConfigInt("TESSAM", "WTWCJTSSJ", 15, 0, 0));
}

// Fills the table with the products that have a code, are listed in the customer's limits and have
// a market making row. It keeps the order of g_recProducts, and field 1739 starts at 0 in each
// row.
void CMainTradeWnd::BuildQuotingCodeTable(CFixRecord* codes)
{
    codes->Create(kQuotingCodes);
    int n = g_recProducts.GetCount();
    for (int row = 0; row < n; ++row)
    {
        CString code = g_recProducts.Get(2007, row);
        if (code.IsEmpty() || g_recCustomerLimits.Find(2007, code) < 0 || FindMarketMakingRow(code) < 0)
            continue;
        int at = codes->GetMemRecord()->Append(nullptr, true);
        // When a row cannot be added the loop ends, and the table keeps the rows made so far.
        if (at < 0)
            break;
        codes->Set(599, (const char*)g_recProducts.Get(599, row), at);
        codes->Set(2007, (const char*)code, at);
        codes->Set(2010, (const char*)g_recProducts.Get(2010, row), at);
        codes->Set(1739, (LONG)0, at);
    }
}

// Asks the server for the records between the day 365 days ago and today and counts the rows of
// the answer. On 20250310 the range starts at 20240310, both in local time. The call waits for the
// answer, so the calling thread stands still meanwhile.
int CMainTradeWnd::CountRecentSubjectRecords()
{
    time_t now = time(nullptr);
    time_t yearAgo = now - 365 * 86400;
    char today[16] = {}, from[16] = {};
    struct tm parts{};
    localtime_r(&now, &parts);
    strftime(today, sizeof today, "%Y%m%d", &parts);
    localtime_r(&yearAgo, &parts);
    strftime(from, sizeof from, "%Y%m%d", &parts);
    CFixRequest* r = CFixRequest::Create(g_pSession);
    r->SetFunction(302018);
    r->SetString(605, GetCurrentCustomerNo());
    r->SetString(694, "20009");
    r->SetString(970, "20009");
    r->SetString(618, from);
    r->SetString(590, today);
    r->SendAndWait();
    int rows = 0;
    while (r->NextRow())
        ++rows;
    // The request is given back before returning, since DestroyWindow waits for the number of open
    // requests to fall to 0.
    CFixRequest::Release(r);
    return rows;
}

// The left side is tested first, so the server is asked only when g_nExtCheckMM is above 0. No
// record within the year then means a change is needed.
BOOL CMainTradeWnd::NeedsPasswordChange()
{
    return g_nExtCheckMM > 0 && CountRecentSubjectRecords() == 0;
}

// Copies the UI thread's current code under m_codeLock, so that the cycle can read the copy
// through host.currentCode while the global changes. Code that sets g_strCurrentCode outside a
// WM_TRADE_COMMAND must call this itself, as OnFirstShow does.
void CMainTradeWnd::PublishCurrentCode()
{
    std::lock_guard<std::mutex> hold(m_codeLock);
    m_strCycleCode = g_strCurrentCode;
}

// Only stores the text. Each command 32777 then takes out the oldest one and shows it, so texts
// appear in the order they were queued.
void CMainTradeWnd::QueueMessage(const CString& text)
{
    std::lock_guard<std::mutex> hold(m_messagesLock);
    m_arrMessages.Add(text);
}

// Checks the password first, then sets the icon, the globals, the settings and the quoting table,
// and starts the cycle last, because the cycle is handed pointers to what was set up before. The
// child windows are not made here but in OnFirstShow, when the window is first shown.
BOOL CMainTradeWnd::OnInitDialog()
{
    CFlexDialog::OnInitDialog();
    char about[128] = {};
    if (::LoadString(AfxGetResourceHandle(), IDS_ABOUTBOX, about, sizeof about) > 0)
    {
        HMENU system = ::GetSystemMenu(m_hWnd, FALSE);
        if (system)
            ::AppendMenu(system, MF_SEPARATOR, 0, nullptr);
    }
    // A password that has not been changed for a year must be changed
    // before the window opens; Cancel ends the program.
    if (NeedsPasswordChange())
    {
        CChangePasswordDlg change(this);
        change.m_nMode = 0;
        if (change.DoModal() != IDOK)
        {
            // Nothing of the window has been set up yet, and the placement
            // the user left it at stays stored as it was.
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    CString iconName = ReadConfigure("SYSTEM", "ICON", "");
    if (!iconName.IsEmpty())
    {
        CString path;
        path.Format("%s%s", AfxGetProgramFolder().c_str(), (const char*)iconName);
        m_hIcon = (HICON)::LoadImage(nullptr, path, IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE);
    }
    // Reached with a null handle both when no icon is configured and when the file could not be
    // loaded; the program's own icon serves then.
    if (!m_hIcon)
        m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    CString title = GetProgramTitle();
    CMsgWnd::SetMsgTitle(title);
    CString caption;
    caption.Format("%s v%s", (const char*)title, (const char*)GetOwnFileVersion());
    SetWindowText(caption);

    // Set only after the password check has passed, and before the cycle starts.
    g_pMainWnd = this;
    g_hMainWnd = m_hWnd;
    LoadTimingSettings();
    BuildQuotingCodeTable(&m_recQuotingCodes);
    CGridCtrl::SetGridStyle(7);
    CGridCtrl::SetHeaderTextMapFunctor(MapHeaderText);
    // -1 means no session, 0 an offline one and 1 a connected one. The commands that need the
    // server act only at 1.
    g_nConnState = !g_pSession ? -1 : g_pSession->IsOffline() ? 0 : 1;
    m_nLastConnState = g_nConnState;
    ::RegisterHotKey(m_hWnd, kHotKeyId, MOD_CONTROL, VK_F1);

    // The messaging client takes its password from the settings and is not
    // started without one.
    if (g_nParam0611 != 0)
    {
        CString imPassword = ReadPrivateConfigure("SYSTEM", "IMPassword", "");
        if (!imPassword.IsEmpty())
        {
            QoIMStart(GetCurrentCustomerNo(), imPassword, 0, nullptr);
            m_bImStarted = TRUE;
        }
    }
    // The host holds addresses of this window's members and lambdas that capture this, so the
    // cycle must have stopped before the window object goes; DestroyWindow sees to that.
    CBackgroundCycle::Host host;
    host.hMainWnd = m_hWnd;
    host.pDataFlags = &m_nDataFlags;
    host.pAutoLockSeconds = &m_nAutoLockSeconds;
    host.pQuoteRefreshMs = &m_nQuoteRefreshMs;
    host.pQuantityReminderSeconds = &m_nQuantityReminderSeconds;
    host.pNoTradeReminderSeconds = &m_nNoTradeReminderSeconds;
    host.pQuotingCodes = &m_recQuotingCodes;
    host.queueMessage = [this](const CString& text) { QueueMessage(text); };
    // Published before the cycle starts, so that its first question finds the code known by now.
    // OnFirstShow publishes again once it has chosen a product.
    PublishCurrentCode();
    host.currentCode = [this]
    {
        std::lock_guard<std::mutex> hold(m_codeLock);
        return m_strCycleCode;
    };
    // Without a registered notice, announce keeps the value the host was built with.
    if (STARTUPNOTICEPROC show = FindStartupNotice())
        host.announce = show;
    host.broadcast = [](UINT msg, WPARAM wp, LPARAM lp) { BroadcastToPages(msg, wp, lp); };
    m_pCycle = std::make_unique<CBackgroundCycle>(host);
    m_pCycle->Start();
    return TRUE;
}

namespace
{
// Pairs each name in the HOTKEY section with its page. Pages 15, 16 and 17 have no entry, so they
// get no key and their tabs keep the plain text.
const struct
{
    const char* key;
    int pageId;
} kPageHotKeys[] = {
    {"WTCX", 1},  {"LSWT", 12}, {"CCCX", 2},  {"DRCJ", 3},  {"ZJMX", 4},   {"LSCJ", 5},   {"YZYW", 6},
    {"HTTP", 7},  {"KLINE", 8}, {"XYMR", 9},  {"XYMC", 10}, {"WTMX", 11},  {"DSFZF", 18}, {"DSFZFCZ", 19},
};
// A page's command number is this base plus its id, so page 3 has 32823. OnCommand takes 32820 to
// 32839 as page commands; another command inside that range has to be caught before that test, as
// the promotion link is.
const UINT kPageCommandBase = 32820;
const UINT kPromoLinkCommand = 32831;
} // namespace

// Rebuilds the key table, the tab texts and the accelerators from the settings. It can be run
// again at any time after the tabs exist, because each text is put together afresh from the page's
// name and not from what the tab shows now.
void CMainTradeWnd::LoadPageHotKeys()
{
    ClearHotKeyTable();
    for (const auto& entry : kPageHotKeys)
    {
        CString base = GetAliasText(GetPageText(entry.pageId));
        for (int i = 0; i < m_pageTabs.GetItemCount(); ++i)
        {
            char current[128] = {};
            TCITEM item{};
            item.mask = TCIF_PARAM | TCIF_TEXT;
            item.pszText = current;
            item.cchTextMax = sizeof current;
            if (!m_pageTabs.GetItem(i, &item) || (int)item.lParam != entry.pageId)
                continue;
            DWORD code = (DWORD)ReadPrivateConfigInt("HOTKEY", entry.key, 0, 0, 0);
            // Starting from the bare name takes an old key off the tab when its setting has become
            // 0, and keeps a second run from adding the key twice.
            CString text = base;
            if (code != 0)
            {
                text += HotKeyText(code);
                AddHotKeyEntry(code, (WORD)(kPageCommandBase + entry.pageId));
            }
            // Only a tab whose text really changes is written.
            if (text != current)
            {
                TCITEM set{};
                set.mask = TCIF_TEXT;
                set.pszText = (LPSTR)(const char*)text;
                m_pageTabs.SetItem(i, &set);
            }
        }
    }
    // The old table is destroyed before its handle is overwritten; otherwise each change of
    // settings would leak one.
    if (m_hPageAccel)
        ::DestroyAcceleratorTable(m_hPageAccel);
    m_hPageAccel = BuildAcceleratorTable();
}

// Tests the promotion link first, then the page range, then the single commands, and passes the
// rest to the base dialog. Commands that need the server still return TRUE without a connection,
// but do nothing.
BOOL CMainTradeWnd::OnCommand(WPARAM wp, LPARAM lp)
{
    UINT id = LOWORD(wp);
    // The page hot keys come from the accelerator table (notification code
    // 1). The promotion link's command number lies in their range (it is
    // page 11's), so a hot key of page 11 is told apart from the tool
    // button (code 0) by where it came from.
    bool fromHotKey = HIWORD(wp) == 1;
    if (id == kPromoLinkCommand && !fromHotKey)
    {
        CPromoLinkDlg dlg(this);
        dlg.m_strLink = CPromoLinkDlg::BuildLink(g_recAccounts.Get(605, 0));
        dlg.DoModal();
        return TRUE;
    }
    if (id >= kPageCommandBase && id < kPageCommandBase + 20)
    {
        SelectPageById((int)(id - kPageCommandBase));
        return TRUE;
    }
    switch (id)
    {
    case 32810:
        PostMessage(WM_CLOSE);
        return TRUE;
    case 32846:
    {
        // A click on the button acts only while connected. The first
        // layout's own toggle acts in any case: ignored while the link was
        // down (the exchange can break it during the login's first
        // queries), it left the work area "hidden" to the next size change
        // under a button that still offered to hide it.
        const BOOL own = std::exchange(m_bFirstLayoutToggle, FALSE);
        if (g_nConnState == 1 || own)
        {
            if (m_nWorkArea != 0)
            {
                // Must be 0 before LayoutChildren runs, because only then does the layout give the
                // quote table back the height it had before the work area was hidden.
                m_nWorkArea = 0;
                LayoutChildren();
                if (m_pToolStrip)
                    m_pToolStrip->SetButtonText(32846, "隐藏交易区");
            }
            else
            {
                HideWorkArea();
                if (m_pToolStrip)
                    m_pToolStrip->SetButtonText(32846, "显示交易区");
            }
            // Children moved and shown or hidden: paint them all at their
            // new places, with nothing left where they were.
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        return TRUE;
    }
    case 32777:
    {
        CString text;
        {
            // The text is taken out under the lock but shown after the lock is released, so a
            // thread calling QueueMessage does not wait for the pop-up.
            std::lock_guard<std::mutex> hold(m_messagesLock);
            if (m_arrMessages.GetSize() == 0)
                return TRUE;
            text = m_arrMessages[0];
            m_arrMessages.RemoveAt(0);
        }
        ShowStatusMessage(text, 1);
        CMsgWnd::PopMsgWnd(text, 2, nullptr, 0, 0, 0);
        return TRUE;
    }
    case 32811:
        OnAbout();
        return TRUE;
    case 32778:
        // The pop-up is given WM_TRADE_COMMAND with 3, which OnTradeCommand turns into command
        // 32773, the upgrade dialog.
        CMsgWnd::PopMsgWnd("服务端有升级程序,\n请点击这里升级...", 2, m_hWnd, WM_TRADE_COMMAND, 3, 0);
        return TRUE;
    case 32809:
        if (g_nConnState == 1)
        {
            CChangePasswordDlg dlg(this);
            dlg.m_nMode = 0;
            dlg.DoModal();
        }
        return TRUE;
    case 32845:
        if (g_nConnState == 1)
        {
            CChangeMobileDlg dlg(this);
            dlg.DoModal();
        }
        return TRUE;
    case 32776:
    {
        CSettingsDlg dlg(this);
        dlg.DoModal();
        return TRUE;
    }
    case 32819:
        OnLock();
        return TRUE;
    case CBackgroundCycle::kReloginCommand:
        OnRelogin();
        return TRUE;
    case 32773:
        if (g_nConnState == 1)
        {
            CUpgradeDlg dlg(this);
            dlg.DoModal();
        }
        return TRUE;
    default:
        break;
    }
    return CFlexDialog::OnCommand(wp, lp);
}

// Hides the work area, minimises the window and asks for the unlock in a modal dialog; cancelling
// it closes the program. The hiding is posted, so it runs after this method has gone on, in a
// later turn of the message loop.
void CMainTradeWnd::OnLock()
{
    if (m_nWorkArea == 0)
        PostMessage(WM_COMMAND, 32846);
    ShowWindow(SW_MINIMIZE);
    CLockDlg dlg(this);
    if (dlg.DoModal() == IDCANCEL)
    {
        if (::GetActiveWindow() == m_hWnd)
            OnCancel();
        else
            PostMessage(WM_CLOSE);
    }
    // Cleared once the dialog has closed, whichever way it was answered.
    if (m_pCycle)
        m_pCycle->m_bLockPending = 0;
}

// Asks for a new login after the cycle found it refused. Nothing happens when the cycle is
// missing, the refusal has been settled meanwhile, or the dialog is already open. Any answer but
// IDOK closes the program.
void CMainTradeWnd::OnRelogin()
{
    if (!m_pCycle || !m_pCycle->m_bLoginRefused.load() || m_bReloginOpen)
        return;
    // The dialog's own message loop still delivers commands, so a second relogin command can
    // arrive while it is open; this flag stops it from opening another dialog.
    m_bReloginOpen = TRUE;
    CLockDlg dlg(this);
    dlg.m_nAccountRow = m_pCycle->m_nReloginRow.load();
    INT_PTR result = dlg.DoModal();
    m_bReloginOpen = FALSE;
    if (result == IDOK)
    {
        // The next pass of the cycle finds the link logged in again.
        m_pCycle->m_bLoginRefused = 0;
        return;
    }
    if (::GetActiveWindow() == m_hWnd)
        OnCancel();
    else
        PostMessage(WM_CLOSE);
}

// Asks the registered factory first. If there is none, or it returns null, an empty page takes its
// place, so the tab still has something to show. The result is null only if that cannot be created
// either. DestroyWindow deletes the pages.
CWnd* CMainTradeWnd::CreatePage(int pageId)
{
    if (PAGECREATEPROC create = FindPageFactory(pageId))
        if (CWnd* page = create(pageId, &m_pageTabs))
            return page;
    CEmptyPage* page = new CEmptyPage(pageId);
    if (!page->Create(&m_pageTabs))
    {
        delete page;
        return nullptr;
    }
    return page;
}

// Makes the bars, the quote area and the page tabs; called once, from OnFirstShow. A bar that
// cannot be created is deleted and its pointer set to null, and the layout works without it. The
// tool strip comes first because the category tabs are placed under it and the quote area under
// those.
void CMainTradeWnd::CreateChildren()
{
    m_pStatusBar = new CStatusBarDlg;
    if (!m_pStatusBar->Create(this))
    {
        delete m_pStatusBar;
        m_pStatusBar = nullptr;
    }
    // The funds bar is made hidden, with the other children.
    if (FUNDSBARCREATEPROC create = FindFundsBarFactory())
        m_pFundsBar = create(this);
    m_pToolStrip = new CToolStripDlg;
    if (m_pToolStrip->Create(this))
    {
        static const struct
        {
            UINT command;
            const char* text;
            UINT bitmap;
        } buttons[] = {
            {32846, "隐藏交易区", IDB_TOOL_HIDEAREA}, {32809, "修改密码", IDB_TOOL_PASSWORD},
            {32776, "系统设置", IDB_TOOL_SETTINGS},   {32819, "锁定", IDB_TOOL_LOCK},
            {32773, "程序升级", IDB_TOOL_UPGRADE},    {32831, "推广链接", IDB_TOOL_PROMO},
            {32811, "关于", IDB_TOOL_ABOUT},          {32810, "退出", IDB_TOOL_EXIT},
        };
        for (const auto& b : buttons)
            m_pToolStrip->AddButton(b.command, b.text, b.bitmap, 0xFF00FF);
        if (g_bHidePasswordButtons)
        {
            m_pToolStrip->RemoveButton(32809);
            m_pToolStrip->RemoveButton(32845);
        }
        CRect client, strip;
        GetClientRect(&client);
        m_pToolStrip->GetWindowRect(&strip);
        m_pToolStrip->MoveWindow(0, 0, client.Width(), strip.Height());
        m_pToolStrip->ShowWindow(SW_SHOW);
        SetItemAlign(m_pToolStrip, 4);
        CRect cat;
        m_categoryTabs.GetWindowRect(&cat);
        m_categoryTabs.MoveWindow(0, strip.Height(), client.Width(), cat.Height());
    }
    else
    {
        delete m_pToolStrip;
        m_pToolStrip = nullptr;
    }
    CreateQuoteArea();
    // Tab and Shift+Tab follow the children's order: the category tabs,
    // the trade tree, the side panel (put after the tree when it is made),
    // the page tabs with the page shown in them, then the quote table.
    m_pageTabs.SetWindowPos(&m_tree, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CArray<int, int> ids = BuildTabList(g_strTabOrder);
    for (int i = 0; i < ids.GetSize(); ++i)
    {
        TCITEM item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        CString text = GetAliasText(GetPageText(ids[i]));
        item.pszText = (LPSTR)(const char*)text;
        // The item's lParam holds the page id. Tabs are looked up by it, since neither their
        // position nor their text is fixed.
        item.lParam = ids[i];
        m_pageTabs.InsertItem(m_pageTabs.GetItemCount(), &item);
    }
}

// Makes the quote area if a factory is registered. Without one, or if it returns null,
// m_pQuotePanel stays null, and the layout tests for that.
void CMainTradeWnd::CreateQuoteArea()
{
    QUOTEAREACREATEPROC create = FindQuoteAreaFactory();
    if (!create || !(m_pQuoteArea = create(this)))
        return;
    m_pQuotePanel = m_pQuoteArea->GetWindow();
    // Below the tool strip and the category tabs, across the client width,
    // with the height the user left it at (else down to the splitter).
    CRect client, cat, split;
    GetClientRect(&client);
    m_categoryTabs.GetWindowRect(&cat);
    ScreenToClient(&cat);
    LONG height = ReadPrivateConfigInt("SYSTEM", "ZQDMHEIGHT", 0, 0, 0);
    // A stored height under 50 counts as not set, which includes the 0 asked for when the setting
    // is missing.
    if (height < 50)
    {
        GetDlgItem(IDC_MAIN_SPLITTER)->GetWindowRect(&split);
        ScreenToClient(&split);
        height = split.top - client.top;
    }
    m_pQuotePanel->MoveWindow(0, cat.bottom, client.Width(), height);
    m_pQuotePanel->ShowWindow(SW_SHOW);
    g_rcQuoteArea = CRect(0, cat.bottom, client.Width(), cat.bottom + height);
}

// Places everything from top to bottom and shows the work area. The order matters: the splitter
// takes its place from the quote table, and the tree, side panel and page tabs take theirs from
// the splitter and the status bar. Nothing happens before the page tabs exist.
void CMainTradeWnd::LayoutChildren()
{
    if (!m_pageTabs.m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    int stripHeight = 0;
    if (m_pToolStrip && m_pToolStrip->m_hWnd)
    {
        CRect strip;
        m_pToolStrip->GetWindowRect(&strip);
        stripHeight = strip.Height();
        m_pToolStrip->MoveWindow(0, 0, client.Width(), stripHeight);
    }
    CRect cat;
    m_categoryTabs.GetWindowRect(&cat);
    ScreenToClient(&cat);
    m_categoryTabs.MoveWindow(0, m_pToolStrip ? stripHeight : cat.top, client.Width(), cat.Height());
    m_categoryTabs.ShowWindow(SW_SHOW);
    // This pass already shows the children, yet m_nWorkArea ends at 1, so that the posted 32846
    // takes its showing branch and lays out once more after the opening messages. With 0 left
    // there, the same command would hide the work area.
    if (m_bFirstLayout)
    {
        m_nWorkArea = 0;
        m_bFirstLayoutToggle = TRUE;
        PostMessage(WM_COMMAND, 32846);
        m_bFirstLayout = FALSE;
        m_nWorkArea = 1;
    }
    int bottom = client.bottom;
    CRect s;
    if (m_pStatusBar && m_pStatusBar->m_hWnd)
    {
        m_pStatusBar->GetWindowRect(&s);
        bottom -= s.Height();
        m_pStatusBar->MoveWindow(0, bottom, client.Width(), s.Height());
    }
    // The quote table may take at most 60% of the client height, so the work area keeps some room:
    // 1000 gives 600.
    int limit = client.Height() * 60 / 100;
    if (m_pQuotePanel && m_pQuotePanel->m_hWnd)
    {
        CRect q;
        m_pQuotePanel->GetWindowRect(&q);
        ScreenToClient(&q);
        // Gives the table back the height kept by HideWorkArea. Setting the member to 0 marks it
        // as used, so the next hiding stores a new one. The limit below still applies to the
        // restored height.
        if (m_nWorkArea == 0 && m_nShownQuoteHeight > 0)
        {
            q.bottom = q.top + m_nShownQuoteHeight;
            m_nShownQuoteHeight = 0;
        }
        if (q.Height() > limit)
            q.bottom = q.top + limit;
        if (q.right > client.right)
            q.right = client.right;
        m_pQuotePanel->MoveWindow(&q);
    }
    CWnd* bar = GetDlgItem(IDC_MAIN_SPLITTER);
    CRect split;
    bar->GetWindowRect(&split);
    ScreenToClient(&split);
    if (m_pQuotePanel && m_pQuotePanel->m_hWnd)
    {
        CRect q;
        m_pQuotePanel->GetWindowRect(&q);
        ScreenToClient(&q);
        // Moves the splitter to the table's lower edge. With the table ending at 400 and the
        // splitter at 380 to 386, it shifts by 20 to 400 to 406, and the work area starts at 408.
        split.OffsetRect(0, q.bottom - split.top);
    }
    bar->MoveWindow(0, split.top, client.Width(), split.Height());
    bar->ShowWindow(SW_SHOW);
    int top = split.bottom + 2;
    CRect tree;
    m_tree.GetWindowRect(&tree);
    ScreenToClient(&tree);
    // In a very low window the status bar can lie above the start of the work area; the height is
    // then 0 and not negative.
    int height = bottom - top > 0 ? bottom - top : 0;
    m_tree.MoveWindow(tree.left, top, tree.Width(), height);
    m_tree.ShowWindow(SW_SHOW);
    int left = tree.left + tree.Width() + 1;
    CWnd* panel = m_pSidePanel ? m_pSidePanel->GetWindow() : nullptr;
    if (panel && panel->m_hWnd)
    {
        CRect own;
        panel->GetWindowRect(&own);
        panel->MoveWindow(left, top, own.Width(), height);
        panel->ShowWindow(SW_SHOW);
        left += own.Width();
    }
    m_pageTabs.MoveWindow(left, top, client.right - left > 0 ? client.right - left : 0, height);
    m_pageTabs.ShowWindow(SW_SHOW);
    SetItemAlign(&m_categoryTabs, 4);
    if (m_pQuotePanel)
        SetItemAlign(m_pQuotePanel, 4);
    SetItemAlign(&m_pageTabs, 12);
    SetItemAlign(bar, 4);
    if (m_pStatusBar)
        SetItemAlign(m_pStatusBar, 6);
    if (panel && panel->m_hWnd)
        SetItemAlign(panel, FLEX_STRETCH_BOTTOM);
    PlacePage();
}

// Tells how many pixels the visible side panel lacks to show its lowest visible control. A lowest
// edge at 420 in a client area 400 high gives 30; in one 500 high it gives 0. A missing or hidden
// panel also gives 0.
int CMainTradeWnd::SidePanelShortfall()
{
    CWnd* panel = m_pSidePanel ? m_pSidePanel->GetWindow() : nullptr;
    if (!panel || !panel->m_hWnd || !panel->IsWindowVisible())
        return 0;
    int lowest = 0;
    for (HWND c = ::GetWindow(panel->m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
        if (::GetWindowLong(c, GWL_STYLE) & WS_VISIBLE)
        {
            CRect r;
            ::GetWindowRect(c, &r);
            panel->ScreenToClient(&r);
            lowest = std::max<int>(lowest, r.bottom);
        }
    if (lowest <= 0)
        return 0;
    // Below its lowest control the panel keeps the gap its layout keeps
    // above its buttons.
    CRect client;
    panel->GetClientRect(&client);
    return std::max<int>(0, lowest + 10 - client.Height());
}

// Fits the current page into the tab control's display area. The pages are children of the tab
// control, so its client coordinates can be used as they are.
void CMainTradeWnd::PlacePage()
{
    if (!m_pCurrentPage || !m_pCurrentPage->m_hWnd)
        return;
    CRect area;
    m_pageTabs.GetClientRect(&area);
    m_pageTabs.AdjustRect(FALSE, &area);
    m_pCurrentPage->MoveWindow(&area);
}

// Moves the page tabs' left edge next to the tree or the side panel and the right edge to the
// window's, keeping top and height. With the tree ending at 200 and a panel 250 wide, the tabs
// start at 451. It reads m_pSidePanel, which must be up to date by then.
void CMainTradeWnd::FitPageTabs()
{
    if (!m_pageTabs.m_hWnd)
        return;
    CRect client, tabs, tree;
    GetClientRect(&client);
    m_pageTabs.GetWindowRect(&tabs);
    ScreenToClient(&tabs);
    m_tree.GetWindowRect(&tree);
    ScreenToClient(&tree);
    int left = tree.right + 1;
    CWnd* panel = m_pSidePanel ? m_pSidePanel->GetWindow() : nullptr;
    if (panel && panel->m_hWnd)
    {
        CRect own;
        panel->GetWindowRect(&own);
        left += own.Width();
    }
    if (tabs.left != left || tabs.right != client.right)
        m_pageTabs.MoveWindow(left, tabs.top, client.right - left > 0 ? client.right - left : 0, tabs.Height());
    SetItemAlign(&m_pageTabs, FLEX_STRETCH_RIGHT | FLEX_STRETCH_BOTTOM);
    PlacePage();
}

// Puts the panel of the given kind beside the tree, making it on first use; any kind but the two
// known ones closes the panel. FALSE means the wanted panel could not be made, and the one shown
// before then stays.
BOOL CMainTradeWnd::ShowSidePanel(int kind, int mode)
{
    CSidePanel* wanted = nullptr;
    if (kind == CSidePanel::ORDER_ENTRY || kind == CSidePanel::BANK_TRANSFER)
    {
        // A panel made earlier is used again, so mode matters only when the panel is first
        // created.
        auto found = m_sidePanels.find(kind);
        if (found != m_sidePanels.end())
            wanted = found->second;
        else if (SIDEPANELCREATEPROC create = FindSidePanelFactory(kind))
        {
            wanted = create(kind, mode, this);
            if (wanted)
            {
                m_sidePanels[kind] = wanted;
                // Between the tree and the page tabs in the Tab order.
                wanted->GetWindow()->SetWindowPos(&m_tree, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                if (kind == CSidePanel::ORDER_ENTRY)
                {
                    g_hOrderPanel = wanted->GetWindow()->m_hWnd;
                    // A new order panel is given the current product at once, since it did not
                    // exist when that product was chosen.
                    if (!g_strCurrentCode.IsEmpty())
                        SendOrderTicket(g_hOrderPanel, 0, nullptr, g_strCurrentCode, nullptr, 0, 0, 0, 0, 0);
                }
            }
        }
        if (!wanted)
            return FALSE;
        // Sent even if the order panel is already showing, so it follows the page: 1 for page 9
        // and 2 for page 10, the same numbers the tree uses for 买入 and 卖出.
        if (kind == CSidePanel::ORDER_ENTRY && (m_nCurrentPageId == 9 || m_nCurrentPageId == 10))
            SendOrderTicket(g_hOrderPanel, 0, nullptr, g_strCurrentCode, nullptr, m_nCurrentPageId == 9 ? 1 : 2, 0, 0,
                            TICKETFOCUS_QUANTITY, 0);
    }
    if (wanted && wanted == m_pSidePanel)
        return TRUE;
    if (m_pSidePanel && m_pSidePanel->GetWindow()->m_hWnd)
        m_pSidePanel->GetWindow()->ShowWindow(SW_HIDE);
    // Set before FitPageTabs, which reads the width of the new panel from it.
    m_pSidePanel = wanted;
    FitPageTabs();
    // Both tests are needed: between the first layout and its posted toggle m_nWorkArea is 1
    // although the tabs are shown, and a panel opened in that time must appear.
    if (m_nWorkArea != 0 && !(m_pageTabs.GetStyle() & WS_VISIBLE))
    {
        // The work area is hidden: the panel comes with it when it shows.
        m_nWorkArea = wanted ? 2 : 1;
        return TRUE;
    }
    if (wanted)
    {
        CWnd* panel = wanted->GetWindow();
        CRect tree, own;
        m_tree.GetWindowRect(&tree);
        ScreenToClient(&tree);
        panel->GetWindowRect(&own);
        panel->MoveWindow(tree.right + 1, tree.top, own.Width(), tree.Height());
        panel->ShowWindow(SW_SHOW);
        SetItemAlign(panel, FLEX_STRETCH_BOTTOM);
    }
    return TRUE;
}

// Hides the splitter, side panel, tabs and tree and stretches the quote table down to the status
// bar. WM_SIZE calls it again while the area is hidden, to stretch the table to the new size, so
// it must bear being repeated.
void CMainTradeWnd::HideWorkArea()
{
    m_nWorkArea = 1;
    if (m_pSidePanel && m_pSidePanel->GetWindow()->m_hWnd)
    {
        m_pSidePanel->GetWindow()->ShowWindow(SW_HIDE);
        m_nWorkArea = 2;
    }
    GetDlgItem(IDC_MAIN_SPLITTER)->ShowWindow(SW_HIDE);
    m_pageTabs.ShowWindow(SW_HIDE);
    // The tree belongs to the work area: left shown it would lie over the
    // stretched quote table.
    m_tree.ShowWindow(SW_HIDE);
    if (m_pQuotePanel && m_pQuotePanel->m_hWnd && m_pStatusBar)
    {
        CRect q, st;
        m_pQuotePanel->GetWindowRect(&q);
        ScreenToClient(&q);
        // Stored only on the first call. On a repeat the table is already stretched: with 300
        // stored and 700 on screen, storing again would lose the 300 that LayoutChildren has to
        // restore.
        if (m_nShownQuoteHeight == 0)
            m_nShownQuoteHeight = q.Height();
        m_pStatusBar->GetWindowRect(&st);
        ScreenToClient(&st);
        q.bottom = st.top;
        m_pQuotePanel->MoveWindow(&q);
        m_pQuotePanel->ShowWindow(SW_SHOW);
        g_rcHiddenStatusBar = st;
    }
}

namespace
{
// Each item's data is the number OnTradeTreeSelect works with; 1 to 3 open the order panel. The
// last number is the page shown with it; if that page has no tab, the current page stays.
const struct
{
    const char* text;
    DWORD_PTR data;
    int page;
} kTreeItems[] = {{"买入", 1, 1}, {"卖出", 2, 1}, {"配售缴款", 3, 1}, {"充值提现", 5, 18}};
} // namespace

// Fills the tree and opens its first item. The image list is made only once, so a repeated call
// just refills the items.
void CMainTradeWnd::BuildTradeTree()
{
    // No item has this number, so the selection at the end is not mistaken for a repeat of the
    // current one.
    m_nTreeItem = -1;
    if (!m_treeImages.m_hImageList && m_treeImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 1))
    {
        CBitmap bitmap;
        if (bitmap.LoadBitmap(IDB_TREEIMAGES))
            m_treeImages.Add(&bitmap, (COLORREF)0xFF00FF);
        m_tree.SetImageList(&m_treeImages, TVSIL_NORMAL);
    }
    m_tree.SetBkColor(0xC2F0FF);
    m_tree.SetItemHeight(18);
    SetItemAlign(&m_tree, 8);
    m_tree.DeleteAllItems();
    for (const auto& item : kTreeItems)
    {
        HTREEITEM h = m_tree.InsertItem(item.text, 0, 1);
        m_tree.SetItemData(h, item.data);
    }
    m_tree.SelectItem(m_tree.GetRootItem());
    // Called directly because WM_NOTIFY acts only on selections made with the mouse, not on the
    // SelectItem above.
    OnTradeTreeSelect(0);
}

// With 0 it takes the item selected in the tree; with another number it selects the item that
// carries it. Then it sets up the side panel, switches the page and lays out the window again.
void CMainTradeWnd::OnTradeTreeSelect(DWORD_PTR data)
{
    if (data == 0)
    {
        HTREEITEM selected = m_tree.GetSelectedItem();
        if (!selected)
            return;
        data = m_tree.GetItemData(selected);
    }
    else
    {
        HTREEITEM selected = m_tree.GetSelectedItem();
        if (!selected || m_tree.GetItemData(selected) != data)
            for (HTREEITEM h = m_tree.GetRootItem(); h; h = m_tree.GetNextSiblingItem(h))
                if (m_tree.GetItemData(h) == data)
                {
                    m_tree.SelectItem(h);
                    break;
                }
    }
    // Choosing the item that is already open does nothing, so the user's page and panel stay as
    // they are.
    if ((int)data == m_nTreeItem)
        return;
    m_nTreeItem = (int)data;
    for (const auto& item : kTreeItems)
        if (item.data == data)
        {
            BOOL order = data >= 1 && data <= 3;
            ShowSidePanel(order ? CSidePanel::ORDER_ENTRY : 0, 0);
            if (order && m_pSidePanel)
            {
                // The agreement number is asked for only with items 1 and 2, and only while
                // g_nParam0609 is 0.
                m_pSidePanel->ShowAgreementNumber(data != 3 && g_nParam0609 == 0);
                m_pSidePanel->SetCategory((int)data, 0);
            }
            // Sent as a message so that it passes through WindowProc, which also publishes the
            // current code afterwards.
            SendMessage(WM_TRADE_COMMAND, 2, item.page);
            break;
        }
    LayoutChildren();
}

// Makes a tab for everything, one for each named category and one for the user's own choice. The
// value in lParam follows the category's row, not the tab's position: with three rows whose second
// has no name, the values are 32820, 32821, 32823 and 32824.
void CMainTradeWnd::BuildCategoryTabs()
{
    m_categoryTabs.DeleteAllItems();
    auto add = [this](const char* text, LPARAM value)
    {
        TCITEM item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = (LPSTR)text;
        item.lParam = value;
        m_categoryTabs.InsertItem(m_categoryTabs.GetItemCount(), &item);
    };
    add("全部", 32820);
    int rows = g_recProductCategories.GetCount();
    for (int i = 0; i < rows; ++i)
    {
        CString name = g_recProductCategories.Get(2009, i);
        if (!name.IsEmpty())
            add(name, 32821 + i);
    }
    add("自选", 32821 + rows);
}

// Tells the pages which category to show. Selecting the category that is already current sends
// nothing.
void CMainTradeWnd::SelectCategoryTab(int index)
{
    TCITEM item{};
    item.mask = TCIF_PARAM;
    if (!m_categoryTabs.GetItem(index, &item))
        return;
    if ((int)item.lParam == m_nCategory)
        return;
    m_nCategory = (int)item.lParam;
    if (m_categoryTabs.GetCurSel() != index)
        m_categoryTabs.SetCurSel(index);
    // The pages get the category's row, so 32823 becomes 2; the first tab's 32820 becomes -1, and
    // the last tab is sent as -2 whatever its value.
    LPARAM argument = index == m_categoryTabs.GetItemCount() - 1 ? -2 : item.lParam - 32821;
    BroadcastToPages(WM_TRADE_COMMAND, 27, argument);
}

// Does the opening work that needs a window: children, layout, stored placement, then the first
// product, page, category and tree item. The hot keys come after the tabs, whose texts they
// change.
void CMainTradeWnd::OnFirstShow()
{
    // fetch_or returns the flags as they were before, so only the first show goes on; later ones,
    // such as after a restore, return here.
    if (m_nStateFlags.fetch_or(STATE_CHILDREN) & STATE_CHILDREN)
        return;
    CreateChildren();
    BuildCategoryTabs();
    LayoutChildren();
    // Bound after the children exist, since the quote table and the page tabs are attached to it.
    if (m_splitter.BindWithControl(this, IDC_MAIN_SPLITTER, 0))
    {
        if (m_pQuotePanel && m_pQuotePanel->m_hWnd)
            m_splitter.SetAttachItem(m_pQuotePanel, 1, 100);
        m_splitter.SetAttachItem(&m_pageTabs, 1, 100);
    }
    WINDOWPLACEMENT place{};
    if (ReadPrivateConfigureStruct("SYSTEM", "MAINWND", &place, sizeof place))
    {
        CRect desk;
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &desk, 0);
        RECT& r = place.rcNormalPosition;
        // A window stored on a larger desktop could open out of reach. One that starts less than
        // 16 pixels from the right edge, or beyond it, is moved back with its width kept: with a
        // desktop ending at 1920, 2000 to 3000 becomes 920 to 1920. The height is treated in the
        // same way.
        if (r.left >= desk.right - 16)
        {
            int w = r.right - r.left;
            r.right = desk.right;
            r.left = r.right - w;
        }
        if (r.top >= desk.bottom - 16)
        {
            int h = r.bottom - r.top;
            r.bottom = desk.bottom;
            r.top = r.bottom - h;
        }
        // Any stored state but maximised opens as a normal window, so a program closed while
        // minimised does not start that way.
        if (place.showCmd != SW_SHOWMAXIMIZED)
            place.showCmd = SW_SHOWNORMAL;
        place.length = sizeof place;
        SetWindowPlacement(&place);
        m_bOpeningSized = TRUE; // the size the user left it at
    }
    // With no product chosen yet the first one becomes current. This happens outside a trade
    // command, hence the publishing right after it.
    if (g_strCurrentCode.IsEmpty() && g_recProducts.GetCount() > 0)
        g_strCurrentCode = g_recProducts.Get(2007, 0);
    PublishCurrentCode();
    LoadPageHotKeys();
    if (m_pageTabs.GetItemCount() > 0)
        SelectPage(0);
    SelectCategoryTab(0);
    BuildTradeTree();
    // The order panel takes the keys first: its first field, given as the
    // dialog gives the focus, so that a button that had it looks plain again.
    if (CSidePanel* order = FindMadeSidePanel(CSidePanel::ORDER_ENTRY))
        if (HWND panel = order->GetWindow()->m_hWnd)
        {
            if (HWND first = ::GetNextDlgTabItem(panel, nullptr, FALSE))
                GotoDlgCtrl(CWnd::FromHandle(first));
            else
                order->GetWindow()->SetFocus();
        }
}

// Hides the current page, then creates or reuses the one of the given tab, places and shows it,
// and adjusts the side panel to it. An index without a tab changes nothing.
void CMainTradeWnd::SelectPage(int tabIndex)
{
    TCITEM item{};
    item.mask = TCIF_PARAM;
    if (!m_pageTabs.GetItem(tabIndex, &item))
        return;
    int id = (int)item.lParam;
    // The page already shown is not set up again; this also ends the call when a second tab
    // carries the same id.
    if (id == m_nCurrentPageId)
        return;
    // Setting the selection by code sends no TCN_SELCHANGE, so this does not lead back here.
    if (m_pageTabs.GetCurSel() != tabIndex)
        m_pageTabs.SetCurSel(tabIndex);
    if (m_pCurrentPage && m_pCurrentPage->m_hWnd)
        m_pCurrentPage->ShowWindow(SW_HIDE);
    m_pCurrentPage = nullptr;
    m_nCurrentPageId = id;
    g_nCurrentPageId = id;
    auto found = m_pages.find(id);
    CWnd* page = found == m_pages.end() ? nullptr : found->second;
    if (!page)
    {
        // The daily chart wants the width of the work area; the panel it
        // closes comes back when the chart is left.
        if (id == 8 && m_pSidePanel)
        {
            // Happens only when the chart page is first created; later visits leave the panel as
            // it is. The flag tells the code below to bring the panel back.
            ShowSidePanel(0, 0);
            m_bPanelClosedForChart = TRUE;
        }
        page = CreatePage(id);
        if (page)
            m_pages[id] = page;
    }
    if (page)
    {
        m_pCurrentPage = page;
        PlacePage();
        page->ShowWindow(SW_SHOW);
        // Tells the page that it is now shown, on each visit and not just the first.
        page->SendMessage(WM_TRADE_COMMAND, 2, 0);
    }
    // The transfer records page works with the bank transfer form beside
    // it; leaving the page gives the tree item's own panel back.
    if (id == 6)
        ShowSidePanel(CSidePanel::BANK_TRANSFER, 0);
    else if ((m_pSidePanel && m_pSidePanel == FindMadeSidePanel(CSidePanel::BANK_TRANSFER)) ||
             (id != 8 && m_bPanelClosedForChart && !m_pSidePanel))
        ShowSidePanel(m_nTreeItem >= 1 && m_nTreeItem <= 3 ? CSidePanel::ORDER_ENTRY : 0, 0);
    // Kept only while the chart is the current page; on leaving it the panel has just been handled
    // above.
    if (id != 8)
        m_bPanelClosedForChart = FALSE;
    FitPageTabs();
}

// Only looks the panel up and never creates one, unlike ShowSidePanel; null means it has not been
// made yet.
CSidePanel* CMainTradeWnd::FindMadeSidePanel(int kind) const
{
    auto found = m_sidePanels.find(kind);
    return found == m_sidePanels.end() ? nullptr : found->second;
}

// TRUE means that a tab with this id exists, also when its page was already showing; FALSE leaves
// the current page in place.
BOOL CMainTradeWnd::SelectPageById(int pageId)
{
    for (int i = 0; i < m_pageTabs.GetItemCount(); ++i)
    {
        TCITEM item{};
        item.mask = TCIF_PARAM;
        if (m_pageTabs.GetItem(i, &item) && (int)item.lParam == pageId)
        {
            SelectPage(i);
            return TRUE;
        }
    }
    return FALSE;
}

// Sends a message to each page window in turn and waits for each answer. It goes through a copy
// because a page may open or close another while handling the message, which would change the list
// under the loop; windows closed meanwhile are skipped by IsWindow.
void CMainTradeWnd::BroadcastToPages(UINT msg, WPARAM wp, LPARAM lp)
{
    CArray<HWND, HWND> pages;
    pages.Copy(g_arrPageWnds);
    for (int i = 0; i < pages.GetSize(); ++i)
        if (::IsWindow(pages[i]))
            ::SendMessage(pages[i], msg, wp, lp);
}

// Sorts the change bits. Funds and products are only flagged in m_nDataFlags, which the cycle can
// read through its host, and are not broadcast here; what remains goes to the pages.
void CMainTradeWnd::OnDataChanged(WPARAM bits, LPARAM lp)
{
    LONG rest = (LONG)bits;
    if (rest & DATA_FUNDS)
    {
        m_nDataFlags.fetch_or(DATA_FUNDS);
        rest &= ~DATA_FUNDS;
    }
    if (rest & DATA_PRODUCTS)
    {
        m_nDataFlags.fetch_or(DATA_PRODUCTS);
        rest &= ~DATA_PRODUCTS;
    }
    // The rest is compared as a whole, so a special value acts as such only when no further bit
    // comes with it. 0x2000000 together with another bit takes the default branch, and the
    // settings are not read again.
    switch (rest)
    {
    case 0:
        return;
    case 0x20:
        m_nDataFlags.fetch_or(0x20);
        BroadcastToPages(WM_DATA_CHANGED, 0x20, lp);
        return;
    case 0x2000000:
        LoadTimingSettings();
        LoadPageHotKeys();
        BroadcastToPages(WM_DATA_CHANGED, 0x2000000, lp);
        return;
    case 0x10000000:
        // The cycle reloaded the funds (and cleared their bit itself).
        if (lp == 4)
            BroadcastToPages(WM_DATA_CHANGED, 4, 0);
        return;
    default:
        m_nDataFlags.fetch_or(rest);
        BroadcastToPages(WM_DATA_CHANGED, (WPARAM)rest, lp);
        return;
    }
}

// Handles the commands that concern the window itself and broadcasts those it does not know to the
// pages.
void CMainTradeWnd::OnTradeCommand(WPARAM sub, LPARAM lp)
{
    switch (sub)
    {
    case 2:
        // The low word of lp is the page id. The whole lp is passed on to the page, so its high
        // word can carry something more; without a tab for the id nothing is sent.
        if (SelectPageById(LOWORD(lp)) && m_pCurrentPage)
            m_pCurrentPage->SendMessage(WM_TRADE_COMMAND, 2, lp);
        return;
    case 3:
        PostMessage(WM_COMMAND, 32773);
        return;
    case 4:
        m_nDataFlags.fetch_or(DATA_FUNDS);
        BroadcastToPages(WM_DATA_CHANGED, 0x4000000, lp);
        return;
    case 13:
        if (m_pQuoteArea)
            m_pQuoteArea->SetSideProduct((int)lp);
        // A row outside the product list leaves the current code as it was, though the pages still
        // get the message. The code is set before the broadcast, so a page reading it finds the
        // new one.
        if (lp >= 0 && lp < g_recProducts.GetCount())
            g_strCurrentCode = g_recProducts.Get(2007, (int)lp);
        BroadcastToPages(WM_TRADE_COMMAND, sub, lp);
        return;
    case 12:
        // Without a session the panel is closed; with the work area hidden it is opened whatever
        // lp says; only otherwise does lp decide.
        if (m_pQuoteArea)
            m_pQuoteArea->ShowSidePanel(!g_pSession ? false : m_nWorkArea != 0 ? true : lp != 0);
        return;
    case 20:
        if (m_pQuoteArea)
            m_pQuoteArea->SelectRowAndTrade((int)lp);
        return;
    // Taken here so that it does not reach the pages through the default branch.
    case 25:
        return;
    default:
        BroadcastToPages(WM_TRADE_COMMAND, sub, lp);
        return;
    }
}

// Stores the placement and the quote table's height, tells the cycle to stop and ends the dialog.
// Nothing is deleted here; that is left to DestroyWindow. The sizes are read first, while the
// window is still as the user left it.
void CMainTradeWnd::OnClose()
{
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    if (GetWindowPlacement(&place))
    {
        WritePrivateConfigureStruct("SYSTEM", "MAINWND", &place, sizeof place);
        if (m_pQuotePanel && m_pQuotePanel->m_hWnd)
        {
            CRect r;
            m_pQuotePanel->GetWindowRect(&r);
            // With the work area hidden the table is stretched down to the
            // status bar; the next start gets the height it had beside it.
            int kept = m_nWorkArea != 0 && m_nShownQuoteHeight > 0 ? m_nShownQuoteHeight : r.Height();
            CString height;
            height.Format("%d", kept);
            WritePrivateConfigure("SYSTEM", "ZQDMHEIGHT", height);
        }
        if (CWnd* side = m_pQuoteArea ? m_pQuoteArea->GetSidePanel() : nullptr)
        {
            WINDOWPLACEMENT sidePlace{};
            sidePlace.length = sizeof sidePlace;
            if (side->GetWindowPlacement(&sidePlace))
                WritePrivateConfigureStruct("SYSTEM", "EXTERNZQHQ", &sidePlace, sizeof sidePlace);
        }
    }
    // Set already here, so the cycle can be finishing while the dialog closes and DestroyWindow
    // has less to wait for.
    m_nStateFlags.fetch_or(STATE_STOP);
    if (m_pCycle)
        m_pCycle->m_stop = true;
    if (m_bImStarted)
    {
        QoIMExit();
        m_bImStarted = FALSE;
    }
    CMsgWnd::RemoveAll();
    DeleteDetachedWindows();
    EndDialog(IDCANCEL);
}

// Gives a cancel, by key or by a posted IDCANCEL, the same ending as the close button, so the
// placement is stored either way.
void CMainTradeWnd::OnCancel()
{
    OnClose();
}

void CMainTradeWnd::OnAbout()
{
    CAboutDlg dlg(this);
    dlg.DoModal();
}

void CMainTradeWnd::OnHelpKey()
{
    CString path = GetWorkingDir() + "/ReadMe.CHM";
    ::HtmlHelp(nullptr, path, HH_DISPLAY_TOPIC, 0);
}

// Takes the messages that the window handles itself and leaves the others to the base dialog.
// WM_SHOWWINDOW and WM_SIZE go to the base first, so the work done here starts from the base's
// result.
LRESULT CMainTradeWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_DATA_CHANGED:
        OnDataChanged(wp, lp);
        return 1;
    case WM_TRADE_COMMAND:
        OnTradeCommand(wp, lp);
        // The pages change the current product on this thread.
        PublishCurrentCode();
        return 1;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_RELAYOUT:
        LayoutChildren();
        return 1;
    case WM_PAINT:
        if (IsIconic())
        {
            // Minimised: the icon in the middle of the client area.
            CPaintDC dc(this);
            SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);
            CRect r;
            GetClientRect(&r);
            int x = (r.Width() - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
            int y = (r.Height() - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
            dc.DrawIcon(x, y, m_hIcon);
            return 0;
        }
        {
            // Never smaller than 60% of the screen in either direction; the
            // top-left corner stays.
            CRect r;
            GetWindowRect(&r);
            int minWidth = ::GetSystemMetrics(SM_CXFULLSCREEN) * 60 / 100;
            int minHeight = ::GetSystemMetrics(SM_CYFULLSCREEN) * 60 / 100;
            if (!m_bOpeningSized)
            {
                // The first paint after the window opened: what was posted
                // while it opened (the work area shown, the order panel's
                // product) has been handled, so the side panel shows its
                // rows. A window that opens at its template's size opens as
                // high as that panel needs, wholly on the desktop.
                m_bOpeningSized = TRUE;
                if (int lack = IsZoomed() ? 0 : SidePanelShortfall(); lack > 0)
                {
                    CRect work;
                    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
                    // With a window 600 high that lacks 80, the height becomes 680, but at least
                    // the minimum and at most the work area. If the window would then pass the
                    // lower edge, it is moved up: starting at 500 on a work area ending at 1040,
                    // it moves to 360.
                    int height = std::min<int>(std::max<int>(r.Height() + lack, minHeight), work.Height());
                    int top = r.top + height > work.bottom ? std::max<int>(work.top, work.bottom - height) : r.top;
                    if (height > r.Height())
                        SetWindowPos(nullptr, r.left, top, std::max<int>(r.Width(), minWidth), height,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
                    // Read again because the test below must see the size just set, not the old
                    // one.
                    GetWindowRect(&r);
                }
            }
            if (r.Width() < minWidth || r.Height() < minHeight)
                SetWindowPos(nullptr, 0, 0, std::max<int>(r.Width(), minWidth), std::max<int>(r.Height(), minHeight),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case WM_QUERYDRAGICON:
        return (LRESULT)m_hIcon;
    case CBackgroundCycle::kMainProgramReplaced:
        // The cycle replaced the program file: say so, end, start again.
        MessageBox("主程序升级成功，点[确认]重新运行。", "提示", MB_ICONINFORMATION);
        // Read at the end of DestroyWindow, which starts the program again once the session has
        // been closed.
        g_bRestartAfterClose = 1;
        PostMessage(WM_COMMAND, IDCANCEL);
        return 0;
    case WM_HOTKEY:
        SetForegroundWindow();
        if ((int)wp == kHotKeyId)
        {
            OnHelpKey();
            return 0;
        }
        break;
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == kAboutSysCommand)
        {
            OnAbout();
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
    {
        LRESULT r = CFlexDialog::WindowProc(msg, wp, lp);
        if (wp)
            OnFirstShow();
        return r;
    }
    case WM_SIZE:
    {
        LRESULT r = CFlexDialog::WindowProc(msg, wp, lp);
        // A minimised window has no client height to share out: the 60% limit would shrink the
        // quote table to nothing and its height would be lost. The second test covers size
        // messages that come before the tabs exist.
        if (wp == SIZE_MINIMIZED || !m_pageTabs.m_hWnd)
            return r;
        if (m_nWorkArea != 0)
            HideWorkArea();
        else
            LayoutChildren();
        // The anchors moved the children without painting them (they are
        // painted together once): paint every child at its new size.
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return r;
    }
    case WM_NOTIFY:
    {
        const NMHDR* nm = (const NMHDR*)lp;
        if (nm && nm->idFrom == IDC_MAIN_PAGETABS && nm->code == TCN_SELCHANGE)
        {
            SelectPage(m_pageTabs.GetCurSel());
            return 0;
        }
        if (nm && nm->idFrom == IDC_MAIN_CATEGORYTABS && nm->code == TCN_SELCHANGE)
        {
            SelectCategoryTab(m_categoryTabs.GetCurSel());
            return 0;
        }
        if (nm && nm->idFrom == IDC_MAIN_TREE && nm->code == TVN_SELCHANGED)
        {
            // Selections made by code arrive here too. OnTradeTreeSelect and BuildTradeTree select
            // items themselves, and acting on those would start the same work twice.
            if (((const NMTREEVIEW*)lp)->action == TVC_BYMOUSE)
                OnTradeTreeSelect(0);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return CFlexDialog::WindowProc(msg, wp, lp);
}

// Takes the window apart in a fixed order: first the cycle and the requests, then the bars, panels
// and pages, then the session, and the base window last. Each pointer is cleared when its object
// goes, so a later test finds null.
BOOL CMainTradeWnd::DestroyWindow()
{
    ::UnregisterHotKey(m_hWnd, kHotKeyId);
    m_nStateFlags.fetch_or(STATE_STOP);
    // The cycle and every running request are stopped, and the cycle and
    // every request wrapper have gone, before a page or panel they may
    // write into is deleted.
    if (m_pCycle)
        m_pCycle->m_stop = true;
    CFixRequest::StopAll();
    if (m_pCycle)
    {
        // Only a cycle that ended within the wait is freed. A late one is released without being
        // deleted, since its thread may still be using the object.
        if (m_pCycle->Stop(kCycleWaitMs))
            m_pCycle.reset();
        else
        {
            fprintf(stderr, "Brindlecove: the background cycle did not end at close\n");
            m_pCycle.release(); // it ends on its own and touches nothing once stopped
        }
    }
    int waited = 0;
    // Looks every 100 ms, for at most 30 seconds, until the stopped requests have been given back.
    // If some remain, the closing goes on after a line in the log.
    while (CFixRequest::GetOpenCount() > 0 && waited < kRequestWaitMs)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        waited += 100;
    }
    if (CFixRequest::GetOpenCount() > 0)
        fprintf(stderr, "Brindlecove: %ld requests still open at close\n", (long)CFixRequest::GetOpenCount());

    if (m_pStatusBar)
    {
        m_pStatusBar->DestroyWindow();
        delete m_pStatusBar;
        m_pStatusBar = nullptr;
    }
    if (m_pFundsBar)
    {
        m_pFundsBar->DestroyWindow();
        delete m_pFundsBar;
        m_pFundsBar = nullptr;
    }
    if (m_pQuoteArea)
    {
        // The panel pointer came from the area's GetWindow, so it is only cleared and not deleted
        // on its own.
        m_pQuoteArea->DeleteArea();
        m_pQuoteArea = nullptr;
        m_pQuotePanel = nullptr;
    }
    if (m_pToolStrip)
    {
        m_pToolStrip->DestroyWindow();
        delete m_pToolStrip;
        m_pToolStrip = nullptr;
    }
    for (int kind : {CSidePanel::ORDER_ENTRY, CSidePanel::BANK_TRANSFER})
    {
        auto it = m_sidePanels.find(kind);
        if (it == m_sidePanels.end())
            continue;
        // Cleared before the panel is deleted, so that no order ticket is sent to a window that
        // has gone.
        if (kind == CSidePanel::ORDER_ENTRY)
            g_hOrderPanel = nullptr;
        it->second->DeletePanel();
        m_sidePanels.erase(it);
    }
    m_pSidePanel = nullptr;
    m_pCurrentPage = nullptr;
    for (int id : kPageTeardown)
    {
        auto it = m_pages.find(id);
        if (it == m_pages.end())
            continue;
        if (it->second)
        {
            it->second->DestroyWindow();
            delete it->second;
        }
        m_pages.erase(it);
    }
    // Catches pages that kPageTeardown does not name; a page added to kPages alone would still be
    // deleted here.
    for (auto& page : m_pages)
    {
        page.second->DestroyWindow();
        delete page.second;
    }
    m_pages.clear();
    if (m_hPageAccel)
    {
        ::DestroyAcceleratorTable(m_hPageAccel);
        m_hPageAccel = nullptr;
    }
    // Closed only now because the cycle, the requests and the pages above may have been using it.
    if (g_pSession)
    {
        g_pSession->Close();
        delete g_pSession;
        g_pSession = nullptr;
    }
    // An update asked for the program to start again.
    if (g_bRestartAfterClose)
    {
        g_bRestartAfterClose = 0;
        char self[1024] = {};
        DWORD n = GetModuleFileName(nullptr, self, sizeof self);
        // A length equal to the buffer's size means that the path was cut; the program is then not
        // started again, rather than started from a wrong path.
        if (n > 0 && n < sizeof self)
            ShellExecute(nullptr, "open", self, nullptr, nullptr, SW_SHOWNORMAL);
    }
    if (g_hMainWnd == m_hWnd)
        g_hMainWnd = nullptr;
    if (g_pMainWnd == this)
        g_pMainWnd = nullptr;
    return CFlexDialog::DestroyWindow();
}
