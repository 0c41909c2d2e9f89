#include "session/ConnectSession.h"
#include "session/LinkInterrupter.h"

#include <cstdio>
#include <cstdlib>

#include "records/Configure.h"
#include "session/ProgramFolders.h"
#include "session/ProgramState.h"
#include "session/ServerList.h"
#include "session/TerminalIdentity.h"
#include "session/TradeFixComm.h"

const char* const g_szServerKeyChanged =
    "服务器的身份密钥与首次连接时记录的不一致，可能有人冒充服务器，已拒绝登录！";

namespace
{
// The profile section that pins each address's server key on first use.
const char kPinSection[] = "SERVERKEY";

// Whether the check refused a key, for the thread that is connecting. The
// check stays with the connection for its reconnections, so it keeps no
// pointer to anything of the set-up.
thread_local bool t_keyRefused = false;

CString PinKey(const char* address)
{
    CStringArray one;
    one.Add(CString("k,") + (address ? address : ""));
    CString normal = NormalizeServerEntry(one[0]);
    return normal.IsEmpty() ? CString() : normal.Mid(2);
}

bool CheckPinnedKey(OrloComm::CStdFixComm* comm, const char* fingerprint, void*)
{
    CString key = PinKey(comm->GetCurrentServer().c_str());
    CString pinned = key.IsEmpty() ? CString() : ReadConfigure(kPinSection, key, "");
    // First use: taken on trust, pinned once the login has connected.
    if (pinned.IsEmpty())
        return true;
    if (pinned.CompareNoCase(fingerprint ? fingerprint : "") == 0)
        return true;
    t_keyRefused = true;
    return false;
}

void PinServerKey(CTradeFixComm* comm)
{
    CString key = PinKey(comm->GetCurrentServer().c_str());
    const std::string& fingerprint = comm->GetServerKeyFingerprint();
    if (!key.IsEmpty() && !fingerprint.empty() && ReadConfigure(kPinSection, key, "").IsEmpty())
        WriteConfigure(kPinSection, key, fingerprint.c_str());
}

// The ';'-separated items of a list, '@' and ':' read as ','.
void ListItems(CString& list, CStringArray& items)
{
    list.Replace('@', ',');
    list.Replace(':', ',');
    SplitAtChar(list, ';', items);
}
} // namespace

BOOL ConnectSession(CTradeFixComm** session, CString& addressList, CString& preferred,
                    CString& error, BOOL timing, const tagPROXYINFO* proxy,
                    const tagCOMMCREDENTIALS* credentials, CLinkInterrupter* interrupter)
{
    if (!session)
        return FALSE;
    if (*session)
        return !(*session)->IsOffline();

    CTradeFixComm* comm = new CTradeFixComm;
    if (proxy && (proxy->nType == 4 || proxy->nType == 5 || proxy->nType == 80) &&
        proxy->szHost[0] && proxy->nPort > 0)
        comm->SetProxy(proxy->nType, proxy->szHost, proxy->nPort, proxy->szUser,
                       proxy->szPassword);
    comm->SetCipherName("Std");
    comm->SetHeaderField1("3");
    comm->SetProgramName("Tessam");
    comm->SetVersion("3.0.3");
    // The handshake's user and password are settings; their defaults are
    // the library's own.
    comm->SetDefaultCommUser(ReadConfigure("SYSTEM", "COMMUSER", "quembly"),
                             ReadConfigure("SYSTEM", "COMMPASSWORD", "horplane"));
    if (credentials && credentials->nMode > 0)
    {
        comm->SetEncryptMode(credentials->nMode);
        comm->SetCommUser(credentials->szUser, credentials->pszPassword);
    }
    comm->SetServerKeyCheck(CheckPinnedKey, nullptr);
    if (interrupter)
        interrupter->Attach(comm);

    preferred.Replace('@', ',');
    preferred.Replace(':', ',');
    CStringArray items;
    ListItems(addressList, items);
    // Tries the preferred item first, then the others in list order; the
    // index of the one that connected, or -1 with error set.
    auto tryItems = [&](const CStringArray& list, const CString& first) -> int
    {
        int count = list.GetSize();
        int start = -1;
        for (int i = 0; i < count && start < 0; ++i)
            if (list[i] == first)
                start = i;
        if (start < 0)
            start = count > 1 ? rand() % count : 0;
        for (int attempt = -1; attempt < count; ++attempt)
        {
            int i = attempt < 0 ? start : attempt;
            if ((attempt >= 0 && i == start) || i >= count)
                continue;
            t_keyRefused = false;
            if (comm->Connect(list[i]))
                return i;
            error = t_keyRefused ? CString(g_szServerKeyChanged) : comm->GetErrorText();
        }
        return -1;
    };

    int connected = -1;
    if (timing && items.GetSize() > 0)
    {
        // The server's own list, the address with the smallest number first;
        // when none of them connects, the list as given is tried below.
        std::vector<std::string> addresses;
        std::vector<LONG> numbers;
        if (comm->QueryServerList(items[0], addresses, numbers) && !addresses.empty())
        {
            CString list;
            size_t best = 0;
            for (size_t i = 0; i < addresses.size(); ++i)
            {
                if (!list.IsEmpty())
                    list += ';';
                list += addresses[i].c_str();
                if (i < numbers.size() && numbers[i] < numbers[best])
                    best = i;
            }
            CStringArray queried;
            ListItems(list, queried);
            if (queried.GetSize() > 0)
            {
                CString first = queried[(int)best < queried.GetSize() ? (int)best : 0];
                connected = tryItems(queried, first);
                if (connected >= 0)
                {
                    addressList = list;
                    items.RemoveAll();
                    for (int i = 0; i < queried.GetSize(); ++i)
                        items.Add(queried[i]);
                }
            }
        }
    }
    if (connected < 0)
        connected = tryItems(items, preferred);
    int count = items.GetSize();
    if (connected < 0)
    {
        if (count == 0)
            error = "没有可用的服务器地址!";
        if (interrupter)
            interrupter->Detach(comm);
        comm->Close();
        delete comm;
        return FALSE;
    }
    PinServerKey(comm);

    for (int i = 0; i < count; ++i)
        if (i != connected)
            comm->AddServer(items[i]);
    CString host, protocol;
    int port = 0;
    if (ParseServerAddress(items[connected], host, port, protocol))
        preferred.Format("%s@%d/%s", (const char*)host, port, (const char*)protocol);
    else
        preferred = items[connected];
    comm->SetAutoReconnect(true);
    char method[16];
    snprintf(method, sizeof method, "%d", (int)g_nOrderMethod);
    comm->SetOrderMethod(method);
    CString operatorCode = ReadConfigure("SYSTEM", "WTGY", "");
    if (!operatorCode.IsEmpty())
        comm->SetOperatorCode(operatorCode);
    BuildMachineInfo(comm);

    CTradeFixComm* old = *session;
    *session = comm;
    if (old)
    {
        old->Close();
        delete old;
    }
    return !comm->IsOffline();
}
