// CFlexDialog: the base of every dialog and page. Registered items keep their
// right/bottom distance (or stretch) on resize, Enter and the arrow keys move
// the focus, an optional solid background, layout helpers and number setters.
#pragma once

#include <vector>

#include "platform/ui/Afx.h"

// Alignment flags of SetItemAlign.
#define FLEX_ALIGN_RIGHT 0x1
#define FLEX_ALIGN_BOTTOM 0x2
#define FLEX_STRETCH_RIGHT 0x4
#define FLEX_STRETCH_BOTTOM 0x8

class AFX_EXT_CLASS CFlexDialog : public CDialog
{
public:
    typedef BOOL (*EnumChildFunctor)(HWND child, HWND dialog);

    explicit CFlexDialog(UINT idTemplate, CWnd* parent = nullptr);
    ~CFlexDialog() override;

    // Registers the item (or updates its record): distances are measured now
    // against the current client rectangle. FALSE for a null pointer or no window.
    BOOL SetItemAlign(CWnd* item, DWORD flags);
    BOOL SetItemAlign(UINT id, DWORD flags);
    void SetBkColor(COLORREF color);
    void ModifyTabStyle(DWORD remove, DWORD add);
    void SetEnterToTab(BOOL on);
    DWORD GetTabStyle() const { return m_dwTabStyle; }
    // Process-wide: called for every descendant of every CFlexDialog when it
    // is initialised (set once at start-up, before any dialog opens).
    static void SetEnumChildFunctor(EnumChildFunctor functor);

    void CenterAlign(UINT flags, UINT id, ...);
    void OffsetDlgItem(UINT id, int dx, int dy);
    void EquateDlgItem(UINT id, UINT flags, UINT refId);
    void AlignItem(UINT id, UINT refId, UINT type);
    DWORD GetDlgItemTextExtent(UINT id);
    void SetRelatedItemWidth(const UINT* ids, UINT id, int extra);
    void SetDlgItemPlace(const UINT* ids, UINT flags, int gap, int x, int y);
    void SetItemPlace(UINT flags, UINT id, ...);
    void SetEditAlignStyle(int left, const UINT* ids);
    void SetEditAlignStyle(int left, UINT id, ...);

    void SetDlgItemLong(UINT id, LONG value);
    void SetDlgItemDouble(UINT id, double value, int decimals);
    void SetDlgItemNumeric(UINT id, double value, int decimals);
    LONG GetDlgItemLong(UINT id);
    double GetDlgItemDouble(UINT id);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);
    afx_msg void OnDestroy();

protected:
    struct AlignRecord
    {
        HWND hWnd;
        int left, top, right, bottom;
        DWORD flags;
    };
    void DestroyAlignItem();
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    // Sets the text only when it differs (no repaint, no EN_CHANGE otherwise).
    void SetItemTextIfChanged(UINT id, const char* text);
    void MoveTogether(const UINT* ids, int dx, int dy);

    std::vector<AlignRecord*> m_alignItems; // owned, in registration order
    HBRUSH m_hBkBrush = nullptr;
    DWORD m_dwTabStyle = 3;

    DECLARE_MESSAGE_MAP()
};
