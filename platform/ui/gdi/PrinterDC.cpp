// Printer DCs and the print job. A page is drawn by the ordinary GDI code
// into a picture of the printable area at the printer's resolution; text is
// kept apart as text (font, colour, place, clip) and put over the picture
// when the page ends, so the printed document carries real text. The job
// goes to Qt's printer (CUPS) or, for the PDF pseudo printer or a DOCINFO
// output file, to a PDF written whole at EndDoc.
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/File.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/gdi/AfxGdi.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/GdiInternal.h"
#include "platform/ui/gdi/PrinterDevice.h"

using ui::EnsureApp;

namespace gdi
{
namespace
{
// A picture larger than this many pixels is drawn at a lower resolution.
constexpr qint64 kMaxPagePixels = 64ll * 1024 * 1024;

// Resolution in dots per inch for specs that name none of their own. An unset variable, text that
// atoi reads as 0, and values outside 72 to 1200 fall back to 300, so "50" gives 300 and "600"
// gives 600.
int SettingDpi()
{
    const char* v = std::getenv("BRINDLE_PRINT_DPI");
    int dpi = v ? std::atoi(v) : 0;
    return dpi >= 72 && dpi <= 1200 ? dpi : 300;
}

// An empty result means no PDF output is configured; DefaultPrinter then asks the system for its
// printer.
QString SettingPdf()
{
    const char* v = std::getenv("BRINDLE_PRINT_PDF");
    return v && *v ? QString::fromLocal8Bit(v) : QString();
}

// One recorded PrinterText call, holding a whole string rather than a single character. The
// painter state is copied because the page is replayed on another painter at EndPage.
struct Glyph
{
    QString text;
    QFont font;
    QColor color;
    QTransform xf;  // logical -> page pixels
    QRegion clip;   // page pixels
    QPoint pos;
};
} // namespace

// State of one printer or preview DC. The spec, the abort procedure and the preview flag outlast a
// document; the fields below them belong to the running one. JobOf hands out shared references, so
// the job may outlive its DC.
struct PrintJob
{
    PrinterSpec spec;
    ABORTPROC abortProc = nullptr;
    bool preview = false;
    // The running document.
    bool inDoc = false, inPage = false, cancelled = false;
    // Counts finished pages. StartPage uses it to tell the first page, which the painter already
    // has open, from later ones.
    int pages = 0;
    std::string output; // the PDF file (native path), empty for a printer
    std::unique_ptr<QTemporaryDir> tempDir;
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    QImage page;
    std::vector<Glyph> glyphs;
    // Not cleared by Close, so the picture stays readable through GdiPreviewPage until the next
    // StartDoc.
    QImage lastPage; // preview DCs

