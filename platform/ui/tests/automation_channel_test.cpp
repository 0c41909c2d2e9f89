// The automation channel driven from another thread over its socket, as a
// separate process drives it: the window list, controls found by id, typing
// and clicks that reach the window procedures through the message queue,
// rows of the list controls, answered message boxes, pictures, and the
// paths it refuses.
#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/ui/Afx.h"
#include "platform/ui/AutomationChannel.h"
#include "platform/ui/UiTest.h"

namespace
{
// These three are shared by Parent and the test body, which both run on the UI thread. The client
// thread touches none of them, so plain variables will do. The test sets them before Drive and
// reads the results after it.
int g_clicks = 0;
int g_boxAnswer = 0;
HWND g_flash = nullptr; // given a text for a moment on every count click

// LOWORD(wp) is the control's id and HIWORD(wp) its notification code, so a click on the count
// button arrives as 11 with BN_CLICKED. What is not a click goes on to DefWindowProc.
LRESULT CALLBACK Parent(HWND h, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED)
    {
        if (LOWORD(wp) == 11)
        {
            // Counted here and not in the client, so the number proves that the click came through
            // the button as a notification to its parent.
            ++g_clicks;
            // Both texts are set within one message, so a client polling with "text" would miss
            // the first. Two clicks must leave four texts for "seen" to return.
            if (g_flash)
            {
                ::SetWindowText(g_flash, "断开");
                ::SetWindowText(g_flash, "连续交易");
            }
        }
        // MessageBox returns only once the box is answered, so g_boxAnswer stays 0 until then. The
        // answer the client queued beforehand ends up here as IDNO.
        if (LOWORD(wp) == 12)
            g_boxAnswer = ::MessageBox(h, "要继续吗?", "确认", MB_YESNO | MB_ICONQUESTION);
        return 0;
    }
    return DefWindowProc(h, m, wp, lp);
}

// A private folder of the test's own.
struct PrivateFolder
{
    std::string path;
    PrivateFolder()
    {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal. The folder it makes has mode 0700.
        char tmpl[] = "/tmp/brindle-automation-XXXXXX";
        path = mkdtemp(tmpl);
    }
    // Takes the folder with all it holds, such as the picture and the file left in the second
    // test. The (void)! quiets the warning about an unused result.
    ~PrivateFolder() { (void)!system(("rm -rf '" + path + "'").c_str()); }
};

// With ok set, rows holds the answer and may be empty. Otherwise error holds the reason, which is
// empty when the connection ended before an answer came.
struct Reply
{
    bool ok = false;
    std::string error;
    std::vector<std::vector<std::string>> rows;
};

// The client side: one connection, a request line, its answer.
class Client
{
public:
    explicit Client(const std::string& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The structure starts zeroed and the copy stops one byte short of the field, so the path
        // stays terminated. A longer path would be cut.
        strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (connect(m_fd, (sockaddr*)&a, sizeof a) != 0)
        {
            close(m_fd);
            // -1 marks a failed connection: Connected reports it, and the destructor then has
            // nothing left to close.
            m_fd = -1;
        }
    }
    ~Client()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Connected() const { return m_fd >= 0; }

