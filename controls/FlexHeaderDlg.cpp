// The column chooser: a tree of the fields with shown/hidden images, moved
// up and down, turned into an order text of identities.
#include "controls/FlexHeaderDlg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "controls/ControlsModule.h"
#include "controls/res/controls_ids.h"

namespace
{
constexpr COLORREF kTreeBk = 0xC2F0FF;     // RGB(255, 240, 194)
constexpr COLORREF kSelectedBk = 0x9A3165; // RGB(101, 49, 154)
constexpr int kItemText = 127;

// One "identity:name" item of a field list, or one identity item of an order.
struct ListItem
{
    UINT id;
    std::string name;
};

// Splits a ',' list; each item is read from at most 127 characters, its
// identity from the digits before ':' and its name from what follows.
std::vector<ListItem> SplitList(const char* text)
{
    std::vector<ListItem> items;
    const char* p = text ? text : "";
    while (*p)
    {
        const char* e = strchr(p, ',');
        size_t len = e ? (size_t)(e - p) : strlen(p);
        std::string item(p, len > kItemText ? kItemText : len);
        size_t colon = item.find(':');
        std::string digits = item.substr(0, colon);
        long long id = 0;
        size_t i = 0;
        for (; i < digits.size() && i < 10 && digits[i] >= '0' && digits[i] <= '9'; ++i)
            id = id * 10 + (digits[i] - '0');
        if (i > 0 && id > 0 && id <= 0xFFFFFFFFll)
            items.push_back(
                {(UINT)id, colon == std::string::npos ? std::string() : item.substr(colon + 1)});
        if (!e)
            break;
        p = e + 1;
    }
    return items;
}
} // namespace

IMPLEMENT_DYNAMIC(CFlexHeaderDlg, CDialog)

BEGIN_MESSAGE_MAP(CFlexHeaderDlg, CDialog)
ON_BN_CLICKED(IDC_HEADER_UP, OnMoveUp)
ON_BN_CLICKED(IDC_HEADER_DOWN, OnMoveDown)
ON_BN_CLICKED(IDC_HEADER_DEFAULT, OnDefault)
ON_UPDATE_COMMAND_UI(IDC_HEADER_UP, OnUpdateMoveUp)
ON_UPDATE_COMMAND_UI(IDC_HEADER_DOWN, OnUpdateMoveDown)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFlexHeaderDlg::CFlexHeaderDlg(CWnd* parent)
    : CDialog(IDD_FLEX_HEADER, parent), m_hSavedResource(AfxGetResourceHandle())
{
    // The template and the tree images are the library's own.
    AfxSetResourceHandle(ControlsModule());
}

CFlexHeaderDlg::~CFlexHeaderDlg()
{
    // A dialog never shown gives the resource source back here.
    if (AfxGetResourceHandle() == ControlsModule() && m_hSavedResource != ControlsModule())
        AfxSetResourceHandle(m_hSavedResource);
}

void CFlexHeaderDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_HEADER_TREE, m_tree);
}

BOOL CFlexHeaderDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_images.GetSafeHandle())
    {
        m_images.Create(17, 17, ILC_COLOR24 | ILC_MASK, 2, 0);
        CBitmap bm;
        if (bm.Attach(LoadBitmap(ControlsModule(), MAKEINTRESOURCE(IDB_HEADER_CHECK))))
            m_images.Add(&bm, RGB(128, 0, 128));
    }
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);
    m_tree.SetItemHeight(18);
    m_tree.SetBkColor(kTreeBk);
    FillTree(m_strOrder);
    UpdateDialogControls(this, FALSE);
    return TRUE;
}

void CFlexHeaderDlg::FillTree(const char* order)
{
    m_tree.DeleteAllItems();
    std::vector<ListItem> fields = SplitList(m_strFieldList);
    std::set<UINT> added;
    auto add = [&](const ListItem& f, int image)
    {
        std::string name = f.name.substr(0, kItemText);
        TVINSERTSTRUCT is{};
        is.hParent = TVI_ROOT;
        is.hInsertAfter = TVI_LAST;
        is.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        is.item.pszText = (LPSTR)name.c_str();
        is.item.iImage = is.item.iSelectedImage = image;
        is.item.lParam = (LPARAM)f.id;
        m_tree.InsertItem(&is);
        added.insert(f.id);
    };
    for (const ListItem& o : SplitList(order))
    {
        // A field appears once, at its first place in the order.
        if (added.count(o.id))
            continue;
        for (const ListItem& f : fields)
            if (f.id == o.id)
            {
                add(f, 1);
                break;
            }
    }
    int rest = added.empty() ? 1 : 0; // an order that names nothing shows every field
    for (const ListItem& f : fields)
        if (!added.count(f.id))
            add(f, rest);
}

CString CFlexHeaderDlg::GetShownOrder() const
{
    CString order;
    char item[16];
    for (HTREEITEM it = m_tree.GetRootItem(); it; it = m_tree.GetNextSiblingItem(it))
    {
        TVITEM tv{};
        tv.mask = TVIF_IMAGE | TVIF_PARAM;
        tv.hItem = it;
        if (!m_tree.GetItem(&tv) || tv.iImage != 1)
            continue;
        snprintf(item, sizeof item, "%d", (int)tv.lParam);
        if (!order.IsEmpty())
            order += ",";
        order += item;
    }
    return order;
}

