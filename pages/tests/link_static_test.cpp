// The link control: only http and https addresses reach the platform's
// opener, as an argument vector and never through a shell; a click through
// the input seam opens the target and marks the link visited, a failed open
// reports the reason and leaves it unvisited; attaching shows the target
// when the text is empty and fits the control to its text by its alignment.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pages/LinkStatic.h"
#include "pages/tests/PageTest.h"
#include "platform/core/Shell.h"

namespace
{
using Argv = std::vector<std::string>;

class LinkStatic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetShellStarter(
            [this](const Argv& argv)
            {
                started.push_back(argv);
                return answer;
            });
        uitest::ClearAnswers();
        uitest::SetAutoAnswer(true);
        uitest::ClearShown();
    }
    void TearDown() override
    {
        SetShellStarter(nullptr);
        for (CLinkStatic* link : links)
        {
            if (link->m_hWnd)
                link->DestroyWindow();
            delete link;
        }
    }
    // A static of the host, at x 20..320, attached as a link.
    CLinkStatic& Attach(const char* text, DWORD style, const char* url = nullptr)
    {
        HWND h = CreateWindowEx(0, "Static", text, WS_CHILD | WS_VISIBLE | style, 20, 30, 300, 40, host.m_hWnd,
                                (HMENU)(UINT_PTR)(1131 + links.size()), nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        CLinkStatic* link = new CLinkStatic;
        if (url)
            link->SetURL(url);
        EXPECT_TRUE(link->SubclassWindow(h));
        links.push_back(link);
        uitest::Pump();
        return *link;
    }
    CRect PlaceOf(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        host.ScreenToClient(&r);
        return r;
    }
    static void ClickOn(CWnd& w)
    {
        CRect r;
        w.GetClientRect(&r);
        uitest::Click(w.m_hWnd, r.Width() / 2, r.Height() / 2);
        uitest::Pump();
    }
    static std::vector<uitest::ShownModal> Boxes()
    {
        std::vector<uitest::ShownModal> boxes;
        for (auto& s : uitest::Shown())
            if (s.kind == "MessageBox")
                boxes.push_back(s);
        return boxes;
    }

    pagetest::PageHost host;
    std::vector<CLinkStatic*> links;
    std::vector<Argv> started;
    int answer = 0;
};
} // namespace

TEST_F(LinkStatic, OnlyWebAddressesReachTheOpenerAsAnArgumentVector)
{
    const struct
    {
        const char* target;
        bool opened;
    } cases[] = {
        {"http://127.0.0.1/bzbh.html", true},
        {"HTTPS://example.com/a?b=1&c=2", true},
        // Shell syntax is only text of the one argument.
        {"http://example.com/$(id);`id`|sh", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:a@example.com", false},
        {"/usr/bin/xterm", false},
        {"xterm -e sh", false},
        {"http://example.com/a b", false},
        {"http://example.com/a\nrm", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        started.clear();
        const int result = (int)(INT_PTR)CLinkStatic::GotoURL(c.target, SW_SHOW);
        if (c.opened)
        {
            EXPECT_GT(result, 32) << c.target;
            EXPECT_EQ(started, (std::vector<Argv>{{"xdg-open", c.target}})) << c.target;
        }
        else
        {
            EXPECT_EQ(result, SE_ERR_NOASSOC) << c.target;
            EXPECT_TRUE(started.empty()) << c.target << ": nothing is started";
        }
    }
}

TEST_F(LinkStatic, ClickOpensTheTargetAndMarksTheLinkVisited)
{
    CLinkStatic& link = Attach("查看可选包装或置换编号", SS_LEFT, "http://127.0.0.1/bzbh.html");
    EXPECT_EQ(link.GetTextColor(), RGB(0, 0, 238));
    EXPECT_NE(link.GetStyle() & SS_NOTIFY, 0u) << "it reports clicks";
    ClickOn(link);
    EXPECT_EQ(started, (std::vector<Argv>{{"xdg-open", "http://127.0.0.1/bzbh.html"}}));
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(link.GetTextColor(), RGB(85, 26, 139));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LinkStatic, AFailedOpenReportsTheReasonAndStaysUnvisited)
{
    const struct
    {
        const char* target;
        int startError; // the opener's answer when it is started
        const char* reason;
    } cases[] = {
        {"file:///etc/passwd", 0, "There is no application associated\nwith the given filename extension."},
        {"http://127.0.0.1/a.html", ENOENT, "The specified file was not found."},
        {"http://127.0.0.1/b.html", EACCES, "The operating system denied\naccess to the specified file."},
    };
    for (const auto& c : cases)
    {
        answer = c.startError;
        uitest::ClearShown();
        CLinkStatic& link = Attach("link", SS_LEFT, c.target);
        ClickOn(link);
        auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u) << c.target;
        EXPECT_EQ(boxes[0].text, std::string("Unable to open hyperlink:\n\n") + c.reason) << c.target;
        EXPECT_EQ(boxes[0].flags & MB_ICONEXCLAMATION, (UINT)MB_ICONEXCLAMATION) << c.target;
        EXPECT_FALSE(link.IsVisited()) << c.target;
    }
}

TEST_F(LinkStatic, AttachingShowsTheTargetAndFitsTheTextByItsAlignment)
{
    // Without a text the target is shown (and without a target the text is
    // opened).
    CLinkStatic& bare = Attach("", SS_LEFT, "http://127.0.0.1/x.html");
    CString text;
    bare.GetWindowText(text);
    EXPECT_EQ(std::string(text), "http://127.0.0.1/x.html");
    CLinkStatic& own = Attach("http://127.0.0.1/own.html", SS_LEFT);
    EXPECT_EQ(std::string(own.GetURL()), "http://127.0.0.1/own.html");

    // The same text in the three alignments, in a 300 x 40 rectangle at 20.
    CRect left = PlaceOf(Attach("包装说明", SS_LEFT, "http://127.0.0.1/"));
    CRect right = PlaceOf(Attach("包装说明", SS_RIGHT, "http://127.0.0.1/"));
    CRect centre = PlaceOf(Attach("包装说明", SS_CENTER | SS_CENTERIMAGE, "http://127.0.0.1/"));
    EXPECT_GT(left.Width(), 0);
    EXPECT_LT(left.Width(), 300) << "shrunk to the text";
    EXPECT_EQ(left.left, 20);
    EXPECT_EQ(left.top, 30);
    EXPECT_LT(left.Height(), 40);
    EXPECT_EQ(right.right, 320) << "the right edge stays";
    EXPECT_EQ(right.Width(), left.Width());
    EXPECT_EQ(centre.left - 20, 320 - centre.right) << "shrunk equally on both sides";
    EXPECT_EQ(centre.top - 30, 70 - centre.bottom) << "and at top and bottom";
    EXPECT_EQ(centre.Height(), left.Height());
}