    // Sends the words as one line with tabs between them, so {"find", "5", "10"} goes out as find,
    // tab, 5, tab, 10, newline. Each word is escaped first, since a raw tab or newline in it would
    // be taken for a separator. It then blocks until the answer is read, so one request at a time
    // is under way.
    Reply Ask(const std::vector<std::string>& words)
    {
        std::string line;
        for (size_t i = 0; i < words.size(); ++i)
            line += (i ? "\t" : "") + CAutomationChannel::Escape(words[i]);
        line += '\n';
        (void)!write(m_fd, line.data(), line.size());
        Reply r;
        // The first line decides how the rest is read. "ok 2" means two row lines follow, and all
        // of them must be read here, or the next Ask would take a leftover row for its head. A
        // line starting with "error " is the whole answer, and the reason starts at its seventh
        // character.
        std::string head = ReadLine();
        if (head.rfind("ok ", 0) == 0)
        {
            r.ok = true;
            int n = atoi(head.c_str() + 3);
            for (int i = 0; i < n; ++i)
            {
                std::vector<std::string> fields;
                CAutomationChannel::SplitFields(ReadLine(), fields);
                r.rows.push_back(fields);
            }
        }
        else
            r.error = head.rfind("error ", 0) == 0 ? CAutomationChannel::Unescape(head.substr(6)) : head;
        return r;
    }
    // Gives the first field of the first row, or the error in parentheses, so a failed comparison
    // prints the channel's reason. A refused "find" thus reads "(no control 99 below window ...)",
    // and a good answer without rows reads "()".
    std::string One(const std::vector<std::string>& words)
    {
        Reply r = Ask(words);
        return r.ok && !r.rows.empty() && !r.rows[0].empty() ? r.rows[0][0] : "(" + r.error + ")";
    }

private:
    // One read may bring part of a line or several lines. What follows the first newline stays in
    // m_buf for the next call, so the buffer has to live as long as the connection.
    std::string ReadLine()
    {
        while (m_buf.find('\n') == std::string::npos)
        {
            char b[4096];
            ssize_t n = read(m_fd, b, sizeof b);
            // The end of the stream and a read error both give an empty line, which Ask turns into
            // a failed reply.
            if (n <= 0)
                return std::string();
            m_buf.append(b, (size_t)n);
        }
        size_t e = m_buf.find('\n');
        std::string line = m_buf.substr(0, e);
        m_buf.erase(0, e + 1);
        return line;
    }
    int m_fd = -1;
    std::string m_buf;
};

// Runs the client on a thread of its own while this (the UI) thread pumps.
void Drive(const std::function<void()>& client)
{
    // Atomic because the client thread writes it and this thread reads it. It is set after
    // client() returns, and a failed ASSERT inside the client only returns from that function, so
    // the loop still ends.
    std::atomic<bool> done{false};
    std::thread t([&] {
        client();
        done = true;
    });
    while (!done)
    {
        // The client's input reaches the windows only while this thread pumps. Calling the client
        // here directly would leave it waiting in read with nobody to handle the messages.
        uitest::Pump();
        Sleep(2);
    }
    // A thread still joinable when destroyed ends the program, so the join is needed even though
    // done is already set.
    t.join();
}

