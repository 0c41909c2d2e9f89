// Real print jobs into PDF files (the printer a setting names): the report
// object's direct print, the job's abort path, and the library's export
// loaded with dlopen beside this program's own communication library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "comm/FixCall.h"
#include "comm/StdFixComm.h"
#include "platform/core/CodePage.h"
#include "platform/ui/Afx.h"
#include "platform/ui/UiTest.h"
#include "sim/SimPassword.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"
#include "voucher/Report.h"
#include "voucher/ReportRecordSet.h"
#include "voucher/RptView.h"

using OrloComm::CFixCall;
using OrloComm::CStdFixComm;

namespace
{
std::string Fixture(const char* name)
{
    return std::string(VOUCHER_TEST_DATA) + "/" + name;
}

// The output of a command (its standard output), or "" when it fails.
std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// pdftotext of a PDF as UTF-8 text, keeping the layout.
std::string PdfText(const std::string& pdf)
{
    return Shell("pdftotext -layout '" + pdf + "' - 2>/dev/null");
}

int PdfPages(const std::string& pdf)
{
    std::string info = Shell("pdfinfo '" + pdf + "' 2>/dev/null");
    size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : atoi(info.c_str() + at + 6);
}

class PrintToPdf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::SetAutoAnswer(true);
        pdf = dir.file("out.pdf");
        setenv("BRINDLE_PRINT_PDF", pdf.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("BRINDLE_PRINT_PDF");
        uitest::SetAutoAnswer(false);
    }
    bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    testsupport::TempDir dir;
    std::string pdf;
};

// A template of a list table of 100 records under a page number in the
// head band.
std::string ListTemplate()
{
    return "<?xml version='1.0' encoding='GBK'?><Report>"
           "<Page Left='20' Top='20' Right='20' Bottom='20' Head='1000' Foot='1000'/>"
           "<DataSet><rows Head='KHH[C16],SL[N9]'/></DataSet><Object>"
           "<Text Value='清单 第&amp;p页/共&amp;a页' Left='20' Top='21' Right='190' Bottom='28' FontSize='12' "
           "BKColor='16777215' CharSet='134'/>"
           "<Table Left='20' Top='40' Width='120' DataHeight='6' TitleHeight='8' Query='rows' Style='1'>"
           "<Record><Column Name='客户号'><FieldItem Value='KHH' ShowWidth='60' FontSize='10' BKColor='16777215'/>"
           "<DataItem FontSize='10' BKColor='16777215'/></Column>"
           "<Column Name='数量'><FieldItem Value='SL' ShowWidth='60' FontSize='10' BKColor='16777215'/>"
           "<DataItem FontSize='10' BKColor='16777215' Side='2'/></Column></Record></Table>"
           "</Object></Report>";
}
} // namespace

TEST(PrintJob, JobNamesFromTemplatePaths)
{
    struct Case
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\tpl\\voucher.xml", "OrloRpt-voucher"},
        {"EntrustViduz.DLL", "OrloRpt-EntrustViduz"},
        {"plain", "OrloRpt-plain"},
        {"", "OrloRpt"},
        {".hidden", "OrloRpt-.hidden"},
        {"\\x.y.z", "OrloRpt-\\x.y"},
        {"/opt/brindle/EntrustViduz.DLL", "OrloRpt-EntrustViduz"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRptView::JobName(c.path), c.name) << c.path;
}

