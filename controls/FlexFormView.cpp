#include "controls/FlexFormView.h"

IMPLEMENT_DYNAMIC(CFlexFormView, CFormView)

BEGIN_MESSAGE_MAP(CFlexFormView, CFormView)
ON_WM_SIZE()
END_MESSAGE_MAP()

CFlexFormView::CFlexFormView(UINT idTemplate) : CFormView(idTemplate) {}
CFlexFormView::CFlexFormView(const char* templateName) : CFormView(templateName) {}
CFlexFormView::CFlexFormView(const DialogTemplate* tpl) : CFormView(tpl) {}

CFlexFormView::~CFlexFormView()
{
    DestroyAlignItem();
}

void CFlexFormView::DestroyAlignItem()
{
    for (AlignRecord* r : m_alignItems)
        delete r;
    m_alignItems.clear();
}

BOOL CFlexFormView::DestroyWindow()
{
    DestroyAlignItem();
    return CFormView::DestroyWindow();
}

void CFlexFormView::PostNcDestroy()
{
    DestroyAlignItem();
    CFormView::PostNcDestroy();
}

BOOL CFlexFormView::SetItemAlign(CWnd* item, DWORD flags)
{
    if (!item || !item->GetSafeHwnd())
        return FALSE;
    HWND h = item->GetSafeHwnd();
    RECT r;
    ::GetWindowRect(h, &r);
    ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&r, 2);
    AlignRecord* rec = nullptr;
    for (AlignRecord* a : m_alignItems)
        if (a->hWnd == h)
            rec = a;
    RECT base;
    if (!rec) {
        rec = new AlignRecord{};
        rec->hWnd = h;
        m_alignItems.push_back(rec);
        base = m_rcReference; // the form's client rectangle at its first WM_SIZE
        if (IsRectEmpty(&base))
            GetClientRect(&base);
    } else {
        GetClientRect(&base);
    }
    rec->left = base.left - r.left;
    rec->top = base.top - r.top;
    rec->right = base.right - r.right;
    rec->bottom = base.bottom - r.bottom;
    rec->flags = flags;
    AlignItems((int)m_alignItems.size() - 1);
    return TRUE;
}

BOOL CFlexFormView::SetItemAlign(UINT id, DWORD flags)
{
    HWND h = ::GetDlgItem(m_hWnd, (int)id);
    return h ? SetItemAlign(CWnd::FromHandle(h), flags) : FALSE;
}

void CFlexFormView::AlignItems(int index)
{
    if (index < 0 || index >= (int)m_alignItems.size())
        return;
    AlignRecord* a = m_alignItems[(size_t)index];
    if (!a->flags || !::IsWindow(a->hWnd))
        return;
    RECT client, r;
    GetClientRect(&client);
    ::GetWindowRect(a->hWnd, &r);
    ::MapWindowPoints(nullptr, m_hWnd, (LPPOINT)&r, 2);
    if (a->flags & 0x1)
        OffsetRect(&r, client.right - a->right - r.right, 0);
    if (a->flags & 0x2)
        OffsetRect(&r, 0, client.bottom - a->bottom - r.bottom);
    if (a->flags & 0x4)
        r.right = client.right - a->right;
    if (a->flags & 0x8)
        r.bottom = client.bottom - a->bottom;
    ::MoveWindow(a->hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CFlexFormView::OnSize(UINT, int, int)
{
    if (IsRectEmpty(&m_rcReference))
        GetClientRect(&m_rcReference);
    Default();
    if (IsRectEmpty(&m_rcReference))
        GetClientRect(&m_rcReference);
    for (int i = 0; i < (int)m_alignItems.size(); ++i)
        AlignItems(i);
}
