// CView: a child window that shows a document and prints it. Painting and
// printing both go through OnPrepareDC and OnDraw / OnPrint; the print
// path (OnFilePrint) asks OnPreparePrinting for a printer DC (usually
// through DoPreparePrinting), lays out in OnBeginPrinting, prints each page
// with OnPrint and ends with OnEndPrinting. OnFilePrintPreview shows the
// pages in the frame instead (CPreviewView). A view made by a frame belongs
// to the frame; one made by the program's own Create deletes itself when
// its window goes, as the framework's views do.
#pragma once

#include "platform/ui/FrameWnd.h"
#include "platform/ui/PrintInfo.h"

class CDocument;
class CPreviewView;
class CView;

#ifndef ID_FILE_PRINT_SETUP
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_DIRECT 0xE108
#define ID_FILE_PRINT_PREVIEW 0xE109
#endif
// The print preview bar's commands.
#define AFX_ID_PREVIEW_CLOSE 0xE300
#define AFX_ID_PREVIEW_NUMPAGE 0xE301
#define AFX_ID_PREVIEW_NEXT 0xE302
#define AFX_ID_PREVIEW_PREV 0xE303
#define AFX_ID_PREVIEW_PRINT 0xE304
#define AFX_ID_PREVIEW_ZOOMIN 0xE305
#define AFX_ID_PREVIEW_ZOOMOUT 0xE306
// The framework's preview bar (its window id, AFX_IDW_PREVIEW_BAR, is one
// of the frame's own ids in ControlBar.h).
#define AFX_IDD_PREVIEW_TOOLBAR 30721

// What the frame looked like before a preview, to put it back afterwards.
struct CPrintPreviewState
{
    UINT nIDMainPane = AFX_IDW_PANE_FIRST;
    HMENU hMenu = nullptr;
    DWORD dwStates = 0;         // bars that were visible (bit per bar)
    CView* pViewActiveOld = nullptr;
    BOOL (*lpfnCloseProc)(CFrameWnd* frame) = nullptr;
    HACCEL hAccelTable = nullptr;
    std::vector<HWND> hiddenBars;
};

class PLATFORM_API CView : public CWnd
{
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                void* context = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
    virtual void OnDraw(CDC* dc);
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);

    // ---- printing ----
    // Gets the printer ready; without an override it is DoPreparePrinting.
    virtual BOOL OnPreparePrinting(CPrintInfo* info);
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info);
    // Draws info->m_nCurPage; without an override it is OnDraw.
    virtual void OnPrint(CDC* dc, CPrintInfo* info);
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info);
    // Ends a preview: the frame gets its view and bars back.
    virtual void OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* preview);
    // The printer DC for the job: the default printer's for a direct print
    // or a preview, otherwise the one the print dialog chose. FALSE when
    // there is no printer or the user cancelled.
    BOOL DoPreparePrinting(CPrintInfo* info);
    // Shows the print view's pages in this view's frame with a preview view
    // of the given class; FALSE when no printer can be set up.
    BOOL DoPrintPreview(UINT idToolBar, CView* printView, CRuntimeClass* previewViewClass,
                        CPrintPreviewState* state);
    // The print and preview commands (ID_FILE_PRINT, ID_FILE_PRINT_DIRECT,
    // ID_FILE_PRINT_PREVIEW).
    void OnFilePrint();
    void OnFilePrintPreview();

    CDocument* m_pDocument = nullptr;
    BOOL m_bAutoDelete = TRUE; // the view deletes itself when its window goes

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnPaint();
    afx_msg void OnDestroy();
    afx_msg int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message);
    afx_msg LRESULT OnInitialUpdateMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
    friend class CPreviewView;
};

// The abort flag and procedure of the framework's own print jobs: while a
// page prints, the thread's messages are served; the flag (set by whoever
// cancels) ends the job after the page.
PLATFORM_API BOOL AfxPrintAbortProc(HDC dc, int code);
PLATFORM_API void AfxSetPrintAborted(BOOL aborted);