void CFlexHeaderDlg::SwapWith(HTREEITEM other)
{
    HTREEITEM sel = m_tree.GetSelectedItem();
    if (!sel || !other)
        return;
    char text[2][kItemText + 1];
    TVITEM tv[2]{};
    HTREEITEM items[2] = {sel, other};
    for (int i = 0; i < 2; ++i)
    {
        tv[i].mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
        tv[i].hItem = items[i];
        tv[i].stateMask = 0xFFFF & ~(UINT)(TVIS_SELECTED);
        tv[i].pszText = text[i];
        tv[i].cchTextMax = sizeof text[i];
        m_tree.GetItem(&tv[i]);
    }
    std::swap(tv[0].hItem, tv[1].hItem);
    for (int i = 0; i < 2; ++i)
    {
        tv[i].stateMask = 0xFFFF & ~(UINT)(TVIS_SELECTED);
        m_tree.SetItem(&tv[i]);
    }
    m_tree.SelectItem(other);
}

void CFlexHeaderDlg::OnMoveUp()
{
    if (HTREEITEM sel = m_tree.GetSelectedItem())
        SwapWith(m_tree.GetPrevSiblingItem(sel));
}

void CFlexHeaderDlg::OnMoveDown()
{
    if (HTREEITEM sel = m_tree.GetSelectedItem())
        SwapWith(m_tree.GetNextSiblingItem(sel));
}

void CFlexHeaderDlg::OnDefault()
{
    FillTree("");
}

void CFlexHeaderDlg::OnUpdateMoveUp(CCmdUI* ui)
{
    HTREEITEM sel = m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr;
    ui->Enable(sel && m_tree.GetPrevSiblingItem(sel));
}

void CFlexHeaderDlg::OnUpdateMoveDown(CCmdUI* ui)
{
    HTREEITEM sel = m_tree.m_hWnd ? m_tree.GetSelectedItem() : nullptr;
    ui->Enable(sel && m_tree.GetNextSiblingItem(sel));
}

BOOL CFlexHeaderDlg::PreTranslateMessage(MSG* msg)
{
    // The move buttons follow the selection before every message.
    if (m_hWnd)
        UpdateDialogControls(this, FALSE);
    // Space in the tree ticks or clears the selected field, as a click on
    // its box does, so the columns can be chosen from the keyboard.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_SPACE && m_tree.m_hWnd && msg->hwnd == m_tree.m_hWnd)
    {
        if (HTREEITEM it = m_tree.GetSelectedItem())
            ToggleItem(it);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CFlexHeaderDlg::ToggleAtCursor()
{
    DWORD pos = GetMessagePos();
    POINT pt{(SHORT)LOWORD(pos), (SHORT)HIWORD(pos)};
    ::ScreenToClient(m_tree.m_hWnd, &pt);
    UINT flags = 0;
    HTREEITEM it = m_tree.HitTest(CPoint(pt), &flags);
    if (it && (flags & TVHT_ONITEMICON))
        ToggleItem(it);
}

void CFlexHeaderDlg::ToggleItem(HTREEITEM it)
{
    TVITEM tv{};
    tv.mask = TVIF_IMAGE;
    tv.hItem = it;
    m_tree.GetItem(&tv);
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.iImage = tv.iSelectedImage = tv.iImage == 1 ? 0 : 1;
    m_tree.SetItem(&tv);
}

BOOL CFlexHeaderDlg::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result)
{
    NMHDR* nm = (NMHDR*)lp;
    if (nm && nm->idFrom == IDC_HEADER_TREE && m_tree.m_hWnd && nm->hwndFrom == m_tree.m_hWnd)
    {
        switch (nm->code)
        {
        case NM_CLICK:
        case NM_DBLCLK:
            ToggleAtCursor();
            *result = 0;
            return TRUE;
        case TVN_SELCHANGED:
            // The move buttons follow the selection at once, too.
            UpdateDialogControls(this, FALSE);
            *result = 0;
            return TRUE;
        case NM_CUSTOMDRAW:
        {
            NMTVCUSTOMDRAW* cd = (NMTVCUSTOMDRAW*)lp;
            if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
                *result = CDRF_NOTIFYITEMDRAW;
            else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
            {
                BOOL selected =
                    (m_tree.GetItemState((HTREEITEM)cd->nmcd.dwItemSpec, TVIS_SELECTED) &
                     TVIS_SELECTED) != 0;
                cd->clrText = selected ? 0xFFFFFF : 0x000000;
                cd->clrTextBk = selected ? kSelectedBk : kTreeBk;
                *result = CDRF_DODEFAULT;
            }
            else
                *result = CDRF_DODEFAULT;
            return TRUE;
        }
        default:
            break;
        }
    }
    return CDialog::OnNotify(wp, lp, result);
}

void CFlexHeaderDlg::OnOK()
{
    m_strOrder = GetShownOrder();
    EndDialog(IDOK);
}

void CFlexHeaderDlg::OnDestroy()
{
    CDialog::OnDestroy();
    AfxSetResourceHandle(m_hSavedResource);
}

void CFlexHeaderDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
}
