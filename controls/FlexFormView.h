// CFlexFormView: the form view with the dialog base's resize rule: items
// registered with SetItemAlign keep their right/bottom distance or stretch.
// Distances of a first registration are measured against the form's client
// rectangle at its first WM_SIZE (the reference rectangle).
#pragma once

#include <vector>

#include "platform/ui/Afx.h"
#include "platform/ui/FormView.h"

class AFX_EXT_CLASS CFlexFormView : public CFormView
{
    DECLARE_DYNAMIC(CFlexFormView)
public:
    ~CFlexFormView() override;
    BOOL SetItemAlign(CWnd* item, DWORD flags);
    BOOL SetItemAlign(UINT id, DWORD flags);
    BOOL DestroyWindow() override;
    afx_msg void OnSize(UINT type, int cx, int cy);

protected:
    explicit CFlexFormView(UINT idTemplate);
    explicit CFlexFormView(const char* templateName);
    explicit CFlexFormView(const DialogTemplate* tpl);
    void AlignItems(int index);
    void DestroyAlignItem();
    void PostNcDestroy() override;

    struct AlignRecord
    {
        HWND hWnd;
        int left, top, right, bottom;
        DWORD flags;
    };
    std::vector<AlignRecord*> m_alignItems;
    RECT m_rcReference{0, 0, 0, 0};

    DECLARE_MESSAGE_MAP()
};
