// Printing to the PDF pseudo printer: the default printer's settings, the
// printer DC's device (resolution, paper, printable area), fonts measured at
// the printer's resolution, a job whose pages pdftotext reads back as text,
// the paper a DEVMODE asks for, and the job abandoned by the abort procedure
// or AbortDoc.
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/CodePage.h"
#include "platform/ui/Afx.h"
#include "platform/ui/tests/GdiTestApp.h"

namespace
{
// Runs a command line through the shell and returns what it wrote to standard output. A command
// that can't be started yields an empty string, and the exit status is dropped, so callers notice
// a failure by the text they miss.
std::string Shell(const std::string& cmd)
{
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        // Appending by the count read rather than as a C string keeps zero bytes and copes with a
        // short last block.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Page numbers count from 1. The same number goes in as first and last page, which limits the
// output to that page. The result is UTF-8, so GBK literals must be converted before they are
// searched for in it.
std::string PdfText(const std::string& pdf, int page)
{
    return Shell("pdftotext -layout -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
               "' - 2>/dev/null");
}

// Returns the value of the first pdfinfo line that starts with `key`, or an empty string if there
// is none, which is also the result for a missing file. The key is matched as a prefix: "Pages"
// finds "Pages: 3" but not "Page size: ...".
std::string PdfInfo(const std::string& pdf, const char* key)
{
    std::istringstream in(Shell("pdfinfo '" + pdf + "' 2>/dev/null"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) {
            std::string v = line.substr(line.find(':') + 1);
            // Strips the padding after the colon. A value of nothing but spaces becomes empty,
            // since npos as the count erases it all.
            v.erase(0, v.find_first_not_of(' '));
            return v;
        }
    return "";
}

// True if the file can be opened for reading; nothing is read, so an empty file counts as
// existing.
bool Exists(const std::string& path)
{
    std::ifstream f(path);
    return f.good();
}

// Each test gets its own temporary directory and an output path in it. The environment variable
// carries that path to the printing code, so it must be set before a printer is asked for and is
// removed again afterwards.
class PrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath("out.pdf").toStdString();
        setenv("BRINDLE_PRINT_PDF", pdf.c_str(), 1);
        // A resolution left in the caller's environment would upset the pixel counts below, which
        // expect 300 dpi unless a test asks for another.
        unsetenv("BRINDLE_PRINT_DPI");
    }
    void TearDown() override { unsetenv("BRINDLE_PRINT_PDF"); }

    // The default printer's DC with the DEVMODE changed by `edit`.
    template <class F> HDC DefaultDC(F edit)
    {
        // These flags make DoModal fetch the default printer's settings without showing a dialog.
        CPageSetupDialog dlg(PSD_RETURNDEFAULT | PSD_NOWARNING, nullptr);
        if (dlg.DoModal() != IDOK)
            return nullptr;
        LPDEVMODE dm = dlg.GetDevMode();
        if (!dm)
            return nullptr;
        // The edit has to come before CreatePrinterDC, because the DC takes its paper and
        // resolution from the DEVMODE at creation. The caller owns the DC returned and ends it
        // with DeleteDC.
        edit(dm);
        return dlg.CreatePrinterDC();
    }
    HDC DefaultDC()
    {
        return DefaultDC([](LPDEVMODE) {});
    }

    // Deletes the directory and the PDFs in it when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir dir;
    std::string pdf;
};

// A page: a frame, a filled band and a line of text in a 12-point font.
void DrawPage(HDC dc, const char* text)
{
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // A negative height asks for the character height without internal leading. 12 points at 300
    // dpi give 12 * 300 / 72 = 50 pixels, at 600 dpi 100, so the printed size stays the same.
    HFONT font = CreateFont(-MulDiv(12, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    HGDIOBJ old = SelectObject(dc, font);
    // The band is in device pixels and isn't scaled by the resolution: on A4 at 300 dpi it runs
    // from 100 to 2480 - 100 = 2380.
    RECT band{100, 100, GetDeviceCaps(dc, HORZRES) - 100, 300};
    HBRUSH grey = CreateSolidBrush(RGB(220, 220, 220));
    FillRect(dc, &band, grey);
    // The brush was passed to FillRect and never selected into the DC, so it can go at once. The
    // font must first be swapped out, as done at the end.
    DeleteObject(grey);
    MoveToEx(dc, 100, 400, nullptr);
    LineTo(dc, 1000, 400);
    SetBkMode(dc, TRANSPARENT);
    // The length -1 means the text ends at its null character. DT_VCENTER takes effect only
    // together with DT_SINGLELINE.
    DrawText(dc, text, -1, &band, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old);
    DeleteObject(font);
}
} // namespace

TEST_F(PrintTest, DefaultPrinterIsThePdfFileTheSettingNames)
{
    // The handles start out null, which PSD_RETURNDEFAULT requires; the call allocates both blocks
    // and the caller frees them.
    PAGESETUPDLG psd{};
    psd.lStructSize = sizeof psd;
    psd.Flags = PSD_RETURNDEFAULT | PSD_NOWARNING;
    ASSERT_TRUE(PageSetupDlg(&psd));
    ASSERT_TRUE(psd.hDevMode && psd.hDevNames);
    auto* dm = static_cast<DEVMODE*>(GlobalLock(psd.hDevMode));
    EXPECT_STREQ(reinterpret_cast<char*>(dm->dmDeviceName), "PDF");
    EXPECT_EQ(dm->dmPaperSize, DMPAPER_A4);
    // DEVMODE counts in tenths of a millimetre, so 2100 is 210 mm; ptPaperSize further down holds
    // the same width as 21000.
    EXPECT_EQ(dm->dmPaperWidth, 2100);
    EXPECT_EQ(dm->dmPaperLength, 2970);
    EXPECT_EQ(dm->dmOrientation, DMORIENT_PORTRAIT);
    GlobalUnlock(psd.hDevMode);
    auto* dn = static_cast<DEVNAMES*>(GlobalLock(psd.hDevNames));
    // The DEVNAMES offsets are counted in characters from the start of the block, hence the cast
    // to char* before adding.
    EXPECT_STREQ(reinterpret_cast<char*>(dn) + dn->wDeviceOffset, "PDF");
    EXPECT_EQ(dn->wDefault, DN_DEFAULTPRN);
    GlobalUnlock(psd.hDevNames);
    EXPECT_EQ(psd.ptPaperSize.x, 21000); // hundredths of a millimetre
    EXPECT_EQ(psd.ptPaperSize.y, 29700);

    // Blocks handed in would be lost: refused.
    EXPECT_FALSE(PageSetupDlg(&psd));
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)PDERR_RETDEFFAILURE);
    GlobalFree(psd.hDevMode);
    GlobalFree(psd.hDevNames);

