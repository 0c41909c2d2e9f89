// PageSetupDlg, PrintDlg and the framework's dialogs over them. The default
// printer's settings come back in moveable global blocks; a dialog that is
// shown is Qt's (or the test interface's answer "PageSetupDialog" /
// "PrintDialog").
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <cstring>

#include "platform/ui/PrintDialog.h"
#include "platform/ui/UiInternal.h"
#include "platform/ui/UiTest.h"
#include "platform/ui/gdi/DcFactory.h"
#include "platform/ui/gdi/PrinterDevice.h"

using gdi::PrinterSpec;
using ui::EnsureApp;
using ui::IsUiThread;
using ui::OnUi;

namespace
{
// One value per thread, set to 0 at the start of each dialog call. A cancelled dialog leaves it 0,
// which tells a cancel from a failure, as both return FALSE.
thread_local DWORD t_dlgError = 0;

// Records the code and gives FALSE, so an error exit is a single return statement.
BOOL Fail(DWORD code)
{
    t_dlgError = code;
    return FALSE;
}

// The caller owns the block. It is zeroed first, so fields that FillDevMode does not set read as
// 0. The result is null when there is no memory.
HGLOBAL MakeDevMode(const PrinterSpec& spec)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODE));
    if (auto* dm = static_cast<DEVMODE*>(GlobalLock(h))) {
        gdi::FillDevMode(spec, dm);
        GlobalUnlock(h);
    }
    return h;
}

// Packs the header and three zero-terminated names into one block. For the PDF printer "PDF" the
// 8-byte header is followed by "winspool" at 8, "PDF" at 17 and "FILE:" at 21, 27 bytes in all.
HGLOBAL MakeDevNames(const PrinterSpec& spec, bool isDefault)
{
    std::string driver = "winspool", device = GdiToGbk(spec.name), port = spec.pdf ? "FILE:" : "";
    size_t hdr = sizeof(DEVNAMES);
    size_t total = hdr + driver.size() + 1 + device.size() + 1 + port.size() + 1;
    // The offsets are WORDs, so a longer block could not be addressed.
    if (total > 0xFFFF)
        return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    auto* dn = static_cast<DEVNAMES*>(GlobalLock(h));
    if (!dn)
        return h;
    char* base = reinterpret_cast<char*>(dn);
    size_t at = hdr;
    // Copies a name with its terminator, moves on past it and returns where it began. The order of
    // the calls below is therefore the order of the names in the block.
    auto put = [&](const std::string& s) {
        std::memcpy(base + at, s.c_str(), s.size() + 1);
        WORD off = (WORD)at;
        at += s.size() + 1;
        return off;
    };
    dn->wDriverOffset = put(driver);
    dn->wDeviceOffset = put(device);
    dn->wOutputOffset = put(port);
    dn->wDefault = isDefault ? DN_DEFAULTPRN : 0;
    GlobalUnlock(h);
    return h;
}

// One of the names of a DEVNAMES block, checked against the block's size.
CString DevName(HGLOBAL h, int which)
{
    CString out;
    // The block may come from the caller, so its offsets are checked against its real size. A
    // null, short or malformed block gives an empty string.
    SIZE_T size = GlobalSize(h);
    auto* dn = static_cast<const DEVNAMES*>(GlobalLock(h));
    if (!dn)
        return out;
    if (size > sizeof(DEVNAMES)) {
        // 0 is the driver, 1 the device, and any other value the output port.
        WORD off = which == 0 ? dn->wDriverOffset : which == 1 ? dn->wDeviceOffset : dn->wOutputOffset;
        const char* base = reinterpret_cast<const char*>(dn);
        // The name must start behind the header and inside the block.
        if (off >= sizeof(DEVNAMES) && off < size) {
            // Without a terminator before the end of the block, making the string would read past
            // it.
            const void* end = std::memchr(base + off, 0, size - off);
            if (end)
                out = CString(base + off);
        }
    }
    GlobalUnlock(h);
    return out;
}

// The printer the blocks name (with their DEVMODE applied), else the
// default printer.
bool SpecOf(HGLOBAL devNames, HGLOBAL devMode, PrinterSpec* spec)
{
    bool found = false;
    if (devNames) {
        CString device = DevName(devNames, 1);
        // An unknown or empty device name is no error here: the default printer takes its place
        // below.
        found = !device.IsEmpty() && gdi::FindPrinter(GdiFromGbk(device), spec);
    }
    if (!found && !gdi::DefaultPrinter(spec))
        return false;
    // A block smaller than DEVMODE is ignored, since ApplyDevMode gets the whole structure. The
    // settings are applied last, on top of the printer that was found.
    if (devMode && GlobalSize(devMode) >= sizeof(DEVMODE))
        if (auto* dm = static_cast<const DEVMODE*>(GlobalLock(devMode))) {
            gdi::ApplyDevMode(spec, *dm);
            GlobalUnlock(devMode);
        }
    return true;
}

