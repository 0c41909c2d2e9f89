// Pictures of the connection dialogs (scripts/screens): the server list
// with a proxy set, and the speed test after a run against loopback ports.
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
#include "app/SpeedTestDlg.h"
#include "platform/ui/UiTest.h"
#include "records/Configure.h"
#include "session/ServerList.h"

namespace
{
CWinApp g_app;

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
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(*fd, (sockaddr*)&a, sizeof a);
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
    speed.m_arrServers.Add("备用中心,127.0.0.1@1/tcp");
    speed.m_arrServers.Add("域名中心,trade.example@7001/tcp");
    speed.steps = [&](CShown<CSpeedTestDlg>& d)
    {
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
    if (rc)
        fprintf(stderr, "connect screens: a picture was not written\n");
    return rc;
}