// Everything is created on the test's own thread, the one that pumps later. The client uses the
// handles only as numbers in its requests.
struct Window
{
    HWND parent = nullptr, edit = nullptr, count = nullptr, box = nullptr, list = nullptr, tabs = nullptr,
         tree = nullptr, hidden = nullptr, inner = nullptr, wide = nullptr;
    Window()
    {
        // A window class belongs to the process and not to one Window, so it is registered only
        // the first time.
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &Parent;
            wc.lpszClassName = "AutomationParent";
            RegisterClass(&wc);
            registered = true;
        }
        parent = CreateWindowEx(0, "AutomationParent", "自动化窗口", WS_POPUP | WS_VISIBLE | WS_CAPTION, 10, 10, 420,
                                320, nullptr, nullptr, nullptr, nullptr);
        edit = Child("Edit", "", 10, WS_BORDER | WS_TABSTOP, 5, 5, 150, 22);
        // A window a control keeps inside it, with the id of a later control
        // of the parent (as an edit's soft-keyboard button has IDOK).
        inner = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 140, 0, 8, 8, edit, (HMENU)11, nullptr,
                               nullptr);
        count = Child("Button", "计数", 11, BS_PUSHBUTTON, 160, 5, 60, 22);
        box = Child("Button", "提问", 12, BS_PUSHBUTTON, 225, 5, 60, 22);
        // Without LBS_SORT the rows keep the order they are added in, which the checks by index
        // rely on. The second one holds a tab, the protocol's own separator.
        list = Child("ListBox", "", 20, WS_BORDER | LBS_NOTIFY, 5, 35, 150, 80);
        ::SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "第一行");
        ::SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "second\tline");
        tabs = Child(WC_TABCONTROL, "", 30, 0, 160, 35, 250, 60);
        for (const char* t : {"委托", "成交", "持仓"})
        {
            TCITEM it{};
            it.mask = TCIF_TEXT;
            it.pszText = (LPSTR)t;
            // The present count is the index past the last tab, so the three go in at 0, 1 and 2.
            int n = (int)::SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0);
            ::SendMessage(tabs, TCM_INSERTITEM, (WPARAM)n, (LPARAM)&it);
        }
        tree = Child(WC_TREEVIEW, "", 40, TVS_HASBUTTONS | TVS_LINESATROOT, 160, 100, 250, 120);
        CTreeCtrl* t = (CTreeCtrl*)CWnd::FromHandle(tree);
        HTREEITEM root = t->InsertItem("交易");
        t->InsertItem("买入", root);
        // Expanding the root makes its child a shown row, the one clicked later as item 1.
        t->Expand(root, TVE_EXPAND);
        // A list whose rows are wider than the list.
        wide = Child(WC_LISTVIEW, "", 60, LVS_REPORT | LVS_SHOWSELALWAYS, 5, 230, 150, 60);
        for (int c = 0; c < 2; ++c)
        {
            LVCOLUMN col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            // Two columns of 300 make a row 600 wide in a list of 150, so the middle of the row,
            // at 300, lies outside the window.
            col.cx = 300;
            col.pszText = (LPSTR)(c ? "名称" : "代码");
            ::SendMessage(wide, LVM_INSERTCOLUMN, (WPARAM)c, (LPARAM)&col);
        }
        for (int r = 0; r < 2; ++r)
        {
            LVITEM it{};
            it.mask = LVIF_TEXT;
            it.iItem = r;
            it.pszText = (LPSTR)(r ? "100002" : "100001");
            ::SendMessage(wide, LVM_INSERTITEM, 0, (LPARAM)&it);
        }
        // Made without WS_VISIBLE: it must still appear among the controls, while clicks and
        // typing are refused.
        hidden = CreateWindowEx(0, "Button", "藏", WS_CHILD | BS_PUSHBUTTON, 5, 200, 60, 22, parent, (HMENU)50,
                                nullptr, nullptr);
        uitest::Pump();
    }
    // Destroying the parent destroys its child windows too.
    ~Window() { DestroyWindow(parent); }
    // For a child window the menu argument carries the control's id, which is what "find" looks
    // up. The parent must exist before the first call.
    HWND Child(const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy)
    {
        return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                              (HMENU)(intptr_t)id, nullptr, nullptr);
    }
};

// The channel speaks UTF-8; this file's literals are GBK in the binary.
std::string U(const char* gbk) { return GbkToUtf8(gbk); }

using CAutomationClient_Rows = std::vector<std::vector<std::string>>;

// Window handles travel as decimal numbers, both in requests and in answers.
std::string H(HWND h) { return std::to_string((unsigned long long)(uintptr_t)h); }
} // namespace