    QSize Paper() const { return PaperPixels(spec); }
    QRect Printable() const { return PrintablePixels(spec); }
    // Ends the document and frees what it used; does nothing harmful when no document runs. For a
    // printer, keep decides between finishing the job and aborting it. For a PDF it makes no
    // difference, since only EndDoc copies the file to its destination.
    void Close(bool keep)
    {
        if (painter) {
            // A PDF is made in a temporary folder that goes away with it;
            // a printer's job is cancelled.
            if (keep || !output.empty()) {
                if (painter->isActive())
                    painter->end();
            } else if (printer)
                printer->abort();
            // The painter goes before the printer it paints on, and the folder goes last because
            // the printer's file lies in it.
            painter.reset();
        }
        printer.reset();
        tempDir.reset();
        inDoc = inPage = false;
        page = QImage();
        glyphs.clear();
    }
    ~PrintJob() { Close(false); }
};

// Job numbers start at 1, so a successful StartDoc is told apart from SP_ERROR. Atomic, because
// StartDoc takes a number without holding the GDI lock.
static std::atomic<int> g_nextJob{1};

// ---- printers -------------------------------------------------------------------
static void FromPrinterInfo(const QPrinterInfo& info, PrinterSpec* spec)
{
    spec->name = info.printerName();
    spec->pdf = false;
    QPageSize def = info.defaultPageSize();
    if (def.isValid())
        spec->paper = def;
    // The probe printer is never painted on; it is made only to read the margins of the queue's
    // page layout.
    QPrinter probe(info, QPrinter::HighResolution);
    QPageLayout layout = probe.pageLayout();
    spec->margins = layout.margins(QPageLayout::Millimeter);
    spec->dpi = SettingDpi();
}

// A configured PDF path takes precedence over the system's default printer. The spec is reset
// first, so on false it holds defaults and not the caller's earlier values.
bool DefaultPrinter(PrinterSpec* spec)
{
    EnsureApp();
    *spec = PrinterSpec{};
    spec->dpi = SettingDpi();
    QString pdf = SettingPdf();
    if (!pdf.isEmpty()) {
        spec->name = kPdfPrinterName;
        spec->pdf = true;
        spec->pdfPath = pdf;
        return true;
    }
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    FromPrinterInfo(info, spec);
    return true;
}

bool FindPrinter(const QString& name, PrinterSpec* spec)
{
    EnsureApp();
    // The pseudo printer exists only while a PDF path is configured. Without one DefaultPrinter
    // may succeed with a real printer, which the pdf test turns into a failure.
    if (name == kPdfPrinterName)
        return DefaultPrinter(spec) && spec->pdf;
    QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return false;
    *spec = PrinterSpec{};
    FromPrinterInfo(info, spec);
    return true;
}

// Clears known for a code outside the table, and the returned size is then not to be used.
// CodeOfPaper searches through this function, so a new paper needs an entry in both.
static QPageSize PaperOfCode(int code, bool* known)
{
    *known = true;
    switch (code) {
    case DMPAPER_LETTER: return QPageSize(QPageSize::Letter);
    case DMPAPER_TABLOID: return QPageSize(QPageSize::Tabloid);
    case DMPAPER_LEGAL: return QPageSize(QPageSize::Legal);
    case DMPAPER_EXECUTIVE: return QPageSize(QPageSize::Executive);
    case DMPAPER_A3: return QPageSize(QPageSize::A3);
    case DMPAPER_A4: return QPageSize(QPageSize::A4);
    case DMPAPER_A5: return QPageSize(QPageSize::A5);
    case DMPAPER_B4: return QPageSize(QPageSize::JisB4);
    case DMPAPER_B5: return QPageSize(QPageSize::JisB5);
    default: *known = false; return QPageSize();
    }
}

// The reverse of PaperOfCode, comparing by size instead of by name. Returns 0 for a paper outside
// the list, such as a custom one; FillDevMode still reports its measurements.
static int CodeOfPaper(const QPageSize& p)
{
    static const int codes[] = {DMPAPER_LETTER, DMPAPER_TABLOID, DMPAPER_LEGAL, DMPAPER_EXECUTIVE, DMPAPER_A3,
                                DMPAPER_A4,     DMPAPER_A5,      DMPAPER_B4,    DMPAPER_B5};
    for (int c : codes) {
        bool known;
        if (PaperOfCode(c, &known).isEquivalentTo(p))
            return c;
    }
    return 0;
}

// Overlays only the fields flagged in dmFields and within range; the others leave the spec as it
// was. Given measurements win over a paper code.
void ApplyDevMode(PrinterSpec* spec, const DEVMODE& dm)
{
    if ((dm.dmFields & DM_ORIENTATION) &&
        (dm.dmOrientation == DMORIENT_PORTRAIT || dm.dmOrientation == DMORIENT_LANDSCAPE))
        spec->orientation = dm.dmOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait;
    // Width and length (tenths of a millimetre) describe the paper; the
    // orientation decides which side runs across the page. Paper from 1 cm
    // to 5 m a side is taken.
    bool custom = (dm.dmFields & DM_PAPERWIDTH) && (dm.dmFields & DM_PAPERLENGTH) && dm.dmPaperWidth >= 100 &&
                  dm.dmPaperLength >= 100 && dm.dmPaperWidth <= 30000 && dm.dmPaperLength <= 30000;
    // Both sides must lie between 100 and 30000 tenths of a millimetre, which is 10 mm to 3 m.
    if (custom) {
        double a = dm.dmPaperWidth / 10.0, b = dm.dmPaperLength / 10.0;
        // The shorter side becomes the width, as the spec keeps paper upright. A width of 2970 and
        // a length of 2100 thus give 210 x 297 mm, the same as A4 given the usual way round.
        spec->paper = QPageSize(QSizeF(std::min(a, b), std::max(a, b)), QPageSize::Millimeter, QString(),
                                QPageSize::FuzzyOrientationMatch);
    } else if (dm.dmFields & DM_PAPERSIZE) {
        bool known;
        QPageSize p = PaperOfCode(dm.dmPaperSize, &known);
        if (known)
            spec->paper = p;
    }
    if ((dm.dmFields & DM_PRINTQUALITY) && dm.dmPrintQuality >= 72 && dm.dmPrintQuality <= 1200)
        spec->dpi = dm.dmPrintQuality;
}

// Describes the spec in the form ApplyDevMode reads back: paper sides are upright, in tenths of a
// millimetre, and the orientation is separate. A4 gives 2100 and 2970 in both orientations.
void FillDevMode(const PrinterSpec& spec, DEVMODE* dm)
{
    // The zeroed structure also supplies the terminators of the two names, since the copies below
    // stop one byte short of each array.
    std::memset(dm, 0, sizeof *dm);
    std::string name = GdiToGbk(spec.name);
    std::strncpy(reinterpret_cast<char*>(dm->dmDeviceName), name.c_str(), CCHDEVICENAME - 1);
    dm->dmSpecVersion = 0x0401;
    dm->dmSize = sizeof(DEVMODE);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
                   DM_YRESOLUTION | DM_COLOR;
    dm->dmOrientation = spec.orientation == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    dm->dmPaperSize = (short)CodeOfPaper(spec.paper);
    QSizeF mm = spec.paper.size(QPageSize::Millimeter);
    dm->dmPaperWidth = (short)std::lround(std::min(mm.width(), mm.height()) * 10);
    dm->dmPaperLength = (short)std::lround(std::max(mm.width(), mm.height()) * 10);
    dm->dmScale = 100;
    dm->dmCopies = 1;
    dm->dmPrintQuality = (short)spec.dpi;
    dm->dmYResolution = (short)spec.dpi;
    dm->dmColor = DMCOLOR_COLOR;
    std::string form = GdiToGbk(spec.paper.name());
    std::strncpy(reinterpret_cast<char*>(dm->dmFormName), form.c_str(), CCHFORMNAME - 1);
}

// The resolution used for pages, which may be below spec.dpi. It drops by a quarter until the
// whole sheet fits kMaxPagePixels or 72 is reached. A4 at 1200 dpi has about 139 million pixels,
// at 900 about 78 million, and at 675 about 44 million, so 675 is used. Page sizes, device caps
// and the printer must all take this value to agree.
static int EffectiveDpi(const PrinterSpec& spec)
{
    QSizeF in = spec.paper.size(QPageSize::Millimeter) / 25.4;
    int dpi = spec.dpi;
    while (dpi > 72 && (qint64)(in.width() * dpi) * (qint64)(in.height() * dpi) > kMaxPagePixels)
        dpi = std::max(72, dpi * 3 / 4);
    return dpi;
}

// Whole sheet in pixels, sides swapped for landscape. A4 at 300 dpi is 2480 x 3508 upright and
// 3508 x 2480 in landscape.
QSize PaperPixels(const PrinterSpec& spec)
{
    int dpi = EffectiveDpi(spec);
    QSizeF in = spec.paper.size(QPageSize::Millimeter) / 25.4;
    QSize s((int)std::lround(in.width() * dpi), (int)std::lround(in.height() * dpi));
    return spec.orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QRect PrintablePixels(const PrinterSpec& spec)
{
    int dpi = EffectiveDpi(spec);
    auto px = [&](double mm) { return (int)std::lround(mm / 25.4 * dpi); };
    QMarginsF m = spec.margins;
    // Margins are stored for the upright sheet, so they turn with it: top becomes left, right
    // becomes top, bottom becomes right and left becomes bottom.
    if (spec.orientation == QPageLayout::Landscape) // the portrait top is on the left
        m = QMarginsF(m.top(), m.right(), m.bottom(), m.left());
    QSize paper = PaperPixels(spec);
    // QRect takes inclusive corners, hence the 1 taken off. With 5 mm margins on upright A4 at 300
    // dpi, each margin is 59 pixels and x runs from 59 to 2420, a width of 2362.
    QRect r(QPoint(px(m.left()), px(m.top())), QPoint(paper.width() - 1 - px(m.right()), paper.height() - 1 - px(m.bottom())));
    // Margins that leave no area would give an empty page picture, so the whole sheet is used
    // instead.
    return r.isValid() ? r : QRect(QPoint(0, 0), paper);
}

// ---- the DC --------------------------------------------------------------------
HDC OpenPrinterDC(LPCSTR device, LPCSTR, const void* devMode)
{
    auto job = std::make_shared<PrintJob>();
    if (!FindPrinter(GdiFromGbk(device), &job->spec)) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // Applied after the lookup, so the caller's settings override the printer's own paper and
    // resolution.
    if (devMode)
        ApplyDevMode(&job->spec, *static_cast<const DEVMODE*>(devMode));
    return InsertPrinterDC(std::move(job));
}

// Needs a DC that has a print job. Returns false and leaves value alone for an index it does not
// handle.
bool PrinterDeviceCaps(DC* d, int index, int* value)
{
    const PrintJob& j = *d->print;
    QSize paper = j.Paper();
    QRect area = j.Printable();
    int dpi = EffectiveDpi(j.spec);
    switch (index) {
    case TECHNOLOGY: *value = DT_RASPRINTER; return true;
    case LOGPIXELSX:
    case LOGPIXELSY: *value = dpi; return true;
    // Resolution means the printable area, the size of the picture StartPage makes. The physical
    // entries below give the sheet and where that area starts on it.
    case HORZRES: *value = area.width(); return true;
    case VERTRES: *value = area.height(); return true;
    // Pixels to millimetres, with 25.4 scaled by ten to stay in integers: 2480 pixels at 300 dpi
    // give 2480 * 254 / 3000, rounded to 210.
    case HORZSIZE: *value = MulDiv(area.width(), 254, dpi * 10); return true;
    case VERTSIZE: *value = MulDiv(area.height(), 254, dpi * 10); return true;
    case PHYSICALWIDTH: *value = paper.width(); return true;
    case PHYSICALHEIGHT: *value = paper.height(); return true;
    case PHYSICALOFFSETX: *value = area.left(); return true;
    case PHYSICALOFFSETY: *value = area.top(); return true;
    case DESKTOPHORZRES: *value = area.width(); return true;
    case DESKTOPVERTRES: *value = area.height(); return true;
    case VREFRESH: *value = 0; return true;
    default: return false;
    }
}

// Records a string instead of painting it. Returns true even when nothing is kept: outside a page,
// for an empty string, or when the clip hides it.
bool PrinterText(DC* d, QPainter& p, int x, int baseline, const QString& s)
{
    PrintJob* j = d->print.get();
    if (!j->inPage || s.isEmpty())
        return true;
    Glyph g;
    g.text = s;
    g.font = p.font();
    g.color = p.pen().color();
    g.xf = p.transform();
    // The painter reports its clip in logical coordinates, so it is mapped to page pixels. With no
    // clip set, the page bounds serve as one.
    g.clip = p.hasClipping() ? p.transform().map(p.clipRegion()) : QRegion(QRect(QPoint(0, 0), j->page.size()));
    g.pos = QPoint(x, baseline);
    // A text that its clip hides whole is left out: it would still be text
    // of the document.
    QRect box = QFontMetrics(g.font, &j->page).boundingRect(s).translated(g.pos);
    if (!(g.clip & g.xf.mapRect(box)).isEmpty())
        j->glyphs.push_back(std::move(g));
    return true;
}

// The job of a printer DC, kept alive while it is used outside the GDI lock.
static std::shared_ptr<PrintJob> JobOf(HDC dc)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DC* d = GetDC(dc);
    // An unknown handle and a DC without a print job both give null, so callers need a single
    // test.
    return d ? d->print : nullptr;
}

// The part of a page that is not white paper.
static QRect Inked(const QImage& img)
{
    // The bounds start inverted, so the first inked pixel sets all four, and r stays at -1 on a
    // blank page. A lone pixel at (10, 20) gives a 1 x 1 rectangle there. Rows are read as 32-bit
    // pixels, which the format chosen in StartPage provides.
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (row[x] != 0xFFFFFFFFu) {
                l = std::min(l, x), r = std::max(r, x);
                t = std::min(t, y), b = std::max(b, y);
            }
    }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

static void PaintPage(QPainter& p, const PrintJob& j)
{
    // Only the inked rectangle is sent, so a page of nothing but text carries no picture at all.
    QRect ink = Inked(j.page);
    if (!ink.isEmpty())
        p.drawImage(ink.topLeft(), j.page.copy(ink));
    for (const Glyph& g : j.glyphs) {
        p.save();
        // The clip is in page pixels and must be set before the text's own transform, which would
        // otherwise move and scale it. Save and restore keep both from reaching the next string.
        p.setClipRegion(g.clip);
        p.setTransform(g.xf);
        p.setFont(g.font);
        p.setPen(g.color);
        p.drawText(g.pos, g.text);
        p.restore();
    }
}
} // namespace gdi