    CPrintDialog pd(FALSE);
    ASSERT_TRUE(pd.GetDefaults());
    EXPECT_EQ(pd.GetDeviceName(), CString("PDF"));
    EXPECT_EQ(GetDeviceCaps(pd.GetPrinterDC(), TECHNOLOGY), DT_RASPRINTER);
    // GetDefaults hands over a DC and two global blocks, and the test releases all three itself.
    DeleteDC(pd.GetPrinterDC());
    GlobalFree(pd.m_pd.hDevMode);
    GlobalFree(pd.m_pd.hDevNames);
}

TEST_F(PrintTest, WithoutAnyPrinterThereIsNoDefault)
{
    // Takes back what SetUp did. A real default printer on the machine would then answer instead,
    // so the test is skipped there.
    unsetenv("BRINDLE_PRINT_PDF");
    if (!GdiDefaultPrinterName().IsEmpty())
        GTEST_SKIP() << "this machine has a default printer";
    CPageSetupDialog dlg(PSD_RETURNDEFAULT | PSD_NOWARNING, nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), (DWORD)PDERR_NODEFAULTPRN);
    EXPECT_EQ(dlg.GetDevMode(), nullptr);
    EXPECT_EQ(dlg.CreatePrinterDC(), nullptr);
    // Asking for the PDF printer by name fails as well once no output path is set.
    EXPECT_EQ(CreateDC("WINSPOOL", "PDF", nullptr, nullptr), nullptr);
}

