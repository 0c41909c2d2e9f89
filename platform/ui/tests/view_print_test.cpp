// The document/view print path: a single-document template makes the frame,
// document and view; the print commands run OnPreparePrinting,
// OnBeginPrinting, OnPrint per page and OnEndPrinting into the PDF printer
// (the print dialog answered by the test), the framework's abort flag ends
// a job, and print preview shows two pages, pages on, and gives the frame
// its view back when it closes.
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/CodePage.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"

namespace
{
// Runs a command through popen and returns all it wrote to standard output. A command that cannot
// be started gives the same empty string as one that prints nothing, and the exit status is
// dropped, so callers judge by the text alone.
std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // Output longer than the buffer arrives in several reads. Appending by length needs no
        // terminator in buf.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The page count pdfinfo reports, or 0 when the file is missing or unreadable: the error text goes
// to /dev/null, grep then matches nothing and info stays empty.
int PdfPages(const std::string& pdf)
{
    std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null | grep '^Pages:'");
    // "Pages:" is six characters long, so atoi starts just after it and skips the padding: "Pages:
    // 3" gives 3.
    return info.empty() ? 0 : std::atoi(info.c_str() + 6);
}

// The calls the view received, in order. It is global because the template creates the view from
// its run-time class, which leaves no place to hand it a recorder.
std::vector<std::string> g_calls;
// The page on which OnPrint raises the abort flag. Pages count from 1, so 0 aborts none.
UINT g_abortOnPage = 0;

// A view of three pages, each with its number as text.
class CPagesView : public CView
{
    // Gives the class the run-time creation that RUNTIME_CLASS in SetUp relies on.
    DECLARE_DYNCREATE(CPagesView)
public:
    // The entry is logged before DoPreparePrinting, so it is there even when the dialog is
    // cancelled or no printer is found.
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        g_calls.push_back(info->m_bPreview ? "prepare preview" : info->m_bDirect ? "prepare direct" : "prepare");
        return DoPreparePrinting(info);
    }
    // Logs the resolution of the device context it is given, so the tests can see that preview and
    // printing both measure at 300. The limit of 3 set here ends the page loop and is the last
    // page the preview reports.
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override
    {
        g_calls.push_back("begin " + std::to_string(dc->GetDeviceCaps(LOGPIXELSY)));
        info->SetMaxPage(3);
    }
    // Draws the page itself instead of passing it on to OnDraw. The abort flag goes up before the
    // drawing, yet the page is still finished; the framework acts on the flag after this returns.
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        g_calls.push_back("page " + std::to_string(info->m_nCurPage));
        if (info->m_nCurPage == g_abortOnPage)
            AfxSetPrintAborted(TRUE);
        int dpi = dc->GetDeviceCaps(LOGPIXELSY);
        CFont font;
        // A negative height asks for a character height, here 20 points in device units: at 300
        // dpi, 20 * 300 / 72 rounds to 83.
        font.CreateFont(-MulDiv(20, dpi, 72), 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
        CFont* old = dc->SelectObject(&font);
        // Half an inch in from the left, top and right, and ending two inches down: 150 to 600
        // vertically at 300 dpi. The middle of the sheet stays white, which the preview test
        // relies on.
        CRect band(dpi / 2, dpi / 2, info->m_rectDraw.right - dpi / 2, dpi * 2);
        dc->FillSolidRect(&band, RGB(200, 220, 255));
        CString text;
        text.Format("凭证第%u页", info->m_nCurPage);
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText(text, &band, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        // The font must be out of the device context before its object is destroyed at the end of
        // this function.
        dc->SelectObject(old);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { g_calls.push_back("end"); }
    void OnInitialUpdate() override
    {
        g_calls.push_back("initial update");
        CView::OnInitialUpdate();
    }
};
IMPLEMENT_DYNCREATE(CPagesView, CView)

class ViewPrintTest : public ::testing::Test
{
protected:
    // The log is cleared before the document is opened, because opening already records "initial
    // update". Each test therefore finds that entry at index 0.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath("job.pdf").toStdString();
        setenv("BRINDLE_PRINT_PDF", pdf.c_str(), 1);
        g_calls.clear();
        g_abortOnPage = 0;
        uitest::ClearAnswers();
        tpl = new CSingleDocTemplate(3015, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd),
                                     RUNTIME_CLASS(CPagesView));
        app.AddDocTemplate(tpl);
        // A null path asks for a new, empty document instead of a file.
        doc = tpl->OpenDocumentFile(nullptr);
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(doc->GetViews().size(), 1u);
        view = doc->GetViews()[0];
        frame = view->GetParentFrame();
        ASSERT_NE(frame, nullptr);
        frame->MoveWindow(0, 0, 640, 480);
    }
    // Runs even when an assertion stopped SetUp half way, hence the check for a null frame;
    // deleting a null doc does nothing. The frame and its view go first, while the document they
    // refer to still exists.
    void TearDown() override
    {
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        delete doc;
        unsetenv("BRINDLE_PRINT_PDF");
    }
    // SendMessage returns only when the command has been handled, so a test can check the log and
    // the PDF on the next line.
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id, 0); }

    // Declared first, so it is built before the other members and destroyed after them.
    CWinApp app{"view_print_test"};
    QTemporaryDir dir;
    std::string pdf;
    CSingleDocTemplate* tpl = nullptr;
    CDocument* doc = nullptr;
    CView* view = nullptr;
    CFrameWnd* frame = nullptr;
};