// Frees the old blocks, so handles the caller copied elsewhere become invalid. The spec must
// already hold whatever is wanted from them.
void ReplaceBlocks(HGLOBAL* devMode, HGLOBAL* devNames, const PrinterSpec& spec, bool isDefault)
{
    if (*devMode)
        GlobalFree(*devMode);
    if (*devNames)
        GlobalFree(*devNames);
    *devMode = MakeDevMode(spec);
    *devNames = MakeDevNames(spec, isDefault);
}

// Qt's dialog on a printer set up like spec; the choice goes back into it.
bool ShowQtDialog(PrinterSpec* spec, bool pageSetup)
{
    // The Qt application object has to exist before a printer or a dialog is made.
    EnsureApp();
    QPrinter printer(QPrinter::HighResolution);
    if (spec->pdf) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(spec->pdfPath);
    } else {
        printer.setPrinterName(spec->name);
    }
    printer.setPageSize(spec->paper);
    printer.setPageOrientation(spec->orientation);
    int result;
    if (pageSetup) {
        QPageSetupDialog dlg(&printer);
        result = dlg.exec();
    } else {
        QPrintDialog dlg(&printer);
        result = dlg.exec();
    }
    // A cancel returns before spec is touched.
    if (result != QDialog::Accepted)
        return false;
    // The user may pick another printer in the dialog, so its spec is looked up by name. This
    // comes before paper and orientation are stored, so the lookup cannot overwrite the user's
    // choice of them.
    if (printer.outputFormat() != QPrinter::PdfFormat && printer.printerName() != spec->name)
        gdi::FindPrinter(printer.printerName(), spec);
    spec->paper = printer.pageLayout().pageSize();
    spec->orientation = printer.pageLayout().orientation();
    return true;
}

void FillPaper(LPPAGESETUPDLG psd, const PrinterSpec& spec)
{
    // Hundredths of a millimetre unless thousandths of an inch are asked for.
    bool inches = (psd->Flags & PSD_INTHOUSANDTHSOFINCHES) != 0;
    // One inch, 25.4 mm, becomes 1000 in thousandths of an inch or 2540 in hundredths of a
    // millimetre.
    auto unit = [&](double mm) { return (LONG)std::lround(inches ? mm / 25.4 * 1000 : mm * 100); };
    QSizeF mm = spec.paper.size(QPageSize::Millimeter);
    // The page size is stored upright, so landscape swaps the sides: A4 comes out as 29700 by
    // 21000 instead of 21000 by 29700.
    if (spec.orientation == QPageLayout::Landscape)
        mm.transpose();
    psd->ptPaperSize = POINT{unit(mm.width()), unit(mm.height())};
    QMarginsF m = spec.margins;
    psd->rtMinMargin = RECT{unit(m.left()), unit(m.top()), unit(m.right()), unit(m.bottom())};
    // Margins the caller supplied with PSD_MARGINS are kept; otherwise each becomes one inch.
    if (!(psd->Flags & PSD_MARGINS))
        psd->rtMargin = RECT{unit(25.4), unit(25.4), unit(25.4), unit(25.4)};
    // When the caller named no unit, the flag tells it which one the numbers are in.
    if (!(psd->Flags & (PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS)))
        psd->Flags |= PSD_INHUNDREDTHSOFMILLIMETERS;
}
} // namespace

DWORD CommDlgExtendedError() { return t_dlgError; }

HDC AfxCreateDC(HGLOBAL devNames, HGLOBAL devMode)
{
    if (!devNames)
        return nullptr;
    // Unlike SpecOf, this does not fall back on the default printer: without a device name there
    // is no DC.
    CString device = DevName(devNames, 1);
    if (device.IsEmpty())
        return nullptr;
    // Stays null when there is no usable block, and the DC is then asked for without settings. The
    // lock is held until CreateDC has read them.
    const DEVMODE* dm = nullptr;
    if (devMode && GlobalSize(devMode) >= sizeof(DEVMODE))
        dm = static_cast<const DEVMODE*>(GlobalLock(devMode));
    HDC dc = ::CreateDC(DevName(devNames, 0), device, nullptr, dm);
    if (dm)
        GlobalUnlock(devMode);
    return dc;
}

