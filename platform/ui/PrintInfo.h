// CPrintInfo: what a view's print job knows while it prints or previews:
// the print dialog holding the printer DC (m_pPD->m_pd.hDC, deleted with
// the print info), the page range, the page being drawn and its rectangle.
#pragma once

#include "platform/ui/PrintDialog.h"

class PLATFORM_API CPrintInfo
{
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    CPrintDialog* m_pPD;
    BOOL m_bDocObject = FALSE;
    BOOL m_bDirect = FALSE;   // print without asking (the direct-print command)
    BOOL m_bPreview = FALSE;  // a print preview
    BOOL m_bContinuePrinting = TRUE;
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 0; // 0: as the preview chooses
    CString m_strPageDesc = CString("Page %u\nPages %u-%u\n");
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw;

    void SetMinPage(UINT page) { m_pPD->m_pd.nMinPage = (WORD)page; }
    void SetMaxPage(UINT page) { m_pPD->m_pd.nMaxPage = (WORD)page; }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    // The pages asked for: the dialog's range when it named one, else all.
    UINT GetFromPage() const;
    UINT GetToPage() const;
    UINT GetOffsetPage() const { return m_nOffsetPage; }

    UINT m_nOffsetPage = 0;
};