TEST(AutomationChannel, DrivesWindowsThroughRealInput)
{
    PrivateFolder folder;
    chmod(folder.path.c_str(), 0700);
    std::string sock = folder.path + "/ui.sock";
    std::string error;
    ASSERT_TRUE(CAutomationChannel::Enable(sock, &error)) << error;
    struct stat st{};
    ASSERT_EQ(stat(sock.c_str(), &st), 0);
    // The mask drops the file type bits. What is left must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Window w;
    g_flash = w.inner;
    g_clicks = 0;
    g_boxAnswer = 0;
    std::string png = folder.path + "/window.png";
    Drive([&] {
        Client c(sock);
        ASSERT_TRUE(c.Connected());
        EXPECT_TRUE(c.Ask({"ping"}).ok);

        // The window list names the window by its caption, in UTF-8.
        Reply windows = c.Ask({"windows"});
        ASSERT_TRUE(windows.ok);
        bool listed = false;
        // The size is tested before the fields are indexed, and one matching row among all the
        // listed windows is enough.
        for (auto& row : windows.rows)
            listed |= row.size() >= 4 && row[0] == H(w.parent) && row[2] == U("自动化窗口") && row[3] == "1";
        EXPECT_TRUE(listed);

        // Controls by id; typing reaches the edit as characters.
        EXPECT_EQ(c.One({"find", H(w.parent), "10"}), H(w.edit));
        EXPECT_EQ(c.One({"find", H(w.parent), "11"}), H(w.count)) << "the parent's own control comes first";
        EXPECT_EQ(c.One({"find", H(w.edit), "11"}), H(w.inner));
        EXPECT_EQ(c.One({"find", H(w.parent), "99"}), "(no control 99 below window " + H(w.parent) + ")");
        EXPECT_TRUE(c.Ask({"type", H(w.edit), U("ab 12中文")}).ok);
        EXPECT_EQ(c.One({"text", H(w.edit)}), U("ab 12中文"));
        // Backspace must take a whole character: the last one is two bytes in GBK, and removing a
        // single byte would leave half of it.
        EXPECT_TRUE(c.Ask({"key", H(w.edit), "Backspace"}).ok);
        EXPECT_EQ(c.One({"text", H(w.edit)}), U("ab 12中"));
        EXPECT_EQ(c.One({"focus"}), H(w.edit));

        // A click is a press and a release the button turns into BN_CLICKED.
        // A watched window's texts are kept, also one that stood a moment.
        EXPECT_TRUE(c.Ask({"watch", H(w.inner)}).ok);
        EXPECT_TRUE(c.Ask({"click", H(w.count)}).ok);
        EXPECT_TRUE(c.Ask({"click", H(w.count), "3", "3"}).ok);
        // Two clicks with two texts each make four entries, in order and with repeats kept. The
        // watch has to start before the clicks.
        EXPECT_EQ(c.Ask({"seen", H(w.inner)}).rows,
                  (CAutomationClient_Rows{{U("断开")}, {U("连续交易")}, {U("断开")}, {U("连续交易")}}));
        EXPECT_TRUE(c.Ask({"seen", H(w.inner)}).rows.empty()) << "seen texts are forgotten";
        Reply controls = c.Ask({"controls", H(w.parent)});
        ASSERT_TRUE(controls.ok);
        bool hiddenListed = false;
        for (auto& row : controls.rows)
            hiddenListed |= row[0] == H(w.hidden) && row[1] == H(w.parent) && row[2] == "50" && row[3] == "Button" &&
                            row[4] == U("藏") && row[5] == "0";
        EXPECT_TRUE(hiddenListed);

        // Rows of the list controls, with their escaped tabs.
        Reply list = c.Ask({"rows", H(w.list)});
        ASSERT_TRUE(list.ok);
        ASSERT_EQ(list.rows.size(), 2u);
        EXPECT_EQ(list.rows[0][0], U("第一行"));
        EXPECT_EQ(list.rows[1][0], "second\tline");
        EXPECT_EQ(c.Ask({"count", H(w.list)}).rows, (CAutomationClient_Rows{{"2"}}));
        EXPECT_EQ(c.Ask({"count", H(w.wide)}).rows, (CAutomationClient_Rows{{"2"}}));
        // The UI thread's gaps between messages while the meter runs: its
        // heartbeat keeps messages coming to the pumping thread.
        ASSERT_TRUE(c.Ask({"gaps", "start", "10"}).ok);
        size_t gaps = 0;
        // Waits for three gaps in up to 300 rounds of 10 ms, about three seconds, and stops as
        // soon as it has them. Only rows of a single all-digit field count.
        for (int i = 0; i < 300 && gaps < 3; ++i)
        {
            usleep(10000);
            for (auto& row : c.Ask({"gaps"}).rows)
                gaps += row.size() == 1 && !row[0].empty() && row[0].find_first_not_of("0123456789") == std::string::npos;
        }
        EXPECT_GE(gaps, 3u);
        EXPECT_TRUE(c.Ask({"gaps", "stop"}).ok);
        // Items count from 0, so 2 is the third tab. The control itself is asked for its selection
        // after Drive.
        EXPECT_TRUE(c.Ask({"clickitem", H(w.tabs), "2"}).ok);
        Reply tabs = c.Ask({"rows", H(w.tabs)});
        ASSERT_EQ(tabs.rows.size(), 3u);
        EXPECT_EQ(tabs.rows[2], (std::vector<std::string>{U("持仓"), "1"}));
        EXPECT_TRUE(c.Ask({"clickitem", H(w.tree), "1"}).ok);
        Reply tree = c.Ask({"rows", H(w.tree)});
        ASSERT_EQ(tree.rows.size(), 2u);
        // The first field is 0 for the root and 1 for its child, and the last is 1 on the row just
        // clicked.
        EXPECT_EQ(tree.rows[0], (std::vector<std::string>{"0", U("交易"), "1", "0"}));
        EXPECT_EQ(tree.rows[1], (std::vector<std::string>{"1", U("买入"), "0", "1"}));

        // A row wider than its list is clicked where it shows.
        EXPECT_EQ(c.Ask({"columns", H(w.wide)}).rows, (CAutomationClient_Rows{{U("代码")}, {U("名称")}}));
        EXPECT_TRUE(c.Ask({"clickitem", H(w.wide), "1"}).ok);

        // A queued answer takes the message box the click opens.
        EXPECT_TRUE(c.Ask({"clearshown"}).ok);
        // Queued before the click, because the box opens inside the click's own handler and needs
        // its answer there. The shown list was cleared first, so exactly one entry is expected.
        EXPECT_TRUE(c.Ask({"answer", std::to_string(IDNO)}).ok);
        EXPECT_TRUE(c.Ask({"click", H(w.box)}).ok);
        Reply shown;
        // The click may be answered before the box is recorded, so this asks again for up to 200
        // rounds of 10 ms, about two seconds.
        for (int i = 0; i < 200 && shown.rows.empty(); ++i)
        {
            shown = c.Ask({"shown"});
            usleep(10000);
        }
        ASSERT_EQ(shown.rows.size(), 1u);
        EXPECT_EQ(shown.rows[0][0], "MessageBox");
        EXPECT_EQ(shown.rows[0][1], U("确认"));
        EXPECT_EQ(shown.rows[0][2], U("要继续吗?"));

        EXPECT_TRUE(c.Ask({"png", H(w.parent), png}).ok);

        // What a person cannot do is refused with the reason.
        const struct
        {
            std::vector<std::string> request;
            std::string error;
        } refused[] = {
            {{"click", H(w.hidden)}, "window " + H(w.hidden) + " is not shown"},
            {{"type", H(w.hidden), "x"}, "window " + H(w.hidden) + " is not shown"},
            {{"text", "12345678901"}, "no window 12345678901"},
            {{"text", "abc"}, "not a number for the window: abc"},
            {{"rows", H(w.count)}, "window " + H(w.count) + " (Button) has no rows"},
            {{"clickitem", H(w.tabs), "7"}, "item 7 of window " + H(w.tabs) + " is not shown"},
            {{"key", H(w.edit), "NoSuchKey"}, "unknown key NoSuchKey"},
            {{"png", H(w.parent), "relative.png"}, "the picture needs an absolute path"},
            {{"frobnicate"}, "unknown command frobnicate"},
            {{"seen", H(w.edit)}, "window " + H(w.edit) + " is not watched"},
            {{"count", H(w.count)}, "window " + H(w.count) + " has no rows to count"},
            {{"gaps", "start", "0"}, "the heartbeat must be 1 to 60000 ms"},
        };
        // Each reason is compared in full, so a change to the channel's wording has to be made in
        // this table too.
        for (auto& r : refused)
        {
            Reply got = c.Ask(r.request);
            EXPECT_FALSE(got.ok) << r.request[0];
            EXPECT_EQ(got.error, r.error) << r.request[0];
        }
        // The connection carries on after refusals.
        EXPECT_TRUE(c.Ask({"ping"}).ok);
    });
    // Only the two clicks on the count button add up here; the one on the other button comes with
    // id 12.
    EXPECT_EQ(g_clicks, 2);
    EXPECT_EQ(g_boxAnswer, IDNO);
    EXPECT_EQ(::SendMessage(w.tabs, TCM_GETCURSEL, 0, 0), 2);
    // Starting from -1 searches from the first row, so the result is the first selected one, row
    // 1.
    EXPECT_EQ(::SendMessage(w.wide, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED), 1);
    QImage img(QString::fromStdString(png));
    // 420 is the width the window was created with, so the picture covers its frame too.
    EXPECT_EQ(img.width(), 420);
    // The window goes away at the end of this test, and Parent must not be left with a dead handle
    // to write to.
    g_flash = nullptr;

    CAutomationChannel::Disable();
    EXPECT_FALSE(CAutomationChannel::IsEnabled());
    EXPECT_NE(access(sock.c_str(), F_OK), 0) << "the socket goes with the channel";
}