TEST_F(PrintTest, PrinterDeviceFollowsTheDevMode)
{
    struct Case
    {
        const char* name;
        short orientation;
        short paper;
        short width, length; // 0: not given
        short quality;
        // Expected pixels are the paper size at the resolution, rounded: 210 mm / 25.4 * 300 =
        // 2480.3 gives 2480, and 297 mm gives 3507.9, so 3508.
        int dpi, physW, physH;
        double mmW, mmH; // the PDF page
    };
    const Case cases[] = {
        {"A4 portrait", 1, DMPAPER_A4, 0, 0, 0, 300, 2480, 3508, 210, 297},
        {"A4 at 600 dpi", 1, DMPAPER_A4, 0, 0, 600, 600, 4961, 7016, 210, 297},
        // Landscape with the paper's width and length as a landscape page.
        {"landscape 297 x 210", 2, DMPAPER_A4, 2970, 2100, 0, 300, 3508, 2480, 297, 210},
        {"A5 by code", 1, DMPAPER_A5, 0, 0, 0, 300, 1748, 2480, 148, 210},
        // A custom size outside the sane bounds keeps the paper code.
        {"absurd custom size", 1, DMPAPER_A4, 5, 5, 0, 300, 2480, 3508, 210, 297},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = DefaultDC([&](LPDEVMODE dm) {
            dm->dmOrientation = c.orientation;
            dm->dmPaperSize = c.paper;
            dm->dmFields |= DM_ORIENTATION | DM_PAPERSIZE;
            if (c.width) {
                dm->dmPaperWidth = c.width;
                dm->dmPaperLength = c.length;
                dm->dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
            } else {
                // Clearing the bits leaves the paper code to decide the size, whatever width and
                // length the default DEVMODE carries.
                dm->dmFields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
            }
            // A positive print quality is a resolution in dpi. Zero in the table leaves the
            // default, expected to be 300.
            if (c.quality)
                dm->dmPrintQuality = c.quality;
        });
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), c.dpi);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), c.physW);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), c.physH);
        // The PDF printer prints the whole sheet.
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.physW);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.physH);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), 0);
        // No output name is given, so each case writes to `pdf` and replaces the file of the case
        // before.
        DOCINFO di{sizeof di, "paper", nullptr, nullptr, 0};
        ASSERT_GT(StartDoc(dc, &di), 0);
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, "paper");
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        double wPt = 0, hPt = 0;
        // Requiring two numbers also catches a missing PDF, for which PdfInfo returns an empty
        // string.
        ASSERT_EQ(std::sscanf(PdfInfo(pdf, "Page size").c_str(), "%lf x %lf", &wPt, &hPt), 2);
        // pdfinfo reports points of 1/72 inch: about 595.3 / 72 * 25.4 is 210 mm.
        EXPECT_NEAR(wPt / 72 * 25.4, c.mmW, 0.5);
        EXPECT_NEAR(hPt / 72 * 25.4, c.mmH, 0.5);
        DeleteDC(dc);
    }
}