TEST_F(PrintToPdf, AReportOfManyPagesPrintsEveryPageAsText)
{
    std::string tpl = dir.file("list.xml");
    testsupport::WriteFileBytes(tpl, ListTemplate());
    CReportRecordSet rows;
    rows.Define("KHH[C16],SL[N9]");
    for (int i = 0; i < 100; ++i)
    {
        rows.AppendRow(nullptr);
        CString khh;
        khh.Format("C%05d", i);
        rows.SetText(0, khh);
        rows.SetDouble(1, i * 10);
    }
    CReport report;
    report.Document.AddDataSet("rows", &rows);
    EXPECT_EQ(report.Run(tpl.c_str(), 3, nullptr), 1);
    EXPECT_TRUE(report.Printed);
    ASSERT_TRUE(Exists(pdf));
    const int pages = PdfPages(pdf);
    EXPECT_GE(pages, 3);
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("C00000"), std::string::npos);
    EXPECT_NE(text.find("C00099"), std::string::npos);
    EXPECT_NE(text.find("990"), std::string::npos);
    EXPECT_NE(text.find(GbkToUtf8("客户号")), std::string::npos);
    EXPECT_NE(text.find(GbkToUtf8("清单 第1页/共" + std::to_string(pages) + "页")), std::string::npos);
    EXPECT_NE(text.find(GbkToUtf8("清单 第2页/共" + std::to_string(pages) + "页")), std::string::npos);
    // Every record once.
    size_t count = 0;
    for (size_t at = text.find("C000"); at != std::string::npos; at = text.find("C000", at + 1))
        ++count;
    EXPECT_EQ(count, 100u);
    report.Document.DataSets.clear(); // the set is this test's
}

TEST_F(PrintToPdf, ATemplateThatDoesNotLoadPrintsNothing)
{
    CReport report;
    report.Run(dir.file("missing.xml").c_str(), 3, nullptr);
    EXPECT_FALSE(report.Printed);
    EXPECT_EQ(report.LoadError.Left(42), "An error occurred during parsing Message: ");
    EXPECT_FALSE(Exists(pdf)) << "no empty page";
}

// A print view that reads its progress dialog while each page prints.
class CProbeView : public CRptView
{
public:
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        HWND dialog = ::FindWindow(nullptr, "打印 OrloRpt-list ...");
        char text[128] = "";
        if (dialog)
        {
            ::GetDlgItemText(dialog, 1037, text, sizeof text);
            percents.push_back(text);
            ::GetDlgItemText(dialog, 1039, text, sizeof text);
            pageTexts.push_back(text);
            ::GetDlgItemText(dialog, 1038, text, sizeof text);
            what = text;
        }
        if (info->m_nCurPage == cancelOn && dialog)
        {
            // The person clicks "取消".
            HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
            RECT r = {};
            ::GetClientRect(cancel, &r);
            uitest::Click(cancel, r.right / 2, r.bottom / 2);
        }
        CRptView::OnPrint(dc, info);
    }
    std::vector<std::string> percents, pageTexts;
    std::string what;
    UINT cancelOn = 0;
};

TEST_F(PrintToPdf, TheProgressDialogFollowsThePagesAndCancelEndsTheJob)
{
    // 60 records: three pages.
    std::string tpl = dir.file("list.xml");
    testsupport::WriteFileBytes(tpl, ListTemplate());
    CReportRecordSet rows;
    rows.Define("KHH[C16],SL[N9]");
    for (int i = 0; i < 80; ++i)
        rows.AppendRow(nullptr);
    {
        CProbeView view;
        view.Document.MillimetreMode = 1;
        view.Document.AddDataSet("rows", &rows);
        ASSERT_EQ(view.Document.LoadTemplate(tpl.c_str()), 1);
        ASSERT_TRUE(view.DoPrint());
        EXPECT_TRUE(view.Completed);
        ASSERT_EQ(view.percents.size(), 3u);
        EXPECT_EQ(view.percents, (std::vector<std::string>{"33 %", "66 %", "100 %"}));
        EXPECT_EQ(view.pageTexts[0], "正在打印第1页, 共3页。");
        EXPECT_EQ(view.pageTexts[1].rfind("正在打印第2页, 共3页。", 0), 0u);
        EXPECT_EQ(view.what, "打印OrloRpt-list在\nPDF");
        view.Document.DataSets.clear();
    }
    EXPECT_EQ(PdfPages(pdf), 3);
    unlink(pdf.c_str());

    // Cancel while page 2 prints: page 2 is ended, page 3 never drawn, and
    // the job is abandoned.
    CProbeView view;
    view.cancelOn = 2;
    view.Document.MillimetreMode = 1;
    view.Document.AddDataSet("rows", &rows);
    ASSERT_EQ(view.Document.LoadTemplate(tpl.c_str()), 1);
    EXPECT_TRUE(view.DoPrint());
    EXPECT_FALSE(view.Completed);
    EXPECT_EQ(view.percents.size(), 2u);
    EXPECT_FALSE(Exists(pdf));
    view.Document.DataSets.clear();
}

