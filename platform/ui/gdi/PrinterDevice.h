// The printers behind printer DCs and the dialogs: the default printer (a
// CUPS printer through Qt, or the PDF file the setting BRINDLE_PRINT_PDF
// names), its paper and resolution, and DEVMODE read and written. Also the
// layer's page pictures for print preview.
#pragma once

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include "platform/ui/Print.h"

namespace gdi
{
// The name of the PDF pseudo printer.
inline constexpr const char* kPdfPrinterName = "PDF";

struct PrinterSpec
{
    QString name;      // the printer (kPdfPrinterName for the PDF file)
    bool pdf = false;  // prints into pdfPath
    QString pdfPath;
    QPageSize paper = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int dpi = 300;
    QMarginsF margins; // millimetres the printer cannot print on, portrait sides
};

// The default printer: the PDF file when the setting names one, else the
// system's default printer; false when there is none.
PLATFORM_API bool DefaultPrinter(PrinterSpec* spec);
// A printer by name (the PDF pseudo printer only while the setting is set).
PLATFORM_API bool FindPrinter(const QString& name, PrinterSpec* spec);
// Applies the fields a DEVMODE marks (orientation, paper size or width and
// length, print quality); values outside sane bounds are left as they were.
PLATFORM_API void ApplyDevMode(PrinterSpec* spec, const DEVMODE& dm);
PLATFORM_API void FillDevMode(const PrinterSpec& spec, DEVMODE* dm);
// Page geometry in pixels at spec.dpi: the whole paper and the printable
// area inside it.
PLATFORM_API QSize PaperPixels(const PrinterSpec& spec);
PLATFORM_API QRect PrintablePixels(const PrinterSpec& spec);

// A DC with a printer's device (resolution, paper, fonts) whose pages are
// drawn into pictures instead of being printed (print preview). StartDoc,
// StartPage and EndPage work as on the printer; each EndPage keeps the page.
PLATFORM_API HDC GdiCreatePreviewDC(HDC printerDC);
// The page the last EndPage finished on a preview DC (white paper, the
// printable area at the printer's resolution).
PLATFORM_API QImage GdiPreviewPage(HDC previewDC);
} // namespace gdi
