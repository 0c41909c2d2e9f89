// The connection speed test against loopback ports: open ports connect and
// are averaged, a closed port and unparsable addresses count as they should,
// 选择 and a double click return the active row's first address, and 退出
// stops a run held up by a connect that never completes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include "app/ConnectResource.h"
#include "app/SpeedTestDlg.h"
#include "app/tests/ConnectTest.h"

using namespace connecttest;

namespace
{
using Driven = CDriven<CSpeedTestDlg>;

// A loopback port: listening, closed, or listening with a full queue so
// that a further connect never completes.
struct Port
{
    enum Kind { Open, Closed, Stalled };
    int fd = -1;
    int port = 0;
    std::vector<int> fillers;
    explicit Port(Kind kind)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr*)&a, sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, (sockaddr*)&a, &len);
        port = ntohs(a.sin_port);
        if (kind == Closed)
        {
            close(fd);
            fd = -1;
            return;
        }
        listen(fd, kind == Stalled ? 0 : 64);
        if (kind == Open)
            fcntl(fd, F_SETFL, O_NONBLOCK);
        if (kind == Stalled)
            for (int i = 0; i < 4; ++i)
            {
                int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                connect(c, (sockaddr*)&a, sizeof a);
                fillers.push_back(c);
            }
    }
    ~Port()
    {
        for (int c : fillers)
            close(c);
        if (fd >= 0)
            close(fd);
    }
    // The connections made to the port so far (each taken off its queue).
    int Accepted()
    {
        int n = 0;
        for (int c; (c = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0 || errno == EINTR;)
            if (c >= 0)
            {
                close(c);
                ++n;
            }
        return n;
    }
    std::string At(const char* suffix = "/tcp") const { return "127.0.0.1@" + std::to_string(port) + suffix; }
};

std::string Row(CSpeedTestDlg& d, int row)
{
    return std::string((const char*)d.m_result.Get(9003, row)) + "|" + (const char*)d.m_result.Get(788, row) + "|" +
           (const char*)d.m_result.Get(829, row);
}

// A mouse event of the given type at a client point of the window.
void Mouse(HWND h, QEvent::Type type, int x, int y)
{
    QWidget* w = uitest::WidgetOf(h);
    ASSERT_NE(w, nullptr);
    POINT p{x, y};
    ::ClientToScreen(h, &p);
    QPoint global(p.x, p.y);
    QPoint local = w->mapFromGlobal(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

bool RunEnded(Driven& d)
{
    return PumpUntil([&] { return ::IsWindowEnabled(d.Item(IDC_SPEEDTEST_RETEST)); }, d.m_hWnd);
}
} // namespace

TEST(SpeedTestDlg, CountsAndAveragesEachEntryAndChoosesTheActiveRow)
{
    Port a(Port::Open), b(Port::Open), shut(Port::Closed);
    Driven d;
    d.m_arrServers.Add(("双," + a.At() + ";" + b.At(",TCP")).c_str());
    d.m_arrServers.Add(("关," + shut.At()).c_str());
    d.m_arrServers.Add("名,localhost@80/tcp;noport/tcp;;127.0.0.1@1/tcp");
    std::vector<std::string> rows;
    std::string speed, shutSpeed, retestWhileRunning;
    int active = -1;
    d.steps = [&](Driven& d)
    {
        ASSERT_TRUE(RunEnded(d));
        for (int i = 0; i < 3; ++i)
            rows.push_back(Row(d, i));
        speed = (const char*)d.m_result.Get(1219, 0);
        shutSpeed = (const char*)d.m_result.Get(1219, 1);
        active = d.m_grid.GetActiveItem();
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(rows[0], "双|2/2|连接成功");
    EXPECT_EQ(rows[1], "关|0/1|连接失败");
    // A host name is not looked up, an address without a port separator is
    // skipped, and the list ends at its first empty address.
    EXPECT_EQ(rows[2], "名|0/0|连接失败");
    EXPECT_GE(atoi(speed.c_str()), 1);
    EXPECT_EQ(shutSpeed, "");
    EXPECT_EQ(active, 0);
    EXPECT_EQ(std::string((const char*)d.m_strAddress), a.At()); // the row's first address
}

TEST(SpeedTestDlg, CancelKeepsTheFastestAddressAndRetestRunsAgain)
{
    Port a(Port::Open), shut(Port::Closed);
    Driven d;
    d.m_arrServers.Add(("关," + shut.At()).c_str());
    d.m_arrServers.Add(("开," + shut.At() + ";" + a.At(",TCP")).c_str());
    std::string first, again;
    d.steps = [&](Driven& d)
    {
        ASSERT_TRUE(RunEnded(d));
        first = Row(d, 1);
        ClickItem(d.m_hWnd, IDC_SPEEDTEST_RETEST);
        EXPECT_TRUE(RunEnded(d));
        again = Row(d, 1);
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(first, "开|1/2|连接成功");
    EXPECT_EQ(again, first);
    EXPECT_EQ(a.Accepted(), 2); // one connection per run
    // The exact text of the fastest connection, as written in the entry.
    EXPECT_EQ(std::string((const char*)d.m_strAddress), a.At(",TCP"));
}

TEST(SpeedTestDlg, DoubleClickChoosesTheRow)
{
    Port a(Port::Open);
    Driven d;
    d.m_arrServers.Add(("开," + a.At()).c_str());
    d.steps = [&](Driven& d)
    {
        ASSERT_TRUE(RunEnded(d));
        CRect r;
        d.m_grid.GetItemRect(0, &r, LVIR_BOUNDS);
        HWND grid = d.m_grid.m_hWnd;
        int x = r.left + 10, y = (r.top + r.bottom) / 2;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
            Mouse(grid, type, x, y);
        uitest::Pump(d.m_hWnd);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(std::string((const char*)d.m_strAddress), a.At());
}

TEST(SpeedTestDlg, ExitStopsARunHeldUpByAConnectThatNeverCompletes)
{
    Port stalled(Port::Stalled), a(Port::Open);
    Driven d;
    d.m_arrServers.Add(("慢," + stalled.At()).c_str());
    d.m_arrServers.Add(("开," + a.At()).c_str());
    std::string during;
    d.steps = [&](Driven& d)
    {
        ASSERT_TRUE(PumpUntil([&] { return std::string((const char*)d.m_result.Get(829, 0)) == "正在测试"; }, d.m_hWnd));
        during = Row(d, 1);
        ClickItem(d.m_hWnd, IDCANCEL);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(during, "开||");
    EXPECT_EQ(Row(d, 0), "慢|0/1|连接失败");
    EXPECT_EQ(Row(d, 1), "开||"); // never measured
    EXPECT_EQ(std::string((const char*)d.m_strAddress), "");
}

TEST(SpeedTestDlg, NoEntriesEndsAtOnce)
{
    Driven d;
    int rows = -1;
    d.steps = [&](Driven& d)
    {
        ASSERT_TRUE(RunEnded(d));
        rows = d.m_grid.GetItemCount();
        ClickItem(d.m_hWnd, IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(std::string((const char*)d.m_strAddress), "");
}
