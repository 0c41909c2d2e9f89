// The report in the framework's print preview: a frame of its own as the
// main window while it runs, the bar's icon buttons, and the window it hid
// coming back when the preview ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/Afx.h"
#include "platform/ui/Document.h"
#include "platform/ui/UiTest.h"
#include "tests/support/TestSupport.h"
#include "voucher/Report.h"
#include "voucher/ReportPreView.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/RptView.h"
#include "voucher/res/viduz_ids.h"

// Runs a 40-record list through CReport::Run and then works on the preview frame that Run leaves
// open. The frame is reached through app.m_pMainWnd, its view through GetActiveView, and each step
// is driven by a message or a mouse click. The steps depend on their order: the idle update must
// be sent before an icon is read, and the close command must be pumped before the main window is
// checked.
TEST(ReportPreview, ShowsThePagesAndGivesTheMainWindowBack)
{
    testsupport::TempDir dir;
    std::string pdf = dir.file("preview.pdf");
    setenv("BRINDLE_PRINT_PDF", pdf.c_str(), 1);
    CWinApp app("preview_test");
    auto* main = new CFrameWnd;
    ASSERT_TRUE(main->Create(nullptr, "main"));
    main->ShowWindow(SW_SHOW);
    app.m_pMainWnd = main;

    std::string tpl = dir.file("list.xml");
    // The XML escape &amp;p reaches the report as &p. The table's Query names the data set "rows",
    // so the name given to AddDataSet has to match it.
    testsupport::WriteFileBytes(tpl, "<?xml version='1.0' encoding='GBK'?><Report><DataSet><rows Head='KHH[C16]'/>"
                                     "</DataSet><Object><Text Value='预览 第&amp;p页' Left='20' Top='21' Right='190' "
                                     "Bottom='28' FontSize='12' BKColor='16777215'/>"
                                     "<Table Left='20' Top='40' Width='80' DataHeight='8' TitleHeight='8' "
                                     "Query='rows' Style='1'><Record><Column Name='客户号'>"
                                     "<FieldItem Value='KHH' ShowWidth='80' FontSize='10' BKColor='16777215'/>"
                                     "<DataItem FontSize='10' BKColor='16777215'/></Column></Record></Table>"
                                     "</Object></Report>");
    CReportRecordSet rows;
    rows.Define("KHH[C16]");
    // With DataHeight 8, forty records need 320 units below a title of 8, which is more than one
    // page holds; the last page is therefore expected to be 2.
    for (int i = 0; i < 40; ++i)
    {
        rows.AppendRow(nullptr);
        CString khh;
        khh.Format("P%03d", i);
        rows.SetText(0, khh);
    }
    CReport report;
    // The document is given the address of a local record set, so the set has to outlive its use
    // there; DataSets is cleared at the end of the test.
    report.Document.AddDataSet("rows", &rows);
    // Mode 1 opens the preview and returns 1 while it is still open.
    EXPECT_EQ(report.Run(tpl.c_str(), 1, nullptr), 1);

    auto* frame = dynamic_cast<CFrameWnd*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame, main) << "the preview's frame is the main window";
    EXPECT_FALSE(main->IsWindowVisible());
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "打印预览");
    auto* preview = dynamic_cast<CReportPreView*>(frame->GetActiveView());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetLastPage(), 2u);
    ASSERT_NE(CurrentReportView(), nullptr);
    CIconButton* pages = preview->Button(AFX_ID_PREVIEW_NUMPAGE);
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->GetStyle() & BS_OWNERDRAW);

    // One page shown, then two: the button's icon follows.
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_EQ(pages->m_nIconId, (UINT)IDI_PREVIEW_ONEPAGE);
    // The click takes client coordinates, so the centre comes from the button's own client
    // rectangle.
    CRect r;
    pages->GetClientRect(&r);
    uitest::Click(pages->m_hWnd, r.CenterPoint().x, r.CenterPoint().y);
    uitest::Pump();
    EXPECT_EQ(preview->GetPagesShown(), 2u);
    frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    EXPECT_EQ(pages->m_nIconId, (UINT)IDI_PREVIEW_TWOPAGES);
    QImage shot = uitest::RenderWindow(frame->m_hWnd);
    ASSERT_FALSE(shot.isNull());
    // The picture is kept only when the environment names a folder for it.
    if (const char* out = std::getenv("BRINDLE_SCREENS_DIR"))
        shot.save(QString::fromLocal8Bit(out) + "/voucher_preview.png");

    // Last and first page.
    preview->SendMessage(WM_COMMAND, ID_PREVIEW_LASTPAGE, 0);
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    preview->SendMessage(WM_COMMAND, ID_PREVIEW_FIRSTPAGE, 0);
    EXPECT_EQ(preview->GetCurrentPage(), 1u);

    // Closing the preview gives the main window back.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    uitest::Pump();
    EXPECT_EQ(app.m_pMainWnd, main);
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_FALSE(::IsWindow(frame->m_hWnd));
    EXPECT_EQ(CurrentReportView(), nullptr);
    report.Document.DataSets.clear();
    main->DestroyWindow();
    unsetenv("BRINDLE_PRINT_PDF");
}
