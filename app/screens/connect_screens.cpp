// Pictures of the connection dialogs (scripts/screens): the server list
// with a proxy set, the speed test after a run against loopback ports, the
// settings dialog over a private store, and the update dialog with the
// loopback exchange's update list.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/ConnectResource.h"
#include "app/ServerListDlg.h"
#include "app/SettingsDlg.h"
#include "app/SettingsResource.h"
#include "app/SpeedTestDlg.h"
#include "app/UpgradeDlg.h"
#include "session/ReferenceTables.h"
#include "session/SystemParams.h"
#include "session/TradeFixComm.h"
#ifdef BRINDLE_SIM_DATA
#include "sim/SimExchange.h"
#include "sim/SimServer.h"
#endif
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "session/ServerList.h"

namespace
{
CWinApp g_app;

// Pictures are taken while DoModal holds main: the message posted at the end of OnInitDialog
// reaches WindowProc through the modal loop, and there steps runs on the finished, visible dialog.
// Steps must also close the dialog, or DoModal does not return.
template <class D> class CShown : public D
{
public:
    std::function<void(CShown&)> steps;
    BOOL OnInitDialog() override
    {
        BOOL r = D::OnInitDialog();
        this->PostMessage(WM_APP + 0x3C);
        return r;
    }
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_APP + 0x3C)
        {
            this->ShowWindow(SW_SHOW);
            uitest::Pump(this->m_hWnd);
            steps(*this);
            return 0;
        }
        return D::WindowProc(msg, wp, lp);
    }
};

// A listening loopback port; its number.
int Listen(int* fd)
{
    *fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves sin_port at 0, so bind takes a free port; getsockname then reads
    // back which one.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(*fd, (sockaddr*)&a, sizeof a);
    // No accept is needed: the kernel completes connections into the backlog by itself, which is
    // enough for a connect to succeed.
    listen(*fd, 64);
    socklen_t len = sizeof a;
    getsockname(*fd, (sockaddr*)&a, &len);
    return ntohs(a.sin_port);
}
} // namespace

