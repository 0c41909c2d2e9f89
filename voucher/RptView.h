// The print view of a report: lays its document out for the printer (the
// millimetre-to-pixel scales, the page body between the bands, and the
// pages that list tables run over) and draws one page at a time.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/View.h"
#include "voucher/ReportDoc.h"

// One printed page: copies of the paginated tables, head and foot objects
// placed on it, in the order they were placed.
class CReportPage
{
public:
    virtual ~CReportPage();
    LONG Number = -1;
    std::vector<CReportObject*> Objects; // owned
};

class CRptView : public CView
{
    DECLARE_DYNCREATE(CRptView)
public:
    // No layout runs past this many pages: a table that would never fit
    // ends the layout instead.
    static constexpr LONG kMaxPages = 10000;

    CRptView() = default;
    ~CRptView() override;
    CRptView(const CRptView&) = delete;
    CRptView& operator=(const CRptView&) = delete;

    // The layout for the printer: scales and page size from the device,
    // screen ratios, the body, the pages. Returns the page count (>= 1).
    LONG BeginLayout(CDC* printer);
    // The layout from the scales and page size already in the document.
    LONG Layout();
    CReportPage* GetPage(LONG number, BOOL create);
    void ClearPages();
    void PreparePages(std::vector<CReportObject*>& tables);
    LONG LayoutAll(std::vector<CReportObject*>& tables);
    LONG LayoutTable(CReportObject* table, LONG page, LONG y);
    void ExpandCellRanges(CReportObject* object);

    // Draws page `page` of `pages`.
    void PrintPage(CDC* dc, LONG page, LONG pages);
    void DrawObject(CReportObject* object, CDC* dc);
    void DrawTextObject(CReportObject* object, CDC* dc);
    void DrawBitmap(CReportObject* object, CDC* dc);
    void DrawCellTable(CReportObject* object, CDC* dc);
    void DrawListTable(CReportObject* object, CDC* dc);
    void DrawTextBox(const CReportItem* item, CDC* dc, RECT rect, CString text, LONG rowColor);
    void DrawLine(CDC* dc, int x1, int y1, int x2, int y2, LONG lineType, int side);
    void DrawGrid(CDC* dc, LONG rows, int left, int top, int right, int bottom, const CReportObject* table);
    // The text language: macros, page numbers, dates, variables, data
    // references and "\n".
    CString ExpandText(const char* text, const char* combName, LONG groupIndex);

    // The framework's print path (RptViewPrint.cpp).
    void OnDraw(CDC* dc) override;
    // A view without a window: the default printer set up for the
    // document's paper and orientation, its DC in the print info. A view
    // with a window asks as the framework does. Returns Printing.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    // The layout; the print info's last page is the page count.
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    // After a preview: the window hidden for it comes back as the main
    // window and the preview's frame goes.
    void OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* preview) override;
    // Lays out and prints every page with the progress dialog; false when
    // there is no printer or the document cannot be started.
    BOOL DoPrint();
    // "OrloRpt-" and the template's file name without folder and extension.
    static CString JobName(const char* templatePath);
    // The abort procedure of the job that runs (one at a time).
    static BOOL CALLBACK PrintAbortProc(HDC dc, int code);

    // Millimetres to printer pixels and back.
    int X(LONG mm) const;
    int Y(LONG mm) const;
    LONG Mm(int pixels) const;
    int SX(int k) const;
    int SY(int k) const;

    LONG Printing = 0;
    CWnd* HiddenWindow = nullptr;
    LONG BodyLeft = 0, BodyTop = 0, BodyRight = 0, BodyBottom = 0;
    LONG ScreenWidthPx = 1, PrinterWidthPx = 1, ScreenHeightPx = 1, PrinterHeightPx = 1;
    CReportDoc Document;
    CString DeviceName;
    std::vector<CReportPage*> Pages;
    // The page being drawn and the page count ("&p", "&a"; 1 outside a job).
    LONG CurrentPage = 1;
    LONG PageCount = 1;
    // Set by Cancel of the job's progress dialog.
    volatile BYTE Abort = 0;
    // The last job printed every page and ended normally.
    BOOL Completed = FALSE;
    // Set by DoPrint when there was no printer to print on.
    BOOL NoPrinter = FALSE;

private:
    // Selects the item's font and colours; the previous font comes back
    // from the returned object's destructor.
    class ItemFont;
    UINT TextFlags(CDC* dc, const char* text, const RECT& rect, LONG side);
};
