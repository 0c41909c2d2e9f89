// The report as a window of its own, driven through its tool bar by the
// mouse: its class and icons, the rebar holding the tool bar, query, print
// (into the PDF printer), preview, design and save as HTML (through the save
// dialog), and the main window told when it opens and when its close box
// has closed it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/CodePage.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "tests/support/TestSupport.h"
#include "voucher/Report.h"
#include "voucher/res/viduz_ids.h"

namespace
{
// Drives a report window inside an MDI main window and checks what each tool bar command leaves
// behind. The fixture builds both windows afresh for each test, and the report announces itself to
// the main window with WM_REPORT_FRAME, which the main window records in order. ClickCommand turns
// a command into a real mouse click and pumps messages, after which a test reads the PDF, the HTML
// file, the recorded dialogs or the hook counter. Dialog answers have to be queued before the
// click that opens the dialog.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns what the command wrote to its standard output. The exit status is dropped, so a failed
// command shows up only as text that is missing from the result.
std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The application's main window: an MDI frame that notes what report
// windows tell it.
class CMainFrame : public CMDIFrameWnd
{
public:
    // One entry per message, in order of arrival: the report's window handle, then 0 when it
    // opened or 1 when it closed.
    std::vector<std::pair<HWND, LPARAM>> reports;

protected:
    afx_msg LRESULT OnReportFrame(WPARAM wp, LPARAM lp)
    {
        reports.emplace_back((HWND)wp, lp);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_MESSAGE(WM_REPORT_FRAME, OnReportFrame)
END_MESSAGE_MAP()

int g_dataHookCalls = 0;
// Counts in a global because the hook is a plain function with no place for test state. The
// fixture does not reset the counter; the test that uses it does.
void CountDataHook(CReport*, LONG)
{
    ++g_dataHookCalls;
}

class ReportFrameTest : public ::testing::Test
{
protected:
    // The main window comes first because the report is created as its child. Answers and recorded
    // dialogs are cleared so that nothing left by an earlier test is taken for this one's.
    void SetUp() override
    {
        pdf = dir.file("report.pdf");
        setenv("BRINDLE_PRINT_PDF", pdf.c_str(), 1);
        uitest::ClearAnswers();
        uitest::ClearShown();
        main = new CMainFrame;
        ASSERT_TRUE(main->Create(nullptr, "main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        report = new CReport;
        report->TemplatePath = VOUCHER_TEST_DATA "/voucher.xml";
        // The values are set by hand, without a connection. The print test looks for _khh and
        // _gqmc in its output, the save test for _gqmc.
        report->SetVariable("_khh", "010000000001");
        report->SetVariable("_khxm", "张伟");
        report->SetVariable("_gqmc", "兰溪茶业");
        report->SetVariable("_wth", "4321");
        ASSERT_TRUE(report->Create(nullptr, "汀岳报表", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                   CRect(0, 0, 600, 400), main));
        // The handle is kept apart from the object, so that IsWindow can be asked after the window
        // has closed without going through report.
        frame = report->m_hWnd;
    }
    void TearDown() override
    {
        // The close box test has already ended this window, hence the check. The report goes
        // before the main window that holds it.
        if (::IsWindow(frame))
            ::DestroyWindow(frame);
        // No longer the main window, its end posts no WM_QUIT that the next
        // test's print job would take for the end of the program.
        app.m_pMainWnd = nullptr;
        if (main && ::IsWindow(main->m_hWnd))
            main->DestroyWindow();
        unsetenv("BRINDLE_PRINT_PDF");
    }
    // A click on the tool bar's button of a command.
    void ClickCommand(UINT command)
    {
        CToolBarCtrl& ctrl = report->m_wndToolBar.GetToolBarCtrl();
        CRect r;
        // The button is found by command and not by position, so a new order of buttons does not
        // disturb the clicks. A failed ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_TRUE(ctrl.GetItemRect(ctrl.CommandToIndex(command), &r)) << command;
        uitest::Click(report->m_wndToolBar.m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
        uitest::Pump();
    }

    CWinApp app{"report_frame_test"};
    testsupport::TempDir dir;
    std::string pdf;
    CMainFrame* main = nullptr;
    CReport* report = nullptr;
    HWND frame = nullptr;
};
} // namespace

TEST_F(ReportFrameTest, OpensWithItsClassIconsAndTheToolBarInARebar)
{
    ASSERT_EQ(main->reports.size(), 1u);
    EXPECT_EQ(main->reports[0], std::make_pair(frame, (LPARAM)0));
    // An MDI child's direct parent is the client window, whose parent is the frame; that is why
    // GetParent is applied twice.
    EXPECT_EQ(::GetParent(::GetParent(frame)), main->m_hWnd) << "an MDI child of the main window";
    EXPECT_FALSE(report->GetExStyle() & WS_EX_CLIENTEDGE);
    EXPECT_EQ((HBRUSH)::GetClassLongPtr(frame, GCLP_HBRBACKGROUND), ::GetSysColorBrush(COLOR_BTNSHADOW));
    EXPECT_NE((HICON)::GetClassLongPtr(frame, GCLP_HICON), nullptr);
    EXPECT_NE((HICON)report->SendMessage(WM_GETICON, ICON_BIG), nullptr);
    EXPECT_NE((HICON)report->SendMessage(WM_GETICON, ICON_SMALL), nullptr);

    CControlBar* rebar = report->GetControlBar(AFX_IDW_REBAR);
    ASSERT_EQ(rebar, &report->m_wndReBar);
    EXPECT_EQ(rebar->GetDlgCtrlID(), 59396);
    CReBarCtrl& bands = report->m_wndReBar.GetReBarCtrl();
    ASSERT_EQ(bands.GetBandCount(), 1u);
    // GetBandInfo fills only the fields the mask asks for, here the child window and the style.
    REBARBANDINFO band = ReBarBandInfo(RBBIM_CHILD | RBBIM_STYLE);
    ASSERT_TRUE(bands.GetBandInfo(0, &band));
    EXPECT_EQ(band.hwndChild, report->m_wndToolBar.m_hWnd);
    EXPECT_EQ(band.fStyle, (UINT)(RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP));
    EXPECT_EQ(report->m_wndToolBar.GetDlgCtrlID(), 59392);

    // The buttons in order, with their texts; each 50 to 150 pixels wide.
    CToolBarCtrl& ctrl = report->m_wndToolBar.GetToolBarCtrl();
    // The entry with command 0 and no text stands for the separator. It counts as a button, which
    // makes six entries for five commands.
    const struct
    {
        UINT command;
        const char* text;
    } buttons[] = {{58119, "查询"}, {58120, "打印"}, {58121, "预览"}, {58124, "设计"}, {0, nullptr}, {58123, "保存"}};
    ASSERT_EQ(ctrl.GetButtonCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        TBBUTTON b{};
        ctrl.GetButton(i, &b);
        EXPECT_EQ((UINT)b.idCommand, buttons[i].command) << i;
        if (!buttons[i].text)
        {
            EXPECT_TRUE(b.fsStyle & BTNS_SEP);
            // The text and width checks below apply to real buttons only.
            continue;
        }
        EXPECT_EQ(ctrl.GetButtonText(buttons[i].command), buttons[i].text);
        CRect r;
        ctrl.GetItemRect(i, &r);
        EXPECT_GE(r.Width(), 50) << i;
        EXPECT_LE(r.Width(), 150) << i;
    }
    // The rebar at the top of the window, as high as the tool bar and its
    // edge; the picture shows it.
    CRect bar;
    rebar->GetWindowRect(&bar);
    report->ScreenToClient(&bar);
    EXPECT_EQ(bar.top, 0);
    EXPECT_GE(bar.Height(), 22 + 7);
    QImage shot = uitest::RenderWindow(frame);
    ASSERT_FALSE(shot.isNull());
    if (const char* out = std::getenv("BRINDLE_SCREENS_DIR"))
        shot.save(QString::fromLocal8Bit(out) + "/report_window.png");
}

TEST_F(ReportFrameTest, PrintButtonPrintsTheReportDirectly)
{
    ClickCommand(ID_REPORT_PRINT);
    EXPECT_TRUE(report->Printed) << report->LoadError.GetString();
    std::string text = Shell("pdftotext '" + pdf + "' - 2>/dev/null");
    // pdftotext writes UTF-8 while the literals here are GBK, so the name is converted before the
    // search. The digits of the customer number are the same in both.
    EXPECT_NE(text.find(GbkToUtf8("兰溪茶业")), std::string::npos) << text;
    EXPECT_NE(text.find("010000000001"), std::string::npos) << text;
}

TEST_F(ReportFrameTest, SaveButtonWritesTheHtmlToThePathChosen)
{
    // Cancelled: nothing is written.
    const std::string html = dir.file("voucher.htm");
    // Queued first, since the dialog opens and is answered within the click.
    uitest::PushAnswer(IDCANCEL);
    ClickCommand(ID_REPORT_SAVE);
    ASSERT_FALSE(uitest::Shown().empty());
    EXPECT_EQ(uitest::Shown().back().kind, "FileDialog");
    EXPECT_FALSE(std::ifstream(html).good());

    uitest::PushAnswer(IDOK);
    // An accepted file dialog needs two answers: the button and the path.
    uitest::PushFileAnswer(html);
    ClickCommand(ID_REPORT_SAVE);
    std::string written = Slurp(html);
    // The file is read in binary, so the \r\n can be compared exactly; rfind from position 0 tests
    // the beginning only.
    EXPECT_EQ(written.rfind("<html>\r\n", 0), 0u) << written.substr(0, 80);
    // No conversion here, unlike the PDF's text: the HTML holds the same GBK bytes as the literal.
    EXPECT_NE(written.find("兰溪茶业"), std::string::npos);
    EXPECT_NE(written.find("</html>"), std::string::npos);
}

TEST_F(ReportFrameTest, QueryAlwaysTellsTheDataHookOtherCommandsOnlyWhenTheQueryChanged)
{
    g_dataHookCalls = 0;
    // Set only now, with the window already open, so that the count covers just the clicks below.
    report->DataHook = &CountDataHook;
    ClickCommand(ID_REPORT_QUERY);
    EXPECT_EQ(g_dataHookCalls, 1);
    EXPECT_NE(report->QueryText.Find("<Report"), -1) << report->QueryText.GetString();
    ClickCommand(ID_REPORT_QUERY);
    EXPECT_EQ(g_dataHookCalls, 2) << "the query command refreshes whatever the query";
    ClickCommand(ID_REPORT_DESIGN);
    EXPECT_EQ(g_dataHookCalls, 2) << "the same query: design changes nothing";
    // A new report name is enough to make the query differ, so the same design command that left
    // the count at 2 now raises it to 3.
    report->ReportName = "另一个";
    ClickCommand(ID_REPORT_DESIGN);
    EXPECT_EQ(g_dataHookCalls, 3) << "a changed query is told";
    report->DataHook = nullptr;
}

TEST_F(ReportFrameTest, PreviewButtonShowsThePreviewAsTheMainWindow)
{
    ClickCommand(ID_REPORT_PREVIEW);
    auto* preview = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview, main);
    CString title;
    preview->GetWindowText(title);
    EXPECT_EQ(title, "打印预览");
    EXPECT_FALSE(main->IsWindowVisible());
    auto* view = dynamic_cast<CPreviewView*>(preview->GetActiveView());
    ASSERT_NE(view, nullptr);
    // The close command goes to the preview's view. The main window has to be back in place before
    // TearDown, which destroys it.
    view->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    uitest::Pump();
    EXPECT_EQ(app.m_pMainWnd, main);
    EXPECT_TRUE(main->IsWindowVisible());
}

TEST_F(ReportFrameTest, TheCloseBoxClosesItAndTellsTheMainWindow)
{
    // The caption's close box: found where the window answers HTCLOSE.
    CRect w;
    ::GetWindowRect(frame, &w);
    // A negative x means not found yet and keeps both loops running. WM_NCHITTEST takes screen
    // coordinates, so the scan runs over the window rectangle, from the right edge leftwards
    // through the top 30 rows.
    CPoint closeBox(-1, -1);
    for (int x = w.right - 1; x > w.left && closeBox.x < 0; --x)
        for (int y = w.top; y < w.top + 30 && closeBox.x < 0; ++y)
            if (::SendMessage(frame, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE)
                closeBox = CPoint(x - 2, y + 2);
    ASSERT_GE(closeBox.x, 0) << "no close box";
    // Click wants client coordinates. The caption lies above the client area, so y becomes
    // negative here.
    CPoint client = closeBox;
    ::ScreenToClient(frame, &client);
    uitest::Click(frame, client.x, client.y);
    uitest::Pump();
    uitest::Pump();
    EXPECT_FALSE(::IsWindow(frame));
    ASSERT_EQ(main->reports.size(), 2u);
    // The handle no longer names a window and serves only for comparison with the one announced at
    // opening.
    EXPECT_EQ(main->reports[1], std::make_pair(frame, (LPARAM)1));
}