using namespace gdi;

// The new DC copies the printer's spec and so has the same page size and resolution, but its own
// document state. Its pages end up in lastPage and no QPrinter is opened. Returns null if the
// source is not a printer DC.
HDC gdi::GdiCreatePreviewDC(HDC printerDC)
{
    auto src = JobOf(printerDC);
    if (!src)
        return nullptr;
    auto job = std::make_shared<PrintJob>();
    job->spec = src->spec;
    job->preview = true;
    return InsertPrinterDC(std::move(job));
}

// Gives the page most recently finished by EndPage, or a null image before the first one and for a
// DC that is not a preview.
QImage gdi::GdiPreviewPage(HDC previewDC)
{
    auto j = JobOf(previewDC);
    return j && j->preview ? j->lastPage : QImage();
}

CString GdiDefaultPrinterName()
{
    PrinterSpec spec;
    return DefaultPrinter(&spec) ? CString(GdiToGbk(spec.name).c_str()) : CString();
}

// The procedure stays set across documents, and a null one switches the check off. EndPage calls
// it once after each page.
int SetAbortProc(HDC dc, ABORTPROC proc)
{
    auto j = JobOf(dc);
    if (!j)
        return SP_ERROR;
    j->abortProc = proc;
    return 1;
}

// Opens the document and returns its job number. One document at a time may run on a DC; a second
// call fails with ERROR_BUSY until EndDoc or AbortDoc.
int StartDoc(HDC dc, const DOCINFO* info)
{
    auto j = JobOf(dc);
    if (!j || j->inDoc) {
        SetLastError(j ? ERROR_BUSY : ERROR_INVALID_HANDLE);
        return SP_ERROR;
    }
    j->cancelled = false;
    j->pages = 0;
    j->lastPage = QImage();
    // A preview needs neither printer nor painter, so both stay null and later calls must test for
    // that.
    if (j->preview) {
        j->inDoc = true;
        return g_nextJob++;
    }
    EnsureApp();
    std::string output;
    if (info && info->lpszOutput && *info->lpszOutput)
        output = NativePath(info->lpszOutput);
    else if (j->spec.pdf)
        output = j->spec.pdfPath.toLocal8Bit().toStdString();
    // The printer gets the same resolution as the page picture, so one picture pixel is one
    // painter unit.
    int dpi = EffectiveDpi(j->spec);
    // Printer and painter stay local until begin succeeds. A failure therefore leaves inDoc false,
    // and StartDoc can be tried again on the same DC.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!output.empty()) {
        j->tempDir = std::make_unique<QTemporaryDir>();
        if (!j->tempDir->isValid()) {
            j->Close(false);
            SetLastError(ERROR_CANNOT_MAKE);
            return SP_ERROR;
        }
        printer->setOutputFormat(QPrinter::PdfFormat);
        // The job is written here first; EndDoc moves its bytes to the real destination. A
        // cancelled job disappears with the folder.
        printer->setOutputFileName(j->tempDir->filePath("job.pdf"));
        printer->setFullPage(true);
    } else {
        printer->setPrinterName(j->spec.name);
        printer->setFullPage(false);
    }
    printer->setResolution(dpi);
    printer->setPageSize(j->spec.paper);
    printer->setPageOrientation(j->spec.orientation);
    if (output.empty())
        printer->setPageMargins(j->spec.margins, QPageLayout::Millimeter);
    else
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QString name = info && info->lpszDocName ? GdiFromGbk(info->lpszDocName) : QString();
    printer->setDocName(name);
    printer->setCreator(QStringLiteral("Brindlecove"));
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer.get())) {
        j->Close(false);
        SetLastError(ERROR_OPEN_FAILED);
        return SP_ERROR;
    }
    j->output = output;
    j->printer = std::move(printer);
    j->painter = std::move(painter);
    j->inDoc = true;
    return g_nextJob++;
}