int main(int argc, char** argv)
{
    std::string out = argc > 1 ? argv[1] : ".";
    char folder[] = "/tmp/brindle-connect-screens-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    // A server entry is a name, a comma and addresses split by semicolons; SERVERNAME repeats the
    // first address of SERVER2. The proxy password is written as ProtectProxyPassword returns it,
    // not as plain text.
    std::string ini = std::string("[SERVER]\nSERVER1=本地交易中心,127.0.0.1@7001/tcp\n"
                                  "SERVER2=备用中心,10.0.0.2@7002/tcp;10.0.0.3@7003/tcp\n"
                                  "SERVERNAME=10.0.0.2@7002/tcp\nPROXYTYPE=5\nPROXYADDR=192.168.1.9\n"
                                  "PROXYPORT=1080\nPROXYUSER=trader\nPROXYPASSWORD=") +
                      (const char*)ProtectProxyPassword("secret") + "\n[SYSTEM]\nKHHQZ=01\n";
    std::string path = std::string(folder) + "/Connect.INI";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 1;
    fwrite(ini.data(), 1, ini.size(), f);
    fclose(f);
    SetProfileName(path.c_str());
    uitest::SetAutoAnswer(true);
    int rc = 0;

    CShown<CServerListDlg> list;
    list.steps = [&](CShown<CServerListDlg>& d)
    {
        if (!uitest::RenderWindowToPng(d.m_hWnd, (out + "/app-serverlist.png").c_str()))
            rc = 1;
        d.EndDialog(IDCANCEL);
    };
    list.DoModal();

    int fd1, fd2;
    int p1 = Listen(&fd1), p2 = Listen(&fd2);
    CShown<CSpeedTestDlg> speed;
    speed.m_arrServers.Add(("本地交易中心,127.0.0.1@" + std::to_string(p1) + "/tcp;127.0.0.1@" +
                            std::to_string(p2) + "/tcp").c_str());
    // Normally nothing listens on loopback port 1, so this connection is refused. Names under
    // .example are reserved and do not resolve in public DNS, so the next entry fails at the
    // lookup. The run thus shows failures beside the two open ports.
    speed.m_arrServers.Add("备用中心,127.0.0.1@1/tcp");
    speed.m_arrServers.Add("域名中心,trade.example@7001/tcp");
    speed.steps = [&](CShown<CSpeedTestDlg>& d)
    {
        // The retest button becomes enabled when the run is over. The loop allows 500 rounds of at
        // least 10 ms, about 5 seconds, and the picture is taken even if that runs out.
        for (int i = 0; i < 500 && !::IsWindowEnabled(::GetDlgItem(d.m_hWnd, IDC_SPEEDTEST_RETEST)); ++i)
        {
            uitest::Pump(d.m_hWnd);
            usleep(10000);
        }
        uitest::Pump(d.m_hWnd);
        if (!uitest::RenderWindowToPng(d.m_hWnd, (out + "/app-speedtest.png").c_str()))
            rc = 1;
        d.SendMessage(WM_COMMAND, IDCANCEL);
    };
    speed.DoModal();
    close(fd1);
    close(fd2);

    // The settings over a private store of their own, for a market maker
    // (the reminder rows shown) with voucher printing on.
    std::string privateIni = std::string(folder) + "/private.ini";
    f = fopen(privateIni.c_str(), "wb");
    if (!f)
        return 1;
    const char kPrivate[] = "[TESSAM]\nQuote Fresh=5\nOrder Prompt=0\nWTSLBZTSSJ=10\n[SYSTEM]\nAuto Lock=600\n"
                            "[HOTKEY]\nWTCX=625\nCCCX=626\nKLINE=632\n";
    // The size less one keeps the string's closing zero out of the file.
    fwrite(kPrivate, 1, sizeof kPrivate - 1, f);
    fclose(f);
    SetPrivateRegistryKey("");
    SetPrivateProfileName(privateIni.c_str());
    // No login fills the limits here, so the table is created by hand; the row with number 0 ends
    // the field list, and one blank row is appended.
    static const tagFIXHEADERINFO limits[] = {{2007, "ZQDM", "C8", 0}, {0, "", "", 0}};
    g_recCustomerLimits.Create(limits);
    g_recCustomerLimits.GetMemRecord()->Append();
    g_nParam0609 = 1;
    CShown<CSettingsDlg> settings;
    settings.steps = [&](CShown<CSettingsDlg>& d)
    {
        uitest::Pump(d.m_hWnd);
        if (!uitest::RenderWindowToPng(d.m_hWnd, (out + "/app-settings.png").c_str()))
            rc = 1;
        d.EndDialog(IDCANCEL);
    };
    settings.DoModal();

#ifdef BRINDLE_SIM_DATA
    // The update dialog once the exchange's list is in.
    sim::SimExchange exchange;
    std::string error;
    // Locals are destroyed in reverse order: the connection goes first, then the server, then the
    // exchange whose functions it serves.
    sim::SimServer server;
    CTradeFixComm comm;
    if (!exchange.Load(BRINDLE_SIM_DATA, error))
    {
        fprintf(stderr, "connect screens: %s\n", error.c_str());
        return 1;
    }
    sim::RegisterExchangeFunctions(server, exchange);
    int port = server.Start(0);
    std::string address = "127.0.0.1@" + std::to_string(port) + "/TCP";
    if (!port || !comm.Connect(address.c_str()))
        return 1;
    // The session is a local object here, so the global pointer is cleared after the dialog has
    // closed, and not deleted.
    g_pSession = &comm;
    CShown<CUpgradeDlg> upgrade;
    upgrade.m_strFolder = folder;
    upgrade.steps = [&](CShown<CUpgradeDlg>& d)
    {
        // The cancel button becomes enabled once the dialog has finished loading, which is what
        // this wait looks for.
        for (int i = 0; i < 500 && !::IsWindowEnabled(::GetDlgItem(d.m_hWnd, IDCANCEL)); ++i)
        {
            uitest::Pump(d.m_hWnd);
            usleep(10000);
        }
        uitest::Pump(d.m_hWnd);
        if (!uitest::RenderWindowToPng(d.m_hWnd, (out + "/app-upgrade.png").c_str()))
            rc = 1;
        d.SendMessage(WM_COMMAND, IDCANCEL);
    };
    upgrade.DoModal();
    g_pSession = nullptr;
    comm.Close();
#endif
    // Set-up failures have already returned 1 above, so rc tells only of pictures.
    if (rc)
        fprintf(stderr, "connect screens: a picture was not written\n");
    return rc;
}