bool Exists(const std::string& path) { return std::ifstream(path).good(); }
} // namespace

TEST_F(ViewPrintTest, TemplateMakesFrameDocumentAndView)
{
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(g_calls, std::vector<std::string>{"initial update"});
    EXPECT_GE(AfxGetDocTemplateCount(), 1);
    // The single-document template keeps one document.
    EXPECT_EQ(tpl->OpenDocumentFile(nullptr), doc);
}

TEST_F(ViewPrintTest, DirectPrintPrintsEveryPageWithoutAsking)
{
    Command(ID_FILE_PRINT_DIRECT);
    std::vector<std::string> want{"initial update", "prepare direct", "begin 300", "page 1", "page 2", "page 3", "end"};
    EXPECT_EQ(g_calls, want);
    // Passes when nothing was shown at all, or when the last thing shown was not a print dialog.
    EXPECT_TRUE(uitest::Shown().empty() || uitest::Shown().back().kind != "PrintDialog");
    ASSERT_EQ(PdfPages(pdf), 3);
    for (int p = 1; p <= 3; ++p) {
        // Equal -f and -l values limit the text to one page, and the final "-" sends it to
        // standard output.
        std::string text = Shell("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + pdf + "' -");
        EXPECT_NE(text.find(GbkToUtf8("凭证第" + std::to_string(p) + "页")), std::string::npos) << text;
    }
}

TEST_F(ViewPrintTest, PrintCommandAsksThePrintDialog)
{
    uitest::ClearShown();
    // The answer is queued before the command because the dialog takes it while Command is still
    // running.
    uitest::PushAnswer(IDCANCEL);
    Command(ID_FILE_PRINT);
    ASSERT_FALSE(uitest::Shown().empty());
    EXPECT_EQ(uitest::Shown().back().kind, "PrintDialog");
    EXPECT_EQ(uitest::Shown().back().text, "PDF");
    EXPECT_EQ(g_calls.back(), "prepare"); // cancelled: nothing further
    EXPECT_FALSE(Exists(pdf));

    uitest::PushAnswer(IDOK);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(g_calls.back(), "end");
    EXPECT_EQ(PdfPages(pdf), 3);
}

TEST_F(ViewPrintTest, AbortFlagAbandonsTheJobAfterThePage)
{
    g_abortOnPage = 2;
    Command(ID_FILE_PRINT_DIRECT);
    // Page 2 is still printed and OnEndPrinting still runs, but page 3 is never asked for and no
    // file is left.
    std::vector<std::string> want{"initial update", "prepare direct", "begin 300", "page 1", "page 2", "end"};
    EXPECT_EQ(g_calls, want);
    EXPECT_FALSE(Exists(pdf));
    // The flag belongs to the framework, not to the fixture, so it is lowered here for the tests
    // that follow.
    AfxSetPrintAborted(FALSE);
}

TEST_F(ViewPrintTest, WithoutAPrinterNothingPrints)
{
    unsetenv("BRINDLE_PRINT_PDF");
    // With a default printer on the machine, the command below would send it a real job.
    if (!GdiDefaultPrinterName().IsEmpty())
        GTEST_SKIP() << "this machine has a default printer";
    Command(ID_FILE_PRINT_DIRECT);
    EXPECT_EQ(g_calls.back(), "prepare direct");
    Command(ID_FILE_PRINT_PREVIEW);
    EXPECT_EQ(frame->GetActiveView(), view); // no preview either
}

TEST_F(ViewPrintTest, PreviewShowsTwoPagesAndGivesTheFrameBack)
{
    // A window counts as visible only when its parents are too, so the visibility checks below
    // need the frame on screen.
    frame->ShowWindow(SW_SHOW);
    Command(ID_FILE_PRINT_PREVIEW);
    auto* preview = dynamic_cast<CPreviewView*>(frame->GetActiveView());
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(view->IsWindowVisible());
    EXPECT_EQ(preview->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    ASSERT_NE(preview->m_pToolBar, nullptr);
    EXPECT_EQ(preview->GetLastPage(), 3u);
    EXPECT_EQ(g_calls[1], "prepare preview");
    EXPECT_EQ(g_calls[2], "begin 300");

    // The two-page button, clicked as a person does.
    CWnd* twoPages = preview->m_pToolBar->GetDlgItem(AFX_ID_PREVIEW_NUMPAGE);
    ASSERT_NE(twoPages, nullptr);
    CRect r;
    twoPages->GetClientRect(&r);
    // The bar's buttons take their enabled state and label from the command update pass, which the
    // test sends itself instead of waiting for idle time.
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_TRUE(twoPages->IsWindowEnabled());
    uitest::Click(twoPages->m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    uitest::Pump();
    EXPECT_EQ(preview->GetPagesShown(), 2u);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    char label[32] = "";
    twoPages->GetWindowText(label, sizeof label);
    EXPECT_STREQ(label, "一页(&O)");

    QImage shot = uitest::RenderWindow(frame->m_hWnd);
    ASSERT_FALSE(shot.isNull());
    if (const char* out = std::getenv("BRINDLE_SCREENS_DIR"))
        shot.save(QString::fromLocal8Bit(out) + "/print_preview.png");
    // Two white sheets side by side, each with its page's blue band.
    CRect client;
    preview->GetClientRect(&client);
    CPoint origin(0, 0);
    preview->MapWindowPoints(frame, &origin, 1);
    // The picture is in frame coordinates, hence the mapped origin. A quarter and three quarters
    // across fall on the two sheets, and half way down lies below their bands: a client 400 wide
    // is sampled at 100 and 300.
    QPoint left(origin.x + client.Width() / 4, origin.y + client.Height() / 2);
    QPoint right(origin.x + client.Width() * 3 / 4, origin.y + client.Height() / 2);
    EXPECT_EQ(shot.pixelColor(left), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(right), QColor(Qt::white));
    auto hasBand = [&](int x0, int x1) {
        for (int y = origin.y; y < origin.y + client.Height(); ++y)
            for (int x = x0; x < x1; ++x) {
                QColor c = shot.pixelColor(x, y);
                // A tolerance around the band's RGB(200, 220, 255), as the page is drawn scaled
                // down. White fails it because its red is 255.
                if (c.blue() > 230 && c.red() > 180 && c.red() < 220 && c.green() > 200 && c.green() < 235)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(hasBand(origin.x, origin.x + client.Width() / 2));
    EXPECT_TRUE(hasBand(origin.x + client.Width() / 2, origin.x + client.Width()));
    // Skips "initial update", "prepare preview" and "begin 300"; what is left shows that each
    // visible page was drawn exactly once.
    std::vector<std::string> drawn(g_calls.begin() + 3, g_calls.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"page 1", "page 2"}));

    // On by one page: pages 2 and 3; no further.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
    // With two pages shown from page 2, page 3 is already the last one, so the second command
    // changes nothing.
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    // Paints at once, so that page 3 is in the log before it is checked.
    preview->UpdateWindow();
    EXPECT_EQ(g_calls.back(), "page 3");

    // Close: the view and its place come back, the job ends once.
    HWND previewWnd = preview->m_hWnd;
    CWnd* close = preview->m_pToolBar->GetDlgItem(AFX_ID_PREVIEW_CLOSE);
    ASSERT_NE(close, nullptr);
    close->GetClientRect(&r);
    uitest::Click(close->m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    uitest::Pump();
    EXPECT_FALSE(::IsWindow(previewWnd));
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    EXPECT_EQ(g_calls.back(), "end");
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);
}

// The preview's bar has a window id of its own: a frame's dialog bar keeps
// its id, and both are found by theirs while the preview is up.
TEST_F(ViewPrintTest, PreviewBarAndDialogBarKeepTheirOwnIds)
{
    EXPECT_EQ(AFX_IDW_PREVIEW_BAR, 0xE802);
    EXPECT_NE(AFX_IDW_PREVIEW_BAR, AFX_IDW_DIALOGBAR);
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0),
                             AFX_IDW_DIALOGBAR));
    frame->ShowWindow(SW_SHOW);
    Command(ID_FILE_PRINT_PREVIEW);
    auto* preview = dynamic_cast<CPreviewView*>(frame->GetActiveView());
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->m_pToolBar, nullptr);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), preview->m_pToolBar);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_DIALOGBAR), &bar);
    // The frame's own bars are hidden while the preview is up and shown again on close.
    EXPECT_FALSE(bar.IsWindowVisible());
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_DIALOGBAR), &bar);
    EXPECT_TRUE(bar.IsWindowVisible());
}

TEST_F(ViewPrintTest, PreviewPrintButtonPrintsAfterClosing)
{
    frame->ShowWindow(SW_SHOW);
    Command(ID_FILE_PRINT_PREVIEW);
    auto* preview = dynamic_cast<CPreviewView*>(frame->GetActiveView());
    ASSERT_NE(preview, nullptr);
    // Printing from the preview asks the print dialog too, so its answer has to be waiting.
    uitest::PushAnswer(IDOK);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT, 0);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(PdfPages(pdf), 3);
}