int StartPage(HDC dc)
{
    auto j = JobOf(dc);
    if (!j || !j->inDoc || j->inPage || j->cancelled)
        return SP_ERROR;
    // Beginning the painter already opened the first page, so a new one is asked for only from the
    // second on. A preview has no printer and skips this.
    if (j->pages > 0 && j->printer && !j->printer->newPage()) {
        j->cancelled = true;
        return SP_ERROR;
    }
    QRect area = j->Printable();
    j->page = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (j->page.isNull())
        return SP_OUTOFMEMORY;
    // White is what Inked takes for bare paper, so the fill has to match it exactly.
    j->page.fill(0xFFFFFFFFu);
    // Gives the picture the printer's resolution, 300 dpi being 11811 dots per metre, so that
    // fonts sized in points are measured at page scale.
    j->page.setDotsPerMeterX((int)std::lround(EffectiveDpi(j->spec) / 0.0254));
    j->page.setDotsPerMeterY(j->page.dotsPerMeterX());
    j->glyphs.clear();
    j->inPage = true;
    // The DC draws into the page from now on.
    GdiRetargetSurfaceDC(dc, &j->page, QPoint(0, 0), QRegion());
    return 1;
}

int EndPage(HDC dc)
{
    auto j = JobOf(dc);
    if (!j || !j->inPage)
        return SP_ERROR;
    // The DC must let go of the page picture before it is released below.
    GdiRetargetSurfaceDC(dc, nullptr, QPoint(0, 0), QRegion());
    if (j->preview) {
        QImage out = j->page;
        {
            // The inner block ends this painter before the finished image is stored.
            QPainter p(&out);
            for (const Glyph& g : j->glyphs) {
                p.save();
                p.setClipRegion(g.clip);
                p.setTransform(g.xf);
                p.setFont(g.font);
                p.setPen(g.color);
                p.drawText(g.pos, g.text);
                p.restore();
            }
        }
        j->lastPage = out;
    } else {
        PaintPage(*j->painter, *j);
    }
    j->page = QImage();
    j->glyphs.clear();
    j->inPage = false;
    ++j->pages;
    // A zero return cancels the job. The procedure is application code and may itself end the
    // document or delete the DC, so the job is looked up again before it is touched.
    if (j->abortProc && !j->abortProc(dc, 0)) {
        // The application abandoned the job: nothing of it is printed.
        if (auto still = JobOf(dc); still && still->inDoc) {
            still->Close(false);
            // Close has cleared this flag. Setting it again lets EndDoc or AbortDoc find the
            // document, while cancelled makes StartPage refuse further pages.
            still->inDoc = true; // AbortDoc or EndDoc ends it
            still->cancelled = true;
        }
        return SP_APPABORT;
    }
    return 1;
}