TEST_F(PrintToPdf, AQuitSeenByTheAbortProcedureEndsTheJobAndIsPostedAgain)
{
    std::string tpl = dir.file("list.xml");
    testsupport::WriteFileBytes(tpl, ListTemplate());
    CRptView view;
    view.Document.MillimetreMode = 1;
    ASSERT_EQ(view.Document.LoadTemplate(tpl.c_str()), 1);
    PostQuitMessage(7);
    EXPECT_TRUE(view.DoPrint());
    EXPECT_FALSE(view.Completed);
    EXPECT_FALSE(Exists(pdf)) << "an abandoned job makes no file";
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(PrintToPdf, LandscapePaperReachesThePrinter)
{
    std::string tpl = dir.file("wide.xml");
    testsupport::WriteFileBytes(tpl, "<Report><Page Orientation='2' PaperWidth='21000' PaperLength='29700'/>"
                                     "<Object><Text Value='wide' Left='20' Top='40' Right='90' Bottom='50' "
                                     "BKColor='16777215' FontSize='12'/></Object></Report>");
    CReport report;
    report.Run(tpl.c_str(), 3, nullptr);
    ASSERT_TRUE(report.Printed);
    std::string info = Shell("pdfinfo '" + pdf + "'");
    // 297 x 210 mm in points.
    EXPECT_NE(info.find("842 x 595 pts"), std::string::npos) << info;
}

// The library's export from libviduz.so beside this program (loaded once,
// never unloaded: the connections' pools may hold its request objects).
typedef int (*PRINTFN)(CStdFixComm*, const char*, LONG, LONG, const char*);
PRINTFN LoadExport(void** handle = nullptr)
{
    static void* library = nullptr;
    if (!library)
    {
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return nullptr;
        std::string folder(self);
        folder = folder.substr(0, folder.rfind('/'));
        library = dlopen((folder + "/libviduz.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (handle)
        *handle = library;
    return library ? reinterpret_cast<PRINTFN>(dlsym(library, "Print_Tessam_Entrust")) : nullptr;
}

// A window that asks for a second voucher when its message comes, as a
// page could while the first one prints.
PRINTFN g_print = nullptr;
CStdFixComm* g_comm = nullptr;
int g_nestedResult = -1;
// The program's connection: the investor logged in on the loopback
// exchange, as the voucher finds it.
void ConnectAsInvestor(CStdFixComm& comm, testsupport::SimFixture& sim)
{
    ASSERT_TRUE(comm.Connect(sim.Address().c_str()));
    CFixCall* login = comm.NewRequest();
    login->SetFunction(190101);
    login->SetString(605, testsupport::kSimInvestor.number);
    login->SetString(598, sim::ScramblePassword(testsupport::kSimInvestor.password).c_str());
    login->SetLong(781, 0);
    ASSERT_TRUE(login->SendAndGetNext());
    login->Release();
}

LRESULT CALLBACK NestingProc(HWND h, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_USER + 1)
    {
        g_nestedResult = g_print(g_comm, testsupport::kSimInvestor.number, 1, 0, VOUCHER_TEST_DATA "/voucher.xml");
        return 0;
    }
    return DefWindowProc(h, message, w, l);
}

// The library's export, loaded as the program loads it, beside this
// program's own copy of the request code: a voucher of a fixture order
// prints through the library's requests on this program's connection.
TEST_F(PrintToPdf, TheExportPrintsAVoucherOnTheProgramsConnection)
{
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    std::string folder(self);
    folder = folder.substr(0, folder.rfind('/'));
    void* library = nullptr;
    PRINTFN print = LoadExport(&library);
    ASSERT_NE(library, nullptr) << dlerror();
    ASSERT_NE(print, nullptr);
    // Nothing of the library's request code is visible.
    EXPECT_EQ(dlsym(library, "_ZN8OrloComm8CFixCall14SendAndGetNextEv"), nullptr);
    EXPECT_EQ(dlsym(library, "_ZN8OrloComm11CStdFixComm10NewRequestEv"), nullptr);

    testsupport::SimFixture sim;
    ASSERT_TRUE(sim.ok()) << sim.Error();
    sim.Server().Register("306009", [](sim::Session&, const sim::Request& r, sim::Reply& y) {
        sim::Items row;
        row.Add(507, 1).Add(681, r.items.Get(681)).Add(2007, "100001").Add(683, "1").Add(755, "0")
            .Add(684, 500).Add(682, "12.50").Add(697, "0101");
        y.Row(row);
    });
    CStdFixComm comm;
    ASSERT_NO_FATAL_FAILURE(ConnectAsInvestor(comm, sim));

    sim.Server().ClearRequests();
    EXPECT_EQ(print(nullptr, "x", 1, 0, "t.xml"), 0);
    EXPECT_EQ(print(&comm, testsupport::kSimInvestor.number, 1, 0, "   "), 0);
    EXPECT_FALSE(Exists(pdf));
    EXPECT_TRUE(sim.Server().Requests().empty()) << "a blank template path asks nothing";

    const std::string tpl = Fixture("voucher.xml");
    ASSERT_EQ(print(&comm, testsupport::kSimInvestor.number, 4321, 0, tpl.c_str()), 1);
    ASSERT_TRUE(Exists(pdf));
    EXPECT_EQ(PdfPages(pdf), 1);
    std::string text = PdfText(pdf);
    for (const char* expect : {"鼎信产权交易所委托凭证", "张伟", "兰溪茶业", "买入", "4321", "身份证",
                               "总部营业部", "□转让", "■受让", "□撤单", "第1页 共1页"})
        EXPECT_NE(text.find(GbkToUtf8(expect)), std::string::npos) << GbkToUtf8(expect) << "\n" << text;
    EXPECT_NE(text.find(testsupport::kSimInvestor.idNumber), std::string::npos);
    // The connection's pool took the library's requests back: the program
    // sends on it as before.
    EXPECT_EQ(comm.GetPendingCount(), 0);
    CFixCall* after = comm.NewRequest();
    after->SetFunction(101002);
    EXPECT_TRUE(after->SendAndGetNext());
    EXPECT_GT(after->GetLong(578), 20000101);
    after->Release();

    // A voucher asked for while one prints is refused; the first prints.
    WNDCLASS wc = {};
    wc.lpfnWndProc = NestingProc;
    wc.lpszClassName = "VoucherNesting";
    RegisterClass(&wc);
    HWND nesting = CreateWindowEx(0, "VoucherNesting", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nesting, nullptr);
    g_print = print;
    g_comm = &comm;
    PostMessage(nesting, WM_USER + 1, 0, 0);
    unlink(pdf.c_str());
    EXPECT_EQ(print(&comm, testsupport::kSimInvestor.number, 4322, 0, tpl.c_str()), 1);
    EXPECT_EQ(g_nestedResult, 0);
    EXPECT_NE(PdfText(pdf).find("4322"), std::string::npos);
    DestroyWindow(nesting);

    // A bare template name is the template beside the program.
    const std::string besideProgram = folder + "/VoucherTest" + std::to_string(getpid()) + ".DLL";
    testsupport::WriteFileBytes(besideProgram, testsupport::ReadFileBytes(tpl));
    unlink(pdf.c_str());
    EXPECT_EQ(print(&comm, testsupport::kSimInvestor.number, 4323, 0,
                    besideProgram.substr(folder.size() + 1).c_str()),
              1);
    unlink(besideProgram.c_str());
    EXPECT_NE(PdfText(pdf).find("4323"), std::string::npos);

    // Page 1 as a picture.
    std::string png = dir.file("voucher");
    Shell("pdftoppm -png -r 60 -f 1 -l 1 -singlefile '" + pdf + "' '" + png + "'");
    EXPECT_TRUE(Exists(png + ".png"));
    if (const char* keep = getenv("VOUCHER_PNG"))
        Shell("cp '" + png + ".png' '" + keep + "'");

    // A template that does not load: the loader's text is shown, 0 comes back.
    uitest::ClearShown();
    unlink(pdf.c_str());
    EXPECT_EQ(print(&comm, testsupport::kSimInvestor.number, 4321, 0, dir.file("none.xml").c_str()), 0);
    auto shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text.rfind("An error occurred during parsing Message: ", 0), 0u);
    EXPECT_FALSE(Exists(pdf));
    // The library stays loaded: the connection's pool holds its objects.
}

// What the printed voucher shows, field by field: an order answer and a
// customer record that carry every tag the voucher reads, each with a value
// of its own, print through the export into a template that shows every
// variable on a line of its own; the PDF read back holds each variable's
// value from the tag, the customer record or the dictionary it comes from.
TEST_F(PrintToPdf, EveryVoucherVariablePrintsWhatItsSourceHolds)
{
    PRINTFN print = LoadExport();
    ASSERT_NE(print, nullptr);
    testsupport::SimFixture sim;
    ASSERT_TRUE(sim.ok()) << sim.Error();
    const int orderTags[] = {697, 527, 755, 2008, 1894, 2012, 610, 751, 750, 511, 830, 1027, 795, 641, 2002,
                             1140, 1204, 1731, 1017, 886, 528, 1540, 1536, 753, 680, 1898, 684, 524, 1541,
                             525, 764, 682};
    sim.Server().Register("306009", [&orderTags](sim::Session&, const sim::Request& r, sim::Reply& y) {
        sim::Items row;
        row.Add(507, 1).Add(681, r.items.Get(681)).Add(2007, "100001").Add(683, "1");
        for (int tag : orderTags)
            row.Add(tag, "T" + std::to_string(tag));
        y.Row(row);
    });
    sim.Server().Register("302001", [](sim::Session&, const sim::Request& r, sim::Reply& y) {
        sim::Items row;
        row.Add(507, 1).Add(605, r.items.Get(605)).Add(713, 2).Add(697, "0101");
        for (int tag : {613, 609, 711, 1462, 532, 796, 702, 550, 1778, 610})
            row.Add(tag, "C" + std::to_string(tag));
        y.Row(row);
    });
    CStdFixComm comm;
    ASSERT_NO_FATAL_FAILURE(ConnectAsInvestor(comm, sim));

    struct Field
    {
        const char* name;
        std::string value; // GBK
    };
    auto order = [](int tag) { return "T" + std::to_string(tag); };
    auto customer = [](int tag) { return "C" + std::to_string(tag); };
    const std::vector<Field> fields = {
        {"_yyb", order(697)}, {"_cjsj", order(527)}, {"_cxbz", order(755)}, {"_gqdm", "100001"},
        {"_gqmc", "兰溪茶业"}, {"_gqlb", order(2008)}, {"_gfxz", order(1894)}, {"_gqzh", order(2012)},
        {"_sbsj", order(751)}, {"_wtsj", order(750)}, {"_khh", testsupport::kSimInvestor.number},
        {"_bz", order(511)}, {"_jgsm", order(830)}, {"_jsjg", order(1027)}, {"_jszh", order(795)},
        {"_note", order(641)}, {"_gqdjlsh", order(2002)}, {"_zjdjlsh", order(1140)}, {"_cxwth", order(1204)},
        {"_sbjlh", order(1731)}, {"_wtpch", order(1017)}, {"_cdsl", order(886)}, {"_cjsl", order(528)},
        {"_brcjsl", order(1540)}, {"_ddyxrq", order(1536)}, {"_sbjg", order(753)}, {"_wtfs", order(680)},
        {"_wtlb", "1"}, {"_wtrq", order(1898)}, {"_wtsl", order(684)}, {"_wth", "4321"}, {"_cjje", order(524)},
        {"_brcjje", order(1541)}, {"_cjjg", order(525)}, {"_djzj", order(764)}, {"_wtjg", order(682)},
        {"_wtlbmc", "买入"}, {"_zjlbmc", "军官证"}, {"_zjbh", customer(711)}, {"_zjdz", customer(1462)},
        {"_khqc", customer(609)}, {"_dh", customer(532)}, {"_yzbm", customer(702)}, {"_dz", customer(550)},
        {"_cz", customer(796)}, {"_khkh", customer(1778)}, {"_khxm", customer(613)}, {"_yxts", ""},
        {"_btsc", "买入"}, {"_wtlbsc", "□转让           ■受让              □撤单"}, {"_yybmc", "总部营业部"},
        {"_gyh", "00009999"}, {"_khqz", customer(610)}, {"NBXT_USER", "00009999"},
        {"NBXT_USERNAME", "00009999"},
    };
    // Two columns of lines "Lnn=%name%|" on A4 portrait.
    std::string tpl = "<?xml version='1.0' encoding='GBK'?><Report>"
                      "<Page Left='10' Top='10' Right='10' Bottom='10' Head='500' Foot='500'/><Object>";
    for (size_t i = 0; i < fields.size(); ++i)
    {
        const int left = i < 28 ? 10 : 105, top = 20 + (int)(i % 28) * 6;
        char line[400];
        snprintf(line, sizeof line,
                 "<Text Value='L%02d=%%%s%%|' Left='%d' Top='%d' Right='%d' Bottom='%d' FontName='SimSun' "
                 "FontSize='8' BKColor='16777215' CharSet='134'/>",
                 (int)i, fields[i].name, left, top, left + 95, top + 5);
        tpl += line;
    }
    tpl += "</Object></Report>";
    const std::string path = dir.file("fields.xml");
    testsupport::WriteFileBytes(path, tpl);

    ASSERT_EQ(print(&comm, testsupport::kSimInvestor.number, 4321, 0, path.c_str()), 1);
    // The PDF's text keeps the order of the characters, not the width of
    // every run of blanks.
    auto oneBlank = [](std::string s) {
        s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == ' ' && b == ' '; }), s.end());
        return s;
    };
    const std::string text = oneBlank(PdfText(pdf));
    ASSERT_FALSE(text.empty());
    for (size_t i = 0; i < fields.size(); ++i)
    {
        char label[8];
        snprintf(label, sizeof label, "L%02d=", (int)i);
        const std::string expect = oneBlank(GbkToUtf8(label + fields[i].value + "|"));
        EXPECT_NE(text.find(expect), std::string::npos) << fields[i].name << ": " << expect << "\n" << text;
    }
}

// The library's own wait on a lent connection gives up as soon as the
// connection's receive thread is not running, rather than after the
// answer's time limit: here a link taken over without a receive thread.
TEST_F(PrintToPdf, TheLibrarysWaitEndsWhenNoReceiveThreadRuns)
{
    PRINTFN print = LoadExport();
    ASSERT_NE(print, nullptr);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    CStdFixComm comm;
    comm.AdoptLink(pair[0], nullptr);
    uitest::ClearShown();
    const DWORD start = GetTickCount();
    EXPECT_EQ(print(&comm, "010000000001", 1, 0, Fixture("voucher.xml").c_str()), 0);
    // After one wait slice, not after the answer's 10 s limit.
    EXPECT_LT(GetTickCount() - start, 5000u);
    // The customer record's answer did not complete: its text is shown.
    auto shown = uitest::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().text, "接收应答数据未完成!");
    EXPECT_FALSE(Exists(pdf));
    close(pair[1]);
}