TEST_F(PrintTest, FontsAreMeasuredAtThePrintersResolution)
{
    HDC dc = DefaultDC();
    ASSERT_NE(dc, nullptr);
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // Measures the same text in a 12-point font made for the given DC: 50 pixels high at 300 dpi,
    // 16 at 96 dpi, a ratio of 3.125. The tolerances below leave room for rounding and hinting at
    // the small size.
    auto width = [](HDC d) {
        int dpi = GetDeviceCaps(d, LOGPIXELSY);
        HFONT f = CreateFont(-MulDiv(12, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
        HGDIOBJ old = SelectObject(d, f);
        SIZE s{};
        // The length is in bytes, not characters, so strlen is right for the double-byte text.
        GetTextExtentPoint32(d, "委托凭证 ABC", (int)std::strlen("委托凭证 ABC"), &s);
        TEXTMETRIC tm{};
        GetTextMetrics(d, &tm);
        SelectObject(d, old);
        DeleteObject(f);
        return std::pair<SIZE, int>(s, tm.tmHeight);
    };
    auto [p, ph] = width(dc);
    auto [s, sh] = width(screen);
    // 300 against 96 dots per inch: the same text is about 3.1 times larger.
    EXPECT_NEAR(p.cx / (double)s.cx, 300.0 / 96, 0.25);
    EXPECT_NEAR(ph / (double)sh, 300.0 / 96, 0.3);
    // A point font made for the printer DC is sized for it too.
    CDC cdc;
    cdc.Attach(dc);
    CFont pointFont;
    ASSERT_TRUE(pointFont.CreatePointFont(120, "宋体", &cdc));
    LOGFONT lf{};
    pointFont.GetLogFont(&lf);
    // CreatePointFont takes tenths of a point: 120 is 12 points, and 12 * 300 / 72 is 50, negative
    // for a character height.
    EXPECT_EQ(lf.lfHeight, -50);
    // CDC's destructor deletes a DC still attached, so the handle is taken back before it is
    // deleted by hand.
    cdc.Detach();
    DeleteDC(screen);
    DeleteDC(dc);
}

TEST_F(PrintTest, JobPrintsItsPagesAsText)
{
    HDC dc = DefaultDC();
    ASSERT_NE(dc, nullptr);
    CDC cdc;
    cdc.Attach(dc);
    cdc.m_bPrinting = TRUE;
    ASSERT_GT(cdc.StartDoc("OrloRpt-voucher"), 0);
    const char* texts[] = {"委托凭证 第1页", "成交确认 第2页", "客户签字 第3页"};
    for (const char* t : texts) {
        ASSERT_GT(cdc.StartPage(), 0);
        // Draws through the raw handle, which is the same DC the wrapper holds.
        DrawPage(dc, t);
        ASSERT_GT(cdc.EndPage(), 0);
    }
    // The file appears whole at the end of the job.
    EXPECT_FALSE(Exists(pdf));
    ASSERT_GT(cdc.EndDoc(), 0);
    ASSERT_TRUE(Exists(pdf));
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "3");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "OrloRpt-voucher");
    for (int i = 0; i < 3; ++i) {
        std::string got = PdfText(pdf, i + 1);
        EXPECT_NE(got.find(GbkToUtf8(texts[i])), std::string::npos) << "page " << i + 1 << ": " << got;
        // The texts of the other pages must be absent, which shows that no page repeats or
        // collects what another drew.
        for (int j = 0; j < 3; ++j)
            if (j != i)
                EXPECT_EQ(got.find(GbkToUtf8(texts[j])), std::string::npos);
    }
    cdc.DeleteDC();
}