TEST(AutomationChannel, OpensOnlyInAPrivateFolder)
{
    PrivateFolder folder;
    std::string open = folder.path + "/open";
    std::string priv = folder.path + "/private";
    mkdir(open.c_str(), 0755);
    // The umask can take bits from the mode given to mkdir. Under 077 the folder would come out as
    // 0700, and the case for a folder that is not private would test nothing.
    chmod(open.c_str(), 0755);
    mkdir(priv.c_str(), 0700);
    std::string taken = priv + "/taken";
    FILE* f = fopen(taken.c_str(), "w");
    fputs("keep me", f);
    fclose(f);
    const struct
    {
        std::string path;
        const char* error; // the start of the reason
    } cases[] = {
        {"relative.sock", "the automation socket needs an absolute path"},
        {open + "/ui.sock", "the automation socket's folder is not private"},
        {folder.path + "/missing/ui.sock", "the automation socket's folder cannot be read"},
        {taken, "the automation socket's path is taken"},
        {priv + "/" + std::string(120, 'x'), "the automation socket's path is too long"},
    };
    // Every case must fail for its own reason and leave the channel closed. The last name alone
    // has 120 characters, more than the 108 bytes Linux has for a socket path.
    for (auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(CAutomationChannel::Enable(c.path, &error)) << c.path;
        // rfind from position 0 matches only at the start, so the reason may go on with details
        // such as the path.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_FALSE(CAutomationChannel::IsEnabled());
    }
    // The file that was in the way is untouched.
    char text[16] = "";
    f = fopen(taken.c_str(), "r");
    ASSERT_TRUE(f);
    EXPECT_TRUE(fgets(text, sizeof text, f));
    fclose(f);
    EXPECT_STREQ(text, "keep me");

    // A socket an earlier run left behind is replaced; a second channel is
    // refused while one is open; the environment names none here.
    std::string stale = priv + "/ui.sock";
    std::string error;
    ASSERT_TRUE(CAutomationChannel::Enable(stale, &error)) << error;
    EXPECT_FALSE(CAutomationChannel::Enable(priv + "/second.sock", &error));
    EXPECT_EQ(error, "the automation channel is open already");
    CAutomationChannel::Disable();
    // Binding creates the socket file and closing the descriptor does not remove it, which leaves
    // the same file as a run that ended without Disable.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, stale.c_str(), sizeof a.sun_path - 1);
    // This bind also shows that Disable removed the first socket, since binding to an existing
    // path fails.
    ASSERT_EQ(bind(fd, (sockaddr*)&a, sizeof a), 0);
    close(fd);
    EXPECT_TRUE(CAutomationChannel::Enable(stale, &error)) << error;
    CAutomationChannel::Disable();
    // A value inherited from the shell running the tests could otherwise open a channel here.
    unsetenv(CAutomationChannel::kEnvironment);
    EXPECT_FALSE(CAutomationChannel::EnableFromEnvironment());
    EXPECT_FALSE(CAutomationChannel::IsEnabled());
}