// Works in two ways: PSD_RETURNDEFAULT reports the default printer without a window, otherwise the
// dialog starts from the caller's blocks and replaces them once it is accepted.
BOOL PageSetupDlg(LPPAGESETUPDLG psd)
{
    t_dlgError = 0;
    if (!psd || psd->lStructSize != sizeof(PAGESETUPDLG))
        return Fail(CDERR_STRUCTSIZE);
    // Dialogs must run on the UI thread, so the call is repeated there. Asking for the defaults
    // shows nothing and stays on the calling thread.
    if (!IsUiThread() && !(psd->Flags & PSD_RETURNDEFAULT))
        return OnUi<BOOL>([&] { return PageSetupDlg(psd); });
    PrinterSpec spec;
    if (psd->Flags & PSD_RETURNDEFAULT) {
        // The caller must not hand in blocks of its own: they would be lost.
        if (psd->hDevMode || psd->hDevNames)
            return Fail(PDERR_RETDEFFAILURE);
        if (!gdi::DefaultPrinter(&spec))
            return Fail(PDERR_NODEFAULTPRN);
        ReplaceBlocks(&psd->hDevMode, &psd->hDevNames, spec, true);
        FillPaper(psd, spec);
        return TRUE;
    }
    if (!SpecOf(psd->hDevNames, psd->hDevMode, &spec))
        return Fail(PDERR_NODEFAULTPRN);
    int answer;
    // If the test interface has an answer, no window opens and the settings stay as SpecOf found
    // them.
    if (uitest::TakeAnswer(uitest::ShownModal{"PageSetupDialog", GdiToGbk(spec.name), "", psd->Flags}, IDCANCEL,
                           &answer)) {
        if (answer != IDOK)
            return FALSE;
    } else if (!ShowQtDialog(&spec, true)) {
        return FALSE;
    }
    // Reached after acceptance alone, so a cancel leaves the caller's blocks valid and unchanged.
    ReplaceBlocks(&psd->hDevMode, &psd->hDevNames, spec, false);
    FillPaper(psd, spec);
    return TRUE;
}

// Follows the same path as PageSetupDlg, then makes a DC if one was asked for, in the default case
// too.
BOOL PrintDlg(LPPRINTDLG pd)
{
    t_dlgError = 0;
    if (!pd || pd->lStructSize != sizeof(PRINTDLG))
        return Fail(CDERR_STRUCTSIZE);
    if (!IsUiThread() && !(pd->Flags & PD_RETURNDEFAULT))
        return OnUi<BOOL>([&] { return PrintDlg(pd); });
    PrinterSpec spec;
    if (pd->Flags & PD_RETURNDEFAULT) {
        if (pd->hDevMode || pd->hDevNames)
            return Fail(PDERR_RETDEFFAILURE);
        if (!gdi::DefaultPrinter(&spec))
            return Fail(PDERR_NODEFAULTPRN);
        ReplaceBlocks(&pd->hDevMode, &pd->hDevNames, spec, true);
    } else {
        if (!SpecOf(pd->hDevNames, pd->hDevMode, &spec))
            return Fail(PDERR_NODEFAULTPRN);
        int answer;
        if (uitest::TakeAnswer(uitest::ShownModal{"PrintDialog", GdiToGbk(spec.name), "", pd->Flags}, IDCANCEL,
                               &answer)) {
            if (answer != IDOK)
                return FALSE;
        } else if (!ShowQtDialog(&spec, false)) {
            return FALSE;
        }
        ReplaceBlocks(&pd->hDevMode, &pd->hDevNames, spec, false);
        // A caller that left the count at zero gets one copy.
        if (pd->nCopies == 0)
            pd->nCopies = 1;
    }
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        // Built from the new blocks, so the DC matches the printer and paper just chosen. If it
        // fails, the call returns FALSE although the blocks have already been replaced.
        pd->hDC = AfxCreateDC(pd->hDevNames, pd->hDevMode);
        if (!pd->hDC)
            return Fail(PDERR_CREATEICFAILURE);
    }
    return TRUE;
}