int EndDoc(HDC dc)
{
    auto j = JobOf(dc);
    if (!j || !j->inDoc)
        return SP_ERROR;
    // A page left open is finished first so its drawing is not lost. Its abort procedure may
    // cancel the job, which is why cancelled is tested only afterwards.
    if (j->inPage)
        EndPage(dc);
    if (j->cancelled) {
        j->Close(false);
        return SP_ERROR;
    }
    if (j->preview) {
        j->inDoc = false;
        return 1;
    }
    QString temp = j->printer && !j->output.empty() ? j->printer->outputFileName() : QString();
    // Ending the painter completes the PDF, so it must come before the file is read back.
    j->painter->end();
    int result = 1;
    if (!j->output.empty()) {
        // The PDF replaces its file whole, so a reader never sees half a job.
        QFile f(temp);
        QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        // An unreadable or empty file counts as failure, and the destination is then not written.
        if (bytes.isEmpty() || !ReplaceFileContents(j->output, bytes.constData(), (size_t)bytes.size(), 0644))
            result = SP_ERROR;
    }
    // Comes after the read because it deletes the temporary folder.
    j->Close(true);
    return result;
}

int AbortDoc(HDC dc)
{
    auto j = JobOf(dc);
    if (!j || !j->inDoc)
        return SP_ERROR;
    // The open page is dropped without EndPage, so it is not painted and the abort procedure is
    // not called. The DC is detached first because Close frees the picture it draws into.
    if (j->inPage)
        GdiRetargetSurfaceDC(dc, nullptr, QPoint(0, 0), QRegion());
    j->Close(false);
    return 1;
}

// ---- the framework's DC members ----------------------------------------------------
int CDC::StartDoc(const DOCINFOA* info) { return ::StartDoc(m_hDC, info); }
int CDC::StartDoc(LPCSTR docName)
{
    // Zeroed, so no output file is named and the job goes wherever the DC's own printer sends it.
    DOCINFO di{};
    di.cbSize = sizeof di;
    di.lpszDocName = docName;
    return ::StartDoc(m_hDC, &di);
}
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
int CDC::SetAbortProc(BOOL (*proc)(HDC, int)) { return ::SetAbortProc(m_hDC, proc); }