TEST_F(PrintTest, TextKeepsItsClipAndPlaceOnThePage)
{
    HDC dc = DefaultDC();
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    ASSERT_GT(StartPage(dc), 0);
    HFONT f = CreateFont(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    SelectObject(dc, f);
    // A text clipped away entirely by its rectangle, and one by the clip
    // region, leave nothing; one drawn through a viewport origin lands there.
    RECT r{100, 100, 101, 101};
    // The rectangle is one pixel at (100, 100) and the text starts at (2000, 2000), so they can't
    // overlap.
    ExtTextOut(dc, 2000, 2000, ETO_CLIPPED, &r, "HIDDENONE", 9, nullptr);
    HRGN rgn = CreateRectRgn(0, 0, 10, 10);
    SelectClipRgn(dc, rgn);
    TextOut(dc, 1500, 1500, "HIDDENTWO", 9);
    // Removes the clip; otherwise FOOTLINE would be cut away too. SelectClipRgn works on a copy,
    // so the region can be deleted separately.
    SelectClipRgn(dc, nullptr);
    DeleteObject(rgn);
    // Logical (0, 0) now lands on device pixel (300, 3000), where the next text is drawn.
    SetViewportOrgEx(dc, 300, 3000, nullptr);
    TextOut(dc, 0, 0, "FOOTLINE", 8);
    EndPage(dc);
    EndDoc(dc);
    // The font replaced earlier wasn't kept, so a stock font is selected to free this one for
    // deletion.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    DeleteDC(dc);
    std::string all = Shell("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    EXPECT_EQ(all.find("HIDDEN"), std::string::npos);
    size_t at = all.find(">FOOTLINE<");
    ASSERT_NE(at, std::string::npos) << all;
    // The word's box: x about 300 / 300 inch = 72 pt, y about 3000 / 300 inch.
    size_t line = all.rfind("<word", at);
    double xMin = 0, yMin = 0;
    std::sscanf(all.c_str() + line, "<word xMin=\"%lf\" yMin=\"%lf\"", &xMin, &yMin);
    EXPECT_NEAR(xMin, 72.0, 3.0);
    // 3000 pixels at 300 dpi are 10 inches, or 720 points, measured down from the top of the page.
    EXPECT_NEAR(yMin, 720.0, 6.0);
}

TEST_F(PrintTest, AbortProcedureAbandonsTheJob)
{
    // An older file of the same name survives an abandoned job.
    {
        // The enclosing block closes the stream, so the text is on disk before the job starts.
        std::ofstream old(pdf);
        old << "old";
    }
    // Static because a lambda that captures can't become the plain function pointer SetAbortProc
    // takes. It is reset below in case the test runs again in the same process.
    static int calls;
    calls = 0;
    HDC dc = DefaultDC();
    ASSERT_NE(dc, nullptr);
    // The first call makes calls 1 and returns TRUE; the second makes it 2 and returns FALSE. With
    // the total checked below, this shows one call for each EndPage.
    ASSERT_GT(SetAbortProc(dc, [](HDC, int code) -> BOOL { return code == 0 && ++calls < 2; }), 0);
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "one");
    EXPECT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "two");
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(calls, 2);
    // The job is over: no further page, and AbortDoc ends it.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_GT(AbortDoc(dc), 0);
    std::ifstream in(pdf);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old");

    // A new job on the same DC runs again; AbortDoc in the middle of it
    // leaves nothing behind either.
    SetAbortProc(dc, nullptr);
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, "three");
    EXPECT_GT(AbortDoc(dc), 0);
    // A fresh stream, since the first one has already been read to its end.
    std::ifstream again(pdf);
    std::string still((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_EQ(still, "old");
    DeleteDC(dc);
}

TEST_F(PrintTest, CallsOutOfOrderAreRefused)
{
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // A display DC takes no print jobs, so both calls return an error.
    EXPECT_EQ(StartDoc(screen, nullptr), SP_ERROR);
    EXPECT_EQ(SetAbortProc(screen, nullptr), SP_ERROR);
    DeleteDC(screen);
    EXPECT_EQ(CreateDC("WINSPOOL", "no such printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);

    HDC dc = DefaultDC();
    ASSERT_NE(dc, nullptr);
    // Before StartDoc there is no job, and each of the four calls that need one is refused.
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    EXPECT_EQ(AbortDoc(dc), SP_ERROR);
    ASSERT_GT(StartDoc(dc, nullptr), 0);
    EXPECT_EQ(StartDoc(dc, nullptr), SP_ERROR); // one job at a time
    // A job is open but no page is, so there is nothing to end.
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    // EndDoc ends the open page.
    EXPECT_GT(EndDoc(dc), 0);
    EXPECT_EQ(PdfInfo(pdf, "Pages"), "1");
    // A DC deleted in the middle of a job leaves no file.
    std::string other = dir.filePath("other.pdf").toStdString();
    DOCINFO di{sizeof di, "x", other.c_str(), nullptr, 0};
    // The DC can be used for another job once the previous one has ended.
    ASSERT_GT(StartDoc(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    DeleteDC(dc);
    EXPECT_FALSE(Exists(other));
    EXPECT_EQ(StartPage(dc), SP_ERROR); // the handle is gone
}

TEST_F(PrintTest, DocInfoOutputNamesTheFile)
{
    HDC dc = DefaultDC();
    ASSERT_NE(dc, nullptr);
    std::string other = dir.filePath("named.pdf").toStdString();
    // An output name in DOCINFO takes precedence over the path from the environment, so `pdf` must
    // not appear.
    DOCINFO di{sizeof di, "named", other.c_str(), nullptr, 0};
    ASSERT_GT(StartDoc(dc, &di), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, "named");
        ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    EXPECT_EQ(PdfInfo(other, "Pages"), "2");
    EXPECT_FALSE(Exists(pdf));
    DeleteDC(dc);
}