// ---- the framework's classes ---------------------------------------------------
IMPLEMENT_DYNAMIC(CPageSetupDialog, CDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPageSetupDialog::CPageSetupDialog(DWORD flags, CWnd* parent) : CDialog((UINT)0, parent)
{
    // Zeroing leaves both handles null, which PSD_RETURNDEFAULT requires and the destructor tests.
    std::memset(&m_psd, 0, sizeof m_psd);
    m_psd.lStructSize = sizeof m_psd;
    m_psd.Flags = flags;
}

CPageSetupDialog::~CPageSetupDialog()
{
    if (m_psd.hDevMode)
        GlobalFree(m_psd.hDevMode);
    if (m_psd.hDevNames)
        GlobalFree(m_psd.hDevNames);
}

INT_PTR CPageSetupDialog::DoModal()
{
    // The defaults are fetched without a window, so no owner is needed for them.
    if (!(m_psd.Flags & PSD_RETURNDEFAULT))
        m_psd.hwndOwner = GetSafeOwner(m_pParentWnd)->GetSafeHwnd();
    return PageSetupDlg(&m_psd) ? IDOK : IDCANCEL;
}

// The block is returned locked: the caller has to call GlobalUnlock on it when done. Null means
// there is no block or it is too small.
LPDEVMODE CPageSetupDialog::GetDevMode() const
{
    if (!m_psd.hDevMode || GlobalSize(m_psd.hDevMode) < sizeof(DEVMODE))
        return nullptr;
    return static_cast<LPDEVMODE>(GlobalLock(m_psd.hDevMode));
}

CString CPageSetupDialog::GetDeviceName() const { return m_psd.hDevNames ? DevName(m_psd.hDevNames, 1) : CString(); }
CString CPageSetupDialog::GetDriverName() const { return m_psd.hDevNames ? DevName(m_psd.hDevNames, 0) : CString(); }
CString CPageSetupDialog::GetPortName() const { return m_psd.hDevNames ? DevName(m_psd.hDevNames, 2) : CString(); }
HDC CPageSetupDialog::CreatePrinterDC() { return AfxCreateDC(m_psd.hDevNames, m_psd.hDevMode); }

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) : CDialog((UINT)0, parent)
{
    std::memset(&m_pd, 0, sizeof m_pd);
    m_pd.lStructSize = sizeof m_pd;
    // PD_RETURNDC is added whatever the caller passes, so an accepted dialog also delivers a
    // printer DC in m_pd.hDC.
    m_pd.Flags = flags | PD_RETURNDC | (printSetupOnly ? PD_PRINTSETUP : 0);
    m_pd.nCopies = 1;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
    m_pd.nFromPage = 1;
    // The range starts as 1 to 0xFFFF, the largest a WORD holds, which stands for the whole
    // document until the caller narrows it.
    m_pd.nToPage = 0xFFFF;
}

INT_PTR CPrintDialog::DoModal()
{
    m_pd.hwndOwner = GetSafeOwner(m_pParentWnd)->GetSafeHwnd();
    return PrintDlg(&m_pd) ? IDOK : IDCANCEL;
}

// PrintDlg refuses this when the dialog already holds blocks, for example after an accepted
// DoModal.
BOOL CPrintDialog::GetDefaults()
{
    DWORD keep = m_pd.Flags;
    m_pd.Flags |= PD_RETURNDEFAULT | PD_RETURNDC;
    BOOL ok = PrintDlg(&m_pd);
    // Put back on failure too, or a later DoModal would return the defaults without showing the
    // dialog.
    m_pd.Flags = keep;
    return ok;
}

// Returns the block locked, as CPageSetupDialog::GetDevMode does, and the caller unlocks it.
LPDEVMODE CPrintDialog::GetDevMode() const
{
    if (!m_pd.hDevMode || GlobalSize(m_pd.hDevMode) < sizeof(DEVMODE))
        return nullptr;
    return static_cast<LPDEVMODE>(GlobalLock(m_pd.hDevMode));
}

CString CPrintDialog::GetDeviceName() const { return m_pd.hDevNames ? DevName(m_pd.hDevNames, 1) : CString(); }
CString CPrintDialog::GetDriverName() const { return m_pd.hDevNames ? DevName(m_pd.hDevNames, 0) : CString(); }
CString CPrintDialog::GetPortName() const { return m_pd.hDevNames ? DevName(m_pd.hDevNames, 2) : CString(); }

HDC CPrintDialog::CreatePrinterDC()
{
    // The new DC also takes the place of the one in m_pd; it is null when there are no device
    // names yet.
    m_pd.hDC = AfxCreateDC(m_pd.hDevNames, m_pd.hDevMode);
    return m_pd.hDC;
}
